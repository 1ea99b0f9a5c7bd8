// What each command-table row does, in one line, the names of its operands,
// and the reference page made from them and the table.
#pragma once

#include <string>

#include "script/command_table.h"

namespace qbsc {

extern const char* const kCommandSummaries[emaki::kCommandCount];
extern const char* const kCommandOperands[emaki::kCommandCount];

// Why the operand names `form` do not fit the row's settings (missing names,
// counts that differ from the compiler's); empty when they fit.
std::string OperandFormError(int row, const emaki::CommandSettings& s, const char* form);

// docs/commands.md as it must stand for this table; false, with the rows at
// fault in `error`, when a row's operand names are missing or do not fit.
bool CommandReference(std::string* page, std::string* error);

}  // namespace qbsc
