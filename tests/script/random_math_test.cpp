#include "script/random.h"

#include <gtest/gtest.h>

#include "script/fixed_math.h"

namespace emaki {
namespace {

// The states after each draw from 12345, worked out by hand from the LCG step
// and the tempering.
TEST(Random, FixedSeedSequence) {
  ResetRandom();
  SetRandomState(12345);
  const uint32_t states[] = {0x5F242C35u, 0xE316BD2Au, 0x1EF70D96u, 0x02590694u, 0xF99261FBu};
  const uint32_t draws[] = {56, 34, 27, 1, 90};  // (state >> 16) % 100
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Random(100), draws[i]) << i;
    EXPECT_EQ(RandomState(), states[i]) << i;
  }
}

TEST(Random, EdgeCounts) {
  ResetRandom();
  // Random(0) still draws once, then gives 0: the state is the first of the
  // fixed sequence above.
  SetRandomState(12345);
  EXPECT_EQ(Random(0), 0u);
  EXPECT_EQ(RandomState(), 0x5F242C35u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Random(1), 0u);
  SetRandomState(12345);
  // Above 65536 two draws: ((0x5F242C35 & 0xFFFF0000) + 0xE316 % 65536) % 65537.
  EXPECT_EQ(Random(65537), 33778u);
  EXPECT_EQ(RandomState(), 0xE316BD2Au);
}

// The reference outputs of MT19937 seeded with 5489, the generator's own
// seed before any seeding.
TEST(Random2, StandardMersenneTwister) {
  ResetRandom();
  EXPECT_EQ(Random2(0xFFFFFFFFu), 3499211612u % 0xFFFFFFFFu);
  EXPECT_EQ(Random2(0xFFFFFFFFu), 581869302u);
  EXPECT_EQ(Random2(0xFFFFFFFFu), 3890346734u);
  // Random2(0) takes the next output too and gives 0.
  ResetRandom();
  EXPECT_EQ(Random2(0), 0u);
  EXPECT_EQ(Random2(0xFFFFFFFFu), 581869302u);
  ResetRandom();
  SeedRandom2(5489);
  EXPECT_EQ(Random2(1000), 3499211612u % 1000);
  for (int i = 1; i < 9999; ++i) Random2(2);
  EXPECT_EQ(Random2(0xFFFFFFFFu), 4123659995u);  // the 10000th output
}

TEST(FixedMath, AngleAndLength) {
  struct Case {
    int32_t x, y;
    int32_t angle, length;
  };
  const Case cases[] = {
      {1, 0, 0, 256},          {0, 1, 16384, 256}, {-1, 0, 32768, 256},
      {0, -1, 49152, 256},     {3, 4, 9672, 1280},  // atan2(4, 3) x 10430.37806021874 + 0.5 = 9672.54
      {0, 512, 16384, 131072},
  };
  for (const Case& c : cases) {
    int32_t angle = -1;
    int32_t length = -1;
    AtanDistFixed(&angle, &length, c.x, c.y);
    EXPECT_EQ(angle, c.angle) << c.x << "," << c.y;
    EXPECT_EQ(length, c.length) << c.x << "," << c.y;
  }
  int32_t only = 5;
  AtanDistFixed(nullptr, &only, 0, 2);
  EXPECT_EQ(only, 512);
}

TEST(FixedMath, BaseName) {
  EXPECT_EQ(BaseName("a\\b\\c.qbs"), "c.qbs");
  EXPECT_EQ(BaseName("plain"), "plain");
}

}  // namespace
}  // namespace emaki
