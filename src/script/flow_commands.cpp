#include "script/flow_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "files/resource_resolver.h"
#include "platform/clock.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"

namespace emaki {
namespace {

inline constexpr int32_t kTickMs = 16;

struct FlowState {
  int32_t switchValue = 0;
  bool debugTimerStarted = false;
  uint32_t debugTimerLastMs = 0;
};
FlowState g_flow;

void NoEffect(OperandCursor*) {}

void WaitTicks(int32_t ticks) {
  ObjectRecord* r = ScriptRun().object;
  if (!r) return;
  int32_t& counter = (*r)[kWaitCounter];
  if (ticks < 0) {
    counter = 0;
    return;
  }
  // A count past what the counter holds in milliseconds waits as long as
  // it can rather than wrapping to no wait.
  if (counter > 0)
    counter -= kTickMs;
  else
    counter = static_cast<int32_t>(std::min<int64_t>(int64_t{ticks} * kTickMs, INT32_MAX));
  if (counter > 0) AddResultFlags(kResultWaitTick);
}

void Wait(OperandCursor* cursor) {
  const int32_t ticks = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  WaitTicks(ticks);
}

void WaitR(OperandCursor* cursor) {
  const int32_t ticks = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  if (TakeReservedJump()) return;
  WaitTicks(ticks);
}

void If(OperandCursor* cursor) {
  const int32_t value = FetchIntOr(cursor, 0);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (value != 0) JumpToRunningLabel(label);
}

void On(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  if (n < 0) return;
  std::string label;
  for (int32_t i = 0; i <= n; ++i) {
    if (!HasOperand(cursor)) return;
    label = FetchText(cursor, kLabelBufferSize);
  }
  if (!label.empty()) JumpToRunningLabel(label);
}

// The first record after `block` (or before it, going back) whose kind has a
// bit of `kinds` and whose id is that of record `block`; jumps there.
void JumpToBlock(int32_t block, int16_t kinds, bool backward) {
  const CompiledScript* script = RunningScript();
  if (!script || block < 0 || block >= static_cast<int32_t>(script->blocks.size())) return;
  const int16_t id = script->blocks[block].id;
  const int32_t count = static_cast<int32_t>(script->blocks.size());
  const int32_t step = backward ? -1 : 1;
  for (int32_t i = block + step; i >= 0 && i < count; i += step) {
    const ScriptBlock& b = script->blocks[i];
    if ((b.kind & kinds) && b.id == id) return JumpTo(b.code);
  }
}

void If2(OperandCursor* cursor) {
  const int32_t block = FetchIntOr(cursor, -1);
  if (FetchIntOr(cursor, 0) == 0) JumpToBlock(block, kBlockElse | kBlockEndIf, false);
}

void Else(OperandCursor* cursor) { JumpToBlock(FetchIntOr(cursor, -1), kBlockEndIf, false); }

void Switch(OperandCursor* cursor) {
  const int32_t block = FetchIntOr(cursor, -1);
  g_flow.switchValue = FetchIntOr(cursor, 0);
  JumpToBlock(block, kBlockCase | kBlockEndSwitch, false);
}

void Case(OperandCursor* cursor) {
  const int32_t block = FetchIntOr(cursor, -1);
  if (FetchIntOr(cursor, 0) == g_flow.switchValue) return;
  JumpToBlock(block, kBlockCase | kBlockEndSwitch, false);
}

void Continue(OperandCursor* cursor) { JumpToBlock(FetchIntOr(cursor, -1), kBlockIf2 | kBlockSwitch, true); }

// From block + 1: a Break just before the record that closes its block does
// not see that record; compiled scripts rely on this.
void Break(OperandCursor* cursor) { JumpToBlock(FetchIntOr(cursor, -1), kBlockEndIf | kBlockEndSwitch, false); }

void Loop(OperandCursor* cursor) {
  const int32_t count = FetchIntOr(cursor, 0);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  ScriptRunState& run = ScriptRun();
  ObjectRecord* r = run.object;
  if (!r) return;
  if (count < 0) {
    (*r)[kLoopCount] = 0;
    return;
  }
  const int32_t position = FindLabel(run.scriptSlot, label.c_str(), true);
  if (position == kNoPosition) return;
  const int32_t offset = position * 8;
  // A cleared loop starts afresh even at byte offset 0, which is also the
  // cleared position: the first label of a script is often there. Only
  // there: elsewhere a count of 0 or less is a loop that has ended.
  if ((*r)[kLoopPosition] != offset || ((*r)[kLoopPosition] == 0 && (*r)[kLoopCount] <= 0)) {
    (*r)[kLoopPosition] = offset;
    (*r)[kLoopCount] = count;
  }
  if ((*r)[kLoopCount] > 0) --(*r)[kLoopCount];
  if ((*r)[kLoopCount] <= 0) {
    (*r)[kLoopPosition] = 0;
    return;
  }
  StoreRunningScript(run.scriptSlot);
  JumpTo(position);
}

void SkipReset(OperandCursor*) {
  if (ReplayGateClosed()) return;
  if (ScriptHostHooksTable().resetFramePacing) ScriptHostHooksTable().resetFramePacing();
}

void FileExist(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t mode = FetchIntOr(cursor, 0);
  const std::string kind = FetchText(cursor, kNameBufferSize);
  const std::string file = FetchText(cursor, kNameBufferSize);
  if (ReplayGateClosed() || !IsRegisterNumber(reg)) return;
  std::string path;
  uint32_t where = 0;
  const bool found = ResolveResourcePath(&path, kNameBufferSize, &where, file, kind, kSearchAll);
  SetRegister(reg, mode == 1 ? (found ? static_cast<int32_t>(where) : 0) : (found ? 1 : 0));
}

void DebugT(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  const uint32_t now = platform::NowMs();
  if (!g_flow.debugTimerStarted) {
    g_flow.debugTimerStarted = true;
    g_flow.debugTimerLastMs = now;
  }
  SetRegister(reg, static_cast<int32_t>(now - g_flow.debugTimerLastMs));
  g_flow.debugTimerLastMs = now;
}

}  // namespace

int32_t SwitchValue() { return g_flow.switchValue; }

void BindFlowHandlers() {
  for (int row = 101; row <= 104; ++row) BindRunHandler(row, NoEffect);  // the debug output rows
  BindRunHandler(105, DebugT);
  BindRunHandler(121, Wait);
  BindRunHandler(122, WaitR);
  BindRunHandler(123, If);
  BindRunHandler(124, On);
  BindRunHandler(125, If2);
  BindRunHandler(126, Else);
  BindRunHandler(127, NoEffect);  // EndIf only marks a block end
  BindRunHandler(128, Switch);
  BindRunHandler(129, Case);
  BindRunHandler(130, NoEffect);  // EndSwitch
  BindRunHandler(131, Continue);
  BindRunHandler(132, Break);
  BindRunHandler(133, Loop);
  BindRunHandler(134, SkipReset);
  BindRunHandler(135, FileExist);
}

void ResetFlowState() { g_flow = FlowState{}; }

}  // namespace emaki
