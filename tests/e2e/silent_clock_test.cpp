// Without a sound output (none at start, or lost under the game) every
// sound, voice and movie goes on on the game's clock: a voice wait and a
// movie's end wait end as they would with sound. On the null backend with
// its output taken away, and through the real program with no sound server.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "game_session.h"
#include "platform/clock.h"
#include "platform/sound_device.h"
#include "program_run.h"
#include "script/register_file.h"
#include "support/damaged_movies.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Registers of the script: 60 the voice played, 62 the ticks its wait
// took, 63 1 after it, 64 the ticks of the movie's end wait, 65 1 after it.
constexpr int kVoicePlayed = 60;
constexpr int kVoiceDone = 63;
constexpr int kMovieDone = 65;

// A voice of `ms` played as system voice 1 of set 1 on channel 7 and
// waited for, then the movie "m2s" in slot 0 waited for to its end; both
// counted in ticks. `end`: what follows.
std::string Script(const std::string& end) {
  return ":s\n"
         "ILoadGbl\n"
         "SysVoice 1, 1, 1, 1, 1, \"vo01\"\n"
         "SysVoice 16, 7, 1, 1, 60\n"
         ":vw\n"
         "Wait 1\n"
         "@62 = @62 + 1\n"
         "SysVoice 17, 61, 0\n"
         "If @61, \"vw\"\n"
         "@63 = 1\n"
         "MovieS 0, 0, \"m2s.mpg\", 0, 0, 0, -1, -1, 0, 0\n"
         ":mw\n"
         "Wait 1\n"
         "@64 = @64 + 1\n"
         "MovieS 128, 0, \"\", 61\n"
         "If @61, \"mw\"\n"
         "@65 = 1\n" +
         end;
}

// A voice of `ms` of 22050 Hz mono, a steady tone.
Bytes Voice(int ms) {
  std::vector<int16_t> samples(static_cast<size_t>(22050 * ms / 1000));
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 25) % 2 == 0 ? 8000 : -8000;
  return PcmWav(1, 22050, 16, Pcm16(samples));
}

bool MakeGame(const TempGameDir& dir, int voiceMs, const std::string& end) {
  const std::vector<uint8_t> movie = SmallMovie(160, 120, 2);
  return !movie.empty() && dir.Write("Movie/m2s.mpg", movie) && dir.Write("Sound/vo01.wav", Voice(voiceMs)) &&
         dir.Write("Script/_system.qbs", Script(end));
}

// The null backend's output away for one test.
class NoOutput {
 public:
  NoOutput() { platform::SetNullSoundOutput(false); }
  ~NoOutput() { platform::SetNullSoundOutput(true); }
  NoOutput(const NoOutput&) = delete;
  NoOutput& operator=(const NoOutput&) = delete;
};

// Game time from `start` on the manual clock.
uint32_t MsSince(uint32_t start) { return platform::NowMs() - start; }

// No output from the start: the voice of one second holds its wait for a
// second of the clock (ticks are no measure: the start's catch-up runs 62
// of them at once), the movie of 2 s its end wait for two.
TEST(SilentClock, WithoutAnOutputFromTheStartTheVoiceAndMovieWaitsEndOnTheClock) {
  TempGameDir dir;
  if (!MakeGame(dir, 1000, "Wait 100000\n")) GTEST_SKIP() << "no ffmpeg to make the movie with";
  NoOutput noOutput;
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kVoicePlayed) == 1; }, 100)) << "the voice played";
  const uint32_t voiceStart = platform::NowMs();
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kVoiceDone) == 1; }, 400));
  EXPECT_NEAR(MsSince(voiceStart), 1000, 32);
  const uint32_t movieStart = platform::NowMs();
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMovieDone) == 1; }, 600));
  EXPECT_NEAR(MsSince(movieStart), 2000, 100);
  EXPECT_TRUE(platform::SoundDeviceLost());
}

// The output lost under a voice that has stood for a while (nothing pulls
// the null backend's mix): from the loss the clock plays it to its end,
// and the movie after it.
TEST(SilentClock, AnOutputLostUnderAVoiceLetsItsWaitAndTheMoviesEnd) {
  TempGameDir dir;
  if (!MakeGame(dir, 1000, "Wait 100000\n")) GTEST_SKIP() << "no ffmpeg to make the movie with";
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kVoicePlayed) == 1; }, 100));
  ASSERT_TRUE(game.RunTicks(80));
  ASSERT_EQ(GetRegister(kVoiceDone), 0) << "standing while nothing pulls";
  NoOutput noOutput;
  platform::NoteSoundDeviceLost();
  const uint32_t lost = platform::NowMs();
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kVoiceDone) == 1; }, 400));
  EXPECT_NEAR(MsSince(lost), 1000, 32);
  const uint32_t movieStart = platform::NowMs();
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kMovieDone) == 1; }, 600));
  EXPECT_NEAR(MsSince(movieStart), 2000, 100);
  EXPECT_TRUE(platform::SoundDeviceLost());
}

// The global value `index` of the global save in `game`'s folder.
// The real program with no sound to be had: it says so once, and a voice
// of 1.5 s (94 ticks) holds its wait; the counts go to global values 6
// to 9 for the test to read.
TEST(SilentClock, TheProgramWithoutASoundServerWaitsForItsVoiceAndMovie) {
  TempGameDir dir;
  if (!MakeGame(dir, 1500, "IGblValSet 6, 62, 4\n@10 = 1\nWait 100\n")) GTEST_SKIP() << "no ffmpeg";
  const ProgramRun run = RunProgram(dir.path(), {{"SDL_AUDIODRIVER", "nosuch"}});
  ASSERT_EQ(run.status, 32) << run.errors;
  EXPECT_EQ(run.errors.rfind("no sound: audio: ", 0), 0u) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line: " << run.errors;
  // Frames late on a busy machine drop ticks, so a tick count is a floor
  // of the time waited, not a measure.
  EXPECT_GE(SavedGlobalValue(dir.path(), 6), 40) << "the voice's ticks";
  EXPECT_EQ(SavedGlobalValue(dir.path(), 7), 1);
  EXPECT_GE(SavedGlobalValue(dir.path(), 8), 20) << "the movie's ticks";
  EXPECT_EQ(SavedGlobalValue(dir.path(), 9), 1);
}

}  // namespace
}  // namespace emaki::test
