// SPrintf as a game uses it for a label of several lines: every line is on
// the surface whole, whichever line is the longest; one line as before.
#include <gtest/gtest.h>

#include <string>

#include "../text/ipa_fonts.h"
#include "guide_blocks.h"
#include "script/register_file.h"

namespace emaki::test {
namespace {

// Pixels of surface 9 (the guide's background, 0xFF203040) brighter than it
// in red: the white text, averaged at its edges by the halving.
int TextIn(const GameSession& game, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += ((game.SurfacePixel(9, x, y) >> 16) & 0xFF) > 0x80 ? 1 : 0;
  return count;
}

TEST(TextBoxLines, ABoxOfSeveralLinesIsDrawnWhole) {
  UseIpaFontsOnly();
  const struct {
    const char* why;
    const char* format;
    bool longFirst;
  } cases[] = {
      {"a long line over a short one", "ABCDEFGH%cAB", true},
      {"a short line over a long one", "AB%cABCDEFGH", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    // At (100, 100), 24 pixels a line, 12 a letter.
    auto game = Play(
        dir, std::string("SPrintf 9, 400, 100, 100, 100, 18, 24, 24, 1, -1, -1, 0, -1, \"") + c.format + "\", 10\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
    const int longTop = c.longFirst ? 100 : 124;
    const int shortTop = c.longFirst ? 124 : 100;
    EXPECT_GT(TextIn(*game, 100, longTop, 124, longTop + 24), 30) << "AB of the long line";
    EXPECT_GT(TextIn(*game, 124, longTop, 196, longTop + 24), 100) << "CDEFGH of the long line";
    EXPECT_GT(TextIn(*game, 100, shortTop, 124, shortTop + 24), 30) << "the short line";
    EXPECT_EQ(TextIn(*game, 124, shortTop, 196, shortTop + 24), 0) << "nothing after the short line";
  }
  // One line: where it always was.
  TempGameDir dir;
  auto game = Play(dir, "SPrintf 9, 400, 100, 100, 100, 18, 24, 24, 1, -1, -1, 0, -1, \"ABCDEFGH\"\n");
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
  EXPECT_GT(TextIn(*game, 100, 100, 196, 124), 130);
  EXPECT_EQ(TextIn(*game, 196, 96, 300, 160) + TextIn(*game, 100, 124, 300, 160), 0);
}

}  // namespace
}  // namespace emaki::test
