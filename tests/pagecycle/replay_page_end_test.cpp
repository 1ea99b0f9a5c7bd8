// IPageEnd during a replay: on into the continuation pages with a record
// per step, then back to the caller of the replay.
#include <string>
#include <vector>

#include "pagecycle/page_cycle_fixture.h"
#include "services/choice_marks.h"

namespace emaki {
namespace {

using test::PageCycleTest;

// Page 7 and its continuation page 8 in rp.qbs, neither with a window 5.
const std::string kReplayedPages =
    ":p\nIPageStart 7, 0\nIPageEnd 9\nRegSet 130, 1\nIPageStart 8, 1\nIPageEnd 9\nRegSet 131, 1\n";

TEST_F(PageCycleTest, ReplayRunsIntoTheContinuationPageThenReturns) {
  StartMain("IMsgDisp 7, 5\nRegSet 111, 1");
  runner.AddScript("rp", kReplayedPages);
  RegisterFile(4, "rp.qbs");
  BuildPageTable();
  ASSERT_EQ(PageFlags(8) & 0x1, 0x1);
  SetEntries({7, 8});
  History().displayCursor = 0;
  Window0().penX = 30;
  Window0().penY = 50;
  LastVoice() = LastVoiceRecord{};
  runner.Tick();

  EXPECT_EQ(runner.Reg(130), 1);  // page 8's code ran in the replay
  EXPECT_EQ(runner.Reg(131), 0);  // but not what follows its end
  EXPECT_EQ(runner.Reg(111), 1);  // back after IMsgDisp in the same tick
  EXPECT_EQ(ScriptRun().runModeFlags & kRunModeReplay, 0u);
  EXPECT_EQ(ScriptRun().replayObject, -1);
  EXPECT_EQ(ActiveTextPalette(), kPaletteNormal);
  EXPECT_EQ(MessageKeyTable().state & 0xCCu, 0xCCu);
  EXPECT_EQ(History().replayStep, 1);
  EXPECT_EQ(MessagePage().currentPage, -1);  // the gated page starts opened nothing
  EXPECT_EQ(TestReadPage(7), 0);             // nor is anything marked read

  const auto& records = ReplayStepRecords();
  EXPECT_EQ(records[0].pens, (std::array<int32_t, 8>{}));
  EXPECT_EQ(records[1].pens, (std::array<int32_t, 8>{30, 50, 30, 50, 30, 50, 30, 50}));
  EXPECT_EQ(records[1].voice[0], -1);
  // MsgRect's page-end rectangles and MsgVoice's records are these.
  ASSERT_NE(MessageHooksTable().pageEndRect, nullptr);
  EXPECT_EQ(MessageHooksTable().pageEndRect(1, 1), records[1].pens.data() + 4);
  EXPECT_EQ(MessageHooksTable().pageEndRect(128, 0), nullptr);
  EXPECT_EQ(MessageHooksTable().pageEndRect(0, 2), nullptr);
  EXPECT_EQ(MessageHooksTable().voiceRecord(127), ReplayStepRecords()[127].voice.data());
  EXPECT_EQ(MessageHooksTable().voiceRecord(-1), nullptr);
  EXPECT_TRUE(runner.boxes.empty());
}

// The page's own start drops the latch, even in the replay.
TEST_F(PageCycleTest, AVoiceLatchedBeforeThePageIsNotItsStepsVoice) {
  StartMain("IMsgDisp 7, 5\nRegSet 111, 1");
  runner.AddScript("rp", kReplayedPages);
  RegisterFile(4, "rp.qbs");
  BuildPageTable();
  SetEntries({7});
  History().displayCursor = 0;
  LastVoice().words = {2, 14, 305, 80};
  LastVoice().recorded = 1;
  runner.Tick();
  EXPECT_EQ(LastVoice().recorded, 0);
  EXPECT_EQ(ReplayStepRecords()[0].voice[0], -1);
  EXPECT_EQ(runner.Reg(130), 0);  // no continuation page: straight back
  EXPECT_EQ(runner.Reg(111), 1);
}

TEST_F(PageCycleTest, ReplayEndWithAnEmptyCallStackStopsTheScripts) {
  StartMain("IPageEnd 0\nRegSet 100, 1");
  CloseReplayGate();
  EXPECT_EQ(runner.Tick(), 1);
  EXPECT_EQ(runner.boxes, (std::vector<std::string>{"Call stack under.\n"}));
  EXPECT_EQ(runner.Reg(100), 0);
}

}  // namespace
}  // namespace emaki
