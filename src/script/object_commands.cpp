#include "script/object_commands.h"

#include <string>

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

// The running context bound again to a script position continues there
// next tick: the rest of its turn belongs to the old binding, and the
// position it would store is an index into the old script.
void ContinueInNewBinding(int32_t object, int32_t position) {
  ScriptRunState& run = ScriptRun();
  const ObjectRecord* r = GetObject(object);
  if (object != run.objectIndex || !r || (*r)[kInstructionPosition] != position * 8) return;
  run.scriptSlot = (*r)[kScriptSlot];
  JumpTo(position);
  AddResultFlags(kResultYield);
}

void CInit(OperandCursor*) {
  if (ReplayGateClosed()) return;
  for (int i = 0; i < kMainContextObject; ++i) FreeObject(i);
}

void CChk(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  int32_t object = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  if (object < 0) object = ScriptRun().objectIndex;
  SetRegister(reg, GetObject(object) ? object : -1);
}

void CAChk(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t object = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(reg, GetObject(object) && ThreadPosition(object) >= 0 ? 1 : 0);
}

void CAnime(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (ReplayGateClosed()) return;
  const int slot = ScriptRun().scriptSlot;
  const int32_t position = FindLabel(slot, label.c_str(), true);
  if (position == kNoPosition) return;
  if (AttachObjectThread(object, GetScriptSlot(slot)->baseName, position)) ContinueInNewBinding(object, position);
}

void CExtAnime(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (ReplayGateClosed()) return;
  const int32_t position = LoadObjectThread(object, script, label.c_str(), false);
  if (position != kNoPosition && (ThreadPosition(object) >= 0 || object == kMainContextObject))
    ContinueInNewBinding(object, position);
}

void CAStop(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  const int32_t flag = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  // Object 1500 is the main context, not a thread: cleared, it would never
  // run again while the threads went on.
  if (object >= kMainContextObject) return;
  const int running = ScriptRun().objectIndex;
  DetachObjectThread(object < 0 ? -1 : object);
  if (flag == 1 && running < kMainContextObject && (object < 0 || object == running))
    AddResultFlags(kResultThreadEnded);
}

}  // namespace

void BindObjectThreadHandlers() {
  BindRunHandler(161, CInit);
  BindRunHandler(162, CChk);
  BindRunHandler(163, CAChk);
  BindRunHandler(164, CAnime);
  BindRunHandler(165, CExtAnime);
  BindRunHandler(166, CAStop);
}

}  // namespace emaki
