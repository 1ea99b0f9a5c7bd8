#include "platform/sound_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "sound_fixtures.h"
#include "wait_until.h"

namespace emaki::platform {
namespace {

using test::Bytes;
using test::Pcm16;

class SoundDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlatform(BackendKind::kNull);
    ASSERT_TRUE(OpenSoundDevice());
  }
  void TearDown() override { CloseSoundDevice(); }

  static std::vector<int16_t> Pull(size_t frames) {
    std::vector<int16_t> out(frames * 2);
    MixSoundFrames(out);
    return out;
  }
  static int Buffer(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data) {
    int b = CreateSoundBuffer(PcmFormat{channels, rate, bits, static_cast<uint16_t>(channels * bits / 8)},
                              static_cast<uint32_t>(data.size()));
    EXPECT_GE(b, 0);
    EXPECT_EQ(WriteSoundBufferData(b, 0, data), data.size());
    return b;
  }
};

TEST_F(SoundDevice, StereoAtDeviceRatePassesThroughExactly) {
  std::vector<int16_t> samples = {100, -200, 32767, -32768, 7, 8, -1, 1};
  int b = Buffer(2, 44100, 16, Pcm16(samples));
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> out = Pull(6);
  std::vector<int16_t> expected = samples;
  expected.resize(12, 0);  // stopped after its four frames
  EXPECT_EQ(out, expected);
  bool playing = true;
  ASSERT_TRUE(GetSoundBufferPlaying(b, &playing));
  EXPECT_FALSE(playing);
  uint32_t play = 1;
  ASSERT_TRUE(GetSoundBufferCursors(b, &play, nullptr));
  EXPECT_EQ(play, 0u);  // a one-shot rewinds at its end
}

TEST_F(SoundDevice, MonoAndEightBitSamplesReachBothSides) {
  int mono = Buffer(1, 44100, 16, Pcm16({1000, -3000}));
  ASSERT_TRUE(PlaySoundBuffer(mono, false));
  EXPECT_EQ(Pull(2), (std::vector<int16_t>{1000, 1000, -3000, -3000}));
  ReleaseSoundBuffer(mono);
  // Unsigned 8-bit: 128 is silence, each step is 256.
  int eight = Buffer(1, 44100, 8, Bytes{128, 129, 0, 255});
  ASSERT_TRUE(PlaySoundBuffer(eight, false));
  EXPECT_EQ(Pull(4), (std::vector<int16_t>{0, 0, 256, 256, -32768, -32768, 32512, 32512}));
}

TEST_F(SoundDevice, VolumeAndPanFollowTheDecibelRule) {
  struct Case {
    int32_t volume;
    int32_t pan;
    double left;  // expected gain
    double right;
  };
  const Case cases[] = {
      {0, 0, 1.0, 1.0},
      {-2000, 0, 0.1, 0.1},
      {-600, 0, std::pow(10.0, -0.3), std::pow(10.0, -0.3)},
      {0, -10000, 1.0, 0.0},
      {0, 10000, 0.0, 1.0},
      {0, 3000, std::pow(10.0, -1.5), 1.0},
      {-1000, -1000, std::pow(10.0, -0.5), std::pow(10.0, -1.0)},
      {-10000, 0, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    int b = Buffer(2, 44100, 16, Pcm16({20000, 20000}));
    ASSERT_TRUE(SetSoundBufferVolume(b, c.volume));
    ASSERT_TRUE(SetSoundBufferPan(b, c.pan));
    ASSERT_TRUE(PlaySoundBuffer(b, false));
    std::vector<int16_t> out = Pull(1);
    EXPECT_EQ(out[0], std::lrint(20000 * c.left)) << c.volume << " " << c.pan;
    EXPECT_EQ(out[1], std::lrint(20000 * c.right)) << c.volume << " " << c.pan;
    ReleaseSoundBuffer(b);
  }
  int b = Buffer(1, 44100, 16, Pcm16({0}));
  EXPECT_FALSE(SetSoundBufferVolume(b, 1));
  EXPECT_FALSE(SetSoundBufferVolume(b, -10001));
  EXPECT_FALSE(SetSoundBufferPan(b, 10001));
}

TEST_F(SoundDevice, HalfRateIsInterpolatedBetweenSourceSamples) {
  int b = Buffer(1, 22050, 16, Pcm16({0, 1000, 3000, 3000}));
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> out = Pull(8);
  // Every other device frame falls halfway; the last one holds its value.
  const int16_t expected[] = {0, 500, 1000, 2000, 3000, 3000, 3000, 3000};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[2 * static_cast<size_t>(i)], expected[i]) << i;
}

