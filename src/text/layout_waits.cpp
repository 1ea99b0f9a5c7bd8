// The pen, line, erase, typed/instant, wait and page-wait sequences of
// message text.
#include <algorithm>
#include <cstdint>

#include "input/buttons.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_text.h"

namespace emaki {
namespace {

// Wait counters hold milliseconds; one tick is worth 16 of them.
constexpr int32_t kTickMs = 16;
constexpr uint32_t kSkipFastButton = 0x20;
constexpr uint32_t kSkipSlowButton = 0x10;

// The pen is kept in scaled pixels and the sizes are not, so a line height of 24 at scale 2 moves
// the pen down 48. The column returns to the line start, which need not be the window origin.
void NewLine(MessageWindow& w) {
  const int32_t scale = WindowScale(w);
  w.lineChars = w.lineStartChars;
  w.penX = w.lineStartX;
  w.lineCount += 1;
  w.penY += scale * w.sizes[kLineHeight];
}

// An extent that holds no text yet follows the pen.
void FollowPen(TextExtent& e, int32_t x, int32_t y) {
  // Empty means no width and no height. Both corners then collapse onto the pen, so the extent
  // grows from where the text will really start.
  if (e[kExtentLeft] == e[kExtentRight] && e[kExtentTop] == e[kExtentBottom]) {
    e[kExtentLeft] = e[kExtentRight] = x;
    e[kExtentTop] = e[kExtentBottom] = y;
  }
  // The line-end words have their own empty test and can move while the rectangle stays.
  if (e[kExtentTopLineX] == e[kExtentBottomLineX] && e[kExtentTopLineY] == e[kExtentBottomLineBottom]) {
    e[kExtentTopLineX] = e[kExtentBottomLineX] = x;
    e[kExtentTopLineY] = e[kExtentBottomLineBottom] = y;
  }
}

void ExtentsFollowPen(const MessageWindow& w) {
  const int32_t scale = WindowScale(w);
  // Extents are kept unscaled, so the pen is divided back: 96 at scale 2 becomes 48.
  FollowPen(WindowTextExtent(), w.penX / scale, w.penY / scale);
  FollowPen(BoxTextExtent(), w.penX / scale, w.penY / scale);
}

// A string expression, line feeds breaking lines; `\x` and `#x` stay whole.
void StringExpression(OperandCursor* cursor) {
  // The operand is read before the window is asked for, so the cursor moves past it even when
  // there is no window to draw in.
  const std::string text = FetchText(cursor, kTextBufferSize);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  size_t start = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<uint8_t>(text[pos]);
    if (b == '\n') {
      // Text goes out in runs between line feeds: "ab", a line feed and "cd" draw "ab" when pos is
      // 2, set start to 3, and leave "cd" for the call after the loop.
      DrawWindowText(*w, std::string_view(text).substr(start, pos - start));
      NewLine(*w);
      start = ++pos;
      continue;
    }
    // The second byte of a pair is stepped over unexamined, so a line feed directly after '#' or a
    // backslash stays in the run and breaks no line.
    const bool pair = b == '#' || b == '\\' || platform::IsCp932LeadByte(b);
    pos += pair && pos + 1 < text.size() ? 2 : 1;
  }
  DrawWindowText(*w, std::string_view(text).substr(start));
  MarkTextObjectChanged(*w);
}

// Stores the origin only. The pen stays where it is until an erase or a pen command works from the
// new origin.
void SetOrigin(OperandCursor* cursor) {
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  if (MessageWindow* w = BeginSequence()) {
    w->originX = x;
    w->originY = y;
  }
}

// The pen does not move here; NewLine picks up the new start at the next break.
void SetLineStart(OperandCursor* cursor) {
  const int32_t chars = FetchIntOr(cursor, 0);
  const int32_t x = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  w->lineStartChars = chars + MessageOffsetX();
  w->lineStartX = WindowScale(*w) * (x + MessageOffsetY());
}

// Half a pitch is rounded up: pitch 25 gives 13, or 26 pixels at scale 2.
void HalfSpace(OperandCursor*) {
  MessageWindow* w = BeginSequence();
  if (!w) return;
  w->lineChars += 1;
  w->penX += WindowScale(*w) * ((w->sizes[kPitch] + 1) / 2);
  // The line start moves along with the pen, so the lines that follow are indented to this point.
  w->lineStartChars = w->lineChars;
  w->lineStartX = w->penX;
}

void LineBreak(OperandCursor*) {
  MessageWindow* w = BeginSequence();
  if (!w) return;
  // The break comes first, so the name plate and the extents work from the new line's pen.
  NewLine(*w);
  NamePlateAtNewLine(*w);
  ExtentsFollowPen(*w);
}

bool UsingFaceLayout() { return FaceSelection().character != 0; }

// Clips the band to the area and drops one that ends up empty or inverted, so callers may pass
// bands of a plate that lies partly or wholly outside.
void FillBand(int surface, Rect band, const Rect& area, uint32_t key) {
  band.left = std::max(band.left, area.left);
  band.top = std::max(band.top, area.top);
  band.right = std::min(band.right, area.right);
  band.bottom = std::min(band.bottom, area.bottom);
  if (band.left < band.right && band.top < band.bottom) FillSurface(surface, &band, key);
}

// The text area around the plate rectangle, in four bands. A text object
// drawn at half size shows its source rectangle halved, so its text fills
// the rectangle times scale / 2; any other shows the rectangle as it is.
void EraseTextArea(MessageWindow& w, const ObjectRecord& o, int32_t scale) {
  const int32_t sx = o[kSrcRectX];
  const int32_t sy = o[kSrcRectY];
  const bool halfSize = o[kEffectKind] == kHalfSizeEffectKind;
  // Multiplied before halving, so an odd scale loses nothing early: width 640 at scale 3 gives
  // 960.
  const int32_t width = halfSize ? o[kSrcRectWidth] * scale / 2 : o[kSrcRectWidth];
  const int32_t height = halfSize ? o[kSrcRectHeight] * scale / 2 : o[kSrcRectHeight];
  const Rect area{sx, sy, sx + width, sy + height};
  const bool face = UsingFaceLayout();
  const int32_t x = scale * w.Layout(face, kLayoutPlateX);
  const int32_t y = scale * w.Layout(face, kLayoutPlateY);
  const Rect keep{x, y, x + scale * w.Layout(face, kLayoutPlateWidth), y + scale * w.Layout(face, kLayoutPlateHeight)};
  const auto key = static_cast<uint32_t>(o[kColourKey]);
  const int surface = o[kSourceSurface];
  // The top and bottom bands take the full width, the side bands only the plate's height. For an
  // area of 400 by 100 at 0, 0 and a plate from (10, 5) to (110, 25), the fills are rows 0 to 5,
  // columns 0 to 10 and 110 to 400 beside the plate, and rows 25 to 100.
  FillBand(surface, {area.left, area.top, area.right, keep.top}, area, key);
  FillBand(surface, {area.left, keep.top, keep.left, keep.bottom}, area, key);
  FillBand(surface, {keep.right, keep.top, area.right, keep.bottom}, area, key);
  FillBand(surface, {area.left, keep.bottom, area.right, area.bottom}, area, key);
}

void ResetStyle(MessageWindow& w) {
  w.colours = w.defaultColours;
  DefaultFontIndex() = ConfiguredFontIndex();
  w.font = ResolveFontIndex(w.defaultFont);
  SizesFromMetrics(w.font, w.defaultSizes, w.sizes);
  w.rubyColours = w.defaultRubyColours;
  w.rubyFont = ResolveFontIndex(w.defaultRubyFont);
  // Works on copies because SizesFromMetrics fills four entries and only pitch and line height may
  // change in the window. Starting rubyOut from the present sizes means an unknown font without a
  // wanted size keeps what it had.
  TextSizes rubyWanted = w.rubySizes;
  rubyWanted[kPitch] = w.defaultRubySizes[kPitch];
  rubyWanted[kLineHeight] = w.defaultRubySizes[kLineHeight];
  rubyWanted[kSecondPitch] = rubyWanted[kSecondLineHeight] = 0;
  TextSizes rubyOut = w.rubySizes;
  SizesFromMetrics(w.rubyFont, rubyWanted, rubyOut);
  w.rubySizes[kPitch] = rubyOut[kPitch];
  w.rubySizes[kLineHeight] = rubyOut[kLineHeight];
}

// Clears the picture first, then puts pen, line count, style and extents back to their starting
// state. The state is reset even when the window has no text object.
void Erase(bool wholePicture) {
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const int32_t scale = WindowScale(*w);
  SmoothTextOff() = SmoothTextOffSetting();
  if (ObjectRecord* o = GetObject(w->textObject)) {
    // A replay clears the whole surface even for the plain erase, so the plate area is not kept
    // then.
    if (wholePicture || MessageReplaying()) {
      FillSurface((*o)[kSourceSurface], nullptr, static_cast<uint32_t>((*o)[kColourKey]));
    } else {
      EraseTextArea(*w, *o, scale);
    }
    (*o)[kChanged] = 1;
  }
  w->lineStartChars = 0;
  // Origin and offsets are unscaled and are scaled together; the pen then starts at this line
  // start.
  w->lineStartX = scale * (w->originX + MessageOffsetX());
  w->lineChars = 0;
  w->penX = w->lineStartX;
  w->lineCount = 0;
  w->penY = scale * (w->originY + MessageOffsetY());
  ResetStyle(*w);
  // Makes the next page wait start afresh, with a new key check and mark position.
  w->waitStarted = 0;
  NamePlateAtErase(*w);
  // The pen is read again after NamePlateAtErase, so a move made there would count.
  ResetTextExtent(WindowTextExtent(), w->penX / scale, w->penY / scale);
  ResetTextExtent(BoxTextExtent(), w->penX / scale, w->penY / scale);
}

void EraseText(OperandCursor*) { Erase(false); }
void EraseAll(OperandCursor*) { Erase(true); }

// TextComesAtOnce tests this flag, so later text skips its character waits until \r or the next
// opened message clears it.
void NoWaitOn(OperandCursor*) {
  if (MessageWindow* w = BeginSequence()) w->noWait = 1;
}
void NoWaitOff(OperandCursor*) {
  if (MessageWindow* w = BeginSequence()) w->noWait = 0;
}

void MoveWithObject(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, 0);
  // A braced list is evaluated left to right, so the operands arrive as x, y and priority.
  const int32_t values[3] = {FetchIntOr(cursor, 0), FetchIntOr(cursor, 0), FetchIntOr(cursor, 0)};
  MessageWindow* w = BeginSequence();
  ObjectRecord* o = GetObject(object);
  // Without a window or text object the named object still moves, just alone.
  ObjectRecord* t = w ? GetObject(w->textObject) : nullptr;
  if (!o) return;
  const int fields[3] = {kPosX, kPosY, kDrawPriority};
  for (int i = 0; i < 3; ++i) {
    // The text object shifts by the same difference: an object going from 100 to 130 takes its
    // text from 110 to 140. This must run before the object's own field is overwritten.
    if (t) (*t)[fields[i]] += values[i] - (*o)[fields[i]];
    (*o)[fields[i]] = values[i];
  }
}

