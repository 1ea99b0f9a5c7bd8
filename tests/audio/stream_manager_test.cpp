#include "audio/stream_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dsound_stream_sink.h"
#include "audio/ogg_stream_player.h"
#include "audio/sound_table.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/sound_device.h"
#include "sound_fixtures.h"
#include "wait_until.h"

namespace emaki {
namespace {

std::vector<int16_t> Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  platform::MixSoundFrames(out);
  return out;
}

class StreamManager : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
    SetStreamWindow(&window_);
    ASSERT_TRUE(InitStreamPlayers());
    dir_.Write("Sound\\bgm01.ogg", test::EncodeOgg(2, 44100, 60000));
  }
  void TearDown() override {
    ShutdownStreamPlayers();
    ResetSoundLayer();
  }

  int window_ = 1;
  test::SoundGameDir dir_;
};

TEST_F(StreamManager, PlayStreamStartsFromTheBeginningAndRecordsTheName) {
  ASSERT_TRUE(StreamFileExists("Sound\\bgm01.ogg"));
  ASSERT_TRUE(OpenStream(3, "Sound\\bgm01.ogg"));
  ASSERT_TRUE(PlayStream(3, "bgm01", -1, -1, 30, 80));
  SoundEntry& e = SoundTableEntry(3);
  EXPECT_STREQ(e.name, "bgm01");
  EXPECT_EQ(e.flags & (kSoundPlaying | kSoundStreamOutput), kSoundPlaying | kSoundStreamOutput);
  int32_t v = 0, pan = 0;
  ASSERT_TRUE(platform::GetSoundBufferVolumePan(e.buffer, &v, &pan));
  EXPECT_EQ(v, -2000);
  EXPECT_EQ(pan, 5000);
  EXPECT_TRUE(StreamChannelSink(3)->Started());
  std::vector<int16_t> out = Pull(4096);
  std::vector<int16_t> plain = test::DecodeOggPlain(test::EncodeOgg(2, 44100, 60000));
  // Volume 80, pan 50: left is attenuated by a further 50 dB.
  double gainRight = std::pow(10.0, -2000 / 2000.0);
  for (size_t i = 1000; i < 1010; ++i) EXPECT_NEAR(out[2 * i + 1], plain[2 * i + 1] * gainRight, 1.0) << i;
  // Twice restarts: the running one is stopped first.
  ASSERT_TRUE(PlayStream(3, "again", -1, -1, 100, 100));
  EXPECT_STREQ(e.name, "again");
  EXPECT_EQ(Pull(1)[1], plain[1]);
  EXPECT_TRUE(StopStream(3));
  EXPECT_TRUE(CloseStream(3));
  EXPECT_FALSE(CloseStream(3));
  EXPECT_FALSE(StopStream(3));
}

TEST_F(StreamManager, StreamPositionFollowsTheLoop) {
  ASSERT_TRUE(OpenStream(0, "Sound\\bgm01.ogg"));
  ASSERT_TRUE(PlayStream(0, "bgm01", 1000, 5000, 100, 100));
  Pull(4999);
  UpdateSoundPositions();
  EXPECT_EQ(GetStreamPos(0), 4999);
  Pull(1);
  UpdateSoundPositions();
  EXPECT_EQ(GetStreamPos(0), 1000);
  Pull(10);
  UpdateSoundPositions();
  EXPECT_EQ(GetStreamPos(0), 1010);
  EXPECT_TRUE(SetStreamLoop(0, 2000, 3000));
  EXPECT_EQ(SoundTableEntry(0).wrapTarget, 2000);
  EXPECT_EQ(SoundTableEntry(0).wrapLimit, 3000);
  EXPECT_TRUE(SetStreamVolume(0, 0, 0));
  EXPECT_TRUE(StopStream(0));
  EXPECT_EQ(GetStreamPos(0), -1);
}

// The position a script reads is the one played now, not the position
// thread's last look.
TEST_F(StreamManager, StreamPositionIsCurrentWithoutTheThread) {
  ASSERT_TRUE(OpenStream(0, "Sound\\bgm01.ogg"));
  ASSERT_TRUE(PlayStream(0, "bgm01", 1000, 5000, 100, 100));
  Pull(3000);
  EXPECT_EQ(GetStreamPos(0), 3000);
  Pull(2000);
  EXPECT_EQ(GetStreamPos(0), 1000);
  EXPECT_TRUE(StopStream(0));
}

