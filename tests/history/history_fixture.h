// Scripts run headless with the history, registry and run-mode rows bound;
// the page table comes from a PageInfo the test writes. Every table starts
// empty and is emptied again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/byte_order.h"
#include "script/headless_runner.h"
#include "services/choice_marks.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/history.h"
#include "services/page_table.h"
#include "services/registry_commands.h"
#include "services/run_modes.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_colours.h"

namespace emaki::test {

struct PageRow {
  int32_t page;
  int32_t fileId;
  int32_t offset;
  int32_t flags;
};

// The history hooks as start-up fills them.
inline void InstallHistoryHooks() {
  BindHistoryCommands();
  SetHook(&ScriptHostHooks::historyReplayStep, HistoryReplayStep);
  SetHook(&ChoiceHistoryHooks::newestPage, HistoryNewestPage);
  SetHook(&ChoiceHistoryHooks::setNewestChoice, SetHistoryNewestChoice);
  SetHook(&ChoiceHistoryHooks::displayedChoice, HistoryDisplayedChoice);
}

inline void ClearHistoryTables() {
  ResetHistory();
  ResetRunModes();
  ResetFileRegistry();
  ResetPageTable();
  ResetGlobalSave();
  ResetMessageWindows();
  ResetTextColours();
  MessagePage() = MessagePageWords{};
}

class HistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearHistoryTables();
    BindRegistryCommands();
    BindRunModeCommands();
    InstallHistoryHooks();
  }
  void TearDown() override {
    ClearHistoryTables();
    ClearHooks<ChoiceHistoryHooks>();
  }

  // PageInfo with the rows, taken into the page table.
  void SetPages(const std::vector<PageRow>& rows) {
    std::vector<uint8_t> bytes(kPageInfoFileSize, 0);
    for (const PageRow& r : rows) {
      const auto at = 4 * static_cast<size_t>(r.page);
      PutLe32(bytes.data() + 8 + at, static_cast<uint32_t>(r.fileId));
      PutLe32(bytes.data() + 104008 + at, static_cast<uint32_t>(r.offset));
      PutLe32(bytes.data() + 208008 + at, static_cast<uint32_t>(r.flags));
    }
    ASSERT_TRUE(runner.dir.Write("ScrBin/PageInfo.IPT", bytes));
    BuildPageTable();
  }

  // The history holds exactly these entries, none with a choice.
  static void SetEntries(const std::vector<int32_t>& entries) {
    HistoryList& h = History();
    h.count = static_cast<int32_t>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      h.entries[i] = entries[i];
      h.choices[i] = kNoChoiceTaken;
    }
  }
  static std::vector<int32_t> Entries() {
    const HistoryList& h = History();
    return {h.entries.begin(), h.entries.begin() + h.count};
  }

  // A new start script with the statements, run for one tick; `before` runs
  // between the start and the tick. Each run has its own script name.
  template <typename Before>
  void Run(const std::string& statements, Before before) {
    const std::string name = "run" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    before();
    runner.Tick();
    for (const std::string& line : runner.log()) ADD_FAILURE() << line;
  }
  void Run(const std::string& statements) {
    Run(statements, [] {});
  }
  // The file name the next Run's script is loaded by.
  std::string NextRunFile() const { return "run" + std::to_string(runs_) + ".qbs"; }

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
