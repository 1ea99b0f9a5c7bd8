// SEKWaitSet and IsVoicePlaying: the voice-wait word by the page's read
// state, and the four voice channels.
#include "pcm_test_util.h"
#include "script/register_file.h"
#include "services/system_voice.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

class VoiceChannels : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    MessagePage() = MessagePageWords{};
    BindSystemVoiceCommands();
    PutWav("Sound\\voice.wav", 44100);
  }
  void TearDown() override {
    MessagePage() = MessagePageWords{};
    PcmFixture::TearDown();
  }
};

TEST_F(VoiceChannels, SEKWaitSetOperatesOnTheWordAndSetsTheChannels) {
  RunScript("SEKWaitSet 0, 3, 5, 6\n");
  EXPECT_EQ(MessagePage().voiceWaitBits, 3);
  EXPECT_EQ(MessagePage().voiceChannels, (std::array<int32_t, 4>{5, 6, -1, -1}));
  RunScript("SEKWaitSet 2, 1, 9, 8, 7, 6\n");
  EXPECT_EQ(MessagePage().voiceWaitBits, 2);
  EXPECT_EQ(MessagePage().voiceChannels, (std::array<int32_t, 4>{9, 8, 7, 6}));
  // Another op reads the word into the register, and the channels still go.
  RunScript("SEKWaitSet 255, 40\n");
  EXPECT_EQ(GetRegister(40), 2);
  EXPECT_EQ(MessagePage().voiceChannels, (std::array<int32_t, 4>{-1, -1, -1, -1}));
}

TEST_F(VoiceChannels, IsVoicePlayingFollowsTheWaitBitOfTheReadState) {
  ASSERT_NE(PlayPcm("voice", 5, 0, -1, 100, 100), 0);  // looping
  MessagePage().voiceChannels = {-1, 5, -1, -1};
  struct Case {
    int32_t waitBits;
    int32_t readState;
    int32_t index;
    int expected;
  };
  const Case cases[] = {
      {1, 0, -1, 1}, {1, 1, -1, 0},  // bit 0: unread pages only
      {2, 1, -1, 1}, {2, 0, -1, 0},  // bit 1: read pages only
      {0, 0, -1, 0}, {3, 1, 1, 1},   // the playing channel by its index
      {3, 1, 0, 0},  {3, 1, 2, 0},
  };
  for (const Case& c : cases) {
    MessagePage().voiceWaitBits = c.waitBits;
    MessagePage().pageReadState = c.readState;
    EXPECT_EQ(IsVoicePlaying(c.index), c.expected) << c.waitBits << " " << c.readState << " " << c.index;
  }
  StopPcm(5);
  MessagePage().voiceWaitBits = 3;
  EXPECT_EQ(IsVoicePlaying(-1), 0);
}

}  // namespace
}  // namespace emaki
