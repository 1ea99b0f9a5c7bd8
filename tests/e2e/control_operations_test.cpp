// The reference's operations of the control commands against the handlers
// that run them: after the real start-up, each command's handler is given
// every operation code of the ranges its codes lie in, and the codes it
// answers without the "has no operation" line are exactly the listed ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "command_summaries.h"
#include "game_session.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/instruction.h"
#include "script/operand_cursor.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// "16, 32", "8240 to 8245", "0xFFFF": the codes a row stands for.
std::vector<int32_t> Codes(std::string_view text) {
  std::vector<int32_t> out;
  while (!text.empty()) {
    const size_t comma = text.find(", ");
    const std::string item(text.substr(0, comma));
    const size_t to = item.find(" to ");
    const int32_t first = static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 0));
    const int32_t last =
        to == std::string::npos ? first : static_cast<int32_t>(std::strtol(item.c_str() + to + 4, nullptr, 0));
    for (int32_t c = first; c <= last; ++c) out.push_back(c);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 2);
  }
  return out;
}

int RowOf(std::string_view name) {
  for (int r = 0; r < kCommandCount; ++r)
    if (CommandRow(r).name && name == CommandRow(r).name) return r;
  return -1;
}

// The operands before the operation in the usage ("MenuCtrl result register,
// window, op, ..."): numbers as written, 0 for a name.
std::vector<int32_t> Leading(std::string_view usage) {
  std::vector<int32_t> out;
  usage.remove_prefix(usage.find(' ') + 1);
  while (usage.substr(0, 2) != "op") {
    const size_t comma = usage.find(", ");
    const std::string item(usage.substr(0, comma));
    out.push_back(static_cast<int32_t>(std::strtol(item.c_str(), nullptr, 0)));
    usage.remove_prefix(comma + 2);
  }
  return out;
}

// Runs the row's handler as the interpreter would, with these operands only.
void RunHandler(int row, const std::vector<int32_t>& operands) {
  ValueStack stack;
  for (int32_t v : operands) stack.Push(IntValue(v));
  const Instruction command{kInstrSourceLine, static_cast<uint8_t>(operands.size()), static_cast<int16_t>(row), 0,
                            nullptr};
  OperandCursor cursor = TakeOperands(stack, command, static_cast<int>(operands.size()));
  RunHandlerOf(row)(&cursor);
}

TEST(ControlOperations, TheReferenceListsTheOperationsTheHandlersHave) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", ":start\nWait 1\nJump \"start\"\n"));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunTicks(2));
  // The line of the command tried (an engine setting's own line names
  // "CfgCtrl 0xFF00").
  std::string lacking;
  std::string prefix;
  platform::SetLogCapture([&](uint32_t, const std::string& line) {
    if (line.rfind(prefix, 0) == 0) lacking = line;
  });
  platform::SetEnabledLogCategories(platform::kLogData);
  for (size_t c = 0; c < qbsc::kControlOperationsCount; ++c) {
    const qbsc::ControlOperations& command = qbsc::kControlOperations[c];
    SCOPED_TRACE(command.command);
    const std::string_view name(command.command);
    const int row = RowOf(name.substr(0, name.find(' ')));
    ASSERT_GE(row, 0);
    std::set<int32_t> listed;
    for (size_t i = 0; i < command.count; ++i)
      for (int32_t code : Codes(command.rows[i].op)) EXPECT_TRUE(listed.insert(code).second) << "twice: " << code;
    // Every code listed, and around each the codes of its 256.
    std::set<int32_t> tried = {-1};
    for (int32_t code : listed)
      for (int32_t near = code & ~0xFF; near <= (code | 0xFF); ++near) tried.insert(near);
    const std::vector<int32_t> leading = Leading(command.usage);
    prefix = std::string(command.command) + " has no operation ";
    std::set<int32_t> answered;
    for (int32_t code : tried) {
      std::vector<int32_t> operands = leading;
      operands.push_back(code);
      lacking.clear();
      RunHandler(row, operands);
      const std::string expected = prefix + std::to_string(code) + " (";
      if (lacking.empty()) {
        answered.insert(code);
      } else {
        EXPECT_EQ(lacking.rfind(expected, 0), 0u) << lacking;
      }
    }
    std::vector<int32_t> unlisted, missing;
    for (int32_t code : answered)
      if (!listed.count(code)) unlisted.push_back(code);
    for (int32_t code : listed)
      if (!answered.count(code)) missing.push_back(code);
    EXPECT_TRUE(unlisted.empty()) << "answered but not listed, first " << (unlisted.empty() ? 0 : unlisted[0]);
    EXPECT_TRUE(missing.empty()) << "listed but not answered, first " << (missing.empty() ? 0 : missing[0]);
  }
  platform::SetEnabledLogCategories(0);
  platform::SetLogCapture(nullptr);
}

}  // namespace
}  // namespace emaki::test
