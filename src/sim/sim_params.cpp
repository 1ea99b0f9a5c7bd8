/*
 * Holds the table of simulation parameter entries and runs the SLGPrmCtrl script command on it.
 * The first operand picks the operation; the rest are read in order from the same cursor to fill,
 * read, test, pick or list entries, and the result goes into the configured result register.
 * Scripts name the registers to use through operations 1 to 3. SimRead, SimWrite and the bit
 * functions reach the registers from those base numbers, with 0 or below meaning no register.
 */
#include "sim/sim_params.h"

#include <cstring>
#include <string>

#include "platform/zero_pages.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "sim/sim_outcome.h"

namespace emaki {

namespace {

SimParamTable g_table;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Register r + j for the reading operations, which name registers directly.
void PutAt(int32_t r, int64_t j, int32_t value) {
  // Added in 64 bits so that a large r cannot overflow; numbers outside the register file are
  // passed over.
  const int64_t n = int64_t{r} + j;
  if (n >= 0 && n < kRegisterCount) SetRegister(static_cast<int32_t>(n), value);
}

// The entry an addressing operation names, or -1; `create` appends a new
// key when there is room.
int Address(int32_t id, int32_t subId, bool create) {
  // With a positive id the pair is a key to search for. With an id of 0 or less, subId is itself
  // the index and must be below the count, so such a call never appends.
  if (subId < 0) return -1;
  SimParamTable& t = g_table;
  if (id <= 0) return subId < t.count ? subId : -1;
  const int found = SimParamFind(id, subId);
  if (found >= 0 || !create) return found;
  if (t.count >= kSimParamCapacity) return -1;
  SimParamRecord& e = t.entries[t.count];
  e.id = id;
  e.subId = subId;
  // The old count is the new entry's index.
  return t.count++;
}

void FetchInto(OperandCursor* cursor, int32_t* fields, int n) {
  for (int i = 0; i < n; ++i) FetchInt(cursor, &fields[i]);
}

template <size_t N>
void FetchTextInto(OperandCursor* cursor, char (&field)[N]) {
  // Longer texts are cut to the field, keeping its zero.
  FetchString(cursor, field, N);
  field[N - 1] = '\0';
}

template <size_t N>
void CopyTextOut(int32_t r, const char (&field)[N]) {
  const size_t length = strnlen(field, N);
  if (!IsRegisterNumber(r)) return;
  // Four bytes go to a register and the + 1 leaves room for an ending zero: 7 characters take 2
  // registers, 8 take 3.
  StoreRegisterText(r, static_cast<int32_t>(length / 4 + 1), std::string_view(field, length));
}

void CopyOut(int32_t r, const int32_t* fields, int n) {
  for (int i = 0; i < n; ++i) PutAt(r, i, fields[i]);
}

// A missing part keeps that part of the stored counter.
void FetchDay(OperandCursor* cursor, int32_t* counter) {
  // Splits the counter into years of 12 months of 30 days, with month and day counted from 0: 400
  // is year 1, month 1, day 10, and SimDayCounter turns these back into 400.
  int32_t year = *counter / 360;
  int32_t month = (*counter / 30) % 12;
  int32_t day = *counter % 30;
  FetchInt(cursor, &year);
  FetchInt(cursor, &month);
  FetchInt(cursor, &day);
  *counter = SimDayCounter(year, month, day);
}

void PutDay(int32_t r, int64_t j, int32_t counter) {
  PutAt(r, j, counter / 360);
  PutAt(r, j + 1, (counter / 30) % 12);
  PutAt(r, j + 2, counter % 30);
}

int32_t SetFields(OperandCursor* cursor, int32_t op) {
  const int32_t id = FetchIntOr(cursor, -1);
  const int32_t subId = FetchIntOr(cursor, -1);
  // Appends the key when it is new, so the first operation that sets a field creates the entry.
  // With no index the other operands stay unread.
  const int index = Address(id, subId, true);
  if (index < 0) return 0;
  SimParamRecord& e = g_table.entries[index];
  switch (op) {
    case 16: FetchTextInto(cursor, e.text1); break;
    case 17: FetchTextInto(cursor, e.text2); break;
    case 18: FetchTextInto(cursor, e.text3); break;
    case 146: FetchTextInto(cursor, e.text4); break;
    case 19: {
      // The order here is the order of the operands in the script.
      int32_t* fields[] = {&e.phaseMask, &e.entryFlags, &e.requiredFlags, &e.forbiddenFlags,
                           &e.slotMask,  &e.classCode,  &e.partner};
      for (int32_t* f : fields) FetchInt(cursor, f);
      break;
    }
    case 20: FetchInto(cursor, e.words, 8); break;
    case 21: FetchInto(cursor, e.prerequisites, 8); break;
    case 22: FetchInto(cursor, e.requiredBitNumbers, 8); break;
    case 23:
      FetchDay(cursor, &e.firstDay);
      FetchDay(cursor, &e.endDay);
      break;
    case 24: FetchInto(cursor, e.weights, 8); break;
    case 25: FetchInto(cursor, e.thresholds, 4); break;
    case 26: FetchInto(cursor, e.minimums, 8); break;
    case 27: FetchInto(cursor, e.minimums + 8, 8); break;
    case 28: FetchInto(cursor, e.maximums, 8); break;
    case 29: FetchInto(cursor, e.maximums + 8, 8); break;
    case 30: FetchInto(cursor, e.gains, 8); break;
    case 31: FetchInto(cursor, e.gains + 8, 8); break;
    default: break;
  }
  return 1;
}

// Each operation is the setting one plus 16: 16 pairs with 32 and 146 with 162. Unlike SetFields
// it never creates an entry, and operation 35 puts the id and subId ahead of the seven fields.
int32_t ReadFields(OperandCursor* cursor, int32_t op) {
  const int32_t r = FetchIntOr(cursor, -1);
  const int32_t id = FetchIntOr(cursor, -1);
  const int32_t subId = FetchIntOr(cursor, -1);
  const int index = Address(id, subId, false);
  if (index < 0) return 0;
  const SimParamRecord& e = g_table.entries[index];
  switch (op) {
    case 32: CopyTextOut(r, e.text1); break;
    case 33: CopyTextOut(r, e.text2); break;
    case 34: CopyTextOut(r, e.text3); break;
    case 162: CopyTextOut(r, e.text4); break;
    case 35: {
      const int32_t fields[] = {e.id,       e.subId,     e.phaseMask, e.entryFlags, e.requiredFlags, e.forbiddenFlags,
                                e.slotMask, e.classCode, e.partner};
      CopyOut(r, fields, 9);
      break;
    }
    case 36: CopyOut(r, e.words, 8); break;
    case 37: CopyOut(r, e.prerequisites, 8); break;
    case 38: CopyOut(r, e.requiredBitNumbers, 8); break;
    case 39:
      PutDay(r, 0, e.firstDay);
      PutDay(r, 3, e.endDay);
      break;
    case 40: CopyOut(r, e.weights, 8); break;
    case 41: CopyOut(r, e.thresholds, 4); break;
    case 42: CopyOut(r, e.minimums, 8); break;
    case 43: CopyOut(r, e.minimums + 8, 8); break;
    case 44: CopyOut(r, e.maximums, 8); break;
    case 45: CopyOut(r, e.maximums + 8, 8); break;
    case 46: CopyOut(r, e.gains, 8); break;
    case 47: CopyOut(r, e.gains + 8, 8); break;
    default: break;
  }
  return 1;
}

int32_t TestAndWrite(int32_t row, int32_t index, int32_t slot, int32_t cls, int32_t rollSwitch) {
  // The test runs first because it reads the previous results in rows 1 and 2, which
  // SimParamResult may overwrite, and because it turns cls into the entry's class.
  const uint32_t word = SimParamStatus(index, slot, &cls);
  SimParamResult(row, index, cls, word, rollSwitch);
  return static_cast<int32_t>(word);
}

// Numbers the entries that pass the mask from 0, in the order List gives, and takes the one whose
// number the pick register holds. Excluded entries keep their number but cannot be taken: with
// entries 0, 1 and 2 passing and 1 excluded, a wanted 2 takes entry 2 and a wanted 1 takes none.
int32_t Pick(int32_t row, int32_t slot, int32_t cls, uint32_t mask, int32_t rollSwitch) {
  const SimParamTable& t = g_table;
  const int32_t wanted = SimRead(t.configRegisters[kSimRegPick]);
  const int32_t exclusion = t.configRegisters[kSimRegExclusion];
  int32_t k = 0;
  for (int i = 0; i < t.count; ++i) {
    // A fresh copy for each entry, since SimParamStatus overwrites it.
    int32_t c = cls;
    const uint32_t word = SimParamStatus(i, slot, &c);
    if (word & mask) continue;
    if (SimBit(exclusion, i)) {
      ++k;
      continue;
    }
    if (k == wanted) {
      SimParamResult(row, i, c, word, rollSwitch);
      return 1;
    }
    ++k;
  }
  return 0;
}

int32_t List(int32_t r, int32_t capacity, int32_t slot, int32_t cls, uint32_t mask) {
  const SimParamTable& t = g_table;
  int32_t count = 0;
  for (int i = 0; i < t.count; ++i) {
    int32_t c = cls;
    if (SimParamStatus(i, slot, &c) & mask) continue;
    // Entries past the capacity are still counted, so the result can be larger than the number
    // written.
    if (count < capacity) PutAt(r, count, i);
    ++count;
  }
  // The fill stops at the end of the file, however large the capacity.
  for (int64_t j = count; j < capacity && int64_t{r} + j < kRegisterCount; ++j) PutAt(r, j, -1);
  return count;
}

// Gain 15 in tenths when it is a cost; entries not in use cost nothing.
int64_t Cost(int64_t index) {
  if (index < 0 || index >= g_table.count) return 0;
  const int32_t g = g_table.entries[index].gains[15];
  return g < 0 ? int64_t{g} * 10 : 0;
}

int32_t PlannedCost(int32_t slotA, int32_t slotB, int32_t id, int32_t subId) {
  const SimParamTable& t = g_table;
  int64_t given = subId;
  if (id > 0) {
    const int found = SimParamFind(id, subId);
    // An unknown key becomes the count, an index not in use, so it costs nothing.
    given = found >= 0 ? found : t.count;
  }
  // Treats the given entry as if it stood in slotB, whatever the slot register holds there. A
  // negative slotA then sums all six slots.
  const auto entryOf = [&](int32_t m) -> int64_t {
    return m == slotB ? given : SimRead(t.configRegisters[kSimRegSlots], m);
  };
  if (slotA >= 0) return Wrap(Cost(entryOf(slotA)));
  int64_t sum = 0;
  for (int32_t m = 0; m < 6; ++m) sum += Cost(entryOf(m));
  return Wrap(sum);
}

int32_t DoneMark(int64_t index) {
  if (index < 0 || index >= kSimParamCapacity) return 0;
  return SimBit(g_table.configRegisters[kSimRegDone], index) ? 1 : 0;
}

void SLGPrmCtrl(OperandCursor* cursor) {
  SimParamTable& t = g_table;
  const int32_t op = FetchIntOr(cursor, -1);
  // Stays -1 for operation 80 and for unknown ones.
  int32_t result = -1;
  if (op == 0) {
    t.count = 0;
    result = 1;
  } else if (op == 1 || op == 2) {
    auto& words = op == 1 ? t.configRegisters : t.configValues;
    // A missing operand gives -1, which SimRead and SimWrite take as no register.
    for (int32_t& w : words) w = FetchIntOr(cursor, -1);
    result = 1;
  } else if (op == 3) {
    const int32_t row = FetchIntOr(cursor, -1);
    result = 0;
    if (row >= 0 && row < 8) {
      for (int32_t& w : t.rows[row]) w = FetchIntOr(cursor, -1);
      result = 1;
    }
  } else if ((op >= 16 && op <= 31) || op == 146) {
    result = SetFields(cursor, op);
  } else if ((op >= 32 && op <= 47) || op == 162) {
    result = ReadFields(cursor, op);
  } else if (op == 48) {
    // Operands are fetched into locals one by one, since C++ leaves the order of evaluating call
    // arguments open and the cursor must move in script order.
    const int32_t row = FetchIntOr(cursor, -1);
    const int32_t index = FetchIntOr(cursor, -1);
    const int32_t slot = FetchIntOr(cursor, 0);
    const int32_t cls = FetchIntOr(cursor, 0);
    const int32_t roll = FetchIntOr(cursor, 0);
    result = TestAndWrite(row, index, slot, cls, roll);
  } else if (op == 49) {
    const int32_t row = FetchIntOr(cursor, -1);
    const int32_t id = FetchIntOr(cursor, -1);
    const int32_t subId = FetchIntOr(cursor, -1);
    const int32_t slot = FetchIntOr(cursor, 0);
    const int32_t cls = FetchIntOr(cursor, 0);
    const int32_t roll = FetchIntOr(cursor, 0);
    const int index = SimParamFind(id, subId);
    // For an unknown key the row's block is left untouched.
    result = index < 0 ? static_cast<int32_t>(kSimUnavailable | 0x2000000) : TestAndWrite(row, index, slot, cls, roll);
  } else if (op == 50) {
    result = DoneMark(FetchIntOr(cursor, -1));
  } else if (op == 51) {
    const int32_t id = FetchIntOr(cursor, -1);
    const int32_t subId = FetchIntOr(cursor, -1);
    const int index = SimParamFind(id, subId);
    result = index < 0 ? 0 : DoneMark(index);
  } else if (op == 64) {
    const int32_t row = FetchIntOr(cursor, -1);
    const int32_t slot = FetchIntOr(cursor, 0);
    const int32_t cls = FetchIntOr(cursor, 0);
    const int32_t mask = FetchIntOr(cursor, 0);
    const int32_t roll = FetchIntOr(cursor, 0);
    result = Pick(row, slot, cls, static_cast<uint32_t>(mask), roll);
  } else if (op == 65) {
    const int32_t r = FetchIntOr(cursor, -1);
    const int32_t capacity = FetchIntOr(cursor, 0);
    const int32_t slot = FetchIntOr(cursor, 0);
    const int32_t cls = FetchIntOr(cursor, 0);
    const int32_t mask = FetchIntOr(cursor, 0);
    result = List(r, capacity, slot, cls, static_cast<uint32_t>(mask));
  } else if (op == 66) {
    const int32_t slotA = FetchIntOr(cursor, -1);
    const int32_t slotB = FetchIntOr(cursor, -1);
    const int32_t id = FetchIntOr(cursor, -1);
    const int32_t subId = FetchIntOr(cursor, -1);
    result = PlannedCost(slotA, slotB, id, subId);
  } else if (op == 80) {
    const int32_t row = FetchIntOr(cursor, -1);
    const int32_t flags = FetchIntOr(cursor, 0);
    ApplySimOutcome(row, static_cast<uint32_t>(flags));
  } else {
    ReportUnknownOperation("SLGPrmCtrl", op);
  }
  // Read after the operation, so operation 1 already answers in the register it has just set.
  const int32_t resultRegister = t.configRegisters[kSimRegResult];
  if (resultRegister > 0) SetRegister(resultRegister, result);
}

}  // namespace

SimParamTable& SimParams() { return g_table; }

// In place: a table a game never used stays off the resident memory.
void ResetSimParams() { platform::ZeroTouchedPages(g_table); }

void BindSimParamCommands() { BindRunHandler("SLGPrmCtrl", SLGPrmCtrl); }

int32_t SimDayCounter(int32_t year, int32_t month, int32_t day) {
  // Unsigned arithmetic wraps instead of overflowing. Year 1, month 2, day 5 gives 30 * 14 + 5 =
  // 425.
  const uint32_t months = static_cast<uint32_t>(month) + 12u * static_cast<uint32_t>(year);
  return static_cast<int32_t>(static_cast<uint32_t>(day) + 30u * months);
}

int SimParamFind(int32_t id, int32_t subId) {
  // Only the entries in use are searched, so a key beyond the count is not found.
  for (int i = 0; i < g_table.count; ++i)
    if (g_table.entries[i].id == id && g_table.entries[i].subId == subId) return i;
  return -1;
}

int32_t SimRead(int32_t base, int64_t k) {
  // A base of 0 or less and a number outside the register file both read as 0, so callers can use
  // an unset block without a test.
  if (base <= 0) return 0;
  const int64_t n = int64_t{base} + k;
  return n >= 0 && n < kRegisterCount ? GetRegister(static_cast<int32_t>(n)) : 0;
}

void SimWrite(int32_t base, int64_t k, int32_t value) {
  // Writes to an unset block are dropped the same way.
  if (base <= 0) return;
  const int64_t n = int64_t{base} + k;
  if (n >= 0 && n < kRegisterCount) SetRegister(static_cast<int32_t>(n), value);
}

bool SimBit(int32_t base, int64_t i) {
  if (base <= 0 || i < 0) return false;
  // Bit 40 is bit 8 of the second register.
  return (static_cast<uint32_t>(SimRead(base, i / 32)) >> (i % 32)) & 1u;
}

void SimSetBit(int32_t base, int64_t i) {
  if (base <= 0 || i < 0) return;
  // Reads the whole word back first so that its other bits are kept.
  SimWrite(base, i / 32, static_cast<int32_t>(static_cast<uint32_t>(SimRead(base, i / 32)) | (1u << (i % 32))));
}

int32_t SimCurrentDay() {
  const int32_t d = g_table.configValues[kSimValDate];
  // Without a date register the day is 0.
  if (d <= 0) return 0;
  return SimDayCounter(SimRead(d, 0), SimRead(d, 1), SimRead(d, 2));
}

}  // namespace emaki
