// Pages run headless with the snapshot, save-file, rewind and thumbnail
// rows bound, the page start recording the snapshot and the runner
// carrying out load requests, as start-up wires them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "files/scrambler.h"
#include "pagecycle/page_cycle_fixture.h"
#include "render/effect_param_slots.h"
#include "scene/chips.h"
#include "scene/surface_commands.h"
#include "script/command_table.h"
#include "script/script_slots.h"
#include "services/page_snapshot.h"
#include "services/rewind_ring.h"
#include "services/save_files.h"
#include "services/thumbnails.h"
#include "sim/event_scheduler.h"
#include "sim/motion_snapshot.h"
#include "sim/motion_tables.h"

namespace emaki::test {

inline void ResetSaveModules() {
  ResetPageSnapshot();
  ResetSaveFiles();
  ResetRewindRing();
  ResetThumbnails();
  ResetSurfaceTable();
  ResetSurfaceHistory();
  ResetEffectParamSlots();
  ResetMotionTables();
  ResetEventScheduler();
  ResetSurfaceCommands();
  ResetChips();
}

class SavesTest : public PageCycleTest {
 protected:
  void SetUp() override {
    PageCycleTest::SetUp();
    ResetSaveModules();
    InitScrambleKeys();
    BindPageSnapshotCommands();
    BindSaveFileCommands();
    BindRewindCommands();
    BindThumbnailCommands();
    SetHook(&PageCycleHooks::recordSnapshot, RecordPageSnapshot);
    SetHook(&PageSnapshotHooks::saveMotion, SaveMotionSnapshot);
    SetHook(&PageSnapshotHooks::checkMotion, CheckMotionSnapshot);
    SetHook(&PageSnapshotHooks::restoreMotion, RestoreMotionSnapshot);
    SetHook(&PageSnapshotHooks::finishMotion, FinishRestoredMotions);
    SetHook(&PageSnapshotHooks::saveSchedule, SaveScheduleSnapshot);
    SetHook(&PageSnapshotHooks::checkSchedule, CheckScheduleSnapshot);
    SetHook(&PageSnapshotHooks::restoreSchedule, RestoreScheduleSnapshot);
    SetHook(&ScriptHostHooks::loadRequestedSave, [] { LoadRequestedSave(); });
  }
  void TearDown() override {
    ClearHooks<PageSnapshotHooks>();
    ResetSaveModules();
    ResetScrambler();
    PageCycleTest::TearDown();
  }

  // A started script whose page 5 (flags given) begins at its first
  // IPageStart; the page table points there.
  void StartPage(const std::string& statements, int32_t pageFlags = 0) {
    StartMain(statements);
    SetPages({{5, 1, IPageStartOffset(), pageFlags}});
  }
  // Byte offset of the first IPageStart statement (its two operands come
  // first) in the started script.
  int32_t IPageStartOffset() const {
    const ScriptSlot* main = GetScriptSlot(FindScriptSlot(-1, ScriptName()));
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == "IPageStart") row = r;
    for (size_t i = 0; main && i < main->script.code.size(); ++i)
      if (main->script.code[i].IsCommand() && main->script.code[i].index == row) return static_cast<int32_t>(i - 2) * 8;
    return -1;
  }
  // Run, where each line logged since the last check (and none is
  // required) says `why`; the lines are then forgotten.
  void RunExpectingLog(const std::string& statements, const std::string& why) {
    ExpectLogOnly(why);
    const std::string name = "logged" + std::to_string(loggedRuns_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
    ExpectLogOnly(why);
  }
  void ExpectLogOnly(const std::string& why) {
    for (const std::string& line : runner.log()) EXPECT_NE(line.find(why), std::string::npos) << line;
    ScriptLogLines().clear();
  }
  static std::vector<uint8_t> Snapshot() { return {PageSnapshot().begin(), PageSnapshot().end()}; }
  // A take after restoring `image` taken without a chip emitter: the restore
  // made the quiet emitter of the empty block, chip 1, which the take records.
  static std::vector<uint8_t> WithQuietEmitter(std::vector<uint8_t> image) {
    for (size_t word : {0, 1}) image[kSnapshotChip + 4 * word] = 1;
    return image;
  }
  // Host path of a slot's file as the names stand.
  std::string SlotPath(int slot) const {
    std::string path = BuildSaveFileName(slot, nullptr, false);
    for (char& c : path)
      if (c == '\\') c = '/';
    return runner.dir / path;
  }
  // Requests a load the way ILoad does and runs the tick that carries it out.
  void LoadSlot(int32_t slot) {
    ScriptRun().saveLoadRequest = static_cast<uint32_t>(slot) | kLoadRequestBit;
    runner.Tick();
  }

 private:
  int loggedRuns_ = 0;
};

// The first difference of two byte images, for a readable failure.
inline ::testing::AssertionResult SameBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return ::testing::AssertionFailure()
             << "first difference at offset " << i << ": " << int{a[i]} << " and " << int{b[i]};
  return ::testing::AssertionSuccess();
}

}  // namespace emaki::test
