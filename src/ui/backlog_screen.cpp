/*
 * Runs the backlog screen's controls for the script through one command, HistoryCtrl, whose first
 * operand picks the operation and whose second names the result register. The script defines
 * parts, each tied to an object by its word 1, and their words and button states live in a single
 * static record. Layout resets the states and places the thumb and range bar. After that, each
 * update tests the mouse and buttons, refreshes the pictures and picks at most one action. The
 * scroll position, entry count and range are exchanged through registers, and the outcome goes
 * back as bits of the result register.
 */
#include "ui/backlog_screen.h"

#include <algorithm>

#include "audio/sound_table.h"
#include "input/buttons.h"
#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "services/global_save.h"
#include "text/character_table.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

constexpr uint32_t kLeftButton = kButtonDecide;
constexpr uint32_t kCloseButton = kButtonCancel;
constexpr uint32_t kUpKeys = 0x40000004;
constexpr uint32_t kDownKeys = 0x80000008;
// The low sixteen bits of the result word carry over from one call to the next; the upper bits are
// reported afresh by each call.
constexpr uint32_t kKeptResultBits = 0xFFFF;

BacklogScreen g_backlog;

// Not range checked: p must be from 0 to 15, which DefinePart tests before using it.
HistoryPart& Part(int p) { return g_backlog.parts[static_cast<size_t>(p)]; }
HistoryPartState& StateOf(int p) { return g_backlog.states[static_cast<size_t>(p)]; }
ObjectRecord* PartObject(int p) { return GetObject(Part(p)[1]); }

// The track of parts 0 and 1: cell w5 of surface w4 (the object's own
// surface when w4 is negative); a negative w5 is cell 0 for the thumb and
// cell 1 for the range bar.
bool TrackCell(int p, SurfaceCell* out) {
  const ObjectRecord* object = PartObject(p);
  if (!object) return false;
  const HistoryPart& w = Part(p);
  const SurfaceRecord* s = SurfaceSlot(w[4] < 0 ? (*object)[kSourceSurface] : w[4]);
  const int32_t cell = w[5] < 0 ? (p == kPartScrollThumb ? 0 : 1) : w[5];
  // Only the upper bound needs a test, because a negative word was already replaced by cell 0 or
  // 1. On failure the caller's cell is left untouched.
  if (!s || !s->cells || cell >= CountSurfaceCells(s->cells)) return false;
  *out = s->cells[cell];
  return true;
}

// The top edge of an entry on the track. With sourceY 100, height 300 and 4 entries, entry 1
// starts at 100 + 300 / 4 = 175. The 64-bit entry keeps the product from overflowing, and count
// must not be 0.
int32_t TrackOffset(const SurfaceCell& c, int64_t entry, int32_t count) {
  return static_cast<int32_t>(c.sourceY + entry * c.height / count);
}

// The registers a placement depends on, kept in laidOut to notice changes. The thumb needs only
// two, so its third value is a constant 0.
std::array<int32_t, 3> PlacementRegisters(int p) {
  if (p == kPartScrollThumb) return {GetRegister(kRegHistoryPosition), GetRegister(kRegHistoryShown), 0};
  return {GetRegister(kRegRangeFirst), GetRegister(kRegRangeLast), GetRegister(kRegHistoryShown)};
}

// The thumb over entry R[181] of R[180], the range bar over entries R[182]
// to R[183]; with no entries shown nothing is placed.
void PlaceOnTrack(int p) {
  const int32_t count = GetRegister(kRegHistoryShown);
  SurfaceCell c{};
  // Returning here leaves laidOut as it was, so PlaceWhenMoved tries again on later updates while
  // the registers still differ.
  if (count <= 0 || !TrackCell(p, &c)) return;
  // The object can't be null here, since TrackCell fails without one.
  ObjectRecord& o = *PartObject(p);
  const int64_t first = p == kPartScrollThumb ? GetRegister(kRegHistoryPosition) : GetRegister(kRegRangeFirst);
  const int64_t last = p == kPartScrollThumb ? first : GetRegister(kRegRangeLast);
  const int32_t y = TrackOffset(c, first, count);
  o[kPosX] = c.sourceX;
  o[kPosY] = y;
  o[kSrcRectWidth] = c.width;
  o[kOriginX] = 0;
  o[kOriginY] = 0;
  // Taken as the difference of two edges and not as height / count, so neighbouring entries meet
  // without gaps. A track 100 high with 3 entries gives heights 33, 33 and 34.
  o[kSrcRectHeight] = TrackOffset(c, last + 1, count) - y;
  o[kChanged] = 1;
  StateOf(p).laidOut = PlacementRegisters(p);
}

