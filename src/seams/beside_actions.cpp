/*
 * Parses one action from a text and carries it out once, between ticks, at the page start or tick
 * the text names. ConfigureBesideAction fills the single pending record; NoteBesidePageStart only
 * flags a page action as due, and StepBesideAction hands a due action to CarryOut, which marks it
 * done. Slow reads are the exception and take effect while being configured. The way back from
 * Alt+Enter has a flag of its own, so it stays pending after the record is done.
 */
#include "seams/beside_actions.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "display/display.h"
#include "files/file_access.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "seams/play_position.h"
#include "seams/seam_parse.h"
#include "seams/state_digest.h"
#include "services/page_snapshot.h"
#include "services/rewind_ring.h"
#include "services/save_files.h"
#include "shell/frame_step.h"
#include "shell/mode_switch.h"
#include "shell/shell_state.h"

namespace emaki {

namespace {

enum class BesideKind {
  kNone,
  kSave,
  kLoad,
  kRing,
  kFullScreen,
  kAltEnter,
  kDisplayLost,
  kSoundLost,
  kSoundGone,
  kSlowReads
};

// The one configured action. `when` counts ticks if atTick is set and page starts otherwise;
// dueAtNextTick serves page actions only.
struct BesideAction {
  BesideKind kind = BesideKind::kNone;
  int32_t operand = 0;
  bool atTick = false;
  int64_t when = 0;
  bool done = false;
  bool dueAtNextTick = false;
  // What the game's own load screen asks with ILoadCall before its load.
  LoadCallTarget loadCall;
};
BesideAction g_beside;
// Set between the two halves of an Alt+Enter, when the action itself is already done but the
// switch to windowed mode is still owed.
bool g_altEnterBack = false;

const char* ActionName(BesideKind kind) {
  switch (kind) {
    case BesideKind::kSave: return "save";
    case BesideKind::kLoad: return "load";
    case BesideKind::kRing: return "ring";
    case BesideKind::kFullScreen: return "fullscreen";
    case BesideKind::kAltEnter: return "alt-enter";
    case BesideKind::kDisplayLost: return "display-lost";
    case BesideKind::kSoundLost: return "sound-lost";
    case BesideKind::kSoundGone: return "sound-gone";
    case BesideKind::kSlowReads: return "slow-reads";
    case BesideKind::kNone: break;
  }
  return "none";
}

// Runs the action and then writes its digest line. A load or rewind is only requested here,
// through saveLoadRequest, so its line marks the request and not a finished restore.
void CarryOut(BesideAction& action) {
  action.done = true;
  const char* name = ActionName(action.kind);
  // What a restore finds, for what it leaves as it was.
  if (action.kind == BesideKind::kLoad || action.kind == BesideKind::kRing) WriteDigestRecord("before");
  switch (action.kind) {
    case BesideKind::kSave:
      WriteSlotSave(action.operand);
      // As a player who saves and quits: the next process loads the slot.
      FlushGameFileWrites();
      SetRegister(kRegisterQuitRequest, 1);
      break;
    case BesideKind::kLoad:
      ++Play().besideRestores;
      // The load call is left pending before the request is raised, and only when the text gave
      // one; otherwise whatever was pending stays.
      if (!action.loadCall.label.empty()) PendingLoadCall() = action.loadCall;
      ScriptRun().saveLoadRequest = static_cast<uint32_t>(action.operand) | kLoadRequestBit;
      break;
    case BesideKind::kRing:
      ++Play().besideRestores;
      // The entry is stored just before the rewind is requested, which makes this a round trip to
      // the present state.
      StoreRewindEntry();
      if (!action.loadCall.label.empty()) PendingLoadCall() = action.loadCall;
      ScriptRun().saveLoadRequest = kRewindSlotBit | kLoadRequestBit;
      break;
    case BesideKind::kFullScreen: SwitchToFullScreen(); break;
    case BesideKind::kAltEnter:
      // Twice, as the player presses it: the way back once the first
      // switch has been handled by the window procedure.
      SwitchToFullScreen();
      FrameStep().catchUpRequest = 1;
      g_altEnterBack = true;
      break;
    case BesideKind::kDisplayLost: DisplayLost() = 1; break;
    case BesideKind::kSoundLost: platform::NoteSoundDeviceLost(); break;
    case BesideKind::kSoundGone:
      // A sound server that never comes back: every later open of the
      // output asks for a driver that is not there.
      setenv("SDL_AUDIODRIVER", "emaki-gone", 1);
      // The variable has to be set before the loss is noted, so that a reopening which follows
      // already sees the missing driver.
      platform::NoteSoundDeviceLost();
      break;
    case BesideKind::kSlowReads:
    case BesideKind::kNone: break;
  }
  WriteDigestBesideLine(DigestPageOrdinal(), Play().ticks, name);
}

}  // namespace

// Takes the text apart from its end. In "load:3@page:5+call:menu:start" the call gives file "menu"
// and label "start", "page:5" becomes the time, and "load:3" splits into word and operand 3. The
// old action is dropped first, so a rejected text leaves none configured.
bool ConfigureBesideAction(const std::string& spec) {
  g_beside = BesideAction{};
  if (spec.empty()) return true;
  std::string_view text = spec;
  LoadCallTarget loadCall;
  const size_t call = text.find("+call:");
  if (call != std::string_view::npos) {
    const std::string_view target = text.substr(call + 6);
    const size_t colon = target.find(':');
    if (colon != std::string_view::npos)
      loadCall = {std::string(target.substr(0, colon)), std::string(target.substr(colon + 1))};
    text = text.substr(0, call);
  }
  const size_t at = text.find('@');
  const std::string_view what = text.substr(0, at);
  const size_t colon = what.find(':');
  const std::string_view word = what.substr(0, colon);
  int64_t operand = 0;
  // An unreadable operand becomes -1, which the check for operand >= 0 rejects. With no colon at
  // all the operand stays 0, so "save@tick:9" means slot 0.
  if (colon != std::string_view::npos && !ParseSeamInt(what.substr(colon + 1), &operand)) operand = -1;
  BesideAction action;
  action.operand = static_cast<int32_t>(operand);
  action.loadCall = loadCall;
  if (word == "save") action.kind = BesideKind::kSave;
  if (word == "load") action.kind = BesideKind::kLoad;
  if (word == "ring") action.kind = BesideKind::kRing;
  if (word == "fullscreen") action.kind = BesideKind::kFullScreen;
  if (word == "alt-enter") action.kind = BesideKind::kAltEnter;
  if (word == "display-lost") action.kind = BesideKind::kDisplayLost;
  if (word == "sound-lost") action.kind = BesideKind::kSoundLost;
  if (word == "sound-gone") action.kind = BesideKind::kSoundGone;
  if (word == "slow-reads") action.kind = BesideKind::kSlowReads;
  bool good = action.kind != BesideKind::kNone && operand >= 0;
  // Only a load or a rewind goes through a load screen.
  if (call != std::string_view::npos &&
      (loadCall.label.empty() || (action.kind != BesideKind::kLoad && action.kind != BesideKind::kRing)))
    good = false;
  if (action.kind == BesideKind::kSlowReads) {
    // Slow reads hold from now on, so a time after '@' is refused. CarryOut does not run for them;
    // their digest line is written here, with page and tick 0.
    good = good && at == std::string_view::npos;
    if (good) {
      SetSlowFileReads(static_cast<uint32_t>(operand));
      WriteDigestBesideLine(0, 0, "slow-reads");
    }
    action.done = true;
  } else if (good) {
    const std::string_view when = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    int64_t n = 0;
    // Pages are counted from 1 and ticks from 0: "page:0" is refused while "tick:0" is due at the
    // first step. A missing time leaves `when` empty and fails both tests.
    if (when.rfind("page:", 0) == 0 && ParseSeamInt(when.substr(5), &n) && n > 0) {
      action.when = n;
    } else if (when.rfind("tick:", 0) == 0 && ParseSeamInt(when.substr(5), &n) && n >= 0) {
      action.when = n;
      action.atTick = true;
    } else {
      good = false;
    }
  }
  if (!good) {
    platform::LogError("EMAKI_BESIDE: not an action: %s", spec.c_str());
    return false;
  }
  g_beside = action;
  return true;
}

// The page count must equal the wanted page exactly, unlike a tick, which is also due once it has
// passed.
void NoteBesidePageStart() {
  // Carried out between ticks, not inside the page's own statement.
  if (g_beside.kind != BesideKind::kNone && !g_beside.done && !g_beside.atTick && Play().pagesSeen == g_beside.when) {
    g_beside.dueAtNextTick = true;
  }
}

void StepBesideAction() {
  // Tested before the early return below, since the action is done by then. It also comes before
  // CarryOut, so the way back is taken in a later call than the switch to full screen, once
  // modeSwitching has cleared.
  if (g_altEnterBack && !Shell().modeSwitching) {
    g_altEnterBack = false;
    SwitchToWindowed();
    FrameStep().catchUpRequest = 1;
  }
  if (g_beside.kind == BesideKind::kNone || g_beside.done) return;
  const bool due = g_beside.atTick ? Play().ticks >= g_beside.when : g_beside.dueAtNextTick;
  if (due) CarryOut(g_beside);
}

bool BesideActionPending() { return g_altEnterBack || (g_beside.kind != BesideKind::kNone && !g_beside.done); }

void ResetBesideAction() {
  g_beside = BesideAction{};
  g_altEnterBack = false;
  // The read delay is kept outside g_beside, so clearing the record alone would leave it on.
  SetSlowFileReads(0);
}

}  // namespace emaki
