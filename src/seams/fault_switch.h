// Faults a test build's program can be told to commit, one per run
// (EMAKI_FAULT=<name>, read in shell/main.cpp), so that a test can show
// that the twin runs turn red for each. Built only with EMAKI_FAULTS (set
// when the tests are built): elsewhere every check is a constant false.
#pragma once

#include <string_view>

namespace emaki::platform {

enum class Fault {
  kNone,
  // A restore that leaves out a part of the page it rebuilds.
  kRestoreRegister,        // register 250 zeroed
  kRestoreWindowColour,    // every message window's colours lost
  kRestoreLoopSound,       // the register-40 looping sound not started again
  kRestoreCursorFile,      // the cursor file not loaded again
  kRestoreAlpha,           // each restored object's alpha halved
  kRestoreMotionSlot,      // motion slot 0 lost
  kRestoreScheduleRow,     // schedule row 0 emptied
  kRestoreChipEmitter,     // the chip emitter not made again
  kRestoreCallDepth,       // each call stack two frames deep or more loses its top frame
  kRestoreColourKey,       // each restored object's colour key lost
  kRestoreClipTable,       // the clip table emptied to its whole-screen entry
  kRestoreHighRegisters,   // registers 2000 on zeroed
  kRestoreRunModes,        // every run mode ended, not only skip and auto
  kRestoreMarksRead,       // the entered page marked read
  kRestoreMapSprites,      // the map screen's sprite list emptied
  kRestoreLoopSoundPlace,  // the looping sound started again from 0, not its loop start
  kRestoreMenuSounds,      // the menus' own sounds (PCM channels 29 to 31) emptied
  kRestoreMusic,           // the page's music not started again
  kRestorePopup,           // every popup menu's record and the request queue lost
  kRestoreSelectionMenu,   // the selection menu's items lost
  kRestoreControlWindow,   // every control window cleared
  kRestoreFieldText,       // every text-input field's text emptied
  kRestoreBacklog,         // the backlog's newest entry lost
  kRestoreEffectParams,    // each restored object's effect parameters zeroed
  kRestoreWaitCounters,    // each restored thread's wait counter a hundred ticks longer
  kRestoreSnapshotList,    // the snapshot object list emptied
  // Behaviours the engine once had and does no more.
  kDropTakesGrant,         // dropping the picture queue takes the grant made ahead
  kRecreationLosesNames,   // a re-created display forgets the pictures' names
  kRegistryIgnoresFolder,  // the registry matches a picture by its file name alone
  kSilentClockStops,       // without a sound device no sound plays on
  kListTakesRepeats,       // a number listed again takes a second entry
};

#ifdef EMAKI_FAULTS
// Sets the fault by its name; false (and no fault) for a name not known.
bool SetFault(std::string_view name);
bool FaultIs(Fault fault);
#else
constexpr bool FaultIs(Fault) { return false; }
#endif

}  // namespace emaki::platform
