// The runner over the tables: step timing, chaining, hold and wrap, the
// finish and restart requests, the finish-at-once flags, every step kind's
// formulas (written out here from their description) and the targets that
// do not resolve.
#include "sim/motion_runner.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "scene/image_filters.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "sim/motion_snapshot.h"
#include "sim/motion_tables.h"

namespace emaki {
namespace {

constexpr int kTarget = 20;  // a target entry that names object 30
constexpr int kObject = 30;

class MotionRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMotionTables();
    ResetObjectTable();
    ResetGlobalSave();
    EditButtonMasks() = ButtonMasks{};
    ScriptRun().runModeFlags = 0;
    GlobalValues()[kValueAnimationLevel] = 1;
    AutoDBSetTarget(kTarget, kMotionTargetObject, kObject);
    ObjectRecord& o = *AllocObject(kObject);
    o[kPosX] = 500;
    o[kPosY] = 250;
    o[kPosZ] = 100;
    o[kDrawPriority] = 10;
  }
  void TearDown() override {
    ResetMotionTables();
    ResetObjectTable();
    ResetGlobalSave();
    EditButtonMasks() = ButtonMasks{};
    ScriptRun().runModeFlags = 0;
  }
  static void Def(int index, int32_t kind, uint32_t flags, std::initializer_list<int32_t> params = {}) {
    std::array<int32_t, kMotionDefParamCount> words{};
    words[0] = static_cast<int32_t>(flags);
    std::copy(params.begin(), params.end(), words.begin() + 1);
    AutoDBSetDef(index, kind, words);
  }
  // Definitions and their durations; the slot taken.
  static int Start(std::initializer_list<std::pair<int32_t, int32_t>> steps, int32_t target = kTarget) {
    MotionProgram program;
    MotionProgram durations{};
    program.fill(-1);
    size_t i = 0;
    for (auto [def, ticks] : steps) {
      program[i] = def;
      durations[i++] = ticks;
    }
    return AutoDBStartSlot(target, program, durations);
  }
  static void Tick() { AutoDBRunFrame(1, -1); }
  static MotionSlot& Slot(int s) { return MotionSlots()[static_cast<size_t>(s)]; }
  static bool Active(int s) { return (Slot(s).status & kMotionActive) != 0; }
  static ObjectRecord& Target() { return *GetObject(kObject); }
  static float Scale(int w) { return Target().Float(w); }
};

// The pseudo-3D move of focal length 100 toward (50, -20, 200, 30) from
// the object at (500, 250, 100, 10), scale 1: the target after tick t of R.
struct Projected {
  int32_t x, y, z, priority;
  float scale;
};
Projected Move3DAt(int t, int R) {
  const int64_t x0 = (500 - 400) * 100 / 100;
  const int64_t y0 = (250 - 300) * 100 / 100;
  const int64_t z0 = 100;
  const int64_t p0 = 10;
  const auto mix = [&](int64_t start, int64_t end) { return static_cast<int32_t>(((R - t) * start + t * end) / R); };
  const int32_t x = mix(x0, 50), y = mix(y0, -20), z = mix(z0, 200), p = mix(p0, 30);
  return {x * 100 / z + 400, y * 100 / z + 300, z, p, 100.0f * (100.0f * 1.0f / 100.0f) / static_cast<float>(z)};
}

void ExpectAt(const ObjectRecord& o, const Projected& p, const std::string& why) {
  EXPECT_EQ(o[kPosX], p.x) << why;
  EXPECT_EQ(o[kPosY], p.y) << why;
  EXPECT_EQ(o[kPosZ], p.z) << why;
  EXPECT_EQ(o[kDrawPriority], p.priority) << why;
  EXPECT_EQ(o.Float(kScaleX), p.scale) << why;
  EXPECT_EQ(o.Float(kScaleY), p.scale) << why;
}

constexpr int kMove = 100;
constexpr int kHide = 101;  // body picture 999: hides the target
constexpr int kSet = 102;
constexpr int kUnknown = 103;

