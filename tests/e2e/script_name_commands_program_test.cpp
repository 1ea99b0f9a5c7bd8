// Every command that takes a script name, with a name that has a dot of
// its own, a name of 31 bytes and a name with a folder, packed and loose,
// each run in a new start of the program just after it loaded a save (one
// game per name and layout, one start per command): each reaches the named
// script's own code, never the top-level or undotted script of the same
// base beside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "support/script_game.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

struct Name {
  const char* what;
  std::string script;  // as the statements write it
  std::string file;    // under Script/ (or the packs), without ".qbs"
  std::string decoy;   // the script of the same base, or empty
};

// Every label sets @201 to the script's number; @202 picks what its first
// label does (a Connect arrives there).
std::string Named(int number) {
  const std::string n = std::to_string(number);
  return ":first\n"
         "If @202 == 1, \"reserve_call\"\n"
         "If @202 == 2, \"reserve_jump\"\n"
         ":jumped\n"
         "@201 = " +
         n +
         "\nExtJump \"_system\", \"check\"\n"
         ":reserve_call\n"
         "ReserveJump 2, -1, \"\", \"go\"\n"
         "WaitR 1\n"
         "ExtJump \"_system\", \"check\"\n"
         ":reserve_jump\n"
         "ReserveJump 1, -1, \"\", \"jumped\"\n"
         "WaitR 1\n"
         "ExtJump \"_system\", \"the_reserved_jump_was_not_taken\"\n"
         ":go\n"
         "@201 = " +
         n +
         "\nReturn\n"
         ":loaded\n"
         "@203 = " +
         n +
         "\nReturn\n"
         ":probe\n"
         "@213 = " +
         n +
         "\nReturn\n"
         ":t\n"
         "@2506 = " +
         n +
         "\nWait 1\n"
         "Jump \"t\"\n";
}

struct Command {
  const char* what;
  std::string statement;  // N stands for the name
  int firstLabelDoes = 0;
  bool loadCall = false;  // the second start loads with ILoadCall 1, N, "loaded"
};

std::string Replace(std::string text, const std::string& name) {
  for (size_t at = text.find("N\""); at != std::string::npos; at = text.find("N\"", at + name.size()))
    if (at > 0 && text[at - 1] == '"') text.replace(at, 1, name);
  return text;
}

std::string Probe(const Name& name) {
  if (name.decoy.empty()) return "";
  return "ExtCall \"" + name.decoy + "\", \"probe\"\nIf @213 != 9, \"wrong\"\n";
}

// Global value 300 counts the starts that loaded: start k (from 1) runs
// case k, kept in @2500 across its load.
constexpr int kCaseCount = 300;

