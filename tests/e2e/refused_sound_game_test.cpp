// A game that plays a WAV the mixer cannot play, through the program's own
// start-up and sound lookup: the player hears nothing, and stderr names
// the file and its format once, however often the game asks for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game_session.h"
#include "platform/log.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A stereo 44100 Hz WAV of 32-bit PCM samples: two silent frames.
std::vector<uint8_t> Wave32() {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
  PutLe(w, 4 + 8 + 16 + 8 + 16, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);          // PCM
  PutLe(w, 2, 2);          // channels
  PutLe(w, 44100, 4);      // samples per second
  PutLe(w, 44100 * 8, 4);  // bytes per second
  PutLe(w, 8, 2);          // block align
  PutLe(w, 32, 2);         // bits per sample
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLe(w, 16, 4);
  w.insert(w.end(), 16, 0);
  return w;
}

TEST(RefusedSoundGame, A32BitWavPlayedThreeTimesNamesItsFileAndFormatOnce) {
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Sound/se32.wav", Wave32()));
  ASSERT_TRUE(dir.Write("Script/_system.qbs",
                        ":s\n"
                        "PcmPlay 0, \"se32\", -1, -1, 100, 100\n"
                        "Wait 2\n"
                        "PcmPlay 0, \"se32\", -1, -1, 100, 100\n"
                        "Wait 2\n"
                        "PcmPlay 1, \"se32\", -1, -1, 100, 100\n"
                        "@60 = 1\n"
                        "Wait 100000\n"));
  std::vector<std::string> errors;
  platform::SetLogCapture([&errors](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) errors.push_back(line);
  });
  {
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0) << ::testing::PrintToString(errors);
    EXPECT_TRUE(game.RunUntil([] { return GetRegister(60) == 1; }, 100));
  }
  platform::SetLogCapture(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{"Script/_system.qbs:2: PcmPlay: Sound/se32.wav: refused: PCM, 32 bits, "
                                             "2 channels, 44100 Hz; a WAV plays when it is PCM of 8 or 16 bits, 1 to "
                                             "8 channels, 100 to 200000 Hz\n"});
}

// A WAV whose odd LIST chunk has the pad byte RIFF puts after it: the
// channel sounds (its position reads), and nothing is said.
TEST(RefusedSoundGame, AWavWithAPaddedOddChunkSounds) {
  TempGameDir dir;
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
  PutLe(w, 4 + 8 + 16 + 8 + 5 + 1 + 8 + 400, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);          // PCM
  PutLe(w, 1, 2);          // channels
  PutLe(w, 22050, 4);      // samples per second
  PutLe(w, 22050 * 2, 4);  // bytes per second
  PutLe(w, 2, 2);          // block align
  PutLe(w, 16, 2);         // bits per sample
  w.insert(w.end(), {'L', 'I', 'S', 'T'});
  PutLe(w, 5, 4);
  w.insert(w.end(), {'I', 'N', 'F', 'O', 'x', 0});  // odd body and its pad byte
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLe(w, 400, 4);
  w.insert(w.end(), 400, 0);
  ASSERT_TRUE(dir.Write("Sound/SEpad.wav", w));
  ASSERT_TRUE(dir.Write("Script/_system.qbs",
                        ":s\n"
                        "@61 = -7\n"
                        "PcmPlay 1, \"SEpad\", 0, -1, 100, 100\n"
                        "PcmGetPos 1, 61\n"
                        "@60 = 1\n"
                        "Wait 100000\n"));
  std::vector<std::string> errors;
  platform::SetLogCapture([&errors](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) errors.push_back(line);
  });
  int position = -7;
  {
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0) << ::testing::PrintToString(errors);
    EXPECT_TRUE(game.RunUntil([] { return GetRegister(60) == 1; }, 100));
    position = GetRegister(61);
  }
  platform::SetLogCapture(nullptr);
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_GE(position, 0) << "-1: the channel holds no sound";
}

}  // namespace
}  // namespace emaki::test
