// A page saved with clipped objects, a move and a cross-fade under way,
// loaded by a second start of the program on the same folder (a new run,
// which has made clips of its own) and through the rewind ring: the clipped
// objects draw inside their own rectangles, a save without its clip table
// draws them unclipped and says so once, the move plays on no register it
// was not given, and the fade that was under way at the page's start lets
// go of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "game_session.h"
#include "platform/log.h"
#include "scene/frame_words.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "sim/motion_runner.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

namespace fs = std::filesystem;

constexpr int kResumed = 2602;
constexpr int kSaved = 2601;
constexpr int kRingLoadNow = 2603;

uint32_t Background(int x, int y) { return Bgra(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 255); }
uint32_t Pose(int x, int y) { return Bgra(static_cast<uint8_t>(3 * x), 50, static_cast<uint8_t>(255 - 2 * y), 255); }
uint32_t Red(int, int) { return Bgra(0, 0, 255, 255); }
uint32_t Green(int, int) { return Bgra(0, 255, 0, 255); }

// Objects 10 and 11 show the pose (100 x 80) at 200, 150 and 500, 150,
// clipped to their upper left quarters (clips 2 and 1). Object 12, on
// target 60, moves right over 1000 ticks. A fade that holds, on object 0
// (target 5), runs when the page begins. The
// red overlay square at 600, 400 lies under the green normal one: it
// shows only while the overlays are on. A second start (slot 1 there)
// first makes clips of its own, unless slot 2 exists too, then loads slot 1.
std::string Game() {
  // The start-up's burst of ticks (62 at most) is over before the page.
  std::string s =
      ":start\n"
      "Wait 100\n"
      "IFileSet 0, \"_system.qbs\"\n"
      "IFileSet 1, \"bg.bmp\"\n"
      "IFileSet 2, \"pose.bmp\"\n"
      "IFileSet 3, \"red.bmp\"\n"
      "IFileSet 4, \"green.bmp\"\n";
  for (int surface : {1, 3, 4, 5}) s += "ISurfSet " + std::to_string(surface) + "\n";
  for (int object : {0, 10, 11, 12, 20, 21, 40}) s += "IChrSet " + std::to_string(object) + "\n";
  s += "AutoDBCtrl -1, 256, 5, 16, 0\n"
       "AutoDBCtrl -1, 512, 71, 0x1020, 1\n"
       "AutoDBCtrl -1, 512, 80, 0x2010, 0, 100, 700, 400, 100, 10\n"
       "AutoDBCtrl -1, 512, 81, 0x2011, 0, 0\n"
       "IFileChk 1, 300\n"
       "If @301 \"resume\"\n"
       "LoadPic 1, \"bg.bmp\"\n"
       "CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0\n"
       "CShow 0, 1\n"
       "LoadPic 3, \"pose.bmp\"\n"
       "CMake 11, 3, 0, 0, 100, 80, 500, 150, 0, 10\n"
       "CShow 11, 1\n"
       "CClip 11, 500, 150, 550, 190\n"
       "CMake 10, 3, 0, 0, 100, 80, 200, 150, 0, 10\n"
       "CShow 10, 1\n"
       "CClip 10, 200, 150, 250, 190\n"
       "CMake 12, 3, 0, 0, 100, 80, 100, 400, 100, 10\n"
       "CShow 12, 1\n"
       "LoadPic 4, \"red.bmp\"\n"
       "CMake 20, 4, 0, 0, 50, 50, 600, 400, 0, 1\n"
       "COvl 20, 1, 0\n"
       "CShow 20, 1\n"
       "LoadPic 5, \"green.bmp\"\n"
       "CMake 21, 5, 0, 0, 50, 50, 600, 400, 0, 50\n"
       "CShow 21, 1\n"
       "CWrk 12, 0, 0\n"
       "CWrk 12, 1, 0\n"
       "AutoDBCtrl -1, 256, 60, 16, 12\n"
       "AutoDBCtrl -1, 768, 1000, 60, 80, 81\n"
       "Wait 3\n"
       "AutoDBCtrl -1, 768, 400, 5, 71\n"
       "Wait 3\n"
       "IPageStart 1\n"
       "If @2600 \"resumed\"\n"
       "ISave 1\n"
       "ISave 0x800000\n"
       "@2601 = 1\n"
       ":hold\n"
       "Wait 1\n"
       "If @2603 \"ringload\"\n"
       "Jump \"hold\"\n"
       ":ringload\n"
       "@2600 = 1\n"
       "ILoad 0x800000\n"
       "Wait 100\n"
       ":resume\n"
       "IFileChk 2, 310\n"
       "If @311 \"load\"\n"
       "CMake 40, 1, 0, 0, 10, 10, 0, 0, 0, 0\n"
       "CClip 40, 0, 0, 10, 10\n"
       "CClip 40, 0, 0, 20, 20\n"
       ":load\n"
       "@2600 = 1\n"
       "ILoad 1\n"
       "Wait 100000\n"
       ":resumed\n"
       "@2602 = 1\n"
       ":idle\n"
       "Wait 1\n"
       "If @2604 \"target\"\n"
       "Jump \"idle\"\n"
       ":target\n"
       "AutoDBCtrl -1, 256, 60, 16, 12\n"
       "@2604 = 0\n"
       "Jump \"idle\"\n";
  return s;
}