TEST_F(MotionRunnerTest, ZeroLengthStepsAllRunInOneCallAndFreeTheSlot) {
  Def(kSet, kMotionSetCurrent, 0, {100, 1, 2, 3, 4});
  Def(kHide, kMotionBodyPicture, 0, {0, 0, 999});
  Def(kUnknown, 0x7777, kMotionDefHold);
  Target()[kVisible] = 1;
  const int s =
      Start({{kSet, 0}, {kUnknown, 0}, {kSet, 0}, {kUnknown, 5}, {kSet, 0}, {kSet, 0}, {kSet, 0}, {kHide, 0}});
  ASSERT_EQ(s, 0);
  Tick();
  EXPECT_FALSE(Active(s));
  EXPECT_EQ(Slot(s).status, 0u);
  EXPECT_EQ(Target()[kVisible], 0);
  EXPECT_EQ(Target()[kChanged], 1);
}

TEST_F(MotionRunnerTest, ATimedStepReachesItsEndInItsLastTickAndTheNextStepStartsThen) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  Def(kHide, kMotionBodyPicture, 0, {0, 0, 999});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  Target()[kVisible] = 1;
  const int s = Start({{kMove, 5}, {kHide, 0}});
  for (int t = 1; t <= 4; ++t) {
    Tick();
    ExpectAt(Target(), Move3DAt(t, 5), "tick " + std::to_string(t));
    EXPECT_EQ(Target()[kVisible], 1) << t;
    EXPECT_EQ(Slot(s).current[2], ((5 - t) * 100 + t * 200) / 5) << t;  // the current depth
  }
  Tick();
  ExpectAt(Target(), Move3DAt(5, 5), "tick 5");
  EXPECT_EQ(Target()[kPosX], 425);
  EXPECT_EQ(Target()[kVisible], 0);  // the next step ran in the same tick
  EXPECT_FALSE(Active(s));
}

TEST_F(MotionRunnerTest, HoldWithWrapRestartsFromTheCapturedStartEveryDuration) {
  Def(kMove, kMotionMove3D, kMotionDefHold | kMotionDefWrap, {100, 0, 50, -20, 200, 30});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  const int s = Start({{kMove, 10}});
  for (int tick = 1; tick <= 35; ++tick) {
    Tick();
    const int t = tick % 10 == 0 ? 10 : tick % 10;
    ExpectAt(Target(), Move3DAt(t, 10), "tick " + std::to_string(tick));
    ASSERT_TRUE(Active(s));
  }
}

TEST_F(MotionRunnerTest, HoldWithoutWrapGoesOnPastTheEnd) {
  Def(kMove, kMotionMove3D, kMotionDefHold, {100, 0, 50, -20, 200, 30});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  const int s = Start({{kMove, 10}});
  for (int tick = 1; tick <= 14; ++tick) Tick();
  ExpectAt(Target(), Move3DAt(14, 10), "tick 14");
  EXPECT_EQ(Slot(s).counter, 14);
  EXPECT_TRUE(Active(s));
}

TEST_F(MotionRunnerTest, FinishRequestsApplyTheEndValuesNextTick) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  Def(kMove + 10, kMotionMove3D, 0, {100, 0, -60, 40, 150, 7});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  // 0x100: this step only; the next one runs its course.
  int s = Start({{kMove, 20}, {kMove + 10, 20}});
  Tick();
  Tick();
  Slot(s).status |= 0x100;
  Tick();
  // Step 0 ended at its end values and step 1 took them as its start.
  EXPECT_EQ(Slot(s).step, 1);
  EXPECT_EQ(Slot(s).counter, 1);
  EXPECT_EQ(Slot(s).start, (std::array<int32_t, 4>{(425 - 400) * 200 / 100, (290 - 300) * 200 / 100, 200, 30}));
  EXPECT_EQ(Slot(s).status & 0x100, 0u);
  AutoDBStopSlot(s);

  // 0x400: every following step ends at once too, in the same call.
  AllocObject(kObject);
  ObjectRecord& o = Target();
  o[kPosX] = 500;
  o[kPosY] = 250;
  o[kPosZ] = 100;
  o[kDrawPriority] = 10;
  o.SetFloat(kScaleX, 1.0f);
  o.SetFloat(kScaleY, 1.0f);
  s = Start({{kMove, 20}, {kMove + 10, 20}});
  Tick();
  Slot(s).status |= kMotionFinishRequest;
  Tick();
  EXPECT_FALSE(Active(s));
  EXPECT_EQ(o[kPosZ], 150);
  EXPECT_EQ(o[kDrawPriority], 7);
  EXPECT_EQ(o[kPosX], -60 * 100 / 150 + 400);
  EXPECT_EQ(o[kPosY], 40 * 100 / 150 + 300);
}

