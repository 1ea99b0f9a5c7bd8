/*
 * Expands a printf-style format with typed arguments and draws the result onto a destination
 * surface by way of a temporary picture. The Print functions build the whole string with their
 * Format counterpart, then hand it to DrawBox. DrawBox borrows surface slot 0 and an object entry,
 * points the object at that surface, and sends the text line by line through the line drawer,
 * which grows the shared box extent. A rectangle sized by that extent is then transferred. The
 * smoothing switch and the default font are global, so they are set before the first line and put
 * back after the transfer.
 */
#include "text/text_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "display/surface/surface_table.h"
#include "display/surface_copy.h"
#include "platform/text_encoding.h"
#include "render/render_table.h"
#include "script/object_table.h"
#include "script/operand_cursor.h"
#include "script/register_file.h"
#include "text/font_tables.h"
#include "text/text_line.h"

namespace emaki {
namespace {

constexpr size_t kPieceLimit = 4095;
// Both limits count units of the format's own character type: bytes for the Shift-JIS functions,
// UTF-16 units for the wide ones.
constexpr size_t kResultLimit = 4083;
// Width and precision saturate here, which keeps the digit arithmetic far from overflow (at most
// 4095 * 10 + 9 = 40959) and the printed number within four digits.
constexpr int32_t kFieldDigitsLimit = 4095;
// The temporary picture keys out pure green with full alpha.
constexpr uint32_t kBoxKey = 0xFF00FF00;
constexpr int kBoxSurface = 0;

// Its members may stay null; DrawBox tests each one before calling it.
TextBoxHooks g_hooks;

// One parsed conversion: the printf directive rebuilt from what was parsed, so no
// outside text ever reaches printf as a format.
struct Conversion {
  // The longest directive, such as %-#04095.4095x, takes 14 characters and a terminator.
  char directive[32];
  // '\0' for a wide letter outside ASCII, which matches no known conversion.
  char letter;
};

// Parses "[-][#][0][width][.precision]letter" after a '%'; returns the
// position after the letter, or npos when the format ends first.
template <typename Char>
size_t ParseConversion(std::basic_string_view<Char> f, size_t pos, Conversion* out) {
  // Flags are taken once each and in this order. In "%0-5d" the '0' is a flag, but the '-' after
  // it becomes the conversion letter, so the piece is unknown and dropped.
  bool minus = false, hash = false, zero = false;
  if (pos < f.size() && f[pos] == '-') minus = true, ++pos;
  if (pos < f.size() && f[pos] == '#') hash = true, ++pos;
  if (pos < f.size() && f[pos] == '0') zero = true, ++pos;
  const auto digits = [&](int32_t* value) {
    bool any = false;
    *value = 0;
    // Digits past the limit are still consumed, so they cannot be mistaken for the letter: "99999"
    // runs through 9, 99, 999, 4095, 4095.
    while (pos < f.size() && f[pos] >= '0' && f[pos] <= '9') {
      *value = std::min(kFieldDigitsLimit, *value * 10 + static_cast<int32_t>(f[pos] - '0'));
      ++pos;
      any = true;
    }
    return any;
  };
  int32_t width = 0, precision = 0;
  const bool hasWidth = digits(&width);
  bool hasPrecision = false;
  if (pos < f.size() && f[pos] == '.') {
    ++pos;
    // A '.' without digits means precision 0, so "%.s" is rebuilt as "%.0s" and prints none of its
    // text.
    digits(&precision);
    hasPrecision = true;
  }
  // The format ended before a letter, as with a single '%' at its end; both callers stop there.
  if (pos >= f.size()) return std::basic_string_view<Char>::npos;
  const Char letter = f[pos];
  out->letter = letter < 0x80 ? static_cast<char>(letter) : '\0';
  char widthText[8] = "", precisionText[9] = "";
  if (hasWidth) std::snprintf(widthText, sizeof widthText, "%d", width);
  if (hasPrecision) std::snprintf(precisionText, sizeof precisionText, ".%d", precision);
  // The fallback 'd' just keeps the directive well formed. IsKnownConversion rejects '\0', so such
  // a directive is not printed.
  std::snprintf(out->directive, sizeof out->directive, "%%%s%s%s%s%s%c", minus ? "-" : "", hash ? "#" : "",
                zero ? "0" : "", widthText, precisionText, out->letter ? out->letter : 'd');
  return pos + 1;
}

bool IsIntegerConversion(char letter) {
  return letter == 'd' || letter == 'i' || letter == 'u' || letter == 'x' || letter == 'X';
}

bool IsKnownConversion(char letter) { return IsIntegerConversion(letter) || letter == 'c' || letter == 's'; }

// printf of one typed value into a piece buffer.
std::string FormatValue(const Conversion& c, const FormatArg* arg) {
  // An empty result covers the conversion alone; the caller still appends the literal text that
  // follows it.
  if (!arg) return {};
  char buffer[kPieceLimit + 1];
  int n = 0;
  if (IsIntegerConversion(c.letter) || c.letter == 'c') {
    if (arg->kind != FormatArg::Kind::kInt) return {};
    if (c.letter == 'c') {
      // Only the low byte counts: 321 (0x141) prints as 'A' (0x41).
      n = std::snprintf(buffer, sizeof buffer, c.directive, static_cast<unsigned char>(arg->number & 0xFF));
    } else if (c.letter == 'd' || c.letter == 'i') {
      n = std::snprintf(buffer, sizeof buffer, c.directive, arg->number);
    } else {
      // Unsigned and hexadecimal letters read the same 32 bits without a sign, so -1 with %x gives
      // ffffffff.
      n = std::snprintf(buffer, sizeof buffer, c.directive, static_cast<uint32_t>(arg->number));
    }
  } else {
    if (arg->kind != FormatArg::Kind::kText) return {};
    // %s needs a terminated string, which a view does not promise, hence the copy.
    const std::string text(arg->text);
    n = std::snprintf(buffer, sizeof buffer, c.directive, text.c_str());
  }
  if (n < 0) return {};
  // snprintf returns the length the full output would have had: a 5000-byte text gives n = 5000
  // while the buffer holds 4095 bytes, so the clamp keeps the copy inside it. Passing a length
  // also keeps a zero byte printed by %c.
  return std::string(buffer, std::min<size_t>(static_cast<size_t>(n), kPieceLimit));
}

// FormatPieces adds to its result through here alone, so out never exceeds kResultLimit and room
// cannot wrap below zero. With room for one byte, a piece that starts with a double-byte character
// adds nothing.
void AppendCut(std::string& out, std::string_view piece) {
  piece = piece.substr(0, platform::Cp932CutLength(piece, kPieceLimit));
  const size_t room = kResultLimit - out.size();
  out.append(piece.substr(0, platform::Cp932CutLength(piece, room)));
}

// Walks the pieces; `take` gives the argument of a known conversion (null
// when there is none).
template <typename Take>
std::string FormatPieces(std::string_view f, Take take) {
  std::string out;
  // A plain byte search is enough: trail bytes in code page 932 start at 0x40, so '%' (0x25) is
  // never the second half of a character.
  size_t pos = std::min(f.find('%'), f.size());
  AppendCut(out, f.substr(0, pos));
  while (pos < f.size() && out.size() < kResultLimit) {
    if (pos + 1 < f.size() && f[pos + 1] == '%') {
      // The sign and the literal text up to the next '%' form one piece and use up no argument.
      const size_t end = std::min(f.find('%', pos + 2), f.size());
      std::string piece = "%";
      piece.append(f.substr(pos + 2, end - pos - 2));
      AppendCut(out, piece);
      pos = end;
      continue;
    }
    Conversion c{};
    const size_t after = ParseConversion(f, pos + 1, &c);
    if (after == std::string_view::npos) break;
    const size_t end = std::min(f.find('%', after), f.size());
    // An unknown letter also loses the literal text after it: "a%q b%d" with the argument 7 gives
    // "a7", since %q takes nothing and " b" goes with it.
    if (IsKnownConversion(c.letter)) {
      const FormatArg* arg = take(c.letter);
      std::string piece = FormatValue(c, arg);
      piece.append(f.substr(after, end - after));
      AppendCut(out, piece);
    }
    pos = end;
  }
  return out;
}

std::u16string FormatPiecesW(std::u16string_view f, std::span<const WideFormatArg> args) {
  std::u16string out;
  size_t next = 0;
  // Applies the two limits in UTF-16 units. As the sole way into out, it keeps the size within
  // kResultLimit, so the subtraction cannot wrap.
  const auto append = [&](std::u16string_view piece) {
    piece = piece.substr(0, std::min(piece.size(), kPieceLimit));
    out.append(piece.substr(0, std::min(piece.size(), kResultLimit - out.size())));
  };
  size_t pos = std::min(f.find(u'%'), f.size());
  append(f.substr(0, pos));
  while (pos < f.size() && out.size() < kResultLimit) {
    if (pos + 1 < f.size() && f[pos + 1] == u'%') {
      const size_t end = std::min(f.find(u'%', pos + 2), f.size());
      append(u"%");
      append(f.substr(pos + 2, end - pos - 2));
      pos = end;
      continue;
    }
    Conversion c{};
    const size_t after = ParseConversion(f, pos + 1, &c);
    if (after == std::u16string_view::npos) break;
    const size_t end = std::min(f.find(u'%', after), f.size());
    if (IsKnownConversion(c.letter)) {
      // A known letter uses up its argument even when the kind does not fit, so later conversions
      // stay matched with theirs.
      const WideFormatArg* arg = next < args.size() ? &args[next++] : nullptr;
      std::u16string piece;
      if (arg && IsIntegerConversion(c.letter) && arg->kind == WideFormatArg::Kind::kInt) {
        // Integers go through the byte formatter and are widened afterwards, so flags, width and
        // precision act as in the narrow version.
        const FormatArg narrow = FormatArg::Int(arg->number);
        piece = platform::Cp932ToUtf16(FormatValue(c, &narrow));
      } else if (arg && c.letter == 'c' && arg->kind == WideFormatArg::Kind::kInt) {
        piece.push_back(static_cast<char16_t>(arg->number & 0xFFFF));
      } else if (arg && c.letter == 's' && arg->kind == WideFormatArg::Kind::kText) {
        piece = arg->text;
      }
      piece.append(f.substr(after, end - after));
      append(piece);
    }
    pos = end;
  }
  return out;
}

// --- Drawing ---

// Slot 0 is borrowed: its record's contents trade places with the box's
// picture and come back whole.
class BorrowedSurface {
 public:
  BorrowedSurface(int32_t width, int32_t height) {
    SurfaceRecord* own = SurfaceSlot(kBoxSurface);
    if (own) {
      swapped_ = CreateSurfaceRecord(width, height, 0);
      // Contents are exchanged, not slot pointers: the record in the slot keeps its address, and
      // swapped_ holds the earlier picture until the destructor runs.
      if (swapped_) std::swap(*own, *swapped_);
    } else {
      CreateSurfaceSlot(kBoxSurface, width, height, 0);
    }
    // Pixels no glyph touches keep this colour, which the object's kColourKey names as the one to
    // leave out.
    FillSurface(kBoxSurface, nullptr, kBoxKey);
  }
  ~BorrowedSurface() {
    if (swapped_) {
      // Swapping back comes first, so that the record freed next is the one holding the box's
      // picture.
      std::swap(*SurfaceSlot(kBoxSurface), *swapped_);
      FreeSurfaceRecord(swapped_);
    } else {
      FreeSurfaceSlot(kBoxSurface);
    }
  }
  BorrowedSurface(const BorrowedSurface&) = delete;
  BorrowedSurface& operator=(const BorrowedSurface&) = delete;

