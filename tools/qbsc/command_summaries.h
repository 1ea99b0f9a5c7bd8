// What each command-table row does, in one line, and the reference page
// made from them and the table.
#pragma once

#include <string>

#include "script/command_table.h"

namespace qbsc {

extern const char* const kCommandSummaries[emaki::kCommandCount];

// docs/commands.md as it must stand for this table.
std::string CommandReference();

}  // namespace qbsc
