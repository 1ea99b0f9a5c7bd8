// IMsgDisp: a past page's own code run again in replay mode, its text typed
// at once into the replay window while lasting commands do nothing.
#include <filesystem>
#include <functional>
#include <string>

#include "history_fixture.h"
#include "script/command_table.h"
#include "script/script_threads.h"
#include "text/message_test_util.h"

namespace emaki {
namespace {

using test::MessageTest;

// あいうえおかきく: eight full-width characters, two units each.
const std::string kEight = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad";

// Page 7 of kind 3 in the registered script pg.qbs: the text goes to
// object 9, which only a replay redirects; a page mode change and a report
// of the replay follow.
const std::string kPageScript =
    ":p\nRegSet 90, 1\nIPageStart 7, 0x3000\n{9 " + kEight + "}\nIGblPageMode 0x55\nIHistChk 120\nRegSet 121, 1\n";

class ReplayTest : public MessageTest {
 protected:
  void SetUp() override {
    MessageTest::SetUp();
    test::ClearHistoryTables();
    BindRunModeCommands();
    test::InstallHistoryHooks();
    MessagePage().charWaitSettings = {16, 16};
    runner.AddScript("pg", kPageScript);
    RegisterFile(0, "pg.qbs");
    BuildPageTable();
  }
  void TearDown() override {
    test::ClearHistoryTables();
    ClearHooks<ChoiceHistoryHooks>();
    MessageTest::TearDown();
  }

  // The main script replays with the IMsgDisp operands, then marks 111.
  bool StartReplay(const std::string& operands) {
    return Start("MsgKeySts 0xFF, 0\nIMsgDisp " + operands + "\n:back\nRegSet 111, 1");
  }
  // Bytes from the code start to the statement after IMsgDisp.
  static int32_t BackOffset() {
    const ScriptSlot* main = GetScriptSlot(FindScriptSlot(-1, "main.qbs"));
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == "IMsgDisp") row = r;
    for (size_t i = 0; main && i < main->script.code.size(); ++i)
      if (main->script.code[i].IsCommand() && main->script.code[i].index == row) return static_cast<int32_t>(i + 1) * 8;
    return -1;
  }
};

TEST_F(ReplayTest, ThePageIsTypedAtOnceWithTheLastingCommandsGated) {
  ASSERT_EQ(PageFileId(7), 1);
  ASSERT_TRUE(StartReplay("7, 5"));
  runner.Tick();
  // With a text wait of one character a tick, a normal run would show none yet.
  EXPECT_EQ(Window().lineChars, 16);
  EXPECT_EQ(runner.Reg(90), 0);   // the page's code starts at its IPageStart
  EXPECT_EQ(runner.Reg(120), 1);  // IHistChk inside the replayed page
  EXPECT_EQ(runner.Reg(121), 1);
  EXPECT_EQ(runner.Reg(111), 0);  // IPageEnd brings it back, not this
  EXPECT_EQ(GlobalPageMode(), 0);

  EXPECT_EQ(ScriptRun().runModeFlags & kRunModeReplay, kRunModeReplay);
  EXPECT_EQ(ScriptRun().replayObject, kMainContextObject);
  EXPECT_EQ(ScriptRun().replayTargetPage, -1);
  EXPECT_EQ(MessagePage().replayWindowObject, 5);
  EXPECT_EQ(MessagePage().replayPageKind, 3);
  EXPECT_EQ(MessageKeyTable().state, 0x33u);
  EXPECT_EQ(ActiveTextPalette(), kPaletteReplay);
  EXPECT_EQ(ScriptRun().scriptSlot, FindScriptSlot(-1, "pg.qbs"));
  EXPECT_EQ(GetObject(kMainContextObject)->ScriptName(), "pg");

  const CallStack& stack = CallStackAt(kMainCallStack);
  ASSERT_EQ(stack.depth, 1);
  EXPECT_STREQ(stack.frames[0].scriptName.data(), "main.qbs");
  EXPECT_EQ(stack.frames[0].returnOffset, BackOffset());
}

TEST_F(ReplayTest, TheTargetStepAndTheFlagsOperandChooseColoursAndKind) {
  struct Case {
    const char* operands;
    int32_t palette;
    int32_t kind;
    int atStepOne;  // IsReplayAtTarget once a continuation page is reached
  };
  const Case cases[] = {
      {"7, 5, 0", kPaletteReplayAtTarget, 3, 0},
      {"7, 5, 1", kPaletteReplay, 3, 1},
      {"7, 5, -1, 0x5000", kPaletteReplay, 5, 0},
      {"7, 5, 0, 0x0FFF", kPaletteReplayAtTarget, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operands);
    SetUp();
    ASSERT_TRUE(StartReplay(c.operands));
    runner.Tick();
    EXPECT_EQ(ActiveTextPalette(), c.palette);
    EXPECT_EQ(MessagePage().replayPageKind, c.kind);
    EXPECT_EQ(Window().lineChars, 16);
    History().replayStep = 1;
    ScriptRun().objectIndex = kMainContextObject;
    EXPECT_EQ(IsReplayAtTarget(), c.atStepOne);
    TearDown();
  }
}

// A page that cannot be shown: outside the table nothing happens at all;
// unregistered or unloadable takes back its frame and goes on after
// IMsgDisp; a full call stack stops the scripts.
TEST_F(ReplayTest, APageThatCannotBeShown) {
  struct Case {
    const char* why;
    const char* operands;
    std::function<void(const std::string& gameDir)> prepare;  // after the set-up
    int depth;
    bool goesOn;
  };
  const Case cases[] = {
      {"page past the table", "26000, 5", [](const std::string&) {}, 0, true},
      {"negative page", "-3, 5", [](const std::string&) {}, 0, true},
      {"page of no file", "8, 5", [](const std::string&) {}, 0, true},
      {"file no longer registered", "7, 5", [](const std::string&) { UnregisterFiles(1); }, 0, true},
      {"script gone", "7, 5",
       [](const std::string& dir) {
         std::filesystem::remove(dir + "/Script/pg.qbs");
         std::filesystem::remove(dir + "/ScrBin/pg.qbx");
       },
       0, true},
      {"call stack full", "7, 5", [](const std::string&) { CallStackAt(kMainCallStack).depth = 32; }, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    c.prepare(runner.dir.path());
    ASSERT_TRUE(StartReplay(c.operands));
    const int stopped = runner.Tick();
    EXPECT_EQ(CallStackAt(kMainCallStack).depth, c.depth);
    EXPECT_EQ(runner.Reg(111), c.goesOn ? 1 : 0);
    EXPECT_EQ(stopped, c.goesOn ? 0 : 1);
    EXPECT_EQ(ScriptRun().runModeFlags & kRunModeReplay, 0u);
    EXPECT_EQ(Window().lineChars, 0);
    EXPECT_EQ(MessageKeyTable().state, 0xFFu);
    if (c.goesOn) {
      EXPECT_TRUE(runner.boxes.empty());
    } else {
      ASSERT_EQ(runner.boxes.size(), 1u);
      EXPECT_EQ(runner.boxes[0], "Call stack over.\n");
    }
    TearDown();
  }
}

}  // namespace
}  // namespace emaki