 private:
  SurfaceRecord* swapped_ = nullptr;
};

// The text object's entry is borrowed the same way, so its script thread
// and everything else about it stay as they were.
class BorrowedObject {
 public:
  // record_ stays null if there was no entry and none could be allocated; DrawBox then skips the
  // setup, and the destructor has nothing to undo.
  explicit BorrowedObject(int index) : index_(index) {
    record_ = GetObject(index);
    existed_ = record_ != nullptr;
    if (record_) {
      saved_ = *record_;
      *record_ = ObjectRecord{};
    } else if ((record_ = AllocObject(index))) {
      *record_ = ObjectRecord{};
    }
  }
  ~BorrowedObject() {
    if (existed_) {
      *record_ = saved_;
    } else if (record_) {
      // An entry made just for this box is removed, leaving the index as empty as it was found.
      FreeObject(index_);
    }
  }
  BorrowedObject(const BorrowedObject&) = delete;
  BorrowedObject& operator=(const BorrowedObject&) = delete;
  ObjectRecord* record() { return record_; }

 private:
  int index_;
  ObjectRecord* record_ = nullptr;
  ObjectRecord saved_{};
  bool existed_ = false;
};

// Calls the renderer directly when no drawObject hook is set. With the half-size effect the
// destination is half the source rectangle, so a 400 by 60 source lands as 200 by 30. A missing
// object or surface, or an empty rectangle, draws nothing.
void DrawObjectStandIn(int dest, int objectIndex) {
  const ObjectRecord* o = GetObject(objectIndex);
  if (!o) return;
  const ObjectRecord& r = *o;
  const bool halved = r[kEffectKind] == kHalfSizeEffectKind;
  const Rect source{r[kSrcRectX], r[kSrcRectY], r[kSrcRectX] + r[kSrcRectWidth], r[kSrcRectY] + r[kSrcRectHeight]};
  const int32_t w = halved ? r[kSrcRectWidth] / 2 : r[kSrcRectWidth];
  const int32_t h = halved ? r[kSrcRectHeight] / 2 : r[kSrcRectHeight];
  const Rect destRect{r[kPosX], r[kPosY], r[kPosX] + w, r[kPosY] + h};
  const SurfaceRecord* d = SurfaceSlot(dest);
  const SurfaceRecord* s = SurfaceSlot(r[kSourceSurface]);
  if (!d || !s || w <= 0 || h <= 0) return;
  const Rect destClip{0, 0, d->width, d->height};
  const Rect sourceClip{0, 0, s->width, s->height};
  const int32_t zero[4] = {0, 0, 0, 0};
  BlitArgs args{};
  args.destSurface = dest;
  args.destRect = &destRect;
  args.destClip = &destClip;
  args.sourceSurface = r[kSourceSurface];
  args.sourceRect = &source;
  args.sourceClip = &sourceClip;
  args.colourAdd = zero;
  args.colourKey = static_cast<uint32_t>(r[kColourKey]);
  UseDefaultDrawObject();
  // Effect kinds count from 1, so kind 1 falls on kFirstEffectEntry itself. Without the effect,
  // entry 1 is called.
  CallRenderEntry(halved ? kFirstEffectEntry - 1 + kHalfSizeEffectKind : 1, args);
  CurrentDrawObject() = nullptr;
}

// Pitch and line height for a box: given, else the font index's defaults;
// an index without a defaults row takes its created font's own metrics.
void BoxMetrics(int32_t fontIndex, int32_t* pitch, int32_t* lineHeight) {
  DefaultMetrics m{0, 0};
  // With neither a defaults row nor a created normal font, m stays zero and a negative pitch or
  // line height becomes 0.
  if (!DefaultFontMetrics(fontIndex, &m)) {
    if (const FontPair* pair = FontPairOf(fontIndex); pair && pair->normal) {
      m = {pair->normal->Metrics().cellHeight, pair->normal->Metrics().maxCharWidth};
    }
  }
  // Each value is judged alone: pitch -1 with line height 20 takes just the pitch from the
  // defaults, and 0 counts as given.
  if (*pitch < 0) *pitch = m.pitch;
  if (*lineHeight < 0) *lineHeight = m.lineHeight;
}

// Line breaks: CR LF, LF CR, a lone CR or LF (a pair is one break).
template <typename Char, typename Draw>
void ForEachLine(std::basic_string_view<Char> text, Draw draw) {
  // Empty lines are passed on too: "a\r\n\r\nb" gives "a", "" and "b".
  size_t start = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const Char c = text[pos];
    if (c == '\r' || c == '\n') {
      draw(text.substr(start, pos - start));
      const Char other = c == '\r' ? '\n' : '\r';
      // Two equal characters are two breaks; just the opposite one directly after completes a
      // pair.
      pos += pos + 1 < text.size() && text[pos + 1] == other ? 2 : 1;
      start = pos;
      continue;
    }
    if constexpr (sizeof(Char) == 1) {
      // A lead byte takes the next byte with it, the same step NextChar makes when the line is
      // drawn.
      pos += platform::IsCp932LeadByte(static_cast<uint8_t>(c)) && pos + 1 < text.size() ? 2 : 1;
    } else {
      ++pos;
    }
  }
  // A break at the very end opens no further line, so "a\n" draws one line.
  if (start < text.size()) draw(text.substr(start));
}

constexpr int32_t kMaxBoxStep = 1 << 16;

template <typename Char>
void DrawBox(const TextBoxLayout& box, std::basic_string_view<Char> text) {
  const int32_t m = box.smooth ? 2 : 1;
  // Smoothing draws at twice the size: a box whose size or place would not
  // fit an int then, or whose character or line step no surface could hold,
  // is drawn nowhere.
  const auto fits = [m](int32_t v) {
    // Widened before multiplying, so the test itself cannot overflow: a width of 2^30 with
    // smoothing gives 2^31 and is refused.
    const int64_t scaled = int64_t{v} * m;
    return scaled >= INT32_MIN && scaled <= INT32_MAX;
  };
  const auto step = [](int32_t v) { return v >= -kMaxBoxStep && v <= kMaxBoxStep; };
  if (!fits(box.width) || !fits(box.height) || !fits(box.destX) || !fits(box.destY) || !step(box.pitch) ||
      !step(box.lineHeight))
    return;
  const int32_t savedSmooth = SmoothTextOff();
  const int32_t savedDefaultFont = DefaultFontIndex();
  // The switch is inverted: 1 turns smoothing off. DrawingScale reads it for each line and the
  // half-size effect reads it while drawing, so it must hold until the transfer below is done.
  SmoothTextOff() = box.smooth == 0;
  DefaultFontIndex() = ConfiguredFontIndex();
  {
    const int objectIndex = g_hooks.currentWindowObject ? g_hooks.currentWindowObject() : 0;
    // Both borrowings end with this block, the object first and then the surface, before the
    // smoothing and font values are restored.
    BorrowedSurface surface(box.width * m, box.height * m);
    BorrowedObject object(objectIndex);
    if (ObjectRecord* r = object.record()) {
      ObjectRecord& o = *r;
      o[kTargetSurface] = box.destSurface;
      o[kPosX] = box.destX;
      o[kPosY] = box.destY;
      // The line drawer finds its surface through this entry, and DrawingScale looks at its effect
      // kind, so the entry must be filled in before the first line is drawn.
      o[kSourceSurface] = kBoxSurface;
      o[kSrcRectWidth] = box.width * m;
      o[kSrcRectHeight] = box.height * m;
      o.SetFloat(kScaleX, 1.0f);
      o.SetFloat(kScaleY, 1.0f);
      o[kToneLevel] = 255;
      o[kAlpha] = 255;
      o[kEffectKind] = kHalfSizeEffectKind;
      o[kColourKey] = static_cast<int32_t>(kBoxKey);
      o[kVisible] = 1;
    }
    TextWindow w;
    w.textObject = objectIndex;
    w.font = ResolveFontIndex(box.font, ConfiguredFontIndex());
    w.pitch = box.pitch;
    w.lineHeight = box.lineHeight;
    BoxMetrics(w.font, &w.pitch, &w.lineHeight);
    w.colours = {box.textColour, box.background, box.outlineColour, -1, -1, box.outlineFirst, box.outlineLast};
    // The outline needs a range that is not empty. Without the flag, the text pass paints the
    // background cells itself.
    w.flags =
        box.outlineFirst >= 0 && box.outlineLast >= 0 && box.outlineLast >= box.outlineFirst ? kTextFlagOutline : 0;
    int32_t offsetX = 0, offsetY = 0;
    if (g_hooks.messageOffsetSum) g_hooks.messageOffsetSum(&offsetX, &offsetY);
    // The pen is in picture pixels, scaled by m, while pitch and line height stay unscaled in w
    // because the line drawer scales the advance itself.
    w.penX = (offsetX + box.leftMargin) * m;
    w.penY = (offsetY + box.topMargin) * m;
    // The extent is kept in unscaled units. It must be reset before the lines, or it would still
    // include the previous box.
    ResetTextExtent(BoxTextExtent(), w.penX / m, w.penY / m);
    ForEachLine(text, [&](std::basic_string_view<Char> line) {
      if constexpr (sizeof(Char) == 1) {
        DrawTextLine(w, line);
      } else {
        DrawTextLineW(w, line);
      }
      // Drawing leaves the pen at the end of the line, so it goes back to the margin before moving
      // down.
      w.penX = box.leftMargin * m;
      w.penY += w.lineHeight * m;
    });
    const TextExtent& e = BoxTextExtent();
    if (box.drawMode != 0) {
      if (ObjectRecord* r = object.record()) {
        // The whole extent: a first line longer than the last is kept.
        (*r)[kSrcRectWidth] = (e[kExtentRight] - e[kExtentLeft]) * m;
        (*r)[kSrcRectHeight] = (e[kExtentBottom] - e[kExtentTop]) * m;
        if (g_hooks.drawObject) {
          g_hooks.drawObject(box.destSurface, objectIndex);
        } else {
          DrawObjectStandIn(box.destSurface, objectIndex);
        }
      }
    } else {
      // The extent is multiplied back to picture pixels. The destination is scaled by m as well,
      // which is why destX and destY went through the fits test.
      const Rect source{e[kExtentLeft] * m, e[kExtentTop] * m, e[kExtentRight] * m, e[kExtentBottom] * m};
      const Rect dest{box.destX * m, box.destY * m, box.destX * m + (source.right - source.left),
                      box.destY * m + (source.bottom - source.top)};
      // No key is used here, so the fill colour between the glyphs is copied along with them.
      CopySurfaceRect(kBoxSurface, source, box.destSurface, dest, kNoColourKey);
    }
  }
  SmoothTextOff() = savedSmooth;
  DefaultFontIndex() = savedDefaultFont;
}

}  // namespace

