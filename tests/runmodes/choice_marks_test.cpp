/*
 * Runs script statements and checks what they leave in the choice table, the newest history entry,
 * the run mode flags, the text palette and the count of global saves. A table entry pairs a page
 * with 32 bits: bit n marks choice n as taken and bit n + 16 is its second mark, for n from 0 to
 * 15. ISelSet, IGblSelSet and IGblSelDel change the table, while ISelStart only reads it to pick a
 * colour. Page 0 means a free entry, so it can't be stored. The cases share global state, so loops
 * put back what they depend on before each Run.
 */
#include "services/choice_marks.h"

#include <string>

#include "runmodes_fixture.h"

namespace emaki {
namespace {

using test::History;
using test::RunModesTest;

class ChoiceMarksTest : public RunModesTest {
 protected:
  // Pages 1 to 200 take every entry.
  static void FillTable() {
    // Pages start at 1, as an entry with page 0 would still be free.
    for (int i = 0; i < kChoiceEntryCount; ++i) ChoiceTable()[static_cast<size_t>(i)] = ChoiceEntry{i + 1, 0x1};
  }
  // Looks at the page only, so bits written into a free entry don't count; tests that care check
  // the bits separately.
  static int UsedEntries() {
    int used = 0;
    for (const ChoiceEntry& e : ChoiceTable()) used += e.page != 0 ? 1 : 0;
    return used;
  }
};

// The newest history entry is page 40 unless a case says otherwise.
TEST_F(ChoiceMarksTest, ISelSetRecordsTheChoiceAndClearsTheSecondMarks) {
  struct Case {
    bool hadEntry;
    uint32_t before;
    int32_t n;
    uint32_t after;
    int writes;
  };
  // The result is the lower 16 bits of the old value with bit n added: 0x30008 with choice 3 loses
  // bits 16 and 17 and becomes 0x8. A save is written only if the value changed, hence 0 writes
  // for 0x8 with choice 3.
  const Case cases[] = {
      {false, 0, 3, 0x8, 1},
      {true, 0x8, 3, 0x8, 0},
      {true, 0x8, 0, 0x9, 1},
      {true, 0x30008, 3, 0x8, 1},
      {true, 0x10000, 0, 0x1, 1},
      {true, 0xFFFF0000, 15, 0x8000, 1},
      {true, 0x80000000, 15, 0x8000, 1},
      {false, 0, 15, 0x8000, 1},
  };
  for (const Case& c : cases) {
    // This and EnableSaving below start the write count again from 0 for each case.
    ResetChoiceMarks();
    History() = test::FakeHistory{};
    ChoiceTable()[0] = ChoiceEntry{5, 0x2};
    // Entries 1 and 2 stay free in front of it. The whole table must be searched for the page
    // before a free entry is taken, or page 40 would end up stored twice.
    if (c.hadEntry) ChoiceTable()[3] = ChoiceEntry{40, c.before};
    EnableSaving();
    Run("ISelSet " + std::to_string(c.n));
    EXPECT_EQ(History().newestChoice, c.n) << c.n;
    EXPECT_EQ(ChoiceBits(40), c.after) << std::hex << c.before << " " << c.n;
    EXPECT_EQ(GlobalSaveWriteCount(), c.writes) << std::hex << c.before << " " << c.n;
    // A new page takes the first free entry.
    EXPECT_EQ(ChoiceTable()[c.hadEntry ? 3 : 1].page, 40);
    EXPECT_EQ(ChoiceBits(5), 0x2u);
  }
}

// The page number is bits 0 to 27 of the entry's page word.
TEST_F(ChoiceMarksTest, ThePageKindIsNotPartOfThePage) {
  History().newestPage = 40 | (3 << 28);
  ChoiceTable()[0] = ChoiceEntry{40, 0x1};
  Run("ISelSet 1");
  // Bit 1 joins the old bit 0 in the same entry, so 40 was matched without the kind in bits 28 and
  // up.
  EXPECT_EQ(ChoiceTable()[0].bits, 0x3u);
  EXPECT_EQ(ChoiceTable()[1].page, 0);
}

// Step 5 runs whatever happened before it: only the swallow bits go.
TEST_F(ChoiceMarksTest, ISelSetWithdrawsTheSwallowRequestsAlways) {
  enum Situation { kRecorded, kTableFull, kNoHistory, kChoiceOutOfRange };
  for (Situation s : {kRecorded, kTableFull, kNoHistory, kChoiceOutOfRange}) {
    ResetChoiceMarks();
    History() = test::FakeHistory{};
    if (s == kTableFull) {
      FillTable();
      // Page 500 isn't among the pages 1 to 200 in the table, so there is no entry to update and
      // none to take.
      History().newestPage = 500;
    }
    if (s == kNoHistory) History().present = false;
    MessageKeyTable().masks[6] = 0x0F0;
    MessageKeyTable().masks[8] = 0xF00;
    EditButtonMasks().words.pressed = 0xFFF;
    Run(s == kChoiceOutOfRange ? "ISelSet 16" : "ISelSet 2", [] { ScriptRun().runModeFlags = 0x1C001C08; });
    // Bits 12 and 28 are gone from 0x1C001C08; the bits beside them and bit 3 stay.
    EXPECT_EQ(ScriptRun().runModeFlags, 0xC000C08u) << s;
    // Masks 6 and 8 cover 0xFF0 of the pressed word, so it would come back smaller if either were
    // still taken out.
    EXPECT_EQ(GetButtonMasks().words.pressed, 0xFFFu) << s;
    // Only the recorded case stores choice 2, as 1 << 2 = 0x4.
    EXPECT_EQ(ChoiceBits(History().newestPage), s == kRecorded ? 0x4u : 0x0u) << s;
  }
}

// The choice byte is still written; no page is added and nothing is saved.
TEST_F(ChoiceMarksTest, AFullTableRecordsNoNewPage) {
  FillTable();
  History().newestPage = 500;
  EnableSaving();
  Run("ISelSet 2");
  EXPECT_EQ(History().newestChoice, 2);
  EXPECT_EQ(ChoiceBits(500), 0u);
  EXPECT_EQ(UsedEntries(), kChoiceEntryCount);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);
  // A page already in the full table is still recorded.
  History().newestPage = 200;
  Run("ISelSet 2");
  // The bit 0 that FillTable set, plus bit 2 for this choice.
  EXPECT_EQ(ChoiceBits(200), 0x5u);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
}

// Choice numbers outside 0 to 15, no history entry, or page 0 (which a free
// entry would match): nothing is recorded.
TEST_F(ChoiceMarksTest, ISelSetWithoutAUsableChoiceOrPageRecordsNothing) {
  struct Case {
    std::string statement;
    bool history;
    int32_t page;
  };
  const Case cases[] = {
      {"ISelSet -1", true, 40},     {"ISelSet 16", true, 40}, {"ISelSet 255", true, 40},
      {"ISelSet 100000", true, 40}, {"ISelSet 2", false, 40}, {"ISelSet 2", true, 0},
  };
  for (const Case& c : cases) {
    ResetChoiceMarks();
    History() = test::FakeHistory{};
    History().present = c.history;
    History().newestPage = c.page;
    EnableSaving();
    Run(c.statement);
    EXPECT_EQ(UsedEntries(), 0) << c.statement;
    for (const ChoiceEntry& e : ChoiceTable()) EXPECT_EQ(e.bits, 0u) << c.statement;
    EXPECT_EQ(GlobalSaveWriteCount(), 0) << c.statement;
    if (c.history && c.page != 0) {
      // The number isn't cut down to a byte first: 100000 would have left 160 here.
      EXPECT_EQ(History().newestChoice, 255) << c.statement;
    }
  }
}

TEST_F(ChoiceMarksTest, IGblSelSetAppliesTheSharedOperations) {
  struct Case {
    uint32_t before;
    int32_t op;
    int32_t value;
    uint32_t after;
  };
  // Ops 0 to 4 set, or, clear, and, xor; 16 to 18 add, subtract, multiply; 19 and 20 are signed
  // quotient and remainder. 34 multiplies and 35 divides unsigned. The sign matters for division:
  // 0xFFFFFFF0 is -16 to op 19, so by 3 it gives -5, or 0xFFFFFFFB, while op 35 divides it by 16
  // as a large positive number.
  const Case cases[] = {
      {0xF0F0, 0, 0x12, 0x12},
      {0xF0F0, 1, 0x1, 0xF0F1},
      {0xF0F0, 2, 0xF000, 0xF0},
      {0xF0F0, 3, 0xFF, 0xF0},
      {0xF0F0, 4, 0xFFFF, 0x0F0F},
      {0xF0F0, 16, 0x10, 0xF100},
      {0xF0F0, 17, 0xF0F1, 0xFFFFFFFF},
      {0xF0F0, 18, 2, 0x1E1E0},
      {0xF0F0, 34, -1, 0xFFFF0F10},
      {0xF0F0, 19, -16, 0xFFFFF0F1},
      {0xFFFFFFF0, 19, 3, 0xFFFFFFFB},
      {0xF0F0, 20, 7, 3},
      {0xFFFFFFF0, 20, 3, 0xFFFFFFFF},
      {0xFFFFFFF0, 35, 16, 0x0FFFFFFF},
      {0xF0F0, 35, 16, 0xF0F},
      // Dividing by 0 keeps the bits; the one quotient past the range wraps.
      {0xF0F0, 19, 0, 0xF0F0},
      {0xF0F0, 20, 0, 0xF0F0},
      {0xF0F0, 35, 0, 0xF0F0},
      {0x80000000, 19, -1, 0x80000000},
      {0x80000000, 20, -1, 0},
  };
  for (const Case& c : cases) {
    ResetChoiceMarks();
    ChoiceTable()[2] = ChoiceEntry{7, c.before};
    EnableSaving();
    Run("IGblSelSet 7, " + std::to_string(c.op) + ", " + std::to_string(c.value));
    EXPECT_EQ(ChoiceTable()[2].bits, c.after) << std::hex << c.before << " op " << std::dec << c.op << " " << c.value;
    EXPECT_EQ(ChoiceTable()[2].page, 7);
    EXPECT_EQ(UsedEntries(), 1);
    // One write for every row, including those where dividing by 0 keeps the bits. ISelSet differs
    // here, as it skips the save when nothing changed.
    EXPECT_EQ(GlobalSaveWriteCount(), 1) << c.op;
  }
}

// Setting the second marks is IGblSelSet's alone; a new page takes the first
// free entry, a full table stores nothing.
TEST_F(ChoiceMarksTest, IGblSelSetOnAPageWithoutAnEntry) {
  ChoiceTable()[0] = ChoiceEntry{7, 0x1};
  EnableSaving();
  Run("IGblSelSet 9, 1, 0x10000");
  EXPECT_EQ(ChoiceTable()[1].page, 9);
  EXPECT_EQ(ChoiceTable()[1].bits, 0x10000u);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
  Run("IGblSelSet 11, 17, 1");
  // A new entry starts from 0, so subtracting 1 wraps to all ones.
  EXPECT_EQ(ChoiceBits(11), 0xFFFFFFFFu);

  ResetChoiceMarks();
  FillTable();
  EnableSaving();
  Run("IGblSelSet 300, 0, 5\nIGblSelSet 0, 0, 5");
  EXPECT_EQ(ChoiceBits(300), 0u);
  for (const ChoiceEntry& e : ChoiceTable()) EXPECT_NE(e.page, 300);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);

