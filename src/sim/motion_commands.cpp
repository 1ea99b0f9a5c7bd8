/*
 * Decodes the operands of the AutoDBCtrl script command and carries out the chosen operation on
 * the motion targets, definitions and slots. Operands come off one cursor in order, the result
 * register first, the operation second, then what that operation reads, so the order of the
 * fetches is the command's format. Starting a program only fills a slot; AutoDBRunFrame runs its
 * steps later and reads the status bits that are set here.
 */
#include "sim/motion_commands.h"

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "sim/motion_tables.h"

namespace emaki {
namespace {

enum MotionOperation : int32_t {
  kOpClear = 0,
  kOpRefresh = 1,
  kOpSetTarget = 256,
  kOpGetTarget = 272,
  kOpSetDef = 512,
  kOpGetDef = 528,
  kOpStart = 768,
  kOpStop = 800,
  kOpWait = 832,
  kOpFinish = 833,
  kOpStandParts = 1024,
  kOpStandPose = 1025,
  kOpReset = 0xFFFF,
};

// Slot -1 selects all 20; another number outside them selects none. A
// wait passes over a slot that waits for its target: only the script can
// set it, and the script waits.
template <typename Action>
int ForCountingSlots(int32_t slot, bool allSteps, bool waitOnly, Action action) {
  const int first = slot == -1 ? 0 : slot;
  const int last = slot == -1 ? kMotionSlotCount - 1 : slot;
  // With 20 slots, -1 gives 0 to 19, while -2 fails the first test and 20 the second.
  if (first < 0 || last >= kMotionSlotCount) return 0;
  int count = 0;
  for (int s = first; s <= last; ++s) {
    MotionSlot& m = MotionSlots()[static_cast<size_t>(s)];
    // Finish passes waitOnly as false, so a slot still awaiting its target gets the done bit too,
    // and the runner's EndHeldStep then moves it on.
    if (!(m.status & kMotionActive) || (!allSteps && MotionSlotHolds(s)) || (waitOnly && MotionSlotAwaitsTarget(s)))
      continue;
    action(m);
    ++count;
  }
  return count;
}

void Start(OperandCursor* cursor, int32_t result) {
  const int32_t duration = FetchIntOr(cursor, -1);
  const int32_t target = FetchIntOr(cursor, -1);
  MotionProgram program;
  for (int32_t& def : program) def = FetchIntOr(cursor, -1);
  // The step before each negative entry gets D: with the program ending at
  // its first one, only its last step lasts.
  MotionProgram durations{};
  // For a program 4, 7, -1 and D = 30, step 1 gets 30 and step 0 keeps 0, so step 0 passes
  // straight on unless its definition holds. A program with no negative entry leaves every
  // duration 0.
  for (size_t i = 1; i < program.size(); ++i)
    if (program[i] < 0) durations[i - 1] = duration;
  // The script learns only whether a slot was found, not which one.
  SetRegister(result, AutoDBStartSlot(target, program, durations) >= 0 ? 1 : 0);
}

// The result register is written only for a character out of range, as -1; otherwise it keeps its
// value.
void Stand(OperandCursor* cursor, int32_t result, int32_t operation) {
  const int32_t duration = FetchIntOr(cursor, -1);
  const int32_t character = FetchIntOr(cursor, -1);
  std::array<int32_t, kStandPartCount> codes;
  for (int32_t& c : codes) c = FetchIntOr(cursor, -1);
  if (character < 0 || character >= kStandCharacterCount) {
    SetRegister(result, -1);
    return;
  }
  StoreStandPartCodes(character, codes);
  // A negative duration stores the part codes without starting a motion.
  if (duration < 0) return;
  MotionProgram durations;
  const MotionProgram program = operation == kOpStandParts ? StandPartProgram(character, duration, true, &durations)
                                                           : StandPoseProgram(character, duration, &durations);
  AutoDBStartSlot(kStandTargetBase + character, program, durations);
}

}  // namespace

void AutoDBCtrl(OperandCursor* cursor) {
  const int32_t result = FetchIntOr(cursor, -1);
  const int32_t operation = FetchIntOr(cursor, -1);
  switch (operation) {
    case kOpClear: SetRegister(result, AutoDBClear()); break;
    case kOpRefresh: SetRegister(result, AutoDBRefresh()); break;
    case kOpReset: SetRegister(result, AutoDBReset()); break;
    case kOpSetTarget: {
      const int32_t index = FetchIntOr(cursor, -1);
      const int32_t kind = FetchIntOr(cursor, -1);
      const int32_t target = FetchIntOr(cursor, -1);
      SetRegister(result, AutoDBSetTarget(index, kind, target));
      break;
    }
    case kOpGetTarget: {
      MotionTarget t;
      // The pair needs two registers, so the last valid result is kRegisterCount - 2. On failure
      // both keep their old values.
      if (result < 0 || result > kRegisterCount - 2 || !AutoDBGetTarget(&t, FetchIntOr(cursor, -1))) break;
      SetRegister(result, t.kind);
      SetRegister(result + 1, t.index);
      break;
    }
    case kOpSetDef: {
      const int32_t index = FetchIntOr(cursor, -1);
      const int32_t kind = FetchIntOr(cursor, -1);
      std::array<int32_t, kMotionDefParamCount> words;
      for (int32_t& w : words) w = FetchIntOr(cursor, -1);
      SetRegister(result, AutoDBSetDef(index, kind, words));
      break;
    }
    case kOpGetDef: {
      MotionDef d;
      // Checked before the loop, so a definition is written whole or not at all.
      if (result < 0 || result > kRegisterCount - kMotionDefWordCount || !AutoDBGetDef(&d, FetchIntOr(cursor, -1)))
        break;
      for (int w = 0; w < kMotionDefWordCount; ++w) SetRegister(result + w, d[static_cast<size_t>(w)]);
      break;
    }
    case kOpStart: Start(cursor, result); break;
    case kOpStop: SetRegister(result, AutoDBStopSlot(FetchIntOr(cursor, -1))); break;
    case kOpWait:
    case kOpFinish: {
      const int32_t slot = FetchIntOr(cursor, -1);
      const bool allSteps = FetchIntOr(cursor, 0) != 0;
      // Wait only counts. Finish also marks the current step done, which ends that step and not
      // the whole program, since NextStep clears the bit again.
      const int counted = operation == kOpWait ? ForCountingSlots(slot, allSteps, true, [](MotionSlot&) {})
                                               : ForCountingSlots(slot, allSteps, false,
                                                                  [](MotionSlot& m) { m.status |= kMotionStepDone; });
      // With nothing counted the script is not asked to wait a tick.
      if (counted > 0) AddResultFlags(kResultWaitTick);
      break;
    }
    case kOpStandParts:
    case kOpStandPose: Stand(cursor, result, operation); break;
    default: ReportUnknownOperation("AutoDBCtrl", operation); break;
  }
}

void BindMotionCommands() { BindRunHandler("AutoDBCtrl", AutoDBCtrl); }

}  // namespace emaki
