// The chip table, its emitters and particles, the five chip commands and the
// snapshot block.
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "render/effect_param_slots.h"
#include "scene/chips.h"
#include "scene/particle_camera.h"
#include "scene_script_fixture.h"
#include "script/fixed_math.h"
#include "script/random.h"

namespace emaki::test {
namespace {

// Drives the chip table directly and through its script commands, then reads back chip words,
// display objects and camera state. Emitters and particles share one table: an emitter is its own
// parent, a particle's parent word names its emitter, and StepChips advances them all. Most tests
// build an emitter that holds its particles still, so that one word at a time can be varied. Tests
// of random behaviour draw the expected values first, rewind the generator to the same seed and
// then step. The tables, camera and generator are global, so tests and loops over cases reset them
// before use.
constexpr int kImage = 40;  // 8 x 6: centred at (4, 3)
constexpr int32_t kScale = 65536;
constexpr int32_t kUnit = 256;  // one world unit in 24.8

class Chips : public SceneScriptTest {
 protected:
  // Seeding the generator here makes the draws repeat from run to run. If the picture surface
  // cannot be made, the fatal failure keeps the test body from running.
  void SetUp() override {
    SceneScriptTest::SetUp();
    ResetChips();
    ResetParticleCamera();
    ResetRandom();
    BindChipCommands();
    ASSERT_EQ(CreateSurfaceSlot(kImage, 8, 6, 0), 1);
  }
  void TearDown() override {
    ResetChips();
    ResetParticleCamera();
    SceneScriptTest::TearDown();
  }

  // Operation 0 of ChangeChipWord stores the value as it is.
  static void Set(int id, int word, int32_t value) { ChangeChipWord(id, word, value, 0); }
  static int32_t Word(int id, int word) { return ChipAt(id)[word]; }