TEST_F(MotionRunnerTest, FinishAtOnceFlags) {
  const struct {
    const char* why;
    uint32_t flags;
    uint32_t runMode;
    uint32_t pressed;
    int32_t animation;
    int endsAt;    // tick the step ends in; 0: not within 3
    int valuesAt;  // the counter its values are from in that tick
  } cases[] = {
      {"skip mode, values of t = 0", 0x2000000, 0x400, 0, 1, 1, 0},
      {"skip mode and jump to the end", 0x12000000, 0x400, 0, 1, 1, 5},
      {"no skip mode", 0x2000000, 0, 0, 1, 0, 0},
      {"a button pressed", 0x1000000, 0, 0x10, 1, 1, 0},
      {"animation level 0", 0x14000000, 0, 0, 0, 1, 5},
      {"animation level 1", 0x4000000, 0, 0, 1, 0, 0},
      {"flags without their condition", 0x7000000, 0x800, 0, 2, 0, 0},
  };
  Def(kHide, kMotionBodyPicture, 0, {0, 0, 999});
  for (const auto& c : cases) {
    SetUp();
    Def(kMove, kMotionMove3D, c.flags, {100, 0, 50, -20, 200, 30});
    Def(kHide, kMotionBodyPicture, 0, {0, 0, 999});
    Target().SetFloat(kScaleX, 1.0f);
    Target().SetFloat(kScaleY, 1.0f);
    Target()[kVisible] = 1;
    ScriptRun().runModeFlags = c.runMode;
    EditButtonMasks().words.pressed = c.pressed;
    GlobalValues()[kValueAnimationLevel] = c.animation;
    const int s = Start({{kMove, 5}, {kHide, 0}});
    Tick();
    if (c.endsAt == 1) {
      EXPECT_FALSE(Active(s)) << c.why;
      EXPECT_EQ(Target()[kVisible], 0) << c.why;
      if (c.valuesAt == 0) {
        EXPECT_EQ(Target()[kPosX], 500) << c.why;  // the captured start projected back
        EXPECT_EQ(Target()[kPosY], 250) << c.why;
        EXPECT_EQ(Target()[kPosZ], 100) << c.why;
      } else {
        ExpectAt(Target(), Move3DAt(5, 5), c.why);
      }
    } else {
      EXPECT_TRUE(Active(s)) << c.why;
      ExpectAt(Target(), Move3DAt(1, 5), c.why);
    }
  }
}

TEST_F(MotionRunnerTest, ARestartRequestStartsTheCounterAgainWithTheSameStart) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  const int s = Start({{kMove, 10}});
  for (int i = 0; i < 6; ++i) Tick();
  Slot(s).status |= 0x200;
  Tick();
  ExpectAt(Target(), Move3DAt(1, 10), "restarted");
  EXPECT_EQ(Slot(s).status & 0x200, 0u);
}

TEST_F(MotionRunnerTest, RefreshTakesNewStartValues) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  Target().SetFloat(kScaleX, 1.0f);
  Target().SetFloat(kScaleY, 1.0f);
  const int s = Start({{kMove, 10}});
  Tick();
  Tick();
  AutoDBRefresh();
  Tick();
  // X0 from where the target stood after tick 2.
  const Projected two = Move3DAt(2, 10);
  EXPECT_EQ(Slot(s).start[0], (two.x - 400) * two.z / 100);
  EXPECT_EQ(Slot(s).start[2], two.z);
}