TEST_F(StreamManager, StreamsThatCannotPlayFailWithoutHanging) {
  dir_.Write("Sound\\junk.ogg", std::vector<uint8_t>(5000, 0x4F));
  EXPECT_FALSE(OpenStream(1, "Sound\\junk.ogg"));
  EXPECT_FALSE(PlayStream(1, "junk", -1, -1, 100, 100));
  // Nine channels: the file does not open.
  dir_.Write("Sound\\nine.ogg", test::EncodeOgg(9, 44100, 20000));
  EXPECT_FALSE(OpenStream(4, "Sound\\nine.ogg"));
  EXPECT_FALSE(PlayStream(4, "nine", -1, -1, 100, 100));
  // Opened from memory past that check, the sink cannot open it and the
  // thread ends at its first block.
  ASSERT_NE(StreamChannelPlayer(4), nullptr);
  ASSERT_EQ(StreamChannelPlayer(4)->OpenMemory(test::EncodeOgg(9, 44100, 20000)), 1);
  EXPECT_FALSE(PlayStream(4, "nine", -1, -1, 100, 100));
  EXPECT_FALSE(OpenStream(32, "Sound\\bgm01.ogg"));
  EXPECT_FALSE(PlayStream(5, "none", -1, -1, 100, 100));
  EXPECT_EQ(GetStreamPos(5), -1);
  EXPECT_EQ(DecodeStreamStatic(5), -1);
}

TEST_F(StreamManager, DecodeStreamStaticFillsTheChannelsEntry) {
  ASSERT_TRUE(OpenStream(6, "Sound\\bgm01.ogg"));
  EXPECT_EQ(DecodeStreamStatic(6), 1);
  EXPECT_EQ(SoundTableEntry(6).dataSize, 60000u * 4);
  EXPECT_EQ(SoundTableEntry(6).wrapLength, 60000);
}

TEST_F(StreamManager, WithoutSoundNoStreamOpens) {
  DSLrelease();
  EXPECT_FALSE(SoundAvailable());
  EXPECT_FALSE(OpenStream(0, "Sound\\bgm01.ogg"));
}

TEST_F(StreamManager, HostIsBoundAgainAfterAModeSwitch) {
  EXPECT_TRUE(RebindStreamHost());
  ShutdownStreamPlayers();
  EXPECT_FALSE(RebindStreamHost());
  EXPECT_FALSE(StreamFileExists("Sound\\bgm01.ogg"));
  ASSERT_TRUE(InitStreamPlayers());
}

// Half a second of 22050 Hz mono: one short block, then the silent tail of
// nine 64 KB blocks, 1.5 s each at this rate. The stream sounds until its
// last sample is heard, and then no more though it runs on in its tail.
TEST_F(StreamManager, AStreamSoundsUntilItsLastSampleIsHeardNotThroughItsTail) {
  dir_.Write("Sound\\jingle.ogg", test::EncodeOgg(1, 22050, 11025));
  ASSERT_TRUE(OpenStream(2, "Sound\\jingle.ogg"));
  ASSERT_TRUE(PlayStream(2, "jingle", -1, -1, 100, 100));
  EXPECT_TRUE(StreamSounding(2));
  Pull(22048);  // two device frames to a sample: 11024 heard
  EXPECT_TRUE(StreamSounding(2));
  Pull(2);
  EXPECT_TRUE(test::WaitUntil([] { return !StreamSounding(2); })) << "its last sample heard";
  EXPECT_GE(StreamChannelPlayer(2)->Tell(), 0) << "still in its tail";
  EXPECT_FALSE(StreamSounding(3)) << "a channel without a stream";
}

// Without an output the clock plays the stream: 16 ms a tick, 352.8 of its
// samples; it sounds to its last sample, then its tail plays out and the
// player stops by itself.
TEST_F(StreamManager, WithoutAnOutputTheClockPlaysAStreamToItsEnd) {
  dir_.Write("Sound\\jingle.ogg", test::EncodeOgg(1, 22050, 11025));
  platform::UseManualClock(0, platform::CalendarTime{});
  ASSERT_TRUE(OpenStream(2, "Sound\\jingle.ogg"));
  // Its wait for the first block moves the manual clock by 8 ms a look, so
  // the output goes after it: the stream stands at its start till then.
  ASSERT_TRUE(PlayStream(2, "jingle", -1, -1, 100, 100));
  // The ring full: the stream's block and the first seven of its tail.
  ASSERT_TRUE(test::WaitUntil([] { return StreamChannelSink(2)->FreeBlocks() == 0; }));
  platform::SetNullSoundOutput(false);
  platform::NoteSoundDeviceLost();
  platform::KeepSoundDevice();
  ASSERT_TRUE(platform::SoundDeviceLost());
  const auto tick = [] {
    platform::AdvanceManualClock(16);
    platform::KeepSoundDevice();
  };
  const int32_t begun = GetStreamPos(2);
  ASSERT_EQ(begun, 0);
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_NEAR(GetStreamPos(2), begun + 3528, 1) << "160 ms";
  EXPECT_TRUE(StreamSounding(2));
  int ticks = 10;
  while (StreamSounding(2) && ticks < 200) {
    tick();
    ++ticks;
  }
  EXPECT_NEAR(ticks * 16, (11025 - begun) / 22.05, 16) << "sounding to its last sample";
  EXPECT_TRUE(test::WaitUntil([&] {
    tick();
    return StreamChannelPlayer(2)->Tell() < 0;
  })) << "the player stops by itself";
  platform::SetNullSoundOutput(true);
  platform::UseRealClock();
}

}  // namespace
}  // namespace emaki