void PenInLayoutWithoutFace(OperandCursor* cursor) {
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const int32_t scale = WindowScale(*w);
  // Here x counts from the faceless layout's zero point, so that layout's origin is taken off:
  // window origin 100, x 50 and layout origin 30 put the pen at 120 before scaling.
  w->penX = scale * (w->originX + MessageOffsetX() + x - w->Layout(false, kLayoutOriginX));
  w->penY = scale * (w->originY + MessageOffsetY() + y - w->Layout(false, kLayoutOriginY));
  ExtentsFollowPen(*w);
}

void PenFromOrigin(OperandCursor* cursor) {
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const int32_t scale = WindowScale(*w);
  w->penX = scale * (MessageOffsetX() + w->originX + x);
  w->penY = scale * (MessageOffsetY() + w->originY + y);
  ExtentsFollowPen(*w);
}

// The running object's wait counter: n ticks' worth, `step` a tick.
void TickWait(int32_t n, int32_t step) {
  MessageWindow* w = BeginSequence();
  ObjectRecord* self = ScriptRun().object;
  if (!self) return;
  int32_t& counter = (*self)[kWaitCounter];
  // A count past what the counter holds waits as long as it can rather
  // than wrapping to no wait; one below 0 is no wait, as before.
  if (counter <= 0) counter = static_cast<int32_t>(std::clamp<int64_t>((int64_t{n} + 1) * kTickMs, 0, INT32_MAX));
  // The extra tick added at the start is spent at once: n 3 starts at 64, leaves 48, 32 and 16 on
  // three waiting runs, and reaches 0 on the fourth. With n 0 it is 16 less 16, so there is no
  // wait.
  counter -= step;
  if (counter > 0) {
    if (w) w->waitKeyHeld = 1;
    AddResultFlags(kResultWaitTick);
  } else {
    // A faster step can overshoot below 0; zero lets the next wait on this object load its own
    // count.
    counter = 0;
  }
}