  // A picture emitter whose particles start at `at` one per spawn and never
  // move: no spin, no speed, no jitter, a point for a spawn box.
  static int StillEmitter(int start, int stride, int end, std::array<int32_t, 3> at) {
    // Starts from the kind 0 preset and overrides what would move a particle. With equal minimum
    // and maximum the spawn box has no span, so the position comes out as exactly `at`, though the
    // draws still take place.
    const int e = CreateChipEmitter(0, start, stride, end, kImage, kScale);
    Set(e, kChipSpawnShape, 0);
    for (int i = 0; i < 3; ++i) {
      Set(e, kChipSpawnMin + i, at[static_cast<size_t>(i)]);
      Set(e, kChipSpawnMax + i, at[static_cast<size_t>(i)]);
    }
    // The unary plus turns the bare names into plain integers like the sums beside them, so that
    // the braced list has a single element type.
    for (int w : {+kChipPositionFlags, kChipVelocity + 1, +kChipRadialSpeed, kChipPositionJitter + 1,
                  +kChipAngularAcceleration, +kChipAngularVelocityJitter})
      Set(e, w, 0);
    Set(e, kChipPerSpawn, 1);
    return e;
  }
  // Live ids in order.
  static std::vector<int> LiveIds() {
    // Starts at 1 because id 0 is never handed out; FreeChip takes 0 to mean the whole table.
    std::vector<int> ids;
    for (int id = 1; id <= kChipLastId; ++id)
      if (IsChipLive(id)) ids.push_back(id);
    return ids;
  }
};

// 102 words of 4 bytes make the 408. Of the 4097 slots, ids 1 to 4096 can be given out, so the
// free hint starts at 1.
TEST_F(Chips, RecordsAreOneHundredAndTwoPlainWords) {
  static_assert(sizeof(ChipRecord) == 408);
  static_assert(kChipSlotCount == 4097 && kChipWordCount == 102 && kChipKindCount == 10);
  EXPECT_EQ(ChipFreeHint(), 1);
  EXPECT_EQ(ChipLiveCount(), 0);
  EXPECT_EQ(ChipModeWord(), 0);
}

// AllocChip(0) makes a chip that is its own parent; any other argument becomes the parent. Freeing
// 3 moves the hint back to 3, so the next chip fills that gap and the one after it goes on at 11.
// An object word of -1 means that none has been taken yet.
TEST_F(Chips, IdsAreTakenAndReusedLowestFirst) {
  ASSERT_EQ(AllocChip(0), 1);
  for (int id = 2; id <= 10; ++id) ASSERT_EQ(AllocChip(1), id);
  EXPECT_EQ(Word(1, kChipParent), 1);
  EXPECT_EQ(Word(5, kChipParent), 1);
  EXPECT_EQ(Word(5, kChipId), 5);
  EXPECT_EQ(Word(5, kChipObject), -1);
  EXPECT_EQ(ChipLiveCount(), 10);
  EXPECT_EQ(FreeChip(3), 1);
  EXPECT_EQ(ChipFreeHint(), 3);
  EXPECT_EQ(FreeChip(3), 0);  // already free
  EXPECT_EQ(AllocChip(1), 3);
  EXPECT_EQ(AllocChip(1), 11);
  for (int id : {-1, 4097, 5000}) EXPECT_EQ(FreeChip(id), 0) << id;
  EXPECT_EQ(ChipLiveCount(), 11);
}

// Nine steps at one particle a step give ids 2 to 10 beside the emitter. After the deletion the
// next spawn fills the gap at 3 instead of opening 11.
TEST_F(Chips, TheNextSpawnAfterADeletedParticleTakesItsId) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  ASSERT_EQ(e, 1);
  for (int i = 0; i < 9; ++i) StepChips();
  ASSERT_EQ(LiveIds(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Read before the deletion, since afterwards the record no longer tells which object the
  // particle had.
  const int32_t object = Word(3, kChipObject);
  ASSERT_NE(GetObject(object), nullptr);
  RunScript("ChipDel 3");
  EXPECT_FALSE(IsChipLive(3));
  EXPECT_EQ(GetObject(object), nullptr);  // a deleted particle frees its object
  StepChips();
  EXPECT_TRUE(IsChipLive(3));
  EXPECT_EQ(Word(3, kChipParent), e);
  EXPECT_FALSE(IsChipLive(11));
}

// Two emitters with three particles each make 8 chips, and freeing the first takes 4 of them. The
// loop over parents holds for the second emitter as well, because it is its own parent.
// FreeChip(0) empties the table and returns 0 once there is nothing left to free.
TEST_F(Chips, DeletingAnEmitterTakesItsParticlesAndNoOtherEmitters) {
  const int a = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  const int b = StillEmitter(200, 1, 300, {0, 0, 10 * kUnit});
  for (int i = 0; i < 3; ++i) StepChips();
  ASSERT_EQ(ChipLiveCount(), 8);
  EXPECT_EQ(FreeChip(a), 1);
  for (int id : LiveIds()) EXPECT_EQ(Word(id, kChipParent), b) << id;
  EXPECT_EQ(ChipLiveCount(), 4);
  for (int o = 100; o < 200; ++o) EXPECT_EQ(GetObject(o), nullptr) << o;
  EXPECT_NE(GetObject(200), nullptr);
  EXPECT_EQ(FreeChip(0), 1);
  EXPECT_EQ(ChipLiveCount(), 0);
  EXPECT_EQ(FreeChip(0), 0);
  EXPECT_EQ(ChipFreeHint(), 1);
}

// The counts include the emitter itself. With interval 3 the spawns fall on steps 3, 6 and 9,
// hence 1, 1, 2 for the first three steps.
TEST_F(Chips, AnEmitterSpawnsOnEveryIntervalthStep) {
  struct Case {
    int32_t interval;
    std::vector<int> liveAfterEachStep;
  };
  const Case cases[] = {
      {3, {1, 1, 2, 2, 2, 3, 3, 3, 4}}, {1, {2, 3, 4, 5, 6}}, {0, {2, 3, 4}},  // no interval: every step
  };
  for (const Case& c : cases) {
    ResetChips();
    // Clearing the objects as well lets each case begin with a wholly free range.
    ResetObjectTable();
    const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
    Set(e, kChipInterval, c.interval);
    for (size_t step = 0; step < c.liveAfterEachStep.size(); ++step) {
      StepChips();
      EXPECT_EQ(ChipLiveCount(), c.liveAfterEachStep[step]) << "interval " << c.interval << " step " << step + 1;
    }
  }
}

TEST_F(Chips, TheKillBoxIsInclusive) {
  const std::array<int32_t, 3> at{3 * kUnit, -2 * kUnit, 10 * kUnit};
  // Each bound set exactly onto the particle, then one past it.
  for (int bound = 0; bound < 6; ++bound) {
    ResetChips();
    ResetObjectTable();
    const int e = StillEmitter(100, 1, 200, at);
    // With the counter one short of the interval, the first step spawns and the next spawn is a
    // thousand steps away. That leaves particle 2 alone through the two steps that test the bound.
    Set(e, kChipInterval, 1000);
    Set(e, kChipCounter, 999);
    StepChips();
    ASSERT_TRUE(IsChipLive(2));
    // The six bounds lie as minimum and maximum per axis. Bound 3 is the maximum of axis 1, where
    // the particle sits at -512: set to -512 it survives, set to -513 it dies.
    const int axis = bound / 2;
    Set(2, kChipKillBox + bound, at[static_cast<size_t>(axis)]);
    StepChips();
    ASSERT_TRUE(IsChipLive(2)) << "on bound " << bound;
    EXPECT_EQ(Word(2, kChipPosition + axis), at[static_cast<size_t>(axis)]);
    const int32_t object = Word(2, kChipObject);
    Set(2, kChipKillBox + bound, at[static_cast<size_t>(axis)] + (bound % 2 == 0 ? 1 : -1));
    StepChips();
    EXPECT_FALSE(IsChipLive(2)) << "past bound " << bound;
    EXPECT_EQ(GetObject(object), nullptr);
  }
}

TEST_F(Chips, PicturesFadeOverTheLastQuarterOfDepthAndHideBeyond) {
  struct Case {
    int32_t depth;
    int32_t alpha;
    int32_t visible;
  };
  const Case cases[] = {
      {57344, 127, 1},     // 0.875: (8192 * 255) / 16384 = 127.5
      {49152, 255, 1},     // 0.75
      {0, 255, 1},         // the middle
      {-65536, 255, 1},    // behind
      {49153, 254, 1},     // just past 0.75
      {65536, 0, 1},       // 1.0 itself still shows, transparent
      {65537, 77, 0},      // above 1.0: hidden, alpha left
      {INT32_MAX, 77, 0},  // a saturated depth
  };
  // Past three quarters the alpha is (65536 - depth) * 255 / 16384, cut down to a whole number:
  // depth 49153 gives 16383 * 255 / 16384 = 254.98, so 254. The starting alpha of 77 shows that
  // hiding a picture leaves its alpha alone.
  for (const Case& c : cases) {
    ObjectRecord o;
    o[kAlpha] = 77;
    o[kVisible] = 1;
    ChipDepthFade(o, c.depth);
    EXPECT_EQ(o[kAlpha], c.alpha) << c.depth;
    EXPECT_EQ(o[kVisible], c.visible) << c.depth;
  }
}

// A projection that sends every point to the unit vector (0, 0, z, w).
Matrix4 DepthOnlyProjection(float z) {
  // Only the row that the point's fourth component of 1 selects is filled, so x, y and z drop out.
  // For z = 0.875, w is about 0.484. The depth used is z itself: z / w would be about 1.8 and
  // would hide the picture.
  Matrix4 m;
  m.m[3][2] = z;
  m.m[3][3] = std::sqrt(1.0f - z * z);
  return m;
}

TEST_F(Chips, APictureProjectedAtSevenEighthsDepthGetsHalfAlpha) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  Set(e, kChipEmitterUpdateKind, 0);  // leave the camera to the test
  // With an identity view only the test's projection shapes the result. X and y come out as 0,
  // which is the screen centre, 400 and 300.
  CameraState().view = Matrix4{};
  for (int i = 0; i < 4; ++i) CameraState().view.m[i][i] = 1.0f;
  CameraState().projection = DepthOnlyProjection(0.875f);
  StepChips();
  const ObjectRecord& o = Object(Word(2, kChipObject));
  EXPECT_EQ(o[kVisible], 1);
  EXPECT_EQ(o[kAlpha], 127);
  EXPECT_EQ(o[kPosX], 400);
  EXPECT_EQ(o[kPosY], 300);
  // 70 + trunc(25 * 0.875) toward the front value 45.
  EXPECT_EQ(o[kPosZ], 70 + static_cast<int32_t>((45 - 70) * 0.875f));
}

TEST_F(Chips, AProjectionThatIsNotANumberHidesTheParticle) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  // The emitter must not update the camera, or the last step would replace the bad projection
  // before the particle is projected.
  Set(e, kChipEmitterUpdateKind, 0);
  StepChips();
  // Projecting a copy leaves the table's record as it was for the step at the end.
  ChipRecord copy = ChipAt(2);
  Matrix4 bad;
  for (auto& row : bad.m)
    for (float& v : row) v = std::numeric_limits<float>::quiet_NaN();
  CameraState().projection = bad;
  ObjectRecord& o = Object(Word(2, kChipObject));
  o[kPosX] = 123;
  EXPECT_EQ(ProjectChipObjects(copy), INT32_MAX);
  EXPECT_EQ(o[kVisible], 0);
  EXPECT_EQ(o[kPosX], 123);  // nothing else written
  StepChips();
  EXPECT_EQ(o[kVisible], 0);
}

// A range in which no object exists gives kChipNoDepth, which a caller can tell from a real depth.
// Once object 0 exists the wide range yields a depth, while the main context object, whose number
// also lies inside that range, must keep its words.
TEST_F(Chips, ProjectionOfARecordWithoutObjectsSaysSo) {
  ChipRecord r;
  r[kChipRangeStart] = 100;
  r[kChipRangeEnd] = 110;
  EXPECT_EQ(ProjectChipObjects(r), kChipNoDepth);
  // Ranges reaching past the display objects place none of the others.
  r[kChipRangeStart] = -5;
  r[kChipRangeEnd] = 99999;
  if (!GetObject(kMainContextObject)) AllocObject(kMainContextObject);
  const ObjectRecord before = *GetObject(kMainContextObject);
  AllocObject(0);
  EXPECT_NE(ProjectChipObjects(r), kChipNoDepth);
  EXPECT_EQ(GetObject(kMainContextObject)->words, before.words);
}

TEST_F(Chips, ChipPrmAppliesTheWordOperationsOrCopiesTheWord) {
  RunScript("ChipAlloc 100, 0, 200, 1, 300, 40, 65536");
  ASSERT_EQ(Reg(100), 1);
  struct Case {
    const char* script;
    int word;
    int32_t expected;
  };
  // The rows build on each other and their order matters: word 57 runs 6, 4, 14, 42, -10, -2.
  // Operation 19 divides towards zero, so 42 / -4 is -10, and operation 35 divides as unsigned, so
  // 0xFFFFFFFE / 2 is 0x7FFFFFFF. The last three rows name a target that is refused and look at
  // word 3 of chip 1 to show it unchanged.
  const Case cases[] = {
      {"ChipPrm 1, 57, 30, 255", 57, 6},                                           // copied into register 30, unchanged
      {"ChipPrm 1, 57, 2, 17", 57, 4},                                             // subtract
      {"ChipPrm 1, 57, 10, 16", 57, 14},                                           // add
      {"ChipPrm 1, 57, 3, 18", 57, 42},                                            // multiply
      {"ChipPrm 1, 57, -4, 19", 57, -10},       {"ChipPrm 1, 57, 4, 20", 57, -2},  // signed remainder
      {"ChipPrm 1, 57, 0, 19", 57, -2},                                            // by zero: unchanged
      {"ChipPrm 1, 57, 2, 35", 57, 0x7FFFFFFF}, {"ChipPrm 1, 3, 0xF0, 0", 3, 0xF0}, {"ChipPrm 1, 3, 0x0F, 1", 3, 0xFF},
      {"ChipPrm 1, 3, 0x11, 2", 3, 0xEE},       {"ChipPrm 1, 3, 0x0F, 3", 3, 0x0E}, {"ChipPrm 1, 3, 0xFF, 4", 3, 0xF1},
      {"ChipPrm 1, 102, 5, 0", 3, 0xF1},  // past the record: nothing
      {"ChipPrm 2, 3, 5, 0", 3, 0xF1},    // a free id: nothing
      {"ChipPrm 4097, 3, 5, 0", 3, 0xF1},
  };
  for (const Case& c : cases) {
    RunScript(c.script);
    EXPECT_EQ(Word(1, c.word), c.expected) << c.script;
  }
  // When the last argument is not an operation, the third is a register number and the word is
  // copied out to it.
  EXPECT_EQ(Reg(30), 6);
  RunScript("ChipPrm 1, 5, 31, 99");  // not an operation either: a copy
  EXPECT_EQ(Reg(31), 2);
  EXPECT_EQ(Word(1, 5), 2);
}

// The script arguments are the result register, kind, range start, stride, range end, image and
// scale. Kinds 0 and 2 keep the image in word 95 and the scale in word 101; kind 1 leaves both at
// 0.
TEST_F(Chips, ChipAllocPresetsItsThreeKindsAndLeavesOthersBare) {
  struct Case {
    int32_t kind;
    std::vector<std::pair<int, int32_t>> words;
  };
  const Case cases[] = {
      {0, {{2, 1},      {3, 1},      {5, 2},      {6, 250},    {7, 2},         {8, 1},    {9, 2},      {15, 70},
           {18, 45},    {21, 95},    {22, -160},  {23, 960},   {24, -120},     {25, 720}, {26, -4608}, {27, 4608},
           {28, -4608}, {29, 1536},  {30, -4608}, {31, 4608},  {32, 0x101},    {33, 0},   {34, -1536}, {35, 0},
           {36, 3072},  {37, -1536}, {38, 3072},  {49, 768},   {55, 0x880048}, {57, 6},   {62, 4},     {64, 6},
           {79, 256},   {86, 256},   {95, 40},    {101, 65536}}},
      {1, {{2, 1},     {3, 1},      {5, 32},    {6, 100},    {7, 3},     {8, 1},     {9, 3},     {21, 90}, {26, -1536},
           {27, 1536}, {28, -4608}, {29, 1536}, {30, -1536}, {31, 1536}, {36, 1536}, {38, 1536}, {49, 0},  {55, 0},
           {57, 64},   {62, 0},     {64, 0},    {79, 0},     {86, 0},    {95, 0},    {101, 0}}},
      {2, {{5, 2},     {6, 400},   {7, 4},     {9, 4},     {21, 90},  {26, -4608},    {31, 4608},
           {34, 1536}, {36, 1536}, {37, 1536}, {38, 1536}, {49, 768}, {55, 0x880048}, {57, -8},
           {62, 4},    {64, 4},    {79, 256},  {86, 256},  {95, 40},  {101, 65536}}},
  };
  for (const Case& c : cases) {
    ResetChips();
    RunScript("ChipAlloc 100, " + std::to_string(c.kind) + ", 200, 1, 300, 40, 65536");
    const int id = Reg(100);
    ASSERT_EQ(id, 1);
    EXPECT_EQ(Word(id, kChipRangeStart), 200);
    EXPECT_EQ(Word(id, kChipStride), 1);
    EXPECT_EQ(Word(id, kChipRangeEnd), 300);
    // Words are checked by number rather than by name, which pins the layout of the record along
    // with the preset values.
    for (auto [w, v] : c.words) EXPECT_EQ(Word(id, w), v) << "kind " << c.kind << " word " << w;
    for (int w : {14, 16, 17, 19, 20, 39, 43, 46, 53, 54, 58, 73, 74, 93, 94, 96, 97, 98, 99, 100})
      EXPECT_EQ(Word(id, w), 0) << "kind " << c.kind << " word " << w;
  }
  ResetChips();
  // A kind without a preset still takes a slot, but its range, image and scale arguments are not
  // stored. With only a register given the result is the same, so both records hold nothing but
  // id, parent and the -1 for no object.
  RunScript("ChipAlloc 100, 7, 200, 1, 300, 40, 65536\nChipAlloc 101");
  EXPECT_EQ(Reg(100), 1);
  EXPECT_EQ(Reg(101), 2);
  for (int id : {1, 2}) {
    for (int w = 0; w < kChipWordCount; ++w) {
      const int32_t expected = w == kChipId || w == kChipParent ? id : w == kChipObject ? -1 : 0;
      EXPECT_EQ(Word(id, w), expected) << id << " word " << w;
    }
  }
}

TEST_F(Chips, APresetEmitterResetsTheCameraAndBlanksTheBackPage) {
  // The page gets a colour first, so that a first pixel of 0 can only come from the command.
  FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
  RunScript("ChipAlloc 100, 0, 200, 1, 300, 40, 65536");
  const CameraStateRecord& c = CameraState();
  EXPECT_EQ(c.farPlane, 5000.0f);
  EXPECT_EQ(c.viewHalfSize, 1.0f);
  EXPECT_NEAR(c.projection.m[0][0], 1.0f, 1e-6f);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(SurfaceSlot(kDrawPageSlot)->pixels), 0u);
}

