#include "files/scrambler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace emaki {
namespace {

using Bytes = std::vector<uint8_t>;

// A second, deliberately plain writing of the mixing with the values this
// game ships with, so the module is checked against something it did not
// compute itself. `framed` is the whole stored block before mixing: data,
// zero padding, {length, per-write word}.
Bytes ReferenceMix(const Bytes& framed, uint32_t key) {
  std::vector<uint32_t> words(framed.size() / 4);
  for (size_t w = 0; w < words.size(); ++w) {
    for (int i = 3; i >= 0; --i) words[w] = words[w] * 256 + framed[w * 4 + i];
  }
  uint32_t running = key;
  uint32_t position = static_cast<uint32_t>(framed.size() - 8) + key + 4;
  for (size_t w = words.size(); w-- > 0;) {
    uint32_t p = words[w];
    words[w] = position + (running ^ p);
    running = ((running + p) << 5) ^ ((position - running) >> 3);
    position -= 0x4F1BBCDDu;
  }
  Bytes out;
  for (uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  }
  return out;
}

void AppendWord(Bytes& bytes, uint32_t w) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

Bytes ReferenceScramble(const Bytes& plain, uint32_t key, uint32_t salt) {
  uint32_t length = static_cast<uint32_t>(plain.size());
  Bytes framed = plain;
  framed.resize((length + 3) / 4 * 4, 0);
  AppendWord(framed, length);
  AppendWord(framed, salt);
  return ReferenceMix(framed, key);
}

// Deterministic filler for the round trips.
Bytes Pattern(size_t n, uint32_t seed) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    out[i] = static_cast<uint8_t>(seed >> 16);
  }
  return out;
}

class ScramblerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetScrambler(); }
  void TearDown() override {
    ResetScrambler();
    platform::UseRealClock();
  }

  static void UseKeys(uint32_t key, uint32_t salt) {
    SetScrambleKeyMode(kScrambleFromValue);
    SetScrambleSaltMode(kScrambleFromValue);
    SetScrambleKey(key);
    SetScrambleSalt(salt);
  }
};

TEST_F(ScramblerTest, StartupKeyIsPinned) {
  // Bit-by-bit from the base constant through the four derivation steps.
  EXPECT_EQ(DeriveStartupScrambleKey(), 0x68F9E497u);
}

TEST_F(ScramblerTest, InitSetsStartupKeyAndClockSalt) {
  InitScrambleKeys();
  EXPECT_EQ(ScrambleKey(), 0x68F9E497u);
  EXPECT_EQ(SetScrambleKeyMode(-1), kScrambleFromValue);
  EXPECT_EQ(SetScrambleSaltMode(-1), kScrambleFromClock);
  EXPECT_EQ(ScrambleSalt(), 0u);  // the word itself is drawn by the first SetScrambleSalt
}

