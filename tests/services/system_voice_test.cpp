// System voices: the weighted pick, the last-played numbers, the SysVoice
// command, and the voice channels' wait test however many voices play.
#include <array>
#include <map>

#include "pcm_test_util.h"
#include "script/random.h"
#include "script/register_file.h"
#include "services/system_voice.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

// The random source as written down (an LCG step, then the MT19937
// tempering, which is the new state), to know which entry each pick must
// give.
struct ReferenceRandom {
  uint32_t state;
  uint32_t Next(uint32_t n) {
    uint32_t x = state * 1103515245u + 12345u;
    x ^= x >> 11;
    x ^= (x << 7) & 0x9D2C5680u;
    x ^= (x << 15) & 0xEFC60000u;
    x ^= x >> 18;
    state = x;
    return (x >> 16) % n;
  }
};

class SystemVoices : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    ResetSystemVoices();
    MessagePage() = MessagePageWords{};
    BindSystemVoiceCommands();
  }
  void TearDown() override {
    ResetSystemVoices();
    MessagePage() = MessagePageWords{};
    PcmFixture::TearDown();
  }
  // A short voice file "Sound\<name>.wav".
  void Voice(const std::string& name) { PutWav("Sound\\" + name + ".wav", 64); }
  static std::string PlayingName(int channel) { return Record(channel).name; }
};

TEST_F(SystemVoices, WeightsOneZeroThreeNeverPlayTheSecondAndSplitOneToThree) {
  for (const char* n : {"a", "b", "c"}) Voice(n);
  AddSystemVoice(4, 1, 1, kSystemVoicePickable, "a");
  AddSystemVoice(4, 2, 0, kSystemVoicePickable, "b");
  AddSystemVoice(4, 3, 3, kSystemVoicePickable, "c");
  constexpr uint32_t kSeed = 0x1234567;
  constexpr int kPicks = 2000;
  SetRandomState(kSeed);
  ReferenceRandom reference{kSeed};
  std::map<int, int> counts;
  int last = 0;
  for (int i = 0; i < kPicks; ++i) {
    // r in 0..3: 0 takes entry 1 (weight 1), 1 to 3 entry 3 (weight 3).
    const int expected = reference.Next(4) == 0 ? 1 : 3;
    const int played = PlaySystemVoice(7, 4, kSystemVoicePick);
    ASSERT_EQ(played, expected) << "pick " << i;
    ++counts[played];
    last = played;
  }
  EXPECT_EQ(counts.count(2), 0u);
  EXPECT_NEAR(counts[1] / double(kPicks), 0.25, 0.03);
  EXPECT_NEAR(counts[3] / double(kPicks), 0.75, 0.03);
  EXPECT_EQ(SystemVoiceAt(4, 0)->lastPlayed, last);
}

TEST_F(SystemVoices, TheLastPlayedOfTheSetAndOfAnySetPlayAgain) {
  Voice("two5");
  Voice("six5");
  Voice("six7");
  AddSystemVoice(2, 5, 1, kSystemVoicePickable, "two5");
  AddSystemVoice(6, 5, 1, kSystemVoicePickable, "six5");
  AddSystemVoice(6, 7, 1, kSystemVoicePickable, "six7");
  // Nothing played yet: -2 and -3 find entry 0, which plays nothing.
  EXPECT_EQ(PlaySystemVoice(7, 2, kSystemVoiceLastOfSet), 0);
  EXPECT_EQ(PlaySystemVoice(7, 2, kSystemVoiceLastOfAny), 0);

  ASSERT_EQ(PlaySystemVoice(7, 2, 5), 5);
  EXPECT_EQ(SystemVoiceAt(0, 0)->lastPlayed, 5);
  EXPECT_EQ(SystemVoiceAt(2, 0)->lastPlayed, 5);
  EXPECT_EQ(SystemVoiceAt(2, 5)->lastPlayed, 5);
  StopPcm(7);
  EXPECT_EQ(PlaySystemVoice(7, 2, kSystemVoiceLastOfSet), 5);
  EXPECT_NE(PlayingName(7).find("two5"), std::string::npos);
  // -3 takes the number, here in set 6.
  EXPECT_EQ(PlaySystemVoice(7, 6, kSystemVoiceLastOfAny), 5);
  EXPECT_NE(PlayingName(7).find("six5"), std::string::npos);
  // Set 6 never played on its own account before that: now it has.
  EXPECT_EQ(SystemVoiceAt(6, 0)->lastPlayed, 5);
  EXPECT_EQ(PlaySystemVoice(7, 6, 7), 7);
  EXPECT_EQ(PlaySystemVoice(7, 2, kSystemVoiceLastOfAny), 0) << "set 2 has no entry 7";
  EXPECT_EQ(PlaySystemVoice(7, 2, kSystemVoiceLastOfSet), 5);
}

