// A cross-fade of a motion program left before its end, in every way a
// game can leave it, through the program's own start-up: the screen
// afterwards is the one the same fade shows when it runs to its end (the
// new picture, the overlay over the normal layer again), and the fade's
// object and surface are gone.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "game_session.h"
#include "scene/frame_words.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "sim/motion_runner.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kKeyReturn = 28;
constexpr int kFinished = 2500;

uint32_t Background(int x, int y) { return Bgra(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 255); }
uint32_t PoseA(int x, int y) { return Bgra(200, static_cast<uint8_t>(2 * x), static_cast<uint8_t>(3 * y), 255); }
uint32_t PoseB(int x, int y) { return Bgra(static_cast<uint8_t>(3 * x), 50, static_cast<uint8_t>(255 - 2 * y), 255); }

// The stand picture (100 x 80 at 200, 150) changes from pose A to pose B
// under a fade of 40 ticks by definition 71 (flags `flags`), program
// `program` on target 60. A red overlay square at 600, 400 (priority 1)
// lies under a green normal one (priority 50): it shows only while the
// overlays are drawn over the normal layer. `finish` runs 4 ticks into the
// fade; register 2500 then becomes 1.
std::string FadeGame(const std::string& flags, const std::string& finish, const std::string& before = "",
                     const std::string& program = "71") {
  // The start-up's burst of ticks (62 at most) is over before the fade.
  return ":start\n"
         "Wait 100\n"
         "FontCtrl 0, 273, 0, 1\n"
         "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
         "FontCtrl 0, 289, 0, 24, 12, 400\n"
         "FontCtrl 0, 305, 18, 0, 0\n"
         "FontCtrl 0, 0\n"
         "MsgKeySet 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0\n"
         "MsgKeySts 0xFF, 0\n"
         "IFileSet 0, \"_system.qbs\"\n"
         "LoadPic 1, \"bg\"\n"
         "CMake 0, 1, 0, 0, 800, 600, 0, 0, 0, 0\n"
         "CShow 0, 1\n"
         "LoadPic 2, \"a\"\n"
         "LoadPic 3, \"b\"\n"
         "CMake 10, 2, 0, 0, 100, 80, 200, 150, 0, 10\n"
         "CShow 10, 1\n"
         "SMake 20, 50, 50, 0\n"
         "SFillR 20, 0, 0, 50, 50, 0xFFFF0000\n"
         "CMake 20, 20, 0, 0, 50, 50, 600, 400, 0, 1\n"
         "COvl 20, 1, 0\n"
         "CShow 20, 1\n"
         "SMake 21, 50, 50, 0\n"
         "SFillR 21, 0, 0, 50, 50, 0xFF00FF00\n"
         "CMake 21, 21, 0, 0, 50, 50, 600, 400, 0, 50\n"
         "CShow 21, 1\n"
         // The message window's text object stays hidden: text changes no pixel.
         "SMake 22, 200, 40, 0\n"
         "CMake 30, 22, 0, 0, 200, 40, 0, 0, 0, 5\n"
         "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
         "@100 = 1\n"
         "IGblValSet 25, 100, 1\n"
         "AutoDBCtrl -1, 256, 60, 16, 10\n"
         "AutoDBCtrl -1, 512, 71, 0x1020, " +
         flags +
         "\n"
         // A step that holds, of no kind that acts.
         "AutoDBCtrl -1, 512, 72, 0, 1\n" +
         before +
         "Wait 3\n"
         "CMake 10, 3, 0, 0, 100, 80, 200, 150, 0, 10\n"
         "CShow 10, 1\n"
         "AutoDBCtrl 2501, 768, 40, 60, " +
         program +
         "\n"
         "Wait 4\n" +
         finish +
         "\n"
         "@2500 = 1\n"
         ":idle\n"
         "Wait 1\n"
         "Jump \"idle\"\n";
}

std::vector<uint32_t> Shown(const GameSession& s) {
  std::vector<uint32_t> image(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) image[static_cast<size_t>(y * 800 + x)] = s.ShownPixel(x, y) & 0xFFFFFF;
  return image;
}

// The shown image once the game has set register 2500 and run `ticks` more.
struct Outcome {
  std::vector<uint32_t> image;
  bool fadeObject;
  bool fadeSurface;
  int32_t overlayOff;
};

