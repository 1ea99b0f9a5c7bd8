/*
 * Keeps two independent generators in one global and reduces their output below a caller's bound.
 * Random tempers a single word that is both output and next state, so saving that word saves the
 * stream. Random2 reads tempered words through an index and renews the block when the index
 * reaches its end, where seeding also leaves it.
 */
#include "script/random.h"

#include <array>

#include "platform/clock.h"

namespace emaki {
namespace {

inline constexpr int kMtSize = 624;
inline constexpr int kMtShift = 397;

struct RandomSources {
  uint32_t state = 0;
  std::array<uint32_t, kMtSize> mt{};
  std::array<uint32_t, kMtSize> tempered{};
  int mtIndex = kMtSize + 1;  // above kMtSize: never seeded
};
RandomSources g_random;

uint32_t Temper(uint32_t y) {
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

uint32_t Draw() {
  g_random.state = Temper(g_random.state * 1103515245u + 12345u);
  return g_random.state;
}

// A whole block of 624 outputs at once.
void NextBlock() {
  auto& x = g_random.mt;
  for (int i = 0; i < kMtSize; ++i) {
    const uint32_t y = (x[i] & 0x80000000u) | (x[(i + 1) % kMtSize] & 0x7FFFFFFFu);
    // Updated in place, so order matters: from i = 227 on, the shifted index wraps to words
    // already renewed, 227 reading word 0.
    x[i] = x[(i + kMtShift) % kMtSize] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
  }
  for (int i = 0; i < kMtSize; ++i) g_random.tempered[i] = Temper(x[i]);
  g_random.mtIndex = 0;
}

// Test plays of the frame clock seed from a fixed number, not the time.
bool g_fixedSeed = false;
uint32_t g_fixedSeedValue = 0;

uint32_t ClockSeed() {
  if (g_fixedSeed) return g_fixedSeedValue;
  const platform::CalendarTime t = platform::SystemTimeUtc();
  return platform::NowMs() + uint32_t{t.month} * t.day + uint32_t{t.dayOfWeek} * t.hour -
         uint32_t{t.minute} * t.second + t.year;
}

}  // namespace

// A count of 0 still takes its draw: streams kept in registers step the
// same whatever the counts.
uint32_t Random(uint32_t n) {
  const uint32_t y = Draw();
  if (n == 0) return 0;
  // Two draws: the first gives the high 16 bits, the nested call the low 16. It goes one level
  // deep, since 65536 is not above the limit.
  if (n > 65536) return ((y & 0xFFFF0000u) + Random(65536)) % n;
  return (y >> 16) % n;
}

uint32_t RandomState() { return g_random.state; }
void SetRandomState(uint32_t state) { g_random.state = state; }
void SeedRandom() { g_random.state = ClockSeed(); }

void SeedRandom2(uint32_t seed) {
  auto& x = g_random.mt;
  x[0] = seed;
  for (uint32_t i = 1; i < kMtSize; ++i) x[i] = 1812433253u * (x[i - 1] ^ (x[i - 1] >> 30)) + i;
  g_random.mtIndex = kMtSize;
}

void SeedRandom2FromClock() { SeedRandom2(ClockSeed()); }

uint32_t Random2(uint32_t n) {
  // Index 625 seeds first, which leaves 624, so the next test then builds the block.
  if (g_random.mtIndex > kMtSize) SeedRandom2(5489);
  if (g_random.mtIndex >= kMtSize) NextBlock();
  const uint32_t output = g_random.tempered[g_random.mtIndex++];
  return n == 0 ? 0 : output % n;
}

void UseFixedClockSeed(bool on, uint32_t seed) {
  g_fixedSeed = on;
  g_fixedSeedValue = seed;
}

uint64_t Random2Fingerprint() {
  uint64_t hash = 1469598103934665603ull ^ static_cast<uint32_t>(g_random.mtIndex);
  for (const uint32_t word : g_random.mt) {
    hash ^= word;
    hash *= 1099511628211ull;
  }
  return hash;
}

// The fixed clock seed setting survives this.
void ResetRandom() { g_random = RandomSources{}; }

}  // namespace emaki
