// A save keeps, beside its page's place, the places to return to of the
// calls the page was reached by and the place of each thread it records,
// each with what stands around it in the code. An edit that moves one of
// them finds it again there, and the loaded game returns through its calls
// as it would have; a place that cannot be found for certain refuses the
// save with the line of a moved page. Each case is two starts of the real
// program, the edit made in between as a game maker makes it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// The title loads slot 1 when there is one (global value 6: its month).
// Day 1 is reached by ExtCall and its page by a Call from below it, so
// that an edit between the page and the Call moves the Call's return
// point and not the page. Returning through both calls puts 5 into
// global value 9 and 7 into global value 8; a return to a wrong place
// that comes to the page again ends the game there.
constexpr char kSystem[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileChk 1, 300\n"
    "IGblValSet 6, 301, 1\n"
    "If @301, \"resume\"\n"
    "RegSet 800, 1, 2, 3, 4, 5\n"
    "ExtCall \"day1\", \"day1\"\n"
    "@2600 = 7\n"
    "IGblValSet 8, 2600, 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n";

constexpr char kDay1[] =
    ":day1\n"
    "Jump \"main\"\n"
    ":scene\n"
    "IPageStart 101\n"
    "@2606 = @2606 + 1\n"
    "If @2606 >= 2, \"again\"\n"
    "If @2500, \"loaded\"\n"
    "ISave 1\n"
    ":loaded\n"
    "IPageEnd 0, 0\n"
    "Return\n"
    ":main\n"
    "RegSet 810, 1, 2, 3, 4, 5\n"
    "Call \"scene\"\n"
    "@2603 = 5\n"
    "IGblValSet 9, 2603, 1\n"
    "Return\n"
    ":again\n"
    "GameEnd 0\n"
    "Wait 100\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces `before` by `after` in the game's script and makes the source
// newer than its compiled file, so the next start compiles it again.
bool Edit(const TempGameDir& game, const std::string& script, const std::string& before, const std::string& after) {
  const std::string file = game.path() + "/Script/" + script;
  std::string source = ReadFile(file);
  const size_t at = source.find(before);
  if (at == std::string::npos) return false;
  source.replace(at, before.size(), after);
  if (!game.Write("Script/" + script, source)) return false;
  namespace fs = std::filesystem;
  fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  return true;
}

TEST(StaleReturnPoints, AnEditThatMovesACallsReturnPointKeepsTheSave) {
  const std::string refused = "Save 'Save\\KZ7V_s01.dat' refused: the script ";
  const struct {
    const char* what;
    const char* script;
    const char* before;
    const char* after;
    const char* changed;  // the script the line names; null: the save is kept
  } edits[] = {
      {"a line before the title's ExtCall", "_system.qbs", "RegSet 800", "@2601 = 1\nRegSet 800", nullptr},
      {"an operand added before the ExtCall", "_system.qbs", "RegSet 800, 1", "RegSet 800, 0, 1", nullptr},
      {"a line after the ExtCall's return", "_system.qbs", "GameEnd 0\nWait 100\n:resume",
       "@2601 = 1\nGameEnd 0\nWait 100\n:resume", nullptr},
      {"a line before day 1's Call, after its page", "day1.qbs", "RegSet 810", "@2601 = 1\nRegSet 810", nullptr},
      {"day 1's Call gone", "day1.qbs", "Call \"scene\"\n", "", "day1.qbs"},
      {"a line after day 1's Call", "day1.qbs", "IGblValSet 9", "@2601 = 1\nIGblValSet 9", nullptr},
      {"a line after the title's load", "_system.qbs", "Wait 10\n", "Wait 10\n@2601 = 1\n", nullptr},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kSystem)));
    ASSERT_TRUE(game.Write("Script/day1.qbs", std::string(kDay1)));
    ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    ASSERT_EQ(SavedGlobalValue(game.path(), 8), 7) << "the first start returned from day 1";
    ASSERT_TRUE(Edit(game, edit.script, edit.before, edit.after));
    std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    if (edit.changed) {
      // The title's IFileChk finds no slot and plays the day afresh.
      EXPECT_EQ(run.errors, refused + edit.changed + " changed since the save\n");
      EXPECT_EQ(SavedGlobalValue(game.path(), 6), 0) << "the slot reads as empty";
    } else {
      EXPECT_EQ(run.errors, "");
      EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
      EXPECT_EQ(SavedGlobalValue(game.path(), 9), 5) << "the load returned from the page's Call";
      EXPECT_EQ(SavedGlobalValue(game.path(), 8), 7) << "and then from the ExtCall";
    }
  }
}

