/*
 * Keeps the state of all message windows, the key masks, the hide list and the smoothing words in
 * one static struct, and hands out references to its parts. The script commands fetch their
 * operands first, and those behind the replay gate then leave without a change when it is closed.
 * Drawing works on a copy: LineView fills a TextWindow, DrawTextLine moves its pen, and
 * TakeLinePen brings the pen back. Hiding takes two steps: MsgHideSet notes a request, and
 * ApplyMessageHide carries it out on the listed objects, keeping their old visibility in a small
 * stack inside each object's own record.
 */
#include "text/message_window.h"

#include <algorithm>
#include <set>
#include <string>

#include "input/input_hooks.h"
#include "platform/log.h"
#include "render/fx_half_size.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/word_operations.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_text.h"

namespace emaki {
namespace {

constexpr MessageKeys kStartKeys{
    {0xA010, 0xA010, 0x400000, 0x8000, 0, 0, 0xA03F, 0x2000, 0xA03F}, {0x110000, 0x110000, 0x120000, 0x140000}, 0xCF};
constexpr TextColours kStartColours{0, -1, 0, -1, -1, 0, 0};
// The word at kVisibilityStack holds the depth and the words after it the saved values, so a limit
// of 3 keeps pushes within three words.
constexpr int kVisibilityDepthLimit = 3;
constexpr int32_t kRectSelectorPageEnd = 1;

// Value-initialised, so every window starts with text object 0, which marks a free record.
// `current` points into `windows` of the same struct.
struct WindowState {
  std::array<MessageWindow, kMessageWindowCount> windows{};
  MessageWindow* current = nullptr;
  int32_t currentObject = 0;
  MessageKeys keys = kStartKeys;
  HideListState hide{};
  int32_t smoothSetting = 0;
  int32_t smoothSaved = 0;
  FaceSelectionWords face{};
  LastVoiceRecord lastVoice{};
  MessagePageWords page{};
  MessageHooks hooks{};
  MessageTextNotes notes{};
};

// Built on first use and never moved, so references from the accessors below stay valid even
// across ResetMessageWindows, which assigns into the same object.
WindowState& State() {
  static WindowState state;
  return state;
}

void RequestFullRedraw() {
  if (MessageHooksTable().requestFullRedraw) MessageHooksTable().requestFullRedraw();
}

// Shown again after a hide: forced visible or invisible, or popped.
void ShowEntry(const HideEntry& entry, int32_t request) {
  // The list holds object numbers, not pointers, so an entry whose object cannot be found is
  // passed over.
  ObjectRecord* o = GetObject(entry.object);
  if (!o) return;
  if (entry.mode == 0 || entry.mode == 1) {
    (*o)[kVisible] = entry.mode;
  } else if (request != 2 && (*o)[kVisibilityStack] > 0) {
    // The depth drops before the read: with one saved value it goes from 1 to 0 and the word at
    // kVisibilityStack + 1 becomes the visibility again.
    const int32_t depth = --(*o)[kVisibilityStack];
    (*o)[kVisible] = (*o)[kVisibilityStack + 1 + depth];
  }
  (*o)[kChanged] = 1;
}

// Request 2 hides without saving. With three values already saved, request 1 hides the object too
// but pushes nothing, so the words after the stack are not overwritten.
void HideEntryObject(const HideEntry& entry, int32_t request) {
  ObjectRecord* o = GetObject(entry.object);
  if (!o) return;
  if (request != 2 && (*o)[kVisibilityStack] < kVisibilityDepthLimit) {
    const int32_t depth = (*o)[kVisibilityStack]++;
    (*o)[kVisibilityStack + 1 + depth] = (*o)[kVisible];
  }
  (*o)[kVisible] = 0;
  (*o)[kChanged] = 1;
}

// TSet's sizes: the record's default words where above 0, else metrics.
void ResetCurrentSizes(MessageWindow& w) {
  // The font has to be resolved first, since sizes without a default above 0 are taken from that
  // font's metrics.
  w.font = ResolveFontIndex(w.defaultFont);
  SizesFromMetrics(w.font, w.defaultSizes, w.sizes);
}

// Operation, then up to four values preset to -1.
struct ValueOperation {
  int32_t operation;
  std::array<int32_t, 4> values{-1, -1, -1, -1};
};
// A missing operation becomes -1, which is none of the word operation codes, so the command then
// reads words out into registers instead of changing them.
ValueOperation FetchValueOperation(OperandCursor* cursor, int count) {
  ValueOperation op{FetchIntOr(cursor, -1)};
  for (int i = 0; i < count; ++i) FetchInt(cursor, &op.values[i]);
  return op;
}

// WindowTextExtent seen as two rectangles.
int32_t* ExtentRect(int32_t rect) {
  // Rectangle 0 is words 0 to 3 and rectangle 1 words 4 to 7; for another number the null makes
  // MsgRect do nothing.
  if (rect < 0 || rect > 1) return nullptr;
  return WindowTextExtent().data() + 4 * rect;
}

}  // namespace

std::array<MessageWindow, kMessageWindowCount>& MessageWindowTable() { return State().windows; }
MessageWindow*& CurrentWindow() { return State().current; }
int32_t& CurrentWindowObject() { return State().currentObject; }
MessageKeys& MessageKeyTable() { return State().keys; }
HideListState& HideList() { return State().hide; }
int32_t& SmoothTextOffSetting() { return State().smoothSetting; }

MessageKeyView MessageKeysForInput() {
  const MessageKeys& k = MessageKeyTable();
  const HideListState& h = HideList();
  return {k.masks, k.modeWords, k.state, static_cast<uint32_t>(h.hiddenState), static_cast<uint32_t>(h.cursorHideWord)};
}
int32_t& SmoothTextOffSaved() { return State().smoothSaved; }
FaceSelectionWords& FaceSelection() { return State().face; }
LastVoiceRecord& LastVoice() { return State().lastVoice; }
MessagePageWords& MessagePage() { return State().page; }
template <>
MessageHooks& HookStorage<MessageHooks>() {
  return State().hooks;
}
const MessageHooks& MessageHooksTable() { return State().hooks; }

// Checks only that the index lies in the table; the record returned may still be free, with text
// object 0.
MessageWindow* RunningObjectWindow() {
  const ObjectRecord* o = ScriptRun().object;
  if (!o) return nullptr;
  const int32_t index = (*o)[kMessageWindowIndex];
  if (index < 0 || index >= kMessageWindowCount) return nullptr;
  return &MessageWindowTable()[index];
}

// Window and object number are set together, so a null window goes with object 0 and no number of
// an earlier window lingers.
MessageWindow* SelectCurrentWindow() {
  MessageWindow* w = RunningObjectWindow();
  CurrentWindow() = w;
  CurrentWindowObject() = w ? w->textObject : 0;
  return w;
}

// The view is a copy: whatever drawing changes in it is lost, except the three words TakeLinePen
// copies back. The second pitch and second line height are not carried over.
TextWindow LineView(const MessageWindow& w) {
  TextWindow v;
  v.textObject = w.textObject;
  v.flags = w.flags;
  v.font = w.font;
  v.pitch = w.sizes[kPitch];
  v.lineHeight = w.sizes[kLineHeight];
  v.colours = w.colours;
  v.rubyFont = w.rubyFont;
  v.rubyPitch = w.rubySizes[kPitch];
  v.rubyLineHeight = w.rubySizes[kLineHeight];
  v.rubyColours = w.rubyColours;
  // Three bytes are enough for a double-byte character and its zero; RubyMark clears the whole
  // field and writes at most two.
  for (int i = 0; i < 3; ++i) v.rubyMark[i] = w.rubyMark[i];
  v.penX = w.penX;
  v.penY = w.penY;
  v.lineChars = w.lineChars;
  return v;
}

void TakeLinePen(MessageWindow& w, const TextWindow& v) {
  w.penX = v.penX;
  w.penY = v.penY;
  w.lineChars = v.lineChars;
}

MessageTextNotes& MessageNotes() { return State().notes; }

std::string PlaceOrScript() {
  std::string place = RunningStatementPlace();
  return place.empty() ? "a script" : place;
}

bool WindowTextArea(const MessageWindow& w, TextArea* area) {
  const ObjectRecord* o = w.textObject != 0 ? GetObject(w.textObject) : nullptr;
  if (!o) return false;
  const int32_t scale = WindowScale(w);
  const bool half = (*o)[kEffectKind] == kHalfSizeEffectKind;
  // Multiplied before halving: a half-size object with a source width of 800 gives 400 at scale 1
  // and 800 at scale 2.
  const int32_t width = half ? (*o)[kSrcRectWidth] * scale / 2 : (*o)[kSrcRectWidth];
  const int32_t height = half ? (*o)[kSrcRectHeight] * scale / 2 : (*o)[kSrcRectHeight];
  *area = {(*o)[kSrcRectX], (*o)[kSrcRectY], (*o)[kSrcRectX] + width, (*o)[kSrcRectY] + height};
  return true;
}

// The edge check reads the window's pen, so it must follow TakeLinePen. DrawRuby passes false for
// its two texts and checks once itself, after setting the pen past the wider one.
void DrawWindowText(MessageWindow& w, std::string_view text, bool edgeCheck) {
  TextWindow v = LineView(w);
  DrawTextLine(v, text);
  TakeLinePen(w, v);
  if (edgeCheck && !text.empty()) NoteLinePastEdge(w);
}

void NoteLinePastEdge(const MessageWindow& w) {
  // Lines do not wrap: what runs past the edge is lost, so the maker hears
  // of it once for each statement that does it.
  TextArea area;
  // The pen stands after the last character, so a line that ends exactly at the right edge is not
  // reported.
  if (MessageReplaying() || !WindowTextArea(w, &area) || w.penX <= area.right) return;
  std::string place = PlaceOrScript();
  // The insert fails for a place already named. Statements without a place share the name "a
  // script", so only the first of them is reported.
  if (!State().notes.pastEdge.insert(place).second) return;
  const int32_t scale = WindowScale(w);
  // Rounds an odd pitch up as MeasureText does: pitch 23 at scale 2 gives a column of 24 pixels.
  const int32_t column = scale * ((w.sizes[kPitch] + 1) / 2);
  if (column <= 0) return;
  // With the edge at 640, a line start at 40 and a column of 12, the window holds 50 half-width or
  // 25 full-width characters, and the message names column 51. A start past the edge counts as 0.
  const int32_t holds = std::max(0, (area.right - w.lineStartX) / column);
  platform::LogError(
      "%s: a line runs past the right edge of its window's text area at column %d: the window holds %d half-width "
      "or %d full-width characters from the line's start, and the rest is not shown; lines do not wrap, break them "
      "with \\n",
      place.c_str(), holds + 1, holds, holds / 2);
}

int32_t WindowScale(const MessageWindow& w) { return DrawingScale(LineView(w)); }

void MarkTextObjectChanged(const MessageWindow& w) {
  if (ObjectRecord* o = GetObject(w.textObject)) (*o)[kChanged] = 1;
}

// Makes at most one change per call. While the objects are hidden only a show request is looked
// at, and while they are shown only a hide request; the other kind stays pending for a later call.
// With an empty list nothing happens and requests are kept.
void ApplyMessageHide() {
  HideListState& h = HideList();
  if (h.count == 0) return;
  if (h.hiddenState != 0) {
    if (h.showRequest == 0) return;
    for (int i = 0; i < h.count; ++i) ShowEntry(h.entries[i], h.showRequest);
    h.showRequest = 0;
    h.hiddenState = 0;
    RequestFullRedraw();
    // Puts back the smoothing word that the hide below saved.
    SmoothTextOff() = SmoothTextOffSaved();
    return;
  }
  if (h.hideRequest == 0) return;
  for (int i = 0; i < h.count; ++i) HideEntryObject(h.entries[i], h.hideRequest);
  // Keeps the kind of hide, 1 or 2, which is what MsgHideGet reports until the objects are shown.
  h.hiddenState = h.hideRequest;
  SmoothTextOffSaved() = SmoothTextOff();
  h.hideRequest = 0;
  RequestFullRedraw();
}

// Word i is paired with value i. In the reading case the value is a register number, and a word
// whose value names no register is skipped.
void ApplyWordOperation(int32_t operation, int32_t* words, const int32_t* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsWordOperation(operation)) {
      ApplyWordOperation(operation, &words[i], values[i]);
    } else if (IsRegisterNumber(values[i])) {
      SetRegister(values[i], words[i]);
    }
  }
}

