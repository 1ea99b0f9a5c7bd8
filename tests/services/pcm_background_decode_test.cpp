// An Ogg sound that PcmPlay starts plays from its first sample at once while
// the rest of it is decoded off the main thread: mixed on the null backend,
// the whole sound is heard, looped and unchanged, and a channel changed
// while the rest is on its way keeps what it was changed to.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pcm_test_util.h"

namespace emaki {
namespace {

using test::Bytes;

constexpr int kRate = 44100;
// What a play decodes at once.
constexpr int kHeadFrames = 4096;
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
  // Most of the head played before any tick came.
  const std::vector<int16_t> head = Mix(kHeadFrames - 1000);
  EXPECT_EQ(Differences(head, 0), 0u);
  HandOverDecodedPcm();
  // The next half second is there without another tick.
  const std::vector<int16_t> next = Mix(kRate / 2);
  EXPECT_EQ(Differences(next, 2 * (kHeadFrames - 1000)), 0u);
  ASSERT_TRUE(AllHandedOver());
  const size_t played = kHeadFrames - 1000 + kRate / 2;
  const std::vector<int16_t> rest = Mix(kLongFrames - played);
  EXPECT_EQ(Differences(rest, 2 * played), 0u);
  // Played once, it ends.
  Mix(100);
  EXPECT_FALSE(Playing(5));
}

// No tick for longer than the head lasts (a stalled game): the sound waits
// at the end of what is written, silent, and then goes on from there, so
// nothing of it is lost.
TEST_F(PcmBackgroundDecode, AStallPastTheHeadWaitsAndLosesNothing) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  ASSERT_EQ(PendingPcmDecodes(), 1);
  const size_t stalled = kHeadFrames + 2000;
  const std::vector<int16_t> first = Mix(stalled);
  RunScript("PcmGetPos 5, 10\n");
  const int32_t at = runner_.Reg(10);
  ASSERT_GT(at, 0);
  ASSERT_LE(at, kHeadFrames);
  const std::vector<int16_t> heard(first.begin(), first.begin() + 2 * at);
  EXPECT_EQ(Differences(heard, 0), 0u);
  EXPECT_EQ(std::count(first.begin() + 2 * at, first.end(), 0), static_cast<long>(2 * (stalled - at)))
      << "silence while it waits";
  ASSERT_TRUE(AllHandedOver());
  const std::vector<int16_t> rest = Mix(kLongFrames - static_cast<size_t>(at));
  EXPECT_EQ(Differences(rest, 2 * static_cast<size_t>(at)), 0u);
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
  // The first's buffer is gone: its rest is dropped at once.
  EXPECT_EQ(PendingPcmDecodes(), 1);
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

// The sound played again on the same buffer before its rest has come, in
// the same tick or the next: the rest still comes into it, and it is heard
// whole from its first sample on (twice over when looped).
TEST_F(PcmBackgroundDecode, ASoundPlayedAgainWhileItsRestComesIsHeardWhole) {
  const struct {
    const char* name;
    const char* sameTick;
    const char* nextTick;
    size_t passes;
  } kWays[] = {
      {"a replay", "PcmLPlay 5, \"SElong\", -1, -1, 100, 100\n", "", 1},
      {"a loop play", "PcmLPlay 5, \"SElong\", 0, 0, 100, 100\n", "", 2},
      {"a stop then a play", "PcmStop 5\nPcmLPlay 5, \"SElong\", -1, -1, 100, 100\n", "", 1},
      {"a stop, a tick, then a play", "PcmStop 5\n", "PcmLPlay 5, \"SElong\", -1, -1, 100, 100\n", 1},
      {"a replay in the next tick", "", "PcmLPlay 5, \"SElong\", -1, -1, 100, 100\n", 1},
  };
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    RunScript(std::string("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n") + way.sameTick);
    ASSERT_EQ(PendingPcmDecodes(), 1);
    Mix(500);
    if (*way.nextTick != 0) {
      HandOverDecodedPcm();
      RunScript(way.nextTick);
    }
    ASSERT_TRUE(Playing(5));
    ASSERT_TRUE(AllHandedOver());
    // A play in the first tick was heard for those 500 frames already.
    const size_t heard = *way.nextTick != 0 ? 0 : 500;
    const std::vector<int16_t> mixed = Mix(way.passes * kLongFrames - heard);
    EXPECT_EQ(Differences(mixed, 2 * heard), 0u);
    Mix(100);
    EXPECT_EQ(Playing(5), way.passes > 1);
    RunScript("PcmStop -1\n");
  }
}

