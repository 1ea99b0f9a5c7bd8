/*
 * Pins the command table to fixed values and checks how run handlers are attached to its rows. The
 * first tests read rows through CommandTable and CommandRow, hash them with
 * ComputeCommandSignature and map codes to rows with CodeToIndex. The later ones bind handlers by
 * row or by name and read them back with RunHandlerOf. Those bindings outlive a test, so the
 * RunHandlers fixture resets them afterwards.
 */
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/operand_cursor.h"

namespace emaki {
namespace {

TEST(CommandTable, HasAllRowsAndAClosingRecord) {
  auto table = CommandTable();
  // The assertion stops the test on a shorter table, since the lines below index up to 408.
  ASSERT_EQ(table.size(), 409u);
  EXPECT_EQ(table[408].name, nullptr);
  for (int row = 0; row < 408; ++row) EXPECT_NE(table[row].name, nullptr) << row;
}

// Compiled scripts carry this number at byte 4 and decoding refuses a file with a different one,
// so a change to a row also makes existing compiled files unreadable.
TEST(CommandTable, SignatureOfTheTable) { EXPECT_EQ(CommandSignature(), 0x07F20198u); }

TEST(CommandTable, AnyChangeToARowChangesTheSignature) {
  std::vector<CommandRecord> rows(CommandTable().begin(), CommandTable().end());
  struct Case {
    const char* what;
    void (*change)(std::vector<CommandRecord>&);
  };
  const Case cases[] = {
      {"rename", [](auto& r) { r[200].name = "CCopz"; }},
      {"flag byte", [](auto& r) { r[50].s.binding = 1; }},
      {"precedence", [](auto& r) { r[16].s.precedence = 13; }},
      {"maximum operands", [](auto& r) { r[407].s.maxOperands = 998; }},
      {"expression item", [](auto& r) { r[0].s.expressionItem = 1; }},
      {"order", [](auto& r) { std::swap(r[101], r[102]); }},
      {"remove", [](auto& r) { r.erase(r.begin() + 300); }},
  };
  for (const Case& c : cases) {
    // Changes go to a new copy, so one case cannot mask or cancel another.
    auto changed = rows;
    c.change(changed);
    EXPECT_NE(ComputeCommandSignature(changed), 0x07F20198u) << c.what;
  }
  // The untouched copy still hashes to the constant, so the mismatches above come from the changes
  // and not from copying the records.
  EXPECT_EQ(ComputeCommandSignature(rows), 0x07F20198u);
}

TEST(CommandTable, CodesNameTheirRows) {
  // The position is the code and the entry is its row: codes 0 to 9 equal their rows, then code 10
  // is row 14, 12 is row 125 and 20 is row 358.
  const int expected[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 125, 126, 127, 128, 129, 130, 131, 132, 358};
  for (int code = 0; code < 21; ++code) EXPECT_EQ(CodeToIndex(code), expected[code]) << code;
  EXPECT_EQ(CodeToIndex(21), -1);
  EXPECT_EQ(CodeToIndex(-1), -1);
}

TEST(CommandTable, RowsAsWritten) {
  struct Row {
    int row;
    const char* name;
    int b0, b1, b2, b3;
    int code;
    uint32_t mask;
    int prec, extra, min, max, item;
  };
  // Rows are looked up by index because names repeat: '-' is row 13 with precedence 15 and no
  // extra operand, and row 20 with precedence 11 and one. In the rows listed, code is -1 exactly
  // where hasCode is 0.
  const Row rows[] = {
      {0, "MsgOut", 1, 1, 1, 0, 0, 0x0, -997, 0, 1, 1, 0},
      {2, "}", 1, 1, 1, 0, 2, 0x11110000, -999, 0, 0, 0, 0},
      {3, ";", 1, 1, 1, 0, 3, 0x1101, -999, 0, 0, 0, 0},
      {4, "(", 1, 1, 2, 0, 4, 0x10001000, -997, 0, 0, 999, 1},
      {5, "[", 1, 1, 0, 0, 5, 0x1000100, -997, 1, 1, 1, 1},
      {8, ";", 1, 0, 0, 0, 8, 0x11000000, -997, 0, 0, 0, 0},
      {9, ",", 1, 0, 0, 0, 9, 0x1000100, -996, 0, 1, 1, 1},
      {13, "-", 0, 1, 0, 1, -1, 0x10001000, 15, 0, 1, 1, 1},
      {14, "@@", 1, 1, 0, 1, 10, 0x10001001, 15, 0, 1, 1, 1},
      {20, "-", 0, 1, 0, 0, -1, 0x1000100, 11, 1, 1, 1, 1},
      {26, ">", 0, 1, 0, 1, -1, 0x1000100, 9, 1, 1, 1, 1},
      {34, "=", 0, 1, 1, 1, -1, 0x1000100, 1, 1, 1, 1, 1},
      {43, "%PADALL", 0, 1, 1, 2, -1, 0x10001000, -997, 0, 0, 0, 1},
      {41, "%AINBOX(", 0, 1, 1, 0, -1, 0x10001000, -997, 0, 4, 4, 1},
      {49, "%Sqrt(", 0, 1, 0, 0, -1, 0x10001000, -997, 0, 1, 1, 1},
      {57, "\\FaceInit(", 0, 1, 1, 0, -1, 0x110000, -997, 0, 34, 34, 0},
      {68, "\\ColF(", 0, 1, 1, 0, -1, 0x110000, -997, 0, 1, 11, 0},
      {74, "\\StandS(", 0, 1, 1, 0, -1, 0x110000, -997, 0, 2, 999, 0},
      {88, "\\x", 0, 1, 1, 2, -1, 0x110000, -997, 0, 0, 0, 0},
      {95, "\\r", 0, 1, 1, 2, -1, 0x110000, -997, 0, 0, 0, 0},
      {100, "\\t", 0, 1, 1, 0, -1, 0x110000, -997, 0, 1, 1, 0},
      {101, "DebugS", 0, 1, 1, 0, -1, 0x1, -997, 0, 1, 3, 0},
      {125, "If2", 1, 1, 1, 0, 12, 0x1, -997, 0, 2, 2, 0},
      {150, "SPrintf", 0, 1, 1, 0, -1, 0x1, -997, 0, 14, 999, 0},
      {358, "IPageStart", 1, 1, 1, 0, 20, 0x1, -997, 0, 1, 2, 0},
      {407, "SLGPrmCtrl", 0, 1, 1, 0, -1, 0x1, -997, 0, 1, 999, 0},
  };
  for (const Row& r : rows) {
    const CommandRecord& c = CommandRow(r.row);
    SCOPED_TRACE(r.row);
    EXPECT_STREQ(c.name, r.name);
    EXPECT_EQ(c.s.hasCode, r.b0);
    EXPECT_EQ(c.s.emitted, r.b1);
    EXPECT_EQ(c.s.evalClass, r.b2);
    EXPECT_EQ(c.s.binding, r.b3);
    EXPECT_EQ(c.s.code, r.code);
    EXPECT_EQ(c.s.contextMask, r.mask);
    EXPECT_EQ(c.s.precedence, r.prec);
    EXPECT_EQ(c.s.extraOperands, r.extra);
    EXPECT_EQ(c.s.minOperands, r.min);
    EXPECT_EQ(c.s.maxOperands, r.max);
    EXPECT_EQ(c.s.expressionItem, r.item);
  }
}

int g_calls = 0;
// Has an address of its own, so a test can tell whether a row holds this handler.
void CountingHandler(OperandCursor*) { ++g_calls; }

class RunHandlers : public ::testing::Test {
 protected:
  void TearDown() override { ResetCommandHandlers(); }
};

TEST_F(RunHandlers, SteeringRowsHaveNone) {
  for (int row = 6; row <= 9; ++row) EXPECT_EQ(RunHandlerOf(row), nullptr) << row;
}

TEST_F(RunHandlers, BindByIndexAndByUniqueName) {
  BindRunHandler(121, CountingHandler);
  EXPECT_EQ(RunHandlerOf(121), CountingHandler);
  EXPECT_TRUE(BindRunHandler("CAStop", CountingHandler));
  EXPECT_EQ(RunHandlerOf(166), CountingHandler);
  // '+' and ';' stand in two rows each: bind those by index.
  EXPECT_FALSE(BindRunHandler("+", CountingHandler));
  EXPECT_FALSE(BindRunHandler(";", CountingHandler));
  EXPECT_FALSE(BindRunHandler("NoSuchCommand", CountingHandler));
  ResetCommandHandlers();
  EXPECT_NE(RunHandlerOf(121), CountingHandler);
  EXPECT_TRUE(IsPlaceholderHandler(RunHandlerOf(139)));  // LoadPic: bound by the scene code
}

TEST_F(RunHandlers, PlaceholderDoesNothing) {
  ValueStack stack;
  stack.Push(IntValue(3));
  // Row 139 with one operand, matching the single value pushed above.
  Instruction loadPic{8, 1, 139, 0, nullptr};
  OperandCursor cursor = TakeOperands(stack, loadPic, 1);
  RunHandlerOf(139)(&cursor);
  EXPECT_EQ(stack.depth, 0);
}

// This module's rows are bound exactly where the list of missing handlers
// says they are not.
TEST_F(RunHandlers, AwaitingListMatchesThisModulesRows) {
  const std::vector<int> unbound = UnboundCommandRows();
  for (int row = 3; row < kCommandCount; ++row) {
    // Steering rows hold null, as SteeringRowsHaveNone checks, so this comparison leaves them out.
    if (row >= 6 && row <= 9) continue;
    const bool isUnbound = std::find(unbound.begin(), unbound.end(), row) != unbound.end();
    EXPECT_EQ(isUnbound, IsAwaitingHandler(row)) << row;
  }
  // Covers what the loop above passes over: an unbound row below 3 or from 6 to 9 must be on the
  // awaiting list as well.
  for (int row : unbound) EXPECT_TRUE(IsAwaitingHandler(row)) << row;
}

}  // namespace
}  // namespace emaki