// A thread waits on object 3 when the page is saved. An edit before its
// place or after it keeps the save.
constexpr char kThreadSystem[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileChk 1, 300\n"
    "IGblValSet 6, 301, 1\n"
    "SMake 20, 8, 8\n"
    "CMake 3, 20, 0, 0, 8, 8, 0, 0, 0, 10\n"
    "IChrSet 3\n"
    "If @301, \"resume\"\n"
    "CExtAnime 3, \"anim.qbs\", \"t\"\n"
    "Wait 5\n"
    "IPageStart 5, 0\n"
    "ISave 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n";

constexpr char kAnim[] =
    ":t\n"
    "RegSet 820, 1, 2, 3, 4, 5\n"
    "Wait 100000\n"
    "@2700 = 1\n";

TEST(StaleReturnPoints, AnEditThatMovesAThreadOffItsStatementKeepsTheSave) {
  const struct {
    const char* what;
    const char* before;
    const char* after;
    bool refused;
  } edits[] = {
      {"a line before the thread's wait", "RegSet 820", "@2601 = 1\nRegSet 820", false},
      {"the thread's wait gone", "Wait 100000\n", "", true},
      {"a line after it", "@2700 = 1\n", "@2700 = 1\n@2701 = 1\n", false},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kThreadSystem)));
    ASSERT_TRUE(game.Write("Script/anim.qbs", std::string(kAnim)));
    ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    ASSERT_TRUE(Edit(game, "anim.qbs", edit.before, edit.after));
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    if (edit.refused) {
      EXPECT_EQ(run.errors, "Save 'Save\\KZ7V_s01.dat' refused: the script anim.qbs changed since the save\n");
      EXPECT_EQ(SavedGlobalValue(game.path(), 6), 0);
    } else {
      EXPECT_EQ(run.errors, "");
      EXPECT_NE(SavedGlobalValue(game.path(), 6), 0);
    }
  }
}

}  // namespace
}  // namespace emaki::test

namespace emaki::test {
namespace {

// Lines added above the thread's label, each as long in code as the
// thread's first statement: the thread's old place now starts the second
// of them, a statement start all the same. The thread is found at its own.
TEST(StaleReturnPoints, AnEditThatMovesAThreadByWholeStatementsKeepsTheSave) {
  std::string added;
  for (int i = 0; i < 10; ++i) added += "RegSet 830, 1, 2, 3, 4, 5\n";
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kThreadSystem)));
  ASSERT_TRUE(game.Write("Script/anim.qbs", std::string(kAnim)));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  ASSERT_EQ(run.errors, "");
  EXPECT_TRUE(std::filesystem::exists(game.path() + "/Save/KZ7V_s01.dat.places")) << "the check beside the slot";
  ASSERT_TRUE(Edit(game, "anim.qbs", ":t\n", added + ":t\n"));
  run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, 32);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
}