// 0x2010 then 0x2011 toward (60, -30, 100, 20) through f = 100 from the
// target at (500, 250, 100, 10) around the centre (400, 300): start (100, -50).
class MoveToCurrentTest : public MotionRunnerTest {
 protected:
  void SetUp() override {
    MotionRunnerTest::SetUp();
    Def(kSet, kMotionSetCurrent, 0, {100, 60, -30, 100, 20});
    Target()[kWorkWords] = 400;
    Target()[kWorkWords + 1] = 300;
    Target().SetFloat(kScaleX, 1.0f);
    Target().SetFloat(kScaleY, 2.0f);
  }
  // The target after each of R ticks.
  std::vector<std::array<int32_t, 4>> Run(int32_t mode, int R, std::initializer_list<int32_t> more = {}) {
    std::vector<int32_t> params{mode};
    params.insert(params.end(), more.begin(), more.end());
    std::array<int32_t, kMotionDefParamCount> words{};
    std::copy(params.begin(), params.end(), words.begin() + 1);
    AutoDBSetDef(kMove, kMotionMoveToCurrent, words);
    ObjectRecord& o = Target();
    o[kPosX] = 500;
    o[kPosY] = 250;
    o[kPosZ] = 100;
    o[kDrawPriority] = 10;
    const int s = Start({{kSet, 0}, {kMove, R}});
    std::vector<std::array<int32_t, 4>> seen;
    for (int t = 1; t <= R; ++t) {
      Tick();
      seen.push_back({Target()[kPosX], Target()[kPosY], Target()[kPosZ], Target()[kDrawPriority]});
    }
    EXPECT_FALSE(Active(s));
    return seen;
  }
  static std::array<int32_t, 4> Shown(int64_t x, int64_t y, int64_t z, int64_t p) {
    return {static_cast<int32_t>(100 * x / z + 400), static_cast<int32_t>(100 * y / z + 300), static_cast<int32_t>(z),
            static_cast<int32_t>(p)};
  }
};

int32_t Ease(int64_t start, int64_t end, int t, int R) {
  const int64_t c = std::lround(std::cos(2 * std::numbers::pi * (t * 32768 / R) / 65536.0) * 65536);
  const int64_t w = (65537 - c) >> 1;
  return static_cast<int32_t>((end * w + start * (65536 - w) + 32768) >> 16);
}

TEST_F(MoveToCurrentTest, CosineEase) {
  const auto seen = Run(1, 4);
  for (int t = 1; t <= 4; ++t)
    EXPECT_EQ(seen[t - 1], Shown(Ease(100, 60, t, 4), Ease(-50, -30, t, 4), Ease(100, 100, t, 4), Ease(10, 20, t, 4)))
        << t;
  EXPECT_EQ(Target().Float(kScaleX), 1.0f);
  EXPECT_EQ(Target().Float(kScaleY), 2.0f);
}

TEST_F(MoveToCurrentTest, LinearRoundsByHalfTheDuration) {
  const auto seen = Run(0, 3);
  for (int t = 1; t <= 3; ++t) {
    const auto lin = [&](int64_t a, int64_t b) { return (a * (3 - t) + b * t + 1) / 3; };
    EXPECT_EQ(seen[t - 1], Shown(lin(100, 60), lin(-50, -30), lin(100, 100), lin(10, 20))) << t;
  }
}

TEST_F(MoveToCurrentTest, ArcAndBump) {
  const auto arc = Run(16, 4, {1, 1, 0});
  const double pi = std::numbers::pi;
  const double midX = 80, midY = -40;
  const double dx = 100 - midX, dy = -50 - midY;
  for (int t = 1; t <= 4; ++t) {
    const double a = t * pi / 4;
    const double k = std::sin(a) * 1.0;
    const auto x = static_cast<int32_t>(midX + std::cos(a) * dx - k * dy + 0.5);
    const auto y = static_cast<int32_t>(midY + std::cos(a) * dy + k * dx + 0.5);
    EXPECT_EQ(arc[t - 1], Shown(x, y, Ease(100, 100, t, 4), Ease(10, 20, t, 4))) << t;
  }
  // Start and end the same point: a bump of 40 toward direction 16384.
  Def(kSet, kMotionSetCurrent, 0, {100, 100, -50, 100, 10});
  const auto bump = Run(16, 2, {0, 0, 40, 16384});
  for (int t = 1; t <= 2; ++t) {
    const double d = std::sin(t * pi / 2) * 40;
    const double b = 16384 * pi / 32768;
    EXPECT_EQ(bump[t - 1], Shown(static_cast<int32_t>(100 - d * std::sin(b) + 0.5),
                                 static_cast<int32_t>(-50 + d * std::cos(b) + 0.5), 100, 10))
        << t;
  }
  EXPECT_EQ(bump[0][0], 100 * 60 / 100 + 400);
}

