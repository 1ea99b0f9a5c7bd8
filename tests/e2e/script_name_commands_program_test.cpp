// Every command that takes a script name, with a name that has a dot of
// its own, a name of 31 bytes and a name with a folder, packed and loose,
// each run in a new start of the program just after it loaded a save:
// each reaches the named script's own code, never the top-level or
// undotted script of the same base beside it.
#include <gtest/gtest.h>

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

// The first start saves page 5; the second loads it and runs the command.
std::string System(const Name& name, const Command& c) {
  const std::string resume = c.loadCall ? "ILoadCall 1, \"" + name.script + "\", \"loaded\"\n" : "ILoad 1\n";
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
         "@2500 = 1\n" +
         resume +
         "Wait 100000\n"
         ":after\n"
         "@201 = 0\n"
         "@202 = " +
         std::to_string(c.firstLabelDoes) + "\n" + Probe(name) + Replace(c.statement, name.script) +
         "\nExtJump \"_system\", \"the_command_went_nowhere\"\n"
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

// A loose file whose name no pack entry can hold is told on stderr, for
// the game's shipping; everything else a run says is kept.
std::string WithoutPackNameNotes(const std::string& errors) {
  std::string kept;
  size_t start = 0;
  while (start < errors.size()) {
    size_t end = errors.find('\n', start);
    end = end == std::string::npos ? errors.size() : end + 1;
    const std::string line = errors.substr(start, end - start);
    if (line.find(": a pack entry's name is at most 12 characters, this one has ") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

std::vector<uint8_t> Compiled(const std::string& source) {
  const CompileResult compiled = CompileScript(source);
  EXPECT_TRUE(compiled.ok());
  return EncodeCompiledScript(compiled.script);
}

bool WriteGame(const TempGameDir& game, bool packed, const std::vector<std::pair<std::string, std::string>>& scripts) {
  if (!packed) {
    for (const auto& [file, source] : scripts)
      if (!game.Write("Script/" + file + ".qbs", source)) return false;
    return true;
  }
  // Entries go by base name: a script in a folder has a pack of its own.
  PackWriter top("ScrBin\\");
  PackWriter folder("ScrBin\\sub\\");
  bool anyInFolder = false;
  for (const auto& [file, source] : scripts) {
    if (file.rfind("sub/", 0) == 0) {
      folder.Add(file.substr(4) + ".qbx", Compiled(source));
      anyInFolder = true;
    } else {
      top.Add(file + ".qbx", Compiled(source));
    }
  }
  if (anyInFolder && !game.Write("KZ7V_AD1.fpk", folder.Build())) return false;
  return game.Write("KZ7V_Sys.fpk", top.Build());
}

TEST(ScriptNameCommandsProgram, EveryCommandThatTakesAScriptNameReachesThatScriptAfterALoad) {
  const Name names[] = {
      {"a dotted name", "a.b", "a.b", "a"},
      {"31 bytes", "c31" + std::string(28, 'x'), "c31" + std::string(28, 'x'), ""},
      {"a folder", "sub/intro", "sub/intro", "intro"},
  };
  const Command commands[] = {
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
      for (const Command& c : commands) {
        SCOPED_TRACE(std::string(name.what) + (packed ? ", packed: " : ", loose: ") + c.what);
        TempGameDir game;
        std::vector<std::pair<std::string, std::string>> scripts = {{"_system", System(name, c)},
                                                                    {name.file, Named(7)}};
        if (!name.decoy.empty()) scripts.push_back({name.decoy, Named(9)});
        ASSERT_TRUE(WriteGame(game, packed, scripts));
        const ProgramRun first = RunProgram(game.path(), {});
        EXPECT_EQ(first.status, kEnded) << first.errors;
        EXPECT_EQ(WithoutPackNameNotes(first.errors), "");
        const ProgramRun second = RunProgram(game.path(), {});
        EXPECT_EQ(second.status, kEnded) << second.errors;
        EXPECT_EQ(WithoutPackNameNotes(second.errors), "");
        EXPECT_EQ(SavedGlobalValue(game.path(), 1), 7) << "the command reached the named script";
      }
    }
  }
}

}  // namespace
}  // namespace emaki::test
