// The step kinds that load, composite and filter pictures and the
// cross-fade, on the null display: the body picture placed by "ch_pos",
// the part picture placed by the file registry, the tone curves, two
// slots fading at once, and the shown frames of a fade against a blend
// computed here.
#include <png.h>

#include "effects/effect_slots.h"
#include "scene/image_filters.h"
#include "scene/scene_script_fixture.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/thumbnails.h"
#include "sim/free_db.h"
#include "sim/motion_commands.h"
#include "sim/motion_runner.h"
#include "sim/motion_tables.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

// Writes opaque rows from the 0xAARRGGBB words that pixel returns: bits 16 to 23 go out first
// because PNG rows are in R, G, B order. Alpha is dropped, so a picture read back compares equal
// to its generator only when the generator gives alpha 255, as the four below do.
Bytes RgbPng(int width, int height, uint32_t (*pixel)(int, int)) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      row.insert(row.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

// The casts wrap at 256, which is harmless because files and expected pages are built from the
// same function: x = 799 gives blue 31, and at y = 599 the green is 599 + 266 = 865, stored as 97.
uint32_t Background(int x, int y) { return Bgra(static_cast<uint8_t>(x), static_cast<uint8_t>(y + x / 3), 90, 255); }
uint32_t PoseA(int x, int y) { return Bgra(200, static_cast<uint8_t>(2 * x), static_cast<uint8_t>(3 * y), 255); }
// Differs from PoseA over the stand size, so a swapped pose shows. Blue wraps here too: x = 99
// gives 297, stored as 41.
uint32_t PoseB(int x, int y) { return Bgra(static_cast<uint8_t>(3 * x), 50, static_cast<uint8_t>(255 - 2 * y), 255); }
uint32_t Red(int, int) { return Bgra(0, 0, 255, 255); }

// The stand size has to agree with the 100, 80 that the cross-fade script passes to CMake, as
// Scene draws the expected pose with these constants.
constexpr int kStandWidth = 100;
constexpr int kStandHeight = 80;
constexpr int kTableSlot = 3;

// The motion, effect slot, file registry and global save tables outlive a single test, so they are
// reset on both sides of each one. The base fixture is set up first and torn down last.
class MotionPictures : public SceneScriptTest {
 protected:
  void SetUp() override {
    SceneScriptTest::SetUp();
    ResetMotionTables();
    ResetEffectSlots();
    ResetFileRegistry();
    ResetGlobalSave();
    GlobalValues()[kValueAnimationLevel] = 1;
    BindMotionCommands();
  }
  void TearDown() override {
    ResetMotionTables();
    ResetEffectSlots();
    ResetFileRegistry();
    ResetGlobalSave();
    SceneScriptTest::TearDown();
  }
  // Word 0 holds the step's flags and stays 0, so no step here holds, wraps or ends early by flag.
  // The parameters start at word 1, which leaves room for kMotionDefParamCount - 1 of them; a
  // longer list would write past the array.
  static void Def(int index, int32_t kind, std::initializer_list<int32_t> params) {
    std::array<int32_t, kMotionDefParamCount> words{};
    std::copy(params.begin(), params.end(), words.begin() + 1);
    AutoDBSetDef(index, kind, words);
  }
  // Starts a program on an object and returns the slot taken. The target entry gets the object's
  // own number, so tests on different objects do not share one. The object has to exist by the
  // time the slot first runs, or the slot waits for it. The steps must fit in a MotionProgram.
  static int StartOn(int object, std::initializer_list<std::pair<int32_t, int32_t>> steps) {
    AutoDBSetTarget(object, kMotionTargetObject, object);
    MotionProgram program;
    MotionProgram durations{};
    // Entries that name no definition are -1. Zero would not do, as it is a valid definition
    // index.
    program.fill(-1);
    size_t i = 0;
    for (auto [def, ticks] : steps) {
      program[i] = def;
      durations[i++] = ticks;
    }
    return AutoDBStartSlot(object, program, durations);
  }
};

TEST_F(MotionPictures, BodyPicturePlacedByItsRowAndRecord) {
  ASSERT_TRUE(runner().dir.Write("Graph/ch12345.png", RgbPng(40, 30, PoseA)));
  ASSERT_TRUE(runner().dir.Write("Graph/ch12350.png", RgbPng(40, 30, PoseA)));
  ASSERT_TRUE(runner().dir.Write("Graph/ch40000.png", RgbPng(40, 30, PoseA)));
  // The row is the picture number divided by 1000: 12345 and 12350 both read row 12. Row 0, eleven
  // filler rows and then the row with values put 1 to 16 at index 12, four words to a record.
  // Picture 40000 asks for row 40, which the table does not have.
  std::string table = "0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,0\n";
  for (int row = 1; row < 12; ++row) table += "0\n";
  table += "1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16\n";
  ASSERT_TRUE(runner().dir.Write("Dat/ch_pos.txt", table));
  const struct {
    int32_t picture;
    int32_t depth;
    bool visible;
    std::array<int32_t, 4> placed;  // origin x, y, projection centre x, y
  } cases[] = {
      {12345, 1, true, {5, 6, 7, 8}},                                            // nearer than P2: record 1
      {12345, 3, true, {1, 2, 3, 4}},                                            // record 0
      {12350, 1, true, {13, 14, 15, 16}},                                        // 50 and up: records 2 and 3
      {12350, 9, true, {9, 10, 11, 12}},  {40000, 1, true, {20, 15, 400, 300}},  // no row 40: centred
      {999, 1, false, {-1, -1, -1, -1}},  {20000, 1, false, {-1, -1, -1, -1}},   // no such picture
  };
  for (const auto& c : cases) {
    ResetMotionTables();
    // Starts as a 4 by 4 surface, so the 40 by 30 source rectangle checked below can come only
    // from the loaded picture.
    CreateSurfaceSlot(40, 4, 4, 0);
    ObjectRecord& o = *AllocObject(30);
    o[kSourceSurface] = 40;
    o[kPosZ] = c.depth;
    // Visibility starts at the opposite of the expected value, so the check fails if the step
    // leaves it alone.
    o[kVisible] = c.visible ? 0 : 1;
    // No table value is -1, so these words tell a written placement from an untouched one. For a
    // picture that does not exist they must still be -1 afterwards.
    for (int w : {15, 16, 33, 34}) o[w] = -1;  // origin and projection centre
    Def(100, kMotionBodyPicture, {kTableSlot, 0, c.picture, -1});
    // With duration 0 the step runs and ends within a single AutoDBRunFrame call, and the slot is
    // free again for the next case.
    StartOn(30, {{100, 0}});
    AutoDBRunFrame(1, -1);
    EXPECT_EQ(o[kVisible], c.visible ? 1 : 0) << c.picture;
    EXPECT_EQ(o[kChanged], 1) << c.picture;
    EXPECT_EQ((std::array<int32_t, 4>{o[kOriginX], o[kOriginY], o[kWorkWords], o[kWorkWords + 1]}), c.placed)
        << c.picture << " at " << c.depth;
    if (!c.visible) continue;
    EXPECT_EQ((std::array<int32_t, 4>{o[kSrcRectX], o[kSrcRectY], o[kSrcRectWidth], o[kSrcRectHeight]}),
              (std::array<int32_t, 4>{0, 0, 40, 30}));
    EXPECT_EQ(PixelOf(40, 7, 9), PoseA(7, 9));
  }
  // "ch_pos" went into the table slot once, one dimension of 16 integers.
  EXPECT_EQ(FreeDBDimensionCount(kTableSlot), 1u);
  // Sixteen 32-bit integers, four records of four words, make the 64 bytes.
  EXPECT_EQ(FreeDBElementBytes(kTableSlot), 64u);
}

TEST_F(MotionPictures, PartPictureAtTheRegisteredPlace) {
  ASSERT_TRUE(runner().dir.Write("Graph/base.png", RgbPng(20, 20, PoseA)));
  ASSERT_TRUE(runner().dir.Write("Graph/ch01002.png", RgbPng(5, 5, Red)));
  // The last two words are the place, (4, 6), and the third is the picture number. Entry 7 is a
  // decoy that differs in name, number and place; picking it would draw at (9, 9).
  const int32_t values[8] = {5, 0, 1002, 0, 0, 0, 4, 6};
  RegisterFile(7, "other", std::vector<int32_t>{5, 0, 1003, 0, 0, 0, 9, 9});
  RegisterFile(8, "ch01002", values);
  for (const bool registered : {true, false}) {
    // The second pass runs with an empty registry, where the part falls back to the top left
    // corner.
    if (!registered) ResetFileRegistry();
    // Loaded again in each pass, because the part is drawn into the target's source surface and
    // would otherwise still be there from the pass before.
    ASSERT_EQ(DXGLloadSurf(41, "base", 0, -1), 1);
    ObjectRecord& o = *AllocObject(31);
    o[kSourceSurface] = 41;
    Def(101, kMotionPartPicture, {1002, -1});
    StartOn(31, {{101, 0}});
    AutoDBRunFrame(1, -1);
    const int x = registered ? 4 : 0;
    const int y = registered ? 6 : 0;
    // Three probes fix both place and size: the first pixel of the 5 by 5 part, its last one, and
    // the one just right of it, which must still be the base. When registered these are (4, 6),
    // (8, 10) and (9, 6).
    EXPECT_EQ(PixelOf(41, x, y), Red(0, 0)) << registered;
    EXPECT_EQ(PixelOf(41, x + 4, y + 4), Red(0, 0)) << registered;
    EXPECT_EQ(PixelOf(41, x + 5, y), PoseA(x + 5, y)) << registered;
    EXPECT_EQ(o[kChanged], 1);
  }
  // A picture number below 1000 draws nothing.
  ASSERT_EQ(DXGLloadSurf(41, "base", 0, -1), 1);
  ObjectRecord& o = *AllocObject(31);
  o[kSourceSurface] = 41;
  Def(101, kMotionPartPicture, {999, -1});
  StartOn(31, {{101, 0}});
  AutoDBRunFrame(1, -1);
  EXPECT_EQ(PixelOf(41, 0, 0), PoseA(0, 0));
  // The last pass left this word at 1, so the check also relies on AllocObject handing out a
  // cleared record.
  EXPECT_EQ(o[kChanged], 0);
}

TEST_F(MotionPictures, ToneCurvesTakeTheirPointsByteByByte) {
  ASSERT_TRUE(runner().dir.Write("Graph/base.png", RgbPng(20, 20, PoseA)));
  ASSERT_EQ(DXGLloadSurf(41, "base", 0, -1), 1);
  ASSERT_EQ(DXGLloadSurf(42, "base", 0, -1), 1);
  ObjectRecord& o = *AllocObject(31);
  o[kSourceSurface] = 41;
  // Pivots 128, 200, 60; outputs at 0: 40, 0, 10; at the pivot: 90, 255,
  // 30; at 255: 250, 128, 255.
  Def(102, kMotionToneCurves,
      {192, 0, (128 << 16) | (200 << 8) | 60, (40 << 16) | (0 << 8) | 10, (90 << 16) | (255 << 8) | 30,
       (250 << 16) | (128 << 8) | 255});
  StartOn(31, {{102, 0}});
  AutoDBRunFrame(1, -1);
  // The reference is the same picture filtered directly. ToneCurves groups by curve where the step
  // groups by point, so the first curve 128, 40, 90, 250 collects the top byte of each of the four
  // words.
  ApplyToneFilter(42, 42, 192, 0, ToneCurves{128, 40, 90, 250, 200, 0, 255, 128, 60, 10, 30, 255});
  for (int y = 0; y < 20; y += 3)
    for (int x = 0; x < 20; x += 3) EXPECT_EQ(PixelOf(41, x, y), PixelOf(42, x, y)) << x << ", " << y;
  // Guards against a step and a reference that both leave the picture as it was and so agree.
  EXPECT_NE(PixelOf(41, 3, 3), PoseA(3, 3));
  EXPECT_EQ(o[kChanged], 1);
}

// The strength is a byte of the tone word (and of its surface-history
// record): a program's strength outside 0..255 acts as the nearest end.
TEST_F(MotionPictures, AToneStrengthOutsideTheByteActsAsTheNearestEnd) {
  ASSERT_TRUE(runner().dir.Write("Graph/base.png", RgbPng(20, 20, PoseA)));
  const ToneCurves curves{128, 40, 90, 250, 200, 0, 255, 128, 60, 10, 30, 255};
  // Keeping just the low byte would turn 300 into 44, 256 into 0, -40 into 216 and -1 into 255, so
  // these four tell clamping from truncation. The two extremes would come out the same either way
  // and cover the ends of the integer range.
  const struct {
    int32_t given;
    int32_t meant;
  } cases[] = {{300, 255}, {256, 255}, {0x7FFFFFFF, 255}, {-40, 0}, {-1, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    ResetMotionTables();
    // Both surfaces were filtered in the case before, so both are loaded afresh.
    ASSERT_EQ(DXGLloadSurf(41, "base", 0, -1), 1);
    ASSERT_EQ(DXGLloadSurf(42, "base", 0, -1), 1);
    ObjectRecord& o = *AllocObject(31);
    o[kSourceSurface] = 41;
    Def(102, kMotionToneCurves,
        {c.given, 0, (128 << 16) | (200 << 8) | 60, (40 << 16) | (0 << 8) | 10, (90 << 16) | (255 << 8) | 30,
         (250 << 16) | (128 << 8) | 255});
    StartOn(31, {{102, 0}});
    AutoDBRunFrame(1, -1);
    ApplyToneFilter(42, 42, c.meant, 0, curves);
    // Counting gives one failure per case instead of up to 400.
    int differing = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) differing += PixelOf(41, x, y) != PixelOf(42, x, y);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(MotionPictures, OfTwoSlotsFadingOnlyTheLaterCapturesBothDriveTheAlpha) {
  FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
  AllocObject(31);
  AllocObject(32);
  Def(103, kMotionCrossFade, {});
  Def(104, kMotionSetCurrent, {});
  // Slot 1 names a fade in its program, so slot 0 leaves the capture to it.
  const int low = StartOn(31, {{103, 4}});
  // The fade is the second step here, so slot 0 has to look through the whole program and not just
  // at the step about to run. The zero-length first step lets the fade start in the same frame as
  // slot 0's.
  const int high = StartOn(32, {{104, 0}, {103, 8}});
  ASSERT_EQ(low, 0);
  ASSERT_EQ(high, 1);
  AutoDBRunFrame(1, -1);
  // The started bit tells the two apart: the slot that made the capture has it, the one that left
  // the capture to the other does not.
  EXPECT_EQ(MotionSlots()[0].status & kMotionStepStarted, 0u);
  EXPECT_NE(MotionSlots()[1].status & kMotionStepStarted, 0u);
  const ObjectRecord* fade = GetObject(kCrossFadeObject);
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ((*fade)[kSourceSurface], kCrossFadeSurface);
  EXPECT_EQ((*fade)[kDrawPriority], 990);
  EXPECT_EQ((*fade)[kBlendMode], 1);
  EXPECT_EQ((*fade)[kVisible], 1);
  // This is 223. Slot 0 at 1 of 4 would have given 191, so the value shows which slot wrote last.
  EXPECT_EQ((*fade)[kAlpha], (8 - 1) * 255 / 8);  // the higher slot ran last
  EXPECT_EQ(PixelOf(kCrossFadeSurface, 799, 599), 0xFF123456u);
  EXPECT_EQ(OverlayOffFlag(), 1);
  EXPECT_EQ(FullRedrawRequest(), 1);

  for (int tick = 2; tick <= 4; ++tick) AutoDBRunFrame(1, -1);
  EXPECT_FALSE(MotionSlots()[0].status & kMotionActive);
  ASSERT_NE(GetObject(kCrossFadeObject), nullptr);  // the slot that did not capture frees nothing
  // Slot 0 ends in this tick, where its own alpha would be 0; the higher slot's 127 stands.
  EXPECT_EQ((*GetObject(kCrossFadeObject))[kAlpha], (8 - 4) * 255 / 8);
  // The start of the fade had set the request, so it is cleared here to show that the end sets it
  // again.
  FullRedrawRequest() = 0;
  for (int tick = 5; tick <= 8; ++tick) AutoDBRunFrame(1, -1);
  EXPECT_FALSE(MotionSlots()[1].status & kMotionActive);
  EXPECT_EQ(GetObject(kCrossFadeObject), nullptr);
  EXPECT_EQ(SurfaceSlot(kCrossFadeSurface), nullptr);
  EXPECT_EQ(OverlayOffFlag(), 0);
  EXPECT_EQ(FullRedrawRequest(), 1);
}

// The fade starts from the surface the page-start thumbnails are made from;
// while that names no surface, from the back page.
TEST_F(MotionPictures, AFadeCapturesTheSurfaceThumbnailSourceNames) {
  FillSurface(kDrawPageSlot, nullptr, 0xFF123456);
  ASSERT_EQ(CreateSurfaceSlot(50, 800, 600, 0), 1);
  FillSurface(50, nullptr, 0xFF654321);
  Def(103, kMotionCrossFade, {});
  const struct {
    int32_t source;
    uint32_t captured;
  } cases[] = {
      {50, 0xFF654321},   {kDrawPageSlot, 0xFF123456}, {-1, 0xFF123456},  // none yet
      {60, 0xFF123456},                                                   // an empty slot
      {5000, 0xFF123456},                                                 // no slot at all
  };
  for (const auto& c : cases) {
    AllocObject(31);
    // Set before the first frame runs, as that frame makes the capture.
    ThumbnailSource() = c.source;
    StartOn(31, {{103, 4}});
    AutoDBRunFrame(1, -1);
    ASSERT_NE(SurfaceSlot(kCrossFadeSurface), nullptr) << c.source;
    EXPECT_EQ(PixelOf(kCrossFadeSurface, 0, 0), c.captured) << c.source;
    EXPECT_EQ(PixelOf(kCrossFadeSurface, 799, 599), c.captured) << c.source;
    // The fade runs out its four ticks so that its surface is freed and the next case has to
    // capture anew.
    for (int tick = 2; tick <= 4; ++tick) AutoDBRunFrame(1, -1);
    EXPECT_EQ(SurfaceSlot(kCrossFadeSurface), nullptr) << c.source;
  }
  // The fixture's TearDown does not reset the thumbnail source, which the last case left at 5000.
  ResetThumbnails();
}

// The background with a pose drawn opaque at (200, 150).
std::vector<uint32_t> Scene(uint32_t (*pose)(int, int)) {
  std::vector<uint32_t> page(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) page[y * 800 + x] = Background(x, y);
  for (int y = 0; y < kStandHeight; ++y)
    for (int x = 0; x < kStandWidth; ++x) page[(150 + y) * 800 + 200 + x] = pose(x, y);
  return page;
}

// Returns a copy, since later frames change the shown screen. The braces take the two pointers as
// a range of 800 * 600 pixels.
std::vector<uint32_t> ShownImage() { return {platform::ShownScreen(), platform::ShownScreen() + 800 * 600}; }

TEST_F(MotionPictures, CrossFadeShowsTheCapturedScreenOverTheNewOne) {
  ASSERT_TRUE(runner().dir.Write("Graph/bg.png", RgbPng(800, 600, Background)));
  ASSERT_TRUE(runner().dir.Write("Graph/ch01000.png", RgbPng(kStandWidth, kStandHeight, PoseA)));
  ASSERT_TRUE(runner().dir.Write("Graph/ch01001.png", RgbPng(kStandWidth, kStandHeight, PoseB)));
  ASSERT_TRUE(runner().dir.Write("Dat/ch_pos.txt", "0,0,400,300,0,0,400,300,0,0,400,300,0,0,400,300\n0\n"));
  // Target entry 60 names object 10, definition 70 swaps its body picture to 1001 and definition
  // 71 is the cross-fade. The Wait 1 leaves one tick that shows the old scene, which gives the
  // fade a finished screen to capture.
  RunScript(
      "LoadPic 1, \"bg\"\nLoadPic 2, \"ch01000\"\n"
      "CMake 0, 1, 0, 0, 800, 600\nCShow 0, 1\n"
      "CMake 10, 2, 0, 0, 100, 80, 200, 150, 0, 10\nCShow 10, 1\n"
      "AutoDBCtrl -1, 256, 60, 16, 10\n"
      "AutoDBCtrl -1, 512, 70, 0x2000, 0, 3, 0, 1001, -1\n"
      "AutoDBCtrl -1, 512, 71, 0x1020, 0\n"
      "Wait 1\n"
      "AutoDBCtrl 201, 768, 4, 60, 70, 71",
      0);
  // The order matters: the script starts the slot, the motion runs its first frame in the same
  // tick, and the composed frame then shows the result.
  const auto tick = [&] {
    runner().Tick();
    AutoDBRunFrame(1, -1);
    ComposeFrame();
  };
  tick();
  ASSERT_EQ(runner().Reg(201), 0);
  const std::vector<uint32_t> before = Scene(PoseA);
  ASSERT_TRUE(SamePixels(before, ShownImage(), 800));
  const std::vector<uint32_t> after = Scene(PoseB);
  for (int t = 1; t <= 2; ++t) {
    tick();
    ASSERT_EQ(runner().Reg(201), 1);
    PixelModel fade;
    fade.blendMode = 1;
    // The captured screen is blended over the new one with alpha 191 in the first tick and 127 in
    // the second. The new pose is already underneath in the first tick, as the swap and the fade
    // start together.
    fade.alpha = (4 - t) * 255 / 4;
    std::vector<uint32_t> expected(800 * 600);
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = ModelPixel(before[i], after[i], fade);
    EXPECT_TRUE(SamePixels(expected, ShownImage(), 800)) << "tick " << t;
  }
  // Ticks 3 and 4 finish the fade. Its object is then gone, so the shown frame has to equal the
  // new scene exactly.
  tick();
  tick();
  EXPECT_EQ(GetObject(kCrossFadeObject), nullptr);
  EXPECT_TRUE(SamePixels(after, ShownImage(), 800));
}

// A fade that starts while another still runs captures the screen anew and
// takes the capture over: the earlier one ends without freeing it, the
// later one frees it at its end, but never an object or surface the script
// has made again at those numbers meanwhile.
TEST_F(MotionPictures, ALaterFadeTakesTheCaptureOver) {
  for (const bool scriptRemakes : {false, true}) {
    ResetMotionTables();
    Def(103, kMotionCrossFade, {});
    AllocObject(31);
    AllocObject(32);
    const int first = StartOn(31, {{103, 4}});
    AutoDBRunFrame(1, -1);
    AutoDBRunFrame(1, -1);
    const int second = StartOn(32, {{103, 6}});
    AutoDBRunFrame(1, -1);  // the first at 3 of 4, the second at 1 of 6
    ASSERT_NE(GetObject(kCrossFadeObject), nullptr);
    // This is 212, from the second fade. The first, at 3 of 4, would have given 63.
    EXPECT_EQ((*GetObject(kCrossFadeObject))[kAlpha], 5 * 255 / 6);
    EXPECT_FALSE(HoldsCapturedCrossFade(first));
    EXPECT_TRUE(HoldsCapturedCrossFade(second));
    AutoDBRunFrame(1, -1);  // the first ends
    EXPECT_EQ(MotionSlots()[static_cast<size_t>(first)].status & kMotionActive, 0u);
    ASSERT_NE(GetObject(kCrossFadeObject), nullptr) << scriptRemakes;
    ASSERT_NE(SurfaceSlot(kCrossFadeSurface), nullptr) << scriptRemakes;
    EXPECT_EQ((*GetObject(kCrossFadeObject))[kAlpha], 4 * 255 / 6);
    // The first fade has ended but must not clear the flag while the second still runs.
    EXPECT_EQ(OverlayOffFlag(), 1);
    if (scriptRemakes) {
      // The script's own surface is 50 by 50 where the capture is a full screen, so the width
      // checked later tells whose it is.
      ASSERT_EQ(CreateSurfaceSlot(kCrossFadeSurface, 50, 50, 0), 1);
      FreeObject(kCrossFadeObject);
      ObjectRecord& own = *AllocObject(kCrossFadeObject);
      own[kSourceSurface] = kCrossFadeSurface;
      // A marker the second fade cannot produce: its remaining ticks would write 127, 85, 42 and
      // 0. Finding 77 at the end shows that the fade left the object alone as well as not freeing
      // it.
      own[kAlpha] = 77;
    }
    for (int t = 3; t <= 6; ++t) AutoDBRunFrame(1, -1);
    EXPECT_EQ(MotionSlots()[static_cast<size_t>(second)].status & kMotionActive, 0u);
    EXPECT_EQ(OverlayOffFlag(), 0);
    if (scriptRemakes) {
      ASSERT_NE(GetObject(kCrossFadeObject), nullptr);
      EXPECT_EQ((*GetObject(kCrossFadeObject))[kAlpha], 77);
      ASSERT_NE(SurfaceSlot(kCrossFadeSurface), nullptr);
      EXPECT_EQ(SurfaceSlot(kCrossFadeSurface)->width, 50);
      // Removed by hand, since the fade rightly left them and the part after the loop needs both
      // numbers free.
      FreeObject(kCrossFadeObject);
      FreeSurfaceSlot(kCrossFadeSurface);
    } else {
      EXPECT_EQ(GetObject(kCrossFadeObject), nullptr);
      EXPECT_EQ(SurfaceSlot(kCrossFadeSurface), nullptr);
    }
  }
  // The script's own, made after both fades, stay.
  ResetMotionTables();
  Def(103, kMotionCrossFade, {});
  const int first = StartOn(31, {{103, 4}});
  AutoDBRunFrame(1, -1);
  StartOn(32, {{103, 6}});
  // These are ticks 2 to 4 of the first fade and 1 to 3 of the second; the next loop runs the
  // second's last three.
  for (int t = 2; t <= 4; ++t) AutoDBRunFrame(1, -1);
  ASSERT_EQ(MotionSlots()[static_cast<size_t>(first)].status & kMotionActive, 0u);
  for (int t = 4; t <= 6; ++t) AutoDBRunFrame(1, -1);
  ASSERT_EQ(CreateSurfaceSlot(kCrossFadeSurface, 50, 50, 0), 1);
  AllocObject(kCrossFadeObject);
  // Both slots are free by now, so further frames must not act on a capture they once held.
  for (int t = 0; t < 3; ++t) AutoDBRunFrame(1, -1);
  EXPECT_NE(GetObject(kCrossFadeObject), nullptr);
  EXPECT_NE(SurfaceSlot(kCrossFadeSurface), nullptr);
  FreeObject(kCrossFadeObject);
  FreeSurfaceSlot(kCrossFadeSurface);
}

}  // namespace
}  // namespace emaki::test