// With ids 1 to 4096 taken, the hint points one past the table. The 55 put in the register
// beforehand shows that the command writes its 0 instead of leaving the old value.
TEST_F(Chips, ATableFullOfChipsStoresZero) {
  for (int i = 1; i <= kChipLastId; ++i) ASSERT_EQ(AllocChip(0), i);
  EXPECT_EQ(ChipFreeHint(), 4097);
  SetRegister(100, 55);
  RunScript("ChipAlloc 100, 0, 200, 1, 300, 40, 65536");
  EXPECT_EQ(Reg(100), 0);
  EXPECT_EQ(AllocChip(0), 0);
}

// The search goes on from the emitter's cursor in strides and, past the end, starts once more from
// the range start. For the range -3, 3, 9 it steps from -1 to 2, then 5 and 8; 11 is past the end,
// so it begins again at -3, which cannot be used, and finds 0.
TEST_F(Chips, ObjectsStayInsideTheirRangeWhateverTheStride) {
  struct Case {
    int32_t start, stride, end;
    std::vector<int> taken;  // objects that exist before
    std::vector<int32_t> given;
  };
  const Case cases[] = {
      {100, 3, 110, {}, {100, 103, 106, 109, -1}},
      {100, 3, 110, {103}, {100, 106, 109, -1}},
      {100, 4, 109, {100}, {104, 108, -1}},
      {100, 1, 103, {101}, {100, 102, -1}},
      {0, 5, 1500, {}, {0, 5, 10}},
      {1495, 3, 1500, {}, {1495, 1498, -1}},
      // 1500 and above are never free: a range past the table still places
      // objects below 1500, and a full one ends even when its end is far.
      {1495, 3, 1501, {}, {1495, 1498, -1}},
      {1400, 1, 1600, {}, {1400, 1401, 1402}},
      {1497, 1, 1600, {1497, 1498}, {1499, -1}},
      {1497, 1, std::numeric_limits<int32_t>::max(), {1497, 1498, 1499}, {-1}},
      // Nor is an index below 0: the search starts at the cursor (-1 at
      // first, inside this range) and steps past it.
      {-3, 3, 9, {}, {2, 5, 8, 0}},
      {100, 0, 110, {}, {-1}},  // no stride
      {100, -2, 110, {}, {-1}},
      {110, 1, 100, {}, {-1}},  // empty
  };
  for (const Case& c : cases) {
    ResetChips();
    ResetObjectTable();
    for (int o : c.taken) AllocObject(o);
    // A bare chip has no range, so the three range words are written by hand.
    const int e = AllocChip(0);
    Set(e, kChipRangeStart, c.start);
    Set(e, kChipStride, c.stride);
    Set(e, kChipRangeEnd, c.end);
    std::vector<int32_t> given;
    for (size_t i = 0; i < c.given.size(); ++i) given.push_back(AllocChipObject(e));
    EXPECT_EQ(given, c.given) << c.start << ", " << c.stride << ", " << c.end;
  }
}