  // Page 0 is never stored, as it would read as a free entry.
  ResetChoiceMarks();
  EnableSaving();
  Run("IGblSelSet 0, 0, 5");
  // Checks bits, not pages: a store under page 0 would leave the entry looking free and
  // UsedEntries at 0.
  for (const ChoiceEntry& e : ChoiceTable()) EXPECT_EQ(e.bits, 0u);
  EXPECT_EQ(GlobalSaveWriteCount(), 0);
}

// Any other op reads the bits into R[value] (value 0 or more) and changes
// nothing; a page without an entry reads 0.
TEST_F(ChoiceMarksTest, IGblSelSetWithAnotherOpReads) {
  struct Case {
    std::string statement;
    int32_t r100;
  };
  // The page's bits, or 0 without an entry, go to R100. With a value of -1 or 5000 R100 isn't
  // written and keeps 55.
  const Case cases[] = {
      {"IGblSelSet 7, 99, 100", 0x3F0F0}, {"IGblSelSet 7, 5, 100", 0x3F0F0}, {"IGblSelSet 7, -1, 100", 0x3F0F0},
      {"IGblSelSet 9, 99, 100", 0},       {"IGblSelSet 0, 99, 100", 0},      {"IGblSelSet 7, 99, -1", 55},
      {"IGblSelSet 7, 99, 5000", 55},
  };
  for (const Case& c : cases) {
    ResetChoiceMarks();
    ChoiceTable()[1] = ChoiceEntry{7, 0x3F0F0};
    EnableSaving();
    // R100 starts at 55 so that reading 0 can be told from not reading at all.
    Run("@100 = 55\n" + c.statement);
    EXPECT_EQ(runner.Reg(100), c.r100) << c.statement;
    EXPECT_EQ(UsedEntries(), 1) << c.statement;
    EXPECT_EQ(ChoiceTable()[1].bits, 0x3F0F0u) << c.statement;
    EXPECT_EQ(GlobalSaveWriteCount(), 0) << c.statement;
  }
}

