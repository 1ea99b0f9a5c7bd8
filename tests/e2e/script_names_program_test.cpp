// Script names the 32 bytes of a call frame or an object only just hold
// (26 to 31 bytes, ASCII or full-width), a script in a folder beside a
// top-level one of the same name, and a name with a dot of its own,
// through the real program and the real compiler: calls and returns, a
// thread, a reserved call, a rewind, and a save loaded in a new start of
// the program each run the named script's own code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/script_game.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kEnded = 32;

struct Name {
  std::string what;
  std::string script;  // as the scripts write it (Shift-JIS)
  std::string file;    // its source under Script/, UTF-8, without ".qbs"
  std::string decoy;   // a script it must not be taken for, or empty
  std::string decoyFile;
};

Name Ascii(size_t bytes) {
  std::string n = "c" + std::to_string(bytes);
  n += std::string(bytes - n.size(), 'x');
  return {std::to_string(bytes) + " bytes", n, n, "", ""};
}

// あ is 82 A0 in Shift-JIS.
Name FullWidth(size_t characters) {
  std::string sjis;
  std::string utf8;
  for (size_t i = 0; i < characters; ++i) {
    sjis += "\x82\xa0";
    utf8 += "\xe3\x81\x82";
  }
  return {std::to_string(characters) + " full-width characters", sjis, utf8, "", ""};
}

// Each script leaves its own number: code of the wrong script is seen.
std::string Body(const std::string& self, int number) {
  const std::string n = std::to_string(number);
  return ":main\n"
         "@211 = 0\n"
         "Call \"sub\"\n"
         "@211 = @211 + 1\n"
         "Return\n"
         ":probe\n"
         "@213 = " +
         n +
         "\nReturn\n"
         ":sub\n"
         "CMake 3, 5, 0, 0, 8, 8, 0, 0, 0, 10\n"
         "CExtAnime 3, \"" +
         self +
         "\", \"t\"\n"
         "ReserveJump 2, -1, \"" +
         self +
         "\", \"reserved\"\n"
         "@212 = 0\n"
         "WaitR 1\n"
         "If @212 != 7, \"wrong\"\n"
         "Wait 2\n"
         "IPageStart 5, 0\n"
         "If @2500 != 0, \"back\"\n"
         "ISave 1\n"
         "ISave 0x800000\n"
         "@2500 = 2\n"
         "ILoad 0x800000\n"
         "Wait 100000\n"
         ":back\n"
         "@2506 = 0\n"
         "Wait 3\n"
         "If @2506 != 7, \"wrong\"\n"
         "IPageEnd 0, 0\n"
         "Return\n"
         ":reserved\n"
         "@212 = " +
         n +
         "\nReturn\n"
         ":t\n"
         "@2506 = " +
         n +
         "\nWait 1\n"
         "Jump \"t\"\n"
         ":wrong\n"
         "ExtJump \"_system\", \"a_script_ran_the_code_of_another\"\n";
}

std::string DecoyProbe(const Name& name) {
  if (name.decoy.empty()) return "";
  return "ExtCall \"" + name.decoy + "\", \"probe\"\nIf @213 != 9, \"wrong\"\n";
}