void PlaceWhenMoved(int p) {
  if (StateOf(p).laidOut != PlacementRegisters(p)) PlaceOnTrack(p);
}

// The right and bottom edges are outside: a width of 10 at left 100 covers x 100 to 109, and a
// zero width or height is never hit.
bool Inside(int32_t left, int32_t top, int32_t width, int32_t height) {
  const CursorPosition m = GetCursorPos();
  return m.x >= left && m.x < left + width && m.y >= top && m.y < top + height;
}

// The part's hover test; a hit picture stands in for the object's picture
// only for the test.
bool Hovered(int p) {
  const HistoryPart& w = Part(p);
  ObjectRecord* object = PartObject(p);
  if (!(w[0] & kPartHoverTested) || !object) return false;
  ObjectRecord& o = *object;
  // The whole record is copied because the hit picture changes the object in place; it is put back
  // once the test is done.
  const ObjectRecord saved = o;
  const bool onHitPicture = (w[0] & kPartHoverOnHitPicture) != 0;
  if (onHitPicture) {
    const bool track = p == kPartScrollThumb || p == kPartRangeBar;
    // Same default cells as in TrackCell, so the hit picture and the track geometry use the same
    // cell.
    const int32_t cell = track && w[5] < 0 ? (p == kPartScrollThumb ? 0 : 1) : w[5];
    if (w[4] >= 0) o[kSourceSurface] = w[4];
    ApplySurfaceCell(w[1], cell, -1);
    o[kColourKey] = 0;
  }
  bool hit = false;
  if (w[0] & kPartHoverByPixel) {
    uint32_t pixel = ObjectPixelAtMouse(w[1]);
    // On a hit picture only the low 24 bits count, so a pixel with those bits zero is a miss
    // whatever its top byte holds.
    if (onHitPicture) pixel &= 0xFFFFFF;
    hit = pixel != 0;
  } else if (w[0] & kPartHoverBySource) {
    // Uses the source rectangle as the area on screen; the object's position plays no part.
    hit = Inside(o[kSrcRectX] - o[kOriginX], o[kSrcRectY] - o[kOriginY], o[kSrcRectWidth], o[kSrcRectHeight]);
  } else {
    hit = Inside(o[kPosX] - o[kOriginX], o[kPosY] - o[kOriginY], o[kSrcRectWidth], o[kSrcRectHeight]);
  }
  o = saved;
  return hit;
}

// Hover, the new state and its cell; whether the part is hovered.
struct UpdateContext {
  // Set when a hovered part claims the press. The voice action reads it, so the other buttons must
  // be tested first.
  bool pressTaken = false;
};
bool HoverAndShow(int p, UpdateContext& ctx) {
  HistoryPartState& s = StateOf(p);
  const bool hovered = Hovered(p);
  if (hovered && (Part(p)[0] & kPartTakesPress)) ctx.pressTaken = true;
  s.state = NextPartState(s.state, hovered);
  // The picture changes only when the state does. With word 3 at 10, a hovered button (state 2)
  // shows cell 12; a negative word 3 leaves the picture alone.
  if (s.shown != s.state) {
    s.shown = s.state;
    if (Part(p)[3] >= 0) ApplySurfaceCell(Part(p)[1], Part(p)[3] + s.state, -1);
  }
  return hovered;
}

// Looks up the sound channel behind a voice channel in the message page. The index must be in
// range, which VoiceBaseState checks first.
bool VoiceChannelPlaying(int32_t voiceChannel) {
  uint32_t flags = 0;
  const int32_t channel = MessagePage().voiceChannels[static_cast<size_t>(voiceChannel)];
  return DSLgetStatus(channel, &flags) && (flags & kSoundPlaying) != 0;
}

// The voice button's base state: off without a voice channel (0 to 3) or
// with the character's voice switched off.
int32_t VoiceBaseState() {
  const int32_t voiceChannel = GetRegister(kRegVoiceChannel);
  if (voiceChannel < 0 || voiceChannel >= kVoiceChannelCount) return kPartDisabled;
  const CharacterRecord* character = Character(GetRegister(kRegVoiceCharacter));
  if (!character || !TestGlobalFlag(character->voiceFlag)) return kPartDisabled;
  return VoiceChannelPlaying(voiceChannel) ? kPartOn : kPartNormal;
}