// 1499 is far outside 100 to 110, so the first object is 100 and the cursor then moves on by the
// stride to 102. Object 1499 itself is neither made nor touched.
TEST_F(Chips, ACursorPastTheRangeStartsOverAtItsStart) {
  const int e = AllocChip(0);
  Set(e, kChipRangeStart, 100);
  Set(e, kChipStride, 2);
  Set(e, kChipRangeEnd, 110);
  Set(e, kChipObject, 1499);
  EXPECT_EQ(AllocChipObject(e), 100);
  EXPECT_EQ(GetObject(1499), nullptr);
  EXPECT_EQ(AllocChipObject(e), 102);
}

// A particle's own range runs from its object for one stride, cut off at the emitter's end: the
// first covers 100 to 103, the last 109 to 110. Without the cut the last particle would also place
// objects 110 and 111, which are not the emitter's.
TEST_F(Chips, ParticlesPlaceTheirStrideOfObjectsButNeverPastTheRange) {
  const int e = StillEmitter(100, 3, 110, {0, 0, 10 * kUnit});
  for (int i = 0; i < 4; ++i) StepChips();
  const std::vector<int> ids = LiveIds();
  ASSERT_EQ(ids.size(), 5u);
  EXPECT_EQ(Word(ids.back(), kChipRangeStart), 109);
  EXPECT_EQ(Word(ids.back(), kChipRangeEnd), 110);
  EXPECT_EQ(Word(ids[1], kChipRangeEnd), 103);
  for (int o = 0; o < kMainContextObject; ++o) {
    if (!GetObject(o)) continue;
    EXPECT_TRUE(o == 100 || o == 103 || o == 106 || o == 109) << o;
  }
  // A particle's companions (its object + 1, + 2) follow it when they exist.
  AllocObject(101);
  AllocObject(102);
  StepChips();
  EXPECT_EQ(Object(101)[kPosX], Object(100)[kPosX]);
  EXPECT_EQ(Object(102)[kPosY], Object(100)[kPosY]);
  EXPECT_EQ(Object(102)[kVisible], 1);
  (void)e;
}

// The lowest ids are kept free for particles, so a new particle lies below
// its emitter and is not also updated in the pass that spawned it.
int EmitterAboveItsParticles(int32_t kind, int count) {
  // For a count of 4 the placeholders take ids 1 to 4 and the emitter gets 5. Freeing them reopens
  // the low ids, and one spawn fills them in order. A placeholder is its own parent, so freeing it
  // takes no other chip along.
  for (int i = 0; i < count; ++i) AllocChip(0);
  const int e = CreateChipEmitter(kind, 100, 1, 200, kImage, kScale);
  for (int i = 1; i <= count; ++i) FreeChip(i);
  ChangeChipWord(e, kChipPerSpawn, count, 0);
  return e;
}

