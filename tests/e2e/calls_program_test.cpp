// Calls and replays that go nowhere, through the real program: a call
// stack left as it was found shows as a game that ends as it asks
// (status 32); a frame left behind ends it with "Call stack over." or
// "Call stack under." instead.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "program_run.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

// A frame still on the running context's stack names itself on stderr.
const std::string kStackLeftAsFound =
    "CallPop 0, 390\nIf @390, \"leaked\"\n@10 = 1\nWait 100\n:leaked\nExtJump \"_system\", "
    "\"a_frame_is_left_on_the_stack\"\n"
    "@10 = 1\nWait 100\n";

// ---- backlog replays that show nothing ----

// The main script and a thread each replay the page 40 times, more than a
// call stack holds, and then look at their stacks.
std::string ReplayGame(const std::string& registration, const std::string& page) {
  return ":s\n" + registration + "IPageInit\n" + page +
         "CMake 1\nCAnime 1, \"t\"\n"
         ":again\nIMsgDisp @300, 0\nLoop 40, \"again\"\n"
         "Wait 5\n" +
         kStackLeftAsFound +
         ":t\n:again_t\nIMsgDisp @300, 0\nLoop 40, \"again_t\"\n"
         "CallPop 0, 391\nIf @391, \"leaked\"\nWait 1000\n";
}

struct ReplayCase {
  const char* what;
  std::string script;
  std::string other;  // a second script, never registered
  int page;
  bool numberWorkedOut = false;  // IPageStart was given a computed number
};

TEST(CallsProgram, ReplaysOfAPageNoRegisteredScriptHoldsLeaveTheStackAsTheyFoundIt) {
  const ReplayCase cases[] = {
      // The page enters the history, but the page table knows no .qbx.
      {"the start script registered by its compiled name",
       ReplayGame("IFileSet 0, \"_system.qbx\"\n", "IPageStart 1\nIHistGet 0, 300, 301\n"), "", 1},
      {"a page in a script never registered", ReplayGame("IFileSet 0, \"_system.qbs\"\n", "@300 = 5\n"),
       ":p\nIPageStart 5\nIPageEnd 0\n", 5},
      // A computed page number is in no page of the table.
      {"a computed page number",
       ReplayGame("IFileSet 0, \"_system.qbs\"\n", "@501 = 7\nIPageStart @501\nIHistGet 0, 300, 301\n"), "", 7, true},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", c.script));
    if (!c.other.empty()) {
      ASSERT_TRUE(game.Write("Script/other.qbs", c.other));
    }
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    // Said once for the page, though both contexts replayed it 40 times.
    const std::string why = c.numberWorkedOut
                                ? " cannot be replayed: its number is worked out at run time, and only a page whose "
                                  "IPageStart has its number written in the script can be\n"
                                : " is in no registered script (register the script by its source name, IFileSet id, "
                                  "\"NAME.qbs\", before IPageInit)\n";
    const std::string said = PlaceOf(c.script, "IMsgDisp") + "IMsgDisp: page " + std::to_string(c.page) + why;
    EXPECT_EQ(run.errors, said);
  }
}

// ---- a page-start hook that goes nowhere ----

// Every page calls the hook, which names a script or a label that is not
// there: each page says nothing more than the first, and 40 pages, more
// than a call stack holds, leave the stack as they found it.
TEST(CallsProgram, APageStartHookThatGoesNowhereTakesBackItsFrame) {
  const struct {
    const char* file;
    const char* label;
    const char* said;
  } hooks[] = {
      {"hooks", "at_page", "ExtLabel file not found."},
      {"_system", "no_such_label", "Label no_such_label not found in Script/_system.qbs."},
  };
  for (const auto& hook : hooks) {
    SCOPED_TRACE(hook.file);
    const std::string script = std::string(":s\nIQSaveCtrl 128, \"") + hook.file + "\", \"" + hook.label +
                               "\"\nIGblPageMode 0x1000000\n@23 = 1\n@100 = 0\n:page\n@100 = @100 + 1\n"
                               "IPageStart @100\nIPageEnd 0, 0\nIf @100 < 40, \"page\"\n" +
                               kStackLeftAsFound;
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", script));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, PlaceOf(script, "IPageStart") + hook.said + "\n");
  }
}

// ---- ExtCall, ExtCallSub, Connect and CallPush with either form of a name ----

using Scripts = std::map<std::string, std::string>;  // base name to source

enum class Layout { kLoose, kPacked, kCompiledOnly };

bool WriteGame(const TempGameDir& game, Layout layout, const Scripts& scripts) {
  PackWriter pack("ScrBin\\");
  for (const auto& [name, source] : scripts) {
    if (layout == Layout::kLoose) {
      if (!game.Write("Script/" + name + ".qbs", source)) return false;
      continue;
    }
    const CompileResult compiled = CompileScript(source);
    if (!compiled.ok()) return false;
    const std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
    if (layout == Layout::kPacked) {
      pack.Add(name + ".qbx", bytes);
    } else if (!game.Write("ScrBin/" + name + ".qbx", bytes)) {
      return false;
    }
  }
  return layout != Layout::kPacked || game.Write("KZ7V_Sys.fpk", pack.Build());
}

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kLoose: return "loose sources";
    case Layout::kPacked: return "compiled, packed";
    default: return "compiled, loose, without sources";
  }
}