enum class Action { kNone, kPosition, kClose, kVoice, kUp, kDown };

// The entry of the track under the cursor, kept inside the entries shown.
bool EntryUnderCursor(int32_t* out) {
  const int32_t count = GetRegister(kRegHistoryShown);
  SurfaceCell c{};
  if (count <= 0 || !TrackCell(kPartScrollThumb, &c)) return false;
  // Counts the entries whose bottom edge is at or above the cursor; x is ignored. With edges at
  // 175, 250, 325 and 400, y 260 gives entry 2. Below the track the count reaches 4 and is cut to
  // 3, and above it the result is 0.
  const int32_t y = GetCursorPos().y;
  int32_t k = 0;
  while (k < count && y >= TrackOffset(c, int64_t{k} + 1, count)) ++k;
  *out = std::min(k, count - 1);
  return true;
}

uint32_t Update() {
  const ButtonMaskWords& keys = GetButtonMasks().words;
  UpdateContext ctx;
  Action action = Action::kNone;
  int32_t entry = 0;

  HistoryPartState& close = StateOf(kPartClose);
  // Layout leaves the state at 0, which NextPartState never leaves by itself, so the close button
  // has to be raised here before its hover test.
  if (close.state == kPartDisabled) close.state = kPartNormal;
  HoverAndShow(kPartClose, ctx);
  // The cancel button closes wherever the mouse is; the left button needs the close part hovered.
  // Tested first, closing wins over every other action.
  if ((close.state == kPartHovered && (keys.pressed & kLeftButton)) || (keys.pressed & kCloseButton))
    action = Action::kClose;

  const int32_t position = GetRegister(kRegHistoryPosition);
  const int32_t shown = GetRegister(kRegHistoryShown);
  const auto scrollButton = [&](int p, bool disabled, uint32_t keyBits, Action kind) {
    HistoryPartState& s = StateOf(p);
    // Lifts a button out of the disabled state once scrolling is possible again, and keeps a
    // higher state as it is.
    s.state = disabled ? kPartDisabled : std::max(s.state, kPartNormal);
    HoverAndShow(p, ctx);
    // Checked after HoverAndShow, so the button's picture stays up to date even when an earlier
    // action has won.
    if (action != Action::kNone || s.state == kPartDisabled) return;
    const bool byButton = s.state == kPartHovered && (keys.repeat & (kLeftButton | keyBits));
    if (byButton || (keys.repeat & keyBits)) action = kind;
  };
  scrollButton(kPartScrollUp, position < 1, kUpKeys, Action::kUp);
  // Also disabled with no entries: position 0 is not below shown - 1 = -1.
  scrollButton(kPartScrollDown, position >= shown - 1, kDownKeys, Action::kDown);

  // Placed before the hover test so that the test sees the current position. A move chosen in this
  // update reaches the register only at the end, so the thumb follows on a later call.
  PlaceWhenMoved(kPartScrollThumb);
  const bool onThumb = Hovered(kPartScrollThumb);
  if (onThumb && (Part(kPartScrollThumb)[0] & kPartTakesPress)) ctx.pressTaken = true;
  // Uses the held button, not the press, so the position follows a drag. Comparing with the old
  // position avoids reporting a move when the entry is the same.
  if (action == Action::kNone && onThumb && (keys.held & kLeftButton) && EntryUnderCursor(&entry) && entry != position)
    action = Action::kPosition;

  PlaceWhenMoved(kPartRangeBar);

  HistoryPartState& voice = StateOf(kPartVoice);
  // Worked out anew each update, since playback and registers can change; HoverAndShow then adds
  // the hovered variant.
  voice.state = VoiceBaseState();
  HoverAndShow(kPartVoice, ctx);
  // The voice part need not be hovered: a left press anywhere counts unless a hovered part claimed
  // it.
  if (action == Action::kNone && !ctx.pressTaken && voice.state != kPartDisabled && (keys.pressed & kLeftButton))
    action = Action::kVoice;

  // Disabled scroll buttons set no action, so up never goes below 0 and down never passes shown -
  // 1.
  switch (action) {
    case Action::kPosition: SetRegister(kRegHistoryPosition, entry); return kHistoryResultMoved;
    case Action::kClose: return kHistoryResultClose;
    case Action::kVoice: return kHistoryResultVoice;
    case Action::kUp: SetRegister(kRegHistoryPosition, position - 1); return kHistoryResultMoved;
    case Action::kDown: SetRegister(kRegHistoryPosition, position + 1); return kHistoryResultMoved;
    case Action::kNone: break;
  }
  return 0;
}