TEST_F(Chips, ANewLineParticleStartsAsOnePoint) {
  const int e = EmitterAboveItsParticles(1, 4);
  StepChips();
  for (int id = 1; id <= 4; ++id) {
    ASSERT_TRUE(IsChipLive(id)) << id;
    EXPECT_EQ(Word(id, kChipParent), e);
    const ObjectRecord& o = Object(Word(id, kChipObject));
    EXPECT_EQ(o[kEffectKind], 7);
    EXPECT_EQ(o[kBlendMode], 0);
    const EffectParamSlot* p = EffectParamSlotAt(o[kEffectSlotNumber]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->params[1], 0xFFFFF);
    EXPECT_EQ(p->params[6], 1);
    EXPECT_EQ(p->params[7], 0);
    EXPECT_EQ(p->params[8], 0);
    // The five corner points are x and y pairs starting at these parameters. They all begin at the
    // object's position, so the line has no length until it moves.
    for (int x : {2, 4, 9, 11, 13}) {
      EXPECT_EQ(p->params[x], o[kPosX]) << "P" << x;
      EXPECT_EQ(p->params[x + 1], o[kPosY]) << "P" << x + 1;
    }
  }
  // Each step the newest point moves to the front and the others follow.
  const int32_t object = Word(1, kChipObject);
  const EffectParamSlot* p = EffectParamSlotAt(Object(object)[kEffectSlotNumber]);
  // The newest position goes to the front, so path[k] is where the particle was k steps ago. After
  // five steps there are six entries, one more than the line has points.
  std::vector<std::pair<int32_t, int32_t>> path{{Object(object)[kPosX], Object(object)[kPosY]}};
  for (int step = 0; step < 5 && IsChipLive(1); ++step) {
    StepChips();
    path.insert(path.begin(), {Object(object)[kPosX], Object(object)[kPosY]});
  }
  ASSERT_TRUE(IsChipLive(1));
  ASSERT_GE(path.size(), 6u);
  // If the particle had not moved, the order check below would pass whatever the order was.
  EXPECT_NE(path[0], path[5]);             // lines fall fast
  const int order[5] = {4, 13, 11, 9, 2};  // newest to oldest
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(p->params[order[k]], path[static_cast<size_t>(k)].first) << k;
    EXPECT_EQ(p->params[order[k] + 1], path[static_cast<size_t>(k)].second) << k;
  }
}

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// The particle's third angle is also its heading: x drifts with the cosine, z with the sine. A
// small product can shift down to 0 and then has no sign to compare, so zeros are skipped.
TEST_F(Chips, NewLineDriftFollowsItsHeading) {
  EmitterAboveItsParticles(1, 32);
  SetRandomState(20240611);
  StepChips();
  int signsSeen = 0;
  for (int id = 1; id <= 32; ++id) {
    ASSERT_TRUE(IsChipLive(id));
    const int32_t a = Word(id, kChipAngle + 2);
    const int32_t vx = Word(id, kChipVelocity), vz = Word(id, kChipVelocity + 2);
    if (vx != 0) {
      EXPECT_EQ(Sign(vx), Sign(CosFixed(a))) << id;
    }
    if (vz != 0) {
      EXPECT_EQ(Sign(vz), Sign(SinFixed(a))) << id;
    }
    // (Random(64) >> 3) is at most 7: the drift is at most 7 / 256 a step.
    EXPECT_LE(std::abs(vx), 7);
    EXPECT_LE(std::abs(vz), 7);
    // One bit for each direction of each axis; 15 means that both signs turned up on x and on z,
    // so the sign checks above were really exercised.
    signsSeen |= (vx < 0 ? 1 : 0) | (vz < 0 ? 2 : 0) | (vx > 0 ? 4 : 0) | (vz > 0 ? 8 : 0);
  }
  EXPECT_EQ(signsSeen, 15);
}

// A draw advances the generator, so the expected values must be drawn in the same order as the
// engine draws them. The circles draw two axes, then the angle, and the remaining axis last.
TEST_F(Chips, SpawnShapesDrawTheirRandomsInTheirOwnOrder) {
  const int32_t min[3] = {100, 200, 300};
  const int32_t span[3] = {1000, 2000, 3000};
  const auto r = [&](int axis) { return min[axis] + static_cast<int32_t>(Random(span[axis])); };
  const auto mul = [](int32_t a, int32_t f) { return static_cast<int32_t>((int64_t{a} * f) >> 16); };
  struct Case {
    int32_t shape;
    const char* what;
  };
  for (const Case c : {Case{0x111, "sphere"}, Case{0x211, "x-y circle"}, Case{0x110, "y-z circle"},
                       Case{0x101, "z-x circle"}, Case{0x000, "box"}, Case{0x1011, "x-y circle"}}) {
    ResetChips();
    ResetObjectTable();
    const int e = EmitterAboveItsParticles(0, 1);
    Set(e, kChipSpawnShape, c.shape);
    for (int i = 0; i < 3; ++i) {
      Set(e, kChipSpawnMin + i, min[i]);
      Set(e, kChipSpawnMax + i, min[i] + span[i]);
    }
    SetRandomState(0xC0FFEE);
    int32_t want[3];
    // The sphere has to be tested first, since its low byte is 0x11 as well. The next branch looks
    // at the low byte alone and so takes both 0x211 and 0x1011.
    if (c.shape == 0x111) {
      // Declarators in one statement are evaluated from left to right, so these calls draw in the
      // order written. As arguments of a single call their order would not be fixed.
      const int32_t x = r(0), y = r(1), z = r(2);
      const int32_t a = static_cast<int32_t>(Random(65536)), b = static_cast<int32_t>(Random(65536));
      want[0] = mul(mul(x, CosFixed(a)), CosFixed(b));
      want[1] = mul(y, SinFixed(a));
      want[2] = mul(z, SinFixed(b));
    } else if ((c.shape & 0xFF) == 0x11) {
      const int32_t x = r(0), y = r(1), a = static_cast<int32_t>(Random(65536));
      want[0] = mul(x, CosFixed(a));
      want[1] = mul(y, SinFixed(a));
      want[2] = r(2);
    } else if (c.shape == 0x110) {
      const int32_t y = r(1), z = r(2), a = static_cast<int32_t>(Random(65536));
      want[1] = mul(y, CosFixed(a));
      want[2] = mul(z, SinFixed(a));
      want[0] = r(0);
    } else if (c.shape == 0x101) {
      const int32_t z = r(2), x = r(0), a = static_cast<int32_t>(Random(65536));
      want[2] = mul(z, CosFixed(a));
      want[0] = mul(x, SinFixed(a));
      want[1] = r(1);
    } else {
      for (int i = 0; i < 3; ++i) want[i] = r(i);
    }
    // The state is kept here so that the roll can be drawn later from the point where the position
    // draws ended; then the generator is rewound for the engine's own run.
    const uint32_t after = RandomState();
    SetRandomState(0xC0FFEE);
    StepChips();
    ASSERT_TRUE(IsChipLive(1)) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Word(1, kChipPosition + i), want[i]) << c.what << " axis " << i;
    // Then the picture's roll, the one draw of its init.
    SetRandomState(after);
    EXPECT_EQ(Word(1, kChipAngle + 2), static_cast<int32_t>(Random(65536))) << c.what;
  }
}

