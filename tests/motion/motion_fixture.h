// Scripts run headless with AutoDBCtrl bound; the motion tables start zero
// and are zeroed again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/headless_runner.h"
#include "sim/motion_commands.h"
#include "sim/motion_tables.h"

namespace emaki::test {

class MotionTest : public ::testing::Test {
 protected:
  // The runner has put the placeholders back; the row goes on top.
  void SetUp() override {
    ResetMotionTables();
    BindMotionCommands();
  }
  void TearDown() override { ResetMotionTables(); }

  // A new start script runs the statements, then sets register 4000 to 1,
  // in one tick; register 4000 stays 0 while a statement waits. Each run
  // has its own script name, as a loaded script stays loaded.
  void Run(const std::string& statements) {
    const std::string name = "run" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\n@4000 = 1\nWait 100000\n");
    SetRegister(kContinued, 0);
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
  }
  bool Continued() const { return runner.Reg(kContinued) == 1; }

  static MotionProgram Program(std::initializer_list<int32_t> defs) {
    MotionProgram p;
    p.fill(-1);
    std::copy(defs.begin(), defs.end(), p.begin());
    return p;
  }
  static MotionSlot& Slot(int s) { return MotionSlots()[static_cast<size_t>(s)]; }
  static MotionDef& Def(int d) { return MotionDefs()[static_cast<size_t>(d)]; }

  static constexpr int kContinued = 4000;
  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
