/*
 * Runs a selection menu one tick at a time and puts the player's choice into a script register.
 * The setup commands fill one of the two SelectionMenu records in g_state; MenuCommand then hands
 * that record to RunMenu with a MenuKind that holds what sets the families apart. RunMenu carries
 * out hide requests, finds the item under the mouse, tests clicks and cancels and last lets the
 * keys move the mouse, ending through Finish or waiting for another run. The snapshot functions
 * carry the Menu family's record, without its wait, to and from a byte block.
 */
#include "ui/selection_menus.h"

#include <algorithm>

#include "input/buttons.h"
#include "scene/object_queries.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "seams/fault_switch.h"
#include "services/cursor.h"
#include "services/system_sounds.h"
#include "text/message_window.h"
#include "text/text_line.h"

namespace emaki {
namespace {

// Buttons that press and release an item: the decide button and two more.
constexpr uint32_t kPressButtons = 0xC010;
constexpr uint32_t kLeftButton = kButtonDecide;
constexpr uint32_t kCancelButton = kButtonCancel;
constexpr uint32_t kPreviousKeys = 0x40000005;
constexpr uint32_t kNextKeys = 0x8000000A;
// Cursor-hide bits that count as the windows being hidden.
constexpr uint32_t kHidingCursorBits = 0xFF0000FFu;
// Register 94: the window buttons under the mouse; a left click there is theirs.
constexpr int32_t kRegWindowButtonHover = 94;
// No item under the mouse when the button went down.
constexpr int32_t kPressedOnNothing = 255;
// The bits UpdateHover works out anew on each run. kMenuItemUnlit is not among them because the
// same statement sets it again.
constexpr int32_t kHoverClearedBits = kMenuItemUnderMouse | kMenuItemLit | (1 << 15);

// The two copies: Menu sees the message hiding and can poll; SMenu forces
// the cursor on and counts every left click.
struct MenuKind {
  bool hideKeys;
  bool polling;
  // MenuCommand sets CursorForcedFlag on entry and Finish clears it, so the flag stays set through
  // the ticks of a wait.
  bool forcesCursor;
  // A release that decides nothing can cancel only if a press was seen during this wait; when
  // false, the release alone is enough.
  bool strayReleaseNeedsPress;
};
constexpr MenuKind kMenuKind{true, true, false, true};
constexpr MenuKind kSMenuKind{false, false, true, false};

struct MenuState {
  SelectionMenu menu;
  SelectionMenu smenu;
};
MenuState g_state;

bool IsItem(int32_t item) { return item >= 0 && item < kMenuItemCount; }

// Touches kChanged only when the visibility really differs, so a resting menu marks nothing. A
// null object is passed over, which lets callers hand in GetObject's result untested.
void SetVisible(ObjectRecord* object, int32_t visible) {
  if (!object || (*object)[kVisible] == visible) return;
  (*object)[kVisible] = visible;
  (*object)[kChanged] = 1;
}

// Compares field by field, so a field added to SelectionMenu has to be added here too; otherwise
// MenuCommand would take a tick that changed it for an idle one.
bool SameMenu(const SelectionMenu& a, const SelectionMenu& b) {
  return a.itemObjects == b.itemObjects && a.itemEnabled == b.itemEnabled && a.itemStates == b.itemStates &&
         a.companions == b.companions && a.companionCount == b.companionCount && a.rect.left == b.rect.left &&
         a.rect.top == b.rect.top && a.rect.right == b.rect.right && a.rect.bottom == b.rect.bottom &&
         a.pressedItem == b.pressedItem && a.started == b.started;
}

void SetLit(int32_t& state, bool lit) {
  state &= ~(kMenuItemLit | kMenuItemUnlit);
  state |= lit ? kMenuItemLit : kMenuItemUnlit;
}

ObjectRecord* ItemObject(const SelectionMenu& m, int i) { return GetObject(m.itemObjects[static_cast<size_t>(i)]); }

bool WindowsHidden() {
  const HideListState& h = HideList();
  // Either source is enough. The mask covers the top and bottom bytes, so 0x00000100 in the
  // cursor-hide word does not count, while a non-zero hiddenState counts by itself.
  return (static_cast<uint32_t>(h.cursorHideWord) & kHidingCursorBits) != 0 || h.hiddenState != 0;
}

void SetCompanionsVisible(const SelectionMenu& m, int32_t visible) {
  for (int i = 0; i < m.companionCount; ++i) SetVisible(GetObject(m.companions[static_cast<size_t>(i)]), visible);
}

// Forgets the press as well, so a button held down across a hide or a show cannot decide when it
// is released. With started at 0 the next run marks the companions changed again.
void EndWait(SelectionMenu& m) {
  m.pressedItem = -1;
  m.started = 0;
}

// The player's message-hide and show requests while the menu waits.
void ApplyHideKeys(SelectionMenu& m) {
  HideListState& h = HideList();
  const bool hidden = WindowsHidden();
  if (hidden && h.showRequest != 0) {
    SetCompanionsVisible(m, 1);
    for (int i = 0; i < kMenuItemCount; ++i) {
      int32_t& state = m.itemStates[static_cast<size_t>(i)];
      ObjectRecord* object = ItemObject(m, i);
      if (m.itemEnabled[static_cast<size_t>(i)] == 0 || !object) continue;
      // Showing does not bring back what was visible before: an always-lit item returns, a visible
      // never-lit one is hidden, and the rest are left for UpdateHover to light if the mouse is on
      // them.
      if ((state & kMenuItemNeverLit) && (*object)[kVisible]) {
        SetVisible(object, 0);
        SetLit(state, false);
      } else if ((state & kMenuItemAlwaysLit) && !(*object)[kVisible]) {
        SetVisible(object, 1);
        SetLit(state, true);
      }
    }
    SmoothTextOff() = SmoothTextOffSaved();
    h.showRequest = 0;
    h.hiddenState = 0;
    EndWait(m);
  } else if (!hidden && h.hideRequest != 0) {
    SetCompanionsVisible(m, 0);
    for (int i = 0; i < kMenuItemCount; ++i) {
      if (m.itemEnabled[static_cast<size_t>(i)] == 0) continue;
      SetVisible(ItemObject(m, i), 0);
      SetLit(m.itemStates[static_cast<size_t>(i)], false);
    }
    SmoothTextOffSaved() = SmoothTextOff();
    // The request's own value becomes the hidden state. It is non-zero, so WindowsHidden is true
    // when RunMenu asks again after this call, and the run stops before the clicks.
    h.hiddenState = h.hideRequest;
    h.hideRequest = 0;
    EndWait(m);
  }
}

// The item's hit picture under the mouse: the object reads its pixel from
// picture A (at its own source rectangle) or B (at its first two work
// words) with colour key 0, and is put back exactly as it was.
bool HitPictureUnderMouse(int32_t objectIndex, int32_t hitA, int32_t hitB) {
  ObjectRecord* object = GetObject(objectIndex);
  if (!object) return false;
  ObjectRecord& o = *object;
  const CursorPosition mouse = GetCursorPos();
  const int32_t left = o[kPosX] - o[kOriginX];
  const int32_t top = o[kPosY] - o[kOriginY];
  if (mouse.x < left || mouse.x >= left + o[kSrcRectWidth] || mouse.y < top || mouse.y >= top + o[kSrcRectHeight])
    return false;
  // The whole record is copied because up to four words change below: the surface, the source x
  // and y, and the colour key. The return without a picture comes before the first of these
  // writes.
  const ObjectRecord saved = o;
  if (SurfaceSlot(hitA)) {
    o[kSourceSurface] = hitA;
  } else if (SurfaceSlot(hitB)) {
    o[kSourceSurface] = hitB;
    o[kSrcRectX] = o[kWorkWords];
    o[kSrcRectY] = o[kWorkWords + 1];
  } else {
    return false;
  }
  o[kColourKey] = 0;
  const uint32_t pixel = ObjectPixelAtMouse(objectIndex);
  o = saved;
  // The top byte is masked off, so 0xFF000000 is a miss and 0x00000001 a hit: black in the picture
  // means no item there.
  return (pixel & 0xFFFFFF) != 0;
}

// Step 3: every item's hover bits; the last item under the mouse, or -1.
int32_t UpdateHover(SelectionMenu& m, int count, int32_t flags, int32_t hitA, int32_t hitB, bool nothingHidden) {
  int32_t under = -1;
  for (int i = 0; i < count; ++i) {
    int32_t& state = m.itemStates[static_cast<size_t>(i)];
    state = (state & ~kHoverClearedBits) | kMenuItemUnlit;
    // The hover bits are already cleared here, so an item passed over reads as unlit while its
    // object keeps the visibility it had.
    if (!nothingHidden || m.itemEnabled[static_cast<size_t>(i)] == 0) continue;
    const int32_t objectIndex = m.itemObjects[static_cast<size_t>(i)];
    ObjectRecord* object = GetObject(objectIndex);
    if (!object) continue;
    if (HitPictureUnderMouse(objectIndex, hitA, hitB)) {
      under = i;
      state |= kMenuItemUnderMouse;
      // The lit bit and the sound belong to the step from hidden to visible, so the sound does not
      // repeat while the mouse rests on the item. A never-lit item is not shown but still counts
      // as under the mouse and can be clicked.
      if (!(state & kMenuItemNeverLit) && !(*object)[kVisible]) {
        SetVisible(object, 1);
        SetLit(state, true);
        if (flags & kMenuSoundOnLight) PlayCursorMoveSound();
      }
    } else if (!(state & kMenuItemAlwaysLit)) {
      SetVisible(object, 0);
    } else if (!(*object)[kVisible]) {
      SetVisible(object, 1);
      SetLit(state, true);
    }
  }
  return under;
}

// Asked both for a click and for the key walk, so a disabled item may light under the mouse but is
// neither picked nor stepped to.
bool Reachable(const SelectionMenu& m, int32_t item) {
  const int32_t state = m.itemStates[static_cast<size_t>(item)];
  return (state & kMenuItemDefined) && !(state & kMenuItemDisabled);
}

// The next reachable item stepping by `step` (+1 or -1) from `from`,
// cyclically over `count` items; -1 when the walk comes back to `from`.
// A `from` of -1 (stepping up) or `count` (stepping down) stands before
// the first item of the walk, so every item can be reached.
int32_t StepToItem(const SelectionMenu& m, int count, int32_t from, int step) {
  if (count <= 0) return -1;
  int32_t j = from;
  for (int n = 0; n < count; ++n) {
    // Adding count keeps the left side of % from going negative. With 3 items, stepping down from
    // 0 gives (3 + 0 - 1) % 3 = 2, and from the outside start 3 it gives 5 % 3 = 2 as well.
    j = (count + j + step) % count;
    if (j == from) return -1;
    if (Reachable(m, j)) return j;
  }
  return -1;
}

// The mouse to a quarter of the item's smaller side in from its position.
void MoveMouseTo(const SelectionMenu& m, int32_t item) {
  const ObjectRecord* object = ItemObject(m, item);
  if (!object) return;
  // An item of 40 by 24 gives 24 / 4 = 6, so the mouse is sent 6 pixels in on both axes. Nothing
  // is lit here; hover follows the mouse when UpdateHover next runs.
  const int32_t inset = std::min((*object)[kSrcRectWidth], (*object)[kSrcRectHeight]) / 4;
  WarpCursor((*object)[kPosX] + inset, (*object)[kPosY] + inset);
}

struct MenuCall {
  int count;
  int32_t reg;
  int32_t flags;
  int32_t hitA;
  int32_t hitB;
};

void Finish(SelectionMenu& m, const MenuKind& kind, int32_t reg, int32_t result) {
  SetRegister(reg, result);
  EndWait(m);
  if (kind.forcesCursor) CursorForcedFlag() = 0;
}

void Cancel(SelectionMenu& m, const MenuKind& kind, const MenuCall& call, int32_t soundFlag) {
  if (call.flags & soundFlag) PlayCancelSound();
  Finish(m, kind, call.reg, kMenuCancelled);
}

void Decide(SelectionMenu& m, const MenuKind& kind, const MenuCall& call, int32_t item) {
  if (call.flags & kMenuSoundOnDecide) PlayDecideSound();
  // Goes over the whole table, not just call.count items, so an enabled item past the count is
  // hidden too, and so is an always-lit one.
  for (int i = 0; i < kMenuItemCount; ++i) {
    if (m.itemEnabled[static_cast<size_t>(i)] == 0) continue;
    SetLit(m.itemStates[static_cast<size_t>(i)], false);
    SetVisible(ItemObject(m, i), 0);
  }
  Finish(m, kind, call.reg, item);
}

void KeepWaiting(const MenuKind& kind, const MenuCall& call) {
  // Polling lets the script run on without ending the wait: pressedItem and started carry over, so
  // a press and its release may fall in different polls.
  if (kind.polling && (call.flags & kMenuPolling)) {
    SetRegister(call.reg, kMenuUndecided);
    return;
  }
  AddResultFlags(kResultWaitTick);
}

// Step 8: the keys walk the mouse; then the menu waits (or polls).
void WalkByKeys(SelectionMenu& m, const MenuKind& kind, const MenuCall& call, int32_t under) {
  // The repeat word lets a held key step again. If keys of both directions are down, the previous
  // direction wins.
  const uint32_t repeat = GetButtonMasks().words.repeat;
  int32_t target = -1;
  // With the mouse on no item the walk starts outside the items, so the
  // first arrow lights the first reachable item in its direction, also
  // when that is the only one or the one at the far end.
  if (repeat & kPreviousKeys) {
    target = StepToItem(m, call.count, under >= 0 ? under : call.count, -1);
  } else if (repeat & kNextKeys) {
    target = StepToItem(m, call.count, under >= 0 ? under : -1, +1);
  }
  if (target >= 0) MoveMouseTo(m, target);
  KeepWaiting(kind, call);
}

bool Inside(const Rect& r, CursorPosition p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The order settles ticks on which several endings apply: a click on an item, then a stray
// release, the cancel button, and last the mouse outside the rectangle. The first that applies
// returns, so no later test overwrites its result.
void RunMenu(SelectionMenu& m, const MenuKind& kind, const MenuCall& call) {
  if (!m.started) {
    for (int i = 0; i < m.companionCount; ++i)
      if (ObjectRecord* o = GetObject(m.companions[static_cast<size_t>(i)])) (*o)[kChanged] = 1;
    m.started = 1;
  }
  if (kind.hideKeys) ApplyHideKeys(m);
  // SMenu lights nothing while the windows are hidden but does not wait for them.
  const bool hidden = WindowsHidden();
  const int32_t under = UpdateHover(m, call.count, call.flags, call.hitA, call.hitB, !hidden);
  if (kind.hideKeys && hidden) return AddResultFlags(kResultWaitTick);

  // A left click over a window button is the button's, not the menu's.
  const bool leftIsTheButtons = kind.hideKeys && GetRegister(kRegWindowButtonHover) != 0;
  const ButtonMaskWords& words = GetButtonMasks().words;
  // Over a window button, a word holding the left button does not count, whatever else it holds;
  // the other two press buttons by themselves still do.
  const auto counts = [&](uint32_t word) {
    return (word & kPressButtons) != 0 && !(leftIsTheButtons && (word & kLeftButton));
  };
  // Comes before the release test, so a press and a release on one item within the same tick still
  // decide. kPressedOnNothing lies above the last item number, 31, so it never equals under, yet
  // it is not negative and counts as a press below.
  if (counts(words.pressed)) m.pressedItem = under >= 0 ? under : kPressedOnNothing;
  if (counts(words.released)) {
    if (under >= 0 && under == m.pressedItem && Reachable(m, under)) return Decide(m, kind, call, under);
    const bool pressed = m.pressedItem >= 0 || !kind.strayReleaseNeedsPress;
    if ((call.flags & kMenuCancelStrayRelease) && pressed) return Cancel(m, kind, call, kMenuCancelStrayReleaseSound);
  }
  if ((words.released & kCancelButton) && (call.flags & kMenuCancelButton))
    return Cancel(m, kind, call, kMenuCancelButtonSound);
  if ((call.flags & kMenuCancelOutside) && !Inside(m.rect, GetCursorPos()))
    return Cancel(m, kind, call, kMenuCancelOutsideSound);
  WalkByKeys(m, kind, call, under);
}

// ---- commands, one set per family ----

SelectionMenu& Family(bool simple) { return simple ? g_state.smenu : g_state.menu; }

template <bool kSimple>
void MenuInit(OperandCursor*) {
  if (ReplayGateClosed()) return;
  SelectionMenu& m = Family(kSimple);
  m.itemObjects.fill(0);
  m.itemEnabled.fill(0);
  m.itemStates.fill(0);
  m.companionCount = 0;
}

template <bool kSimple>
void SetMenu(OperandCursor* cursor) {
  const int32_t item = FetchIntOr(cursor, -1);
  const int32_t object = FetchIntOr(cursor, 0);
  const int32_t enabled = FetchIntOr(cursor, 0);
  if (ReplayGateClosed() || !IsItem(item)) return;
  SelectionMenu& m = Family(kSimple);
  m.itemObjects[static_cast<size_t>(item)] = object;
  m.itemEnabled[static_cast<size_t>(item)] = enabled;
  // Or-ed in, so bits a script set earlier through MenuStsSet, such as disabled or always lit,
  // survive.
  m.itemStates[static_cast<size_t>(item)] |= kMenuItemDefined;
}

template <bool kSimple>
void MenuCommand(OperandCursor* cursor) {
  MenuCall call{};
  call.count = FetchIntOr(cursor, 0);
  call.reg = FetchIntOr(cursor, -1);
  call.flags = FetchIntOr(cursor, 0);
  call.hitA = FetchIntOr(cursor, -1);
  call.hitB = FetchIntOr(cursor, -1);
  const MenuKind& kind = kSimple ? kSMenuKind : kMenuKind;
  if (kind.forcesCursor) CursorForcedFlag() = 1;
  if (ReplayGateClosed()) return;
  // Items past the table take no part.
  call.count = std::clamp(call.count, 0, kMenuItemCount);
  SelectionMenu& m = Family(kSimple);
  // A copy from before the run, for the comparison afterwards. The hover bits are part of it, so
  // the mouse moving onto or off an item counts as a change.
  const SelectionMenu before = m;
  RunMenu(m, kind, call);
  // A wait that changed nothing does the same again until the input changes.
  if (SameMenu(before, m)) ClaimInputWait();
}

template <bool kSimple>
void MenuCSet(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SelectionMenu& m = Family(kSimple);
  const auto end = m.companions.begin() + m.companionCount;
  // A full list or an object already listed changes nothing, so the count cannot pass the array
  // and MenuCReset has a single entry to find.
  if (m.companionCount >= kMenuCompanionCount || std::find(m.companions.begin(), end, object) != end) return;
  m.companions[static_cast<size_t>(m.companionCount++)] = object;
}

template <bool kSimple>
void MenuCReset(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SelectionMenu& m = Family(kSimple);
  if (object == -1) {
    m.companionCount = 0;
    return;
  }
  const auto end = m.companions.begin() + m.companionCount;
  const auto it = std::find(m.companions.begin(), end, object);
  if (it == end) return;
  // Closes the gap and keeps the order: taking 7 out of 5, 7, 9 leaves 5, 9 with a count of 2 and
  // the freed entry at 0.
  std::copy(it + 1, end, it);
  --m.companionCount;
  m.companions[static_cast<size_t>(m.companionCount)] = 0;
}

template <bool kSimple>
void MenuStsGet(OperandCursor* cursor) {
  const int32_t item = FetchIntOr(cursor, -1);
  const int32_t reg = FetchIntOr(cursor, -1);
  if (ReplayGateClosed() || !IsItem(item)) return;
  SetRegister(reg, Family(kSimple).itemStates[static_cast<size_t>(item)]);
}

template <bool kSimple>
void MenuStsSet(OperandCursor* cursor) {
  const int32_t item = FetchIntOr(cursor, -1);
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  if (ReplayGateClosed() || !IsItem(item)) return;
  int32_t& state = Family(kSimple).itemStates[static_cast<size_t>(item)];
  // 1 sets bits, 2 clears them, another number replaces the word. A replacement without bit 31
  // also drops kMenuItemDefined, which puts the item out of reach until SetMenu or another write
  // brings the bit back.
  if (op == 1) {
    state |= value;
  } else if (op == 2) {
    state &= ~value;
  } else {
    state = value;
  }
}

void SetMenuRect(OperandCursor* cursor) {
  int32_t v[4] = {0, 0, 0, 0};
  for (int32_t& value : v) value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  // Width and height become exclusive edges: 10, 20, 100, 50 is stored as 10, 20, 110, 70, and
  // Inside takes a mouse at x = 110 as outside.
  g_state.menu.rect = Rect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

// ---- the page snapshot's block ----

constexpr size_t kSnapItems = 0;
constexpr size_t kSnapEnabled = 128;
constexpr size_t kSnapCompanions = 256;
constexpr size_t kSnapCompanionCount = 384;
constexpr size_t kSnapStates = 388;
constexpr size_t kSnapRect = 516;
// The block has room for 32 companions while the live list holds 16. The writer zeroes the other
// 16 words and the readers skip them.
constexpr size_t kSnapCompanionWords = 32;
static_assert(kSnapRect + 16 == kMenuSnapshotSize);

int32_t WordAt(const uint8_t* in, size_t at) { return static_cast<int32_t>(GetLe32(in + at)); }
void PutWordAt(uint8_t* out, size_t at, int32_t v) { PutLe32(out + at, static_cast<uint32_t>(v)); }

}  // namespace

const SelectionMenu& MainSelectionMenu() { return g_state.menu; }
const SelectionMenu& SimpleSelectionMenu() { return g_state.smenu; }

void SaveMenuSnapshot(uint8_t* out) {
  const SelectionMenu& m = g_state.menu;
  for (size_t i = 0; i < kMenuItemCount; ++i) {
    PutWordAt(out, kSnapItems + 4 * i, m.itemObjects[i]);
    PutWordAt(out, kSnapEnabled + 4 * i, m.itemEnabled[i]);
    PutWordAt(out, kSnapStates + 4 * i, m.itemStates[i]);
  }
  for (size_t i = 0; i < kSnapCompanionWords; ++i)
    PutWordAt(out, kSnapCompanions + 4 * i, i < kMenuCompanionCount ? m.companions[i] : 0);
  PutWordAt(out, kSnapCompanionCount, m.companionCount);
  const int32_t rect[4] = {m.rect.left, m.rect.top, m.rect.right, m.rect.bottom};
  for (size_t i = 0; i < 4; ++i) PutWordAt(out, kSnapRect + 4 * i, rect[i]);
}

// Guards the companion loops, which run up to the stored count and would leave the 16-entry array
// with a larger one.
bool CheckMenuSnapshot(const uint8_t* in) {
  const int32_t count = WordAt(in, kSnapCompanionCount);
  return count >= 0 && count <= kMenuCompanionCount;
}

void RestoreMenuSnapshot(const uint8_t* in) {
  if (!CheckMenuSnapshot(in)) return;
  SelectionMenu& m = g_state.menu;
  for (size_t i = 0; i < kMenuItemCount; ++i) {
    m.itemObjects[i] = WordAt(in, kSnapItems + 4 * i);
    m.itemEnabled[i] = WordAt(in, kSnapEnabled + 4 * i);
    m.itemStates[i] = WordAt(in, kSnapStates + 4 * i);
  }
  for (size_t i = 0; i < kMenuCompanionCount; ++i) m.companions[i] = WordAt(in, kSnapCompanions + 4 * i);
  m.companionCount = WordAt(in, kSnapCompanionCount);
  m.rect =
      Rect{WordAt(in, kSnapRect), WordAt(in, kSnapRect + 4), WordAt(in, kSnapRect + 8), WordAt(in, kSnapRect + 12)};
  if (platform::FaultIs(platform::Fault::kRestoreSelectionMenu)) m.itemObjects.fill(0);
  // The restored page starts again before any menu of it waits.
  EndWait(m);
}

// The template argument picks the record: false for Menu, true for SMenu. SetMenuRect has one row
// because it writes the Menu record alone.
void BindSelectionMenuCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"MenuInit", MenuInit<false>},     {"SetMenu", SetMenu<false>},       {"Menu", MenuCommand<false>},
      {"MenuCSet", MenuCSet<false>},     {"MenuCReset", MenuCReset<false>}, {"MenuStsGet", MenuStsGet<false>},
      {"MenuStsSet", MenuStsSet<false>}, {"SetMenuRect", SetMenuRect},      {"SMenuInit", MenuInit<true>},
      {"SetSMenu", SetMenu<true>},       {"SMenu", MenuCommand<true>},      {"SMenuCSet", MenuCSet<true>},
      {"SMenuCReset", MenuCReset<true>}, {"SMenuStsGet", MenuStsGet<true>}, {"SMenuStsSet", MenuStsSet<true>},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

void ResetSelectionMenus() { g_state = MenuState{}; }

// Uses the same offsets as RestoreMenuSnapshot, so a change of layout has to be made in both. The
// count is taken as stored; CheckMenuSnapshot is the test for it.
SelectionMenu ReadMenuSnapshot(const uint8_t* in) {
  SelectionMenu m;
  for (size_t i = 0; i < kMenuItemCount; ++i) {
    m.itemObjects[i] = WordAt(in, kSnapItems + 4 * i);
    m.itemEnabled[i] = WordAt(in, kSnapEnabled + 4 * i);
    m.itemStates[i] = WordAt(in, kSnapStates + 4 * i);
  }
  for (size_t i = 0; i < kMenuCompanionCount; ++i) m.companions[i] = WordAt(in, kSnapCompanions + 4 * i);
  m.companionCount = WordAt(in, kSnapCompanionCount);
  m.rect =
      Rect{WordAt(in, kSnapRect), WordAt(in, kSnapRect + 4), WordAt(in, kSnapRect + 8), WordAt(in, kSnapRect + 12)};
  return m;
}

}  // namespace emaki