// Three days reached by ExtCall from the title, the save made on day 2's
// page. Each day counts its plays in a global value (41 to 43).
constexpr char kDaysSystem[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileChk 1, 300\n"
    "IGblValSet 6, 301, 1\n"
    "If @301, \"resume\"\n"
    "ExtCall \"day1\", \"day1\"\n"
    "ExtCall \"day2\", \"day2\"\n"
    "ExtCall \"day3\", \"day3\"\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n";

std::string DayScript(int day) {
  const std::string n = std::to_string(day);
  return ":day" + n + "\nIPageStart " + n + "01\nIGblValGet 2610, 4" + n + ", 1\n@2610 = @2610 + 1\nIGblValSet 4" + n +
         ", 2610, 1\n" + (day == 2 ? "If @2500, \"loaded\"\nISave 1\n:loaded\n" : "") + "IPageEnd 0, 0\nReturn\n";
}

TEST(StaleReturnPoints, AnEditThatMovesACallsReturnPointByWholeStatementsKeepsTheSave) {
  const struct {
    const char* what;
    const char* before;
    const char* after;
    bool refused;
  } edits[] = {
      // As long in code as an ExtCall: day 2's return point now follows
      // day 1's ExtCall, and day 2 would play again.
      {"a line before the days", "ExtCall \"day1\"", "@400 = 1\nExtCall \"day1\"", false},
      {"day 2's call gone", "ExtCall \"day2\", \"day2\"\n", "", true},
      {"a line after day 2's ExtCall", "ExtCall \"day3\"", "@400 = 1\nExtCall \"day3\"", false},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kDaysSystem)));
    for (int day = 1; day <= 3; ++day)
      ASSERT_TRUE(game.Write("Script/day" + std::to_string(day) + ".qbs", DayScript(day)));
    ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    ASSERT_EQ(SavedGlobalValue(game.path(), 42), 1);
    ASSERT_TRUE(Edit(game, "_system.qbs", edit.before, edit.after));
    std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    if (edit.refused) {
      EXPECT_EQ(run.errors, "Save 'Save\\KZ7V_s01.dat' refused: the script _system.qbs changed since the save\n");
      EXPECT_EQ(SavedGlobalValue(game.path(), 6), 0) << "the slot reads as empty";
      EXPECT_EQ(SavedGlobalValue(game.path(), 41), 1) << "the game played afresh";
    } else {
      EXPECT_EQ(run.errors, "");
      EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
      EXPECT_EQ(SavedGlobalValue(game.path(), 41), 0) << "day 1 is not played again";
      EXPECT_EQ(SavedGlobalValue(game.path(), 42), 1) << "day 2 resumes once";
      EXPECT_EQ(SavedGlobalValue(game.path(), 43), 1) << "and the load goes on to day 3";
    }
  }
}

// A slot without its check beside it (copied alone, or written by an older
// build) keeps the shape check: the same edit loads it.
TEST(StaleReturnPoints, ASaveWithoutItsPlaceCheckHasTheShapeCheckAlone) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kDaysSystem)));
  for (int day = 1; day <= 3; ++day)
    ASSERT_TRUE(game.Write("Script/day" + std::to_string(day) + ".qbs", DayScript(day)));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  ASSERT_TRUE(std::filesystem::remove(game.path() + "/Save/KZ7V_s01.dat.places"));
  ASSERT_TRUE(Edit(game, "_system.qbs", "ExtCall \"day1\"", "@400 = 1\nExtCall \"day1\""));
  std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
  run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, 32);
  EXPECT_EQ(run.errors, "");
  EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
}

}  // namespace
}  // namespace emaki::test

