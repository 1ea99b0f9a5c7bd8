// The sample's picture effects as a player sees them: after the click the
// title breaks up into tiles of 40 pixels, each the title's colour at its
// centre, and the room then comes into focus from a blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "game_session.h"
#include "input/input_codes.h"
#include "sample_model.h"
#include "script/register_file.h"

namespace emaki::test {
namespace {

constexpr int kTitleSurface = 1;
constexpr int kTile = 40;

// The room's wall right of the window frame, sharp.
constexpr uint32_t kSharpWall = (194u << 16) | (170u << 8) | 130u;

TEST(SampleEffects, TheTitleTurnsToTilesAndTheRoomComesIntoFocus) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 2; }, 400));
  ASSERT_TRUE(game.RunTicks(1));
  // The title menu's first item, "start".
  game.ClickMouse(400, 415);

  // The last tile size is drawn and held.
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(52) == 42; }, 60));
  ASSERT_TRUE(game.RunTicks(2));
  for (auto [x, y] : {std::pair{0, 0}, {100, 450}, {139, 421}, {650, 120}, {400, 300}, {799, 599}, {779, 579}}) {
    // Cells are centred every 40 pixels from the corner; centres past the
    // picture take its last column or row.
    const int cx = std::min((x + kTile / 2) / kTile * kTile, 799);
    const int cy = std::min((y + kTile / 2) / kTile * kTile, 599);
    EXPECT_EQ(RgbBits(game.ShownPixel(x, y)), RgbBits(game.SurfacePixel(kTitleSurface, cx, cy))) << x << ", " << y;
  }
  // Two pixels of one tile are one colour, where the title was a gradient.
  EXPECT_EQ(game.ShownPixel(100, 450), game.ShownPixel(139, 421));
  EXPECT_NE(game.SurfacePixel(kTitleSurface, 100, 450), game.SurfacePixel(kTitleSurface, 139, 421));

  // The name entry, left empty.
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 7; }, 100));
  ASSERT_TRUE(game.RunTicks(2));
  game.PressKey(kKeyReturn);

  // The room's first frames are blurred along their rows: the dark window
  // frame smears into the wall beside it; a tick after the focus ends it is
  // sharp.
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(53) < 2040 && GetRegister(53) >= 1020; }, 60));
  ASSERT_TRUE(game.RunTicks(0));
  const uint32_t blurred = RgbBits(game.ShownPixel(705, 150));
  EXPECT_LT(blurred >> 16, kSharpWall >> 16);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 3; }, 40));
  ASSERT_TRUE(game.RunTicks(1));
  EXPECT_EQ(RgbBits(game.ShownPixel(705, 150)), kSharpWall);
}

}  // namespace
}  // namespace emaki::test