// Packs and saves already written depend on these bytes (worked out apart from
// this code): a change here makes every existing game file unreadable.
TEST_F(ScramblerTest, GoldenVectors) {
  struct Case {
    const char* why;
    uint32_t key;
    uint32_t salt;
    Bytes plain;
    Bytes stored;
  } cases[] = {
      {"11 bytes: one pad byte",
       0x01234567u,
       0x89ABCDEFu,
       {'e', 'm', 'a', 'k', 'i', ' ', 'd', 'a', 't', 'a', '!'},
       {0xA7, 0x44, 0x2F, 0x23, 0x9D, 0x7A, 0x4B, 0x9D, 0x2C, 0x67,
        0x54, 0x9A, 0x63, 0xF3, 0xE9, 0x0B, 0xFF, 0xCD, 0xAB, 0x89}},
      {"empty block under the start-up key", 0x68F9E497u, 0, {}, {0x9E, 0xBA, 0x1A, 0x39, 0x32, 0xC9, 0xF3, 0xD1}},
      {"key and salt zero",
       0,
       0,
       {1, 2, 3, 4, 5},
       {0x69, 0x32, 0x94, 0xE1, 0xF2, 0x0E, 0xE5, 0x77, 0x33, 0x43, 0xE4, 0xB0, 0x0C, 0x00, 0x00, 0x00}},
      {"all-ones key, high bytes",
       0xFFFFFFFFu,
       0xDEADBEEFu,
       {0x81, 0x40, 0xFF, 0x00, 0x7F, 0x80, 0x55, 0xAA},
       {0x8D, 0x94, 0xB9, 0xFA, 0x43, 0x3C, 0x94, 0x69, 0xF7, 0x20, 0x9C, 0x86, 0x1B, 0x41, 0x52, 0x21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(ReferenceScramble(c.plain, c.key, c.salt), c.stored);
    UseKeys(c.key, c.salt);
    Bytes block = c.plain;
    ASSERT_TRUE(ScrambleBuffer(block));
    EXPECT_EQ(block, c.stored);
    ASSERT_TRUE(UnscrambleBuffer(block));
    EXPECT_EQ(block, c.plain);
  }
}

TEST_F(ScramblerTest, FiveBytesBecomeSixteen) {
  UseKeys(0x68F9E497u, 0x0BADF00Du);
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) block[i] = 0xEE;  // padding must not keep this
  const uint8_t plain[5] = {'s', 'a', 'v', 'e', '!'};
  for (int i = 0; i < 5; ++i) block[i] = plain[i];
  uint32_t length = 5;
  ASSERT_TRUE(ScrambleBuffer(block, length));
  EXPECT_EQ(length, 16u);
  EXPECT_EQ(Bytes(block, block + 16), ReferenceScramble(Bytes(plain, plain + 5), 0x68F9E497u, 0x0BADF00Du));
  ASSERT_TRUE(UnscrambleBuffer(block, length));
  EXPECT_EQ(length, 5u);
  // Plain bytes, zero padding, then the trailer {5, per-write word}.
  const Bytes expected = {'s', 'a', 'v', 'e', '!', 0, 0, 0, 5, 0, 0, 0, 0x0D, 0xF0, 0xAD, 0x0B};
  EXPECT_EQ(Bytes(block, block + 16), expected);
}

TEST_F(ScramblerTest, ScrambleFailsWhenTheBlockIsTooSmall) {
  UseKeys(1, 2);
  struct Case {
    uint32_t length;
    size_t capacity;
  } cases[] = {{5, 15}, {0, 7}, {8, 15}, {9, 19}, {0xFFFFFFF5u, 64}, {0xFFFFFFFFu, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Bytes block = Pattern(c.capacity, c.length);
    const Bytes before = block;
    uint32_t length = c.length;
    EXPECT_FALSE(ScrambleBuffer(block, length));  // span form
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(block, before);
  }
}

TEST_F(ScramblerTest, StoredSizeMustFitTheTrailer) {
  UseKeys(0x68F9E497u, 7);
  // Not a multiple of 4, or too short for a trailer: rejected before any byte
  // is read or changed.
  for (uint32_t stored : {0u, 1u, 3u, 4u, 6u, 7u, 9u, 10u, 11u, 13u, 18u, 23u}) {
    SCOPED_TRACE(stored);
    Bytes block = Pattern(24, stored);
    const Bytes before = block;
    uint32_t length = stored;
    EXPECT_FALSE(UnscrambleBuffer(block, length));
    EXPECT_EQ(length, stored);
    EXPECT_EQ(block, before);
  }
  // A stored size beyond the block is never read either.
  Bytes block = Pattern(16, 1);
  const Bytes before = block;
  uint32_t length = 20;
  EXPECT_FALSE(UnscrambleBuffer(std::span<uint8_t>(block), length));
  EXPECT_EQ(block, before);
}

TEST_F(ScramblerTest, TrailerLengthMustMatchTheStoredSize) {
  // Blocks whose trailer claims a given length: data words, then {claimed
  // length, per-write word}, mixed by the reference.
  struct Case {
    uint32_t dataWords;
    uint32_t claimed;
    bool accepted;
  } cases[] = {
      {2, 5, true},
      {2, 6, true},
      {2, 7, true},
      {2, 8, true},
      {2, 4, false},
      {2, 9, false},
      {2, 0, false},
      {0, 0, true},
      {0, 1, false},
      {0, 0xFFFFFFFDu, false},  // would round past 2^32 to 0
      {0, 0xFFFFFFFFu, false},
      {1, 0x80000004u, false},
  };
  const uint32_t key = 0x13579BDFu;
  UseKeys(key, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimed);
    Bytes raw = Pattern(c.dataWords * 4, c.claimed);
    AppendWord(raw, c.claimed);
    AppendWord(raw, 0x5A5A5A5Au);
    Bytes block = ReferenceMix(raw, key);
    uint32_t length = static_cast<uint32_t>(block.size());
    EXPECT_EQ(UnscrambleBuffer(block, length), c.accepted);
    EXPECT_EQ(length, c.accepted ? c.claimed : static_cast<uint32_t>(block.size()));
    EXPECT_EQ(block, raw);  // mixed back either way
  }
}

TEST_F(ScramblerTest, AnotherKeyFailsTheTrailerCheck) {
  const uint32_t key = 0x68F9E497u;
  UseKeys(key, 0x11223344u);
  const Bytes plain = Pattern(37, 99);
  Bytes stored = plain;
  ASSERT_TRUE(ScrambleBuffer(stored));
  for (int bit = 0; bit < 32; ++bit) {
    SCOPED_TRACE(bit);
    SetScrambleKey(key ^ (1u << bit));
    Bytes block = stored;
    uint32_t length = static_cast<uint32_t>(block.size());
    EXPECT_FALSE(UnscrambleBuffer(block, length));
    EXPECT_EQ(length, 48u);  // 37 bytes: 40 padded + 8
  }
  SetScrambleKey(key);
  ASSERT_TRUE(UnscrambleBuffer(stored));
  EXPECT_EQ(stored, plain);
}

TEST_F(ScramblerTest, RoundTripsEveryShortLength) {
  UseKeys(0xCAFEBABEu, 0x01020304u);
  for (uint32_t n = 0; n <= 40; ++n) {
    SCOPED_TRACE(n);
    const Bytes plain = Pattern(n, n + 1);
    Bytes block = plain;
    ASSERT_TRUE(ScrambleBuffer(block));
    EXPECT_EQ(block.size(), (n + 3) / 4 * 4 + 8);
    EXPECT_EQ(block, ReferenceScramble(plain, 0xCAFEBABEu, 0x01020304u));
    ASSERT_TRUE(UnscrambleBuffer(block));
    EXPECT_EQ(block, plain);
  }
}

TEST_F(ScramblerTest, RoundTripsALargeBlock) {
  UseKeys(0x68F9E497u, 0x99887766u);
  const Bytes plain = Pattern(226829, 5);  // a slot save image plus one byte
  Bytes block = plain;
  ASSERT_TRUE(ScrambleBuffer(block));
  EXPECT_EQ(block.size(), 226840u);
  EXPECT_NE(Bytes(block.begin(), block.begin() + 64), Bytes(plain.begin(), plain.begin() + 64));
  ASSERT_TRUE(UnscrambleBuffer(block));
  EXPECT_EQ(block, plain);
}

TEST_F(ScramblerTest, SpanFormLeavesBytesPastTheStoredSize) {
  UseKeys(3, 4);
  Bytes block(32, 0xC3);
  for (int i = 0; i < 6; ++i) block[i] = static_cast<uint8_t>(i);
  uint32_t length = 6;
  ASSERT_TRUE(ScrambleBuffer(block, length));
  ASSERT_EQ(length, 16u);
  for (size_t i = 16; i < 32; ++i) EXPECT_EQ(block[i], 0xC3) << i;
  ASSERT_TRUE(UnscrambleBuffer(block, length));
  EXPECT_EQ(length, 6u);
  for (size_t i = 16; i < 32; ++i) EXPECT_EQ(block[i], 0xC3) << i;
}

TEST_F(ScramblerTest, VectorFormGrowsAndShrinks) {
  UseKeys(9, 10);
  Bytes block = {1, 2, 3};
  ASSERT_TRUE(ScrambleBuffer(block));
  EXPECT_EQ(block.size(), 12u);
  ASSERT_TRUE(UnscrambleBuffer(block));
  EXPECT_EQ(block, (Bytes{1, 2, 3}));

  Bytes bad = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // 10: not a stored size
  EXPECT_FALSE(UnscrambleBuffer(bad));
  EXPECT_EQ(bad.size(), 10u);
}

TEST_F(ScramblerTest, InvalidModeKeepsTheCurrentOne) {
  struct Case {
    int asked;
    int inForce;
  } cases[] = {{1, 1}, {3, 1}, {-1, 1}, {2, 2}, {100, 2}, {0, 0}, {-2147483647 - 1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetScrambleKeyMode(c.asked), c.inForce) << c.asked;
    EXPECT_EQ(SetScrambleSaltMode(c.asked), c.inForce) << c.asked;
  }
}

TEST_F(ScramblerTest, ValueModeTakesTheValueAndIgnoresText) {
  SetScrambleKey(0xA5A5A5A5u, "ignored");
  SetScrambleSalt(0x5A5A5A5Au, "ignored");
  EXPECT_EQ(ScrambleKey(), 0xA5A5A5A5u);
  EXPECT_EQ(ScrambleSalt(), 0x5A5A5A5Au);
}

TEST_F(ScramblerTest, TextModeHashesAtMostTwelveCharacters) {
  // h := (h xor c) * 0x01F3A4B5 + 0x6D2E8F47 from 0x3A7C5D19, worked out by hand.
  struct Case {
    std::string text;
    uint32_t word;
  } cases[] = {
      {"", 0x3A7C5D19u},
      {"emaki", 0x76DCB535u},
      {"ABCDEFGHIJK", 0xC2C63D1Eu},
      {"ABCDEFGHIJKL", 0xA9767241u},
      {"ABCDEFGHIJKLMNOP", 0xA9767241u},  // past twelve nothing counts
      {"ABCDEFGHIJKLzz", 0xA9767241u},
      {std::string("emaki\0xyz", 9), 0x76DCB535u},  // stops at the terminator
  };
  SetScrambleKeyMode(kScrambleFromText);
  SetScrambleSaltMode(kScrambleFromText);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetScrambleKey(12345, c.text);
    SetScrambleSalt(12345, c.text);
    EXPECT_EQ(ScrambleKey(), c.word);
    EXPECT_EQ(ScrambleSalt(), c.word);
  }
}