// The bulge P3 / P4 is a quotient of whole numbers: 1 / 2 is 0, so with P5
// of 0 the point runs straight from the start to the end; 5 / 2 is 2, twice
// the half circle's bulge.
TEST_F(MoveToCurrentTest, TheArcsRatioIsAWholeQuotient) {
  const double pi = std::numbers::pi;
  const double midX = 80, midY = -40;
  const double dx = 100 - midX, dy = -50 - midY;
  const struct {
    int32_t p3, p4;
    double ratio;
  } cases[] = {{1, 2, 0.0}, {5, 2, 2.0}, {-3, 2, -1.0}};
  for (const auto& c : cases) {
    const auto arc = Run(16, 4, {c.p3, c.p4, 0});
    for (int t = 1; t <= 4; ++t) {
      const double a = t * pi / 4;
      const double k = std::sin(a) * c.ratio;
      const auto x = static_cast<int32_t>(midX + std::cos(a) * dx - k * dy + 0.5);
      const auto y = static_cast<int32_t>(midY + std::cos(a) * dy + k * dx + 0.5);
      EXPECT_EQ(arc[t - 1], Shown(x, y, Ease(100, 100, t, 4), Ease(10, 20, t, 4))) << c.p3 << "/" << c.p4 << " " << t;
    }
  }
}

TEST_F(MoveToCurrentTest, ZeroDivisorsLeaveTheTargetAndTheStepEnds) {
  // Arc with P4 = 0.
  const auto arc = Run(16, 3, {1, 0, 0});
  for (const auto& v : arc) EXPECT_EQ(v, (std::array<int32_t, 4>{500, 250, 100, 10}));
  // Focal length 0.
  Def(kSet, kMotionSetCurrent, 0, {0, 60, -30, 100, 20});
  const auto flat = Run(1, 3);
  for (const auto& v : flat) EXPECT_EQ(v, (std::array<int32_t, 4>{500, 250, 100, 10}));
  // A depth below 1 makes the scale 0 and nothing else.
  Def(kSet, kMotionSetCurrent, 0, {100, 60, -30, 0, 20});
  Run(0, 1);
  EXPECT_EQ(Target()[kPosX], 500);
  EXPECT_EQ(Target().Float(kScaleX), 0.0f);
  EXPECT_EQ(Target().Float(kScaleY), 0.0f);
  // 0x1010 with focal length 0: the step still ends after its duration.
  Def(kMove + 1, kMotionMove3D, 0, {0, 0, 50, -20, 200, 30});
  const int s = Start({{kMove + 1, 2}});
  Tick();
  EXPECT_TRUE(Active(s));
  Tick();
  EXPECT_FALSE(Active(s));
  EXPECT_EQ(Target()[kPosX], 500);
}

TEST_F(MotionRunnerTest, UnknownKindsEndInTheTickTheyRun) {
  Def(kUnknown, 0x3333, kMotionDefHold);
  const int s = Start({{kUnknown, 50}});
  Tick();
  EXPECT_FALSE(Active(s));
}

TEST_F(MotionRunnerTest, TargetsThatDoNotResolveHoldTheirSlot) {
  Def(kSet, kMotionSetCurrent, 0, {1, 2, 3, 4, 5});
  const struct {
    const char* why;
    int32_t kind;
    int32_t index;
    bool runs;
  } cases[] = {
      {"a missing object", kMotionTargetObject, 31, false},
      {"the main context is no display object", kMotionTargetObject, 1500, false},
      {"registers with room for the words", kMotionTargetRegisters, 4965, true},
      {"registers without it", kMotionTargetRegisters, 4966, false},
      {"negative registers", kMotionTargetRegisters, -1, false},
      {"an object's locals", kMotionTargetLocals, kObject, true},
      {"locals of a missing object", kMotionTargetLocals, 31, false},
      {"another kind", 5, kObject, false},
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    AutoDBSetTarget(7, c.kind, c.index);
    const int s = Start({{kSet, 0}}, 7);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(Active(s), !c.runs) << c.why;
    if (!c.runs) {
      EXPECT_EQ(Slot(s).status, kMotionStartStatus & ~kMotionResolve) << c.why;
    }
  }
  // A missing object that appears resolves only when asked to.
  ResetMotionTables();
  AutoDBSetTarget(7, kMotionTargetObject, 31);
  const int s = Start({{kSet, 0}}, 7);
  Tick();
  AllocObject(31);
  Tick();
  EXPECT_TRUE(Active(s));
  AutoDBRefresh();
  Tick();
  EXPECT_FALSE(Active(s));
}