bool WriteGame(const TempGameDir& dir) {
  return dir.Write("Graph/bg.bmp", TopDownBmp(800, 600, Background)) &&
         dir.Write("Graph/pose.bmp", TopDownBmp(100, 80, Pose)) &&
         dir.Write("Graph/red.bmp", TopDownBmp(50, 50, Red)) &&
         dir.Write("Graph/green.bmp", TopDownBmp(50, 50, Green)) && dir.Write("Script/_system.qbs", Game());
}

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

// Each clipped object shows its upper left quarter only; the overlay is on.
void ExpectClippedAndOverlaysOn(const GameSession& s, bool clipped) {
  for (const int left : {200, 500}) {
    SCOPED_TRACE(left);
    EXPECT_EQ(Rgb(s.ShownPixel(left + 10, 160)), Rgb(Pose(10, 10)));
    EXPECT_EQ(Rgb(s.ShownPixel(left + 49, 189)), Rgb(Pose(49, 39)));
    EXPECT_EQ(Rgb(s.ShownPixel(left + 60, 160)), clipped ? Rgb(Background(left + 60, 160)) : Rgb(Pose(60, 10)));
    EXPECT_EQ(Rgb(s.ShownPixel(left + 10, 200)), clipped ? Rgb(Background(left + 10, 200)) : Rgb(Pose(10, 50)));
  }
  EXPECT_EQ(Rgb(s.ShownPixel(620, 420)), 0xFF0000u) << "the overlay over the normal layer";
  EXPECT_EQ(OverlayOffFlag(), 0);
  EXPECT_EQ(GetObject(kCrossFadeObject), nullptr);
  EXPECT_EQ(SurfaceSlot(kCrossFadeSurface), nullptr);
}

std::vector<int32_t> LowRegisters() {
  std::vector<int32_t> r;
  for (int n = 0; n < 40; ++n) r.push_back(GetRegister(n));
  return r;
}

class SavedClipsAndMotions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteGame(dir));
    auto game = std::make_unique<GameSession>(dir.path());
    ASSERT_EQ(game->Start(), 0);
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(kSaved) == 1; }, 300));
    game->RunTicks(2);
    // The page began under the fade.
    ASSERT_NE(GetObject(kCrossFadeObject), nullptr);
    ASSERT_EQ(OverlayOffFlag(), 1);
    registersAtTheSave = LowRegisters();
    first = std::move(game);
  }
  // The second start, up to the loaded page.
  std::unique_ptr<GameSession> SecondStart() {
    // The first start's own folder, with what it wrote.
    auto game = std::make_unique<GameSession>(first->path());
    first.reset();
    EXPECT_EQ(game->Start(), 0);
    EXPECT_TRUE(game->RunUntil([] { return GetRegister(kResumed) == 1; }, 300)) << "the load never came";
    game->RunTicks(2);
    return game;
  }

  TempGameDir dir;
  std::unique_ptr<GameSession> first;
  std::vector<int32_t> registersAtTheSave;
};

