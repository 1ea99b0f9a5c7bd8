// Pages run headless as scripts write them, with the page cycle, history,
// registry and run-mode rows bound and a page table the test writes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/history_fixture.h"
#include "input/buttons.h"
#include "script/script_threads.h"
#include "services/page_cycle.h"
#include "services/read_marks.h"

namespace emaki::test {

class PageCycleTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    ResetPageCycle();
    ResetScriptThreads();
    EditButtonMasks() = ButtonMasks{};
    BindPageCycleCommands();
    ClearHooks<PageCycleHooks>();
    SetHook(&MessageHooks::pageEndRect, PageEndStepRect);
    SetHook(&MessageHooks::voiceRecord, StepVoiceRecord);
  }
  void TearDown() override {
    ClearHooks<PageCycleHooks>();
    SetHook(&MessageHooks::pageEndRect, nullptr);
    SetHook(&MessageHooks::voiceRecord, nullptr);
    EditButtonMasks() = ButtonMasks{};
    ResetPageCycle();
    HistoryTest::TearDown();
  }

  // A new registered script (id word 1) with the statements after its
  // first label, started, not yet run; each has its own name, as loaded
  // scripts stay cached.
  void StartMain(const std::string& statements) {
    name_ = "pg" + std::to_string(scripts_++);
    runner.AddScript(name_, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name_));
    UnregisterFiles(1);
    RegisterFile(0, name_ + ".qbs");
  }
  std::string ScriptName() const { return name_ + ".qbs"; }
  void TickTimes(int n) {
    for (int i = 0; i < n; ++i) runner.Tick();
  }
  static uint32_t& Mode() { return ScriptRun().runModeFlags; }
  static MessageWindow& Window0() { return MessageWindowTable()[0]; }
  static void SetSlowRepeat(uint32_t buttons) { EditButtonMasks().words.slowRepeat = buttons; }

 private:
  std::string name_;
  int scripts_ = 0;
};

}  // namespace emaki::test