void TSet(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, 0);
  const int32_t font = FetchIntOr(cursor, 0);
  std::array<int32_t, 3> values{};
  for (int32_t& v : values) v = FetchIntOr(cursor, 0);
  const int32_t colour = FetchIntOr(cursor, 0);
  FetchIntOr(cursor, 0);  // the seventh value is not used
  const int32_t flags = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  MessageWindow* w = nullptr;
  // The whole table is searched for the object before a free record is taken; a single pass could
  // stop at an earlier free record and bind the same object twice.
  for (MessageWindow& candidate : MessageWindowTable()) {
    if (candidate.textObject == object) {
      w = &candidate;
      break;
    }
  }
  if (!w) {
    for (MessageWindow& candidate : MessageWindowTable()) {
      if (candidate.textObject == 0) {
        w = &candidate;
        break;
      }
    }
  }
  // With all records bound to other objects the command has no effect.
  if (!w) return;
  w->textObject = object;
  w->defaultFont = font;
  w->tsetValues = values;
  // The other colour words return to their start values on each TSet. The pen, ruby words and face
  // layouts of a reused record keep what they had.
  w->defaultColours = kStartColours;
  w->defaultColours[kTextColourWord] = colour;
  w->flags = flags;
  ResetCurrentSizes(*w);
  w->colours = w->defaultColours;
}

