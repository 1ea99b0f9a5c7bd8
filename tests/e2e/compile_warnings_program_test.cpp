// The real program compiling a game's sources: a control sequence run into
// a capital letter of English text is one line on stderr for its place,
// naming file, line and both readings, and the game runs; a game that
// writes its sequences as the command table has them, with Japanese text
// after them, sees no line. EMAKI_LOG is unset, as a player runs it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// 0x20: the end the script asks for with register 10.
constexpr int kEnded = 32;
// The text is compiled, never shown: compiling is the point.
const std::string kStart = ":s\nWait 2\n@10 = 1\nWait 100\n:text\n";

TEST(CompileWarningsProgram, ASequenceRunIntoACapitalIsSaidOnceAPlace) {
  const struct {
    const char* why;
    std::string text;
    std::multiset<std::string> lines;
  } cases[] = {
      {"English",
       "{1 \\eA poster, \\eA notice\n\\eHe who}\n",
       {"Script/_system.qbs:6: warning: \\eA is read as \\ea, not as \\e and then \"A\": write \\ea for the first, \\e "
        "A "
        "for the second",
        "Script/_system.qbs:7: warning: \\eHe is read as \\eh and then \"e\", not as \\e and then \"He\": write \\ehe "
        "for the first, \\e He for the second"}},
      {"as the table has them",
       "{1 \\e\x82\xa0\x82\xa2\\n\x82\xa4\\ea\\eh\\e A poster\\nHello}\n",  // あい, う
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", kStart + c.text));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(Lines(run.errors), c.lines) << run.errors;
  }
}

}  // namespace
}  // namespace emaki::test
