/*
 * Turns the operands of the grid, raster and map script commands into calls on the effect data
 * functions. The Get handlers write registers only after the read has succeeded, and only for
 * register operands of 0 or more. The Alloc handlers log a failed allocation, and the two Ctrl
 * handlers report an operation number that their function refuses. Operands come from one cursor,
 * so the order of the fetches is the order a script must write them in.
 */
#include "effects/grid_map_commands.h"

#include <string>

#include "effects/axis_maps.h"
#include "effects/displacement_grids.h"
#include "effects/effect_data_commands.h"
#include "effects/effect_slots.h"
#include "effects/parameter_maps.h"
#include "effects/raster_tables.h"
#include "platform/log.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/register_file.h"
#include "script/statement_place.h"

namespace emaki {
namespace {

// Operands a mode may read and the script leaves out read as 0.
template <size_t kCount>
void FetchParams(OperandCursor* cursor, int32_t (&p)[kCount]) {
  // The array's length decides how many operands are consumed, so changing its size in a handler
  // changes the command's operand list.
  for (int32_t& v : p) v = FetchIntOr(cursor, 0);
}

void ReportFailedTake(int32_t slot, const uint8_t* block) {
  // Size 0 means that nothing was asked for or that the slot number is outside the table; neither
  // is logged.
  if (!block && EffectSlotSize(slot) != 0)
    platform::DebugLogText(platform::kLogData, "Effect Slot Alloc Error:[" + std::to_string(slot) + "]\n");
}

void PDiv16Alloc(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t columns = FetchIntOr(cursor, 0);
  const int32_t rows = FetchIntOr(cursor, 0);
  ReportFailedTake(slot, AllocDisplacementGrid(slot, columns, rows));
}

void PDiv16Get(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t column = FetchIntOr(cursor, 0);
  const int32_t row = FetchIntOr(cursor, 0);
  const int32_t regDx = FetchIntOr(cursor, -1);
  const int32_t regDy = FetchIntOr(cursor, -1);
  int16_t dx = 0, dy = 0;
  // On a missing entry both registers keep their old values, so the script sees no 0 that could
  // pass for a real displacement.
  if (!GetGridEntry(slot, column, row, &dx, &dy)) return;
  if (regDx >= 0) SetRegister(regDx, dx);
  if (regDy >= 0) SetRegister(regDy, dy);
}

void PDiv16Set(OperandCursor* cursor) {
  int32_t v[8];
  FetchParams(cursor, v);
  SetGridEntry(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

void PDiv16Auto(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  // A left-out mode reads as -1 and so stays distinct from a written 0.
  const int32_t mode = FetchIntOr(cursor, -1);
  int32_t p[12];
  FetchParams(cursor, p);
  FillDisplacementGrid(slot, mode, p);
}

void RstExAlloc(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t lines = FetchIntOr(cursor, 0);
  // Left out, this reads as 1 and the table is made anew, all 0. Only a written 0 lets a block of
  // the same size keep its content.
  const int32_t renew = FetchIntOr(cursor, 1);
  ReportFailedTake(slot, AllocRasterTableOrKeep(slot, lines, renew));
}

void RstExGet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t line = FetchIntOr(cursor, 0);
  int32_t regs[3];
  for (int32_t& r : regs) r = FetchIntOr(cursor, -1);
  int16_t words[3];
  // The words are not initialised, and GetRasterLine leaves them alone when it fails, so they must
  // not be read after a false result.
  if (!GetRasterLine(slot, line, words)) return;
  for (int w = 0; w < 3; ++w)
    if (regs[w] >= 0) SetRegister(regs[w], words[w]);
}

// The operands name registers; the words take their values.
void RstExSet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t line = FetchIntOr(cursor, 0);
  int32_t words[3];
  for (int32_t& w : words) w = GetRegister(FetchIntOr(cursor, -1));
  SetRasterLine(slot, line, words);
}

void RstExAuto(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  // Holds one operation code per byte, the lowest byte for the first word of a line.
  const int32_t operations = FetchIntOr(cursor, 0);
  const int32_t first = FetchIntOr(cursor, 0);
  // The end line is not included. With first and end both left out the range is empty and the
  // table stays as it was.
  const int32_t end = FetchIntOr(cursor, 0);
  int32_t p[6];
  FetchParams(cursor, p);
  ApplyRasterOperations(slot, operations, first, end, p);
}

void AxisMapCtrl(OperandCursor* cursor) {
  const int32_t operation = FetchIntOr(cursor, -1);
  const int32_t slot = FetchIntOr(cursor, -1);
  int32_t p[4];
  FetchParams(cursor, p);
  if (!RunAxisMapOperation(operation, slot, p)) ReportUnknownOperation("AxisMapCtrl", operation);
}

void PrmMapCtrl(OperandCursor* cursor) {
  const int32_t operation = FetchIntOr(cursor, -1);
  const int32_t slot = FetchIntOr(cursor, -1);
  int32_t p[4];
  FetchParams(cursor, p);
  // Only the operation number decides this result: a build that fails for its sizes or for memory
  // is not reported here. A left-out operation is -1 and is reported.
  if (!RunParameterMapOperation(operation, slot, p)) ReportUnknownOperation("PrmMapCtrl", operation);
}

}  // namespace

void BindGridAndMapCommands() {
  BindRunHandler("AxisMapCtrl", AxisMapCtrl);
  BindRunHandler("PrmMapCtrl", PrmMapCtrl);
  BindRunHandler("PDiv16Alloc", PDiv16Alloc);
  BindRunHandler("PDiv16Free", RunSlotRelease);
  BindRunHandler("PDiv16Get", PDiv16Get);
  BindRunHandler("PDiv16Set", PDiv16Set);
  BindRunHandler("PDiv16Auto", PDiv16Auto);
  BindRunHandler("RstExAlloc", RstExAlloc);
  BindRunHandler("RstExFree", RunSlotRelease);
  BindRunHandler("RstExGet", RstExGet);
  BindRunHandler("RstExSet", RstExSet);
  BindRunHandler("RstExAuto", RstExAuto);
}

}  // namespace emaki