// A missing operand sets its mask to 0, so all nine are replaced each time; the mode words and the
// key state stay.
void MsgKeySet(OperandCursor* cursor) {
  std::array<uint32_t, kMessageKeyMaskCount> masks{};
  for (uint32_t& m : masks) m = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  if (ReplayGateClosed()) return;
  MessageKeyTable().masks = masks;
}

// These operation numbers are its own, not those of ApplyWordOperation: 2 clears bits, so state 3
// with value 1 becomes 2, and 3 stores the state in the register that the value names. Others, 0
// included, replace the state.
void MsgKeySts(OperandCursor* cursor) {
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t operation = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  uint32_t& state = MessageKeyTable().state;
  switch (operation) {
    case 1: state |= static_cast<uint32_t>(value); break;
    case 2: state &= ~static_cast<uint32_t>(value); break;
    case 3: SetRegister(value, static_cast<int32_t>(state)); break;
    default: state = static_cast<uint32_t>(value); break;
  }
}

// An object already listed keeps its first mode. Listing it once matters because a hide pushes
// visibility per entry, and a second entry would save the already hidden 0. Past 32 entries
// additions are dropped.
void MsgCSet(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, 0);
  const int32_t mode = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  HideListState& h = HideList();
  for (int i = 0; i < h.count; ++i)
    if (h.entries[i].object == object) return;
  if (h.count >= kHideListSize) return;
  h.entries[h.count++] = {object, mode};
}