TEST_F(Chips, NewFlutterDriftFollowsItsHeading) {
  // The draws of one flutter particle: the z-x circle r(z), r(x), its angle,
  // r(y) (a span of nothing, still one draw), then the heading, two speeds,
  // a new roll and the twinkle phase.
  for (uint32_t seed : {1u, 77u, 4242u, 99999u, 123456789u}) {
    ResetChips();
    ResetObjectTable();
    EmitterAboveItsParticles(2, 1);
    SetRandomState(seed);
    const int32_t rz = static_cast<int32_t>(Random(1536));
    const int32_t rx = static_cast<int32_t>(Random(1536));
    const int32_t circle = static_cast<int32_t>(Random(65536));
    // The call is needed although its result is 0: it moves the generator on, and without it the
    // heading and what follows would be drawn one place too early. The y span is nothing, so y
    // comes out as 1536 itself.
    EXPECT_EQ(Random(0), 0u);
    const int32_t heading = static_cast<int32_t>(Random(65536));
    const int64_t speedX = Random(8), speedZ = Random(8);
    const int32_t roll = static_cast<int32_t>(Random(65536));
    const int32_t twinkle = static_cast<int32_t>(Random(65536));
    SetRandomState(seed);
    StepChips();
    ASSERT_TRUE(IsChipLive(1));
    EXPECT_EQ(Word(1, kChipPosition + 2), static_cast<int32_t>((int64_t{rz} * CosFixed(circle)) >> 16));
    EXPECT_EQ(Word(1, kChipPosition), static_cast<int32_t>((int64_t{rx} * SinFixed(circle)) >> 16));
    EXPECT_EQ(Word(1, kChipPosition + 1), 1536);
    // The product is taken in 64 bits before the shift. A speed of 7 with a cosine of 65536 gives
    // 7 * 65536 * 2 >> 16 = 14, the largest drift a step.
    const int64_t vx = (speedX * CosFixed(heading) * 2) >> 16;
    const int64_t vz = (speedZ * SinFixed(heading) * 2) >> 16;
    EXPECT_EQ(Word(1, kChipVelocity), vx) << seed;
    EXPECT_EQ(Word(1, kChipVelocity + 2), vz) << seed;
    if (vx != 0) {
      EXPECT_EQ(Sign(vx), Sign(CosFixed(heading)));
    }
    if (vz != 0) {
      EXPECT_EQ(Sign(vz), Sign(SinFixed(heading)));
    }
    EXPECT_EQ(Word(1, kChipAngle + 2), roll);
    EXPECT_EQ(Word(1, kChipTwinkle), twinkle);
  }
}

TEST_F(Chips, FlutterTwinklesThroughItsAlpha) {
  EmitterAboveItsParticles(2, 1);
  StepChips();
  ASSERT_TRUE(IsChipLive(1));
  const int32_t object = Word(1, kChipObject);
  for (int step = 0; step < 20 && IsChipLive(1); ++step) {
    StepChips();
    if (!IsChipLive(1)) break;
    // The phase is read after the step, because the alpha comes from the phase that step leaves
    // behind. A sine of 0 gives 127, a sine of 65536 gives 128 + 127 = 255.
    const int32_t phase = Word(1, kChipTwinkle);
    EXPECT_EQ(Object(object)[kAlpha], ((int64_t{SinFixed(phase)} * 128) >> 16) + 127);
  }
}

TEST_F(Chips, ChipModeOneHidesEveryPlacedObject) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  RunScript("ChipMode 1");
  EXPECT_EQ(ChipModeWord(), 1);
  StepChips();
  const ObjectRecord& o = Object(Word(2, kChipObject));
  EXPECT_EQ(o[kVisible], 0);
  // The init pushes twice and its first update once more: three deep, no further.
  StepChips();
  // The first stack word is the depth; above it lie the saved values, oldest first: the 1 from
  // before the hiding, then a 0 pushed when the object was already hidden.
  EXPECT_EQ(o[kVisibilityStack], 3);
  EXPECT_EQ(o[kVisibilityStack + 1], 1);
  EXPECT_EQ(o[kVisibilityStack + 2], 0);
  RunScript("ChipMode 0");
  StepChips();
  EXPECT_EQ(o[kVisible], 1);
  (void)e;
}

TEST_F(Chips, KindsOutsideTheTableDoNothing) {
  struct Case {
    int word;
    int32_t kind;
    int liveAfter;
  };
  // An unknown spawn or init kind makes the spawn fail and leaves just the emitter. An unknown
  // update kind only skips the update, so the particle is still there. The negative and very large
  // kinds check that a kind is tested against both ends before it selects anything.
  const Case cases[] = {
      {kChipSpawnKind, 10, 1},
      {kChipSpawnKind, -1, 1},
      {kChipInitKind, 10, 1},
      {kChipInitKind, -7, 1},
      {kChipInitKind, 0, 1},
      {kChipEmitterUpdateKind, 5, 2},
      {kChipEmitterUpdateKind, -6, 2},
      {kChipParticleUpdateKind, 5, 2},
      {kChipParticleUpdateKind, 1000000, 2},
      {kChipEmitterUpdateKind, INT32_MAX, 2},
      {kChipParticleUpdateKind, INT32_MAX, 2},
  };
  for (const Case& c : cases) {
    ResetChips();
    ResetObjectTable();
    const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
    Set(e, c.word, c.kind);
    StepChips();
    EXPECT_EQ(ChipLiveCount(), c.liveAfter) << c.word << " = " << c.kind;
  }
}

// An init that spawns again nests until the table is full; the innermost
// spawn fails, and with it every one around it.
TEST_F(Chips, AnInitThatSpawnsAgainUnwindsWhenTheTableIsFull) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  // Init kind 1 is the one that spawns again. Afterwards the count, the hint and the object table
  // look as if the step had spawned nothing, so each level gave back its chip and its object.
  Set(e, kChipInitKind, 1);
  StepChips();
  EXPECT_EQ(ChipLiveCount(), 1);
  EXPECT_EQ(ChipFreeHint(), 2);
  for (int o = 0; o < kMainContextObject; ++o) EXPECT_EQ(GetObject(o), nullptr) << o;
}

// The first step's particle holds object 100. When the second spawn fails, its clean-up may give
// back only what that spawn took, so both the older particle and its object must remain.
TEST_F(Chips, AFailedSpawnLeavesTheObjectsOfOtherParticles) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  StepChips();
  ASSERT_NE(GetObject(100), nullptr);
  Set(e, kChipInitKind, 0);  // the no-op init fails every spawn
  StepChips();
  EXPECT_EQ(ChipLiveCount(), 2);
  EXPECT_NE(GetObject(100), nullptr);
}

