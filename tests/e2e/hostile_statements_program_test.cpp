// The real program on one-statement games whose operands lie at the edge of
// what a word holds: each runs to its end and stays quiet (the sanitizer
// build stops at undefined behaviour, so a fault shows as a lost end and a
// line on stderr).
#include <string>

#include "gtest/gtest.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// 0x20: the end the script asks for with register 10.
constexpr int kEnded = 32;

ProgramRun RunScript(const std::string& script) {
  TempGameDir game;
  EXPECT_TRUE(game.Write("Script/_system.qbs", script));
  return RunProgram(game.path(), {});
}

// A delayed command's frame count becomes milliseconds on the object's
// wait counter: a count of 134217728 (2^31 / 16) or more, and one as far
// below 0, must neither wrap nor overflow. The statement runs on the
// object's own thread, which may wait as long as it likes; the main
// script ends the game.
TEST(HostileStatementsProgram, DelayedCommandsTakeAnyFrameCount) {
  const char* const statements[] = {
      "CSrcA 1, 200000000, 0, 0, 8, 8", "CSrcA 1, 2147483647, 0, 0, 8, 8", "CSrcAC 1, 200000000, 0, 0, 8, 8, 0, 0",
      "CCellA 1, 0, 134217728",         "CCellA 1, 0, 2147483647",         "CCellA 1, 0, -200000000",
  };
  for (const char* statement : statements) {
    SCOPED_TRACE(statement);
    const ProgramRun run = RunScript(std::string(":s\nCMake 1\nCAnime 1, \"t\"\nWait 3\n@10 = 1\nWait 100\n:t\n") +
                                     statement + "\nWait 1000\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

// A text wait's tick count becomes milliseconds on the wait counter in the
// same way; the message runs on the object's own thread.
TEST(HostileStatementsProgram, TextWaitsTakeAnyTickCount) {
  const char* const waits[] = {"\\t134217728;", "\\t2147483647;", "\\tk2147483647;", "\\t-2147483647;"};
  for (const char* wait : waits) {
    SCOPED_TRACE(wait);
    const ProgramRun run = RunScript(std::string(":s\nCMake 1\nCAnime 1, \"t\"\nWait 3\n@10 = 1\nWait 100\n:t\n{0 ") +
                                     wait + "}\nWait 1000\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

// Wait and WaitR count ticks on the same counter: a count of 134217728
// ticks or more waits as long as the counter holds, not at all never. The
// thread that waits names itself on stderr should it go on.
TEST(HostileStatementsProgram, WaitsTakeAnyTickCount) {
  const char* const waits[] = {"Wait 134217728",  "Wait 268435456",  "Wait 2147483647",
                               "WaitR 134217728", "WaitR 268435456", "WaitR 2147483647"};
  for (const char* wait : waits) {
    SCOPED_TRACE(wait);
    const ProgramRun run = RunScript(std::string(":s\nCMake 1\nCAnime 1, \"t\"\nWait 5\n@10 = 1\nWait 100\n:t\n") +
                                     wait + "\nExtJump \"_system\", \"the_wait_did_not_hold\"\nWait 1000\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

// The typewriter counts a character's wait up on the text object's
// counter, which a delayed command on that object may just have set near
// its limit: a character wait above it holds there. Thread t arms the
// delay, thread m then types on object 0 in the same tick, thread e ends.
TEST(HostileStatementsProgram, TheTypewriterCountsUpToAnyCharacterWait) {
  const char* const delays[] = {"CSrcA 0, 134217727, 0, 0, 8, 8", "CSrcA 0, 2147483647, 0, 0, 8, 8"};
  for (const char* delay : delays) {
    SCOPED_TRACE(delay);
    const ProgramRun run =
        RunScript(std::string(":s\nCMake 0\nCMake 1\nCMake 2\nCMake 3\nCfgCtrl 0xFF00, 18, 2147483647\n"
                              "CAnime 1, \"t\"\nCAnime 2, \"m\"\nCAnime 3, \"e\"\nWait 1000\n:t\n") +
                  delay + "\nWait 1000\n:m\n{0 abc}\nWait 1000\n:e\nWait 5\n@10 = 1\nWait 100\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

// A negative font index counts size rows up from the default font: with a
// default or an index near the word's limits it names no font, and the
// text is typed without one.
TEST(HostileStatementsProgram, FontIndicesResolveFromAnyDefault) {
  const char* const fonts[] = {
      "CfgCtrl 0xFF00, 16, 2\n{0 \\e\\m 0, 0x80000000;abc}",
      "CfgCtrl 0xFF00, 16, 2147483647\n{0 \\e\\m 0, -3;abc}",
      "CfgCtrl 0xFF00, 16, -2147483647\n{0 \\e\\m 0, -1;abc}",
      "CfgCtrl 0xFF00, 16, 2147483647\n{0 \\e\\m 0, -2147483647;abc}",
  };
  for (const char* font : fonts) {
    SCOPED_TRACE(font);
    const ProgramRun run = RunScript(std::string(":s\nCMake 0\n") + font + "\n@10 = 1\nWait 100\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

// The default font comes from the global save at start-up: a value that
// names no font index is said and the built-in default kept, so that the
// next start types its text. The first run stores the value as a game's
// settings screen would; the second types with it.
TEST(HostileStatementsProgram, ADefaultFontFromTheGlobalSaveThatNamesNoFontIsNotTaken) {
  TempGameDir game;
  ASSERT_TRUE(
      game.Write("Script/_system.qbs", ":s\nISaveGbl\n@300 = 2147483647\nIGblValSet 31, 300, 1\n@10 = 1\nWait 100\n"));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, kEnded) << run.errors;
  ASSERT_EQ(run.errors, "");
  ASSERT_TRUE(game.Write("Script/_system.qbs",
                         ":s\nCMake 0\nIGblValGet 301, 31, 1\n{0 \\e\\m 0, -3;abc}\nIf @301, \"taken\"\n@10 = 1\n"
                         "Wait 100\n:taken\nExtJump \"_system\", \"the_stored_font_was_taken\"\n@10 = 1\nWait 100\n"));
  run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors, "global save: default font 2147483647 is no font index (0 to 63): font 0 kept\n");
}

// \NameGet of a name slot or character outside the table copies an empty
// name; a text left in the register jumps to a label that is not there,
// which says so on stderr.
TEST(HostileStatementsProgram, NameGetOfANameOutsideTheTableStoresAnEmptyText) {
  const char* const operands[] = {"9, 1, 200, 2", "-1, 1, 200, 2", "0, 128, 200, 2", "0, 99999, 200, 2"};
  for (const char* operand : operands) {
    SCOPED_TRACE(operand);
    const ProgramRun run =
        RunScript(std::string(":s\n@200 = 7\n{0 \\NameGet(") + operand + ")}\nIf @200, \"left\"\n@10 = 1\nWait 100\n" +
                  ":left\nExtJump \"_system\", \"nowhere\"\n@10 = 1\nWait 100\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
}  // namespace emaki::test