TEST_F(ChoiceMarksTest, IGblSelDelFreesThePagesEntry) {
  ChoiceTable()[0] = ChoiceEntry{7, 0x1};
  ChoiceTable()[1] = ChoiceEntry{8, 0x30003};
  EnableSaving();
  Run("IGblSelDel 8");
  EXPECT_EQ(ChoiceTable()[1].page, 0);
  // The bits go with the page, leaving nothing behind for the next page that takes this entry.
  EXPECT_EQ(ChoiceTable()[1].bits, 0u);
  EXPECT_EQ(ChoiceBits(7), 0x1u);
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
  // None of these pages has an entry, so no save is added. Page 0 equals the page of each free
  // entry, yet it must not count as a deletion.
  Run("IGblSelDel 8\nIGblSelDel 9\nIGblSelDel 0\nIGblSelDel -1");
  EXPECT_EQ(GlobalSaveWriteCount(), 1);
  EXPECT_EQ(UsedEntries(), 1);
  // The freed entry is the first free one again.
  Run("IGblSelSet 12, 0, 4");
  EXPECT_EQ(ChoiceTable()[1].page, 12);
}

// The page open is 41 (kind 2 in the upper bits), the newest history entry
// page 40: the flags are page 41's, the marks page 40's. Colours that stay
// keep the sentinel column 4.
TEST_F(ChoiceMarksTest, ISelStartPicksTheTakenColours) {
  // Gives page 41 flag 0x1 and page 43 flag 0x20000. The flags are known only once the file has
  // been set and IPageInit has run.
  runner.AddScript("pages", ":p\nIPageStart 41, 0x1\nIPageStart 43, 0x20000\n");
  Run("IFileSet 0, \"pages.qbs\"\nIPageInit");
  // Stops here if the flags weren't loaded, since the cases below depend on them.
  ASSERT_EQ(PageFlags(43), 0x20000);
  struct Case {
    int32_t currentPage;
    bool history;
    uint32_t bits;
    int32_t n;
    int32_t palette;
  };
  constexpr int32_t kPage41 = 41 | (2 << 28);
  constexpr int32_t kStays = 4;
  // Bit n gives the taken colour and bit n + 16 the second mark's, which wins when both are set,
  // as in 0x80008 for choice 3. Choices 16 and -1 face a value with all bits set, so a missing
  // range check would colour them. Nothing changes either without an open page, on page 43, or
  // without a history entry.
  const Case cases[] = {
      {kPage41, true, 0x8, 3, kPaletteTakenBefore},
      {kPage41, true, 0x80008, 3, kPaletteSecondMark},
      {kPage41, true, 0x80000, 3, kPaletteSecondMark},
      {kPage41, true, 0x8000, 15, kPaletteTakenBefore},
      {kPage41, true, 0x80000000, 15, kPaletteSecondMark},
      {kPage41, true, 0x8, 2, kStays},
      {kPage41, true, 0x0, 0, kStays},
      {kPage41, true, 0xFFFFFFFF, 16, kStays},
      {kPage41, true, 0xFFFFFFFF, -1, kStays},
      {-1, true, 0x8, 3, kStays},
      {43, true, 0x8, 3, kStays},
      {kPage41, false, 0x8, 3, kStays},
  };
  for (const Case& c : cases) {
    ResetChoiceMarks();
    History() = test::FakeHistory{};
    History().present = c.history;
    // Page 41 carries every mark, so taking the marks from the open page would colour choices that
    // should stay.
    ChoiceTable()[0] = ChoiceEntry{41, 0xFFFFFFFF};
    ChoiceTable()[1] = ChoiceEntry{40, c.bits};
    MessagePage().currentPage = c.currentPage;
    // Put back for each case, because an unchanged palette is itself an expected result.
    ActiveTextPalette() = kStays;
    Run("ISelStart " + std::to_string(c.n) + ", 1000");
    EXPECT_EQ(ActiveTextPalette(), c.palette) << std::hex << c.currentPage << " " << c.bits << " " << c.n;
  }
}

