// What makes the schedule move: the daily step that ages the rows and rolls
// enabled events into them, the sort by priority, the weighted pick and the
// ranking of register values. The rolls draw from the scheduler's own
// random sequence kept in a script register, never disturbing the global
// Random state.
#pragma once

#include <cstdint>

namespace emaki {

// Random(n) drawn from the state in register `seedRegister`, which receives
// the new state; the global state is the same afterwards. A negative (or
// past the file) register draws from the global state without keeping it.
uint32_t SeededRandom(int32_t seedRegister, uint32_t n);

// Ages the rows when `age` is not 0, then rolls every enabled event.
void DailyStep(int32_t seedRegister, int32_t age);
// Every row by event priority high to low, ties by event index.
void SortScheduleRows();
// 0, 1 or 2 by the three weights; 3 when every weight is 0.
int32_t WeightedPick(const int32_t (&weights)[3], int32_t seedRegister);
// Results from `firstResult` on: the indices of up to 8 inputs from
// `firstInput` on by value, high first; -1 once none is left.
void RankValues(int32_t firstResult, int32_t firstInput, int32_t count, uint32_t exclusionMask);

}  // namespace emaki
