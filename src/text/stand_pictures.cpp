// Stand pictures from message text: set a character's picture parts and
// start, await or finish its motion programs in step with the text.
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "text/message_hooks.h"
#include "text/message_text.h"

namespace emaki {
namespace {

constexpr int kCharacterSlots = 20;
constexpr int kPartCount = 16;
constexpr int32_t kMotionTargetBase = 50;

// The text is typed (not shown at once) by the running window.
bool TextIsTyped() {
  const MessageWindow* w = CurrentWindow();
  return w && !TextComesAtOnce(*w);
}

// Part codes up to the first negative: part = code / 100, value = code %
// 100 with 99 for -1.
void SetParts(int32_t slot, const std::array<int32_t, kPartCount>& codes) {
  const MessageHooks& h = MessageHooksTable();
  for (int32_t code : codes) {
    if (code < 0) break;
    const int32_t part = code / 100;
    const int32_t value = code % 100 == 99 ? -1 : code % 100;
    if (part >= kPartCount || !h.standPart) continue;
    if (int32_t* word = h.standPart(slot, part)) *word = value;
  }
}

int32_t Part(int32_t slot, int32_t part) {
  const MessageHooks& h = MessageHooksTable();
  const int32_t* word = h.standPart ? h.standPart(slot, part) : nullptr;
  return word ? *word : -1;
}

struct StandOperands {
  int32_t duration;
  int32_t slot;
  std::array<int32_t, kPartCount> codes;
};
StandOperands FetchStand(OperandCursor* cursor) {
  StandOperands op{FetchIntOr(cursor, -1), FetchIntOr(cursor, -1), {}};
  for (int32_t& c : op.codes) c = FetchIntOr(cursor, -1);
  return op;
}

int StartMotion(int32_t slot, const MotionProgram& program, const MotionProgram& durations) {
  const MessageHooks& h = MessageHooksTable();
  return h.startMotion ? h.startMotion(slot + kMotionTargetBase, program, durations) : 0;
}

}  // namespace

// The programs of \StandS( and \StandM(, from the character's parts.
MotionProgram StandShowProgram(int32_t slot, int32_t duration, bool typed, MotionProgram* durations) {
  MotionProgram program;
  program.fill(-1);
  durations->fill(0);
  int step = 0;
  const auto add = [&](int32_t def, int32_t ticks) {
    program[step] = def;
    (*durations)[step++] = ticks;
  };
  for (int i = 0; i < 4 && Part(slot, 3 + i) >= 0; ++i) {
    add((Part(slot, 2) + Part(slot, 1) * 20 + i * 2 + 2) * 50 + Part(slot, 3 + i), 0);
  }
  if (Part(slot, 7) > 0) add(Part(slot, 7) + 1000, 0);
  add(Part(slot, 10) + Part(slot, 9) * 10 + Part(slot, 8) * 100 + 1000, 0);
  add(Part(slot, 11) + 1900, 0);
  if (duration > 0 && typed) add(1020, duration);
  return program;
}

namespace {

void StandS(OperandCursor* cursor) {
  const StandOperands op = FetchStand(cursor);
  BeginSequence();
  if (op.slot < 0 || op.slot >= kCharacterSlots) return;
  SetParts(op.slot, op.codes);
  if (op.duration < 0) return;
  MotionProgram durations;
  const MotionProgram program = StandShowProgram(op.slot, op.duration, TextIsTyped(), &durations);
  StartMotion(op.slot, program, durations);
}

// AutoDBStartSlot reports success only; the slot that took the program is
// the one that was inactive before and is active after.
int StartedSlot(const std::array<bool, kMotionSlotCount>& before) {
  const MessageHooks& h = MessageHooksTable();
  if (!h.motionStatus) return -1;
  for (int s = 0; s < kMotionSlotCount; ++s) {
    const uint32_t* status = h.motionStatus(s);
    if (!before[s] && status && (*status & kMotionActive)) return s;
  }
  return -1;
}

std::array<bool, kMotionSlotCount> ActiveSlots() {
  std::array<bool, kMotionSlotCount> active{};
  const MessageHooks& h = MessageHooksTable();
  for (int s = 0; s < kMotionSlotCount && h.motionStatus; ++s) {
    const uint32_t* status = h.motionStatus(s);
    active[s] = status && (*status & kMotionActive);
  }
  return active;
}

void StandM(OperandCursor* cursor) {
  const StandOperands op = FetchStand(cursor);
  BeginSequence();
  if (op.slot < 0 || op.slot >= kCharacterSlots) return;
  SetParts(op.slot, op.codes);
  // As AutoDBCtrl 1025: a negative duration stores the parts only.
  if (op.duration < 0) return;
  MotionProgram program;
  MotionProgram durations{};
  program.fill(-1);
  program[0] = Part(op.slot, 10) + Part(op.slot, 9) * 10 + Part(op.slot, 8) * 100 + 1000;
  program[1] = Part(op.slot, 11) + 1900;
  durations[1] = op.duration;
  const auto before = ActiveSlots();
  if (!StartMotion(op.slot, program, durations) || op.duration <= 0 || TextIsTyped()) return;
  const int started = StartedSlot(before);
  if (started >= 0) *MessageHooksTable().motionStatus(started) |= kMotionFinishRequest;
}

// Active slots whose current step's definition does not hold. The
// all-steps switch of AutoDBCtrl 832 and 833 is not an operand of the
// message sequences, so it is always 0 here.
template <typename Action>
int ForRunningSteps(bool waitOnly, Action action) {
  const MessageHooks& h = MessageHooksTable();
  if (!h.motionStatus || !h.motionProgram || !h.motionStep || !h.motionDefFlags) return 0;
  int count = 0;
  for (int s = 0; s < kMotionSlotCount; ++s) {
    uint32_t* status = h.motionStatus(s);
    const MotionProgram* program = h.motionProgram(s);
    const int32_t step = h.motionStep(s);
    if (!status || !(*status & kMotionActive) || !program || step < 0 || step >= kMotionProgramLength) continue;
    if (h.motionDefFlags((*program)[step]) & 1) continue;
    // Only the script can set a waiting slot's target, and the script waits.
    if (waitOnly && h.motionAwaitsTarget && h.motionAwaitsTarget(s)) continue;
    action(status);
    ++count;
  }
  return count;
}

void StandW(OperandCursor*) {
  BeginSequence();
  if (ForRunningSteps(true, [](uint32_t*) {}) > 0) AddResultFlags(kResultWaitTick);
}

// As AutoDBCtrl 833 over all slots: ends running steps tick by tick until
// every program has ended or stands at a holding step, so no later
// \StandW( waits on what this one was to finish.
void StandE(OperandCursor*) {
  BeginSequence();
  if (ForRunningSteps(false, [](uint32_t* status) { *status |= kMotionStepDone; }) > 0) AddResultFlags(kResultWaitTick);
}

}  // namespace

void BindStandHandlers() {
  BindRunHandler("\\StandS(", StandS);
  BindRunHandler("\\StandM(", StandM);
  BindRunHandler("\\StandW(", StandW);
  BindRunHandler("\\StandE(", StandE);
}

}  // namespace emaki