// The first start plays through a rewind and saves slot 1 inside the call;
// the second loads it. Global value 1 is 10 + how the page came back.
std::string System(const Name& name) {
  return ":s\n"
         "ILoadGbl\n"
         "IChrSet 3\n"
         "IFileChk 1, 300\n"
         "If @301, \"resume\"\n" +
         DecoyProbe(name) + "ExtCall \"" + name.script + "\", \"probe\"\nIf @213 != 7, \"wrong\"\n" + DecoyProbe(name) +
         "ExtCall \"" + name.script + "\", \"main\"\nIf @211 != 1, \"wrong\"\n" + DecoyProbe(name) +
         "@61 = @2500 + 10\n"
         "IGblValSet 1, 61, 1\n"
         "@10 = 1\n"
         "Wait 100\n"
         ":resume\n"
         "@2500 = 1\n"
         "ILoad 1\n"
         "Wait 100000\n"
         ":wrong\n"
         "ExtJump \"_system\", \"a_script_ran_the_code_of_another\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

enum class Layout { kLoose, kCompiledByQbsc, kPacked };

const char* LayoutName(Layout layout) {
  switch (layout) {
    case Layout::kLoose: return "loose sources";
    case Layout::kCompiledByQbsc: return "compiled by qbsc, without sources";
    default: return "compiled and packed";
  }
}

void PlayBothStarts(const Name& name, Layout layout) {
  TempGameDir game;
  GameScripts scripts = {{"_system", System(name)}, {name.file, Body(name.script, 7)}};
  if (!name.decoy.empty()) scripts.push_back({name.decoyFile, Body(name.decoy, 9)});
  ASSERT_TRUE(layout == Layout::kPacked ? WritePackedScripts(game, scripts) : WriteLooseScripts(game, scripts));
  if (layout == Layout::kCompiledByQbsc) {
    std::string command = "cd '" + game.path() + "' && '" EMAKI_TOOLS_DIR "/qbsc' -o ScrBin/ Script/*.qbs";
    if (std::filesystem::exists(game / "Script/sub"))
      command += " && '" EMAKI_TOOLS_DIR "/qbsc' -o ScrBin/sub/ Script/sub/*.qbs";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove_all(game / "Script");
  }
  const ProgramRun first = RunProgram(game.path(), {});
  EXPECT_EQ(first.status, kEnded) << first.errors;
  EXPECT_EQ(WithoutPackNameNotes(first.errors), "");
  EXPECT_EQ(SavedGlobalValue(game.path(), 1), 12) << "the first start went through its rewind";
  ASSERT_TRUE(std::filesystem::exists(game / "Save/KZ7V_s01.dat"));
  if (layout == Layout::kLoose) {
    // Each compiled where the next start looks for it.
    EXPECT_TRUE(std::filesystem::exists(game / ("ScrBin/" + name.file + ".qbx")));
    if (!name.decoy.empty()) {
      EXPECT_TRUE(std::filesystem::exists(game / ("ScrBin/" + name.decoyFile + ".qbx")));
    }
  }
  const ProgramRun second = RunProgram(game.path(), {});
  EXPECT_EQ(second.status, kEnded) << second.errors;
  EXPECT_EQ(WithoutPackNameNotes(second.errors), "");
  EXPECT_EQ(SavedGlobalValue(game.path(), 1), 11) << "the second start went on from the loaded page";
}

TEST(ScriptNamesProgram, NamesOf26To31BytesAreCalledReturnedToSavedAndRewound) {
  std::vector<Name> names;
  for (size_t bytes = 26; bytes <= 31; ++bytes) names.push_back(Ascii(bytes));
  for (size_t characters = 13; characters <= 15; ++characters) names.push_back(FullWidth(characters));
  for (const Name& name : names) {
    for (Layout layout : {Layout::kLoose, Layout::kCompiledByQbsc}) {
      SCOPED_TRACE(name.what + ", " + LayoutName(layout));
      PlayBothStarts(name, layout);
    }
  }
}

// "sub/intro" is not "intro", and "day1.5" is not "day1": each runs its own
// code beside the other, in one start and the next.
TEST(ScriptNamesProgram, AScriptInAFolderAndADottedNameAreNotTheTopLevelOneOfTheirBase) {
  const Name names[] = {
      {"a folder", "sub/intro", "sub/intro", "intro", "intro"},
      {"a folder written with a colon", "sub:intro", "sub/intro", "intro", "intro"},
      {"a dotted name", "day1.5", "day1.5", "day1", "day1"},
  };
  for (const Name& name : names) {
    for (Layout layout : {Layout::kLoose, Layout::kCompiledByQbsc, Layout::kPacked}) {
      SCOPED_TRACE(name.what + ", " + LayoutName(layout));
      PlayBothStarts(name, layout);
    }
  }
}

}  // namespace
}  // namespace emaki::test