Outcome Play(const std::string& script, const std::function<void(GameSession&)>& during, int ticks) {
  TempGameDir dir;
  EXPECT_TRUE(dir.Write("Graph/bg.bmp", TopDownBmp(800, 600, Background)));
  EXPECT_TRUE(dir.Write("Graph/a.bmp", TopDownBmp(100, 80, PoseA)));
  EXPECT_TRUE(dir.Write("Graph/b.bmp", TopDownBmp(100, 80, PoseB)));
  EXPECT_TRUE(dir.Write("Script/_system.qbs", script));
  auto game = std::make_unique<GameSession>(dir.path());
  EXPECT_EQ(game->Start(), 0);
  EXPECT_TRUE(game->RunUntil([] { return GetRegister(2501) == 1; }, 300)) << "the fade never started";
  if (during) during(*game);
  EXPECT_TRUE(game->RunUntil([] { return GetRegister(kFinished) == 1; }, 300)) << "the game never finished the fade";
  game->RunTicks(ticks);
  return {Shown(*game), GetObject(kCrossFadeObject) != nullptr, SurfaceSlot(kCrossFadeSurface) != nullptr,
          OverlayOffFlag()};
}

size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST(EarlyFadeFinish, EveryEarlyFinishShowsWhatTheFadeShowsAtItsEnd) {
  // The fade run to its end, and that end checked against the pictures.
  const Outcome end = Play(FadeGame("0", "Wait 60"), nullptr, 2);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(end.image[static_cast<size_t>(10 * 800 + 10)], Background(10, 10) & 0xFFFFFF);
  EXPECT_EQ(end.image[static_cast<size_t>((150 + 30) * 800 + 200 + 20)], PoseB(20, 30) & 0xFFFFFF);
  EXPECT_EQ(end.image[static_cast<size_t>(420 * 800 + 620)], 0xFF0000u) << "the overlay over the normal layer";
  EXPECT_FALSE(end.fadeObject);
  EXPECT_FALSE(end.fadeSurface);
  EXPECT_EQ(end.overlayOff, 0);

  // Four ticks in, the fade still shows: these cases are early.
  const Outcome midway = Play(FadeGame("0", ""), nullptr, 0);
  EXPECT_TRUE(midway.fadeObject);
  EXPECT_NE(DifferingPixels(midway.image, end.image), 0u);

  const auto press = [](GameSession& g) {
    g.RunTicks(2);
    g.PressKey(kKeyReturn);
  };
  const struct {
    const char* why;
    std::string flags;
    std::string finish;
    std::string before;
    std::function<void(GameSession&)> during;
  } kCases[] = {
      {"AutoDBCtrl 833", "0", "AutoDBCtrl -1, 833, -1", "", nullptr},
      {"AutoDBCtrl 833 with the flag that jumps to the end", "0x10000000", "AutoDBCtrl -1, 833, -1", "", nullptr},
      {"\\StandE(", "0", "{30 \\StandE()}", "", nullptr},
      {"text shown at once", "0", "{30 \\TextWait(0)I}", "", nullptr},
      {"AutoDBCtrl 800", "0", "AutoDBCtrl -1, 800, 0", "", nullptr},
      {"AutoDBCtrl 0", "0", "AutoDBCtrl -1, 0", "", nullptr},
      {"AutoDBCtrl 0xFFFF", "0", "AutoDBCtrl -1, 0xFFFF", "", nullptr},
      {"a key with flag 0x1000000", "0x1000000", "Wait 10", "", press},
      {"skip mode with flag 0x2000000", "0x2000000", "ISkipSet 0x400, 1\nWait 2", "", nullptr},
      {"animation level 0 with flag 0x4000000", "0x4000000", "", "@100 = 0\nIGblValSet 25, 100, 1\n", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    const Outcome early = Play(FadeGame(c.flags, c.finish, c.before), c.during, 3);
    EXPECT_FALSE(early.fadeObject);
    EXPECT_FALSE(early.fadeSurface);
    EXPECT_EQ(early.overlayOff, 0);
    EXPECT_EQ(DifferingPixels(early.image, end.image), 0u);
  }
}

}  // namespace
}  // namespace emaki::test
