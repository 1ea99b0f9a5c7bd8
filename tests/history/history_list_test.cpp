// The history list as the page cycle fills it, and the commands that read
// and cut it.
#include <string>
#include <vector>

#include "history_fixture.h"
#include "script/command_table.h"

namespace emaki {
namespace {

using test::HistoryTest;
using test::PageRow;

// The top four bits of an entry hold the page kind and the rest the page number, so 0x30000005 is
// page 5 of kind 3. The display cursor ends at the count, one past the newest entry, and the
// replay step set to 4 beforehand goes back to 0.
TEST_F(HistoryTest, APageStartAppendsThePageWithNoChoice) {
  SetPages({{5, 1, 0, 0}});
  History().replayStep = 4;
  AppendHistoryPage(0x30000005, 1);
  EXPECT_EQ(Entries(), std::vector<int32_t>{0x30000005});
  EXPECT_EQ(History().choices[0], 255);
  EXPECT_EQ(History().displayCursor, 1);
  EXPECT_EQ(History().replayStep, 0);
}

// History [1, 2, 3, 4, 5] of file 1; then page 2 starts again.
TEST_F(HistoryTest, ARevisitedPageDropsItsEntryUpToTheFirstHistoryCut) {
  struct Case {
    const char* why;
    int32_t cutPage;  // page with flag 0x2, 0 for none
    int32_t appendedId;
    std::vector<int32_t> after;
  };
  // Entries go from the revisited page through the first one with flag 0x2, that one included.
  // With the cut on page 4, 2, 3 and 4 go and 2 is appended: 1, 5, 2. When page 2 is itself the
  // cut, only its own entry goes. An entry matches only if the table gives its page the appended
  // file id, so id 2 removes nothing.
  const Case cases[] = {
      {"cut two pages later", 4, 1, {1, 5, 2}},
      {"no cut: to the end", 0, 1, {1, 2}},
      {"the page itself is the cut", 2, 1, {1, 3, 4, 5, 2}},
      {"a cut before the page does not count", 1, 1, {1, 2}},
      {"the same number from another file", 4, 2, {1, 2, 3, 4, 5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<PageRow> rows;
    for (int32_t p = 1; p <= 5; ++p) rows.push_back({p, 1, 0, p == c.cutPage ? 0x2 : 0});
    SetPages(rows);
    SetEntries({1, 2, 3, 4, 5});
    AppendHistoryPage(2, c.appendedId);
    EXPECT_EQ(Entries(), c.after);
    EXPECT_EQ(History().displayCursor, static_cast<int32_t>(c.after.size()));
  }
}

// The entries keep their page kinds while the search reads page numbers.
TEST_F(HistoryTest, TheSearchForARevisitedPageIgnoresThePageKind) {
  SetPages({{1, 1, 0, 0}, {2, 1, 0, 0}});
  SetEntries({0x20000001, 0x30000002});
  // Page 1 matches although its stored kind is 2. With no cut flag both entries go, and the new
  // one is stored with its own kind, 0.
  AppendHistoryPage(0x00000001, 1);
  EXPECT_EQ(Entries(), std::vector<int32_t>{1});
}

// A full list: page 10, then `continuations` pages of 11 (flag 0x1), then
// page 12 to the end.
TEST_F(HistoryTest, TheEntryAfterAFullListDropsTheOldestPageWithItsContinuations) {
  struct Case {
    int continuations;
    int32_t countAfter;
  };
  // The list holds 6000 entries. With 3 continuations, page 10 and the three entries of page 11 go
  // and one entry is added: 6000 - 4 + 1 = 5997.
  const Case cases[] = {{0, 6000}, {1, 5999}, {3, 5997}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.continuations);
    SetPages({{10, 1, 0, 0}, {11, 1, 0, 0x1}, {12, 1, 0, 0}, {20, 1, 0, 0}});
    std::vector<int32_t> entries(6000, 12);
    entries[0] = 10;
    for (int i = 1; i <= c.continuations; ++i) entries[static_cast<size_t>(i)] = 11;
    SetEntries(entries);
    // Marks the first entry that survives, at index continuations + 1, which must end up at index
    // 0.
    History().choices[static_cast<size_t>(c.continuations + 1)] = 7;
    // Page 20 is not in the list yet, so the entries that go are dropped for lack of room and not
    // because of a revisit.
    AppendHistoryPage(20, 1);
    EXPECT_EQ(History().count, c.countAfter);
    EXPECT_EQ(History().entries[0], 12);
    EXPECT_EQ(History().choices[0], 7);  // the choice bytes move with their entries
    EXPECT_EQ(History().entries[static_cast<size_t>(c.countAfter - 1)], 20);
  }
}

TEST_F(HistoryTest, OnlyARegisteredScriptsPagesWithoutTheNoHistoryFlagAreRecorded) {
  struct Case {
    const char* registered;
    int32_t flags;
    int32_t count;
  };
  // The running script is run0.qbs, and its registered name matches in any case. Flag 0x20000
  // keeps a page out, while 0x1, a continuation, is recorded like others.
  const Case cases[] = {
      {"run0.qbs", 0, 1}, {"RUN0.QBS", 0x1, 1}, {"run0.qbs", 0x20000, 0}, {"other.qbs", 0, 0}, {nullptr, 0, 0}};
  runner.AddScript("run0", ":s\nWait 100000\n");
  ASSERT_TRUE(runner.Start("run0"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.registered ? c.registered : "none");
    ResetFileRegistry();
    ResetHistory();
    if (c.registered) RegisterFile(0, c.registered);
    SetPages({{3, 1, 0, 0}});
    RecordPageInHistory(3, c.flags);
    EXPECT_EQ(History().count, c.count);
  }
}

TEST_F(HistoryTest, AScriptMatchesARegistryNameUpToItsLastDot) {
  RegisterFile(3, "gone.qbs");
  // Takes out number 3, so gone.qbs no longer matches below.
  UnregisterFiles(4);
  RegisterFile(4, "ABC.QBS");
  RegisterFile(9, "x.y.txt");
  RegisterFile(11, "day10.qbs");
  RegisterFile(12, "day1.qbs");
  RegisterFile(13, "notes");
  struct Case {
    const char* script;
    int32_t idWord;
  };
  // The result is the registry number plus one, 0 for no match: ABC.QBS at number 4 gives 5. Only
  // the last extension is ignored, so X.Y.qbs matches x.y.txt. day1 must pass over day10.qbs,
  // which has the lower number, and give 13.
  const Case cases[] = {
      {"abc.qbs", 5},
      {"Abc.dat", 5},
      {"ab.qbs", 0},
      {"abcd.qbs", 0},
      {"X.Y.qbs", 10},
      {"gone.qbs", 0},
      // Without an extension: the whole name, then '.' or its end.
      {"day1", 13},
      {"DAY10", 12},
      {"day", 0},
      {"abc", 5},
      {"x.y", 10},
      {"notes", 14},
      {"note", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptFileIdWord(c.script), c.idWord) << c.script;
}

TEST_F(HistoryTest, IHistCntGetAndIHistReset) {
  SetEntries({1, 2, 3});
  Run("IHistCntGet 100\nIHistReset\nIHistCntGet 101");
  EXPECT_EQ(runner.Reg(100), 3);
  EXPECT_EQ(runner.Reg(101), 0);
}

// Entries: page 5 (flags 0x2), page 7 of kind 3 (flags 0x101), page 8.
TEST_F(HistoryTest, IHistGetGivesThePageAndItsFlagsWithTheKind) {
  struct Case {
    int32_t index;
    int32_t page;
    int32_t flags;
    int32_t cursor;
    int32_t step;
  };
  // The flags come from the page table, with the kind of the entry put in at bits 12 to 15: 0x101
  // and kind 3 give 0x3101. A valid index also becomes the display cursor and sets the replay step
  // to 0. Index 3 equals the count and is already refused.
  const Case cases[] = {
      {0, 5, 0x2, 0, 0},
      {1, 7, 0x3101, 1, 0},
      {2, 8, 0, 2, 0},
      // Past the entries in use: nothing changes.
      {3, -7, -7, 9, 4},
      {-1, -7, -7, 9, 4},
      {6000, -7, -7, 9, 4},
      {100000, -7, -7, 9, 4},
  };
  SetPages({{5, 1, 0, 0x2}, {7, 1, 0, 0x101}, {8, 1, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    SetEntries({5, 0x30000007, 8});
    History().displayCursor = 9;
    History().replayStep = 4;
    // The -7 in both registers shows whether IHistGet wrote to them at all.
    Run("RegSet 100, -7\nRegSet 101, -7\nIHistGet " + std::to_string(c.index) + ", 100, 101");
    EXPECT_EQ(runner.Reg(100), c.page);
    EXPECT_EQ(runner.Reg(101), c.flags);
    EXPECT_EQ(History().displayCursor, c.cursor);
    EXPECT_EQ(History().replayStep, c.step);
  }
}

TEST_F(HistoryTest, IHistChkTellsAReplayFromANormalRun) {
  Run("IHistChk 100");
  EXPECT_EQ(runner.Reg(100), 0);
  // IHistChk itself is not held back by the gate; a replayed page can ask and gets 1.
  Run("IHistChk 100", [] { CloseReplayGate(); });
  EXPECT_EQ(runner.Reg(100), 1);
}

TEST_F(HistoryTest, TheListCommandsDoNothingInAReplay) {
  SetPages({{5, 1, 0, 0}});
  // Must come before Run, which moves on to the next script name. With the script registered and
  // page 5 in the list, the closed gate is what keeps IHistRewind from cutting.
  RegisterFile(0, NextRunFile());
  SetEntries({5, 6});
  MessagePage().currentPage = 9;
  Run("RegSet 100, -7\nRegSet 101, -7\nRegSet 102, -7\nIHistReset\nIHistCntGet 100\nIHistGet 0, 101, 102\n"
      "IHistRewind 5",
      [] { CloseReplayGate(); });
  EXPECT_EQ(History().count, 2);
  EXPECT_EQ(History().displayCursor, 0);
  EXPECT_EQ(runner.Reg(100), -7);
  EXPECT_EQ(runner.Reg(101), -7);
  EXPECT_EQ(runner.Reg(102), -7);
  EXPECT_EQ(MessagePage().currentPage, 9);
}

// History [5, 7 of kind 3, 8 of file 2, 9], the running script file 1.
TEST_F(HistoryTest, IHistRewindCutsTheHistoryAtThePagesLatestEntry) {
  struct Case {
    const char* why;
    int32_t page;
    bool registered;
    int32_t count;
    int32_t currentPage;
  };
  // Page 7 sits at index 1, so a cut there leaves one entry, and the current page takes the stored
  // entry with its kind. In the other cases the list stays whole and the current page takes the
  // operand as given, even -1 or 30000. Page 8 belongs to file 2, so file 1 does not find it.
  const Case cases[] = {
      {"found: that entry and the later ones go", 7, true, 1, 0x30000007},
      {"not in the history", 40, true, 4, 40},
      {"in the history from another file", 8, true, 4, 8},
      {"the running script not registered", 7, false, 4, 7},
      {"no page", -1, true, 4, -1},
      {"a number past the table", 30000, true, 4, 30000},
  };
  SetPages({{5, 1, 0, 0}, {7, 1, 0, 0}, {8, 2, 0, 0}, {9, 1, 0, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ResetFileRegistry();
    if (c.registered) RegisterFile(0, NextRunFile());
    SetEntries({5, 0x30000007, 8, 9});
    PageStatementOffset() = -1;
    // The RegSet before the label keeps the statement's offset from being 0.
    Run("RegSet 100, 1\n:here\nIHistRewind " + std::to_string(c.page));
    EXPECT_EQ(History().count, c.count);
    EXPECT_EQ(MessagePage().currentPage, c.currentPage);
    // The offset is that of the IHistRewind statement itself, as an instruction index times 8
    // bytes, and it is set whether or not the page was found.
    EXPECT_EQ(PageStatementOffset(), FindLabel(ScriptRun().scriptSlot, "here", false) * 8);
  }
}

// ISelSet records on the newest entry; ISelStart in a replay compares with
// the entry at the display cursor.
TEST_F(HistoryTest, TheChoiceCommandsSeeTheHistory) {
  SetPages({{5, 1, 0, 0}, {6, 1, 0, 0}});
  SetEntries({5, 0x30000006});
  Run("ISelSet 3");
  EXPECT_EQ(History().choices[1], 3);
  EXPECT_EQ(History().choices[0], 255);
  // Choice 3 sets bit 3, 1 << 3 = 0x8, under page number 6 without the kind of its entry.
  EXPECT_EQ(ChoiceBits(6), 0x8u);

  struct Case {
    int32_t choice;
    int32_t palette;
  };
  // The entry at cursor 1 holds choice 3 from the ISelSet above. Choice 1 differs and gets the
  // unchosen palette; choice 3 matches and leaves the replay palette in place.
  const Case cases[] = {{1, kPaletteReplayUnchosen}, {3, kPaletteReplay}};
  for (const Case& c : cases) {
    // Set again each time, as the first case changes it.
    ActiveTextPalette() = kPaletteReplay;
    Run("ISelStart " + std::to_string(c.choice) + ", 5", [] {
      History().displayCursor = 1;
      CloseReplayGate();
    });
    EXPECT_EQ(ActiveTextPalette(), c.palette) << c.choice;
  }
}

TEST_F(HistoryTest, TheRowsAreBoundByTheHistory) {
  for (const char* name : {"IHistReset", "IHistCntGet", "IHistGet", "IMsgDisp", "IHistRewind", "IHistChk"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
    // Taking the handlers away shows that the row had been bound and was not just missing from the
    // awaited ones.
    ResetCommandHandlers();
    EXPECT_TRUE(IsAwaitingHandler(row)) << name;
    // The reset reaches the other rows too, so the next name needs them bound again, this time by
    // the history alone.
    BindHistoryCommands();
  }
}

}  // namespace
}  // namespace emaki
