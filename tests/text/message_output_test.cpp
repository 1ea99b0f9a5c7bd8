// The typewriter of MsgOut and the wait sequences, as scripts run tick by
// tick: characters per tick, hurrying, \t, \tk and the page wait \p.
#include <gtest/gtest.h>

#include "message_test_util.h"

namespace emaki {
namespace {

using test::MessageTest;

// あいうえおかきく: eight full-width characters, two units each.
const std::string kEight = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad";

TEST_F(MessageTest, TextWaitTypesCharactersPerTick) {
  struct Case {
    int32_t waitMs;
    std::vector<int32_t> unitsAfterTick;
  };
  const Case cases[] = {
      // The first tick collects the wait; then one character a tick.
      {16, {0, 2, 4, 6, 8}},
      // 16 ms collects three 5 ms characters, the remainder carried (1, 2, 3
      // ms), so the third tick types three again and the fourth the last two.
      {5, {0, 6, 12, 16, 16}},
      // Two ticks a character.
      {32, {0, 0, 2, 2, 4}},
      // No wait: everything in the first run.
      {0, {16, 16}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waitMs);
    SetUp();
    MessagePage().charWaitSettings = {c.waitMs, c.waitMs};
    ASSERT_TRUE(Start("{5 " + kEight + "}"));
    runner.Tick();  // the set-up block and the first run of the message
    for (size_t i = 0; i < c.unitsAfterTick.size(); ++i) {
      EXPECT_EQ(Window().lineChars, c.unitsAfterTick[i]) << "tick " << i;
      runner.Tick();
    }
    TearDown();
  }
}

TEST_F(MessageTest, HurryKeyWritesTheRestAtOnce) {
  MessagePage().charWaitSettings = {16, 16};
  ASSERT_TRUE(Start("{5 " + kEight + "}"));
  runner.RunTicks(3);
  EXPECT_EQ(Window().lineChars, 4);
  Press(kButtonDecide);  // mask 1 is 0xA010
  runner.Tick();
  EXPECT_EQ(Window().lineChars, 16);
  EXPECT_EQ(Window().penX, 16 * 12);
}

TEST_F(MessageTest, NoWaitAndSkipModeShowTextAtOnce) {
  MessagePage().charWaitSettings = {16, 16};
  ASSERT_TRUE(Start("{5 \\w" + kEight + "}"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().lineChars, 16);

  SetUp();
  MessagePage().charWaitSettings = {16, 16};
  ScriptRun().runModeFlags |= kRunSkipping;
  ASSERT_TRUE(Start("{5 " + kEight + "}"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().lineChars, 16);
  ScriptRun().runModeFlags = 0;
}

TEST_F(MessageTest, TickWaitsLastTheirTicks) {
  struct Case {
    const char* body;
    uint32_t held;
    int ticksWaiting;  // ticks after the first before the register is set
  };
  const Case cases[] = {
      {"{5 \\t 3;}", 0, 3},
      {"{5 \\t 0;}", 0, 0},
      {"{5 \\t 1;}", 0, 1},
      // 101 ticks' worth at 16 a tick.
      {"{5 \\tk 100;}", 0x20, 6},
      // 4 a tick: 26 runs.
      {"{5 \\tk 100;}", 0x10, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SetUp();
    ASSERT_TRUE(Start(c.body));
    Hold(c.held);
    runner.Tick();
    int waited = 0;
    while (!Finished() && waited < 200) {
      runner.Tick();
      ++waited;
    }
    EXPECT_EQ(waited, c.ticksWaiting);
    TearDown();
  }
}

TEST_F(MessageTest, PageWaitNeedsAFreshPress) {
  ASSERT_TRUE(Start("{5 " + kEight + "\\p}"));
  runner.RunTicks(3);
  EXPECT_FALSE(Finished());
  EXPECT_EQ(Window().waitStarted, 1);
  int32_t x = 0, y = 0, kind = -1;
  EXPECT_EQ(FirstWaitingMark(&x, &y, &kind), 1);
  Press(kButtonDecide);
  runner.Tick();
  EXPECT_TRUE(Finished());
  EXPECT_EQ(Window().waitStarted, 0);
  EXPECT_EQ(FirstWaitingMark(&x, &y, &kind), 0);
}

TEST_F(MessageTest, PageWaitIgnoresAKeyHeldFromBefore) {
  ASSERT_TRUE(Start("{5 \\p}"));
  Press(kButtonDecide);
  runner.RunTicks(4);
  EXPECT_FALSE(Finished());
  EXPECT_EQ(Window().waitKeyHeld, 1);
  Press(0);
  runner.Tick();
  EXPECT_FALSE(Finished());
  EXPECT_EQ(Window().waitKeyHeld, 0);
  Press(kButtonDecide);
  runner.Tick();
  EXPECT_TRUE(Finished());
}

TEST_F(MessageTest, PageWaitPassesInSkipFastAndReplay) {
  struct Case {
    const char* why;
    uint32_t runMode;
    int32_t fast;
  };
  const Case cases[] = {{"skip", kRunSkipping, 0}, {"fast", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    ScriptRun().runModeFlags = c.runMode;
    MessagePage().fastModeFlag = c.fast;
    ASSERT_TRUE(Start("{5 \\p}"));
    runner.RunTicks(2);
    EXPECT_TRUE(Finished());
    EXPECT_EQ(Window().waitStarted, 0);
    ScriptRun().runModeFlags = 0;
    TearDown();
  }
}

TEST_F(MessageTest, PageWaitMarkFollowsTheWaitPosRule) {
  ObjectRecord* o = GetObject(test::kTextObject);
  (*o)[kPosX] = 100;
  (*o)[kPosY] = 400;
  // x: 7 + pen x + object x; y: only the value 50.
  ASSERT_TRUE(Start("{5 \\WaitPos(0x06, 7, 50)" + kEight.substr(0, 4) + "\\p}"));
  runner.RunTicks(3);
  int32_t x = 0, y = 0, kind = -1;
  ASSERT_EQ(FirstWaitingMark(&x, &y, &kind), 1);
  EXPECT_EQ(x, 7 + 48 + 100);
  EXPECT_EQ(y, 50);
  EXPECT_EQ(kind, 0);
}

TEST_F(MessageTest, EmptyStatementCompletesAtOnce) {
  MessagePage().charWaitSettings = {16, 16};
  ASSERT_TRUE(Start("{5 \\$ \"\";}"));
  runner.RunTicks(2);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(Window().lineChars, 0);
}

}  // namespace
}  // namespace emaki