TEST_F(Chips, AParentOutsideTheTableIsIgnored) {
  const int e = StillEmitter(100, 1, 200, {kUnit, kUnit, 10 * kUnit});
  StepChips();
  ASSERT_TRUE(IsChipLive(2));
  // The velocity would move the particle if it were updated, so unchanged words show that the step
  // passed it over.
  Set(2, kChipVelocity, 50);
  for (int32_t parent : {5000, 4097, INT32_MAX}) {
    Set(2, kChipParent, parent);
    const ChipRecord before = ChipAt(2);
    StepChips();
    EXPECT_EQ(ChipAt(2).words, before.words) << parent;
  }
  EXPECT_EQ(FreeChip(e), 1);
  EXPECT_TRUE(IsChipLive(2));  // not one of its particles any more
  EXPECT_EQ(FreeChip(2), 1);
}

// Five steps add five particles to the emitter; a count of zero or below steps nothing. Deleting
// the emitter empties the table, since the rest are its particles.
TEST_F(Chips, ChipUpdateStepsCountTimes) {
  const int e = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  RunScript("ChipUpdate 5\nChipUpdate 0\nChipUpdate -3");
  EXPECT_EQ(ChipLiveCount(), 6);
  RunScript("ChipDel " + std::to_string(e));
  EXPECT_EQ(ChipLiveCount(), 0);
}

TEST_F(Chips, AnEmitterPointsTheCameraAlongItsAngles) {
  struct Case {
    int32_t pitch, yaw, radius;
    float target[3];
  };
  const Case cases[] = {
      {0, 0, 768, {0.0f, 0.0f, 3.0f}},
      {16384, 0, 768, {0.0f, 3.0f, 0.0f}},
      {0, 16384, 512, {2.0f, 0.0f, 0.0f}},
      {-16384, 0, 256, {0.0f, -1.0f, 0.0f}},
  };
  // A full turn is 65536, so 16384 is a quarter: that much pitch turns the view from z to y, that
  // much yaw from z to x. The target is the position plus radius / 256 along that direction, and
  // the position's x of 256 adds the 1.0. The angle factor is 2 pi / 65536, turning the words into
  // radians.
  for (const Case& c : cases) {
    ChipRecord r;
    r[kChipPosition] = 256;
    r[kChipAngle] = c.pitch;
    r[kChipAngle + 1] = c.yaw;
    r[kChipRadius] = c.radius;
    EXPECT_EQ(FollowChipCamera(r), 1);
    const CameraStateRecord& s = CameraState();
    EXPECT_EQ(s.target[0], c.target[0] + 1.0f) << c.pitch << " " << c.yaw;
    EXPECT_EQ(s.target[1], c.target[1]);
    EXPECT_EQ(s.target[2], c.target[2]);
    EXPECT_EQ(s.distance, static_cast<float>(c.radius) / 256.0f);
    EXPECT_EQ(s.angles[0], static_cast<float>(c.pitch) * 0.0000958738f);
    EXPECT_EQ(s.angles[1], static_cast<float>(c.yaw) * 0.0000958738f);
  }
}

