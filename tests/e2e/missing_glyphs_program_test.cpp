// A player's machine without a Japanese face: the real program, seeing
// only Debian's DejaVu faces through a fontconfig file of the test's own,
// says once on stderr that the face has no glyph for a Japanese character
// and what to install; an English game on the same machine stays quiet.
// EMAKI_LOG is unset, as a player runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/text_encoding.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// The game's fonts as the guide sets them up, a window typing `text` at
// once, and the end.
std::string Game(const std::string& text) {
  return ":start\n"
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
         "{30 \\FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)\\md 1 "
         "18 "
         "24 36 24 36;\\e}\n"
         "{30 \\w" +
         text +
         "}\n"
         "Wait 2\n"
         "@10 = 1\n"
         "Wait 100\n";
}

// Only the DejaVu faces, with a cache inside the game folder.
bool DejaVuOnly(const std::string& game) {
  const std::string conf = game + "/fonts.conf";
  std::ofstream out(conf);
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
      << "<cachedir>" << game << "/fontcache</cachedir>\n</fontconfig>\n";
  out.close();
  return out.good() && setenv("FONTCONFIG_FILE", conf.c_str(), 1) == 0;
}

TEST(MissingGlyphsProgram, AJapaneseGameWithoutAJapaneseFaceSaysWhatToInstall) {
  const struct {
    const char* why;
    std::string text;
    int lines;
  } cases[] = {
      {"Japanese", "「おはよう。」\\n今日は晴れ。", 1},
      {"English", "The library opens at nine.\\nIt's \"quiet\" there.", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", platform::Utf8ToCp932(Game(c.text))));
    const ProgramRun run = RunProgram(game.path(), {}, DejaVuOnly);
    EXPECT_EQ(run.status, 32) << run.errors;
    const std::multiset<std::string> lines = Lines(run.errors);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << run.errors;
    if (c.lines == 0) continue;
    const std::string& line = *lines.begin();
    EXPECT_NE(line.find("font: the face \"DejaVu"), std::string::npos) << line;
    EXPECT_NE(line.find("no glyph for \"「\" (U+300C)"), std::string::npos) << line;
    EXPECT_NE(line.find("install fonts-ipafont-gothic"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace emaki::test