TEST_F(ScramblerTest, ClockModeIsReproducibleOnAManualClock) {
  // 2024-05-17 09:30:15.250 UTC (a Friday), tick 12345.
  platform::UseManualClock(12345, platform::CalendarTime{2024, 5, 5, 17, 9, 30, 15, 250});
  SetScrambleSaltMode(kScrambleFromClock);
  SetScrambleKeyMode(kScrambleFromClock);
  // ((calendar as a wrapping ms count) xor tick) * multiplier + addend.
  SetScrambleSalt();
  EXPECT_EQ(ScrambleSalt(), 0xDB4A9BEEu);
  SetScrambleKey(777, "ignored");
  EXPECT_EQ(ScrambleKey(), 0xDB4A9BEEu);
  SetScrambleSalt();
  EXPECT_EQ(ScrambleSalt(), 0xDB4A9BEEu);  // the clock has not moved
  platform::AdvanceManualClock(1);
  SetScrambleSalt();
  EXPECT_EQ(ScrambleSalt(), 0xD56FADCFu);
}

TEST_F(ScramblerTest, TrailerCarriesTheCurrentPerWriteWord) {
  platform::UseManualClock(500, platform::CalendarTime{2030, 1, 2, 1, 0, 0, 0, 0});
  InitScrambleKeys();
  SetScrambleSalt();
  const uint32_t salt = ScrambleSalt();
  uint8_t block[12] = {'x'};
  uint32_t length = 1;
  ASSERT_TRUE(ScrambleBuffer(block, length));
  ASSERT_TRUE(UnscrambleBuffer(block, length));
  ASSERT_EQ(length, 1u);
  // The plain trailer stays behind the data.
  uint32_t stored = block[8] | block[9] << 8 | block[10] << 16 | uint32_t{block[11]} << 24;
  EXPECT_EQ(stored, salt);
}

}  // namespace
}  // namespace emaki
