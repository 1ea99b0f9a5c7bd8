/*
 * Reads the operands of the palette and lookup table script commands and hands them to the slot
 * functions. A handler consumes one cursor, so the order of its fetch lines is the operand order a
 * script must use. Results return through registers, while a failed Alloc command shows only in
 * the debug log. BindEffectDataCommands ties the handlers to their command names.
 */
#include "effects/effect_data_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "effects/effect_slots.h"
#include "effects/lookup_tables.h"
#include "effects/palette_slots.h"
#include "platform/log.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/register_file.h"

namespace emaki {
namespace {

// A take that left no block while a size was asked for.
void ReportFailedTake(int32_t slot, const uint8_t* block) {
  // A failed allocation keeps the wanted size recorded. The size is 0 after a request for nothing
  // and for a bad slot number, so both stay silent.
  if (!block && EffectSlotSize(slot) != 0)
    platform::DebugLogText(platform::kLogData, "Effect Slot Alloc Error:[" + std::to_string(slot) + "]\n");
}

void PalAlloc(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t count = FetchIntOr(cursor, 0);
  ReportFailedTake(slot, AllocPaletteSlot(slot, count));
}

void PalLoad(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const std::string name = FetchText(cursor, kNameBufferSize);
  const int32_t reg = FetchIntOr(cursor, -1);
  // A palette that cannot be loaded has no colours.
  int32_t count = 0;
  LoadPaletteSlot(slot, name, &count);
  // A left-out register operand reads as -1 and skips the store.
  if (reg >= 0) SetRegister(reg, count);
}

// Copies entries first + i into registers reg + i for the i that name both
// an existing entry and a register; the others are passed over.
void PalGet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t first = FetchIntOr(cursor, 0);
  const int32_t count = FetchIntOr(cursor, 0);
  const int32_t reg = FetchIntOr(cursor, -1);
  const int64_t entries = PaletteColourCount(slot);
  // Bounds i so that neither first + i nor reg + i is negative, in 64 bits because negating or
  // adding extreme operands would overflow. With first -2, reg 5, count 4 and 256 entries, i runs
  // over 2 and 3, and entries 0 and 1 go to registers 7 and 8.
  const int64_t begin = std::max<int64_t>({0, -static_cast<int64_t>(first), -static_cast<int64_t>(reg)});
  const int64_t end = std::min<int64_t>({count, entries - first, kRegisterCount - static_cast<int64_t>(reg)});
  for (int64_t i = begin; i < end; ++i) {
    uint32_t colour = 0;
    if (GetPaletteColour(slot, static_cast<int32_t>(first + i), &colour))
      SetRegister(static_cast<int32_t>(reg + i), static_cast<int32_t>(colour));
  }
}

void PalSet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t index = FetchIntOr(cursor, 0);
  const int32_t colour = FetchIntOr(cursor, 0);
  const int32_t operation = FetchIntOr(cursor, 0);
  const int32_t level = FetchIntOr(cursor, 0);
  // A left-out operation is 0, a plain store, for which the level has no effect.
  SetPaletteColour(slot, index, static_cast<uint32_t>(colour), operation, level);
}

void PalSetGroup(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t mask = FetchIntOr(cursor, 0);
  const int32_t setBits = FetchIntOr(cursor, 0);
  const int32_t match = FetchIntOr(cursor, 0);
  const int32_t colour = FetchIntOr(cursor, 0);
  const int32_t operation = FetchIntOr(cursor, 0);
  const int32_t level = FetchIntOr(cursor, 0);
  // With mask, setBits and match all 0 the test holds for every entry, so the whole palette
  // changes.
  SetPaletteGroup(slot, static_cast<uint32_t>(mask), static_cast<uint32_t>(setBits), static_cast<uint32_t>(match),
                  static_cast<uint32_t>(colour), operation, level);
}

void LTblAlloc(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t rows = FetchIntOr(cursor, 0);
  ReportFailedTake(slot, AllocLookupTable(slot, rows));
}

void LTblLoad(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const std::string name = FetchText(cursor, kNameBufferSize);
  const int32_t reg = FetchIntOr(cursor, -1);
  int32_t rows = 0;
  // The count stays 0 when the load fails. A text without rows gives 0 too, but that one empties
  // the slot, while an unreadable file leaves the old table in place.
  LoadLookupTable(slot, name, &rows);
  if (reg >= 0) SetRegister(reg, rows);
}

void LTblSet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t row = FetchIntOr(cursor, 0);
  // Names the first of eight registers: column c takes register reg + c.
  const int32_t reg = FetchIntOr(cursor, 0);
  // GetRegister reads 0 past the file, so a first register near its end is safe.
  for (int c = 0; c < kLookupColumns; ++c)
    SetLookupValue(slot, row, c, reg + static_cast<int64_t>(c) <= INT32_MAX ? GetRegister(reg + c) : 0);
}

void LTblSet2(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t first = FetchIntOr(cursor, 0);
  const int32_t count = FetchIntOr(cursor, 0);
  const int32_t column = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  const int64_t begin = std::max<int64_t>(first, 0);
  // With first -2, count 5 and a table of 10 rows, rows 0 to 2 are set. A negative count puts the
  // end before the start and sets nothing.
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + count, LookupTableRows(slot));
  for (int64_t row = begin; row < end; ++row) SetLookupValue(slot, static_cast<int32_t>(row), column, value);
}

}  // namespace

// A left-out slot reads as -1, which SlotRelease ignores, so a bare free command does not touch
// slot 0.
void RunSlotRelease(OperandCursor* cursor) { SlotRelease(FetchIntOr(cursor, -1)); }

void BindEffectDataCommands() {
  BindRunHandler("PalAlloc", PalAlloc);
  BindRunHandler("PalLoad", PalLoad);
  BindRunHandler("PalFree", RunSlotRelease);
  BindRunHandler("PalGet", PalGet);
  BindRunHandler("PalSet", PalSet);
  BindRunHandler("PalSetGroup", PalSetGroup);
  BindRunHandler("LTblAlloc", LTblAlloc);
  BindRunHandler("LTblLoad", LTblLoad);
  BindRunHandler("LTblFree", RunSlotRelease);
  BindRunHandler("LTblSet", LTblSet);
  BindRunHandler("LTblSet2", LTblSet2);
}

}  // namespace emaki
