/*
 * Edits short texts typed through the input method or the keys and paints them onto the source
 * surfaces of scene objects. Scripts drive it through IMMCtrl: they lay out a field, start it, run
 * the edit step again and again, and end it. RunFieldEditStep puts an arrived input-method result
 * into the text, then follows a running composition or reads the keys, and repaints if something
 * changed. g_state links the steps with the active field, a pending redraw, input to swallow and
 * the composition last drawn. Buffers hold Shift-JIS or UTF-16 as plain bytes, converted on the
 * way from and to scripts.
 */
#include "ui/text_input_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "platform/text_encoding.h"
#include "scene/frame_words.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "text/text_box.h"

namespace emaki {
namespace {

// The input-method control words have no entry here: RunOperation takes 16, 17, 32, 33 and so on
// up to 97 before its switch, so a new operation has to stay clear of those numbers.
enum FieldOperation : int32_t {
  kOpResetIme = 0,
  kOpLayout = 128,
  kOpPartStyle = 129,
  kOpSetText = 144,
  kOpStart = 145,
  kOpEdit = 146,
  kOpEnd = 147,
  kOpCopyOut = 148,
  kOpClear = 255,
};

// 0x80000000: the edit step reads no keys.
constexpr int32_t kModeNoKeys = INT32_MIN;
// A text copied out is at most 1023 bytes and its zero: 256 registers.
constexpr int32_t kCopyOutRegisters = 256;

// Repeat-word buttons that edit, and pressed-word buttons that confirm.
constexpr uint32_t kKeyBack = 1u << 0;
constexpr uint32_t kKeyForward = 1u << 1;
constexpr uint32_t kKeyUp = 1u << 2;
constexpr uint32_t kKeyDown = 1u << 3;
constexpr uint32_t kKeyDelete = 1u << 24;
constexpr uint32_t kKeyBackspace = 1u << 25;
struct ConfirmButton {
  uint32_t button;
  int32_t modeBit;  // also the result
};
// None of the mode bits is the sign bit, because RunFieldEditStep reads the confirm buttons only
// for a mode of 0 or more.
constexpr ConfirmButton kConfirmButtons[] = {{1u << 26, 0x1}, {1u << 27, 0x10}, {1u << 28, 0x10000000}};

TextInputState g_state;

bool IsField(int32_t field) { return field >= 0 && field < kTextInputFieldCount; }

// The index is not tested here; kOpStart stores activeField only after IsField has accepted it.
TextInputField& ActiveField() { return g_state.fields[static_cast<size_t>(g_state.activeField)]; }

bool Utf16Mode() { return FieldTextEncoding() == FieldEncoding::kUtf16; }

// Bytes of text the buffer holds before its terminator.
int32_t Capacity() { return Utf16Mode() ? kFieldTextBytes - 2 : kFieldTextBytes - 1; }

// A field whose layout was cleared has a limit of 0 and so takes no inserted character.
int32_t ByteLimit(const TextInputField& f) { return std::clamp(f.layout[kFieldByteLimit], 0, Capacity()); }

InputTextView ViewOf(std::span<const uint8_t> bytes) { return {bytes, FieldTextEncoding()}; }

InputTextView View(const TextInputField& f) { return ViewOf(f.text); }

std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t u : text) {
    // Low byte first: U+3042 is stored as 42 30. Code units go one by one, so a surrogate pair
    // takes four bytes.
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

std::u16string BytesToUtf16(std::span<const uint8_t> bytes) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return out;
}

// A Shift-JIS text from a script or the input method in the field's encoding.
std::vector<uint8_t> FromShiftJis(std::string_view sjis) {
  if (Utf16Mode()) return Utf16Bytes(platform::Cp932ToUtf16(sjis));
  return {sjis.begin(), sjis.end()};
}

std::string ToShiftJis(std::span<const uint8_t> bytes) {
  if (Utf16Mode()) return platform::Utf16ToCp932(BytesToUtf16(bytes));
  return {bytes.begin(), bytes.end()};
}

// The text up to its terminator.
std::span<const uint8_t> TextBytes(const TextInputField& f) {
  // The span looks into f.text itself, so it no longer matches its text once StoreText has written
  // there.
  return std::span(f.text).first(static_cast<size_t>(InputTextLength(View(f))));
}

// The longest prefix of whole characters of at most `room` bytes.
size_t WholeCharsWithin(InputTextView text, int32_t room) {
  // Stops at the end of the text, where step.bytes is 0, or before the character that would not
  // fit: two-byte characters with room for 5 give 4, so none is cut in half.
  int32_t pos = 0;
  CharStep step;
  while (NextCharWidth(&step, text, pos), step.bytes != 0 && pos + step.bytes <= room) pos += step.bytes;
  return static_cast<size_t>(pos);
}

void StoreText(TextInputField& f, std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), f.text.size());
  std::copy_n(bytes.begin(), n, f.text.begin());
  // Zeroing the rest supplies the terminator and removes the tail of a longer old text. The
  // terminator is there as long as callers keep to Capacity().
  std::fill(f.text.begin() + static_cast<std::ptrdiff_t>(n), f.text.end(), uint8_t{0});
}

