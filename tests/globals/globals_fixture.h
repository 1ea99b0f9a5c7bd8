// Scripts run headless with the registry, page table and global rows bound;
// every table starts empty and is emptied again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/headless_runner.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/page_table.h"
#include "services/registry_commands.h"
#include "text/message_window.h"

namespace emaki::test {

class GlobalsTest : public ::testing::Test {
 protected:
  // The runner has put the placeholders back; the rows go on top.
  void SetUp() override {
    Clear();
    BindRegistryCommands();
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    ResetFileRegistry();
    ResetPageTable();
    ResetGlobalSave();
    ResetMessageWindows();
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
  // The replay gate closed for the main context.
  static void CloseReplayGate() {
    ScriptRun().runModeFlags |= kRunModeReplay;
    ScriptRun().replayObject = kMainContextObject;
  }

  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