// day1 holds the called labels and the place CallPush returns to; day2 is
// where Connect goes.
const std::string kDay1 = ":go\n@201 = 1\nReturn\n:sub\n@201 = @2100\nReturn\n:pushed\n" + kStackLeftAsFound;
const std::string kDay2 = ":start\n" + kStackLeftAsFound;

std::string CallerOf(const std::string& statement) {
  return ":s\n@201 = 0\n" + statement +
         "\nIf @201, \"back\"\nExtJump \"_system\", \"the_day_was_not_reached\"\n@10 = 1\nWait 100\n" + ":back\n" +
         kStackLeftAsFound;
}

TEST(CallsProgram, CallsTakeAScriptNameWithOrWithoutItsExtension) {
  const char* const names[] = {"day1.qbs", "day1"};
  for (Layout layout : {Layout::kLoose, Layout::kPacked, Layout::kCompiledOnly}) {
    for (const char* name : names) {
      const std::string n = name;
      const std::string day2 = n == "day1" ? "day2" : "day2.qbs";
      const std::string statements[] = {
          "ExtCall \"" + n + "\", \"go\"",
          "ExtCallSub \"" + n + "\", \"sub\", 2100, 5",
          "Connect \"" + day2 + "\"",
          // The pushed frame is the only one: Return takes it into day1.
          "GetExtLabel \"day1.qbs\", \"pushed\", 380\nCallPush \"" + n + "\", @380\nReturn",
      };
      for (const std::string& statement : statements) {
        SCOPED_TRACE(std::string(LayoutName(layout)) + ": " + statement);
        TempGameDir game;
        ASSERT_TRUE(WriteGame(game, layout, {{"_system", CallerOf(statement)}, {"day1", kDay1}, {"day2", kDay2}}));
        const ProgramRun run = RunProgram(game.path(), {});
        EXPECT_EQ(run.status, kEnded) << run.errors;
        EXPECT_EQ(run.errors, "");
      }
    }
  }
}

// A script whose name holds a dot of its own ("day1.5", a day between two
// others) is found by name alone, with ".qbs" in any case, and only a
// name that already ends in ".qbs" is taken as it is.
TEST(CallsProgram, CallsFindAScriptWhoseNameHoldsADot) {
  const char* const names[] = {"day1.5", "day1.5.qbs", "day1.5.QBS"};
  for (Layout layout : {Layout::kLoose, Layout::kPacked, Layout::kCompiledOnly}) {
    for (const char* name : names) {
      const std::string n = name;
      const std::string day2 = "day2.5" + n.substr(std::string("day1.5").size());
      const std::string statements[] = {
          "ExtCall \"" + n + "\", \"go\"",
          "ExtCallSub \"" + n + "\", \"sub\", 2100, 5",
          "Connect \"" + day2 + "\"",
          "GetExtLabel \"day1.5.qbs\", \"pushed\", 380\nCallPush \"" + n + "\", @380\nReturn",
      };
      for (const std::string& statement : statements) {
        SCOPED_TRACE(std::string(LayoutName(layout)) + ": " + statement);
        TempGameDir game;
        ASSERT_TRUE(WriteGame(game, layout, {{"_system", CallerOf(statement)}, {"day1.5", kDay1}, {"day2.5", kDay2}}));
        const ProgramRun run = RunProgram(game.path(), {});
        EXPECT_EQ(run.status, kEnded) << run.errors;
        EXPECT_EQ(run.errors, "");
      }
    }
  }
}

// A call whose script or label is not there says so and takes back the
// frame it pushed: the caller's own Return, later, is not answered twice.
TEST(CallsProgram, ACallThatGoesNowhereTakesBackItsFrame) {
  struct Case {
    std::string statement;
    std::string said;
    std::string warned = "";  // by the compile, before the game runs
  };
  const auto warned = [](const std::string& command) {
    return "Script/_system.qbs:2: warning: " + command +
           " \"no_such_label\": this file has no label :no_such_label, so it is not made when it runs (for a label "
           "in another script: Ext" +
           command + " \"script\", \"no_such_label\")\n";
  };
  const Case cases[] = {
      {"ExtCall \"nowhere.qbs\", \"go\"", "ExtLabel file not found."},
      {"ExtCall \"day1\", \"no_such_label\"", "Label no_such_label not found in Script/day1.qbs."},
      {"ExtCallSub \"nowhere\", \"sub\", 2100, 5", "ExtLabel file not found."},
      {"ExtCallSub \"day1.qbs\", \"no_such_label\", 2100, 5", "Label no_such_label not found in Script/day1.qbs."},
      {"Call \"no_such_label\"", "Label no_such_label not found in Script/_system.qbs.", warned("Call")},
      {"CallSub \"no_such_label\", 2100, 5", "Label no_such_label not found in Script/_system.qbs.", warned("CallSub")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::string script = ":s\n" + c.statement + "\n" + kStackLeftAsFound;
    TempGameDir game;
    ASSERT_TRUE(WriteGame(game, Layout::kLoose, {{"_system", script}, {"day1", kDay1}}));
    const ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, kEnded) << run.errors;
    EXPECT_EQ(run.errors, c.warned + PlaceOf(script, c.statement) + c.said + "\n");
  }
}

}  // namespace
}  // namespace emaki::test
