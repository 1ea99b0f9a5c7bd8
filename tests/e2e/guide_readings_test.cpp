// The guide's three window steps as printed (docs/scripting.md, Message
// text) with a reading on the first line: the reading is drawn whole at
// the top of the text object, on its key colour, and the real program says
// nothing on stderr.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../text/ipa_fonts.h"
#include "game_session.h"
#include "guide_blocks.h"
#include "platform/text_encoding.h"
#include "program_run.h"
#include "script/register_file.h"

namespace emaki::test {
namespace {

// The indented lines between two markers of the guide's text.
std::string IndentedBetween(const std::string& from, const std::string& to) {
  const std::string guide = Guide();
  const size_t start = guide.find(from);
  const size_t end = guide.find(to, start);
  if (start == std::string::npos || end == std::string::npos) return {};
  std::istringstream in(guide.substr(start, end - start));
  std::string out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("    ", 0) == 0) out += line.substr(4) + "\n";
  return out;
}

std::string WindowSteps() {
  return IndentedBetween("**1. Fonts**", "**2. The text object.**") +
         IndentedBetween("**2. The text object.**", "With smoothing on") +
         IndentedBetween("**3. The window's looks**", "(In the Shift-JIS source");
}

TEST(GuideReadings, TheWindowStepsDrawAReadingOnTheFirstLineWhole) {
  const std::string steps = WindowSteps();
  ASSERT_NE(steps.find("\\mdr"), std::string::npos) << steps;
  ASSERT_NE(steps.find("TSet 30"), std::string::npos) << steps;
  const std::string script =
      ":start\n" + steps + "{30 \\w\\R(\"霧雨館\", \"きりさめかん\")の扉。}\n@99 = 1\nWait 2\n@10 = 1\nWait 100\n";
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(script)));
  const ProgramRun run = RunProgram(dir.path(), {});
  EXPECT_EQ(run.status, 32) << run.errors;
  EXPECT_EQ(run.errors, "");

  // The same game, held at its end for the pixels.
  UseIpaFontsOnly();
  const std::string held = script.substr(0, script.find("@10 = 1")) + "Wait 100000\n";
  TempGameDir heldDir;
  ASSERT_TRUE(heldDir.Write("Script/_system.qbs", platform::Utf8ToCp932(held)));
  GameSession game(heldDir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(99) == 1; }, 100));
  // Doubled: the reading in rows 0 to 24, six characters over 72 screen
  // pixels; the base from row 24. Only white ink and the key colour.
  int reading = 0, other = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 160; ++x) {
      const uint32_t p = game.SurfacePixel(10, x, y) & 0xFFFFFF;
      reading += p == 0xFFFFFF ? 1 : 0;
      other += p != 0xFFFFFF && p != 0x00FF00 ? 1 : 0;
    }
  EXPECT_GT(reading, 150) << "the reading stands in the window";
  EXPECT_EQ(other, 0) << "on the key colour";
}

}  // namespace
}  // namespace emaki::test