// During replay only the choice byte of the displayed entry counts.
TEST_F(ChoiceMarksTest, ISelStartDuringReplayMarksTheChoicesNotTaken) {
  struct Case {
    bool displayed;
    uint8_t taken;
    int32_t n;
    bool atTarget;
    int32_t palette;
  };
  constexpr int32_t kStays = 1;
  // A choice other than the one taken is marked, and reaching the target only selects which colour
  // is used. A taken value of 255 matches none of the choices. 258 would equal 2 if cut to a byte,
  // so the whole number has to be compared. Without a displayed entry the colour stays.
  const Case cases[] = {
      {true, 2, 3, false, kPaletteReplayUnchosen},
      {true, 2, 3, true, kPaletteReplayAtTargetUnchosen},
      {true, 3, 3, false, kStays},
      {true, 3, 3, true, kStays},
      {true, 255, 0, false, kPaletteReplayUnchosen},
      {true, 2, 258, false, kPaletteReplayUnchosen},
      {false, 2, 3, false, kStays},
  };
  for (const Case& c : cases) {
    ResetChoiceMarks();
    History() = test::FakeHistory{};
    History().hasDisplayed = c.displayed;
    History().displayedChoice = c.taken;
    // Every mark is set for page 40, so consulting the table during replay would give a taken
    // colour instead.
    ChoiceTable()[0] = ChoiceEntry{40, 0xFFFFFFFF};
    MessagePage().currentPage = 41;
    ActiveTextPalette() = kStays;
    Run("ISelStart " + std::to_string(c.n) + ", 1000", [&] { CloseReplayGate(c.atTarget); });
    EXPECT_EQ(ActiveTextPalette(), c.palette) << int(c.taken) << " " << c.n << " " << c.atTarget;
  }
}

