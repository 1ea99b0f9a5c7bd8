/*
 * Checks a table of registered files from two sides: direct calls such as RegisterFile and
 * CountMatchingFiles, and script statements passed to Run, whose results are read back through
 * runner.Reg and runner.Text. Registration fills entries, mask queries pick among them by their
 * values, and lookups lead from an id word to a name or from a resolved picture name to an id
 * word. The table is shared state, so cases that need it empty call ResetFileRegistry first. One
 * array of mask cases serves both the direct calls and IFileNum, which holds the two to the same
 * counts.
 */
#include "services/file_registry.h"

#include <cstdio>
#include <string>
#include <vector>

#include "globals_fixture.h"

namespace emaki {
namespace {

using test::GlobalsTest;

class FileRegistry : public GlobalsTest {};

TEST_F(FileRegistry, TheIdWordIsTheIdPlusOne) {
  // IFileSet takes the id, but IFileReset matches the stored id word. Id 5 is stored as 6, so
  // IFileReset 5 frees nothing and IFileReset 6 empties the table.
  Run("IFileSet 5, \"bg01.bmp\"\nIFileNum 100, 0\nIFileReset 5\nIFileNum 101, 0\n"
      "IFileReset 6\nIFileNum 102, 0");
  EXPECT_EQ(runner.Reg(100), 1);
  EXPECT_EQ(runner.Reg(101), 1);  // 5 is the id, not the id word
  EXPECT_EQ(runner.Reg(102), 0);
  EXPECT_EQ(FileRegistryCount(), 0);
  EXPECT_EQ(FindRegisteredFileName(6), nullptr);

  RegisterFile(5, "bg01.bmp");
  ASSERT_NE(FindRegisteredFileName(6), nullptr);
  EXPECT_STREQ(FindRegisteredFileName(6), "bg01.bmp");
  EXPECT_EQ(FindRegisteredFileName(5), nullptr);
  // 0 marks a free entry, so looking it up has to give null and not the blank name of an unused
  // entry.
  EXPECT_EQ(FindRegisteredFileName(0), nullptr);
}

TEST_F(FileRegistry, RegistrationTakesTheFirstFreeEntryAndReturnsTheCount) {
  EXPECT_EQ(RegisterFile(1, "a.qbs"), 1);
  EXPECT_EQ(RegisterFile(2, "b.qbs"), 2);
  EXPECT_EQ(RegisterFile(1, "c.qbs"), 3);  // ids need not be unique
  UnregisterFiles(2);                      // a.qbs and c.qbs
  EXPECT_EQ(FileRegistryCount(), 1);
  // Entries 0 and 2 are free here. The new file goes into entry 0 and b.qbs stays at index 1, so
  // an index remains valid while other files come and go.
  EXPECT_EQ(RegisterFile(7, "d.qbs"), 2);
  EXPECT_EQ(RegistryEntry(0)->name, "d.qbs");
  EXPECT_EQ(RegistryEntry(0)->idWord, 8);
  EXPECT_EQ(RegistryEntry(1)->name, "b.qbs");
  // A free entry inside the table still has an address, with id word 0 and a blank name; only an
  // index outside the table gives null, as checked below.
  EXPECT_EQ(RegistryEntry(2)->idWord, 0);
  EXPECT_EQ(RegistryEntry(2)->name, "");
  UnregisterFiles(-1);
  EXPECT_EQ(FileRegistryCount(), 0);
  EXPECT_EQ(CountMatchingFiles(0, {}), 0);
  EXPECT_EQ(RegistryEntry(-1), nullptr);
  EXPECT_EQ(RegistryEntry(kFileRegistrySize), nullptr);
}

TEST_F(FileRegistry, AFullRegistryIgnoresIFileSet) {
  for (int id = 0; id < 1024; ++id) ASSERT_EQ(RegisterFile(id, "f" + std::to_string(id)), id + 1);
  Run("IFileSet 2000, \"late.bmp\"\nIFileNum 100, 0");
  EXPECT_EQ(runner.Reg(100), 1024);
  EXPECT_EQ(FileRegistryCount(), 1024);
  EXPECT_EQ(FindRegisteredFileName(2001), nullptr);
  EXPECT_STREQ(FindRegisteredFileName(1024), "f1023");
}

// Its id word would be 0, the mark of a free entry.
TEST_F(FileRegistry, IdMinusOneRegistersNothing) {
  EXPECT_EQ(RegisterFile(-1, "x.bmp"), 0);
  EXPECT_EQ(RegistryEntry(0)->name, "");
  EXPECT_EQ(RegisterFile(0, "y.bmp"), 1);
  EXPECT_EQ(RegistryEntry(0)->name, "y.bmp");
}

TEST_F(FileRegistry, ValuesAndTextsAreStoredAndRead) {
  // Operands are the id, the name, eight values and four texts. IFileStr takes the first register,
  // the match number, the text index and the mask; mask 0 lets each used entry pass.
  Run("IFileSet 7, \"x.qbs\", 1, 2, 3, 4, 5, 6, 7, -8, \"t0\", \"t1\", \"t2\", \"t3\"\n"
      "IFileVal 200, 0, 0\nIFileStr 300, 0, 2, 0\nIFileStr 310, 0, 0, 0");
  for (int k = 0; k < 8; ++k) EXPECT_EQ(runner.Reg(200 + k), k == 7 ? -8 : k + 1) << k;
  EXPECT_EQ(runner.Text(300), "t2");
  EXPECT_EQ(runner.Text(310), "t0");
}

// IFileReset clears only the name and the id word. Operands go by place:
// a text comes after all eight values, and an operand of the wrong kind
// keeps the old value too.
TEST_F(FileRegistry, AReRegisteredEntryKeepsWhatItsOperandsLeaveOut) {
  // Each IFileSet lands in entry 0 again because the reset before it frees that entry. The queries
  // stand between the registrations and use separate registers, so each stage can be checked after
  // the run.
  Run("IFileSet 1, \"a.bmp\", 10, 20, 30, 40, 50, 60, 70, 80, \"old0\", \"old1\"\nIFileReset 2\n"
      "IFileSet 9, \"b.bmp\"\nIFileVal 200, 0, 0\nIFileStr 300, 0, 1, 0\n"
      "IFileReset -1\nIFileSet 3, \"c.bmp\", 99, 98, \"x\"\nIFileVal 210, 0, 0\n"
      "IFileStr 320, 0, 0, 0\nIFileReset -1\nIFileSet 4, \"d.bmp\", 1, 2, 3, 4, 5, 6, 7, 8, \"new\"\n"
      "IFileStr 330, 0, 0, 0\nIFileStr 340, 0, 1, 0");
  EXPECT_EQ(RegistryEntry(0)->name, "d.bmp");
  const int32_t kept[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  // In the second registration "x" stands in the place of value 2, so value 2 keeps 30 and text 0
  // keeps old0; only 99 and 98 are taken.
  const int32_t fewer[8] = {99, 98, 30, 40, 50, 60, 70, 80};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(runner.Reg(200 + k), kept[k]) << k;
    EXPECT_EQ(runner.Reg(210 + k), fewer[k]) << k;
  }
  EXPECT_EQ(runner.Text(300), "old1");
  EXPECT_EQ(runner.Text(320), "old0");
  EXPECT_EQ(runner.Text(330), "new");
  EXPECT_EQ(runner.Text(340), "old1");
}

// Names are cut to 31 bytes, texts to 255, never inside a double-byte
// character.
TEST_F(FileRegistry, LongNamesAndTextsAreCutToWholeCharacters) {
  const std::string a31(31, 'a');
  const std::string a30(30, 'a');
  struct Case {
    std::string name;
    std::string stored;
  };
  // Thirty letters plus a two-byte character make 32 bytes; a cut at 31 would split the character,
  // so all of it goes. With 29 letters the character ends exactly at byte 31 and stays, and only
  // the b is lost.
  const Case cases[] = {
      {std::string(40, 'a'), a31},
      {a31, a31},
      {a30 + "\x82\xA0", a30},
      {std::string(29, 'a') + "\x82\xA0" + "b", std::string(29, 'a') + "\x82\xA0"},
  };
  for (const Case& c : cases) {
    ResetFileRegistry();
    RegisterFile(0, c.name);
    EXPECT_EQ(RegistryEntry(0)->name, c.stored) << c.name;
  }
  ResetFileRegistry();
  // The second text is 256 bytes long, and byte 255 is the first half of its last character, so
  // 254 bytes remain.
  const std::vector<std::string> texts{std::string(300, 'x'), std::string(254, 'y') + "\x82\xA0"};
  RegisterFile(0, "t", {}, texts);
  EXPECT_EQ(RegistryEntry(0)->texts[0], std::string(255, 'x'));
  EXPECT_EQ(RegistryEntry(0)->texts[1], std::string(254, 'y'));
}

// The entries of the value tests, by index.
void RegisterValueTable() {
  // Needs an empty registry, since the expected results are entry indexes. Short rows rely on the
  // values they leave out being 0: the test for value 7 = 0 counts entries 0 to 3.
  const std::vector<std::vector<int32_t>> values{
      {3, 3}, {3, 4}, {5, 4}, {-1, 0}, {2, 7, 0, 0, 0, 0, 0, 9},
  };
  for (size_t i = 0; i < values.size(); ++i) RegisterFile(static_cast<int32_t>(i), "v" + std::to_string(i), values[i]);
}

// Each byte of the mask is one kind of test, from the lowest: equal, not equal, at least, shares a
// bit. Bit k of a byte applies that test to value k and r[k], and an entry must pass all the tests
// asked for. So 0x0201 asks for value 0 equal to r[0] and value 1 different from r[1].
struct MaskCase {
  uint32_t mask;
  RegistryValues r;
  int count;
  int first;  // FindMatchingFile n = 0
};

const MaskCase kMaskCases[] = {
    {0, {}, 5, 0},
    {0x0201, {3, 3}, 1, 1},   // value 0 = 3 and value 1 != 3
    {0x0101, {3, 3}, 0, -1},  // value 0 = 3 and value 0 != 3
    {0x01, {3}, 2, 0},        // =
    {0x100, {3}, 3, 2},       // !=
    {0x10000, {3}, 3, 0},     // >=
    {0x10000, {0}, 4, 0},     // signed: -1 is below 0
    {0x10000, {-2}, 5, 0},
    {0x1000000, {1}, 4, 0},  // AND
    {0x2000000, {0, 4}, 3, 1},
    {0x1000000, {0}, 0, -1},                   // AND with 0 never passes
    {0x80, {0, 0, 0, 0, 0, 0, 0, 0}, 4, 0},    // value 7 = 0
    {0x8000, {0, 0, 0, 0, 0, 0, 0, 9}, 4, 0},  // value 7 != 9
    {0x800000, {0, 0, 0, 0, 0, 0, 0, 9}, 1, 4},
    {0x80000000, {0, 0, 0, 0, 0, 0, 0, 8}, 1, 4},  // 9 AND 8
    {0x01010000, {3, 0}, 3, 0},                    // >= 3 and sharing a bit with 3
};

TEST_F(FileRegistry, ValueTestMasks) {
  RegisterValueTable();
  for (const MaskCase& c : kMaskCases) {
    EXPECT_EQ(CountMatchingFiles(c.mask, c.r), c.count) << std::hex << c.mask;
    EXPECT_EQ(FindMatchingFile(c.mask, c.r, 0), c.first) << std::hex << c.mask;
  }
}

TEST_F(FileRegistry, IFileNumCountsAsTheMaskSays) {
  for (const MaskCase& c : kMaskCases) {
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%X", c.mask);
    std::string statement = std::string("IFileNum 100, ") + mask;
    // The reference values follow the mask in order, so r[k] is the operand for value k.
    for (int32_t v : c.r) statement += ", " + std::to_string(v);
    RegisterValueTable();
    Run(statement);
    EXPECT_EQ(runner.Reg(100), c.count) << statement;
    // Without this the next pass would add five more entries and the counts would grow.
    ResetFileRegistry();
  }
}

TEST_F(FileRegistry, FreeEntriesNeverPass) {
  RegisterValueTable();
  // The reset leaves the values {3, 3} in entry 0, so a query has to look at the id word before
  // the values. Otherwise the freed entry would still match value 0 = 3.
  UnregisterFiles(1);  // v0: {3, 3}
  EXPECT_EQ(CountMatchingFiles(0, {}), 4);
  EXPECT_EQ(CountMatchingFiles(0x01, {3}), 1);
  EXPECT_EQ(FindMatchingFile(0x01, {3}, 0), 1);
  EXPECT_EQ(FindMatchingFile(0x01, {3}, 1), -1);
}

TEST_F(FileRegistry, FindMatchingFileCountsFromZero) {
  RegisterValueTable();
  // Value 1 is 3, 4, 4, 0 and 7 in the five entries. Only 4, 4 and 7 share a bit with 4, so the
  // matches are entries 1, 2 and 4; the result is the table index, not the rank.
  const RegistryValues ref{0, 4};
  EXPECT_EQ(FindMatchingFile(0x2000000, ref, 0), 1);
  EXPECT_EQ(FindMatchingFile(0x2000000, ref, 1), 2);
  EXPECT_EQ(FindMatchingFile(0x2000000, ref, 2), 4);
  EXPECT_EQ(FindMatchingFile(0x2000000, ref, 3), -1);
  EXPECT_EQ(FindMatchingFile(0x2000000, ref, -1), -1);
}

TEST_F(FileRegistry, IFileValReadsTheNthMatchOrLeavesTheRegisters) {
  RegisterValueTable();
  Run("IFileVal 200, 1, 0x2000000, 0, 4\n"
      "@210 = 55\n@217 = 55\nIFileVal 210, 3, 0x2000000, 0, 4\n"
      "@4998 = 55\n@4999 = 55\nIFileVal 4996, 4, 0\n"
      "@0 = 66\nIFileVal -1, 0, 0\nIFileVal 5000, 0, 0");
  EXPECT_EQ(runner.Reg(200), 5);  // entry 2: {5, 4}
  EXPECT_EQ(runner.Reg(201), 4);
  EXPECT_EQ(runner.Reg(210), 55);
  EXPECT_EQ(runner.Reg(217), 55);
  // Entry 4 from 4996: values 0 to 3 only.
  EXPECT_EQ(runner.Reg(4996), 2);
  EXPECT_EQ(runner.Reg(4997), 7);
  // The preset 55 shows that the zeros were really copied, up to the last register.
  EXPECT_EQ(runner.Reg(4998), 0);
  EXPECT_EQ(runner.Reg(4999), 0);
  // A first register of -1 drops the whole statement. If only value 0 were skipped, value 1 of
  // entry 0, a 3, would land here.
  EXPECT_EQ(runner.Reg(0), 66);
}

// A text of length L needs (L + 4) / 4 registers and is stored only when
// r + that is below 5000.
TEST_F(FileRegistry, IFileStrStoresOnlyATextThatFits) {
  RegisterFile(0, "a", {}, std::vector<std::string>{"abcdefg", "abcdefgh"});
  struct Case {
    std::string statement;
    int r;
    std::string text;
  };
  // Seven bytes need (7 + 4) / 4 = 2 registers: 4997 + 2 = 4999 passes and 4998 + 2 = 5000 does
  // not. Eight bytes need 3, so 4996 is the last start. The last four cases fail on the text
  // index, the match number or the mask.
  const Case cases[] = {
      {"IFileStr 4997, 0, 0, 0", 4997, "abcdefg"},  {"IFileStr 4998, 0, 0, 0", 4998, ""},
      {"IFileStr 4996, 0, 1, 0", 4996, "abcdefgh"}, {"IFileStr 4997, 0, 1, 0", 4997, ""},
      {"IFileStr 100, 0, 4, 0", 100, ""},           {"IFileStr 100, 0, -1, 0", 100, ""},
      {"IFileStr 100, 1, 0, 0", 100, ""},           {"IFileStr 100, 0, 0, 1, 1", 100, ""},
  };
  for (const Case& c : cases) {
    // Clears the text an earlier case left at 4997, which would spoil a later case that expects
    // none there. The registered entry must outlast this call, as every case reads it.
    ResetRegisterFile();
    Run(c.statement);
    EXPECT_EQ(runner.Text(c.r), c.text) << c.statement;
  }
}

TEST_F(FileRegistry, TheQueriesAndResetWaitAtTheReplayGateButIFileSetDoesNot) {
  Run("IFileSet 1, \"a.bmp\", 4\n@100 = 77\n@110 = 77\n@120 = 77\n"
      "IFileNum 100, 0\nIFileVal 110, 0, 0\nIFileStr 120, 0, 0, 0\nIFileReset -1",
      CloseReplayGate);
  // A count of 1 shows both halves: IFileSet ran, and IFileReset -1 did not empty the table.
  EXPECT_EQ(FileRegistryCount(), 1);
  EXPECT_STREQ(FindRegisteredFileName(2), "a.bmp");
  EXPECT_EQ(runner.Reg(100), 77);
  EXPECT_EQ(runner.Reg(110), 77);
  EXPECT_EQ(runner.Reg(120), 77);
}

// Pictures: the registry name and the resolved name compare without their
// extensions and without regard to case, the resolved one whole or by its
// file name.
TEST_F(FileRegistry, PictureIdsOfResolvedNames) {
  RegisterFile(10, "gone.bmp");
  RegisterFile(4, "bg01.bmp");
  RegisterFile(7, "BG01.fbx");
  RegisterFile(8, "ev\\ev02.bmp");
  RegisterFile(9, "\x95\x5C.bmp");  // a 0x5C trail byte is no separator
  RegisterFile(12, "plain");
  UnregisterFiles(11);
  struct Case {
    const char* resolved;
    int32_t id;
  };
  // The result is the id word, so bg01.bmp with id 4 gives 5, and BG01.fbx with the same stem does
  // not turn that into 8. A folder in the registered name is not dropped: ev\ev02 matches whole,
  // but Graph\ev02 finds nothing.
  const Case cases[] = {
      {"Graph\\bg01.PNG", 5},
      {"Graph\\BG01.bmp", 5},
      {"bg01", 5},
      {"Graph\\bg0.png", 0},
      {"Graph\\bg011.png", 0},
      {"ev\\ev02.png", 9},
      {"Graph\\ev02.png", 0},
      {"Graph\\\x95\x5C.png", 10},
      {"Graph\\plain.bmp", 13},
      {"Graph\\gone.bmp", 0},
      {"", 0},
      {"Graph\\", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RegisteredFileIdOf(c.resolved), c.id) << c.resolved;
}

}  // namespace
}  // namespace emaki
