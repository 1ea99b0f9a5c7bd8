// The four voice channels as the game starts, before any SEKWaitSet: all
// are PCM channel 0, so a voice there is one that auto mode waits for.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "../services/pcm_test_util.h"
#include "services/pcm_channels.h"
#include "services/system_voice.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki {
namespace {

class VoiceChannelsAtStart : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    ResetMessageWindows();
  }
  void TearDown() override {
    ResetMessageWindows();
    PcmFixture::TearDown();
  }
};

TEST_F(VoiceChannelsAtStart, EveryVoiceChannelIsPcmChannelZero) {
  EXPECT_EQ(MessagePage().voiceChannels, (std::array<int32_t, kVoiceChannelCount>{0, 0, 0, 0}));
}

TEST_F(VoiceChannelsAtStart, AVoiceOnChannelZeroIsWaitedFor) {
  PutWav("Sound\\v01.wav", 44100);
  MessagePage().voiceWaitBits = 1;  // unread pages wait for voices
  EXPECT_EQ(IsVoicePlaying(-1), 0);
  ASSERT_GT(PlayPcm("v01", 0, -1, -1, 100, 100), 0);
  ASSERT_TRUE(Playing(0));
  EXPECT_EQ(IsVoicePlaying(-1), 1);
  for (int32_t index = 0; index < kVoiceChannelCount; ++index) EXPECT_EQ(IsVoicePlaying(index), 1) << index;
}

}  // namespace
}  // namespace emaki
