// Lookup tables: the text scan, the table file and the table commands.
#include <gtest/gtest.h>

#include "effdata_fixture.h"
#include "effects/lookup_tables.h"

namespace emaki::test {
namespace {

using LookupTables = EffectDataTest;
using Rows = std::vector<std::vector<int32_t>>;

Rows Split(const std::vector<int32_t>& values) {
  Rows rows;
  for (size_t i = 0; i + 8 <= values.size(); i += 8) rows.emplace_back(values.begin() + i, values.begin() + i + 8);
  EXPECT_EQ(values.size() % 8, 0u);
  return rows;
}

TEST(LookupTableText, RowsOfEightCompletedFromTheRowAbove) {
  struct Case {
    std::string text;
    Rows want;
  };
  const Case cases[] = {
      {"1,2,3,4,5,6,7,8\n9,10\n", {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 3, 4, 5, 6, 7, 8}}},
      {"1,2,3,4,5,6,7,8\n0x10, 010, -5, 4294967295\n", {{1, 2, 3, 4, 5, 6, 7, 8}, {16, 8, -5, -1, 5, 6, 7, 8}}},
      {"1 2 3 4 5 6 7 8 9 10 11 12\n", {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 5, 6, 7, 8}}},
      {"1,2,3,4,5,6,7,8\n*,20,*,40,*,60,*,80\n", {{1, 2, 3, 4, 5, 6, 7, 8}, {1, 20, 3, 40, 5, 60, 7, 80}}},
      // Blank lines and comments make no rows; a comment may follow values.
      {"// head\n\n1 2 3 4 5 6 7 8 // tail\r\n\r\n// \x82\xA0 x\n", {{1, 2, 3, 4, 5, 6, 7, 8}}},
      // The text ends right after a value: the open row still counts.
      {"1 2 3 4 5 6 7 8\n9", {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 2, 3, 4, 5, 6, 7, 8}}},
      // Empty fields between commas read 0; commas are optional.
      {"1,,3\t4  5 ,6,\n", {{1, 0, 3, 4, 5, 6, 0, 0}}},
      // The first row has no row above: short rows and * give 0.
      {"5,6\n*,7\n", {{5, 6, 0, 0, 0, 0, 0, 0}, {5, 7, 0, 0, 0, 0, 0, 0}}},
      {"1\r2\r", {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}}},
      // A full row then a line end opens no further row.
      {"1 2 3 4 5 6 7 8\n\n", {{1, 2, 3, 4, 5, 6, 7, 8}}},
      // Signs, octal and hexadecimal as strtol reads them with base 0; a
      // value past 32 signed bits read again unsigned.
      {"+5 -0 017 08 0X7f 0xg\n", {{5, 0, 15, 0, 8, 127, 0, 0}}},
      {"2147483647 -2147483648 2147483648 -2147483649 99999999999 -99999999999 0xFFFFFFFF -0x80000000\n",
       {{2147483647, INT32_MIN, INT32_MIN, 2147483647, -1, -1, -1, INT32_MIN}}},
      // Characters that start no value are passed over.
      {"a1 b2;3 # 4 5 6 7 8\n", {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"\x82\xA0 9\n", {{9, 0, 0, 0, 0, 0, 0, 0}}},
      // The scan stops at a zero byte.
      {std::string("1 2\0 3 4\n", 9), {{1, 2, 0, 0, 0, 0, 0, 0}}},
      {"", {}},
      {"// only a comment ending in a lead byte \x82", {}},
      {"-", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split(ParseLookupTableText(c.text)), c.want) << c.text;
}

TEST(LookupTableText, StopsAtTheRowLimit) {
  bool tooLong = false;
  EXPECT_EQ(ParseLookupTableText("1\n2\n", 2, &tooLong).size(), 16u);
  EXPECT_FALSE(tooLong);
  EXPECT_EQ(ParseLookupTableText("1\n2\n3\n", 2, &tooLong).size(), 16u);
  EXPECT_TRUE(tooLong);
}