// The composition part i (input method class i) in the field's encoding.
std::vector<uint8_t> CompositionPart(int i) {
  const ImeComposition& c = GetImeComposition();
  if (Utf16Mode()) return Utf16Bytes(c.classTextUtf16[static_cast<size_t>(i)]);
  const std::string& s = c.classText[static_cast<size_t>(i)];
  return {s.begin(), s.end()};
}

bool CompositionPresent() {
  const ImeComposition& c = GetImeComposition();
  for (int i = 0; i < kCompositionPartCount; ++i)
    if (!c.classText[static_cast<size_t>(i)].empty()) return true;
  return false;
}

// The composition is shown while the field is being edited.
bool ShowsComposition() { return GetImeWishes().inputMode == 1 && CompositionPresent(); }

// The active field's text before the caret with the composition after it.
std::vector<uint8_t> TextWithComposition(const TextInputField& f) {
  std::span<const uint8_t> text = TextBytes(f);
  // Text after the caret is left out, because PlaceCaret needs nothing but the place where the
  // composition ends.
  std::vector<uint8_t> out(text.begin(), text.begin() + std::min<std::ptrdiff_t>(f.caret.byte, text.size()));
  for (int i = 0; i < kCompositionPartCount; ++i) {
    const std::vector<uint8_t> part = CompositionPart(i);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Layout words are the script's: pixel positions past the int range stop at its ends.
int32_t ClampPixel(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t PixelX(const TextInputField& f, int32_t column) {
  // Columns are half characters: column 3 at a width of 24 is 3 * 24 / 2 = 36. The product is
  // 64-bit so that large script values reach ClampPixel without overflowing.
  return ClampPixel(static_cast<int64_t>(column) * f.layout[kFieldCharWidth] / 2);
}

int32_t PixelY(const TextInputField& f, int32_t line) {
  return ClampPixel(static_cast<int64_t>(line) * f.layout[kFieldLineHeight]);
}

// The caret's line, column and pixels from its byte; with the composition
// counted after it when one is shown.
void PlaceCaret(TextInputField& f, bool withComposition) {
  // caret.byte is the position that counts; line, column and pixels are worked out from it and go
  // stale when the byte, the text or the layout changes. With a composition the byte stays at the
  // insertion point while the other four move to the composition's end.
  const int32_t limit = ByteLimit(f);
  const int32_t perLine = f.layout[kFieldColumnsPerLine];
  WrappedPlace place;
  if (withComposition) {
    const std::vector<uint8_t> text = TextWithComposition(f);
    place = CountWrappedLines(limit, perLine, ViewOf(text), static_cast<int32_t>(text.size()));
  } else {
    place = CountWrappedLines(limit, perLine, View(f), f.caret.byte);
  }
  f.caret.line = place.line;
  f.caret.column = place.column;
  f.caret.x = PixelX(f, place.column);
  f.caret.y = PixelY(f, place.line);
}

bool SameLineColumn(const FieldCaret& a, const FieldCaret& b) { return a.line == b.line && a.column == b.column; }

// The input method opens its candidate list by the insertion point (where
// the composition starts), in screen pixels of the field's object.
void PlaceImeWindow(const TextInputField& f) {
  const ObjectRecord* object = f.layoutSet ? GetObject(f.layout[kFieldObject]) : nullptr;
  if (!object) return;
  // Measured without the composition, so the list stays put while the composition grows, unlike
  // f.caret, which moves along with it.
  const WrappedPlace at = CountWrappedLines(ByteLimit(f), f.layout[kFieldColumnsPerLine], View(f), f.caret.byte);
  const int32_t x = ClampPixel(int64_t{(*object)[kPosX]} - (*object)[kOriginX] + PixelX(f, at.column));
  const int32_t y = ClampPixel(int64_t{(*object)[kPosY]} - (*object)[kOriginY] + PixelY(f, at.line));
  SetImeInputRect(x, y, std::max(f.layout[kFieldCharWidth], 1), std::max(f.layout[kFieldLineHeight], 1));
}

// Takes byte offsets on character boundaries, with from not past to and both within the text, as
// the character steps in EditByKeys give them. Moving the caret is left to the caller.
void EraseBytes(TextInputField& f, int32_t from, int32_t to) {
  const int32_t length = InputTextLength(View(f));
  std::vector<uint8_t> text(f.text.begin(), f.text.begin() + length);
  text.erase(text.begin() + from, text.begin() + to);
  StoreText(f, text);
}

// The IME's result, filtered, at the caret. In UTF-16 it has passed through
// Shift-JIS on its way here, as the input method keeps it.
void Commit() {
  const std::vector<uint8_t> result = FromShiftJis(GetImeComposition().result);
  // Sets caret.byte but not the line or column; RunFieldEditStep calls PlaceCaret straight
  // afterwards. The result is then cleared so that it goes in once.
  InsertAtCaret(FilterTextChars(ViewOf(result)));
  ClearImeResult();
}

// Caret keys and deletion from the repeat word; whether anything changed.
bool EditByKeys(TextInputField& f, uint32_t repeat) {
  bool changed = false;
  const int32_t limit = ByteLimit(f);
  const int32_t perLine = f.layout[kFieldColumnsPerLine];
  CharStep step;
  // A move to the byte the caret already has changes nothing and asks for no redraw. Several keys
  // in one repeat word are taken in the order below, each from where the one before left the
  // caret.
  const auto moveTo = [&](int32_t byte) {
    if (byte == f.caret.byte) return;
    f.caret.byte = byte;
    PlaceCaret(f, false);
    changed = true;
  };
  if (repeat & kKeyBack) {
    const int32_t start = PrevCharWidth(&step, View(f), f.caret.byte);
    if (step.bytes != 0) moveTo(start);
  }
  if (repeat & kKeyForward) {
    const int32_t next = NextCharWidth(&step, View(f), f.caret.byte);
    if (step.bytes != 0) moveTo(next);
  }
  bool atEnd = false;
  if ((repeat & kKeyUp) && f.caret.line > 0) {
    moveTo(FindLineColumn(&atEnd, limit, perLine, View(f), f.caret.column, f.caret.line - 1));
  }
  if (repeat & kKeyDown) {
    // Capacity() as the position lies at or past the end of the text, so this finds the last line
    // of the whole text and Down stops there.
    const int32_t lastLine = CountWrappedLines(limit, perLine, View(f), Capacity()).line;
    if (f.caret.line < lastLine)
      moveTo(FindLineColumn(&atEnd, limit, perLine, View(f), f.caret.column, f.caret.line + 1));
  }
  if (repeat & kKeyDelete) {
    const int32_t next = NextCharWidth(&step, View(f), f.caret.byte);
    if (step.bytes != 0) {
      EraseBytes(f, f.caret.byte, next);
      changed = true;
    }
  }
  if (repeat & kKeyBackspace) {
    const int32_t start = PrevCharWidth(&step, View(f), f.caret.byte);
    if (step.bytes != 0) {
      // Erase first, then move, since PlaceCaret has to wrap the shortened text. Delete needs no
      // move because the caret's byte stays.
      EraseBytes(f, start, f.caret.byte);
      moveTo(start);
      changed = true;
    }
  }
  return changed;
}

int32_t ConfirmResult(int32_t mode) {
  const uint32_t pressed = GetButtonMasks().words.pressed;
  int32_t result = 0;
  // A button counts only if the mode asks for it: with mode 0x11 and the buttons of 0x1 and
  // 0x10000000 pressed, the result is 0x1.
  for (const ConfirmButton& c : kConfirmButtons)
    if ((pressed & c.button) && (mode & c.modeBit)) result |= c.modeBit;
  return result;
}

// --- Drawing ---

struct TextRun {
  int32_t end;  // byte after the run in the drawn text
  int style;
};

struct Segment {
  int32_t start = 0;
  int32_t end = 0;
  int32_t line = 0;
  int32_t column = 0;
  int32_t columns = 0;
  int style = kCommittedTextStyle;
};

using PartStyle = std::array<int32_t, kPartStyleWords>;

// A composition part the game gave no look (all five words 0: black text,
// outline and paper) is drawn in the field's text look, so it can be read.
const PartStyle& LookOf(const TextInputField& f, int style) {
  const PartStyle& own = f.styles[static_cast<size_t>(style)];
  const bool unset = std::all_of(own.begin(), own.end(), [](int32_t w) { return w == 0; });
  if (style < kCompositionPartCount && unset) return f.styles[kCommittedTextStyle];
  return own;
}

void PrintSegment(const TextInputField& f, int surface, std::span<const uint8_t> text, const Segment& s) {
  const std::vector<uint8_t> escaped =
      EscapeInputText(ViewOf(text.subspan(static_cast<size_t>(s.start), static_cast<size_t>(s.end - s.start))));
  const PartStyle& style = LookOf(f, s.style);
  // At a width of 25, three columns span 37 pixels by PixelX, while the box below gets 3 * 13 =
  // 39. The box width also stops at 65536.
  const int32_t charWidth = f.layout[kFieldCharWidth];
  TextBoxLayout box;
  box.destSurface = surface;
  box.destX = PixelX(f, s.column);
  box.destY = PixelY(f, s.line);
  // Room for the run's advance, which rounds each half-width step up.
  box.width = static_cast<int32_t>(
      std::min<int64_t>(static_cast<int64_t>(s.columns) * ((int64_t{charWidth} + 1) / 2), 1 << 16));
  box.height = f.layout[kFieldLineHeight];
  box.drawMode = f.layout[kFieldDrawMode];
  box.font = f.layout[kFieldFont];
  box.pitch = charWidth;
  box.lineHeight = f.layout[kFieldLineHeight];
  box.smooth = f.layout[kFieldSmooth];
  box.textColour = style[kStyleTextColour];
  box.outlineFirst = style[kStyleOutlineFirst];
  box.outlineLast = style[kStyleOutlineLast];
  box.outlineColour = style[kStyleOutlineColour];
  box.background = style[kStyleBackground];
  if (box.width <= 0 || box.height <= 0) return;
  // The text is an argument, never the format.
  if (Utf16Mode()) {
    const std::u16string wide = BytesToUtf16(escaped);
    const WideFormatArg arg = WideFormatArg::Text(wide);
    PrintTextBoxW(box, u"%s", std::span(&arg, 1));
  } else {
    const std::string narrow(escaped.begin(), escaped.end());
    const FormatArg arg = FormatArg::Text(narrow);
    PrintTextBox(box, "%s", std::span(&arg, 1));
  }
}

// The runs of a field: its text in style 7, and for the active field with a
// composition shown, the parts in styles 0 to 4 at the caret.
std::vector<uint8_t> FieldRuns(const TextInputField& f, bool withComposition, std::vector<TextRun>* runs) {
  std::span<const uint8_t> text = TextBytes(f);
  if (!withComposition) {
    runs->push_back({static_cast<int32_t>(text.size()), kCommittedTextStyle});
    return {text.begin(), text.end()};
  }
  const size_t caret = std::min<size_t>(static_cast<size_t>(f.caret.byte), text.size());
  std::vector<uint8_t> out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(caret));
  // For 4 bytes of text with the caret at 2 and 3 bytes in part 1 alone, the ends are 2, 2, 5, 5,
  // 5, 5, 7: StyleAt gives style 1 for byte 3 and the committed style for byte 5.
  runs->push_back({static_cast<int32_t>(out.size()), kCommittedTextStyle});
  for (int i = 0; i < kCompositionPartCount; ++i) {
    const std::vector<uint8_t> part = CompositionPart(i);
    out.insert(out.end(), part.begin(), part.end());
    runs->push_back({static_cast<int32_t>(out.size()), i});
  }
  out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(caret), text.end());
  runs->push_back({static_cast<int32_t>(out.size()), kCommittedTextStyle});
  return out;
}

int StyleAt(const std::vector<TextRun>& runs, int32_t pos) {
  for (const TextRun& r : runs)
    if (pos < r.end) return r.style;
  return kCommittedTextStyle;
}

// Line by line, one text-box call per run on each line.
void DrawField(const TextInputField& f, int surface, bool withComposition) {
  std::vector<TextRun> runs;
  const std::vector<uint8_t> text = FieldRuns(f, withComposition, &runs);
  WrappedWalk walk(ByteLimit(f), f.layout[kFieldColumnsPerLine], ViewOf(text));
  Segment segment;
  bool open = false;
  int32_t line = 0, column = 0;
  CharStep step;
  while (walk.Peek(&line, &column, &step)) {
    const int32_t start = walk.pos();
    const int style = StyleAt(runs, start);
    // A segment ends where a new line begins or the style changes, since one text box has a single
    // position and a single look.
    if (open && (line != segment.line || style != segment.style)) {
      PrintSegment(f, surface, text, segment);
      open = false;
    }
    if (!open) {
      segment = {start, start, line, column, 0, style};
      open = true;
    }
    segment.end = start + step.bytes;
    // Counted from the segment's first column to the end of this character: a two-column character
    // at column 6 in a segment from column 2 makes 6.
    segment.columns = column + step.columns - segment.column;
    walk.Take(line, column, step);
  }
  if (open) PrintSegment(f, surface, text, segment);
}

void RedrawFields(bool withComposition) {
  // Repaints the fields that have a layout, an object and a surface, not just the active one; the
  // composition goes into the active field alone.
  for (size_t i = 0; i < g_state.fields.size(); ++i) {
    const TextInputField& f = g_state.fields[i];
    if (!f.layoutSet) continue;
    ObjectRecord* object = GetObject(f.layout[kFieldObject]);
    if (!object) continue;
    const int surface = (*object)[kSourceSurface];
    if (!SurfaceSlot(surface)) continue;
    FillSurface(surface, nullptr, kFieldPaper);
    DrawField(f, surface, withComposition && static_cast<int>(i) == g_state.activeField);
    (*object)[kChanged] = 1;
  }
  // Remembers the composition that is now on the surface for CompositionChangedSinceDrawn. With
  // none shown, empty parts are kept, so a composition that appears later counts as a change.
  for (int i = 0; i < kCompositionPartCount; ++i)
    g_state.drawnComposition[static_cast<size_t>(i)] = withComposition ? CompositionPart(i) : std::vector<uint8_t>{};
}

// With false the parts are compared with empty ones, which asks whether a composition is still
// drawn; kOpEnd uses it that way.
bool CompositionChangedSinceDrawn(bool withComposition) {
  for (int i = 0; i < kCompositionPartCount; ++i) {
    const std::vector<uint8_t> now = withComposition ? CompositionPart(i) : std::vector<uint8_t>{};
    if (now != g_state.drawnComposition[static_cast<size_t>(i)]) return true;
  }
  return false;
}

void RequestFullRedraw(bool* redraw) {
  FullRedrawRequest() = 1;
  *redraw = true;
}

// --- The command ---

// Control words 1 to 6: the open request, the editing flag, the enable
// request, the conversion and sentence bits, the composition limit.
int32_t ImeControlWord(int word) {
  const ImeWishes& w = GetImeWishes();
  switch (word) {
    case 1: return w.open;
    case 2: return w.inputMode;
    case 3: return w.enabled;
    case 4: return static_cast<int32_t>(w.conversion);
    case 5: return static_cast<int32_t>(w.sentence);
    default: return w.compositionLimit;
  }
}

void SetImeControlWord(int word, int32_t value) {
  ImeWishes& w = EditImeWishes();
  switch (word) {
    case 1: w.open = value; break;
    case 2:
      // Word 2 is the editing flag: off, it ends the editing.
      if (value == 0) EndFieldEditing();
      // A non-zero value sets the flag alone; choosing the field, placing the candidate list and
      // swallowing pending input are done by kOpStart.
      w.inputMode = value;
      break;
    case 3: w.enabled = value; break;
    case 4: w.conversion = static_cast<uint32_t>(value); break;
    case 5: w.sentence = static_cast<uint32_t>(value); break;
    default: w.compositionLimit = value; break;
  }
}

// Word 2 goes to 0 with the others: the editing ends.
void ResetImeControlWords() {
  EndFieldEditing();
  ImeWishes& w = EditImeWishes();
  w = ImeWishes{};
  w.compositionLimit = kDefaultCompositionLimit;
}

// The text and the caret's byte stay. With layoutSet false, RedrawFields and PlaceImeWindow pass
// the field over until a new layout comes.
void ClearFieldLayout(TextInputField& f) {
  f.layout = {};
  f.styles = {};
  f.layoutSet = false;
}

// A text copied into registers: the composition part (source 1 to 5) or the
// active field's text, as Shift-JIS.
void CopyOut(int32_t firstRegister, int32_t source) {
  std::string sjis;
  if (source >= 1 && source <= kCompositionPartCount) {
    sjis = GetImeComposition().classText[static_cast<size_t>(source - 1)];
  } else {
    sjis = ToShiftJis(TextBytes(ActiveField()));
  }
  StoreRegisterText(firstRegister, kCopyOutRegisters, sjis);
}

// Runs one operation; false when it refused its field or style.
bool RunOperation(OperandCursor* cursor, int32_t op, int32_t* result) {
  *result = 0;
  // The high hex digit names the word and the low one the direction: 0x21 sets word 2 from the
  // next operand, 0x20 reads it into a register. The bounds 16 and 97 keep the word within 1 to 6.
  if (op >= 16 && op <= 97 && (op & 0xF) <= 1) {
    const int word = op >> 4;
    if (op & 1) {
      SetImeControlWord(word, FetchIntOr(cursor, 0));
    } else {
      SetRegister(FetchIntOr(cursor, -1), ImeControlWord(word));
    }
    return true;
  }
  switch (op) {
    case kOpResetIme: ResetImeControlWords(); return true;
    case kOpLayout: {
      const int32_t field = FetchIntOr(cursor, -1);
      std::array<int32_t, kFieldLayoutWords> layout{};
      for (int32_t& w : layout) w = FetchIntOr(cursor, 0);
      if (!IsField(field)) return false;
      TextInputField& f = g_state.fields[static_cast<size_t>(field)];
      f.layout = layout;
      f.layoutSet = true;
      return true;
    }
    case kOpPartStyle: {
      const int32_t field = FetchIntOr(cursor, -1);
      const int32_t style = FetchIntOr(cursor, -1);
      std::array<int32_t, kPartStyleWords> values{};
      for (int32_t& v : values) v = FetchIntOr(cursor, 0);
      if (!IsField(field) || style < 0 || style >= kPartStyleCount) return false;
      g_state.fields[static_cast<size_t>(field)].styles[static_cast<size_t>(style)] = values;
      return true;
    }
    case kOpSetText: {
      const int32_t field = FetchIntOr(cursor, -1);
      const std::string text = FetchText(cursor, kFieldTextBytes + 1);
      const std::vector<uint8_t> bytes = FromShiftJis(text);
      if (!SetFieldText(field, bytes)) return false;
      // Nothing is drawn here; the next RunFieldEditStep takes this request and repaints.
      g_state.redrawRequest = true;
      FullRedrawRequest() = 1;
      return true;
    }
    case kOpStart: {
      const int32_t field = FetchIntOr(cursor, -1);
      if (!IsField(field)) return false;
      g_state.activeField = field;
      EditImeWishes().inputMode = 1;
      SetFieldEditing(true);
      PlaceImeWindow(g_state.fields[static_cast<size_t>(field)]);
      g_state.redrawRequest = true;
      // Makes the next step without a composition drop the input gathered so far, so that keys
      // pending when the editing starts do not act on the text.
      g_state.swallowKeys = true;
      FullRedrawRequest() = 1;
      return true;
    }
    case kOpEdit: {
      const int32_t mode = FetchIntOr(cursor, 0);
      const int32_t x = FetchIntOr(cursor, -1);
      const int32_t y = FetchIntOr(cursor, -1);
      *result = RunFieldEditStep(mode, x, y);
      return true;
    }
    case kOpEnd: {
      // A last step with the keys off commits a result that has already arrived and draws pending
      // changes before the editing ends.
      RunFieldEditStep(kModeNoKeys, -1, -1);
      EndFieldEditing();
      // A composition drawn in the field goes with the editing.
      if (CompositionChangedSinceDrawn(false)) RedrawFields(false);
      FullRedrawRequest() = 1;
      return true;
    }
    case kOpCopyOut: {
      const int32_t firstRegister = FetchIntOr(cursor, -1);
      const int32_t source = FetchIntOr(cursor, 0);
      CopyOut(firstRegister, source);
      return true;
    }
    case kOpClear: {
      const int32_t field = FetchIntOr(cursor, -1);
      if (field == -1) {
        for (TextInputField& f : g_state.fields) ClearFieldLayout(f);
        return true;
      }
      if (!IsField(field)) return false;
      ClearFieldLayout(g_state.fields[static_cast<size_t>(field)]);
      return true;
    }
    default: ReportUnknownOperation("IMMCtrl", op); return true;
  }
}

}  // namespace

