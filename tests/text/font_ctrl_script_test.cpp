// FontCtrl as a script writes it: compiled from source and run on the
// headless runner, with the text module's rows bound at start-up.
#include <gtest/gtest.h>

#include "script/headless_runner.h"
#include "text_test_util.h"

namespace emaki {
namespace {

// Runs one source script of FontCtrl statements through the headless runner and reads back the
// font and glyph tables they filled. The tables are reset and the handlers bound before the script
// starts; a single Tick then carries it through the statements, up to its Wait.
TEST(FontCtrlScript, StatementsFillTheTables) {
  test::HeadlessRunner r;
  test::ResetTextModule();
  BindTextHandlers();
  ASSERT_TRUE(
      r.StartWith(":s\n"
                  "FontCtrl 0, 256\n"
                  "FontCtrl 0, 273, 2, 1\n"
                  "FontCtrl 0, 274, 2, \"IPAGothic\", \"\", \"x\"\n"
                  "FontCtrl 0, 289, 4, 24, 12, 400, 600\n"
                  "FontCtrl 0, 307, 0, 6, 0, 1, 3, 16, 10, 1, 1, 32\n"
                  "FontCtrl 0, 306, 62, 4, 1, 2, 3, 4, 5, 6, 7, 8\n"
                  "FontCtrl 0, 545, 1, 4, -1, 9\n"
                  "Wait 100\n"));
  r.Tick();
  EXPECT_EQ(FontSlotTable()[2].enabled, 1);
  EXPECT_STREQ(FontSlotTable()[2].preferred[0], "IPAGothic");
  EXPECT_STREQ(FontSlotTable()[2].preferred[1], "");
  EXPECT_STREQ(FontSlotTable()[2].preferred[2], "");
  EXPECT_EQ(FontSizeTable()[4].weights[1], 600);
  // From operation 307: sizes count up from 10 while the slot moves on once in three entries, so
  // entry 4 is slot 4 / 3 = 1, size 14.
  const FontIndexEntry expected[] = {{0, 10}, {0, 11}, {0, 12}, {1, 13}, {1, 14}, {1, 15}};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(FontIndexTable()[j].slot, expected[j].slot) << j;
    EXPECT_EQ(FontIndexTable()[j].size, expected[j].size) << j;
  }
  EXPECT_EQ(FontIndexTable()[63].slot, 3);
  for (int slot = 0; slot < kFontSlotCount; ++slot) EXPECT_EQ(GlyphMap()[1][4][slot], 9) << slot;
  test::ResetTextModule();
}

}  // namespace
}  // namespace emaki
