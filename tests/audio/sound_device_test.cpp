#include "platform/sound_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <span>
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

// A buffer whose later samples are still to come waits at the edge of
// what it holds, silent, and plays on from there, losing nothing.
TEST_F(SoundDevice, ABufferWaitsAtTheEdgeOfWhatItHoldsAndLosesNothing) {
  std::vector<int16_t> samples(2000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i + 1);
  const int b = Buffer(1, 44100, 16, Pcm16(samples));
  ASSERT_TRUE(SetSoundBufferReady(b, 600 * 2));
  ASSERT_TRUE(PlaySoundBuffer(b, false));
  std::vector<int16_t> expected;
  for (int i = 0; i < 512; ++i)
    expected.insert(expected.end(), {static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 1)});
  EXPECT_EQ(Pull(512), expected);
  // It plays on to frame 598 (599, the last that holds samples, is read
  // with it for the blend), then nothing plays and the cursor holds.
  expected.clear();
  for (int i = 512; i < 599; ++i)
    expected.insert(expected.end(), {static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 1)});
  expected.resize(512, 0);
  EXPECT_EQ(Pull(256), expected);
  uint32_t play = 0;
  ASSERT_TRUE(GetSoundBufferCursors(b, &play, nullptr));
  EXPECT_EQ(play, 599u * 2);
  EXPECT_EQ(Pull(64), std::vector<int16_t>(128, 0));
  bool playing = false;
  ASSERT_TRUE(GetSoundBufferPlaying(b, &playing));
  EXPECT_TRUE(playing);
  // Bytes past the end: all of it holds samples now, and it goes on from there.
  ASSERT_TRUE(SetSoundBufferReady(b, UINT32_MAX));
  expected.clear();
  for (int i = 599; i < 855; ++i)
    expected.insert(expected.end(), {static_cast<int16_t>(i + 1), static_cast<int16_t>(i + 1)});
  EXPECT_EQ(Pull(256), expected);
  EXPECT_FALSE(SetSoundBufferReady(-1, 0));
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
  // Meanwhile the clock plays it on: 999 ms are 44055 frames, round the
  // 4410 of the loop.
  EXPECT_EQ(playCursor(), (stood / 4 + 44055) % 4410 * 4) << "played on at the real rate";
  AdvanceManualClock(1);
  KeepSoundDevice();
  EXPECT_FALSE(SoundDeviceLost());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the sound device was lost"), std::string::npos) << lines[0];
  const uint32_t reached = playCursor();

  // On from where it got to, through its end and round again.
  ASSERT_TRUE(test::WaitUntil([&] { return playCursor() != reached; }));
  uint32_t last = reached;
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

