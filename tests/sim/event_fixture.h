// The event scheduler with EvtCtrl bound, empty tables and a closed
// calendar; scripts run headless in a game folder of their own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "script/headless_runner.h"
#include "script/random.h"
#include "script/register_file.h"
#include "sim/event_commands.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "sim/plan_calendar.h"

namespace emaki::test {

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventScheduler();
    ResetMapScreen();
    ClosePlanCalendar();
    ResetRandom();
    ResetRegisterFile();
    BindEventCommands();
  }
  void TearDown() override {
    ResetEventScheduler();
    ClosePlanCalendar();
  }

  // The statements in one tick of a new script.
  void Run(const std::string& statements) {
    const std::string name = "run" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
  }

  // An event record as operation 4 would leave it.
  static EventRecord& AddEvent(int32_t id, int32_t row, int32_t category = -1) {
    EventTables& t = Events();
    EventRecord& e = t.events[static_cast<size_t>(t.eventCount++)];
    e = EventRecord{};
    e.id = id;
    e.row = row;
    e.category = category;
    e.categoryLimit = -1;
    e.enableRegister = -1;
    return e;
  }

  static std::vector<int32_t> Row(int row) {
    const ScheduleRows& r = Rows();
    return std::vector<int32_t>(r.eventIndex[row].begin(), r.eventIndex[row].begin() + r.count[row]);
  }

  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
