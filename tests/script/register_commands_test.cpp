#include "script/register_commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "headless_runner.h"

namespace emaki {
namespace {

using test::HeadlessRunner;

void RunOne(HeadlessRunner& r, const std::string& statements) {
  ASSERT_TRUE(r.StartWith(":s\n" + statements + "\nWait 100\n")) << statements;
  r.Tick();
}

TEST(RegisterCommands, RegSetAndItsNonNumericOperands) {
  HeadlessRunner r;
  SetRegister(11, 5);
  RunOne(r, "RegSet 10, 1, \"x\", 3\nRegSet 4999, 1, 2\nRegSet -1, 9");
  EXPECT_EQ(r.Reg(10), 1);
  EXPECT_EQ(r.Reg(11), 5);
  EXPECT_EQ(r.Reg(12), 3);
  EXPECT_EQ(r.Reg(4999), 1);
}

// m = 1 holds three bytes and a zero; a double-byte character the cut would
// split goes whole.
TEST(RegisterCommands, TextStore) {
  struct Case {
    std::string text;
    int m;
    std::string stored;
  };
  const Case cases[] = {
      {"abcdef", 1, "abc"},    {"ab\x82\xA0", 1, "ab"},    {"a\x82\xA0", 1, "a\x82\xA0"},
      {"abcdef", 2, "abcdef"}, {"abcdefgh", 2, "abcdefg"},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    SetRegister(21, -1);
    RunOne(r, "RegSetStr 20, " + std::to_string(c.m) + ", \"" + c.text + "\"");
    EXPECT_EQ(r.Text(20), c.stored) << c.text;
  }
}

TEST(RegisterCommands, TextNeverRunsPastTheLastRegister) {
  HeadlessRunner r;
  RunOne(r, "RegSetStr 4999, 10, \"abcdefgh\"\nRegSetStr 5000, 1, \"x\"\nRegSetStr 30, 0, \"x\"");
  EXPECT_EQ(r.Text(4999), "abc");
  EXPECT_EQ(r.Reg(30), 0);
}

TEST(RegisterCommands, RegSetNum) {
  struct Case {
    int mode, width, radix, isSigned;
    int32_t value;
    std::string text;
  };
  const Case cases[] = {
      {0, 4, 10, 1, -5, "  -5"},
      {0, -12, 10, 1, -5, "004294967291"},  // a negative width formats unsigned
      {0, 0, 10, 0, -1, "4294967295"},
      {0, 0, 16, 1, 255, "ff"},
      {0, 0, 36, 0, 35, "z"},
      {0, -8, 2, 0, 5, "00000101"},
      {0, 2, 10, 1, 12345, "12345"},  // longer than the width: kept whole
      {1, 0, 10, 0, 12, "\x82\x50\x82\x51"},
      {1, 3, 10, 1, -1, "\x81\x40\x81\x7C\x82\x50"},
      {1, 0, 16, 0, 10, "\x82\x81"},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    RunOne(r, "RegSetNum 40, 10, " + std::to_string(c.mode) + ", " + std::to_string(c.width) + ", " +
                  std::to_string(c.radix) + ", " + std::to_string(c.isSigned) + ", " + std::to_string(c.value));
    EXPECT_EQ(r.Text(40), c.text) << c.value << " width " << c.width;
  }
}

TEST(RegisterCommands, RegSetNumWithABadRadixStoresNothing) {
  for (int radix : {0, 1, 37}) {
    HeadlessRunner r;
    SetRegister(40, 0x41414141);
    RunOne(r, "RegSetNum 40, 10, 0, 0, " + std::to_string(radix) + ", 0, 7");
    EXPECT_EQ(r.Reg(40), 0x41414141) << radix;
  }
}

TEST(RegisterCommands, RegLoad) {
  HeadlessRunner r;
  r.dir.Write("Dat/words.dat", std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0});
  RunOne(r,
         "RegLoad 10, 0, \"words.dat\"\nRegLoad 20, 2, \"words.dat\"\nRegLoad 30, 0, \"none.dat\"\nRegLoad 4999, 0, "
         "\"words.dat\"");
  EXPECT_EQ(r.Reg(10), 1);
  EXPECT_EQ(r.Reg(12), 3);
  EXPECT_EQ(r.Reg(21), 2);
  EXPECT_EQ(r.Reg(22), 0);  // at most m x 4 bytes
  EXPECT_EQ(r.Reg(4999), 1);
  // The open box's own line, then the data line.
  EXPECT_EQ(r.log(),
            (std::vector<std::string>{"Cannot open file 'Dat\\none.CPD'\n", "Data Load Error:[Dat\\none.CPD]\n"}));
}

TEST(RegisterCommands, RegPrintf) {
  struct Case {
    std::string args;
    std::string text;
  };
  SetRegister(0, 0);
  const Case cases[] = {
      {"\"n=%d!\", 42", "n=42!"},
      {"\"%5d|%-4d|%04x|%X\", 7, 3, 255, 255", "    7|3   |00ff|FF"},
      {"\"%u\", -1", "4294967295"},
      {"\"%c%c\", 65, 66", "AB"},
      {"\"100%% sure %d\", 1", "100% sure 1"},
      {"\"[%s]\", \"abc\"", "[abc]"},
      {"\"[%s]\", 60", "[reg]"},  // an int names the register holding the text
      {"\"[%.2s]\", \"abc\"", "[ab]"},
      {"\"%q%d\", 5", "5"},             // an unknown type drops its chunk and keeps the value
      {"\"a%d b%d\", \"x\", 2", "a2"},  // a string for %d is consumed and its chunk, " b" too, dropped
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    StoreRegisterText(60, 4, "reg");
    RunOne(r, "RegPrintf 80, 64, " + c.args);
    EXPECT_EQ(r.Text(80), c.text) << c.args;
  }
}

// Widths and precisions far past the 1023-byte result give that result's
// first bytes: padding first for a right-aligned conversion, the value
// first for a left-aligned one, the sign before the zeros.
TEST(RegisterCommands, RegPrintfWithHugeWidthsKeepsTheFirst1023Bytes) {
  const std::string spaces(1023, ' ');
  const std::string zeros(1023, '0');
  struct Case {
    std::string args;
    std::string text;
  };
  const Case cases[] = {
      {"\"%999999999d\", 5", spaces},
      {"\"ab%999999999dcd\", 5", "ab" + spaces.substr(2)},
      {"\"%-999999999d|\", -5", "-5" + spaces.substr(2)},
      {"\"%0999999999d\", -5", "-" + zeros.substr(1)},
      {"\"%.999999999d\", 5", zeros},
      {"\"%#.999999999x\", 255", "0x" + zeros.substr(2)},
      {"\"%999999999.999999999d\", 5", zeros},
      {"\"%999999999s\", \"abc\"", spaces},
      {"\"%-999999999s\", \"abc\"", "abc" + spaces.substr(3)},
      {"\"%999999999c\", 65", spaces},
      // Past what a 32-bit width can say: still the padding.
      {"\"%3000000000d\", 5", spaces},
      {"\"%99999999999999999999d\", 5", spaces},
      // Widths just past the result keep the value where it falls.
      {"\"%1024d\", 7", spaces},
      {"\"%1023d\", 7", spaces.substr(1) + "7"},
      {"\"%1030.1010d\", 7", std::string(20, ' ') + zeros.substr(0, 1003)},
      {"\"%1030.1025d\", 7", std::string(5, ' ') + zeros.substr(0, 1018)},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    RunOne(r, "RegPrintf 80, 400, " + c.args);
    EXPECT_EQ(r.Text(80), c.text) << c.args;
  }
}

TEST(RegisterCommands, CopyFillLength) {
  HeadlessRunner r;
  for (int i = 0; i < 4; ++i) SetRegister(100 + i, i + 1);
  StoreRegisterText(200, 4, "hello");
  RunOne(r,
         "RegCopy 101, 100, 3\nRegFill 300, 3, 9\nRegFill 310, 0, 9\nRegStrLen 1, 200\nRegStrLen 2, 5000\n"
         "RegFill 4998, 5, 7\nRegCopy 4999, 100, 4");
  // Copied upwards one at a time from the lowest: the first value repeats.
  EXPECT_EQ(r.Reg(101), 1);
  EXPECT_EQ(r.Reg(102), 1);
  EXPECT_EQ(r.Reg(103), 1);
  EXPECT_EQ(r.Reg(302), 9);
  EXPECT_EQ(r.Reg(303), 0);
  EXPECT_EQ(r.Reg(310), 0);
  EXPECT_EQ(r.Reg(1), 5);
  EXPECT_EQ(r.Reg(2), 0);
  EXPECT_EQ(r.Reg(4998), 7);
  EXPECT_EQ(r.Reg(4999), 1);
}

// The range is cut to the registers that exist before copying, so a far-out
// count costs no more than the registers it can reach. Registers 1000 to 1009
// hold 1000 to 1009, 4998 and 4999 hold 7 and 8: twelve nonzero registers.
TEST(RegisterCommands, RegCopyOfAFarOutRange) {
  struct Case {
    const char* statement;
    std::vector<std::pair<int32_t, int32_t>> written;
    int nonzero;
  };
  const Case cases[] = {
      {"RegCopy -2, 1000, 5", {{0, 1002}, {1, 1003}, {2, 1004}}, 15},
      {"RegCopy 10, 4998, 5", {{10, 7}, {11, 8}}, 14},  // the source leaves the file
      {"RegCopy 4990, 1000, 2147483647", {{4990, 1000}, {4997, 1007}, {4999, 1009}}, 20},
      {"RegCopy -2147483647, 1000, 2147483647", {}, 12},
      {"RegCopy 20, -2147483647, 2147483647", {}, 12},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    for (int i = 0; i < 10; ++i) SetRegister(1000 + i, 1000 + i);
    SetRegister(4998, 7);
    SetRegister(4999, 8);
    RunOne(r, c.statement);
    for (const auto& [reg, value] : c.written) EXPECT_EQ(r.Reg(reg), value) << c.statement << " @" << reg;
    int nonzero = 0;
    for (int d = 0; d < kRegisterCount; ++d) nonzero += r.Reg(d) != 0;
    EXPECT_EQ(nonzero, c.nonzero) << c.statement;
  }
}

// Texts cut at a buffer's length never keep half of a double-byte character:
// a 1200-byte text of あ fetched into the 1024-byte text buffer keeps 511
// characters, and a formatted text cut at 1023 bytes likewise.
TEST(RegisterCommands, CutTextsKeepWholeCharacters) {
  std::string wide;
  for (int i = 0; i < 600; ++i) wide += "\x82\xA0";
  for (const char* statement : {"RegSetStr 2000, 400, 1000", "RegPrintf 2000, 400, \"%s\", 1000"}) {
    HeadlessRunner r;
    StoreRegisterText(1000, 400, wide);
    RunOne(r, std::string(statement) + "\nRegStrLen 1, 2000");
    EXPECT_EQ(r.Reg(1), 1022) << statement;
  }
}

TEST(RegisterCommands, RegStrCut) {
  struct Case {
    std::string source;
    int m, mode, start, length;
    std::string cut;
  };
  const Case cases[] = {
      {"a\nbb\nccc", 8, 512, 1, 2, "bbccc"},
      {"abcdef", 8, 0, 2, 3, "cde"},
      {"a\x82\xA0"
       "bc",
       8, 0, 2, 2,
       "\xA0"
       "b"},  // bytes, even half a character
      {"a\x82\xA0"
       "bc",
       8, 1, 2, 2, "b"},  // whole characters inside the bytes
      {"a\x82\xA0"
       "bc",
       8, 256, 1, 2,
       "\x82\xA0"
       "b"},
      {"abcdef", 1, 0, 0, 6, "abc"},
      {"abcdef", 8, 7, 0, 6, ""},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    StoreRegisterText(10, 8, c.source);
    RunOne(r, "RegStrCut 40, " + std::to_string(c.m) + ", 10, " + std::to_string(c.mode) + ", " +
                  std::to_string(c.start) + ", " + std::to_string(c.length));
    EXPECT_EQ(r.Text(40), c.cut) << c.mode << " " << c.start;
  }
}

int32_t F(float f) { return std::bit_cast<int32_t>(f); }

TEST(RegisterCommands, RegCalc) {
  struct Case {
    int32_t before;  // register 1
    int32_t sourceRegister2;
    std::string operands;
    int32_t after;
  };
  const Case cases[] = {
      {5, 3, "1, 2, 0x10", 8},                          // add register 2
      {5, 3, "1, 2, 0x11", 2},                          // subtract
      {-7, 2, "1, 2, 0x13", -3},                        // signed divide
      {-7, 2, "1, 2, 0x14", -1},                        // remainder
      {7, 0, "1, 2, 0x13", 7},                          // divide by zero leaves the target
      {INT32_MIN, -1, "1, 2, 0x13", INT32_MIN},         // INT_MIN / -1 wraps
      {INT32_MIN, -1, "1, 2, 0x14", 0},                 // and leaves no remainder
      {7, 0, "1, 2, 0x23", 7},                          // unsigned divide by zero
      {-2, 2, "1, 2, 0x23", 0x7FFFFFFF},                // divide unsigned
      {6, 3, "1, 2, 0x02", 4},                          // and-not
      {1, 1, "1, 9, 0x30010", 10},                      // immediate source
      {1, -5, "1, 2, 0x80", -1},                        // sign of a negative source
      {1, 0, "1, -4, 0x30080", -1},                     // sign of an immediate
      {1, 0, "1, 2, 0x55", 1},                          // unknown operation
      {10, F(2.5f), "1, 2, 0x100012", 25},              // int x float source, in floating point
      {10, F(2.5f), "1, 2, 0x100000", 2},               // set: truncated
      {F(1.5f), F(2.0f), "1, 2, 0x10100010", F(3.5f)},  // float + float
      {F(1.5f), 2, "1, 2, 0x10000010", F(3.5f)},        // float + int
      {F(7.9f), 2, "1, 2, 0x10000014", F(1.0f)},        // remainder of the truncated values
      {F(-3.0f), 2, "1, 2, 0x10000000", F(2.0f)},
      {F(3.0f), 0, "1, -2, 0x10030080", F(-1.0f)},
  };
  for (const Case& c : cases) {
    HeadlessRunner r;
    SetRegister(1, c.before);
    SetRegister(2, c.sourceRegister2);
    RunOne(r, "RegCalc " + c.operands);
    EXPECT_EQ(r.Reg(1), c.after) << c.operands;
  }
}

TEST(RegisterCommands, RegCalcOnWorkWordsAndLocals) {
  HeadlessRunner r;
  RunOne(r,
         "RegCalc 0, 5, 0x01030010\nRegCalc 3, 4, 0x01030000\nRegCalc 28, 1, 0x01030000\nRegCalc 29, 1, 0x01030000\n"
         "RegCalc 2, 6, 0x02030000\nRegCalc 64, 6, 0x02030000\nRegCalc 7, 0, 0x03030010");
  const ObjectRecord& main = *r.Object(kMainContextObject);
  EXPECT_EQ(main[kWorkWords], 5);  // operation 16 adds the immediate itself
  EXPECT_EQ(main[kWorkWords + 3], 4);
  EXPECT_EQ(main[61], 1);  // word 33 + 28: the last of the record
  EXPECT_EQ(LocalVariables(kMainContextObject)[2], 6);
}

}  // namespace
}  // namespace emaki
