// Traps a maker meets in the real program, each told on stderr with the
// script's place: a jump into a script that did not compile, a label that
// is not there, register 10 reached by the game's own count, and a loose
// file whose name no pack can hold. EMAKI_LOG is unset, as a player runs it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "program_run.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

// あい saved as UTF-8: refused whole.
const std::string kUtf8Chapter = ":go\n{1 \xe3\x81\x82\xe3\x81\x84}\n@10 = 1\nWait 100\n";
const std::string kNotShiftJis = "Script/chapter1.qbs:2: scripts are Shift-JIS (CP932); this file looks like UTF-8";

TEST(MakerTrapsProgram, AJumpIntoAScriptThatDidNotCompileSaysSoAtTheJump) {
  const struct {
    const char* statement;
    std::multiset<std::string> extra;
  } cases[] = {
      {"ExtJump \"chapter1.qbs\", \"go\"", {}},
      {"ExtCall \"chapter1\", \"go\"", {"Script/_system.qbs:3: ExtLabel file not found."}},
      {"Connect \"chapter1\"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    TempGameDir game;
    // The jump goes nowhere, as into a script that is not there, and the
    // script goes on: twice, and said once.
    const std::string script =
        std::string(":s\nWait 2\n") + c.statement + "\n@1 = @1 + 1\nIf @1 < 2, \"s\"\n@10 = 1\nWait 100\n";
    ASSERT_TRUE(game.Write("Script/_system.qbs", script));
    ASSERT_TRUE(game.Write("Script/chapter1.qbs", kUtf8Chapter));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    std::multiset<std::string> expected = c.extra;
    expected.insert(kNotShiftJis);
    // The engine's box, which a player started from a file manager sees.
    const std::string command = std::string(c.statement).substr(0, std::string(c.statement).find(' '));
    expected.insert(
        "Script/_system.qbs:3: Script/chapter1.qbs did not compile (its first error is on line 2), so the " + command +
        " at Script/_system.qbs:3 is not made.");
    EXPECT_EQ(Lines(run.errors), expected) << run.errors;
  }
}

TEST(MakerTrapsProgram, ALabelNotFoundIsNamedWithItsScript) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\nWait 2\nJump \"no_such_label\"\n@10 = 1\nWait 100\n"));
  ASSERT_TRUE(game.Write("Script/day1.qbs", ":go\nWait 1\n"));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  // The compile says it first, at the jump; the jump says it again when it is made.
  EXPECT_EQ(run.errors,
            "Script/_system.qbs:3: warning: Jump \"no_such_label\": this file has no label :no_such_label, so it is "
            "not made when it runs (for a label in another script: ExtJump \"script\", \"no_such_label\")\n"
            "Script/_system.qbs:3: Label no_such_label not found in Script/_system.qbs.\n");
  TempGameDir other;
  ASSERT_TRUE(other.Write("Script/_system.qbs", ":s\nWait 2\nExtCall \"day1\", \"nowhere\"\n@10 = 1\nWait 100\n"));
  ASSERT_TRUE(other.Write("Script/day1.qbs", ":go\nWait 1\n"));
  const ProgramRun second = RunProgram(other.path(), {});
  EXPECT_EQ(second.status, kEnded) << second.errors;
  EXPECT_EQ(second.errors, "Script/_system.qbs:3: Label nowhere not found in Script/day1.qbs.\n");
}

TEST(MakerTrapsProgram, AnEndTheGameDidNotMeanNamesItsStatement) {
  const struct {
    const char* why;
    std::string script;
    std::string said;
  } cases[] = {
      {"a count in register 10", ":s\n@10 = 0\n:again\nWait 1\n@10 = @10 + 1\nIf @10 < 5, \"again\"\nWait 100\n",
       "Script/_system.qbs:5: the game ends: @10 = @10 + 1 set register 10 to 1, and register 10 at 1 asks the "
       "engine to end the game; keep the game's own values out of the engine's registers"},
      {"a copy into it", ":s\n@20 = 1\nWait 1\nRegSet 10, @20\nWait 100\n",
       "Script/_system.qbs:4: the game ends: RegSet 10, @20 set register 10 to 1, and register 10 at 1 asks the "
       "engine to end the game; keep the game's own values out of the engine's registers"},
      // The ends a game means are not questioned.
      {"@10 = 1", ":s\nWait 1\n@10 = 1\nWait 100\n", ""},
      {"GameEnd 0", ":s\nWait 1\nGameEnd 0\nWait 100\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", c.script));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, c.said.empty() ? "" : c.said + "\n");
  }
}

TEST(MakerTrapsProgram, ALooseNameNoPackCanHoldIsSaidOnce) {
  BmpLayout bmp;
  bmp.width = 2;
  bmp.height = 2;
  bmp.rows.assign(2, Bytes(8, 40));
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/background01.bmp", WriteBmp(bmp)));  // 16 characters
  ASSERT_TRUE(game.Write("Graph/room.bmp", WriteBmp(bmp)));
  ASSERT_TRUE(game.Write("Graph/twelve_chars.bmp", WriteBmp(bmp)));  // 16 as well, another name
  ASSERT_TRUE(game.Write("Graph/abcdefgh.bmp", WriteBmp(bmp)));      // 12: a pack holds it
  ASSERT_TRUE(game.Write("Script/_system.qbs",
                         ":s\nWait 1\nLoadPic 5, \"background01\"\nLoadPic 6, \"room\"\nLoadPic 7, "
                         "\"background01\"\nLoadPic 8, \"abcdefgh\"\nLoadPic 9, \"twelve_chars.bmp\"\nWait 2\n@10 = "
                         "1\nWait 100\n"));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string why =
      ": a pack entry's name is at most 12 characters, this one has 16: fpkpack will refuse it "
      "when the game is shipped, so give it a shorter name";
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{"Script/_system.qbs:3: Graph/background01.bmp" + why,
                                                           "Script/_system.qbs:7: Graph/twelve_chars.bmp" + why}))
      << run.errors;
}

}  // namespace
}  // namespace emaki::test