// Asked anew on each use. The buffers carry no mark of their encoding, so a text has to be read
// under the same setting it was stored under.
FieldEncoding FieldTextEncoding() { return UnicodeText() ? FieldEncoding::kUtf16 : FieldEncoding::kShiftJis; }

InputTextView FieldText(int field) {
  if (!IsField(field)) return {};
  return View(g_state.fields[static_cast<size_t>(field)]);
}

bool SetFieldText(int field, std::span<const uint8_t> bytes) {
  if (!IsField(field)) return false;
  TextInputField& f = g_state.fields[static_cast<size_t>(field)];
  // Cut at a whole character to what the buffer holds, not to the field's byte limit. The caret
  // goes to the end of what was kept.
  const size_t kept = WholeCharsWithin(ViewOf(bytes), Capacity());
  StoreText(f, bytes.first(kept));
  f.caret.byte = static_cast<int32_t>(kept);
  PlaceCaret(f, false);
  return true;
}

void InsertAtCaret(std::span<const uint8_t> bytes) {
  TextInputField& f = ActiveField();
  const int32_t limit = ByteLimit(f);
  std::span<const uint8_t> old = TextBytes(f);
  const size_t caret = std::min<size_t>(static_cast<size_t>(std::max(0, f.caret.byte)), old.size());
  std::vector<uint8_t> text(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(caret));
  const auto append = [&](std::span<const uint8_t> from) {
    const InputTextView view = ViewOf(from);
    int32_t pos = 0;
    CharStep step;
    while (NextCharWidth(&step, view, pos), step.bytes != 0) {
      if (static_cast<int32_t>(text.size()) + step.bytes > limit) return;
      text.insert(text.end(), from.begin() + pos, from.begin() + pos + step.bytes);
      pos += step.bytes;
    }
  };
  // New text has priority over the text behind the caret. With a limit of 10, 8 bytes in the
  // field, the caret at 4 and four two-byte characters to insert, three go in and reach 10; the
  // fourth and the old tail are dropped.
  append(bytes);
  const int32_t newCaret = static_cast<int32_t>(text.size());
  append(old.subspan(caret));
  // Written last, because old still looks into the field's buffer while its tail is being
  // appended.
  StoreText(f, text);
  f.caret.byte = newCaret;
}

