// An Ogg sound that PcmPlay starts plays from its first sample at once while
// the rest of it is decoded off the main thread: mixed on the null backend,
// the whole sound is heard, looped and unchanged, and a channel changed
// while the rest is on its way keeps what it was changed to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "pcm_test_util.h"

namespace emaki {
namespace {

using test::Bytes;

constexpr int kRate = 44100;
// Three seconds: longer than what the play decodes at once.
constexpr int kLongFrames = 3 * kRate;

class PcmBackgroundDecode : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    long_ = test::EncodeOgg(2, kRate, kLongFrames);
    Put("Sound\\SElong.ogg", long_);
    expected_ = test::DecodeOggPlain(long_);
    ASSERT_EQ(expected_.size(), 2u * kLongFrames);
  }

  static std::vector<int16_t> Mix(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    platform::MixSoundFrames(out);
    return out;
  }

  // Hands over until nothing is pending, as ticks would.
  static bool AllHandedOver() {
    for (int i = 0; i < 2000 && PendingPcmDecodes() > 0; ++i) {
      HandOverDecodedPcm();
      if (PendingPcmDecodes() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return PendingPcmDecodes() == 0;
  }

  // Counts the mixed samples that differ from the sound's, the sound looped
  // from `from` (interleaved samples).
  size_t Differences(const std::vector<int16_t>& mixed, size_t from) const {
    size_t differ = 0;
    for (size_t i = 0; i < mixed.size(); ++i) {
      if (mixed[i] != expected_[(from + i) % expected_.size()]) ++differ;
    }
    return differ;
  }

  Bytes long_;
  std::vector<int16_t> expected_;
};

TEST_F(PcmBackgroundDecode, TheSoundStartsAtOnceAndIsHeardWholeAndLooped) {
  RunScript("PcmPlay 5, \"SElong\", 0, 0, 100, 100\n");
  // It plays, as long as the whole sound, before the rest has come.
  EXPECT_EQ(PendingPcmDecodes(), 1);
  EXPECT_TRUE(Playing(5));
  EXPECT_EQ(SoundTableEntry(5).dataSize, static_cast<uint32_t>(kLongFrames) * 4);
  EXPECT_EQ(Record(5).format, 3);
  const std::vector<int16_t> start = Mix(2000);
  EXPECT_EQ(Differences(start, 0), 0u) << "the first samples";
  ASSERT_TRUE(AllHandedOver());
  RunScript("PcmGetPos 5, 10\n");
  EXPECT_EQ(runner_.Reg(10), 2000);
  // The rest of the sound and the whole of it once more.
  const std::vector<int16_t> rest = Mix(2 * kLongFrames - 2000);
  EXPECT_EQ(Differences(rest, 4000), 0u);
  EXPECT_TRUE(Playing(5));
}

TEST_F(PcmBackgroundDecode, ATickWaitsForTheRestWhenTheHeadIsNearlyPlayed) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  ASSERT_EQ(PendingPcmDecodes(), 1);
  // Most of the first second played before any tick came.
  const std::vector<int16_t> head = Mix(kRate - 5000);
  EXPECT_EQ(Differences(head, 0), 0u);
  HandOverDecodedPcm();
  // The next second is there without another tick.
  const std::vector<int16_t> next = Mix(kRate);
  EXPECT_EQ(Differences(next, 2 * (kRate - 5000)), 0u);
  ASSERT_TRUE(AllHandedOver());
  const std::vector<int16_t> rest = Mix(kLongFrames - (2 * kRate - 5000));
  EXPECT_EQ(Differences(rest, 2 * (2 * kRate - 5000)), 0u);
  // Played once, it ends.
  Mix(100);
  EXPECT_FALSE(Playing(5));
}

TEST_F(PcmBackgroundDecode, ASoundPlayedOnTheChannelMeanwhileIsNotOverwritten) {
  // A WAV of the same length and format, which takes the channel while the
  // Ogg's rest is on its way.
  PutWav("Sound\\SEother.wav", kLongFrames);
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\nPcmPlay 5, \"SEother\", -1, -1, 100, 100\n");
  EXPECT_EQ(Record(5).name, "Sound\\SEother.WAV");
  ASSERT_TRUE(AllHandedOver());
  const std::vector<int16_t> mixed = Mix(kLongFrames);
  size_t differ = 0;
  for (size_t i = 0; i < mixed.size(); ++i) differ += mixed[i] != static_cast<int16_t>(i % 2000);
  EXPECT_EQ(differ, 0u);
}

TEST_F(PcmBackgroundDecode, AStopMeanwhileStaysAStopAndAReplayIsHeardWhole) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\nPcmStop 5\n");
  ASSERT_TRUE(AllHandedOver());
  EXPECT_FALSE(Playing(5));
  EXPECT_EQ(Record(5).format, 0);
  const std::vector<int16_t> quiet = Mix(1000);
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), int16_t{0}), 2000);
  // Two plays in one tick: the second's rest is the one written.
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\nPcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  EXPECT_EQ(PendingPcmDecodes(), 2);
  ASSERT_TRUE(AllHandedOver());
  const std::vector<int16_t> mixed = Mix(kLongFrames);
  EXPECT_EQ(Differences(mixed, 0), 0u);
}

TEST_F(PcmBackgroundDecode, BeforeTheTicksAreHeldEveryRestIsWritten) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  ASSERT_EQ(PendingPcmDecodes(), 1);
  // As a message box is about to hold the program.
  HandOverDecodedPcm(true);
  EXPECT_EQ(PendingPcmDecodes(), 0);
  const std::vector<int16_t> mixed = Mix(kLongFrames);
  EXPECT_EQ(Differences(mixed, 0), 0u);
}

TEST_F(PcmBackgroundDecode, ARestoreDropsWhatIsPending) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  ASSERT_EQ(PendingPcmDecodes(), 1);
  DropPendingPcmDecodes();
  ASSERT_TRUE(AllHandedOver());
  // The rest was not written: past the head the entry holds silence.
  const std::vector<int16_t> mixed = Mix(kLongFrames);
  EXPECT_EQ(Differences(std::vector<int16_t>(mixed.begin(), mixed.begin() + 2 * 20000), 0), 0u);
  const std::vector<int16_t> past(mixed.begin() + 2 * kRate, mixed.end());
  EXPECT_EQ(std::count(past.begin(), past.end(), int16_t{0}), static_cast<std::ptrdiff_t>(past.size()));
}

TEST_F(PcmBackgroundDecode, AShortSoundIsDecodedWholeAtOnce) {
  PutOgg("Sound\\v2.ogg", 6000);
  RunScript("PcmPlay 5, \"v2\", -1, -1, 100, 100\n");
  EXPECT_EQ(PendingPcmDecodes(), 0);
}

}  // namespace
}  // namespace emaki