void MsgCReset(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  HideListState& h = HideList();
  if (object == -1) {
    h.count = 0;
    return;
  }
  for (int i = 0; i < h.count; ++i) {
    if (h.entries[i].object != object) continue;
    // Closes the gap so that entries stay packed and in order; stopping at the first match is
    // enough because MsgCSet adds no object twice.
    for (int j = i + 1; j < h.count; ++j) h.entries[j - 1] = h.entries[j];
    --h.count;
    return;
  }
}

void MsgHideGet(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(reg, HideList().hiddenState);
}

// Only notes the request; nothing changes on screen until ApplyMessageHide runs. 128 and 129 are
// the show and hide that leave the visibility stacks alone.
void MsgHideSet(OperandCursor* cursor) {
  const int32_t value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  HideListState& h = HideList();
  switch (value) {
    case 0: h.showRequest = 1; break;
    case 128: h.showRequest = 2; break;
    case 129: h.hideRequest = 2; break;
    default: h.hideRequest = 1; break;
  }
}

void MsgHideUpd(OperandCursor*) {
  if (ReplayGateClosed()) return;
  ApplyMessageHide();
}

// Acts also while replaying.
void MsgHideReset(OperandCursor*) {
  // Only the bookkeeping is cleared: objects hidden at this moment are not shown again, and their
  // saved visibility stays in their records.
  HideListState& h = HideList();
  h.count = 0;
  h.hideRequest = h.showRequest = h.hiddenState = h.cursorHideWord = h.reserved = 0;
}

void CurHideGet(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(reg, HideList().cursorHideWord);
}

void CurHideSet(OperandCursor* cursor) {
  const int32_t value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  HideList().cursorHideWord = value;
}

// The setting word has the opposite sense of the operand: 0 stores 1, smoothing off. 128 and 129
// use the same saved word as ApplyMessageHide, so a hide between them replaces what 128 saved.
void MsgSmooth(OperandCursor* cursor) {
  const int32_t operation = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  switch (operation) {
    case 0:
    case 1:
      SetRegister(9, operation);
      if (MessageHooksTable().setGlobalValue) MessageHooksTable().setGlobalValue(32, operation);
      SmoothTextOffSetting() = operation == 0 ? 1 : 0;
      break;
    case 128: SmoothTextOffSaved() = SmoothTextOff(); break;
    case 129: SmoothTextOff() = SmoothTextOffSaved(); break;
    default: break;
  }
}

