// A sound played once and, after it has ended by itself, played again is
// heard again: the real program's mixed output, taken by SDL's disk audio
// driver, holds two stretches of sound. Music from Ogg and from WAV on the
// same channel (and on another, the control), a sound effect and a voice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kRate = 44100;

// A second of a steady tone, 22050 Hz stereo 16-bit.
Bytes ToneWav() {
  std::vector<int16_t> samples(2 * 22050);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 330.0 * static_cast<double>(i / 2) / 22050));
  }
  return PcmWav(2, 22050, 16, Pcm16(samples));
}

// The stretches of sound in interleaved 44100 Hz stereo samples: runs of
// 10 ms windows with a sample above 1/32 of full scale, where quiet of less
// than 300 ms does not part two runs.
int SoundStretches(const std::vector<int16_t>& samples) {
  constexpr size_t kWindow = 2 * kRate / 100;
  constexpr int kParting = 30;
  int stretches = 0;
  int quiet = kParting;
  for (size_t at = 0; at + kWindow <= samples.size(); at += kWindow) {
    bool loud = false;
    for (size_t i = at; i < at + kWindow && !loud; ++i) loud = std::abs(static_cast<int>(samples[i])) > 1024;
    if (loud) {
      if (quiet >= kParting) ++stretches;
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return stretches;
}

std::vector<int16_t> ReadSamples(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// stderr without the disk driver's own notice of the file it writes.
std::string WithoutDriverNotice(const std::string& errors) {
  std::string kept;
  size_t at = 0;
  while (at < errors.size()) {
    size_t end = errors.find('\n', at);
    end = end == std::string::npos ? errors.size() : end + 1;
    if (errors.compare(at, 9, "CRITICAL:") != 0) kept += errors.substr(at, end - at);
    at = end;
  }
  return kept;
}

// A stream's blocks are 64 KB: at 11025 Hz mono one lasts 3 s, so the
// silent tail that a stream ends with goes on for seconds after the sound.
TEST(ReplayedSoundProgram, ASoundPlayedAgainAfterItsEndIsHeardTwice) {
  const Bytes slowOgg = EncodeOgg(1, 11025, 11025);
  const Bytes fastOgg = EncodeOgg(2, kRate, kRate);
  const Bytes wav = ToneWav();
  const struct {
    const char* what;
    const char* file;
    const Bytes& sound;
    std::string first, second;
  } cases[] = {
      {"Ogg music at 11025 Hz mono, the same channel", "Sound/jingle.ogg", slowOgg,
       "MPlay 3, \"jingle\", -1, -1, 100, 100", "MPlay 3, \"jingle\", -1, -1, 100, 100"},
      {"Ogg music at 11025 Hz mono, another channel", "Sound/jingle.ogg", slowOgg,
       "MPlay 3, \"jingle\", -1, -1, 100, 100", "MPlay 4, \"jingle\", -1, -1, 100, 100"},
      {"Ogg music at 44100 Hz stereo, the same channel", "Sound/jingle.ogg", fastOgg,
       "MPlay 3, \"jingle\", -1, -1, 100, 100", "MPlay 3, \"jingle\", -1, -1, 100, 100"},
      {"WAV music, the same channel", "Sound/jingle.wav", wav, "MPlay 3, \"jingle\", -1, -1, 100, 100",
       "MPlay 3, \"jingle\", -1, -1, 100, 100"},
      {"a WAV sound effect", "Sound/SEding.wav", wav, "PcmPlay 5, \"SEding\", -1, -1, 100, 100",
       "PcmPlay 5, \"SEding\", -1, -1, 100, 100"},
      {"an Ogg voice", "Sound/vo0001.ogg", slowOgg, "PcmPlay 6, \"vo0001\", -1, -1, 100, 100",
       "PcmPlay 6, \"vo0001\", -1, -1, 100, 100"},
  };
  for (const auto& c : cases) {
    TempGameDir dir;
    ASSERT_TRUE(dir.Write(c.file, c.sound));
    // 1 s of sound, then 3 s of quiet before the same statement again: a
    // busy machine's disk driver, behind the game's clock, still writes a
    // second of it.
    ASSERT_TRUE(dir.Write("Script/_system.qbs",
                          ":s\n" + c.first + "\nWait 250\n" + c.second + "\nWait 156\n@10 = 1\nWait 100\n"));
    const std::string output = dir / "mixed.raw";
    const ProgramRun run = RunProgram(dir.path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.c_str()}});
    ASSERT_EQ(run.status, 32) << c.what << ": " << run.errors;
    EXPECT_EQ(WithoutDriverNotice(run.errors), "") << c.what;
    // The disk driver writes at about the real rate, somewhat behind it.
    const std::vector<int16_t> mixed = ReadSamples(output);
    ASSERT_GT(mixed.size(), 2u * kRate * 3) << c.what << ": the output of the whole run";
    EXPECT_EQ(SoundStretches(mixed), 2) << c.what;
  }
}

}  // namespace
}  // namespace emaki::test