void WaitTicks(OperandCursor* cursor) { TickWait(FetchIntOr(cursor, 0), kTickMs); }

void WaitTicksHurried(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, 0);
  const uint32_t held = GetButtonMasks().words.held;
  // The fast button wins when both are held. For n 60 the counter starts at 976 and drops by 256 a
  // run, so it waits 3 ticks, not 60.
  const int32_t step = (held & kSkipFastButton) ? 16 * kTickMs : (held & kSkipSlowButton) ? 4 * kTickMs : kTickMs;
  TickWait(n, step);
}

bool PageKeyDown() {
  const MessageKeys& keys = MessageKeyTable();
  return (keys.state & kKeyStateEndPageWait) && (GetButtonMasks().words.slowRepeat & keys.Mask(2));
}

// Bit 1 drops the set value, bit 2 adds the pen and bit 4 the object position. Rule 6 with value
// 8, pen 120 and position 40 gives 168; rule 7 gives 160.
int32_t MarkCoordinate(int32_t rule, int32_t value, int32_t pen, int32_t position) {
  return ((rule & 1) ? 0 : value) + ((rule & 2) ? pen : 0) + ((rule & 4) ? position : 0);
}

void StartPageWait(MessageWindow& w) {
  // A key already down when the wait begins counts as held and must be let go before it can end
  // the page.
  w.waitKeyHeld = PageKeyDown() ? 1 : 0;
  w.waitStarted = 1;
  const int32_t scale = WindowScale(w);
  const ObjectRecord* o = GetObject(w.textObject);
  // The low byte rules x and the next byte y: 0x0602 gives x rule 2 and y rule 6.
  const int32_t ruleX = w.waitPosFlags & 0xFF;
  const int32_t ruleY = (w.waitPosFlags >> 8) & 0xFF;
  w.waitMarkX = MarkCoordinate(ruleX, w.waitPosX, w.penX / scale, o ? (*o)[kPosX] : 0);
  w.waitMarkY = MarkCoordinate(ruleY, w.waitPosY, w.penY / scale, o ? (*o)[kPosY] : 0);
  w.waitMarkKind = MessagePage().currentPage == -1 ? 0 : (MessagePage().currentPageFlags >> 8) & 0xF;
}

