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

// \NameGet of a name slot or character outside the table copies an empty
// name; a text left in the register jumps to a label that is not there,
// which says so on stderr.
TEST(HostileStatementsProgram, NameGetOfANameOutsideTheTableStoresAnEmptyText) {
  const char* const operands[] = {"9, 1, 200, 2", "-1, 1, 200, 2", "0, 128, 200, 2", "0, 99999, 200, 2"};
  for (const char* operand : operands) {
    SCOPED_TRACE(operand);
    const ProgramRun run =
        RunScript(std::string(":s\n@200 = 7\n{0 \\NameGet(") + operand + ")}\nIf @200, \"left\"\n@10 = 1\nWait 100\n" +
                  ":left\nJump \"nowhere\"\n@10 = 1\nWait 100\n");
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, "");
  }
}

}  // namespace
}  // namespace emaki::test