TEST_F(SoundDevice, FrequencyOverrideChangesTheStep) {
  int b = Buffer(1, 44100, 16, Pcm16({10, 20, 30, 40, 50, 60}));
  ASSERT_TRUE(SetSoundBufferFrequency(b, 88200));
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> out = Pull(4);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[2], 30);
  EXPECT_EQ(out[4], 50);
  EXPECT_EQ(out[6], 0);  // past the end
}

TEST_F(SoundDevice, LoopingWrapsAndSumsSaturate) {
  int a = Buffer(1, 44100, 16, Pcm16({30000, -30000, 5}));
  int b = Buffer(1, 44100, 16, Pcm16({30000, -30000, 5}));
  ASSERT_TRUE(PlaySoundBuffer(a, true));
  ASSERT_TRUE(PlaySoundBuffer(b, true));
  std::vector<int16_t> out = Pull(7);
  const int16_t expected[] = {32767, -32768, 10, 32767, -32768, 10, 32767};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[2 * static_cast<size_t>(i)], expected[i]) << i;
  uint32_t play = 0;
  ASSERT_TRUE(GetSoundBufferCursors(a, &play, nullptr));
  EXPECT_EQ(play, 1u * 2);
}

TEST_F(SoundDevice, SixChannelsFoldOntoTwo) {
  // FL FR FC LFE BL BR; the LFE is left out.
  std::vector<int16_t> frame = {9000, 0, 0, 30000, 0, 0};
  int b = Buffer(6, 44100, 16, Pcm16(frame));
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> out = Pull(1);
  double share = 1.0 + 0.7071 + 1.0;
  EXPECT_NEAR(out[0], 9000 / share, 1.0);
  EXPECT_EQ(out[1], 0);
}

struct NotifyLog {
  std::vector<int> seen;
};

void Record(void* user, int index) { static_cast<NotifyLog*>(user)->seen.push_back(index); }

TEST_F(SoundDevice, NotificationsFireWhenTheCursorReachesTheirOffset) {
  int b = Buffer(1, 44100, 16, Pcm16(std::vector<int16_t>(100, 1)));
  NotifyLog log;
  const uint32_t offsets[] = {49 * 2, 99 * 2};
  ASSERT_TRUE(SetSoundBufferNotifications(b, offsets, Record, &log));
  ASSERT_TRUE(PlaySoundBuffer(b, true));
  Pull(48);
  EXPECT_TRUE(log.seen.empty());
  Pull(1);  // cursor at 49
  EXPECT_EQ(log.seen, std::vector<int>{0});
  Pull(50);  // cursor at 99
  EXPECT_EQ(log.seen, (std::vector<int>{0, 1}));
  Pull(50);  // round again to 49
  EXPECT_EQ(log.seen, (std::vector<int>{0, 1, 0}));
  ASSERT_TRUE(SetSoundBufferNotifications(b, {}, nullptr, nullptr));
  Pull(100);
  EXPECT_EQ(log.seen.size(), 3u);
}

TEST_F(SoundDevice, BadBuffersAndHandlesAreRefused) {
  EXPECT_EQ(CreateSoundBuffer(PcmFormat{2, 44100, 24, 6}, 60), -1);
  EXPECT_EQ(CreateSoundBuffer(PcmFormat{2, 44100, 16, 3}, 60), -1);
  EXPECT_EQ(CreateSoundBuffer(PcmFormat{9, 44100, 16, 18}, 180), -1);
  EXPECT_EQ(CreateSoundBuffer(PcmFormat{1, 50, 16, 2}, 60), -1);
  EXPECT_EQ(CreateSoundBuffer(PcmFormat{2, 44100, 16, 4}, 2), -1);
  int b = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 8);
  ASSERT_GE(b, 0);
  EXPECT_EQ(WriteSoundBufferData(b, 8, Bytes{1}), 0u);
  EXPECT_EQ(WriteSoundBufferData(b, 6, Bytes{1, 2, 3, 4}), 4u);  // wraps to the start
  ReleaseSoundBuffer(b);
  int again = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 8);
  ASSERT_GE(again, 0);
  EXPECT_NE(again, b);
  EXPECT_FALSE(PlaySoundBuffer(b, false));  // a released handle stays dead
  EXPECT_TRUE(PlaySoundBuffer(again, false));
}