size_t ThreadCount() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Fifty plays of a ten-second sound in one tick, five on each of ten
// channels: one thread decodes every rest, only the ten sounds the channels
// still hold keep theirs, and each of them is heard whole.
TEST_F(PcmBackgroundDecode, FiftyPlaysInOneTickShareOneDecoder) {
  constexpr int kTenSeconds = 10 * kRate;
  const Bytes ten = test::EncodeOgg(2, kRate, kTenSeconds);
  Put("Sound\\SEten.ogg", ten);
  const std::vector<int16_t> whole = test::DecodeOggPlain(ten);
  ASSERT_EQ(whole.size(), 2u * kTenSeconds);
  const size_t threadsBefore = ThreadCount();
  std::string plays;
  for (int i = 0; i < 50; ++i) plays += "PcmPlay " + std::to_string(i % 10) + ", \"SEten\", -1, -1, 100, 100\n";
  RunScript(plays + "PcmStop -1\n");
  EXPECT_LE(ThreadCount(), threadsBefore + 1);
  EXPECT_EQ(PendingPcmDecodes(), 10);
  ASSERT_TRUE(AllHandedOver());
  for (int channel = 0; channel < 10; ++channel) {
    SCOPED_TRACE(channel);
    RunScript("PcmStop -1\nPcmLPlay " + std::to_string(channel) + ", \"SEten\", -1, -1, 100, 100\n");
    const std::vector<int16_t> mixed = Mix(kTenSeconds);
    size_t differ = 0;
    for (size_t i = 0; i < mixed.size(); ++i) differ += mixed[i] != whole[i];
    EXPECT_EQ(differ, 0u);
  }
  EXPECT_LE(ThreadCount(), threadsBefore + 1);
  // A reset ends the worker.
  ResetPcmChannels();
  EXPECT_EQ(ThreadCount(), threadsBefore);
}

// A new sound system (SndInit) empties the entries: nothing pending is
// written.
TEST_F(PcmBackgroundDecode, ANewSoundSystemDropsWhatIsPending) {
  RunScript("PcmPlay 5, \"SElong\", -1, -1, 100, 100\n");
  ASSERT_EQ(PendingPcmDecodes(), 1);
  DropPendingPcmDecodes();
  ASSERT_TRUE(AllHandedOver());
  // The rest was not written: past the head the entry holds silence.
  const std::vector<int16_t> mixed = Mix(kLongFrames);
  EXPECT_EQ(Differences(std::vector<int16_t>(mixed.begin(), mixed.begin() + 2 * kHeadFrames), 0), 0u);
  const std::vector<int16_t> past(mixed.begin() + 2 * kHeadFrames, mixed.end());
  EXPECT_EQ(std::count(past.begin(), past.end(), int16_t{0}), static_cast<std::ptrdiff_t>(past.size()));
}

TEST_F(PcmBackgroundDecode, AShortSoundIsDecodedWholeAtOnce) {
  PutOgg("Sound\\v2.ogg", kHeadFrames - 1000);
  RunScript("PcmPlay 5, \"v2\", -1, -1, 100, 100\n");
  EXPECT_EQ(PendingPcmDecodes(), 0);
}

}  // namespace
}  // namespace emaki