// The selector packs three numbers: bits 0-15 an index for the hook, bits 16-19 the rectangle,
// bits 20-23 the kind. 0x110002 asks the page-end hook for rectangle 1 of index 2; kinds other
// than 1 use the text extents and ignore the index.
void MsgRect(OperandCursor* cursor) {
  const int32_t selector = FetchIntOr(cursor, 0);
  const ValueOperation op = FetchValueOperation(cursor, 4);
  if (ReplayGateClosed()) return;
  const int32_t rect = (selector >> 16) & 0xF;
  int32_t* words = nullptr;
  if (((selector >> 20) & 0xF) == kRectSelectorPageEnd) {
    if (MessageHooksTable().pageEndRect) words = MessageHooksTable().pageEndRect(selector & 0xFFFF, rect);
  } else {
    words = ExtentRect(rect);
  }
  if (words) ApplyWordOperation(op.operation, words, op.values.data(), 4);
}

void MsgFace(OperandCursor* cursor) {
  FetchIntOr(cursor, 0);  // not used
  const ValueOperation op = FetchValueOperation(cursor, 2);
  if (ReplayGateClosed()) return;
  // The operation needs a run of words, so the pair goes through an array and is written back,
  // unchanged when it was only read.
  int32_t words[2] = {FaceSelection().character, FaceSelection().face};
  ApplyWordOperation(op.operation, words, op.values.data(), 2);
  FaceSelection() = {words[0], words[1]};
}

// Kind 1 in bits 20-23 takes the record the hook returns for the low 16 bits, other kinds the last
// voice. Without a hook or a record nothing happens, and the `recorded` word is not touched here.
void MsgVoice(OperandCursor* cursor) {
  const int32_t selector = FetchIntOr(cursor, 0);
  const ValueOperation op = FetchValueOperation(cursor, 4);
  if (ReplayGateClosed()) return;
  int32_t* words = LastVoice().words.data();
  if (((selector >> 20) & 0xF) == 1) {
    words = MessageHooksTable().voiceRecord ? MessageHooksTable().voiceRecord(selector & 0xFFFF) : nullptr;
  }
  if (words) ApplyWordOperation(op.operation, words, op.values.data(), 4);
}

void MsgReinit(OperandCursor*) {}

// Windows are tried in table order. When it returns 0 the three outputs have not been written.
int FirstWaitingMark(int32_t* x, int32_t* y, int32_t* kind) {
  for (const MessageWindow& w : MessageWindowTable()) {
    if (w.textObject == 0 || !w.waitStarted) continue;
    *x = w.waitMarkX;
    *y = w.waitMarkY;
    *kind = w.waitMarkKind;
    return 1;
  }
  return 0;
}

void BindMessageWindowHandlers() {
  BindRunHandler("TSet", TSet);
  BindRunHandler("MsgKeySet", MsgKeySet);
  BindRunHandler("MsgKeySts", MsgKeySts);
  BindRunHandler("MsgCSet", MsgCSet);
  BindRunHandler("MsgCReset", MsgCReset);
  BindRunHandler("MsgHideGet", MsgHideGet);
  BindRunHandler("MsgHideSet", MsgHideSet);
  BindRunHandler("MsgHideUpd", MsgHideUpd);
  BindRunHandler("MsgHideReset", MsgHideReset);
  BindRunHandler("CurHideGet", CurHideGet);
  BindRunHandler("CurHideSet", CurHideSet);
  BindRunHandler("MsgSmooth", MsgSmooth);
  BindRunHandler("MsgRect", MsgRect);
  BindRunHandler("MsgFace", MsgFace);
  BindRunHandler("MsgVoice", MsgVoice);
  BindRunHandler("MsgReinit", MsgReinit);
}

void BindMessageHandlers() {
  BindMessageWindowHandlers();
  BindMessageOutputHandlers();
  BindTextStyleHandlers();
  BindRubyHandlers();
  BindFaceHandlers();
  BindLayoutHandlers();
  BindStandHandlers();
}

// The hooks and the once-only notes go too, so hooks must be set again afterwards and messages on
// stderr can appear anew. Face and style tables live outside this state and need their own resets.
void ResetMessageWindows() {
  State() = WindowState{};
  ResetFaceState();
  ResetTextStyleState();
}

}  // namespace emaki