void Layout() {
  for (int p = 0; p < kHistoryPartCount; ++p) {
    const HistoryPart& w = Part(p);
    ObjectRecord* object = PartObject(p);
    if (!(w[0] & kPartLaidOut) || !object) continue;
    // Both are reset together, so the first update that raises a button to normal finds a
    // difference and applies its cell.
    StateOf(p).state = 0;
    StateOf(p).shown = 0;
    if (!(w[0] & kPartLayoutPicture)) continue;
    if (SurfaceSlot(w[2]) && w[2] != (*object)[kSourceSurface]) (*object)[kSourceSurface] = w[2];
    const SurfaceRecord* s = SurfaceSlot((*object)[kSourceSurface]);
    if (w[3] >= 0 && s && s->cells) ApplySurfaceCell(w[1], w[3], -1);
  }
  // Follows the loop so that the track's own position and size are written last. It is called
  // directly because a new layout needs placing even when the registers have not changed.
  PlaceOnTrack(kPartScrollThumb);
  PlaceOnTrack(kPartRangeBar);
}

void ShowParts(int32_t visible) {
  for (int p = 0; p < kHistoryPartCount; ++p) {
    ObjectRecord* object = PartObject(p);
    if (!(Part(p)[0] & kPartShownByOps) || !object) continue;
    (*object)[kVisible] = visible;
    (*object)[kChanged] = 1;
  }
}

void DefinePart(OperandCursor* cursor) {
  const int32_t p = FetchIntOr(cursor, -1);
  // Parts past the sixteen are refused; their words are still read.
  HistoryPart ignored{};
  HistoryPart& w = p >= 0 && p < kHistoryPartCount ? Part(p) : ignored;
  // Each word's present value is its fallback, so a repeated definition can leave out operands and
  // keep those words.
  for (int32_t& word : w) word = FetchIntOr(cursor, word);
}

// Never gated: the backlog runs while a past page is replayed.
void HistoryCtrl(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, -1);
  const int32_t reg = FetchIntOr(cursor, -1);
  uint32_t result = static_cast<uint32_t>(GetRegister(reg)) & kKeptResultBits;
  switch (op) {
    case kHistoryOpClear:
      g_backlog = BacklogScreen{};
      result = 0;
      break;
    case kHistoryOpDefine: DefinePart(cursor); break;
    case kHistoryOpLayout:
      Layout();
      result |= kHistoryResultOpRan | kHistoryResultLaidOut;
      break;
    case kHistoryOpShow:
      ShowParts(1);
      result = (result & kKeptResultBits) | kHistoryResultOpRan | kHistoryResultShown;
      break;
    case kHistoryOpHide:
      ShowParts(0);
      // Drops the shown bit but keeps the others: a stored 0x3 becomes 0x80000001.
      result = (result & (kKeptResultBits & ~kHistoryResultShown)) | kHistoryResultOpRan;
      break;
    // Clears only the laid-out bit in the result; the parts and their states stay defined.
    case kHistoryOpForget: result = (result & (kKeptResultBits & ~kHistoryResultLaidOut)) | kHistoryResultOpRan; break;
    case kHistoryOpUpdate: result |= Update(); break;
    case kHistoryOpTextOffset: {
      // The first message offset pair: page starts leave it, so it carries
      // into the replayed page.
      MessagePageWords& page = MessagePage();
      page.messageOffsets[0] = FetchIntOr(cursor, 0);
      page.messageOffsets[1] = FetchIntOr(cursor, 0);
      break;
    }
    default: ReportUnknownOperation("HistoryCtrl", op); break;
  }
  SetRegister(reg, static_cast<int32_t>(result));
}

}  // namespace

const BacklogScreen& Backlog() { return g_backlog; }

// Keeps the on or off half of the state and sets the hover within it: 1 becomes 2 and 3 becomes 4
// when hovered, and 4 returns to 3 when the mouse leaves.
int32_t NextPartState(int32_t state, bool hovered) {
  if (state < kPartNormal) return kPartDisabled;
  const bool on = state >= kPartOn;
  if (hovered) return on ? kPartOnHovered : kPartHovered;
  return on ? kPartOn : kPartNormal;
}

void BindBacklogCommands() { BindRunHandler("HistoryCtrl", HistoryCtrl); }

void ResetBacklogScreen() { g_backlog = BacklogScreen{}; }

}  // namespace emaki
