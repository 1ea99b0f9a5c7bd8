// Every step kind, finished early in every way a game can, and with its
// parameters, duration and counter at the edges of their ranges: the
// program goes on or ends as the runner says, nothing overflows (the
// sanitizer build aborts on any signed overflow), and no cross-fade leaves
// its picture or the overlays off behind.
#include <climits>
#include <functional>

#include "effects/effect_slots.h"
#include "scene/frame_words.h"
#include "scene/scene_script_fixture.h"
#include "services/global_save.h"
#include "services/run_modes.h"
#include "sim/motion_commands.h"
#include "sim/motion_runner.h"
#include "sim/motion_tables.h"

namespace emaki::test {
namespace {

constexpr int kObject = 30;
constexpr int kTarget = 7;
constexpr int kStepDef = 100;
constexpr int kNextDef = 101;  // a step of no kind that acts: the program's second

constexpr int32_t kKinds[] = {kMotionToneCurves,  kMotionMove3D,     kMotionCrossFade,     kMotionBodyPicture,
                              kMotionPartPicture, kMotionSetCurrent, kMotionMoveToCurrent, 0x7777};

class MotionEdges : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    ResetMotionTables();
    ResetEffectSlots();
    ResetGlobalSave();
    GlobalValues()[kValueAnimationLevel] = 1;
    BindMotionCommands();
  }
  void TearDown() override {
    ResetMotionTables();
    ResetEffectSlots();
    ResetGlobalSave();
    ScriptRun().runModeFlags = 0;
    SceneScriptTest::TearDown();
  }
  // Object 30 on a 4 x 4 surface, at `z`; the step `kind` with `flags` and
  // parameters `p` for `ticks`, then definition 101.
  static void Start(int32_t kind, int32_t flags, int32_t p, int32_t ticks, int32_t z = 100) {
    ResetMotionTables();
    FreeObject(kCrossFadeObject);
    FreeSurfaceSlot(kCrossFadeSurface);
    OverlayOffFlag() = 0;
    CreateSurfaceSlot(40, 4, 4, 0);
    ObjectRecord& o = *AllocObject(kObject);
    o[kSourceSurface] = 40;
    o[kPosZ] = z;
    o.SetFloat(kScaleX, 1.0f);
    o.SetFloat(kScaleY, 1.0f);
    std::array<int32_t, kMotionDefParamCount> words;
    words.fill(p);
    words[0] = flags;
    AutoDBSetDef(kStepDef, kind, words);
    words.fill(0);
    AutoDBSetDef(kNextDef, 0x7777, words);
    AutoDBSetTarget(kTarget, kMotionTargetObject, kObject);
    MotionProgram program;
    program.fill(-1);
    program[0] = kStepDef;
    program[1] = kNextDef;
    MotionProgram durations{};
    durations[0] = ticks;
    ASSERT_EQ(AutoDBStartSlot(kTarget, program, durations), 0);
  }
  static MotionSlot& Slot() { return MotionSlots()[0]; }
  static void ExpectNoFadeLeft(const char* when) {
    EXPECT_EQ(GetObject(kCrossFadeObject), nullptr) << when;
    EXPECT_EQ(SurfaceSlot(kCrossFadeSurface), nullptr) << when;
    EXPECT_EQ(OverlayOffFlag(), 0) << when;
  }
};

