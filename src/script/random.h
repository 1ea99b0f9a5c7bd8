// The two random sources. `Random` is a 32-bit LCG step followed by the
// MT19937 tempering, whose state other modules may save and replace to keep
// separate reproducible streams; `Random2` is the standard MT19937.
#pragma once

#include <cstdint>

namespace emaki {

uint32_t Random(uint32_t n);  // 0 to n - 1; 0 when n is 0
uint32_t RandomState();
void SetRandomState(uint32_t state);
// From the clock and the calendar fields of the current UTC time.
void SeedRandom();

uint32_t Random2(uint32_t n);
// Random2's state as it stands, for the state digest: a fingerprint of its
// words and where the next draw reads (above 624: never seeded).
uint64_t Random2Fingerprint();
void SeedRandom2(uint32_t seed);
// The same clock formula as SeedRandom.
void SeedRandom2FromClock();

// Test plays: every seed taken from the clock is `seed` instead, so that
// two plays draw alike.
void UseFixedClockSeed(bool on, uint32_t seed);

// The unseeded state of both, for tests.
void ResetRandom();

}  // namespace emaki
