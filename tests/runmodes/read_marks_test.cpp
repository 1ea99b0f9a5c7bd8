/*
 * Checks the read-page bitmap both through its raw words and through MarkPageRead and
 * TestReadPage, and counts the global save writes that marking causes.
 */
#include "services/read_marks.h"

#include <climits>
#include <cstddef>

#include "runmodes_fixture.h"

namespace emaki {
namespace {

using test::RunModesTest;

class ReadMarksTest : public RunModesTest {};

// Page p is bit (p AND 31) of word p / 32, in 813 words.
TEST_F(ReadMarksTest, PagesAreBitsOfTheWords) {
  struct Case {
    int32_t page;
    size_t word;
    uint32_t bit;
  };
  // Page 1000 is 31 * 32 + 8, hence word 31 and bit 1 << 8 = 0x100.
  const Case cases[] = {{0, 0, 0x1}, {31, 0, 0x80000000}, {32, 1, 0x1}, {1000, 31, 0x100}, {26015, 812, 0x80000000}};
  EXPECT_EQ(ReadPageWords().size(), 813u);
  for (const Case& c : cases) {
    // Without this, the previous case's bit would fail the word comparison below.
    ResetReadMarks();
    EXPECT_EQ(TestReadPage(c.page), 0) << c.page;
    MarkPageRead(c.page);
    EXPECT_EQ(TestReadPage(c.page), 1) << c.page;
    for (size_t i = 0; i < ReadPageWords().size(); ++i)
      EXPECT_EQ(ReadPageWords()[i], i == c.word ? c.bit : 0u) << c.page << " word " << i;
  }
}

// Only a newly set bit rewrites the global save.
TEST_F(ReadMarksTest, OnlyANewMarkWritesTheGlobalSave) {
  EnableSaving();
  MarkPageRead(5);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
  MarkPageRead(5);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
  MarkPageRead(6);
  EXPECT_EQ(GlobalSaveWriteCount(), 2);
  EXPECT_EQ(ReadPageWords()[0], 0x60u);
}

TEST_F(ReadMarksTest, PagesOutsideTheBitsReadZeroAndAreNotMarked) {
  EnableSaving();
  // The 813 words hold pages 0 to 26015, so 26016 is the first one past the end.
  for (int32_t page : {-1, -32, 26016, 26048, 100000, INT32_MIN, INT32_MAX}) {
    MarkPageRead(page);
    EXPECT_EQ(TestReadPage(page), 0) << page;
  }
  for (uint32_t word : ReadPageWords()) EXPECT_EQ(word, 0u);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);
}

TEST_F(ReadMarksTest, ResetClearsTheMarks) {
  MarkPageRead(77);
  // Resetting the run modes has to clear the read marks too, without a separate ResetReadMarks
  // call.
  ResetRunModes();
  EXPECT_EQ(TestReadPage(77), 0);
}

}  // namespace
}  // namespace emaki
