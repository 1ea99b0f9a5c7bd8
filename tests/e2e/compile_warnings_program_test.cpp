// The real program compiling a game's sources: a control sequence run into
// a capital letter of English text, a space dropped after a sequence's
// operands and a jump to a label not in the file are each one line on
// stderr for its place, naming file and line, and the game runs; a game that
// writes its sequences as the command table has them, with Japanese text
// after them, sees no line. EMAKI_LOG is unset, as a player runs it.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The engine's compile says what qbsc says: a space dropped after a
// sequence's operands between text and a word, and a jump to a label the
// file does not have, each at its line; the game runs. Text with the space
// kept and jumps to labels that are there see no line.
TEST(CompileWarningsProgram, ADroppedSpaceAndAMissingLabelAreSaidAtTheirLine) {
  const struct {
    const char* why;
    std::string text;
    std::multiset<std::string> lines;
  } cases[] = {
      {"said",
       "{1 Look\\Col(5) at that.}\nCall \"nowhere\"\nCallSub \"Text\", 2100, 1\n",
       {"Script/_system.qbs:6: warning: the space after \\Col(5) is dropped, so \"at\" is typed right after the text "
        "before it: write \\Col(5)\\ at to keep the space",
        "Script/_system.qbs:7: warning: Call \"nowhere\": this file has no label :nowhere, so it is not made when it "
        "runs (for a label in another script: ExtCall \"script\", \"nowhere\")"}},
      {"as the guide has them", "{1 Look\\Col(5)\\ at that, \\Col(1)then.}\nCall \"text\"\nJump \"s\"\n", {}},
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

// A start script the program cannot run, as a player starts it: one saved
// as UTF-16 is refused in one line, one of a hundred thousand errors says
// a hundred and how many more; either way the program ends as for any
// start script that did not compile.
TEST(CompileWarningsProgram, AScriptOfErrorsOrOfUtf16IsRefusedInBoundedLines) {
  constexpr int kStartScriptFailed = 19;
  std::string errors;
  for (int i = 0; i < 100000; ++i) errors += "Bogus\n";
  std::string utf16 = "\xFF\xFE";
  for (const char c : kStart + errors) {
    utf16 += c;
    utf16 += '\0';
  }
  std::vector<std::string> said;
  for (int i = 1; i <= 100; ++i)
    said.push_back("Script/_system.qbs:" + std::to_string(i) + ": Script Compile Error:Undefined command. [Bogus]");
  said.push_back("Script/_system.qbs:101: 99900 more errors from this line on are not shown");
  const struct {
    const char* why;
    std::string script;
    std::vector<std::string> lines;
  } cases[] = {
      {"errors", errors, said},
      {"UTF-16",
       utf16,
       {"Script/_system.qbs:1: scripts are Shift-JIS (CP932); this file looks like UTF-16: save it as Shift-JIS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", c.script));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kStartScriptFailed);
    std::vector<std::string> lines;
    std::istringstream in(run.errors);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace emaki::test
