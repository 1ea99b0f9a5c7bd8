// Item actions: decide and cancel, value steps, register steps and the
// keyboard navigation between the items of a window.
#include <optional>

#include "script/object_table.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "services/pcm_channels.h"
#include "services/system_sounds.h"
#include "ui/control_window_parts.h"

namespace emaki {
namespace {

// Carries out the action a numeric code asks of a control item, and returns 1 when the code was
// handled and 0 when the window, item, register or code was refused. Deciding and cancelling leave
// a state bit on the item and may play a sound, while the step codes move a word or register by
// one toward a bound. Navigation sorts the items by a key built from their value words, picks the
// next one in the asked direction and warps the cursor to its middle; it stores no selection in
// the records.
constexpr int32_t kActionDecide = 1;
constexpr int32_t kActionCancel = 2;
constexpr int32_t kActionNothing = 15;
constexpr int32_t kActionRegisterDown = 241;
constexpr int32_t kActionRegisterUp = 242;
constexpr int32_t kActionRegisterSet = 243;
constexpr int32_t kActionNavigate = 255;
constexpr int kKindCopiesHover = 99;
// A candidate behind the current item is reached only by wrapping, after
// every one ahead of it.
constexpr int64_t kWrapPenalty = 0x40000000;

int32_t Arg(std::span<const int32_t> args, size_t n) { return n < args.size() ? args[n] : 0; }

// Codes 17 to 68 with n = code >> 4: 1 lower, 2 raise the word 84 + n
// (values from the hover), 3 lower, 4 raise the word 79 + n.
bool IsValueStep(int32_t code) { return code >= 17 && code <= 68 && (code & 0xF) >= 1 && (code & 0xF) <= 4; }

// Code 17 has n = 1 and low digit 1, so it lowers word 85; code 68 has 4 and 4, so it raises word
// 83. The value may lie in a borrowed record, but the stepped bit goes to the item that acted, and
// is set even when the bound stops the step.
void StepValue(int32_t* item, int32_t* values, int32_t code, int32_t bound) {
  const int n = code >> 4;
  const int low = code & 0xF;
  const bool hitWord = low <= 2;
  int32_t& word = values[(hitWord ? kItemState : kItemValues + 3) + n];
  const bool lower = low == 1 || low == 3;
  // A word already past the bound stays where it is; it is not pulled back.
  if (lower && word > bound) --word;
  if (!lower && word < bound) ++word;
  SetBits(item[kItemState], hitWord ? kStateHitStepped : kStateValueStepped);
}

// Only a bad register number gives false. A step stopped by its limit still counts as handled.
bool StepRegister(int32_t code, int32_t reg, int32_t value) {
  if (!IsRegisterNumber(reg)) return false;
  const int32_t now = GetRegister(reg);
  if (code == kActionRegisterDown && now > value) SetRegister(reg, now - 1);
  if (code == kActionRegisterUp && now < value) SetRegister(reg, now + 1);
  if (code == kActionRegisterSet) SetRegister(reg, value);
  return true;
}

// Keeps the low 32 bits, so large words wrap round instead of overflowing.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The item's key for a key kind, from its words 76 to 79 (g, x, y, z).
std::optional<int32_t> NavigationKey(const int32_t* values, int kind) {
  const int64_t g = values[kItemValues], x = values[kItemValues + 1], y = values[kItemValues + 2],
                z = values[kItemValues + 3];
  switch (kind) {
    case 1: return static_cast<int32_t>(x);
    case 2: return static_cast<int32_t>(y);
    case 3: return static_cast<int32_t>(z);
    // The first word is the main order and the second breaks ties: x = 2, y = 10 gives 131082.
    // This holds while the second stays within 0 to 65535.
    case 4: return Wrap(x * 65536 + y);
    case 5: return Wrap(y * 65536 + x);
    case 6: return Wrap(g * 65536 + x);
    case 7: return Wrap(g * 65536 + y);
    case 0:
    // Orders by g, then z, y and x, as long as the lower three each fit in 8 bits. With g = 1, z =
    // 0, y = 2, x = 3 the key is 16777731.
    case 8: return Wrap(x + z * 65536 + g * 16777216 + y * 256);
    default: return std::nullopt;
  }
}

bool IsCandidate(const int32_t* item) {
  const uint32_t flags = Bits(item[kItemFlags]);
  const uint32_t wanted = kCtlDefined | kCtlActive | kCtlShowsCells;
  return (flags & wanted) == wanted && !(flags & (kCtlDisabled | kCtlCellsOff)) &&
         item[kItemKind] != kKindCopiesHover && item[kItemObject] >= 0;
}

struct Candidate {
  int item = -1;
  int64_t key = 0;
};

// The low four bits of direction pick the key, 0x10 reverses the order and 0x20 allows wrapping;
// 0x35 is key kind 5, reversed, with wrapping. An item number of -1 means no target.
Candidate FindTarget(ControlWindow& win, int current, uint32_t direction) {
  const int kind = static_cast<int>(direction & 0xF);
  const bool reverse = direction & 0x10;
  const bool wrap = direction & 0x20;
  auto keyOf = [&](int item) -> std::optional<int64_t> {
    const std::optional<int32_t> key = NavigationKey(ValuesRecord(win, item), kind);
    if (!key) return std::nullopt;
    // Negating in 64 bits keeps the lowest 32-bit key valid, and lets the search below look for
    // the smallest key in both directions.
    return reverse ? -int64_t{*key} : int64_t{*key};
  };
  const std::optional<int64_t> e = keyOf(current);
  // A kind without a key stops here. The key's presence depends on the kind alone, so later
  // dereferences of keyOf are sound.
  if (!e) return {};
  const int32_t group = ValuesRecord(win, current)[kItemValues];
  auto groupOf = [&](int item) { return ValuesRecord(win, item)[kItemValues]; };
  auto eligible = [&](int item) {
    if (item == current || !IsCandidate(win.Item(item))) return false;
    // Kinds 1 to 5 stay within the current group, kind 8 must leave it, and the others accept
    // either.
    if (kind >= 1 && kind <= 5) return groupOf(item) == group;
    if (kind == 8) return groupOf(item) != group;
    return true;
  };
  Candidate best;
  for (int i = 0; i < kControlItemCount; ++i) {
    if (!eligible(i)) continue;
    int64_t g = *keyOf(i);
    if (kind == 8) {
      // Only the first item of each other group.
      bool beaten = false;
      for (int j = 0; j < kControlItemCount && !beaten; ++j)
        beaten = j != i && eligible(j) && groupOf(j) == groupOf(i) && (*keyOf(j) < g || (*keyOf(j) == g && j < i));
      if (beaten) continue;
    }
    // An equal key counts as behind, so it needs wrapping too. With keys 10, 20 and 30 and the
    // current item at 30, wrapping reaches 10; from 10 the next is 20, as the penalty keeps the
    // wrapped ones last.
    if (g <= *e) {
      if (!wrap) continue;
      g += kWrapPenalty;
    }
    // The strict comparison leaves ties to the lower item number.
    if (best.item < 0 || g < best.key) best = {i, g};
  }
  return best;
}

// The middle of the item's object as drawn, or as its hit picture's cell.
CursorPosition ItemCentre(const int32_t* item, const ObjectRecord& o) {
  int32_t originX = o[kOriginX], originY = o[kOriginY], width = o[kSrcRectWidth], height = o[kSrcRectHeight];
  if (item[kItemHitSurface] > 0) {
    if (const SurfaceCell* cell = SurfaceCellAt(item[kItemHitSurface], HitCellOf(item))) {
      originX = cell->originX;
      originY = cell->originY;
      width = cell->width;
      height = cell->height;
    }
  }
  // With a position of 300, an origin of 20 and a width of 80 the middle is at 320.
  return {Wrap(int64_t{o[kPosX]} - originX + width / 2), Wrap(int64_t{o[kPosY]} - originY + height / 2)};
}

// The four bytes are tried from the lowest up as fallbacks: 0x2501 tries 0x01 first and 0x25 only
// if that finds nothing. A zero byte ends the list, and a target found without an object ends the
// search without moving the cursor.
void Navigate(int window, int item, int32_t directions) {
  ControlWindow& win = *EditControlWindow(window);
  for (int b = 0; b < 4; ++b) {
    const uint32_t direction = (Bits(directions) >> (8 * b)) & 0xFF;
    if (direction == 0) return;
    const Candidate found = FindTarget(win, item, direction);
    if (found.item < 0) continue;
    const int32_t* target = win.Item(found.item);
    if (const ObjectRecord* o = GetObject(target[kItemObject])) {
      const CursorPosition centre = ItemCentre(target, *o);
      WarpCursor(centre.x, centre.y);
    }
    return;
  }
}

}  // namespace

int ControlItemAction(int window, int item, int32_t code, std::span<const int32_t> args, int* consumed) {
  const bool twoWords = code >= kActionRegisterDown && code <= kActionRegisterSet;
  // Set before any check, so the caller learns the argument count even when the action is refused.
  if (consumed) *consumed = twoWords ? 2 : 1;
  ControlWindow* win = EditControlWindow(window);
  if (!win || !IsControlItemNumber(item)) return 0;
  int32_t* own = win->Item(item);
  const int32_t a = Arg(args, 0);
  if (code == kActionDecide) {
    SetBits(own[kItemState], kStateDecided);
    if (HasBits(own[kItemFlags], kItemSoundOk)) PlayDecideSound();
    return 1;
  }
  if (code == kActionCancel) {
    SetBits(own[kItemState], kStateCancelled);
    if (HasBits(own[kItemFlags], kItemSoundCancel)) PlayCancelSound();
    return 1;
  }
  if (code == kActionNothing) return 1;
  if (IsValueStep(code)) {
    StepValue(own, ValuesRecord(*win, item), code, a);
    return 1;
  }
  if (twoWords) return StepRegister(code, a, Arg(args, 1)) ? 1 : 0;
  if (code == kActionNavigate) {
    Navigate(window, item, a);
    return 1;
  }
  return 0;
}

}  // namespace emaki
