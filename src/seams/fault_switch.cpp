/*
 * Looks up a fault's name in a fixed table and keeps the matching value for the checks made during
 * the run; the whole body is compiled only with EMAKI_FAULTS. SetFault stores its result in a
 * single variable of this file, and FaultIs compares that variable with the fault it is asked
 * about. With one variable, at most one fault is in force, and a later SetFault replaces the
 * earlier one.
 */
#include "seams/fault_switch.h"

#ifdef EMAKI_FAULTS

#include <array>
#include <utility>

namespace emaki::platform {

namespace {

// Names are matched exactly, letter case included. A fault added to the enum can be chosen only
// once it has a row here; kNone has no row, so no name selects it.
constexpr std::array kNames = {
    std::pair{"restore-register", Fault::kRestoreRegister},
    std::pair{"restore-window-colour", Fault::kRestoreWindowColour},
    std::pair{"restore-loop-sound", Fault::kRestoreLoopSound},
    std::pair{"restore-cursor-file", Fault::kRestoreCursorFile},
    std::pair{"restore-alpha", Fault::kRestoreAlpha},
    std::pair{"restore-motion-slot", Fault::kRestoreMotionSlot},
    std::pair{"restore-schedule-row", Fault::kRestoreScheduleRow},
    std::pair{"restore-chip-emitter", Fault::kRestoreChipEmitter},
    std::pair{"restore-call-depth", Fault::kRestoreCallDepth},
    std::pair{"restore-colour-key", Fault::kRestoreColourKey},
    std::pair{"restore-clip-table", Fault::kRestoreClipTable},
    std::pair{"restore-high-registers", Fault::kRestoreHighRegisters},
    std::pair{"restore-run-modes", Fault::kRestoreRunModes},
    std::pair{"restore-marks-read", Fault::kRestoreMarksRead},
    std::pair{"restore-map-sprites", Fault::kRestoreMapSprites},
    std::pair{"restore-loop-sound-place", Fault::kRestoreLoopSoundPlace},
    std::pair{"restore-menu-sounds", Fault::kRestoreMenuSounds},
    std::pair{"restore-music", Fault::kRestoreMusic},
    std::pair{"restore-popup", Fault::kRestorePopup},
    std::pair{"restore-selection-menu", Fault::kRestoreSelectionMenu},
    std::pair{"restore-control-window", Fault::kRestoreControlWindow},
    std::pair{"restore-field-text", Fault::kRestoreFieldText},
    std::pair{"restore-backlog", Fault::kRestoreBacklog},
    std::pair{"restore-effect-params", Fault::kRestoreEffectParams},
    std::pair{"restore-wait-counters", Fault::kRestoreWaitCounters},
    std::pair{"restore-snapshot-list", Fault::kRestoreSnapshotList},
    std::pair{"drop-takes-grant", Fault::kDropTakesGrant},
    std::pair{"recreation-loses-names", Fault::kRecreationLosesNames},
    std::pair{"registry-ignores-folder", Fault::kRegistryIgnoresFolder},
    std::pair{"silent-clock-stops", Fault::kSilentClockStops},
    std::pair{"list-takes-repeats", Fault::kListTakesRepeats},
};

// Set once at start, before any thread that asks.
Fault g_fault = Fault::kNone;

}  // namespace

bool SetFault(std::string_view name) {
  // Cleared before the search, so that an unknown name does not leave an earlier call's fault in
  // force.
  g_fault = Fault::kNone;
  for (const auto& [known, fault] : kNames) {
    if (name == known) {
      g_fault = fault;
      return true;
    }
  }
  // An empty name ends here too, since no row has one.
  return false;
}

bool FaultIs(Fault fault) { return g_fault == fault; }

}  // namespace emaki::platform

#endif