TEST_F(MotionRunnerTest, AnObjectFreedAfterItResolvedHoldsTheSlot) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  const int s = Start({{kMove, 10}});
  Tick();
  FreeObject(kObject);
  Tick();
  EXPECT_EQ(Slot(s).counter, 1);
  AllocObject(kObject);  // a new record at the index: written again, no stale reference
  Tick();
  EXPECT_EQ(Slot(s).counter, 2);
  EXPECT_EQ(Target()[kChanged], 1);
}

TEST_F(MotionRunnerTest, ARegisterTargetTakesTheWordsAsRegisters) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  AutoDBSetTarget(7, kMotionTargetRegisters, 1000);
  SetRegister(1000 + kPosX, 400);
  SetRegister(1000 + kPosY, 300);
  SetRegister(1000 + kPosZ, 100);
  Start({{kMove, 2}}, 7);
  Tick();
  Tick();
  EXPECT_EQ(GetRegister(1000 + kPosX), 50 * 100 / 200 + 400);
  EXPECT_EQ(GetRegister(1000 + kPosZ), 200);
  EXPECT_EQ(GetRegister(1000 + kDrawPriority), 30);
  EXPECT_EQ(GetRegister(1000 + kChanged), 1);
}

TEST_F(MotionRunnerTest, SlotsOutsideTheTablesAreFreedWhenTheyResolve) {
  Def(kSet, kMotionSetCurrent, 0, {});
  for (auto damage : {+[](MotionSlot& m) { m.target = 1000; }, +[](MotionSlot& m) { m.program[0] = 10000; },
                      +[](MotionSlot& m) { m.step = 8; }, +[](MotionSlot& m) { m.step = -1; }}) {
    const int s = Start({{kSet, 5}});
    damage(Slot(s));
    Tick();
    EXPECT_FALSE(Active(s));
  }
}

TEST_F(MotionRunnerTest, MarkForResolveSetsOnlyTheResolveBitOfActiveSlots) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  const int s = Start({{kMove, 10}});
  Tick();
  ASSERT_EQ(Slot(s).status & (kMotionResolve | kMotionCapture), 0u);
  MarkMotionSlotsForResolve();
  EXPECT_EQ(Slot(s).status & (kMotionResolve | kMotionCapture), kMotionResolve);
  EXPECT_EQ(Slot(s + 1).status, 0u);
  // A restored slot's references are new: the target it names now.
  AutoDBSetTarget(kTarget, kMotionTargetObject, 31);
  ObjectRecord& other = *AllocObject(31);
  Tick();
  EXPECT_EQ(other[kChanged], 1);
  EXPECT_EQ(Slot(s).counter, 2);
}

TEST_F(MotionRunnerTest, ASingleSlotRunsAlone) {
  Def(kSet, kMotionSetCurrent, 0, {});
  const int a = Start({{kSet, 0}});
  const int b = Start({{kSet, 0}});
  AutoDBRunFrame(0, b);
  EXPECT_TRUE(Active(a));
  EXPECT_FALSE(Active(b));
  AutoDBRunFrame(0, 20);
  EXPECT_TRUE(Active(a));
}

TEST_F(MotionRunnerTest, SetCurrentStoresTheFiveValues) {
  Def(kSet, kMotionSetCurrent, 0, {7, 8, 9, 10, 11});
  Def(kMove, kMotionMove3D, kMotionDefHold, {100});
  const int s = Start({{kSet, 0}, {kMove, 10}});
  Tick();
  // The move keeps its current values in 28 to 31; 32 stays as set.
  EXPECT_EQ(Slot(s).current[4], 11);
}

