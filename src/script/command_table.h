// The script language's one vocabulary: 408 rows naming every statement
// command, punctuation mark, operator, expression function and message-text
// control sequence. Its names and settings are part of the compiled-file
// format through CommandSignature, so rows are never added, moved or changed.
// Run handlers are not part of it: each owning module binds its own rows at
// start-up, so script/ never depends on the subsystems above it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace emaki {

struct OperandCursor;
using RunHandler = void (*)(OperandCursor* cursor);

inline constexpr int kCommandCount = 408;
inline constexpr int32_t kOpenList = 999;  // maximum operands of an open list
inline constexpr int kCodeCount = 21;

// Precedences that are not operator levels.
inline constexpr int32_t kPrecOpener = -997;
inline constexpr int32_t kPrecCloser = -998;
inline constexpr int32_t kPrecSeparator = -996;
inline constexpr int32_t kPrecStatementEnd = -999;

// Evaluation classes (flag byte b2).
inline constexpr uint8_t kEvalFoldable = 0;
inline constexpr uint8_t kEvalRunTime = 1;
inline constexpr uint8_t kEvalGrouping = 2;

// Binding (flag byte b3).
inline constexpr uint8_t kBindRightToLeft = 1;
inline constexpr uint8_t kBindNoList = 2;

// Codes: rows the compiler and engine name by meaning.
enum CommandCode : int32_t {
  kCodeMsgOut = 0,
  kCodeOpenMessage = 1,   // {
  kCodeCloseMessage = 2,  // }
  kCodeStatementEnd = 3,  // ;
  kCodeOpenParen = 4,
  kCodeOpenBracket = 5,
  kCodeCloseParen = 6,
  kCodeCloseBracket = 7,
  kCodeListSeparator = 8,  // ; inside control-sequence lists
  kCodeComma = 9,
  kCodeLocalRef = 10,     // @@
  kCodeRegisterRef = 11,  // @
  kCodeIf2 = 12,
  kCodeElse = 13,
  kCodeEndIf = 14,
  kCodeSwitch = 15,
  kCodeCase = 16,
  kCodeEndSwitch = 17,
  kCodeContinue = 18,
  kCodeBreak = 19,
  kCodeIPageStart = 20,
};

// The 32 bytes of a row that enter the signature, in file order.
struct CommandSettings {
  uint8_t hasCode;    // b0
  uint8_t emitted;    // b1: written as an instruction, has a run handler
  uint8_t evalClass;  // b2
  uint8_t binding;    // b3
  int32_t code;
  uint32_t contextMask;
  int32_t precedence;
  int32_t extraOperands;  // taken from the left of the name
  int32_t minOperands;
  int32_t maxOperands;
  int32_t expressionItem;  // 1 when the name yields a value
};
static_assert(sizeof(CommandSettings) == 32);

struct CommandRecord {
  const char* name;  // Shift-JIS as written in source; nullptr ends the table
  CommandSettings s;
};

// All rows and the closing record.
std::span<const CommandRecord> CommandTable();
const CommandRecord& CommandRow(int row);
// The row's name (0 <= row < kCommandCount).
std::string_view CommandName(int row);

// Row of each code 0 to 20.
int CodeToIndex(int code);

// Hash of every name and setting byte; 0x07F20198 for this table.
uint32_t CommandSignature();
uint32_t ComputeCommandSignature(std::span<const CommandRecord> rows);

// Run handlers. Rows 6 to 9 have none; the rows with no effect in this
// system start with a handler that does nothing; every other row starts with
// a placeholder that does nothing (its operands are already consumed) until
// its owning module binds the real one.
RunHandler RunHandlerOf(int row);
void BindRunHandler(int row, RunHandler handler);
// Binds the one row of that exact name; false for an unknown or shared name.
bool BindRunHandler(std::string_view name, RunHandler handler);
bool IsPlaceholderHandler(RunHandler handler);

// Rows whose handlers no module writes yet, in ranges; the one visible list
// of the gap. A module that binds a row removes it here.
struct RowRange {
  int first;
  int last;
  const char* owner;
};
std::span<const RowRange> RowsAwaitingHandlers();
bool IsAwaitingHandler(int row);
// Rows that still hold the placeholder now (after start-up binding).
std::vector<int> UnboundCommandRows();

// Back to placeholders, with this module's own handlers bound again.
void ResetCommandHandlers();

}  // namespace emaki
