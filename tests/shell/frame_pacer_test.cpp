#include "shell/frame_pacer.h"

#include <gtest/gtest.h>

#include "display/display.h"
#include "script/register_file.h"
#include "services/run_modes.h"

namespace emaki {
namespace {

class PacerTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetFramePacer();
    ResetRegisterFile();
    FastModeFlag() = 0;
  }
};

// One frame after `elapsedMs` since the last, from an empty ring.
TEST_F(PacerTest, TicksOfOneFrame) {
  struct Case {
    bool fast;
    int32_t elapsedMs;
    int ticks;          // -1: no frame yet
    int32_t carriedMs;  // the ring after the frame
    const char* why;
  };
  const Case cases[] = {
      {false, 16, 1, 0, "on time"},
      {false, 17, 1, 1, "1 ms late is kept"},
      {false, 31, 1, 15, "still below a period"},
      {false, 32, 2, 0, "(16 + 8) / 16 = 1 whole period"},
      {false, 100, 6, 4, "84 late: (84 + 8) / 16 = 5, remainder 4"},
      {false, 200, 8, -8, "184 late: 12 + 1 capped at 8; the rounding overshoots by 8"},
      {true, 8, 1, 0, "fast mode: 8 ms period"},
      {true, 100, 13, -4, "92 late: (92 + 8) / 8 = 12, 96 taken"},
      {true, 200, 26, -8, "192 late: (192 + 8) / 8 = 25"},
      {true, 300, 32, -4, "292 late: 37 + 1 capped at 8 x 4"},
      {false, 15, -1, 0, "not due"},
      {true, 7, -1, 0, "not due in fast mode"},
  };
  for (const Case& c : cases) {
    Reset();
    FastModeFlag() = c.fast ? 1 : 0;
    Pacer().lastFrameTime = 1000;
    int32_t sleep = -1;
    EXPECT_EQ(PaceFrame(1000 + c.elapsedMs, &sleep), c.ticks) << c.why;
    int32_t ring = 0;
    for (int32_t entry : Pacer().lateness) ring += entry;
    EXPECT_EQ(ring, c.carriedMs) << c.why;
    EXPECT_EQ(WaitVerticalBlank(), c.fast ? 0 : 1) << c.why;
  }
}

TEST_F(PacerTest, SleepsTheRestOfThePeriodLessOneMs) {
  const int32_t cases[][2] = {{0, 15}, {5, 10}, {14, 1}, {15, 0}};
  for (const auto& c : cases) {
    Reset();
    int32_t sleep = -1;
    EXPECT_EQ(PaceFrame(c[0], &sleep), -1);
    EXPECT_EQ(sleep, c[1]) << c[0];
  }
}

TEST_F(PacerTest, RegisterVetoesFastMode) {
  FastModeFlag() = 1;
  SetRegister(150, 1);
  EXPECT_FALSE(FastModeActive());
  EXPECT_EQ(PaceFrame(8, nullptr), -1);
  EXPECT_EQ(PaceFrame(16, nullptr), 1);
  SetRegister(150, 0);
  EXPECT_TRUE(FastModeActive());
}

TEST_F(PacerTest, EarlyRingRunsNoTick) {
  // The frame's own entry is 0; the seven others sum to the given value.
  const int32_t cases[][2] = {{-15, 1}, {-16, 0}, {-21, 0}};
  for (const auto& c : cases) {
    Reset();
    Pacer().lateness = {0, c[0], 0, 0, 0, 0, 0, 0};
    Pacer().ringIndex = 0;
    EXPECT_EQ(PaceFrame(16, nullptr), c[1]) << c[0];
    EXPECT_EQ(Pacer().ringIndex, 1);
  }
}

TEST_F(PacerTest, LogicBoundFrameRunsExactlyOne) {
  struct Case {
    int lastTicks;
    int32_t logicMs;
    int32_t renderMs;
    int32_t elapsedMs;
    int ticks;
  };
  const Case cases[] = {
      {2, 10, 4, 100, 1},  // 5 ms a tick of logic against 4 of drawing
      {2, 10, 5, 100, 6},  // equal: catching up still helps
      {0, 50, 0, 100, 6},  // no tick last frame: nothing measured
      {1, 20, 3, 16, 1},   // on time anyway
  };
  for (const Case& c : cases) {
    Reset();
    Pacer().lastTicks = c.lastTicks;
    Pacer().lastLogicMs = c.logicMs;
    Pacer().lastRenderMs = c.renderMs;
    EXPECT_EQ(PaceFrame(c.elapsedMs, nullptr), c.ticks) << c.lastTicks << " " << c.logicMs << " " << c.renderMs;
  }
  // Also where the ring would have given no tick.
  Reset();
  Pacer().lateness = {0, -40, 0, 0, 0, 0, 0, 0};
  Pacer().lastTicks = 1;
  Pacer().lastLogicMs = 9;
  Pacer().lastRenderMs = 2;
  EXPECT_EQ(PaceFrame(16, nullptr), 1);
}

TEST_F(PacerTest, RemainderCarriesIntoTheNextFrames) {
  // 100 ms stall then on-time frames: the 4 ms left stays in the ring.
  EXPECT_EQ(PaceFrame(100, nullptr), 6);
  EXPECT_EQ(PaceFrame(116, nullptr), 1);
  EXPECT_EQ(Pacer().ringSum, 4);
  // 12 more late: 4 + 12 = 16 reaches a period, (16 + 8) / 16 = 1.
  EXPECT_EQ(PaceFrame(144, nullptr), 2);
  EXPECT_EQ(Pacer().ringSum, 16);
}

TEST_F(PacerTest, SkipResetForgetsTheLateness) {
  Pacer().lateness = {5, 5, 5, 0, 0, 0, 0, 0};
  Pacer().ringIndex = 3;
  SkipReset();
  for (int32_t entry : Pacer().lateness) EXPECT_EQ(entry, 0);
  EXPECT_EQ(Pacer().ringIndex, 0);
  EXPECT_EQ(Pacer().ringSum, 0);
}

TEST_F(PacerTest, SkipCapFromTheConfiguration) {
  Pacer().skipCap = 4;
  EXPECT_EQ(PaceFrame(200, nullptr), 4);
  Reset();
  Pacer().skipCap = 16;
  EXPECT_EQ(PaceFrame(200, nullptr), 13);
}

}  // namespace
}  // namespace emaki