TEST_F(SystemVoices, NothingEligibleOrOutsideTheTablePlaysNothing) {
  Voice("v");
  struct Case {
    int32_t set, entry, weight;
    uint32_t flags;
    const char* name;
  };
  // Each alone in set 9 leaves it without an eligible entry.
  const Case ineligible[] = {
      {9, 1, 0, kSystemVoicePickable, "v"},  // no weight
      {9, 1, -4, kSystemVoicePickable, "v"},
      {9, 1, 5, 0, "v"},                    // not pickable
      {9, 1, 5, kSystemVoicePickable, ""},  // no file
  };
  for (const Case& c : ineligible) {
    ClearSystemVoices();
    AddSystemVoice(c.set, c.entry, c.weight, c.flags, c.name);
    EXPECT_EQ(PlaySystemVoice(7, 9, kSystemVoicePick), 0) << c.weight << " " << c.flags << " " << c.name;
    EXPECT_FALSE(Playing(7));
  }
  ClearSystemVoices();
  // Refused: entry 16, set 256, and the last-played keepers entry 0 and set 0.
  AddSystemVoice(9, 16, 1, kSystemVoicePickable, "v");
  AddSystemVoice(256, 1, 1, kSystemVoicePickable, "v");
  AddSystemVoice(9, 0, 1, kSystemVoicePickable, "v");
  AddSystemVoice(0, 3, 1, kSystemVoicePickable, "v");
  for (int set = 0; set < kSystemVoiceSetCount; ++set)
    for (int entry = 0; entry < kSystemVoiceEntryCount; ++entry)
      ASSERT_EQ(SystemVoiceAt(set, entry)->set, 0) << set << " " << entry;
  EXPECT_EQ(SystemVoiceAt(9, 16), nullptr);
  EXPECT_EQ(SystemVoiceAt(256, 0), nullptr);
  AddSystemVoice(9, 15, 1, kSystemVoicePickable, "v");
  EXPECT_EQ(PlaySystemVoice(7, 9, 16), 0) << "an entry past 15 is outside the set";
  EXPECT_EQ(PlaySystemVoice(7, 0, 15), 0);
  EXPECT_EQ(PlaySystemVoice(7, 256, 15), 0);
  EXPECT_EQ(PlaySystemVoice(7, 9, 0), 0);
  EXPECT_EQ(PlaySystemVoice(7, 9, 15), 15);
}

TEST_F(SystemVoices, AFailedPlayRecordsNothing) {
  AddSystemVoice(3, 2, 1, kSystemVoicePickable, "missing");
  EXPECT_EQ(PlaySystemVoice(7, 3, 2), 0);
  EXPECT_EQ(SystemVoiceAt(0, 0)->lastPlayed, 0);
  EXPECT_EQ(SystemVoiceAt(3, 0)->lastPlayed, 0);
  EXPECT_EQ(SystemVoiceAt(3, 2)->lastPlayed, 0);
}

TEST_F(SystemVoices, AddKeepsTheLastPlayedWord) {
  Voice("v");
  AddSystemVoice(3, 2, 1, kSystemVoicePickable, "v");
  ASSERT_EQ(PlaySystemVoice(7, 3, 2), 2);
  AddSystemVoice(3, 2, 9, 0, "w");
  const SystemVoiceEntry& e = *SystemVoiceAt(3, 2);
  EXPECT_EQ(e.lastPlayed, 2);
  EXPECT_EQ(e.weight, 9);
  EXPECT_EQ(e.flags, 0u);
  EXPECT_STREQ(e.name.data(), "w");
}

