// The real program on a game whose text would be lost without a word: a
// reading asked for in a window with no ruby font, and lines that run past
// the window's edge, each named once on stderr with the script's place.
// EMAKI_LOG is unset, as a player runs it.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

TEST(MessageTextNotesProgram, LostTextIsNamedOnceWithItsPlace) {
  // The guide's window without \mdr; a line of 70 columns in a window of
  // 60, typed twice by one statement; a name that pushes a line past.
  const std::string script =
      ":start\n"
      "FontCtrl 0, 273, 0, 1\n"
      "FontCtrl 0, 274, 0, \"IPAゴシック\"\n"
      "FontCtrl 0, 289, 0, 24, 12, 400\n"
      "FontCtrl 0, 305, 18, 0, 0\n"
      "FontCtrl 0, 0\n"
      "SMake 10, 1440, 288, 0\n"
      "CMake 30, 10, 0, 0, 1440, 288, 40, 438, 0, 30\n"
      "CCKey 30, 0xFF00FF00\n"
      "CExtDraw 30, 17\n"
      "CShow 30, 1\n"
      "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
      "{30 \\md 1 18 24 36 24 36;\\e}\n"
      "{30 \\w\\R(\"霧雨館\", \"きりさめかん\")の扉。}\n"
      "@1 = 0\n"
      ":again\n"
      "{30 \\w\\e" +
      std::string(70, 'x') +
      "}\n"
      "@1 = @1 + 1\n"
      "If @1 < 2, \"again\"\n"
      "RegSetStr 300, 8, \"Alexandrina\"\n"
      "{30 \\w\\e" +
      std::string(50, 'y') +
      "\\$ 300;}\n"
      "Wait 2\n"
      "@10 = 1\n"
      "Wait 100\n";
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", platform::Utf8ToCp932(script)));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, 32) << run.errors;
  const std::multiset<std::string> lines = Lines(run.errors);
  ASSERT_EQ(lines.size(), 3u) << run.errors;
  auto it = lines.begin();
  EXPECT_EQ(it->rfind(PlaceOf(script, "{30 \\w\\R(") + "the reading \"きりさめかん\" is not drawn", 0), 0u) << *it;
  ++it;
  const std::string edge =
      "a line runs past the right edge of its window's text area at column 61: the window holds 60 "
      "half-width or 30 full-width characters";
  EXPECT_EQ(it->rfind(PlaceOf(script, "{30 \\w\\e" + std::string(70, 'x')) + edge, 0), 0u) << *it;
  ++it;
  EXPECT_EQ(it->rfind(PlaceOf(script, "{30 \\w\\e" + std::string(50, 'y')) + edge, 0), 0u) << *it;
}

}  // namespace
}  // namespace emaki::test
