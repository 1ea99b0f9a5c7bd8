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
  AttachObjectThread(object, GetScriptSlot(slot)->baseName, position);
}

void CExtAnime(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (ReplayGateClosed()) return;
  LoadObjectThread(object, script, label.c_str(), false);
}

void CAStop(OperandCursor* cursor) {
  const int32_t object = FetchIntOr(cursor, -1);
  const int32_t flag = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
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
