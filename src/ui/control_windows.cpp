/*
 * Runs the script-defined control windows once per tick: hover test, lit state, button bindings
 * and the picture each item shows. UpdateControlWindows refreshes the mouse and the input copy
 * first, then passes the defined, unsuspended windows to RunWindow in number order. There one pass
 * over the items finds hits, sets state bits and fires bindings, and a second pass picks cells
 * from those bits, so the order of the two matters. Everything is kept as 32-bit words in one
 * static table, which the scripts' requests and item links also go through. Links let an item use
 * another item's values, looks or cell step.
 */
#include "ui/control_windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "input/buttons.h"
#include "input/ime.h"
#include "input/key_state.h"
#include "platform/zero_pages.h"
#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "script/object_table.h"
#include "script/script_threads.h"
#include "services/pcm_channels.h"
#include "services/system_sounds.h"
#include "ui/control_window_parts.h"

namespace emaki {
namespace {

constexpr int kDisplayObjects = 1500;
// The word at kVisibilityStack holds the depth, 0 to 3, and the three words after it hold the
// saved Visible values, oldest first.
constexpr int kVisibilityDepth = 3;
constexpr uint32_t kWinStateClearedEachTick = 0x100 | 0x200 | kStateUnderMouse;
// kStateHidden and kStateHitStepped are left out, so they last from tick to tick. The lit bits
// must be in here because SetLitLevel only ORs its level in.
constexpr uint32_t kItemStateClearedEachTick =
    kStateDecided | kStateCancelled | kStateValueStepped | 0x100 | 0x200 | kStateLitMask | kStateUnderMouse;
// Stands for a black pixel that counts as a hit. It is positive as a signed number, so it passes
// the hit >= 1 test in RunItem, and its low 24 bits are 0, so blue, green and red are each
// recorded as 0.
constexpr uint32_t kBlackHit = 0x7F000000;
// The top bit of the four-bit entry field. With it clear the entry number is 0 to 7, which matches
// the eight names and labels in the window's words.
constexpr uint32_t kThreadEntryMissing = 0x80000;
constexpr int kKindCopiesHover = 99;
constexpr int kCellCodeWithSurface = -102;
// The 64 cell entries form eight rows: four lit levels, each with one row for the mouse away and
// one for the mouse over the item.
constexpr int kCellRowEntries = 8;

// About 8 MB, zero at start and never reallocated.
std::array<ControlWindow, kControlWindowCount>& Windows() {
  static std::array<ControlWindow, kControlWindowCount> windows{};
  return windows;
}

bool InRange(int kind, int first, int last) { return kind >= first && kind <= last; }

// Kinds that take part in the hover test.
bool Hovers(int kind) {
  // Kinds 204, 301 and 302 are in this list but not in LightsUp: they record a hit and can end the
  // search, yet their own hit sets no under-the-mouse bit.
  return kind == 2 || kind == 3 || kind == kKindCopiesHover || InRange(kind, 101, 104) || InRange(kind, 201, 204) ||
         kind == 301 || kind == 302 || kind == 401 || kind == 501 || kind == 502;
}
// Kinds that get the under-the-mouse bit and a lit level.
bool LightsUp(int kind) {
  return kind == 2 || kind == 3 || InRange(kind, 101, 104) || InRange(kind, 201, 203) || kind == 401 || kind == 501 ||
         kind == 502;
}
// Kinds whose object shows the item's cells.
bool HasCells(int kind) {
  // Kind 401 lights up but is missing here, so StepItemCells leaves its object alone and the
  // saved-visibility stack alone handles its hiding.
  return kind == 2 || kind == 3 || kind == kKindCopiesHover || InRange(kind, 101, 104) || InRange(kind, 201, 203) ||
         kind == 501 || kind == 502;
}

ObjectRecord* DisplayObject(int32_t n) { return n >= 0 && n < kDisplayObjects ? GetObject(n) : nullptr; }

// The drawing skips only a Visible of 0, so only that is a change to mark.
void SetVisible(ObjectRecord& o, int32_t value) {
  if ((o[kVisible] != 0) != (value != 0)) o[kChanged] = 1;
  o[kVisible] = value;
}

int32_t& StackDepth(ObjectRecord& o) { return o[kVisibilityStack]; }

void PushHidden(int32_t n) {
  // Object 0 counts as no object here and in the two functions below. With three values already
  // saved nothing more is stored, but the object is still hidden.
  ObjectRecord* o = n > 0 ? DisplayObject(n) : nullptr;
  if (!o) return;
  int32_t& depth = StackDepth(*o);
  if (depth >= 0 && depth < kVisibilityDepth) (*o)[kVisibilityStack + 1 + depth++] = (*o)[kVisible];
  SetVisible(*o, -1);
}

void PopHidden(int32_t n) {
  ObjectRecord* o = n > 0 ? DisplayObject(n) : nullptr;
  if (!o) return;
  int32_t& depth = StackDepth(*o);
  // The depth is also the index of the newest saved value, so it is read before it is counted
  // down. With nothing saved the object keeps its present Visible.
  if (depth > 0 && depth <= kVisibilityDepth) SetVisible(*o, (*o)[kVisibilityStack + depth--]);
}

// A script that shows or hides a hidden object changes what it gets back.
void KeepHidden(int32_t n) {
  ObjectRecord* o = n > 0 ? DisplayObject(n) : nullptr;
  if (!o || (*o)[kVisible] == -1) return;
  const int32_t depth = StackDepth(*o);
  // Replaces the newest saved value. If Visible was 1 at the hide and a script writes 0 while the
  // window is hidden, the 0 is saved here and PopHidden later restores 0 instead of 1.
  if (depth > 0 && depth <= kVisibilityDepth) (*o)[kVisibilityStack + depth] = (*o)[kVisible];
  SetVisible(*o, -1);
}

bool Defined(const int32_t* item) { return HasBits(item[kItemFlags], kCtlDefined); }

void StartRequestedThread(int32_t* words) {
  const uint32_t flags = Bits(words[kWinFlags]);
  if ((flags & kWinStartThread) == 0) return;
  if ((flags & kThreadEntryMissing) == 0) {
    // Flags of 0x830001 give entry 3, so the name starts at word 93 + 3 * 8 = 117 and the label at
    // word 157 + 3 * 16 = 205.
    const int entry = static_cast<int>((flags & kWinThreadEntryMask) >> 16);
    const std::string name = WordText(words + kWinThreadNames + entry * (kThreadNameBytes / 4), kThreadNameBytes);
    const std::string label = WordText(words + kWinThreadLabels + entry * (kThreadLabelBytes / 4), kThreadLabelBytes);
    if (!name.empty() && !label.empty()) LoadObjectThread(words[kWinObject], name, label.c_str(), true);
  }
  // The request is used up even when no thread was loaded, so an empty name or label is not tried
  // again on the next tick.
  ClearBits(words[kWinFlags], kWinStartThread);
  ClearBits(words[kWinState], kWinThreadEntryMask);
}

void ApplyHideAndShow(ControlWindow& win) {
  int32_t* words = win.words.data();
  int32_t& state = words[kWinState];
  // Visibility changed by scripts since the last tick is folded into the saved values before the
  // requests are handled. Hide comes before show, so a visible window that gets both requests in
  // one tick ends up visible.
  if (HasBits(state, kStateHidden)) {
    KeepHidden(words[kWinObject]);
    for (int i = 0; i < kControlItemCount; ++i) {
      const int32_t* item = win.Item(i);
      // The cell step sets these objects' visibility itself every tick.
      if (Defined(item) && HasBits(item[kItemState], kStateHidden) && !HasCells(item[kItemKind]))
        KeepHidden(item[kItemObject]);
    }
  }
  if (HasBits(words[kWinFlags], kWinHideRequest) && !HasBits(state, kStateHidden)) {
    PushHidden(words[kWinObject]);
    SetBits(state, kStateHidden);
    for (int i = 0; i < kControlItemCount; ++i) {
      int32_t* item = win.Item(i);
      if (!Defined(item)) continue;
      PushHidden(item[kItemObject]);
      SetBits(item[kItemState], kStateHidden);
    }
    ClearBits(words[kWinFlags], kWinHideRequest);
  }
  if (HasBits(words[kWinFlags], kWinShowRequest)) {
    if (HasBits(state, kStateHidden)) PopHidden(words[kWinObject]);
    ClearBits(state, kStateHidden);
    for (int i = 0; i < kControlItemCount; ++i) {
      int32_t* item = win.Item(i);
      // The item's own hidden bit decides, not Defined: an item defined after the hide saved
      // nothing and must not pop, while one that was hidden still gets its value back.
      if (!HasBits(item[kItemState], kStateHidden)) continue;
      PopHidden(item[kItemObject]);
      ClearBits(item[kItemState], kStateHidden);
    }
    ClearBits(words[kWinFlags], kWinShowRequest);
  }
}

// Step a: last tick's hover goes to words 89 to 92, this tick's starts empty.
// Every item's last state is read before any is cleared: an item that
// borrows its lender's looks takes the lender's bit, whatever their numbers.
void StartItemTick(ControlWindow& win, std::array<bool, kControlItemCount>& wasUnder) {
  for (int i = 0; i < kControlItemCount; ++i) {
    const int32_t* item = win.Item(i);
    uint32_t under = Bits(item[kItemState]);
    const int32_t link = item[kItemLink];
    if ((Bits(item[kItemFlags]) & (kItemLinksRecord | kItemLinksLooks)) && IsControlItemNumber(link))
      under |= Bits(win.Item(link)[kItemState]);
    wasUnder[static_cast<size_t>(i)] = (under & kStateUnderMouse) != 0;
  }
  for (int i = 0; i < kControlItemCount; ++i) {
    int32_t* item = win.Item(i);
    ClearBits(item[kItemState], kItemStateClearedEachTick);
    // Words 85 to 88 have to be copied before the lines below overwrite them.
    for (int k = 0; k < 4; ++k) item[kItemOldHit + k] = item[kItemHitX + k];
    // A colour part is 0 to 255, so -1 there means no hit. A mouse offset can be -1 itself, so
    // kItemHitValue, which is 0 without a hit, is the surer test.
    item[kItemHitX] = item[kItemHitX + 1] = item[kItemHitX + 2] = -1;
    item[kItemHitValue] = 0;
  }
}

// Keeps the low 32 bits, so a difference one past INT32_MAX becomes INT32_MIN instead of being
// clamped.
int32_t WrapToInt(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t TruncToInt(double v) {
  const double t = std::trunc(v);
  // Written as a negated range test so that NaN, which fails both comparisons, also gives
  // INT32_MIN. Converting such a value directly would be undefined. In range, -2.7 gives -2.
  if (!(t >= INT32_MIN && t <= INT32_MAX)) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// The pixel under the mouse, read on the item's hit picture when it has one.
uint32_t HitAtMouse(const int32_t* item) {
  ObjectRecord* o = DisplayObject(item[kItemObject]);
  if (!o) return 0;
  const int32_t surface = item[kItemHitSurface];
  if (surface <= 0) return ObjectPixelAtMouse(item[kItemObject]);
  // ObjectPixelAtMouse takes an object number, so the hit picture is put into the live record for
  // the length of the call. The whole record is saved, and it must be restored before this
  // function returns.
  const ObjectRecord saved = *o;
  (*o)[kSourceSurface] = surface;
  (*o)[kColourKey] = static_cast<int32_t>(kNoColourKey);
  // If the hit surface has no such cell, the object's own source rectangle and origin stay in use
  // on the hit surface.
  if (const SurfaceCell* cell = SurfaceCellAt(surface, HitCellOf(item))) {
    (*o)[kSrcRectX] = cell->sourceX;
    (*o)[kSrcRectY] = cell->sourceY;
    (*o)[kSrcRectWidth] = cell->width;
    (*o)[kSrcRectHeight] = cell->height;
    (*o)[kOriginX] = cell->originX;
    (*o)[kOriginY] = cell->originY;
  }
  const uint32_t hit = ObjectPixelAtMouse(item[kItemObject]);
  *o = saved;
  return hit;
}

uint32_t HoverHit(const int32_t* item) {
  const uint32_t raw = HitAtMouse(item);
  if (raw == 0) return 0;
  // The top byte does not count as colour: 0xFF102030 becomes 0x102030. 0xFF000000 becomes 0 and
  // is a hit only for items with kItemBlackHits.
  const uint32_t low = raw & 0xFFFFFF;
  if (low != 0) return low;
  return HasBits(item[kItemFlags], kItemBlackHits) ? kBlackHit : 0;
}

void RecordHit(const int32_t* item, int32_t* values, uint32_t hit) {
  const uint32_t flags = Bits(item[kItemFlags]);
  // The flags come from the hit item, but the results go to the record from ValuesRecord, which
  // can belong to another item.
  values[kItemHitValue] = static_cast<int32_t>(hit);
  if (flags & kItemHitMouse) {
    // The object exists here, because HitAtMouse returns 0 without one and RecordHit runs only for
    // a hit other than 0.
    const ObjectRecord& o = *DisplayObject(item[kItemObject]);
    const CursorPosition mouse = GetCursorPos();
    const double scale = o.Float(kPositionScale);
    // Offset from the object's scaled position: mouse x 500, object x 200 and scale 1.5 give 500 -
    // 300 = 200. The subtraction is done in 64 bits so that it cannot overflow before the wrap.
    values[kItemHitX] = WrapToInt(int64_t{mouse.x} - TruncToInt(o[kPosX] * scale));
    values[kItemHitX + 1] = WrapToInt(int64_t{mouse.y} - TruncToInt(o[kPosY] * scale));
  } else {
    // For a hit of 0x102030 the three words get 48, 32 and 16. The mouse offsets take the place of
    // blue and green, while red has a word of its own and can be combined with either.
    if (flags & kItemHitBlue) values[kItemHitX] = static_cast<int32_t>(hit & 0xFF);
    if (flags & kItemHitGreen) values[kItemHitX + 1] = static_cast<int32_t>((hit >> 8) & 0xFF);
  }
  if (flags & kItemHitRed) values[kItemHitX + 2] = static_cast<int32_t>((hit >> 16) & 0xFF);
}

void MarkUnderMouse(ControlWindow& win, int i, bool wasUnder) {
  int32_t* item = win.Item(i);
  const int kind = item[kItemKind];
  if (LightsUp(kind)) {
    SetBits(item[kItemState], kStateUnderMouse);
    // The lender of the looks is marked too. It may have a lower number and have been run already,
    // but its cells are stepped after all items, so it still shows as lit.
    SetBits(LooksRecord(win, i)[kItemState], kStateUnderMouse);
    // The previous state includes the linked item's bit, so moving between an item and the lender
    // of its looks makes no second sound.
    if (HasBits(item[kItemFlags], kItemSoundMove) && !wasUnder) PlayCursorMoveSound();
    return;
  }
  if (kind != kKindCopiesHover) return;
  SetBits(item[kItemState], kStateUnderMouse);
  // The bits were cleared at the start of the tick and items run in number order, so a
  // higher-numbered item is normally not marked yet. The loop does not stop at a match: the last
  // one found supplies both the values and the hit words, which replace this item's own hit.
  for (int j = 0; j < kControlItemCount; ++j) {
    const int32_t* other = win.Item(j);
    if (j == i || other[kItemKind] == kKindCopiesHover || HasBits(other[kItemFlags], kItemLinksRecord) ||
        !HasBits(other[kItemState], kStateUnderMouse))
      continue;
    std::memcpy(item + kItemValues, other + kItemValues, 8 * sizeof(int32_t));
    std::memcpy(item + kItemHitX, other + kItemHitX, 4 * sizeof(int32_t));
  }
}

void SetLitLevel(const ControlWindow& win, int32_t* item, const int32_t* values) {
  const uint32_t both = Bits(win.words[kWinFlags]) & Bits(item[kItemFlags]);
  const uint32_t either = Bits(win.words[kWinFlags]) | Bits(item[kItemFlags]);
  uint32_t level = 0;
  // The window and the item must both show cells and neither may have them off, or the level stays
  // 0. An item switched off therefore falls back to the first two rows, while a window switched
  // off has its cell objects hidden in StepItemCells.
  if ((both & kCtlShowsCells) && !(either & kCtlCellsOff)) {
    const uint32_t flags = Bits(values[kItemFlags]);
    level = (flags & kItemLitTop) ? 3 : (flags & kItemLitHigh) ? 2 : 1;
  }
  SetBits(item[kItemState], level << kStateLitShift);
}

// Buttons an action fired on this tick, for the window and per item.
struct FiredButtons {
  // Bit k stands for button k, which is also the number of the binding slot that listens to it.
  // The record starts empty for each window and is shared by its items, so an earlier item can
  // claim a button before later ones.
  uint32_t window = 0;
  std::array<uint32_t, kControlItemCount> items{};
};

uint32_t ListenedWords(uint32_t condition, const ButtonMaskWords& w) {
  // The chosen words are joined, so one match is enough. A condition that selects none of them
  // yields 0, and its binding does not run.
  uint32_t words = 0;
  if (condition & kBindPressed) words |= w.pressed;
  if (condition & kBindHeld) words |= w.held;
  if (condition & kBindRepeat) words |= w.repeat;
  if (condition & kBindSlowRepeat) words |= w.slowRepeat;
  if (condition & kBindReleased) words |= w.released;
  return words;
}

bool AnyMouseButtonHeld(const ControlInputCopy& in) {
  for (int n = 0; n < kMouseButtonCodes; ++n)
    if (in.current[static_cast<size_t>(kCodeMouseLeft + n)] & kKeyOn) return true;
  return false;
}

bool ConditionsHold(uint32_t condition, uint32_t bit, uint32_t state, const FiredButtons& fired, int i) {
  const uint32_t itemFired = fired.items[static_cast<size_t>(i)];
  // A condition whose bit is clear is not checked, and those that are set must all hold. If two
  // items use button 0 with kBindWindowButtonFree, the lower-numbered one that fires blocks the
  // other.
  if ((condition & kBindUnderMouse) && !(state & kStateUnderMouse)) return false;
  if ((condition & kBindWindowButtonFree) && (fired.window & bit)) return false;
  if ((condition & kBindWindowFree) && fired.window != 0) return false;
  if ((condition & kBindItemButtonFree) && (itemFired & bit)) return false;
  if ((condition & kBindItemFree) && itemFired != 0) return false;
  return true;
}

void RunBindings(int w, ControlWindow& win, int i, FiredButtons& fired) {
  const ControlInputCopy& in = ControlInput();
  const bool imeOpen = GetImeOpenStatus() != 0;
  const int32_t* words = win.words.data();
  for (int k = 0; k < kBindingCount; ++k) {
    const int32_t* binding = win.Item(i) + kItemBindings + k * kBindingWords;
    const uint32_t condition = Bits(binding[0]);
    const uint32_t bit = 1u << k;
    if (!(ListenedWords(condition, in.words) & bit)) continue;
    // The item state is read again for each binding, so changes made by an earlier binding's
    // action count at once.
    if (!ConditionsHold(condition, bit, Bits(win.Item(i)[kItemState]), fired, i)) continue;
    // With the IME open, keys belong to the text being typed, so bindings run only while a mouse
    // button is held.
    if (imeOpen && !AnyMouseButtonHeld(in)) continue;
    // The arguments, and the word after them that a second two-word action
    // reaches (the next binding's first word), inside the window's record.
    std::array<int32_t, kBindingWords> args{};
    // The copy keeps the arguments steady while actions change the record. For item 63, binding
    // 31, first is 32218: three words are copied, and the fourth would be word 32221, one past the
    // end, so it stays 0.
    const size_t first = static_cast<size_t>(binding + 1 - words);
    for (size_t a = 0; a < args.size() && first + a < win.words.size(); ++a) args[a] = words[first + a];
    size_t offset = 0;
    for (int c = 0; c < 2; ++c) {
      const int32_t code = static_cast<int32_t>((condition >> (8 * c)) & 0xFF);
      // A first code of 0 also skips the second. Low bits of 0x0503 run action 3 and then action
      // 5.
      if (code == 0) break;
      int consumed = 0;
      // The second action reads on from where the first stopped: after two words used it sees
      // args[2] and args[3]. The clamp is needed because a subspan may not start past the end.
      const std::span<const int32_t> rest = std::span<const int32_t>(args).subspan(std::min(offset, args.size()));
      if (ControlItemAction(w, i, code, rest, &consumed)) {
        fired.window |= bit;
        fired.items[static_cast<size_t>(i)] |= bit;
      }
      // Words are skipped even when the action did not apply, so the second action's arguments do
      // not shift.
      offset += static_cast<size_t>(consumed);
    }
  }
}

void RunItem(int w, ControlWindow& win, int i, bool wasUnder, FiredButtons& fired, bool& searchOn) {
  int32_t* item = win.Item(i);
  const int kind = item[kItemKind];
  const bool takesInput = TakesInput(win.words[kWinFlags]) && TakesInput(item[kItemFlags]);
  const bool hasObject = DisplayObject(item[kItemObject]) != nullptr;
  int32_t* values = ValuesRecord(win, i);
  uint32_t hit = 0;
  // Items are tested in number order and searchOn is shared by the window, so a hit on an item
  // with kItemStopsSearch keeps the mouse from all later ones.
  if (takesInput && searchOn && Hovers(kind)) {
    hit = HoverHit(item);
    if (hit != 0) {
      RecordHit(item, values, hit);
      if (HasBits(item[kItemFlags], kItemStopsSearch)) searchOn = false;
    }
  }
  if (hasObject && static_cast<int32_t>(hit) >= 1) MarkUnderMouse(win, i, wasUnder);
  if (hasObject && (LightsUp(kind) || kind == kKindCopiesHover)) SetLitLevel(win, item, values);
  // Bindings come last so that kBindUnderMouse sees this tick's hover. An item away from the mouse
  // runs them as well, unless that condition is set.
  if (takesInput && hasObject) RunBindings(w, win, i, fired);
}

// The cell entry of this tick; counts the item's own step on.
const int32_t* TakeCellEntry(ControlWindow& win, int i, const int32_t* looks, int row) {
  int32_t* item = win.Item(i);
  const int32_t* cells = looks + kItemCells;
  // A borrowed step is read but not advanced. Cells are stepped in number order, so a lender with
  // a lower number has already moved on this tick.
  if (HasBits(item[kItemFlags], kItemLinkedStep)) {
    const int32_t link = item[kItemLink];
    const int32_t step = IsControlItemNumber(link) ? win.Item(link)[kItemCellStep] : 0;
    const int index = step >= 0 && step < kCellEntries - row ? row + step : row;
    return cells + index * 4;
  }
  int32_t& step = item[kItemCellStep];
  int32_t& timer = item[kItemCellTimer];
  // A step the script or a sequence put outside the table starts it again.
  if (step < 0 || step >= kCellEntries - row) step = timer = 0;
  const int32_t* entry = cells + (row + step) * 4;
  // A duration of 0 or less ends a sequence. The step is kept when hover or lit level changes the
  // row, so this also restarts a step that the new row does not have.
  if (entry[2] <= 0 && step != 0) {
    step = timer = 0;
    entry = cells + row * 4;
  }
  if (entry[2] <= 0) return entry;
  // A timer a script set past the duration is due now.
  timer = timer >= 0 && timer < entry[2] ? timer + 1 : entry[2];
  // The entry found above is still the one returned, so a duration of 3 shows it for exactly three
  // ticks before the new step takes over.
  if (timer >= entry[2]) {
    timer = 0;
    // entry[3] is a jump added to the normal advance: 0 goes to the next step, -1 repeats this one
    // and -4 at step 3 returns to step 0. The 64-bit sum cannot overflow on a large jump.
    const int64_t next = int64_t{step} + entry[3] + 1;
    step = next >= 0 && next < kCellEntries - row ? static_cast<int32_t>(next) : 0;
  }
  return entry;
}

void ShowCell(int32_t objectIndex, ObjectRecord& o, int32_t code, int32_t surface) {
  // A positive Visible set by a script is kept.
  if (o[kVisible] <= 0) SetVisible(o, 1);
  // Other negative codes only make the object visible and leave its surface as it was.
  const bool takesSurface = (code >= 0 && surface > 0) || code == kCellCodeWithSurface;
  if (takesSurface && o[kSourceSurface] != surface) {
    o[kSourceSurface] = surface;
    o[kChanged] = 1;
  }
  if (code >= 0 && surface > 0) ApplySurfaceCell(objectIndex, code, surface);
  // -101 asks for a cell the table does not hold: shown as -103 (show only).
}

void StepItemCells(ControlWindow& win, int i) {
  int32_t* item = win.Item(i);
  if (!Defined(item) || !HasCells(item[kItemKind])) return;
  ObjectRecord* o = DisplayObject(item[kItemObject]);
  if (!o) return;
  const int32_t* looks = LooksRecord(win, i);
  const uint32_t state = Bits(item[kItemState]);
  const int lit = static_cast<int>((state & kStateLitMask) >> kStateLitShift);
  const int under = (state & kStateUnderMouse) ? 1 : 0;
  // Taken before the visibility test, so the sequence keeps running while the item is hidden. Lit
  // level 2 under the mouse gives row 5, which starts at entry 40.
  const int32_t* entry = TakeCellEntry(win, i, looks, (2 * lit + under) * kCellRowEntries);
  const uint32_t winFlags = Bits(win.words[kWinFlags]);
  const bool shows = (winFlags & kCtlShowsCells) && !(winFlags & kCtlCellsOff) && !(state & kStateHidden);
  const int32_t surface = looks[kItemSurface];
  if (!shows || surface < 0) {
    SetVisible(*o, 0);
    return;
  }
  ShowCell(item[kItemObject], *o, entry[0], surface);
}

void RunWindow(int w, ControlWindow& win) {
  int32_t* words = win.words.data();
  ClearBits(words[kWinState], kWinStateClearedEachTick);
  StartRequestedThread(words);
  ApplyHideAndShow(win);
  std::array<bool, kControlItemCount> wasUnder{};
  StartItemTick(win, wasUnder);
  FiredButtons fired;
  bool searchOn = true;
  for (int i = 0; i < kControlItemCount; ++i)
    if (Defined(win.Item(i))) RunItem(w, win, i, wasUnder[static_cast<size_t>(i)], fired, searchOn);
  // Needs the finished state of all items, since a hit can also mark the item that lends its
  // looks.
  for (int i = 0; i < kControlItemCount; ++i) StepItemCells(win, i);
}

int32_t* LinkedRecord(ControlWindow& window, int item, uint32_t flag) {
  int32_t* words = window.Item(item);
  // One link is followed and no more: the lender's own link is ignored. A link number outside the
  // table leaves the item with its own record.
  const int32_t link = words[kItemLink];
  if (HasBits(words[kItemFlags], flag) && IsControlItemNumber(link)) return window.Item(link);
  return words;
}

}  // namespace

ControlWindow* EditControlWindow(int window) {
  return IsControlWindowNumber(window) ? &Windows()[static_cast<size_t>(window)] : nullptr;
}
const ControlWindow* GetControlWindow(int window) { return EditControlWindow(window); }

int32_t* EditControlItem(int window, int item) {
  ControlWindow* w = EditControlWindow(window);
  return w && IsControlItemNumber(item) ? w->Item(item) : nullptr;
}

int32_t* ValuesRecord(ControlWindow& window, int item) { return LinkedRecord(window, item, kItemLinksRecord); }
int32_t* LooksRecord(ControlWindow& window, int item) { return LinkedRecord(window, item, kItemLinksLooks); }

const SurfaceCell* SurfaceCellAt(int32_t surface, int32_t cell) {
  const SurfaceRecord* s = SurfaceSlot(surface);
  if (!s || cell < 0 || cell >= CountSurfaceCells(s->cells)) return nullptr;
  return s->cells + cell;
}

int32_t HitCellOf(const int32_t* item) {
  const int kind = item[kItemKind];
  // Kind 501 uses the cell after kItemHitCell, and kind 502 does so while its fifth value is 1: a
  // hit cell of 7 then becomes 8. The value is read from the item itself, not from a linked
  // record.
  const bool nextCell = kind == 501 || (kind == 502 && item[kItemValues + 4] == 1);
  return nextCell ? item[kItemHitCell] + 1 : item[kItemHitCell];
}

void StoreWordText(int32_t* words, int bytes, const char* text, size_t length) {
  std::array<uint8_t, kWinTextBytes> buffer{};
  // At most bytes - 1 characters are kept, so the field ends in a zero byte, and the rest of it is
  // cleared. The size must be a multiple of 4 and no more than kWinTextBytes.
  const size_t n = std::min(length, static_cast<size_t>(bytes - 1));
  std::memcpy(buffer.data(), text, n);
  for (int w = 0; w < bytes / 4; ++w) {
    const uint8_t* b = buffer.data() + 4 * w;
    // The first character goes into the lowest byte, so "AB" is stored as 0x4241 on any machine.
    // WordText shifts the bytes out in the same order.
    words[w] = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  }
}

std::string WordText(const int32_t* words, int bytes) {
  std::string text;
  // The last byte is not read, so a 32-byte field without a terminator still gives at most 31
  // characters.
  for (int i = 0; i < bytes - 1; ++i) {
    const char c = static_cast<char>((Bits(words[i / 4]) >> (8 * (i % 4))) & 0xFF);
    if (c == '\0') break;
    text += c;
  }
  return text;
}

void UpdateControlWindows() {
  StepCursorMove();
  CountScriptedChannels();
  // Comes after the cursor and the scripted channels have moved on and before any window runs, so
  // the windows work from this tick's input.
  TakeControlInput();
  auto& windows = Windows();
  for (int w = 0; w < kControlWindowCount; ++w) {
    ControlWindow& win = windows[static_cast<size_t>(w)];
    // Read when the loop reaches the window, so a change made by an earlier window's action counts
    // in the same tick. A suspended window keeps its state bits and open requests until it runs
    // again.
    const uint32_t flags = Bits(win.words[kWinFlags]);
    if ((flags & kCtlDefined) && (flags & kWinSuspendMask) == 0) RunWindow(w, win);
  }
}

bool ControlWindowsIdle() {
  if (!ControlInputIdle()) return false;
  // A window that is defined but suspended also counts as not idle.
  for (const ControlWindow& win : Windows())
    if ((Bits(win.words[kWinFlags]) & kCtlDefined) != 0) return false;
  return true;
}

void ResetControlWindowRecords() {
  // In place: the 8 MB a game never used stay off the resident memory.
  for (ControlWindow& w : Windows()) platform::ZeroTouchedPages(w.words);
}

}  // namespace emaki