// Runs again each tick until a path returns without the wait flag; waitStarted and waitKeyHeld
// carry the state between runs. The order of the tests matters, as each early return hides those
// below it.
void PageWait(OperandCursor*) {
  MessageWindow* w = BeginSequence();
  if (!w) return;
  if (MessageReplaying()) {
    w->waitKeyHeld = w->waitStarted = 0;
    return;
  }
  HideListState& h = HideList();
  // A pending show or hide is carried out before anything else and uses up this run, so a key is
  // not tested in the same run.
  if (h.count != 0 && w->flags >= 0) {
    if (h.hiddenState != 0 && h.showRequest != 0) {
      ApplyMessageHide();
      w->waitKeyHeld = 0;
      AddResultFlags(kResultWaitTick);
      return;
    }
    if (h.hiddenState == 0 && h.hideRequest != 0) {
      ApplyMessageHide();
      w->waitKeyHeld = 1;
      AddResultFlags(kResultWaitTick);
      return;
    }
  }
  // Comes before the skip test, so a hidden window holds the page even while skipping.
  if ((h.hiddenState != 0 || ((h.cursorHideWord >> 16) & 0xFF) != 0) && w->flags >= 0) {
    w->waitKeyHeld = 1;
    AddResultFlags(kResultWaitTick);
    return;
  }
  if (MessagePage().fastModeFlag != 0 || (ScriptRun().runModeFlags & kRunSkipping)) {
    w->waitKeyHeld = w->waitStarted = 0;
    return;
  }
  if (!w->waitStarted) StartPageWait(*w);
  if (w->waitKeyHeld) {
    // PageKeyDown is also false when the state bit is off, so the bit is tested separately to keep
    // that from passing as a release.
    if ((MessageKeyTable().state & kKeyStateEndPageWait) && !PageKeyDown()) w->waitKeyHeld = 0;
    AddResultFlags(kResultWaitTick);
    return;
  }
  if (PageKeyDown()) {
    // Both words are cleared so that the next page wait starts from nothing.
    w->waitKeyHeld = w->waitStarted = 0;
    return;
  }
  // Started, no key held: run again, it does the same until a key comes.
  ClaimInputWait();
  AddResultFlags(kResultWaitTick);
}