TEST_F(SoundDevice, WrappedWriteLandsInBothParts) {
  int b = Buffer(1, 44100, 16, Pcm16({0, 0, 0, 0}));
  ASSERT_EQ(WriteSoundBufferData(b, 6, Pcm16({11, 22})), 4u);
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> out = Pull(4);
  EXPECT_EQ(out[0], 22);
  EXPECT_EQ(out[6], 11);
}

}  // namespace
}  // namespace emaki::platform

namespace emaki::platform {
namespace {

TEST(SoundDeviceSdl, DummyDriverMixesInTheCallback) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitPlatform(BackendKind::kSdl);
  ASSERT_TRUE(OpenSoundDevice());
  int b = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 2 * 4410);
  ASSERT_GE(b, 0);
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  // The callback plays it out; a one-shot stops by itself at its end.
  EXPECT_TRUE(test::WaitUntil([&] {
    bool playing = true;
    return GetSoundBufferPlaying(b, &playing) && !playing;
  }));
  CloseSoundDevice();
  ShutdownPlatform();
}

// The output going away under the game (a sound server that ends) is said
// once; a new output is asked for at once and then once a second, and the
// music plays on from where it stood, looping, at its volume and pan.
TEST(SoundDeviceSdl, ALostOutputIsSaidOnceAndOpenedAgainWithTheBuffersAsTheyWere) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitPlatform(BackendKind::kSdl);
  ASSERT_TRUE(OpenSoundDevice());
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
  // A tenth of a second of music, looped, and an effect beside it.
  const int music = CreateSoundBuffer(PcmFormat{2, 44100, 16, 4}, 4 * 4410);
  const int effect = CreateSoundBuffer(PcmFormat{1, 22050, 8, 1}, 22050);
  ASSERT_GE(music, 0);
  ASSERT_GE(effect, 0);
  ASSERT_TRUE(SetSoundBufferVolume(music, -600));
  ASSERT_TRUE(SetSoundBufferPan(music, 2500));
  ASSERT_TRUE(PlaySoundBuffer(music, true));
  const auto playCursor = [&] {
    uint32_t play = 0;
    EXPECT_TRUE(GetSoundBufferCursors(music, &play, nullptr));
    return play;
  };
  ASSERT_TRUE(test::WaitUntil([&] { return playCursor() != 0; }));

  // No output to be had at first.
  UseManualClock(5000, CalendarTime{});
  setenv("SDL_AUDIODRIVER", "nosuch", 1);
  NoteSoundDeviceLost();
  KeepSoundDevice();
  EXPECT_TRUE(SoundDeviceLost());
  EXPECT_TRUE(SoundDeviceOpen()) << "open for the engine: buffers are still made";
  const uint32_t stood = playCursor();
  AdvanceManualClock(999);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  KeepSoundDevice();
  EXPECT_TRUE(SoundDeviceLost()) << "not asked again within the second";
  EXPECT_EQ(playCursor(), stood) << "nothing plays meanwhile";
  AdvanceManualClock(1);
  KeepSoundDevice();
  EXPECT_FALSE(SoundDeviceLost());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the sound device was lost"), std::string::npos) << lines[0];

  // On from where it stood, through its end and round again.
  ASSERT_TRUE(test::WaitUntil([&] { return playCursor() != stood; }));
  uint32_t last = stood;
  ASSERT_TRUE(test::WaitUntil([&] {
    const uint32_t now = playCursor();
    const bool wrapped = now < last;
    last = now;
    return wrapped;
  }));
  bool playing = false;
  EXPECT_TRUE(GetSoundBufferPlaying(music, &playing));
  EXPECT_TRUE(playing) << "looped";
  int32_t volume = 0, pan = 0;
  EXPECT_TRUE(GetSoundBufferVolumePan(music, &volume, &pan));
  EXPECT_EQ(volume, -600);
  EXPECT_EQ(pan, 2500);
  EXPECT_TRUE(GetSoundBufferPlaying(effect, &playing)) << "the effect's buffer is still there";

  // A second loss is said again, once.
  NoteSoundDeviceLost();
  KeepSoundDevice();
  KeepSoundDevice();
  EXPECT_FALSE(SoundDeviceLost());
  EXPECT_EQ(lines.size(), 2u);
  SetLogCapture({});
  UseRealClock();
  CloseSoundDevice();
  ShutdownPlatform();
}

}  // namespace
}  // namespace emaki::platform