// The early finishes, each made after the step's first tick, then one tick
// of the runner: every kind has left its step (the program stands at its
// second step, or has ended), and no fade is left over.
TEST_F(MotionEdges, EveryKindFinishedEarlyInEveryWayLeavesItsStep) {
  struct Finish {
    const char* why;
    int32_t flags;                 // of the step's definition
    std::function<void()> finish;  // after the first tick
  };
  const Finish finishes[] = {
      {"done bit", 0, [] { Slot().status |= kMotionStepDone; }},
      {"done bit, jumping to the end", 0x10000000, [] { Slot().status |= kMotionStepDone; }},
      {"finish request", 0, [] { Slot().status |= kMotionStepFinishRequest; }},
      {"finish-all request", 0, [] { Slot().status |= kMotionFinishRequest; }},
      {"a key", 0x1000000, [] { EditButtonMasks().words.pressed = 0x10; }},
      {"skip mode", 0x2000000, [] { ScriptRun().runModeFlags |= kRunModeSkipRequested; }},
      {"animation level 0", 0x4000000, [] { GlobalValues()[kValueAnimationLevel] = 0; }},
      {"animation level 0, jumping to the end", 0x14000000, [] { GlobalValues()[kValueAnimationLevel] = 0; }},
      {"stop", 0, [] { AutoDBStopSlot(0); }},
      {"clear", 0, [] { AutoDBClear(); }},
      {"reset", 0, [] { AutoDBReset(); }},
  };
  for (const int32_t kind : kKinds) {
    for (const Finish& f : finishes) {
      SCOPED_TRACE(testing::Message() << std::hex << kind << " " << f.why);
      Start(kind, f.flags, 0, 50);
      AutoDBRunFrame(1, -1);
      if (kind == kMotionCrossFade) {
        ASSERT_NE(GetObject(kCrossFadeObject), nullptr);
      }
      // An instant kind is over in its first tick: nothing is left to finish.
      const bool timed = kind == kMotionMove3D || kind == kMotionCrossFade || kind == kMotionMoveToCurrent;
      if (!timed) {
        EXPECT_EQ(Slot().status, 0u);
        continue;
      }
      f.finish();
      AutoDBRunFrame(1, -1);
      EditButtonMasks().words.pressed = 0;
      ScriptRun().runModeFlags = 0;
      GlobalValues()[kValueAnimationLevel] = 1;
      // Stopped, or gone on to definition 101, which ends in the same call.
      EXPECT_EQ(Slot().status, 0u);
      ExpectNoFadeLeft(f.why);
      ASSERT_NE(GetObject(kObject), nullptr);
    }
  }
}

// Parameters, durations and a held counter at the ends of their ranges:
// each kind runs a few ticks without overflowing, and ends or holds as its
// flags say.
TEST_F(MotionEdges, EveryKindAtTheEdgesOfItsRanges) {
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
  const int32_t durations[] = {INT32_MIN, -1, 0, 1, 3, INT32_MAX};
  const int32_t depths[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
  for (const int32_t kind : kKinds) {
    for (const int32_t p : values) {
      for (const int32_t ticks : durations) {
        for (const int32_t z : depths) {
          SCOPED_TRACE(testing::Message()
                       << std::hex << kind << std::dec << " p " << p << " R " << ticks << " z " << z);
          Start(kind, 0, p, ticks, z);
          for (int tick = 0; tick < 3; ++tick) AutoDBRunFrame(1, -1);
          const bool ends = kind != kMotionMove3D && kind != kMotionCrossFade && kind != kMotionMoveToCurrent;
          if (ends || ticks <= 3) {
            EXPECT_EQ(Slot().status, 0u) << "over after three ticks";
          }
          if (Slot().status == 0) ExpectNoFadeLeft("at the end");
        }
      }
      // Held, with the counter at the end of its range: it wraps or goes on
      // without overflowing.
      for (const int32_t flags : {0x1, 0x3}) {
        SCOPED_TRACE(testing::Message() << std::hex << kind << " held " << flags << std::dec << " p " << p);
        Start(kind, flags, p, INT32_MAX);
        Slot().counter = INT32_MAX - 1;
        for (int tick = 0; tick < 3; ++tick) AutoDBRunFrame(1, -1);
        const bool timed = kind == kMotionMove3D || kind == kMotionCrossFade || kind == kMotionMoveToCurrent;
        if (timed) {
          EXPECT_NE(Slot().status & kMotionActive, 0u) << "a held step stays";
        }
        AutoDBStopSlot(0);
        ExpectNoFadeLeft("stopped");
      }
    }
  }
}

}  // namespace
}  // namespace emaki::test
