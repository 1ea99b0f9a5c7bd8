// The chip commands: emitters made, changed word by word, deleted and
// stepped by the scripts, and every particle object hidden at once.
#include "scene/chips.h"
#include "scene/command_support.h"
#include "script/command_table.h"

namespace emaki {
namespace {

void ChipMode(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  SetChipModeWord(FetchIntOr(cursor, 0));
}

// Operands are read in the order the script wrote them, so these fetches cannot be rearranged. The
// register receives the new emitter's id, or 0 when the chip table is full.
void ChipAlloc(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t kind = FetchIntOr(cursor, -1);
  const int32_t start = FetchIntOr(cursor, 0);
  const int32_t stride = FetchIntOr(cursor, 0);
  const int32_t end = FetchIntOr(cursor, 0);
  const int32_t surface = FetchIntOr(cursor, 0);
  const int32_t scale = FetchIntOr(cursor, 0);
  StoreResult(reg, CreateChipEmitter(kind, start, stride, end, surface, scale));
}

// When the operation code is not one that ApplyWordOperation carries out, the value operand serves
// as a register number and the word is copied there.
void ChipPrm(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t id = FetchIntOr(cursor, 0);
  const int32_t word = FetchIntOr(cursor, -1);
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  ChangeChipWord(id, word, value, op);
}

// A missing operand becomes -1, which FreeChip refuses; an explicit 0 is needed to delete every
// chip.
void ChipDel(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  FreeChip(FetchIntOr(cursor, -1));
}

// Runs whole steps back to back; a count of zero or less does nothing.
void ChipUpdate(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t count = FetchIntOr(cursor, 0);
  for (int32_t i = 0; i < count; ++i) StepChips();
}

}  // namespace

void BindChipCommands() {
  BindRunHandler("ChipMode", ChipMode);
  BindRunHandler("ChipAlloc", ChipAlloc);
  BindRunHandler("ChipPrm", ChipPrm);
  BindRunHandler("ChipDel", ChipDel);
  BindRunHandler("ChipUpdate", ChipUpdate);
}

}  // namespace emaki