TEST_F(ChoiceMarksTest, ISelEndGoesBackToThePagesColours) {
  enum Mode { kPlaying, kReplay, kReplayAtTarget, kOtherObjectReplayed };
  struct Case {
    Mode mode;
    int32_t palette;
  };
  const Case cases[] = {
      {kPlaying, kPaletteNormal},
      {kReplay, kPaletteReplay},
      {kReplayAtTarget, kPaletteReplayAtTarget},
      {kOtherObjectReplayed, kPaletteNormal},
  };
  for (const Case& c : cases) {
    // Starts from a palette that no case expects, so ISelEnd has to set it each time.
    ActiveTextPalette() = kPaletteSecondMark;
    Run("ISelEnd", [&] {
      if (c.mode == kPlaying) return;
      CloseReplayGate(c.mode == kReplayAtTarget);
      // The gate is closed here too, but for another object, and the page keeps its normal
      // colours.
      if (c.mode == kOtherObjectReplayed) ScriptRun().replayObject = 1;
    });
    EXPECT_EQ(ActiveTextPalette(), c.palette) << c.mode;
    // Nothing else in the loop takes the replay flag out, and the next script would otherwise
    // start with it set.
    ScriptRun().runModeFlags &= ~kRunModeReplay;
  }
}

}  // namespace
}  // namespace emaki
