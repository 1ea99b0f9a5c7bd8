// An animated page with a smoothed message window: a sprite moves every
// tick, so every frame draws the whole normal layer again and halves the
// window's text, while the typewriter writes into it and a fill and a copy
// change its text surface. The frames shown are the same, pixel for pixel,
// whether the halved text is kept between frames or made afresh each time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game_session.h"
#include "platform/display_window.h"
#include "render/fx_half_size.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kFrames = 90;

// Surface 10 is the window's text surface at double size (object 30, the
// half-size effect); 11 the background, 12 the sprite. Register 20 walks
// the sprite; the fill and the copy into surface 10 come mid-way.
constexpr char kGame[] =
    ":s\n"
    "SMake 11, 800, 600, 0\n"
    "SFillR 11, 0, 0, -1, -1, 0xFF203040\n"
    "SFillR 11, 0, 300, -1, -1, 0xFF605040\n"
    "CMake 1, 11, 0, 0, 800, 600, 0, 0, 0, 0\n"
    "CShow 1, 1\n"
    "SMake 12, 40, 40, 0\n"
    "SFillR 12, 0, 0, -1, -1, 0xFFE0C020\n"
    "CMake 2, 12, 0, 0, 40, 40, 0, 100, 0, 20\n"
    "CShow 2, 1\n"
    "SMake 10, 600, 200, 0\n"
    "SMake 13, 60, 20, 0\n"
    "SFillR 13, 0, 0, -1, -1, 0xFF10A0F0\n"
    "CMake 30, 10, 0, 0, 600, 200, 100, 380, 0, 30\n"
    "CExtDraw 30, 17\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "{30 \\md 1 18 24 24 24 24;\\e}\n"
    "CShow 30, 1\n"
    "@20 = 0\n"
    ":walk\n"
    "@20 = @20 + 7\n"
    "CPos 2, @20, 100\n"
    "If @20 == 210 \"fill\"\n"
    "If @20 == 420 \"copy\"\n"
    "If @20 == 70 \"type\"\n"
    "Wait 1\n"
    "Jump \"walk\"\n"
    ":type\n"
    "{30 \\\x82\xa0\x82\xa2\x82\xa4 abc XYZ \x82\xa6\x82\xa8}\n"
    "Jump \"walk\"\n"
    ":fill\n"
    "SFillR 10, 40, 10, 80, 30, 0xFF00FF00\n"
    "Wait 1\n"
    "Jump \"walk\"\n"
    ":copy\n"
    "SCopyR 10, 200, 20, 13, 0, 0, 60, 20\n"
    "Wait 1\n"
    "Jump \"walk\"\n";

// Every frame's screen, read as the player sees it.
std::vector<std::vector<uint32_t>> PlayFrames(bool keepHalvedText) {
  SetHalfSizePlansEnabled(keepHalvedText);
  std::vector<std::vector<uint32_t>> frames;
  TempGameDir dir;
  EXPECT_TRUE(dir.Write("Script/_system.qbs", std::string(kGame)));
  GameSession game(dir.path());
  EXPECT_EQ(game.Start(), 0);
  for (int f = 0; f < kFrames; ++f) {
    EXPECT_TRUE(game.RunTicks(1));
    const uint32_t* shown = platform::ShownScreen();
    frames.emplace_back(shown, shown + platform::kScreenWidth * platform::kScreenHeight);
  }
  SetHalfSizePlansEnabled(true);
  return frames;
}

TEST(HalvedTextFrames, KeptHalvedTextShowsTheFramesOfHalvingEveryFrame) {
  const std::vector<std::vector<uint32_t>> kept = PlayFrames(true);
  const std::vector<std::vector<uint32_t>> fresh = PlayFrames(false);
  ASSERT_EQ(kept.size(), fresh.size());
  // The window shows text and the fill: the test looks at halved pixels,
  // not at a window that draws nothing.
  int drawn = 0;
  for (int y = 380; y < 480; ++y)
    for (int x = 100; x < 400; ++x) drawn += (fresh.back()[y * platform::kScreenWidth + x] & 0xFFFFFF) != 0x605040;
  EXPECT_GT(drawn, 400);
  for (size_t f = 0; f < kept.size(); ++f) {
    for (size_t i = 0; i < kept[f].size(); ++i) {
      ASSERT_EQ(kept[f][i], fresh[f][i]) << "frame " << f << " first differs at " << i % platform::kScreenWidth << ", "
                                         << i / platform::kScreenWidth;
    }
  }
}

}  // namespace
}  // namespace emaki::test