int32_t RunFieldEditStep(int32_t mode, int32_t caretXRegister, int32_t caretYRegister) {
  TextInputField& f = ActiveField();
  bool redraw = g_state.redrawRequest;
  g_state.redrawRequest = false;
  int32_t result = 0;

  // An arrived result goes in before the rest is measured, so the caret and a composition still
  // running are placed behind it.
  if (GetImeComposition().classMask & kImeResultArrived) {
    Commit();
    PlaceCaret(f, false);
    redraw = true;
    g_state.swallowKeys = true;
  }
  const bool composing = ShowsComposition();
  if (composing) {
    // f.caret still holds the place from before this measurement, so comparing line and column
    // tells whether the composition's end has moved.
    const FieldCaret before = f.caret;
    PlaceCaret(f, true);
    if (!SameLineColumn(before, f.caret)) redraw = true;
    g_state.swallowKeys = true;
  } else if (g_state.swallowKeys) {
    // The first step without a composition after a start, a commit or a composition throws the
    // input away and reads no keys, so the keys that worked the input method do not edit the text
    // as well. Editing resumes with the step after.
    ResetInputState(true, true, false, false);
    g_state.swallowKeys = false;
  } else if (GetImeOpenStatus() != 0 && mode >= 0) {
    if (EditByKeys(f, GetButtonMasks().words.repeat)) redraw = true;
    result = ConfirmResult(mode);
    if (result != 0) RequestFullRedraw(&redraw);
  }
  ClearImeInputPending();

  const FieldCaret before = f.caret;
  // Settles what the branches above left open: when a composition has been dropped, the caret goes
  // back from its end to caret.byte here, and the difference asks for a full redraw.
  PlaceCaret(f, composing);
  if (!SameLineColumn(before, f.caret)) RequestFullRedraw(&redraw);
  if (CompositionChangedSinceDrawn(composing)) redraw = true;
  if (redraw) RedrawFields(composing);

  SetRegister(caretXRegister, f.caret.x);
  SetRegister(caretYRegister, f.caret.y);
  PlaceImeWindow(f);
  return result;
}

void IMMCtrl(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t resultRegister = FetchIntOr(cursor, -1);
  const int32_t op = FetchIntOr(cursor, -1);
  int32_t result = 0;
  // A field or style out of range does nothing, and still answers 0.
  RunOperation(cursor, op, &result);
  // Written after the operation has run, so an operation that stores into this same register has
  // its value replaced by the result.
  SetRegister(resultRegister, result);
}

void BindTextInputCommands() { BindRunHandler("IMMCtrl", IMMCtrl); }

const TextInputState& GetTextInputState() { return g_state; }

void ResetTextInputFields() {
  g_state = TextInputState{};
  EndFieldEditing();
}

}  // namespace emaki