// A game started before its sound server: the device opens without an
// output and says so once; what plays goes on on the clock at the real
// rate, a sound played once to its end; a server that comes up is opened
// within the second, and the sounds are then heard through it.
TEST(SoundDeviceSdl, WithoutAnOutputAtStartSoundsGoOnAndALaterServerIsOpened) {
  setenv("SDL_AUDIODRIVER", "nosuch", 1);
  InitPlatform(BackendKind::kSdl);
  UseManualClock(7000, CalendarTime{});
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
  ASSERT_TRUE(OpenSoundDevice()) << "open for the engine without an output";
  EXPECT_TRUE(SoundDeviceLost());
  // Half a second of 22050 Hz mono, played once: a device frame is half of
  // one of its frames.
  const int voice = CreateSoundBuffer(PcmFormat{1, 22050, 16, 2}, 2 * 11025);
  ASSERT_GE(voice, 0);
  ASSERT_TRUE(PlaySoundBuffer(voice, false));
  const auto cursor = [&] {
    uint32_t play = 0;
    EXPECT_TRUE(GetSoundBufferCursors(voice, &play, nullptr));
    return play;
  };
  const auto playing = [&] {
    bool on = false;
    EXPECT_TRUE(GetSoundBufferPlaying(voice, &on));
    return on;
  };
  const struct {
    uint32_t advanceMs;
    uint32_t cursorBytes;
    bool playing;
  } steps[] = {
      {200, 4410 * 2, true},   // 8820 device frames
      {299, 11002 * 2, true},  // 499 ms: 22005 device frames
      {1, 0, false},           // 500 ms: its end, rewound
      {300, 0, false},
  };
  for (const auto& step : steps) {
    AdvanceManualClock(step.advanceMs);
    KeepSoundDevice();
    EXPECT_EQ(cursor(), step.cursorBytes) << "after " << step.advanceMs;
    EXPECT_EQ(playing(), step.playing) << "after " << step.advanceMs;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AdvanceManualClock(199);
  KeepSoundDevice();
  EXPECT_TRUE(SoundDeviceLost()) << "999 ms: not asked again within the second";
  AdvanceManualClock(1);
  KeepSoundDevice();
  EXPECT_FALSE(SoundDeviceLost()) << "the server that came up is opened";
  ASSERT_EQ(lines.size(), 1u) << "the failed looks say nothing";
  EXPECT_EQ(lines[0].rfind("no sound: audio: ", 0), 0u) << lines[0];
  // The output's callback plays it now, the manual clock standing still.
  ASSERT_TRUE(PlaySoundBuffer(voice, false));
  EXPECT_TRUE(test::WaitUntil([&] { return !playing(); }));
  SetLogCapture({});
  UseRealClock();
  CloseSoundDevice();
  ShutdownPlatform();
}

struct BlockEnds {
  int seen = 0;
};

void CountBlockEnd(void* user, int) { ++static_cast<BlockEnds*>(user)->seen; }

// The null backend's output taken away under it: what the test no longer
// pulls, the clock plays, exactly at 44100 frames a second: a looping
// buffer's cursor and notifications, a one-shot to its end and rewound,
// volumes kept. Once an output is back (within the second) the test pulls
// again and the clock plays nothing more.
TEST(SoundDeviceNull, WhileTheOutputIsLostTheClockPlaysOnAtTheRealRate) {
  InitPlatform(BackendKind::kNull);
  UseManualClock(3000, CalendarTime{});
  ASSERT_TRUE(OpenSoundDevice());
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
  const int loop = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 2 * 1000);
  const int once = CreateSoundBuffer(PcmFormat{2, 22050, 16, 4}, 4 * 4410);  // 0.2 s
  ASSERT_GE(loop, 0);
  ASSERT_GE(once, 0);
  BlockEnds ends;
  const uint32_t last = 999 * 2;
  ASSERT_TRUE(SetSoundBufferNotifications(loop, std::span<const uint32_t>(&last, 1), CountBlockEnd, &ends));
  ASSERT_TRUE(SetSoundBufferVolume(loop, -700));
  ASSERT_TRUE(PlaySoundBuffer(loop, true));
  std::vector<int16_t> pulled(2 * 100);
  MixSoundFrames(pulled);
  const auto cursor = [](int buffer) {
    uint32_t play = 0;
    EXPECT_TRUE(GetSoundBufferCursors(buffer, &play, nullptr));
    return play;
  };
  const auto playing = [](int buffer) {
    bool on = false;
    EXPECT_TRUE(GetSoundBufferPlaying(buffer, &on));
    return on;
  };
  ASSERT_EQ(cursor(loop), 100u * 2);

  SetNullSoundOutput(false);
  NoteSoundDeviceLost();
  KeepSoundDevice();
  ASSERT_TRUE(SoundDeviceLost());
  ASSERT_TRUE(PlaySoundBuffer(once, false));
  const struct {
    uint32_t advanceMs;
    uint32_t loopFrame;
    int blockEnds;
    uint32_t onceFrame;
    bool oncePlaying;
  } steps[] = {
      {100, 510, 4, 2205, true},  // 4410 device frames from 100
      {99, 875, 8, 4387, true},   // 8775 (199 ms)
      {1, 920, 8, 0, false},      // 8820: the one-shot's end
      {800, 200, 44, 0, false},   // 44100: one second
  };
  for (const auto& step : steps) {
    AdvanceManualClock(step.advanceMs);
    KeepSoundDevice();
    EXPECT_EQ(cursor(loop), step.loopFrame * 2) << "after " << step.advanceMs;
    EXPECT_EQ(ends.seen, step.blockEnds) << "after " << step.advanceMs;
    EXPECT_EQ(cursor(once), step.onceFrame * 4) << "after " << step.advanceMs;
    EXPECT_EQ(playing(once), step.oncePlaying) << "after " << step.advanceMs;
  }
  EXPECT_TRUE(SoundDeviceLost()) << "no output to be had";
  int32_t volume = 0;
  EXPECT_TRUE(GetSoundBufferVolumePan(loop, &volume, nullptr));
  EXPECT_EQ(volume, -700);

  SetNullSoundOutput(true);
  AdvanceManualClock(1000);
  KeepSoundDevice();
  EXPECT_FALSE(SoundDeviceLost()) << "opened within the second";
  const uint32_t back = cursor(loop);
  EXPECT_EQ(back, 300u * 2) << "up to the reopening: 88200 frames";
  AdvanceManualClock(500);
  KeepSoundDevice();
  EXPECT_EQ(cursor(loop), back) << "the test pulls again";
  MixSoundFrames(pulled);
  EXPECT_EQ(cursor(loop), back + 100 * 2);
  EXPECT_EQ(lines, std::vector<std::string>{
                       "the sound device was lost: the game plays on silent and opens it again when it can\n"});
  SetLogCapture({});
  ASSERT_TRUE(SetSoundBufferNotifications(loop, {}, nullptr, nullptr));
  UseRealClock();
  CloseSoundDevice();
}