void SetPageKind(OperandCursor* cursor) {
  const int32_t kind = FetchIntOr(cursor, 0);
  // Called for its prologue alone; the kind is stored even when no window is current.
  BeginSequence();
  MessagePage().currentPageKind = kind;
}

void SetWaitPos(OperandCursor* cursor) {
  // The running object's window supplies the starting values for the operands, while the result
  // goes to the window BeginSequence selects below.
  MessageWindow* w = RunningObjectWindow();
  int32_t flags = w ? w->waitPosFlags : 0;
  int32_t x = w ? w->waitPosX : 0;
  int32_t y = w ? w->waitPosY : 0;
  FetchInt(cursor, &flags);
  FetchInt(cursor, &x);
  FetchInt(cursor, &y);
  w = BeginSequence();
  if (!w) return;
  w->waitPosFlags = flags;
  w->waitPosX = x;
  w->waitPosY = y;
}

void SetTextWait(OperandCursor* cursor) {
  const int32_t ms = FetchIntOr(cursor, -1);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const MessagePageWords& page = MessagePage();
  // A negative or absent time falls back to the page setting: entry 1 for a read page, entry 0 for
  // any other state. Zero is kept and makes text come at once.
  w->textWait = ms >= 0 ? ms : page.charWaitSettings[page.pageReadState == 1 ? 1 : 0];
  // Time saved up under the old wait is dropped, so the next character waits in full.
  if (ObjectRecord* t = GetObject(w->textObject)) (*t)[kWaitCounter] = 0;
}

}  // namespace

// \e and \eh share one handler and spare the plate; \ea clears the whole picture. \tk is the wait
// that held buttons shorten, \t always takes its full count.
void BindLayoutHandlers() {
  BindRunHandler("\\$", StringExpression);
  BindRunHandler("\\xp", SetOrigin);
  BindRunHandler("\\xi", SetLineStart);
  BindRunHandler("\\x", HalfSpace);
  BindRunHandler("\\n", LineBreak);
  BindRunHandler("\\p", PageWait);
  BindRunHandler("\\eh", EraseText);
  BindRunHandler("\\e", EraseText);
  BindRunHandler("\\ea", EraseAll);
  BindRunHandler("\\w", NoWaitOn);
  BindRunHandler("\\r", NoWaitOff);
  BindRunHandler("\\vw", MoveWithObject);
  BindRunHandler("\\va", PenInLayoutWithoutFace);
  BindRunHandler("\\v", PenFromOrigin);
  BindRunHandler("\\tk", WaitTicksHurried);
  BindRunHandler("\\t", WaitTicks);
  BindRunHandler("\\PageKind(", SetPageKind);
  BindRunHandler("\\WaitPos(", SetWaitPos);
  BindRunHandler("\\TextWait(", SetTextWait);
}

}  // namespace emaki
