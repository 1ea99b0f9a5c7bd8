#include "audio/stream_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/dsound_stream_sink.h"
#include "audio/ogg_stream_player.h"
#include "audio/sound_table.h"
#include "platform/backend.h"
#include "platform/sound_device.h"
#include "sound_fixtures.h"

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

}  // namespace
}  // namespace emaki
