// Scripts run headless with the run-mode, choice and registry rows bound,
// over a small stand-in for the history; every table starts empty and is
// emptied again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "input/buttons.h"
#include "script/headless_runner.h"
#include "services/choice_marks.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/page_table.h"
#include "services/read_marks.h"
#include "services/registry_commands.h"
#include "services/run_modes.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_colours.h"

namespace emaki::test {

// The newest history entry and the one at the display cursor.
struct FakeHistory {
  bool present = true;
  int32_t newestPage = 40;
  uint8_t newestChoice = 255;
  bool hasDisplayed = false;
  uint8_t displayedChoice = 255;
};

inline FakeHistory& History() {
  static FakeHistory history;
  return history;
}

class RunModesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear();
    BindRegistryCommands();
    BindRunModeCommands();
    SetHook(&ChoiceHistoryHooks::newestPage, [](int32_t* page) {
      *page = History().newestPage;
      return History().present;
    });
    SetHook(&ChoiceHistoryHooks::setNewestChoice, [](uint8_t choice) { History().newestChoice = choice; });
    SetHook(&ChoiceHistoryHooks::displayedChoice, [](uint8_t* choice) {
      *choice = History().displayedChoice;
      return History().hasDisplayed;
    });
  }
  void TearDown() override {
    Clear();
    ClearHooks<ChoiceHistoryHooks>();
  }
  static void Clear() {
    ResetRunModes();
    ResetFileRegistry();
    ResetPageTable();
    ResetGlobalSave();
    ResetMessageWindows();
    ResetTextColours();
    ResetButtons();
    History() = FakeHistory{};
  }

  // Starts a new start script with the statements; `before` runs between
  // the start and the one tick that runs them. Each run has its own script
  // name, as a loaded script stays loaded.
  template <typename Before>
  void Run(const std::string& statements, Before before) {
    const std::string name = "run" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    before();
    runner.Tick();
  }
  void Run(const std::string& statements) {
    Run(statements, [] {});
  }

  // The replay gate closed for the main context; `atTarget` makes the
  // replay stand at its target page.
  static void CloseReplayGate(bool atTarget = false) {
    ScriptRun().runModeFlags |= kRunModeReplay;
    ScriptRun().replayObject = kMainContextObject;
    ScriptRun().replayTargetPage = atTarget ? 7 : 8;
    SetHook(&ScriptHostHooks::historyReplayStep, [] { return int32_t{7}; });
  }

  // Saving enabled, nothing written yet.
  static void EnableSaving() {
    ResetGlobalSave();
    GlobalSaveEnabled() = 1;
  }

  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
