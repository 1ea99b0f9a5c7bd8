#include "input/mode_keys.h"

#include <cstddef>

#include "input/ime.h"
#include "input/input_hooks.h"

namespace emaki {

namespace {

constexpr int kOr = 1;
constexpr int kClear = 2;
constexpr uint32_t kDecideButton = 0x10;

// The auto keys that were down when a mode was asked to end: that end is
// all they do, so their release turns auto on neither then nor after the
// page carried the end out. Each goes once it is up.
uint32_t g_endingAutoKeys = 0;

// A key pressed and let go inside one tick (a quick tap) is, for the mode
// keys, pressed in its tick and let go in the next, as a key held for one
// tick: its release acting in the very tick of its press would start auto
// where the page then takes the same press as the end of auto, or take E
// as skip's toggle before its press ends auto. The releases held back.
uint32_t g_tapReleases = 0;

// While a text field is edited (FieldEditing) its letters are the player's
// text: E, D, W and the rest neither start nor end skip or auto.
struct ModeKeyInput {
  const InputHooks& hooks;
  MessageKeyView keys;
  int32_t veto;  // register 150 forbids skipping and auto by key
  const ButtonMaskWords& words;
  uint32_t async;     // the end keys: the decide button left out over a window button
  uint32_t keysDown;  // every key down, for the release bit