void PutWordLe(uint8_t* p, int word, int32_t v) {
  // Goes byte by byte, so the result does not depend on the host's byte order. The value is made
  // unsigned before the shift: -2 becomes FE FF FF FF.
  for (int b = 0; b < 4; ++b) p[4 * word + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
}

TEST_F(Chips, TheSnapshotBlockIsTheFirstEmitter) {
  std::array<uint8_t, kChipRecordBytes> block;
  // The filler proves that the block is cleared when there is no emitter, not merely left alone.
  block.fill(0xAA);
  RecordChipEmitter(block.data());
  EXPECT_EQ(block, (std::array<uint8_t, kChipRecordBytes>{}));
  AllocChip(0);
  const int a = StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
  ASSERT_EQ(a, 2);
  // This puts a particle at id 1, below its emitter at 2, with a second emitter at 3. The recorder
  // has to pass over chip 1, whose parent is not itself, and stop at 2.
  FreeChip(1);
  ASSERT_EQ(AllocChip(a), 1);  // a particle below it
  StillEmitter(200, 1, 300, {0, 0, 10 * kUnit});
  Set(a, kChipWarmUp, -2);
  Set(a, kChipImageScale, 0x01020304);
  RecordChipEmitter(block.data());
  for (int w = 0; w < kChipWordCount; ++w) {
    // The top byte is widened to unsigned before its shift, because a value of 0x80 or more would
    // not fit a signed int there.
    const int32_t v = static_cast<int32_t>(block[4 * w] | block[4 * w + 1] << 8 | block[4 * w + 2] << 16 |
                                           static_cast<uint32_t>(block[4 * w + 3]) << 24);
    EXPECT_EQ(v, Word(a, w)) << w;
  }
  EXPECT_EQ(block[4 * kChipImageScale], 0x04);
  EXPECT_EQ(block[4 * kChipImageScale + 3], 0x01);
}

TEST_F(Chips, ARestoredEmitterTakesANewIdAndWarmsUpAtMostTheCap) {
  struct Case {
    int32_t warmUp;
    int32_t steps;
  };
  const Case cases[] = {{7, 7}, {0, 0}, {-5, 0}, {1000, 1000}, {5000000, kChipWarmUpCap}};
  for (const Case& c : cases) {
    ResetChips();
    AllocChip(0);
    AllocChip(0);
    FreeChip(1);
    std::array<uint8_t, kChipRecordBytes> block{};
    // The recorded id of 33 must not survive: the emitter takes the lowest free id, 1, and is made
    // its own parent under that id, or it would count as a particle of chip 33.
    PutWordLe(block.data(), kChipId, 33);
    PutWordLe(block.data(), kChipParent, 33);
    PutWordLe(block.data(), kChipWarmUp, c.warmUp);
    // An interval that is never reached keeps the counter from starting over, so after the restore
    // it equals the number of warm-up steps: 7 for 7, none for -5, and the cap for 5000000.
    PutWordLe(block.data(), kChipInterval, INT32_MAX);  // the counter counts the steps
    PutWordLe(block.data(), kChipSpawnKind, 1);
    RestoreChipEmitter(block.data());
    ASSERT_TRUE(IsChipLive(1));
    EXPECT_EQ(Word(1, kChipId), 1);
    EXPECT_EQ(Word(1, kChipParent), 1);
    EXPECT_EQ(Word(1, kChipCounter), c.steps) << c.warmUp;
    EXPECT_EQ(Word(1, kChipInterval), INT32_MAX);
  }
}

// A parent word of 0 is enough for a restore, while a negative one means that there is no emitter.
// The zero record has no spawn kind that works, so five steps add nothing.
TEST_F(Chips, AnEmptyBlockRestoresAQuietEmitterThatFreesNoObject) {
  AllocObject(0);
  const std::array<uint8_t, kChipRecordBytes> block{};
  RestoreChipEmitter(block.data());
  ASSERT_TRUE(IsChipLive(1));
  EXPECT_EQ(Word(1, kChipObject), 0);  // the zero record's cursor
  for (int i = 0; i < 5; ++i) StepChips();
  EXPECT_EQ(ChipLiveCount(), 1);
  // Its cursor names object 0, which no particle of it owns.
  EXPECT_EQ(FreeChip(0), 1);
  EXPECT_NE(GetObject(0), nullptr);
  // A block whose parent word is negative restores nothing.
  std::array<uint8_t, kChipRecordBytes> none{};
  PutWordLe(none.data(), kChipParent, -1);
  RestoreChipEmitter(none.data());
  EXPECT_EQ(ChipLiveCount(), 0);
}

TEST_F(Chips, ASpawnCountPastTheTableStopsWhenItIsFull) {
  const int e = StillEmitter(0, 1, 1500, {0, 0, 10 * kUnit});
  // The spawn loop has to end at the first failure; run to the full count it would go on for two
  // billion tries.
  Set(e, kChipPerSpawn, INT32_MAX);
  StepChips();
  // 1500 objects: the rest of the spawns fail for want of one.
  EXPECT_EQ(ChipLiveCount(), 1501);
  // With no object needed, the table itself becomes the limit and the spawns go on up to the last
  // id.
  Set(e, kChipInitKind, 6);  // an init that needs no object
  Set(e, kChipParticleUpdateKind, 0);
  StepChips();
  EXPECT_EQ(ChipLiveCount(), kChipLastId);
  EXPECT_EQ(ChipFreeHint(), 4097);
}

// Everything a chip command could touch: the table, the mode word, the
// result register, the objects of the emitters' ranges and the back page.
struct ChipWorld {
  std::vector<std::array<int32_t, kChipWordCount>> records;
  std::vector<bool> live;
  int32_t mode = 0;
  int freeHint = 0;
  int32_t result = 0;
  std::vector<bool> objects;
  uint32_t pagePixel = 0;
  float farPlane = 0;  // a preset emitter resets the camera
  // The defaulted comparison covers each member, so a field added here joins the gate test once
  // TakeChipWorld fills it.
  bool operator==(const ChipWorld&) const = default;
};

ChipWorld TakeChipWorld() {
  ChipWorld w;
  // Slot 0 is copied too, so a stray write to the id that is never handed out would also show.
  for (int id = 0; id <= kChipLastId; ++id) {
    w.records.push_back(ChipAt(id).words);
    w.live.push_back(IsChipLive(id));
  }
  w.mode = ChipModeWord();
  w.freeHint = ChipFreeHint();
  w.result = GetRegister(100);
  for (int o = 100; o < 400; ++o) w.objects.push_back(GetObject(o) != nullptr);
  w.pagePixel = *reinterpret_cast<const uint32_t*>(SurfaceSlot(kDrawPageSlot)->pixels);
  w.farPlane = CameraState().farPlane;
  return w;
}

// Puts the run mode back however the test ends.
struct RunModeGuard {
  // A destructor runs even when a failed ASSERT leaves the test early; otherwise the replay flags
  // would carry over into the next test.
  ~RunModeGuard() {
    ScriptRun().runModeFlags = 0;
    ScriptRun().replayObject = -1;
  }
};

// While a page of the running object replays, the five commands do nothing
// (the line after them still runs); outside it, or while another object
// replays, each does its work.
TEST_F(Chips, TheReplayGateStopsEveryChipCommand) {
  RunModeGuard guard;
  struct Case {
    const char* script;
    std::function<void(const ChipWorld& before)> acted;
  };
  // The setup leaves emitter 1 with particles 2 and 3, and the expected ids and counts rest on
  // that: a new emitter becomes 4, and three more steps bring the count to 6.
  const Case cases[] = {
      {"ChipMode 1", [](const ChipWorld&) { EXPECT_EQ(ChipModeWord(), 1); }},
      {"ChipAlloc 100, 0, 300, 1, 400, 40, 65536",
       [](const ChipWorld&) {
         EXPECT_EQ(GetRegister(100), 4);  // emitter 1 and its particles 2 and 3 come first
         EXPECT_TRUE(IsChipLive(4));
         EXPECT_EQ(ChipAt(4)[kChipRangeStart], 300);
         EXPECT_EQ(*reinterpret_cast<const uint32_t*>(SurfaceSlot(kDrawPageSlot)->pixels), 0u);
       }},
      {"ChipPrm 1, 57, 10, 16", [](const ChipWorld& before) { EXPECT_EQ(ChipAt(1)[57], before.records[1][57] + 10); }},
      {"ChipDel 2",
       [](const ChipWorld&) {
         EXPECT_FALSE(IsChipLive(2));
         EXPECT_TRUE(IsChipLive(3));
       }},
      {"ChipUpdate 3",
       [](const ChipWorld&) {
         EXPECT_EQ(ChipLiveCount(), 6);  // three steps, one new particle each
       }},
  };
  enum class Mode { kReplayOfThisObject, kReplayOfAnother, kNoReplay };
  for (const Case& c : cases) {
    for (Mode mode : {Mode::kReplayOfThisObject, Mode::kReplayOfAnother, Mode::kNoReplay}) {
      SCOPED_TRACE(std::string(c.script) + " mode " + std::to_string(static_cast<int>(mode)));
      ResetChips();
      ResetObjectTable();
      ResetParticleCamera();
      StillEmitter(100, 1, 200, {0, 0, 10 * kUnit});
      StepChips();
      StepChips();
      ASSERT_EQ(LiveIds(), (std::vector<int>{1, 2, 3}));
      // The register mark, the page colour and the camera values are set before the picture is
      // taken, so that a command which slips past the gate changes at least one recorded field.
      SetRegister(100, 55);
      SetRegister(1, 0);
      FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
      const ChipWorld before = TakeChipWorld();
      ScriptRun().runModeFlags = mode == Mode::kNoReplay ? 0 : kRunModeReplay;
      // The script runs on the main context object, so only a replay naming that object closes the
      // gate.
      ScriptRun().replayObject = mode == Mode::kReplayOfAnother ? kMainContextObject - 1 : kMainContextObject;
      RunScript(std::string(c.script) + "\n@1 = 1");
      ScriptRun().runModeFlags = 0;
      ScriptRun().replayObject = -1;
      // The line appended to the script must run in all three modes: a gated command is skipped,
      // but the script goes on.
      EXPECT_EQ(Reg(1), 1);
      if (mode == Mode::kReplayOfThisObject) {
        EXPECT_TRUE(TakeChipWorld() == before);
      } else {
        // The difference also shows that the recorded state can see what this command does;
        // without that, the equality in the gated mode would prove nothing.
        EXPECT_FALSE(TakeChipWorld() == before);
        c.acted(before);
      }
    }
  }
}

}  // namespace
}  // namespace emaki::test
