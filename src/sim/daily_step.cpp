/*
 * Ages the schedule rows, rolls events into them and ranks register values. A step ages the
 * entries already present, then goes through the event table in order, and each event that passes
 * the checks draws once from the seed register's sequence. Earlier events take up row space and
 * category counts first, so table order affects the result. Sorting is a separate call.
 */
#include "sim/daily_step.h"

#include <algorithm>

#include "script/random.h"
#include "script/register_file.h"
#include "sim/event_scheduler.h"

namespace emaki {
namespace {

constexpr uint32_t kPercent = 100;
constexpr int32_t kRankFloor = -999999;
constexpr int kMaxRanked = 8;

// The event takes part while its enable register's low byte, signed, is
// above 0; a register number outside the file never enables.
bool Enabled(const EventRecord& e) {
  return IsRegisterNumber(e.enableRegister) && static_cast<int8_t>(GetRegister(e.enableRegister) & 0xFF) > 0;
}

void AgeRows() {
  ScheduleRows& rows = Rows();
  for (int32_t row = 0; row < kScheduleRowCount; ++row) {
    for (int32_t i = 0; i < rows.count[row];) {
      int32_t& days = rows.daysLeft[row][i];
      // Entries at 0 or below do not age. After a removal i stays put, since the next entry now
      // stands at that position.
      if (days > 0 && --days == 0) {
        RemoveEntry(row, i, true);
        continue;
      }
      ++i;
    }
  }
}

bool BelowCategoryLimit(int32_t row, const EventRecord& e) {
  if (e.category < 0 || e.category >= kCategoryCount || e.categoryLimit < 0) return true;
  return Rows().categoryCount[row][e.category] < e.categoryLimit;
}

void RollEvent(int32_t m, int32_t seedRegister) {
  const EventRecord& e = EventAt(m);
  if (!Enabled(e)) return;
  // The rows are five; an event meant for a sixth or later is never rolled.
  const int32_t row = e.row & 0xFF;
  // These checks come before the draw, so an event turned away leaves the seed sequence where it
  // was.
  if (!IsRow(row) || RowHoldsEvent(row, m) || !BelowCategoryLimit(row, e)) return;
  if (Rows().count[row] >= kRowEntryLimit) return;
  const uint32_t r = SeededRandom(seedRegister, kPercent);
  if (static_cast<int64_t>(r) < e.chance) AppendEntry(row, m);
}

bool Better(int32_t a, int32_t b) {
  const int32_t pa = EventAt(a).priority, pb = EventAt(b).priority;
  return pa > pb || (pa == pb && a < b);
}

void SortRow(int32_t row) {
  ScheduleRows& rows = Rows();
  auto& events = rows.eventIndex[row];
  auto& days = rows.daysLeft[row];
  for (int32_t i = 0; i + 1 < rows.count[row]; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < rows.count[row]; ++j)
      if (Better(events[j], events[best])) best = j;
    std::swap(events[i], events[best]);
    // The days move with the event, or entries would swap their remaining time.
    std::swap(days[i], days[best]);
  }
}

}  // namespace

uint32_t SeededRandom(int32_t seedRegister, uint32_t n) {
  const uint32_t saved = RandomState();
  const bool seeded = IsRegisterNumber(seedRegister);
  if (seeded) SetRandomState(static_cast<uint32_t>(GetRegister(seedRegister)));
  const uint32_t r = Random(n);
  // The new state must be read before the global one is put back.
  if (seeded) SetRegister(seedRegister, static_cast<int32_t>(RandomState()));
  SetRandomState(saved);
  return r;
}

void DailyStep(int32_t seedRegister, int32_t age) {
  // Ageing first means entries added in this step keep their full days until the next one.
  if (age != 0) AgeRows();
  const int32_t count = Events().eventCount;
  for (int32_t m = 0; m < count; ++m) RollEvent(m, seedRegister);
}

void SortScheduleRows() {
  for (int32_t row = 0; row < kScheduleRowCount; ++row) SortRow(row);
}

int32_t WeightedPick(const int32_t (&weights)[3], int32_t seedRegister) {
  const int64_t total = int64_t{weights[0]} + weights[1] + weights[2];
  int64_t r = SeededRandom(seedRegister, static_cast<uint32_t>(total));
  int32_t k = 0;
  while (k < 3) {
    // With weights 50, 30, 20 a draw of 60 goes to 10, then to -20, and picks 1.
    r -= weights[k];
    if (r < 0) break;
    ++k;
  }
  return k;
}

void RankValues(int32_t firstResult, int32_t firstInput, int32_t count, uint32_t exclusionMask) {
  // A negative first register names no results, as every register operand.
  if (count < 1 || !IsRegisterNumber(firstResult)) return;
  const int n = count > kMaxRanked ? kMaxRanked : count;
  int32_t values[kMaxRanked];
  // Registers past the end of the range read as any register outside the file.
  for (int i = 0; i < n; ++i)
    values[i] = GetRegister(static_cast<int32_t>(std::min<int64_t>(int64_t{firstInput} + i, INT32_MAX)));
  for (int k = 0; k < n; ++k) {
    int32_t chosen = -1;
    int32_t best = kRankFloor;
    for (int i = 0; i < n; ++i) {
      // Each input has four bits in the mask, and the second one excludes it: 0x2 drops input 0,
      // 0x20 input 1. A chosen input gets the same bit, so later passes skip it.
      if (exclusionMask & (1u << (4 * i + 1))) continue;
      // Strictly greater, so equal values rank by lower index: 5, 9, 9 gives 1, 2, 0. A value at
      // or below the floor is never chosen.
      if (values[i] > best) {
        best = values[i];
        chosen = i;
      }
    }
    SetRegister(firstResult + k, chosen);
    if (chosen >= 0) exclusionMask |= 1u << (4 * chosen + 1);
  }
}

}  // namespace emaki
