// The parameter table starts empty with SLGPrmCtrl bound; scripts run
// headless. The register layout the tests share is set up by Configure.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/headless_runner.h"
#include "script/random.h"
#include "script/register_file.h"
#include "sim/sim_outcome.h"
#include "sim/sim_params.h"

namespace emaki::test {

// Configuration registers.
inline constexpr int kResult = 100;
inline constexpr int kFlags = 101;
inline constexpr int kDone = 102;
inline constexpr int kExclusion = 104;
inline constexpr int kPhase = 106;
inline constexpr int kPick = 107;
inline constexpr int kPlanned = 200;
inline constexpr int kSlots = 240;
// Configuration values.
inline constexpr int kDate = 110;
inline constexpr int kMoney = 113;
inline constexpr int kRule = 114;
// Result rows: blocks of results and actors.
inline constexpr int kBlock0 = 300;
inline constexpr int kBlock1 = 310;
inline constexpr int kBlock2 = 320;
inline constexpr int kActor0 = 400;
inline constexpr int kActor1 = 410;
inline constexpr int kValuesE = 500;
inline constexpr int kValuesG2 = 520;
inline constexpr int kValuesF2 = 530;

class SimParamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSimParams();
    ResetRandom();
    BindSimParamCommands();
  }
  void TearDown() override { ResetSimParams(); }

  // The shared layout, as operations 1 to 3 would set it.
  static void Configure() {
    SimParamTable& t = SimParams();
    t.configRegisters = {kResult, kFlags, kDone, kExclusion, kPhase, kPick, kPlanned, kSlots};
    t.configValues = {0, kMoney, kRule, 0, 0, 0, 0, 0};
    t.rows[0] = {kBlock0, kActor0};
    t.rows[1] = {kBlock1, kActor1};
    // Row 2's word 1 is block E and also the actor block of class 2.
    t.rows[2] = {kBlock2, kValuesE, kValuesG2, kValuesF2};
  }

  // An entry in use that every test passes: phase bit 1, days [0, 360).
  static SimParamRecord& AddAvailable(int32_t id, int32_t subId = 0) {
    SimParamTable& t = SimParams();
    SimParamRecord& e = t.entries[t.count++];
    e = SimParamRecord{};
    e.id = id;
    e.subId = subId;
    e.phaseMask = 1;
    e.endDay = 360;
    return e;
  }

  // Starts a new start script with the statements and runs one tick; each
  // run has its own script name, as a loaded script stays loaded.
  void Run(const std::string& statements) {
    const std::string name = "run" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
  }

  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