TEST_F(LookupTables, LTblLoadReplacesTheSlotWithTheRowsRead) {
  runner.dir.Write("Dat/waves.TXT", std::string("// two rows\n1,2,3,4,5,6,7,8\n9,10\n"));
  SetRegister(11, -7);
  RunScript("PalAlloc 6, 100\nLTblLoad 6, \"waves\", 10\nLTblLoad 7, \"waves\", -1");
  EXPECT_EQ(Ints(6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Ints(7), Ints(6));
  EXPECT_EQ(Reg(10), 2);
  EXPECT_EQ(Reg(11), -7);
  EXPECT_TRUE(runner.log().empty());
}

TEST_F(LookupTables, ATextWithoutRowsEmptiesTheSlot) {
  runner.dir.Write("Dat/blank.TXT", std::string("// nothing here\r\n\r\n"));
  SetRegister(10, -7);
  RunScript("LTblAlloc 6, 3\nLTblLoad 6, \"blank\", 10");
  EXPECT_EQ(EffectSlotSize(6), 0u);
  EXPECT_EQ(EffectSlotData(6).data, nullptr);
  EXPECT_EQ(Reg(10), 0);
}

TEST_F(LookupTables, AMissingFileLeavesTheSlotAndLogsTheName) {
  SetRegister(10, -7);
  RunScript("LTblAlloc 6, 1\nLTblSet2 6, 0, 1, 2, 33\nLTblLoad 6, \"absent\", 10");
  EXPECT_EQ(Ints(6), (std::vector<int32_t>{0, 0, 33, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Reg(10), 0);
  // The open box's own line, then the data line.
  EXPECT_EQ(runner.log(),
            (std::vector<std::string>{"Cannot open file 'Dat\\absent.CPD'\n", "Table Load Error:[absent]\n"}));
  EXPECT_EQ(runner.boxes.size(), 1u);
}

TEST_F(LookupTables, LTblSetTakesARowFromEightRegisters) {
  for (int i = 0; i < 8; ++i) SetRegister(50 + i, 100 + i);
  for (int i = 0; i < 4; ++i) SetRegister(4996 + i, -(i + 1));
  RunScript(
      "LTblAlloc 2, 3\n"
      "LTblSet 2, 1, 50\n"
      "LTblSet 2, 2, 4996\n"  // registers past the file read 0
      "LTblSet 2, 3, 50\n"
      "LTblSet 2, -1, 50\n"
      "LTblSet 3, 0, 50\n"
      "LTblSet 40, 0, 50");
  EXPECT_EQ(Ints(2), (std::vector<int32_t>{0,   0,   0,   0,   0,   0,   0,   0,    //
                                           100, 101, 102, 103, 104, 105, 106, 107,  //
                                           -1,  -2,  -3,  -4,  0,   0,   0,   0}));
  EXPECT_EQ(EffectSlotData(3).data, nullptr);
}

TEST_F(LookupTables, LTblSet2FillsAColumnOfTheRowsThatExist) {
  struct Case {
    const char* operands;  // first row, row count, column
    std::vector<int32_t> column3;
  };
  const Case cases[] = {
      {"1, 2, 3", {0, 77, 77, 0}}, {"2, 10, 3", {0, 0, 77, 77}}, {"-2, 3, 3", {77, 0, 0, 0}},
      {"0, -1, 3", {0, 0, 0, 0}},  {"0, 4, 8", {0, 0, 0, 0}},    {"0, 4, -1", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    RunScript(std::string("LTblAlloc 7, 4\nLTblSet2 7, ") + c.operands + ", 77");
    const std::vector<int32_t> values = Ints(7);
    ASSERT_EQ(values.size(), 32u);
    std::vector<int32_t> column3;
    int others = 0;
    for (int row = 0; row < 4; ++row) {
      column3.push_back(values[row * 8 + 3]);
      for (int col = 0; col < 8; ++col) others += col != 3 && values[row * 8 + col] != 0;
    }
    EXPECT_EQ(column3, c.column3) << c.operands;
    EXPECT_EQ(others, 0) << c.operands;
  }
}

// None of the commands tests the replay gate or yields: they all run, and
// the statement after them, in the tick of a replayed page.
TEST_F(LookupTables, CommandsRunWhileAPastPageIsReplayed) {
  runner.dir.Write("Graph/pal.BMP", LeBytes({0x01020304}));
  runner.dir.Write("Dat/tbl.TXT", std::string("4 5\n"));
  for (int r = 20; r < 28; ++r) SetRegister(r, 0);
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  RunScript(
      "PalAlloc 1, 2\nPalSet 1, 1, 0x123456, 0, 0\nPalSetGroup 1, 1, 0, 0, 0x55, 0, 0\nPalGet 1, 0, 2, 20\n"
      "PalLoad 2, \"pal\", 22\nPalFree 1\n"
      "LTblAlloc 3, 1\nLTblSet 3, 0, 20\nLTblSet2 3, 0, 1, 7, 9\nLTblLoad 4, \"tbl\", 23\nLTblFree 4\n@24 = 1");
  EXPECT_TRUE(ScriptRun().runModeFlags & kRunModeReplay);
  EXPECT_EQ(Reg(20), 0x55);
  EXPECT_EQ(Reg(21), 0x123456);
  EXPECT_EQ(Reg(22), 1);
  EXPECT_EQ(Reg(23), 1);
  EXPECT_EQ(Reg(24), 1);
  EXPECT_EQ(EffectSlotSize(1), 0u);
  EXPECT_EQ(Words(2), (std::vector<uint32_t>{0x01020304}));
  EXPECT_EQ(Ints(3), (std::vector<int32_t>{0x55, 0x123456, 1, 0, 0, 0, 0, 9}));
  EXPECT_EQ(EffectSlotSize(4), 0u);
}

}  // namespace
}  // namespace emaki::test
