// The page cycle: IPageStart opens a page of message text (history entry,
// read state, skip stop, page-start hook), IPageEnd closes it (read mark,
// skip pacing, window hiding, then the key, auto or skip wait) and carries a
// replay on into its continuation pages. The page words message text reads
// live in MessagePage(); this module writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/hook_table.h"

namespace emaki {

inline constexpr int kReplayStepRecordCount = 128;
inline constexpr int32_t kAutoTickMs = 16;

// Per replay step: the page-end pen pairs before that page end, and the
// first voice request latched during the step (-1 first word: none).
struct ReplayStepRecord {
  std::array<int32_t, 8> pens{};
  std::array<int32_t, 4> voice{-1, 0, 0, 0};
};
std::array<ReplayStepRecord, kReplayStepRecordCount>& ReplayStepRecords();

// The four (pen x, pen y) pairs of the last page end, halved for double
// size text.
std::array<int32_t, 8>& PageEndPens();

struct PageCycleState {
  int32_t autoElapsed = 0;   // AutoElapsed, ms
  int32_t skipCounter = 0;   // SkipCounter
  int32_t skipInterval = 0;  // SkipInterval (CfgCtrl)
  // PageStartHook, set by IQSaveCtrl 128.
  std::string hookFile;
  std::string hookLabel;
};
PageCycleState& PageCycle();

// What the page cycle asks of the page snapshot, the shell and the voice
// channels; each may stay empty.
struct PageCycleHooks {
  // The page snapshot: whole, or its history part only.
  void (*recordSnapshot)(bool historyPartOnly) = nullptr;
  // Fill missing picture ids of the snapshot's surface history.
  void (*fillSurfaceIds)() = nullptr;
  // EndTicksEarly of the shell.
  void (*endTicksEarly)() = nullptr;
  // IsVoicePlaying of the voice channels (-1: any); not playing when empty.
  int (*isVoicePlaying)(int32_t channel) = nullptr;
  // A page start that recorded its snapshot has set its words (read state,
  // run modes): the state digest's record of it.
  void (*pageStarted)() = nullptr;
};
template <>
PageCycleHooks& HookStorage<PageCycleHooks>();
const PageCycleHooks& PageCycleHooksTable();

// IPageStart and IPageEnd, and the message text's page-end hooks (MsgRect
// and MsgVoice read the step records through them).
void BindPageCycleCommands();
// MsgRect's page-end rectangles (step record `pair`, rectangle 0 or 1 of its
// eight pen words) and MsgVoice's voice records; null outside the records.
int32_t* PageEndStepRect(int32_t pair, int32_t rect);
int32_t* StepVoiceRecord(int32_t record);

// The running replay waits in a loop that no replay ends: it ends there as
// at its last page end (step record, frame popped, back after IMsgDisp),
// said once for the page.
void EndLoopingReplay();

// No page open, counters and records cleared (start-up and tests).
void ResetPageCycle();

}  // namespace emaki
