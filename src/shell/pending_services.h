// What the program does not do yet, in one place. The hooks below are the
// only ones no module installs (the wiring test holds InstallHooks to this
// list); the command rows still without a handler are the command table's
// RowsAwaitingHandlers. The services below stand in for their owners with
// the least behaviour the shell may rely on. README's "What it does not do"
// is written from these lists.
#pragma once

#include <array>

namespace emaki {

struct PendingHook {
  const char* hook;     // Table::field
  const char* builtBy;  // the work that installs it
};
// Every hook is installed now; a new one that waits for its owner goes here.
inline constexpr std::array<PendingHook, 0> kPendingHooks{};

struct PendingService {
  const char* module;
  const char* standIn;  // what it does meanwhile
};
// Every service is built now; one that stands in for its owner goes here.
inline constexpr std::array<PendingService, 0> kPendingServices{};

}  // namespace emaki
