// What the program does not do yet, in one place. The hooks below are the
// only ones no module installs (the wiring test holds InstallHooks to this
// list); the command rows still without a handler are the command table's
// RowsAwaitingHandlers. The services below stand in for their owners with
// the least behaviour the shell may rely on. README's "What it does not do"
// is written from these lists.
#pragma once

namespace emaki {

struct PendingHook {
  const char* hook;     // Table::field
  const char* builtBy;  // the work that installs it
};
inline constexpr PendingHook kPendingHooks[] = {
    {"ScriptHostHooks::loadRequestedSave", "save files"},
    {"PageCycleHooks::recordSnapshot", "page snapshot"},
    {"PageCycleHooks::fillSurfaceIds", "page snapshot"},
};

struct PendingService {
  const char* module;
  const char* standIn;  // what it does meanwhile
};
inline constexpr PendingService kPendingServices[] = {
    {"services/global_save", "the global save file: WriteGlobalSave only counts, ReadGlobalSave finds none"},
    {"services/system_voice", "system voice sets: none registered, nothing plays"},
    {"services/rewind_store", "snapshot thumbnail and rewind ring: no snapshot, nothing stored"},
    {"services/run_modes", "FastModeFlag restored by the page snapshot: it stays as set"},
    {"services/page_cycle", "the page-start hook file (IQSaveCtrl 128): none set, no hook runs"},
    {"ui/popup_menus", "popup menus: none defined or open, the queue only collects"},
    {"ui/control_windows", "control windows: none"},
    {"shell (StepChips)", "the chip particles: nothing to step"},
};

void StepChips();

}  // namespace emaki
