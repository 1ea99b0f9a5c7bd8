// EMAKI_TICK_LIMIT: a play that runs past its bound of ticks says so on
// stderr and ends at once with kTickLimitStatus, so that a test play is
// bounded by its own progress rather than by the wall clock.
#pragma once

#include <cstdint>

namespace emaki {

inline constexpr int kTickLimitStatus = 124;
// 0: no bound.
void LimitTicks(int64_t ticks);
// Once a tick, after it is counted: ends the play past the bound.
void CheckTickLimit();
bool TickLimitOn();

}  // namespace emaki