// The first start saves page 5; each later start loads it and runs the
// next command, leaving 7 in global value 1 when that reached the named
// script. A command that goes nowhere comes to the check, never to the
// next command's code.
std::string System(const Name& name, const std::vector<Command>& commands) {
  std::string resume;
  std::string cases;
  std::string bodies;
  for (size_t k = 1; k <= commands.size(); ++k) {
    const Command& c = commands[k - 1];
    const std::string n = std::to_string(k);
    if (c.loadCall) resume += "If @2500 == " + n + ", \"load_call\"\n";
    cases += "If @2500 == " + n + ", \"case" + n + "\"\n";
    bodies += ":case" + n + "\n@202 = " + std::to_string(c.firstLabelDoes) + "\n" + Probe(name) +
              Replace(c.statement, name.script) +
              "\nExtJump \"_system\", \"the_command_went_nowhere\"\nJump \"check\"\n";
  }
  return ":s\n"
         "ILoadGbl\n"
         "IFileChk 1, 300\n"
         "If @301, \"resume\"\n"
         "IPageStart 5, 0\n"
         "If @2500, \"after\"\n"
         "ISave 1\n"
         "IPageEnd 0, 0\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":resume\n"
         "@61 = 0\n"
         "IGblValSet 1, 61, 1\n"
         "IGblValGet 2500, " +
         std::to_string(kCaseCount) +
         ", 1\n"
         "@2500 = @2500 + 1\n"
         "IGblValSet " +
         std::to_string(kCaseCount) + ", 2500, 1\n" + resume +
         "ILoad 1\n"
         "Wait 100000\n"
         ":load_call\n"
         "ILoadCall 1, \"" +
         name.script +
         "\", \"loaded\"\n"
         "Wait 100000\n"
         ":after\n"
         "@201 = 0\n" +
         cases + "ExtJump \"_system\", \"no_such_case\"\n@10 = 1\nWait 100\n" + bodies +
         ":check\n"
         "If @201 != 7, \"wrong\"\n" +
         Probe(name) +
         "@61 = 7\n"
         "IGblValSet 1, 61, 1\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":wrong\n"
         "ExtJump \"_system\", \"a_command_ran_the_code_of_another_script\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

// One game per name and layout: its first start saves, and each command
// runs in a start of its own that loads that save.
void PlayEveryCommand(const Name& name, bool packed, const std::vector<Command>& commands) {
  SCOPED_TRACE(std::string(name.what) + (packed ? ", packed" : ", loose"));
  TempGameDir game;
  GameScripts scripts = {{"_system", System(name, commands)}, {name.file, Named(7)}};
  if (!name.decoy.empty()) scripts.push_back({name.decoy, Named(9)});
  ASSERT_TRUE(packed ? WritePackedScripts(game, scripts) : WriteLooseScripts(game, scripts));
  const ProgramRun first = RunProgram(game.path(), {});
  ASSERT_EQ(first.status, kEnded) << first.errors;
  ASSERT_EQ(WithoutPackNameNotes(first.errors), "");
  for (size_t k = 1; k <= commands.size(); ++k) {
    SCOPED_TRACE(commands[k - 1].what);
    const ProgramRun second = RunProgram(game.path(), {});
    EXPECT_EQ(second.status, kEnded) << second.errors;
    EXPECT_EQ(WithoutPackNameNotes(second.errors), "");
    ASSERT_EQ(SavedGlobalValue(game.path(), kCaseCount), static_cast<int32_t>(k)) << "the start ran its own case";
    EXPECT_EQ(SavedGlobalValue(game.path(), 1), 7) << "the command reached the named script";
  }
}

TEST(ScriptNameCommandsProgram, EveryCommandThatTakesAScriptNameReachesThatScriptAfterALoad) {
  const Name names[] = {
      {"a dotted name", "a.b", "a.b", "a"},
      {"31 bytes", "c31" + std::string(28, 'x'), "c31" + std::string(28, 'x'), ""},
      {"a folder", "sub/intro", "sub/intro", "intro"},
  };
  const std::vector<Command> commands = {
      {"ExtCall", "ExtCall \"N\", \"go\"\nJump \"check\""},
      {"ExtCallSub", "ExtCallSub \"N\", \"go\", 2100, 5\nJump \"check\""},
      {"ExtJump", "ExtJump \"N\", \"jumped\""},
      {"Connect", "Connect \"N\""},
      {"GetExtLabel and CallPush", "GetExtLabel \"N\", \"jumped\", 380\nCallPush \"N\", @380\nReturn"},
      {"ForceJump", "ForceJump 1, 0, 1500, \"N\", \"jumped\", 0x2000000\nForceJump 0, 0\nWait 1"},
      {"ReserveJump 1", "ReserveJump 1, -1, \"N\", \"jumped\"\nWaitR 1"},
      {"ReserveJump 2", "ReserveJump 2, -1, \"N\", \"go\"\nWaitR 1\nJump \"check\""},
      {"ReserveJump 2 after Connect, no name", "Connect \"N\"", 1},
      {"ReserveJump 1 after Connect, no name", "Connect \"N\"", 2},
      {"CExtAnime",
       "CMake 3, 5, 0, 0, 8, 8, 0, 0, 0, 10\nCExtAnime 3, \"N\", \"t\"\nWait 3\n@201 = @2506\nJump \"check\""},
      {"IQSaveCtrl 128",
       "IQSaveCtrl 128, \"N\", \"go\"\nIGblPageMode 0x1000000\n@23 = 1\nIPageStart 7\n@23 = 0\nIGblPageMode 0\n"
       "IPageEnd 0, 0\nJump \"check\""},
      {"ILoadCall", "@201 = @203\nJump \"check\"", 0, true},
  };
  for (const Name& name : names) {
    for (bool packed : {false, true}) {
      // A pack's entry names hold 12 characters.
      if (packed && name.script.size() > 12) continue;
      PlayEveryCommand(name, packed, commands);
    }
  }
}

}  // namespace
}  // namespace emaki::test