TEST_F(SavedClipsAndMotions, ALoadInANewRunDrawsEachClipAsSaved) {
  auto game = SecondStart();
  ASSERT_FALSE(HasFailure());
  ExpectClippedAndOverlaysOn(*game, true);
}

TEST_F(SavedClipsAndMotions, TheRewindRingDrawsEachClipAsKept) {
  SetRegister(kRingLoadNow, 1);
  ASSERT_TRUE(first->RunUntil([] { return GetRegister(kResumed) == 1; }, 300));
  first->RunTicks(2);
  ExpectClippedAndOverlaysOn(*first, true);
}

TEST_F(SavedClipsAndMotions, ASaveWithoutItsClipTableDrawsUnclippedAndSaysSoOnce) {
  // The second start makes no clips of its own (slot 2 exists), so the
  // saved indices lie past its table's count.
  const fs::path save = fs::path(first->path()) / "Save";
  ASSERT_TRUE(fs::remove(save / "KZ7V_s01.dat.clips"));
  fs::copy_file(save / "KZ7V_s01.dat", save / "KZ7V_s02.dat");
  std::vector<std::string> lines;
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError && line.find("names clip") != std::string::npos) lines.push_back(line);
  });
  auto game = SecondStart();
  game->RunTicks(10);
  platform::SetLogCapture(nullptr);
  ASSERT_FALSE(HasFailure());
  ExpectClippedAndOverlaysOn(*game, false);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Object 10 names clip 2, which this run's clip table does not hold (a page saved without its "
                       "clip table): drawn unclipped\n",
                       "Object 11 names clip 1, which this run's clip table does not hold (a page saved without its "
                       "clip table): drawn unclipped\n"}));
}

TEST_F(SavedClipsAndMotions, ARestoredMoveWaitsForItsTargetAndWritesNoRegister) {
  auto game = SecondStart();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(LowRegisters(), registersAtTheSave);
  const int32_t x = (*GetObject(12))[kPosX];
  game->RunTicks(5);
  EXPECT_EQ(LowRegisters(), registersAtTheSave);
  EXPECT_EQ((*GetObject(12))[kPosX], x) << "it waits for its target";
  // Once the script sets the target, the move goes on on the object.
  SetRegister(2604, 1);
  game->RunTicks(5);
  EXPECT_EQ(LowRegisters(), registersAtTheSave);
  EXPECT_GT((*GetObject(12))[kPosX], x);
}

// A write of a slot's clip table killed half-way leaves its temporary
// file beside the saves; the next start removes it and keeps the table.
TEST(SavedClipTables, TheStartRemovesTheTemporaryFilesOfKilledClipTableWrites) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", std::string(":start\nWait 100000\n")));
  ASSERT_TRUE(dir.Write("Save/KZ7V_s01.dat.clips.tmpQw12Er", std::string(276, 'x')));
  ASSERT_TRUE(dir.Write("Save/KZ7V_s01.dat.clips", std::string("kept")));
  ASSERT_TRUE(dir.Write("Save/KZ7V_s01.dat.clipsx.tmpQw12Er", std::string("kept")));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_FALSE(fs::exists(game.path() + "/Save/KZ7V_s01.dat.clips.tmpQw12Er"));
  EXPECT_TRUE(fs::exists(game.path() + "/Save/KZ7V_s01.dat.clips"));
  EXPECT_TRUE(fs::exists(game.path() + "/Save/KZ7V_s01.dat.clipsx.tmpQw12Er"));
}

}  // namespace
}  // namespace emaki::test