// Without an output from the start the null backend opens as the SDL
// backend does without a sound server: silent, said once, played on the
// clock.
TEST(SoundDeviceNull, WithoutAnOutputFromTheStartItOpensSilentAndSaysSoOnce) {
  InitPlatform(BackendKind::kNull);
  UseManualClock(0, CalendarTime{});
  std::vector<std::string> lines;
  SetLogCapture([&](uint32_t, const std::string& line) { lines.push_back(line); });
  SetNullSoundOutput(false);
  for (int open = 0; open < 2; ++open) {
    ASSERT_TRUE(OpenSoundDevice());
    EXPECT_TRUE(SoundDeviceLost());
    const int b = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 2 * 441);
    ASSERT_GE(b, 0);
    ASSERT_TRUE(PlaySoundBuffer(b, false));
    AdvanceManualClock(9);
    bool on = false;
    EXPECT_TRUE(GetSoundBufferPlaying(b, &on));
    EXPECT_TRUE(on);
    AdvanceManualClock(1);
    EXPECT_TRUE(GetSoundBufferPlaying(b, &on));
    EXPECT_FALSE(on) << "10 ms: its 441 frames";
    CloseSoundDevice();
  }
  EXPECT_EQ(lines, std::vector<std::string>{"no sound: audio: no output\n"}) << "once until an output opens";

  // An hour that no game stall explains (a stopped process) is not mixed
  // at once; the clock plays on from there.
  ASSERT_TRUE(OpenSoundDevice());
  const int b = CreateSoundBuffer(PcmFormat{1, 44100, 16, 2}, 2 * 4410);
  ASSERT_GE(b, 0);
  ASSERT_TRUE(PlaySoundBuffer(b, true));
  AdvanceManualClock(3600 * 1000);
  uint32_t play = 1;
  ASSERT_TRUE(GetSoundBufferCursors(b, &play, nullptr));
  EXPECT_EQ(play, 0u);
  AdvanceManualClock(10);
  ASSERT_TRUE(GetSoundBufferCursors(b, &play, nullptr));
  EXPECT_EQ(play, 441u * 2);
  CloseSoundDevice();
  SetNullSoundOutput(true);
  SetLogCapture({});
  UseRealClock();
}

}  // namespace
}  // namespace emaki::platform
