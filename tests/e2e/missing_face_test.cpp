// A character whose face sheet is not in the game: the face beside the
// text goes, rather than the last speaker's face staying under the new
// speaker's line; the character whose sheet is there shows again after.
#include <gtest/gtest.h>

#include <string>

#include "../text/ipa_fonts.h"
#include "guide_blocks.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

// The guide's face set-up; character 1's sheet is red, character 2 has
// none. @98 counts the lines shown; each waits for @97 to reach it.
const std::string kFaces =
    "LoadPic 19, \"face01\"\n"
    "CMake 28, 19, 0, 0, 96, 96, 668, 440, 0, 24\n"
    "CShow 28, 1\n"
    "{30 \\FaceInit(1, 19, 28, 96, 96, 2, 0, 0, 0, 0, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, -1, 0, 0, 0, 0, "
    "0, -1, 7, -1, -1, -1, -1, 0)}\n"
    "{30 \\Face(1, 0)\\e雪？}\n"
    "@98 = 1\n"
    ":one\nWait 1\nIf @97 < 1, \"one\"\n"
    "{30 \\Face(2, 0)\\e誰？}\n"
    "@98 = 2\n"
    ":two\nWait 1\nIf @97 < 2, \"two\"\n"
    "{30 \\Face(1, 0)\\e雪。}\n"
    "@98 = 3\n";

bool Red(uint32_t pixel) { return ((pixel >> 16) & 0xFF) > 0x60 && ((pixel >> 8) & 0xFF) < 0x30; }

TEST(MissingFace, ACharacterWithoutASheetShowsNoFace) {
  UseIpaFontsOnly();
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidRgbPng(192, 96, 255)));
  auto game = Play(dir, kFaces);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(98) == 1; }, 200));
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_TRUE(Red(game->ShownPixel(716, 488))) << std::hex << game->ShownPixel(716, 488);
  SetRegister(97, 1);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(98) == 2; }, 200));
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_FALSE(Red(game->ShownPixel(716, 488))) << "character 1's face under character 2's line";
  SetRegister(97, 2);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(98) == 3; }, 200));
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_TRUE(Red(game->ShownPixel(716, 488))) << "character 1 again";
}

}  // namespace
}  // namespace emaki::test