TEST_F(SystemVoices, SysVoiceCommandAddsPlaysAndReadsTheVoiceChannel) {
  Voice("hello");
  RunScript("SysVoice 1, 12, 3, 1, 1, \"hello\"\nSysVoice 16, 7, 12, 3, 50\nSysVoice 17, 51, 0\n");
  EXPECT_EQ(GetRegister(50), 3);
  EXPECT_EQ(GetRegister(51), 1);
  EXPECT_TRUE(Playing(7));
  StopPcm(7);
  // The weighted pick through the command; the register is optional.
  SetRegister(50, -7);
  RunScript("SysVoice 16, 7, 12, -1\nSysVoice 16, 7, 13, 1, 50\n");
  EXPECT_TRUE(Playing(7));
  EXPECT_EQ(GetRegister(50), 0) << "set 13 is empty";
  StopPcm(7);
  RunScript("SysVoice 17, 51, 0\n");
  EXPECT_EQ(GetRegister(51), 0);
  RunScript("SysVoice 0\nSysVoice 16, 7, 12, 3, 52\n");
  EXPECT_EQ(GetRegister(52), 0) << "op 0 cleared the table";
}

TEST_F(SystemVoices, IsSystemVoicePlayingWatchesChannelSevenOnly) {
  Voice("v");
  ASSERT_NE(PlayPcm("v", 6, 0, -1, 100, 100), 0);
  EXPECT_EQ(IsSystemVoicePlaying(6), 0);
  ASSERT_NE(PlayPcm("v", 7, 0, -1, 100, 100), 0);
  EXPECT_EQ(IsSystemVoicePlaying(0), 1);
}

// The shared operations on the voice-wait word; a division by 0 and
// INT_MIN / -1 leave the word as it was.
TEST_F(SystemVoices, SEKWaitSetOperatesOnTheWaitWord) {
  struct Case {
    int32_t start, op, value, expected;
  };
  const Case cases[] = {
      {6, 0, 9, 9},     {6, 1, 9, 15},   {6, 2, 3, 4},    {6, 3, 3, 2},
      {6, 4, 3, 5},     {6, 16, 3, 9},   {6, 17, 9, -3},  {6, 18, 3, 18},
      {6, 34, -2, -12}, {-7, 19, 2, -3}, {-7, 20, 2, -1}, {-8, 35, 2, 0x7FFFFFFC},
      {6, 19, 0, 6},    {6, 20, 0, 6},   {6, 35, 0, 6},   {INT32_MIN, 19, -1, INT32_MIN},
  };
  for (const Case& c : cases) {
    MessagePage().voiceWaitBits = c.start;
    RunScript("SEKWaitSet " + std::to_string(c.op) + ", " + std::to_string(c.value) + "\n");
    EXPECT_EQ(MessagePage().voiceWaitBits, c.expected) << c.start << " op " << c.op << " " << c.value;
  }
}

// The wait bit of the page's read state gates everything, however many of
// the four channels play.
TEST_F(SystemVoices, NoVoiceCountsWhileTheWaitBitIsClear) {
  Voice("v");
  MessagePage().voiceChannels = {4, 5, 6, 8};
  for (int channel : MessagePage().voiceChannels) ASSERT_NE(PlayPcm("v", channel, 0, -1, 100, 100), 0);
  const std::array<std::array<int32_t, 2>, 2> closed = {{{2, 0}, {1, 1}}};  // {wait bits, read state}
  for (const auto& c : closed) {
    MessagePage().voiceWaitBits = c[0];
    MessagePage().pageReadState = c[1];
    for (int32_t index : {-1, 0, 1, 2, 3}) EXPECT_EQ(IsVoicePlaying(index), 0) << c[0] << " " << index;
  }
  MessagePage().voiceWaitBits = 1;
  MessagePage().pageReadState = 0;
  for (int32_t index : {-1, 0, 1, 2, 3}) EXPECT_EQ(IsVoicePlaying(index), 1) << index;
}

}  // namespace
}  // namespace emaki
