// What each command-table row does, in one line, the names of its operands,
// and the reference page made from them and the table.
#pragma once

#include <cstddef>
#include <string>

#include "script/command_table.h"

namespace qbsc {

extern const char* const kCommandSummaries[emaki::kCommandCount];
extern const char* const kCommandOperands[emaki::kCommandCount];

// One operation of a control command: its code ("16", "17, 33", "8240 to
// 8245"), its operands after the operation, and what it does.
struct ControlOperation {
  const char* op;
  const char* operands;
  const char* what;
};
// A command's operations; `command` is the name the handler reports an
// unknown operation by, `usage` the operands with the operation as "op".
struct ControlOperations {
  const char* command;
  const char* usage;
  const ControlOperation* rows;
  size_t count;
};
extern const ControlOperations kControlOperations[];
extern const size_t kControlOperationsCount;
// Other commands whose first operand chooses what they do; they pass over an
// operation they lack without a word.
extern const ControlOperations kSilentOperations[];
extern const size_t kSilentOperationsCount;

// Why the operand names `form` do not fit the row's settings (missing names,
// counts that differ from the compiler's); empty when they fit.
std::string OperandFormError(int row, const emaki::CommandSettings& s, const char* form);

// docs/commands.md as it must stand for this table; false, with the rows at
// fault in `error`, when a row's operand names are missing or do not fit.
bool CommandReference(std::string* page, std::string* error);

}  // namespace qbsc