// Writable access for whoever installs the hooks; TextBoxHooksTable gives the same object
// read-only.
template <>
TextBoxHooks& HookStorage<TextBoxHooks>() {
  return g_hooks;
}
const TextBoxHooks& TextBoxHooksTable() { return g_hooks; }

std::string FormatTextBox(std::string_view format, std::span<const FormatArg> args) {
  size_t next = 0;
  // Arguments are handed out in order; once they run out, a conversion gets null and prints
  // nothing.
  return FormatPieces(format, [&](char) { return next < args.size() ? &args[next++] : nullptr; });
}

std::u16string FormatTextBoxW(std::u16string_view format, std::span<const WideFormatArg> args) {
  return FormatPiecesW(format, args);
}

std::string FormatTextBoxArgs(std::string_view format, std::span<const Instruction> values) {
  size_t next = 0;
  // Lives outside the lambda because FormatPieces still reads it through the returned pointer
  // after the call. One object is enough, as each argument is formatted before the next is taken.
  FormatArg arg;
  return FormatPieces(format, [&](char letter) -> const FormatArg* {
    if (next >= values.size()) return nullptr;
    // The value counts as used even when it cannot be converted, so the following conversions keep
    // their places.
    const Instruction& v = values[next++];
    int32_t n = 0;
    if (letter != 's') {
      if (!ValueNumber(v, &n)) return nullptr;
      arg = FormatArg::Int(n);
      return &arg;
    }
    if (v.index == kTagString && v.text) {
      arg = FormatArg::Text(v.text);
      return &arg;
    }
    if (!ValueNumber(v, &n)) return nullptr;
    // For %s a value that is not pooled text is a register number, and the text stored for it is
    // printed.
    const char* stored = RegisterText(n);
    if (!stored) return nullptr;
    arg = FormatArg::Text(stored);
    return &arg;
  });
}

void PrintTextBox(const TextBoxLayout& box, std::string_view format, std::span<const FormatArg> args) {
  // DrawBox gets a view, so the string has to stay alive in this local until the call returns.
  const std::string text = FormatTextBox(format, args);
  DrawBox(box, std::string_view(text));
}

void PrintTextBoxW(const TextBoxLayout& box, std::u16string_view format, std::span<const WideFormatArg> args) {
  const std::u16string text = FormatTextBoxW(format, args);
  DrawBox(box, std::u16string_view(text));
}

void PrintTextBoxArgs(const TextBoxLayout& box, std::string_view format, std::span<const Instruction> values) {
  const std::string text = FormatTextBoxArgs(format, values);
  DrawBox(box, std::string_view(text));
}

}  // namespace emaki