  uint32_t R() const { return hooks.runModeFlags(); }
  void Set(uint32_t bits) const { hooks.setRunModeFlags(bits, kOr); }
  void Clear(uint32_t bits) const { hooks.setRunModeFlags(bits, kClear); }
  uint32_t Mask(int n) const { return keys.masks[static_cast<size_t>(n - 1)]; }
  bool S(uint32_t bit) const { return (keys.state & bit) != 0; }
  bool NothingHidden() const { return (keys.hiddenState & 0xFF) == 0 && ((keys.cursorHideWord >> 16) & 0xFF) == 0; }
  bool Usable() const {
    uint32_t r = R();
    return (r & kRunMessageKeysAllowed) && !(r & kRunMessageKeysBlocked) && S(0x4) && NothingHidden() &&
           !FieldEditing();
  }
};

// Holding an end key while skipping asks to end skip, unless a toggle key
// (or the auto key in auto mode) is the one being pressed.
bool EndSkipByKey(const ModeKeyInput& in) {
  uint32_t r = in.R();
  if (!(r & kRunSkip) || (r & (kRunEndSkip | kRunKeysMustRelease)) || !in.S(0x8) || in.veto != 0 || FieldEditing())
    return false;
  if (!(in.async & in.Mask(7))) return false;
  uint32_t down = in.words.held | in.words.released;
  bool toggle = down & (in.Mask(4) | in.Mask(5) | in.Mask(6));
  bool autoKey = (r & kRunAuto) && (down & in.Mask(8));
  if (toggle || autoKey) return false;
  in.Set(kRunEndSkip);
  g_endingAutoKeys |= in.keysDown & in.Mask(8);
  return true;
}

// Skip runs while the key is held. Letting it go ends skip there and then,
// wherever the game waits: a request carried out at the next page or choice
// could be withdrawn (a choice recorded with ISelSet withdraws it) and
// would leave skip on through a menu or a popup.
bool SkipWhileHeld(const ModeKeyInput& in) {
  uint32_t r = in.R();
  if (in.Usable() && !(r & (kRunSkip | kRunSkipByHold)) && (in.words.held & in.Mask(3))) {
    in.Clear(kRunAuto | kRunAutoRunning);
    ApplyModeWord(in.keys.modeWords[0]);
    in.Set(kRunSkipByHold);
    in.Set(kRunSkip);
    return true;
  }
  // Also after another key ended that skip meanwhile: the next hold starts it again.
  if ((r & kRunSkipByHold) && !(in.words.held & in.Mask(3))) {
    in.Clear(kRunSkipByHold | kRunSkip | kRunSkipping);
    return true;
  }
  return false;
}

bool SkipToggle(const ModeKeyInput& in) {
  if (!in.Usable() || (in.R() & kRunSkip)) return false;
  for (int n = 4; n <= 6; ++n) {
    if (!(in.words.released & in.Mask(n))) continue;
    in.Clear(kRunAuto | kRunAutoRunning);
    ApplyModeWord(in.keys.modeWords[static_cast<size_t>(n - 3)]);
    in.Set(kRunSkip);
    return true;
  }
  return false;
}

void AutoToggle(const ModeKeyInput& in) {
  if (FieldEditing()) return;
  uint32_t r = in.R();
  if ((r & kRunAuto) && !(r & kRunEndAuto) && in.S(0x80) && in.veto == 0 &&
      !(r & (kRunSkipByHold | kRunKeysMustRelease)) && (in.async & in.Mask(9))) {
    in.Set(kRunEndAuto);
    g_endingAutoKeys |= in.keysDown & in.Mask(8);
    return;
  }
  const uint32_t released = in.words.released & in.Mask(8);
  if ((r & kRunAutoAllowed) && !(r & kRunAuto) && in.S(0x40) && in.NothingHidden() && released) {
    if (r & kRunSkipping) {
      in.Clear(kRunSkip | kRunSkipping);
    } else if (released & ~g_endingAutoKeys) {
      in.Set(kRunAuto);
    }
  }
}

// The "keys must be released" bit goes once none of the enabled mode keys is down.
void ReleaseWait(const ModeKeyInput& in) {
  if (!(in.R() & kRunKeysMustRelease)) return;
  uint32_t keys = 0;
  if (in.S(0x4)) keys |= in.Mask(4) | in.Mask(5) | in.Mask(6);
  if (in.S(0x40)) keys |= in.Mask(8);
  if (in.S(0x8)) keys |= in.Mask(7);
  if (in.S(0x80)) keys |= in.Mask(9);
  if (!(in.keysDown & keys)) in.Clear(kRunKeysMustRelease);
}

}  // namespace

void ApplyModeWord(uint32_t modeWord) {
  const InputHooks& hooks = InputHooksTable();
  if (modeWord & 0x10000) {
    hooks.setRunModeFlags(0x20000 | 0x40000, kClear);
  } else if (modeWord & 0x20000) {
    hooks.setRunModeFlags(0x20000, kOr);
    hooks.setRunModeFlags(0x40000, kClear);
  } else if (modeWord & 0x40000) {
    hooks.setRunModeFlags(0x20000, kClear);
    hooks.setRunModeFlags(0x40000, kOr);
  }
  if (modeWord & 0x100000) {
    hooks.setRunModeFlags(0x200000, kClear);
  } else if (modeWord & 0x200000) {
    hooks.setRunModeFlags(0x200000, kOr);
  }
}

void ApplyModeKeys(const ButtonMaskWords& tickWords, uint32_t async) {
  const InputHooks& hooks = InputHooksTable();
  if (hooks.runModeFlags == nullptr || hooks.setRunModeFlags == nullptr || hooks.messageKeys == nullptr) return;
  ButtonMaskWords words = tickWords;
  const uint32_t tapped = words.pressed & words.released & ~GetHeldButtons(0);
  words.released = (words.released & ~tapped) | g_tapReleases;
  g_tapReleases = tapped;
  // Over a window button the decide button is that button's click, as the
  // page wait and the menus take it: it asks to end neither mode, or the
  // end carried out at the page would swallow the click before the button
  // sees it.
  const bool overButton = hooks.windowButtonHover != nullptr && hooks.windowButtonHover() != 0;
  const uint32_t endKeys = overButton ? async & ~kDecideButton : async;
  ModeKeyInput in{hooks, hooks.messageKeys(), hooks.fastModeVeto != nullptr ? hooks.fastModeVeto() : 0, words, endKeys,
                  async};
  if (!EndSkipByKey(in) && !SkipWhileHeld(in) && !SkipToggle(in)) AutoToggle(in);
  ReleaseWait(in);
  g_endingAutoKeys &= async;
}

}  // namespace emaki