namespace emaki::test {
namespace {

// One game with the three kinds of place a save names: day 1's page (reached
// by a Call inside day 1, itself reached by ExtCall), the return point after
// that Call, and a thread of object 3 waiting at its Wait. Each statement
// just before and just after a place adds a digit to a trace, so a load
// that resumes a statement early or late leaves another trace: the main
// context's in global value 10 (1 the page, 2 its rest, 3 after the Call,
// 9 after the ExtCall), the thread's in 11 (1 after its Wait); 12 is the
// thread's trace three ticks into the loaded page, while it still waits.
constexpr char kPlacesSystem[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileChk 1, 300\n"
    "IGblValSet 6, 301, 1\n"
    "SMake 20, 8, 8\n"
    "CMake 3, 20, 0, 0, 8, 8, 0, 0, 0, 10\n"
    "IChrSet 3\n"
    "If @301, \"resume\"\n"
    "CExtAnime 3, \"anim.qbs\", \"t\"\n"
    "Wait 5\n"
    "ExtCall \"day1\", \"day1\"\n"
    "@2630 = @2630 * 10 + 9\n"
    "IGblValSet 10, 2630, 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n";

constexpr char kPlacesDay1[] =
    ":day1\n"
    "RegSetStr 900, 8, \"The morning of the first day.\"\n"
    "Jump \"main\"\n"
    ":scene\n"
    "RegSetStr 910, 8, \"A text before the page.\"\n"
    "@2632 = 5\n"
    "@2630 = @2630 * 10 + 7\n"
    "IPageStart 101\n"
    "@2630 = @2630 * 10 + 1\n"
    "If @2500, \"loaded\"\n"
    "ISave 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":loaded\n"
    "@2630 = @2630 * 10 + 2\n"
    "Wait 3\n"
    "@2635 = @2640\n"
    "IGblValSet 12, 2635, 1\n"
    "Wait 100\n"
    "IPageEnd 0, 0\n"
    "Return\n"
    ":main\n"
    "RegSetStr 920, 8, \"A text before the call.\"\n"
    "@2633 = 5\n"
    "@2630 = @2630 * 10 + 6\n"
    "Call \"scene\"\n"
    "@2630 = @2630 * 10 + 3\n"
    "Return\n";

constexpr char kPlacesAnim[] =
    ":t\n"
    "RegSetStr 930, 8, \"A text in the thread.\"\n"
    "@2641 = 5\n"
    "@2640 = @2640 * 10 + 6\n"
    "Wait 60\n"
    "@2640 = @2640 * 10 + 1\n"
    "IGblValSet 11, 2640, 1\n"
    "Wait 100000\n";

struct SourceEdit {
  std::string script;
  std::string before;
  std::string after;
};

// Save on day 1's page, edit the scripts, load in a new process: every
// edit that leaves a place findable resumes each place at its own
// statement; a place whose script is gone refuses the save with the line.
TEST(StaleReturnPoints, AnEditedScriptResumesEachPlaceAtItsOwnStatement) {
  enum Place { kPage, kReturn, kThread };
  const char* const kPlaceNames[] = {"the page", "the return point in day 1", "the waiting thread"};
  struct Row {
    const char* what;
    Place place;
    std::vector<SourceEdit> edits;
    const char* gone = nullptr;     // a compiled script removed with its source
    const char* refused = nullptr;  // the script the refusal names; null: resumed
  };
  const std::string pageBlock =
      "RegSetStr 910, 8, \"Another text, before another page.\"\n"
      "@2632 = 6\n"
      "@2630 = @2630 * 10 + 7\n"
      "IPageStart 102\n"
      "@2630 = @2630 * 10 + 1\n"
      "IPageEnd 0, 0\n";
  const std::string callBlock =
      "RegSetStr 920, 8, \"Another text, before another call.\"\n"
      "@2633 = 6\n"
      "@2630 = @2630 * 10 + 6\n"
      "Call \"scene\"\n";
  const std::string threadBlock =
      "@2641 = 4\n"
      "@2640 = @2640 * 10 + 5\n"
      "Wait 50\n";
  const std::vector<Row> rows = {
      {"text longer",
       kPage,
       {{"day1.qbs", "\"A text before the page.\"", "\"A longer text, fixed, before the page.\""}}},
      {"text shorter", kPage, {{"day1.qbs", "\"A text before the page.\"", "\"Text.\""}}},
      {"text of the same length", kPage, {{"day1.qbs", "\"A text before the page.\"", "\"A text before the pagE.\""}}},
      {"a number", kPage, {{"day1.qbs", "@2632 = 5", "@2632 = 50"}}},
      {"a comment", kPage, {{"day1.qbs", "@2632 = 5\n", "// a comment above the page\n@2632 = 5\n"}}},
      {"a statement before the label", kPage, {{"day1.qbs", ":scene\n", "@2650 = 1\n:scene\n"}}},
      {"a statement between label and place", kPage, {{"day1.qbs", ":scene\n", ":scene\n@2650 = 1\n"}}},
      {"a statement after the place", kPage, {{"day1.qbs", "If @2500", "@2650 = 1\nIf @2500"}}},
      {"a page block inserted before the page", kPage, {{"day1.qbs", ":scene\n", ":scene\n" + pageBlock}}},
      {"a label renamed",
       kPage,
       {{"day1.qbs", ":scene\n", ":opening\n"}, {"day1.qbs", "Call \"scene\"", "Call \"opening\""}}},
      {"a script renamed", kPage, {{"_system.qbs", "\"day1\", \"day1\"", "\"first\", \"day1\""}}, "day1", "day1.qbs"},
      {"text longer",
       kReturn,
       {{"day1.qbs", "\"A text before the call.\"", "\"A longer text, fixed, before the call.\""}}},
      {"text shorter", kReturn, {{"day1.qbs", "\"A text before the call.\"", "\"Text.\""}}},
      {"text of the same length",
       kReturn,
       {{"day1.qbs", "\"A text before the call.\"", "\"A text before the calL.\""}}},
      {"a number", kReturn, {{"day1.qbs", "@2633 = 5", "@2633 = 50"}}},
      {"a comment", kReturn, {{"day1.qbs", "@2633 = 5\n", "// a comment above the call\n@2633 = 5\n"}}},
      {"a statement before the label", kReturn, {{"day1.qbs", ":main\n", "@2650 = 1\n:main\n"}}},
      {"a statement between label and place", kReturn, {{"day1.qbs", ":main\n", ":main\n@2650 = 1\n"}}},
      {"a statement after the place", kReturn, {{"day1.qbs", "* 10 + 3\n", "* 10 + 3\n@2650 = 1\n"}}},
      {"a call block inserted before the call", kReturn, {{"day1.qbs", ":main\n", ":main\n" + callBlock}}},
      {"a label renamed",
       kReturn,
       {{"day1.qbs", ":main\n", ":middle\n"}, {"day1.qbs", "Jump \"main\"", "Jump \"middle\""}}},
      {"a script renamed", kReturn, {{"_system.qbs", "\"day1\", \"day1\"", "\"first\", \"day1\""}}, "day1", "day1.qbs"},
      {"text longer", kThread, {{"anim.qbs", "\"A text in the thread.\"", "\"A longer text, fixed, in the thread.\""}}},
      {"text shorter", kThread, {{"anim.qbs", "\"A text in the thread.\"", "\"Text.\""}}},
      {"text of the same length", kThread, {{"anim.qbs", "\"A text in the thread.\"", "\"A text in the threaD.\""}}},
      {"a number", kThread, {{"anim.qbs", "@2641 = 5", "@2641 = 50"}}},
      {"a comment", kThread, {{"anim.qbs", "@2641 = 5\n", "// a comment above the wait\n@2641 = 5\n"}}},
      {"the number at the place", kThread, {{"anim.qbs", "Wait 60", "Wait 50"}}},
      {"the number at the place and a text above it",
       kThread,
       {{"anim.qbs", "Wait 60", "Wait 50"},
        {"anim.qbs", "\"A text in the thread.\"", "\"A fixed text in the thread.\""}},
       nullptr,
       "anim.qbs"},
      {"ten statements before the label",
       kThread,
       {{"anim.qbs", ":t\n",
         "RegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\n"
         "RegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\n"
         "RegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\nRegSet 830, 1, 2, 3, 4, 5\n"
         "RegSet 830, 1, 2, 3, 4, 5\n:t\n"}}},
      {"a statement between label and place", kThread, {{"anim.qbs", ":t\n", ":t\n@2650 = 1\n"}}},
      {"a statement after the place", kThread, {{"anim.qbs", "* 10 + 1\n", "* 10 + 1\n@2650 = 1\n"}}},
      {"a wait block inserted before the wait", kThread, {{"anim.qbs", "@2641 = 5\n", threadBlock + "@2641 = 5\n"}}},
      {"a label renamed",
       kThread,
       {{"anim.qbs", ":t\n", ":turn\n"}, {"_system.qbs", "\"anim.qbs\", \"t\"", "\"anim.qbs\", \"turn\""}}},
      {"a script renamed",
       kThread,
       {{"_system.qbs", "\"anim.qbs\", \"t\"", "\"spin.qbs\", \"t\""}},
       "anim",
       "anim.qbs"},
  };

  // The save, made once: every row starts from a copy of it.
  TempGameDir saved;
  ASSERT_TRUE(saved.Write("Script/_system.qbs", std::string(kPlacesSystem)));
  ASSERT_TRUE(saved.Write("Script/day1.qbs", std::string(kPlacesDay1)));
  ASSERT_TRUE(saved.Write("Script/anim.qbs", std::string(kPlacesAnim)));
  ProgramRun run = RunProgram(saved.path(), {});
  ASSERT_EQ(run.status, 32) << run.errors;
  ASSERT_EQ(run.errors, "");
  ASSERT_TRUE(std::filesystem::exists(saved.path() + "/Save/KZ7V_s01.dat.places"));
  std::filesystem::remove(saved.path() + "/KZ7V_gbl.dat");

  // Unedited, the load resumes each place where it was.
  std::vector<Row> all = rows;
  all.insert(all.begin(), Row{"no edit", kPage, {}});
  for (const Row& row : all) {
    SCOPED_TRACE(std::string(kPlaceNames[row.place]) + ": " + row.what);
    TempGameDir game;
    namespace fs = std::filesystem;
    fs::copy(saved.path(), game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const SourceEdit& edit : row.edits) ASSERT_TRUE(Edit(game, edit.script, edit.before, edit.after));
    if (row.gone) {
      const std::string base = row.gone;
      const std::string renamed = base == "day1" ? "first" : "spin";
      fs::rename(game.path() + "/Script/" + base + ".qbs", game.path() + "/Script/" + renamed + ".qbs");
      fs::remove(game.path() + "/ScrBin/" + base + ".qbx");
    }
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    if (row.refused) {
      EXPECT_EQ(run.errors, std::string("Save 'Save\\KZ7V_s01.dat' refused: the script ") + row.refused +
                                " changed since the save\n");
      EXPECT_EQ(SavedGlobalValue(game.path(), 6), 0) << "the slot reads as empty";
      continue;
    }
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
    EXPECT_EQ(SavedGlobalValue(game.path(), 10), 1239) << "the page, its Call's return and the ExtCall's, each once";
    EXPECT_EQ(SavedGlobalValue(game.path(), 11), 1) << "the thread goes on after its own Wait";
    EXPECT_EQ(SavedGlobalValue(game.path(), 12), 0) << "and is still waiting three ticks in";
  }
}

// A script's slot may be loaded under its name without ".qbs" while a thread
// or a jump names it with it: each spelling is the one slot, so an edit
// finds the thread's place by its mark rather than passing over it. The
// thread adds 6 before its Wait and 1 after: a load that resumes it before
// its Wait leaves 61 in global value 11, the right place 1.
std::string SpelledSystem(const std::string& jump) {
  return ":start\n"
         "ILoadGbl\n"
         "IFileChk 1, 300\n"
         "IGblValSet 6, 301, 1\n"
         "SMake 20, 8, 8\n"
         "CMake 3, 20, 0, 0, 8, 8, 0, 0, 0, 10\n"
         "IChrSet 3\n"
         "ExtJump \"" +
         jump + "\", \"day1\"\n";
}

std::string SpelledDay1(const std::string& thread) {
  return ":day1\n"
         "If @301, \"resume\"\n"
         "CExtAnime 3, \"" +
         thread +
         "\", \"t\"\n"
         "Wait 5\n"
         "IPageStart 5, 0\n"
         "If @2500, \"loaded\"\n"
         "ISave 1\n"
         "GameEnd 0\n"
         "Wait 100\n"
         ":loaded\n"
         "Wait 200\n"
         "GameEnd 0\n"
         "Wait 100\n"
         ":resume\n"
         "@2500 = 1\n"
         "ILoad 1\n"
         "Wait 10\n"
         "GameEnd 0\n"
         "Wait 100\n"
         ":t\n"
         "@2641 = 5\n"
         "@2640 = @2640 * 10 + 6\n"
         "Wait 60\n"
         "@2640 = @2640 * 10 + 1\n"
         "IGblValSet 11, 2640, 1\n"
         "Wait 100000\n";
}

TEST(StaleReturnPoints, EverySpellingOfAScriptFindsItsThreadAgain) {
  const struct {
    const char* jump;
    const char* thread;
    const char* before;
    const char* after;
  } rows[] = {
      {"day1", "day1", ":t\n", "@2633 = 5\n@2634 = @2634 * 10 + 6\n:t\n"},
      {"day1", "day1", ":t\n", "@2633 = 5\n:t\n"},
      {"day1", "day1.qbs", ":t\n", "@2633 = 5\n@2634 = @2634 * 10 + 6\n:t\n"},
      {"day1.qbs", "day1", ":t\n", "@2633 = 5\n@2634 = @2634 * 10 + 6\n:t\n"},
      {"day1", "DAY1.QBS", ":t\n", "@2633 = 5\n:t\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.jump) + " then " + row.thread + ": " + row.after);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", SpelledSystem(row.jump)));
    ASSERT_TRUE(game.Write("Script/day1.qbs", SpelledDay1(row.thread)));
    ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    ASSERT_TRUE(Edit(game, "day1.qbs", row.before, row.after));
    std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
    EXPECT_EQ(SavedGlobalValue(game.path(), 11), 1) << "the thread goes on after its own Wait";
  }
}

// A thread saved inside a Loop goes on counting it after an edit that moves
// the Loop's label: global value 11 is the turn each turn, 12 is set once
// the loop of 40 turns ends, so a count begun again leaves 40 turns after
// the load where only those left should run.
TEST(StaleReturnPoints, AnEditThatMovesALoopsLabelKeepsItsCount) {
  const std::string system =
      ":start\n"
      "ILoadGbl\n"
      "IFileChk 1, 300\n"
      "IGblValSet 6, 301, 1\n"
      "SMake 20, 8, 8\n"
      "CMake 3, 20, 0, 0, 8, 8, 0, 0, 0, 10\n"
      "IChrSet 3\n"
      "If @301, \"resume\"\n"
      "CExtAnime 3, \"anim.qbs\", \"t\"\n"
      "Wait 20\n"
      "IPageStart 5, 0\n"
      "If @2500, \"loaded\"\n"
      "ISave 1\n"
      "GameEnd 0\n"
      "Wait 100\n"
      ":loaded\n"
      "Wait 60\n"
      "GameEnd 0\n"
      "Wait 100\n"
      ":resume\n"
      "@2500 = 1\n"
      "ILoad 1\n"
      "Wait 10\n"
      "GameEnd 0\n"
      "Wait 100\n";
  const std::string anim =
      ":t\n"
      "@2650 = 0\n"
      ":l\n"
      "@2650 = @2650 + 1\n"
      "IGblValSet 11, 2650, 1\n"
      "Wait 1\n"
      "Loop 40, \"l\"\n"
      "@2651 = 7\n"
      "IGblValSet 12, 2651, 1\n"
      "Wait 100000\n";
  const struct {
    const char* what;
    const char* before;
    const char* after;
  } rows[] = {
      {"no edit", "", ""},
      {"statements above the label", "@2650 = 0\n", "@2650 = 0\n@2601 = 1\n@2602 = 2\n"},
      {"a statement between the label and its first", ":l\n", ":l\n@2603 = 3\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", system));
    ASSERT_TRUE(game.Write("Script/anim.qbs", anim));
    ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    const int32_t saved = SavedGlobalValue(game.path(), 11);
    ASSERT_GT(saved, 0);
    ASSERT_LT(saved, 40) << "saved inside the loop";
    if (*row.before) {
      ASSERT_TRUE(Edit(game, "anim.qbs", row.before, row.after));
    }
    std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
    // The counting register begins again at 0 in the loaded game: only the
    // turns the Loop had left are counted.
    EXPECT_EQ(SavedGlobalValue(game.path(), 11), 41 - saved) << "the count goes on from where it was";
    EXPECT_EQ(SavedGlobalValue(game.path(), 12), 7) << "and the loop has ended";
  }
}

}  // namespace
}  // namespace emaki::test
