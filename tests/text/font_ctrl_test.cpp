// FontCtrl's operations on the font and glyph tables.
#include <gtest/gtest.h>

#include <string>

#include "script/command_table.h"
#include "script/interpreter.h"
#include "text/glyphs.h"
#include "text/message_hooks.h"
#include "text_test_util.h"

namespace emaki {
namespace {

using test::RunFontCtrl;

// Calls FontCtrl's operations directly with operand lists, the operation number first, and reads
// the results from the text module's global tables. What one call stores stays for the next, so
// the fixture resets the module before and after each test, and steps within a test build on each
// other. State outside those tables, such as the picture hook, the script run state and the
// command handlers, is put back by the tests that change it. Many cases use indices or counts
// beyond a table's ends, where nothing may be written.
class FontCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override { test::ResetTextModule(); }
  void TearDown() override { test::ResetTextModule(); }
};

// Taking the array by reference with its exact size lets only whole name entries in. Returning a
// string makes EXPECT_EQ compare text instead of addresses; the entry must be null-terminated, as
// the conversion reads up to the first zero byte.
std::string Name(const char (&entry)[kFontNameBytes]) { return entry; }

TEST_F(FontCtrlTest, PreferredNamesStopAtTheFirstEmptyOne) {
  // The empty second name ends the list, so "Mincho" is not stored and entry 1 onward must read
  // empty.
  RunFontCtrl({274, 3, "Gothic", "", "Mincho"});
  const FontSlot& s = FontSlotTable()[3];
  EXPECT_EQ(Name(s.preferred[0]), "Gothic");
  for (int i = 1; i < kFontNameCount; ++i) EXPECT_EQ(Name(s.preferred[i]), "") << i;
  // A shorter list clears what a longer one left.
  RunFontCtrl({275, 3, "A", "B", "C"});
  RunFontCtrl({275, 3, "D"});
  EXPECT_EQ(Name(s.excluded[0]), "D");
  EXPECT_EQ(Name(s.excluded[1]), "");
  EXPECT_EQ(Name(s.excluded[2]), "");
}

TEST_F(FontCtrlTest, NamesAreCutTo127BytesOnACharacterBoundary) {
  const std::string ascii(200, 'a');
  // 126 single bytes plus one two-byte character make 128, one over the limit. A plain cut at 127
  // would keep the lead byte 0x82 alone, half a character at the end of the name.
  std::string japanese(126, 'b');
  japanese += "\x82\xa0";  // あ would end at byte 128: dropped whole
  RunFontCtrl({274, 0, ascii.c_str(), japanese.c_str()});
  EXPECT_EQ(Name(FontSlotTable()[0].preferred[0]), std::string(127, 'a'));
  EXPECT_EQ(Name(FontSlotTable()[0].preferred[1]), std::string(126, 'b'));
}

TEST_F(FontCtrlTest, SlotOperationsIgnoreSlotsOutsideTheTable) {
  RunFontCtrl({273, 15, 1});
  RunFontCtrl({273, 16, 1});
  RunFontCtrl({273, -1, 1});
  EXPECT_EQ(FontSlotTable()[15].enabled, 1);
  RunFontCtrl({273, 15});  // a missing value is 0
  EXPECT_EQ(FontSlotTable()[15].enabled, 0);
  // Only two fallbacks are given: the third reads -1, not 0, because 0 would be taken as the end
  // of the fallback list.
  RunFontCtrl({277, 2, 5, 6});
  EXPECT_EQ(FontSlotTable()[2].fallback[0], 5);
  EXPECT_EQ(FontSlotTable()[2].fallback[1], 6);
  EXPECT_EQ(FontSlotTable()[2].fallback[2], -1);
  RunFontCtrl({276, 4, 0x1000001});
  RunFontCtrl({276, 16, 7});
  EXPECT_EQ(FontAttributeWords()[4], 0x1000001);
}

TEST_F(FontCtrlTest, SizeRowTakesHeightWidthAndSixteenWeights) {
  // Three of the sixteen weights are given, so weights 0 to 2 hold 400, 600 and 900 and the rest
  // read 0.
  RunFontCtrl({289, 31, 24, 12, 400, 600, 900});
  const FontSizeRow& row = FontSizeTable()[31];
  EXPECT_EQ(row.height, 24);
  EXPECT_EQ(row.width, 12);
  EXPECT_EQ(row.weights[0], 400);
  EXPECT_EQ(row.weights[2], 900);
  EXPECT_EQ(row.weights[3], 0);
  RunFontCtrl({289, 32, 1, 1});
  RunFontCtrl({289, 5});
  EXPECT_EQ(FontSizeTable()[5].height, 0);
}

TEST_F(FontCtrlTest, IndexEntriesOneByOneAndInPairs) {
  RunFontCtrl({305, 10, 3, 4});
  EXPECT_EQ(FontIndexTable()[10].slot, 3);
  EXPECT_EQ(FontIndexTable()[10].size, 4);
  RunFontCtrl({305, 11});
  EXPECT_EQ(FontIndexTable()[11].slot, -1);
  RunFontCtrl({305, 64, 1, 1});  // outside: nothing
  // From 62 with count 4: 62 and 63 are set, the rest skipped.
  RunFontCtrl({306, 62, 4, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(FontIndexTable()[62].slot, 1);
  EXPECT_EQ(FontIndexTable()[62].size, 2);
  EXPECT_EQ(FontIndexTable()[63].slot, 3);
  EXPECT_EQ(FontIndexTable()[63].size, 4);
  EXPECT_EQ(FontIndexTable()[61].slot, -1);
  // Entries before 0 take their pairs and are skipped; a huge count touches
  // only the 64 entries, the ones past the given pairs getting (-1, -1).
  FontIndexTable().fill(FontIndexEntry{7, 7});
  // Entries -2 and -1 use up (1, 2) and (3, 4), so entry 0 gets (5, 6) and entry 1 gets (7, 8).
  RunFontCtrl({306, -2, 4, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(FontIndexTable()[0].slot, 5);
  EXPECT_EQ(FontIndexTable()[0].size, 6);
  EXPECT_EQ(FontIndexTable()[1].slot, 7);
  EXPECT_EQ(FontIndexTable()[2].slot, 7);  // past the count
  // 60 plus this count does not fit in 32 bits, so an end worked out by plain int addition would
  // overflow. Entry 60 takes the one given pair and 61 to 63 get (-1, -1).
  RunFontCtrl({306, 60, 2147483647, 1, 2});
  EXPECT_EQ(FontIndexTable()[60].slot, 1);
  EXPECT_EQ(FontIndexTable()[61].slot, -1);
  EXPECT_EQ(FontIndexTable()[63].size, -1);
  FontIndexTable().fill(FontIndexEntry{7, 7});
  // Start plus count is exactly 0 here: the range ends at entry -1, just before the table, and the
  // fill of 7 must survive in all entries.
  RunFontCtrl({306, -2147483647, 2147483647, 1, 2});
  for (const FontIndexEntry& e : FontIndexTable()) EXPECT_EQ(e.slot, 7);
}

TEST_F(FontCtrlTest, IndexProgressions) {
  struct Case {
    const char* why;
    std::vector<test::Operand> operands;
    // The table entry where the comparison begins, which is not always the operation's start: with
    // a start of -3 the check begins at entry 0, the fourth step.
    int first;
    std::vector<FontIndexEntry> expected;
  };
  // After the operation number come the first entry and the count, then start, step, divisor and
  // modulus for the slot, and the same four for the size. In the wrapping case, entry 22 is 14 + 2
  // = 16, modulo 16 = 0. In "steps that wrap", entry 1 is the third step: twice 2147483647 is
  // 4294967294, which is -2 in 32 bits.
  const std::vector<Case> cases = {
      {"slots 0,0,0,1,1,1 with sizes 10 to 15",
       {307, 0, 6, 0, 1, 3, 16, 10, 1, 1, 32},
       0,
       {{0, 10}, {0, 11}, {0, 12}, {1, 13}, {1, 14}, {1, 15}}},
      {"modulus wraps", {307, 20, 4, 14, 1, 1, 16, 30, 1, 1, 32}, 20, {{14, 30}, {15, 31}, {0, 0}, {1, 1}}},
      {"entries past 63 skipped", {307, 62, 3, 5, 0, 1, 16, 7, 0, 1, 32}, 62, {{5, 7}, {5, 7}}},
      {"zero divisor and modulus leave the value", {307, 40, 2, 9, 1, 0, 0, 3, 2, 1, 0}, 40, {{9, 3}, {10, 5}}},
      // Entries before 0 still step the progressions; a huge count stops at 63.
      {"a start before 0", {307, -3, 2147483647, 0, 1, 1, 1000, 0, 2, 1, 1000}, 0, {{3, 6}, {4, 8}, {5, 10}}},
      {"a huge count ends at the last entry", {307, 0, 2147483647, 0, 1, 1, 1000, 0, 2, 1, 1000}, 63, {{63, 126}}},
      {"steps that wrap", {307, -1, 3, 0, 2147483647, 1, 0, 0, 0, 1, 0}, 0, {{2147483647, 0}, {-2, 0}}},
      {"a far-out start touches nothing", {307, -2147483647, 2147483647, 0, 1, 1, 16, 0, 1, 1, 16}, 0, {{-1, -1}}},
  };
  for (const Case& c : cases) {
    // Without this, entries left by the case before could pass for results; the far-out start also
    // expects the default (-1, -1) to be still there.
    FontIndexTable().fill(FontIndexEntry{});
    RunFontCtrl(c.operands);
    for (size_t j = 0; j < c.expected.size(); ++j) {
      EXPECT_EQ(FontIndexTable()[c.first + j].slot, c.expected[j].slot) << c.why << " " << j;
      EXPECT_EQ(FontIndexTable()[c.first + j].size, c.expected[j].size) << c.why << " " << j;
    }
  }
  FontIndexTable().fill(FontIndexEntry{});
  RunFontCtrl({307, 0, 0, 1, 1, 1, 16, 1, 1, 1, 32});
  EXPECT_EQ(FontIndexTable()[0].slot, -1);  // count below 1: nothing
}

TEST_F(FontCtrlTest, ResetClearsNamesSizesIndicesButKeepsEnabled) {
  RunFontCtrl({273, 1, 1});
  RunFontCtrl({274, 1, "Gothic"});
  RunFontCtrl({277, 1, 2});
  RunFontCtrl({276, 1, 3});
  RunFontCtrl({289, 1, 24, 12, 400});
  RunFontCtrl({305, 1, 1, 1});
  // Cleared does not mean zero everywhere: fallbacks and index slots go back to -1, while
  // attribute words and size rows go to 0. The enabled flag set by 273 survives, so a slot stays
  // on with no names.
  RunFontCtrl({256});
  EXPECT_EQ(FontSlotTable()[1].enabled, 1);
  EXPECT_EQ(Name(FontSlotTable()[1].preferred[0]), "");
  EXPECT_EQ(FontSlotTable()[1].fallback[0], -1);
  EXPECT_EQ(FontAttributeWords()[1], 0);
  EXPECT_EQ(FontSizeTable()[1].height, 0);
  EXPECT_EQ(FontSizeTable()[1].weights[0], 0);
  EXPECT_EQ(FontIndexTable()[1].slot, -1);
}

TEST_F(FontCtrlTest, GlyphSheetCellsEntriesAndMap) {
  // Values other than the cleared ones are planted in all three tables, so the clearing done by
  // operation 512 shows.
  GlyphMap()[3][4][5] = 7;
  GlyphTable()[3] = {'a', 1, 2};
  GlyphCellTable()[7][0] = {1, 2, 3, 4, 5, 6};
  // A surface of 0 stores the name, loads nothing and clears the tables.
  RunFontCtrl({512, 0, "glyphs.png"});
  EXPECT_EQ(GlyphSheet().surface, 0);
  EXPECT_EQ(GlyphSheet().fileName, "glyphs.png");
  EXPECT_EQ(GlyphMap()[3][4][5], -1);
  EXPECT_EQ(GlyphTable()[3].character, 0);
  EXPECT_EQ(GlyphCellTable()[7][0].width, 0);

  // After cell 7, the operands 1, 0 choose the variant and the six that follow fill its fields in
  // order, from sourceX = 10 to originY = 4.
  RunFontCtrl({528, 7, 1, 0, 10, 20, 30, 40, 3, 4});
  EXPECT_EQ(GlyphCellTable()[7][GlyphVariant(true, false)].sourceX, 10);
  EXPECT_EQ(GlyphCellTable()[7][GlyphVariant(true, false)].originY, 4);
  RunFontCtrl({528, 7, 1, 0, 11});  // missing values keep their words
  EXPECT_EQ(GlyphCellTable()[7][GlyphVariant(true, false)].sourceX, 11);
  EXPECT_EQ(GlyphCellTable()[7][GlyphVariant(true, false)].sourceY, 20);
  RunFontCtrl({528, 256, 0, 0, 1});
  // Both writes to cell 7 went to the (true, false) variant, so this one must still be as cleared.
  EXPECT_EQ(GlyphCellTable()[7][GlyphVariant(false, false)].sourceX, 0);

  // Only the first character of the string is kept: "heart" is stored as 'h'.
  RunFontCtrl({544, 2, "heart", 0x10001, 2});
  EXPECT_EQ(GlyphTable()[2].character, 'h');
  EXPECT_EQ(GlyphTable()[2].flags, 0x10001u);
  EXPECT_EQ(GlyphTable()[2].width, 2);

  // The operands follow the map's own index order, with the glyph number last: [2][9][4] = 7. The
  // neighbouring slot 5 must stay at -1.
  RunFontCtrl({545, 2, 9, 4, 7});
  EXPECT_EQ(GlyphMap()[2][9][4], 7);
  EXPECT_EQ(GlyphMap()[2][9][5], -1);
  // Slot -1 defines the glyph for every slot at that size.
  RunFontCtrl({545, 2, 10, -1, 8});
  for (int slot = 0; slot < kFontSlotCount; ++slot) EXPECT_EQ(GlyphMap()[2][10][slot], 8) << slot;
  EXPECT_EQ(GlyphMap()[2][11][0], -1);
  RunFontCtrl({545, 64, 10, 0, 8});
  RunFontCtrl({545, 2, 32, 0, 8});
}

TEST_F(FontCtrlTest, GlyphSheetLoadsThroughTheLoaderAndFrees) {
  // A static can be used in the lambda without a capture. It keeps its value when the test is
  // repeated in one process, hence the assignment below.
  static int loads = 0;
  loads = 0;
  SetHook(&MessageHooks::loadPicture, [](int surface, const char* name) {
    ++loads;
    EXPECT_STREQ(name, "sheet");
    // The fake has to create the surface: its presence is what makes the later CreateGlyphSheet
    // call skip the load.
    CreateSurfaceSlot(surface, 8, 8, 0);
  });
  RunFontCtrl({512, 40, "sheet"});
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(IsSurfaceValid(40));
  CreateGlyphSheet();  // already there: no second load
  EXPECT_EQ(loads, 1);
  RunFontCtrl({767});
  EXPECT_FALSE(IsSurfaceValid(40));
  SetHook(&MessageHooks::loadPicture, nullptr);
}

TEST_F(FontCtrlTest, ReplayedObjectChangesNothing) {
  ScriptRunState& run = ScriptRun();
  // A copy of the whole run state, put back at the end, since replay mode left on could make later
  // calls do nothing.
  const ScriptRunState saved = run;
  run.runModeFlags = kRunModeReplay;
  run.objectIndex = 7;
  // The operation is skipped when replay mode is on and the running object is the one being
  // replayed, here 7 and 7.
  run.replayObject = 7;
  RunFontCtrl({305, 1, 2, 3});
  EXPECT_EQ(FontIndexTable()[1].slot, -1);
  run.replayObject = 8;  // another object replays: this one acts
  RunFontCtrl({305, 1, 2, 3});
  EXPECT_EQ(FontIndexTable()[1].slot, 2);
  run = saved;
}

TEST_F(FontCtrlTest, UnknownOperationDoesNothingAndTheRowIsBound) {
  RunFontCtrl({300, 1, 2, 3});
  RunFontCtrl({});
  EXPECT_EQ(FontIndexTable()[1].slot, -1);
  BindTextHandlers();
  EXPECT_EQ(RunHandlerOf(267), &FontCtrl);
  EXPECT_FALSE(IsAwaitingHandler(267));
  // Takes the binding away again, so row 267 goes back to awaiting its handler.
  ResetCommandHandlers();
  EXPECT_TRUE(IsAwaitingHandler(267));
}

}  // namespace
}  // namespace emaki