// A slot restored on a target past the kept ones waits for the script to
// set it; asked to end its step meanwhile, it ends it without writing.
TEST_F(MotionRunnerTest, ARestoredSlotWaitingForItsTargetEndsItsStepWhenAsked) {
  constexpr int32_t kLate = 60;
  const struct {
    const char* why;
    uint32_t flags;
    uint32_t status;  // or'ed in after the restore
    int32_t animationLevel;
    int32_t step;  // after the tick; -1: the slot freed
  } cases[] = {
      {"nothing asked", 0, 0, 1, 0},
      {"the done bit", 0, kMotionStepDone, 1, 1},
      {"a step finish request", 0, kMotionStepFinishRequest, 1, 1},
      // It stays for the next step, which ends in the same tick.
      {"a program finish request", 0, kMotionFinishRequest, 1, -1},
      // The restore ends a holding step once; the request ends none.
      {"a finish request on a holding step", kMotionDefHold, kMotionStepFinishRequest, 1, 1},
      {"no animation with its flag", kMotionDefEndOnNoAnimation, 0, 0, -1},
      {"no animation without it", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    for (const bool newProcess : {true, false}) {
      ResetMotionTables();
      Def(kMove, kMotionMove3D, c.flags, {100, 0, 50, -20, 200, 30});
      AutoDBSetTarget(kLate, kMotionTargetObject, kObject);
      const int s = Start({{kMove, 1000}, {kMove, 1000}}, kLate);
      Tick();
      std::array<uint8_t, kMotionSnapshotSize> saved{};
      SaveMotionSnapshot(saved.data());
      if (newProcess) ResetMotionTables();
      // The definition is set again (the script's start-up does it), the
      // target is not.
      Def(kMove, kMotionMove3D, c.flags, {100, 0, 50, -20, 200, 30});
      RestoreMotionSnapshot(saved.data());
      if (!newProcess) {
        // In the same process the target the script set is still there, as
        // in the play restored from: the slot plays on at once.
        EXPECT_FALSE(MotionSlotAwaitsTarget(s)) << c.why;
        continue;
      }
      ASSERT_TRUE(MotionSlotAwaitsTarget(s)) << c.why;
      Target()[kPosX] = 500;
      Target()[kChanged] = 0;
      FinishRestoredMotions();
      GlobalValues()[kValueAnimationLevel] = c.animationLevel;
      Slot(s).status |= c.status;
      Tick();
      EXPECT_EQ(Active(s), c.step >= 0) << c.why;
      if (c.step < 0) {
        EXPECT_EQ(Target()[kPosX], 500) << c.why;
        GlobalValues()[kValueAnimationLevel] = 1;
        continue;
      }
      EXPECT_EQ(Slot(s).step, c.step) << c.why << " new process " << newProcess;
      EXPECT_EQ(Slot(s).status & kMotionStepDone, 0u) << c.why;
      EXPECT_TRUE(MotionSlotAwaitsTarget(s)) << c.why;
      EXPECT_EQ(Target()[kPosX], 500) << c.why;
      EXPECT_EQ(Target()[kChanged], 0) << c.why;
      // Once the script sets the target, the slot plays on from its step.
      AutoDBSetTarget(kLate, kMotionTargetObject, kObject);
      Tick();
      EXPECT_FALSE(MotionSlotAwaitsTarget(s)) << c.why;
      EXPECT_EQ(Target()[kChanged], 1) << c.why;
      GlobalValues()[kValueAnimationLevel] = 1;
    }
  }
  // The last step ended frees the slot.
  ResetMotionTables();
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  AutoDBSetTarget(kLate, kMotionTargetObject, kObject);
  const int s = Start({{kMove, 1000}}, kLate);
  Tick();
  std::array<uint8_t, kMotionSnapshotSize> saved{};
  SaveMotionSnapshot(saved.data());
  ResetMotionTables();
  RestoreMotionSnapshot(saved.data());
  FinishRestoredMotions();
  Slot(s).status |= kMotionStepDone;
  Tick();
  EXPECT_FALSE(Active(s));
}

// An object freed after it resolved holds the slot the same way.
TEST_F(MotionRunnerTest, ASlotWhoseObjectWasFreedEndsItsStepWhenAsked) {
  Def(kMove, kMotionMove3D, 0, {100, 0, 50, -20, 200, 30});
  const int s = Start({{kMove, 10}});
  Tick();
  FreeObject(kObject);
  Slot(s).status |= kMotionStepDone;
  Tick();
  EXPECT_FALSE(Active(s));
}

}  // namespace
}  // namespace emaki
