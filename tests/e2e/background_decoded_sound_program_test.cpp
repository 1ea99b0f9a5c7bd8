// An Ogg sound longer than what PcmPlay decodes at once, through the real
// program: its mixed output, taken by SDL's disk audio driver, holds the
// whole sound, sample for sample, from the first sample on: looping, and
// played again (or kept over a load) while its rest is still being decoded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

std::vector<int16_t> ReadSamples(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return samples;
}

// Where the first `length` samples of `sound` begin in `mixed` (at an
// even index, a stereo frame), or npos.
size_t FindStart(const std::vector<int16_t>& mixed, const std::vector<int16_t>& sound, size_t length) {
  for (size_t at = 0; at + length <= mixed.size(); at += 2) {
    size_t i = 0;
    while (i < length && mixed[at + i] == sound[i]) ++i;
    if (i == length) return at;
  }
  return std::string::npos;
}

// Where the last start of the sound's first `length` samples lies in `mixed`
// that `needed` samples of output follow.
size_t FindLastStart(const std::vector<int16_t>& mixed, const std::vector<int16_t>& sound, size_t length,
                     size_t needed) {
  size_t last = std::string::npos;
  for (size_t at = 0; at + std::max(length, needed) <= mixed.size(); at += 2) {
    size_t i = 0;
    while (i < length && mixed[at + i] == sound[i]) ++i;
    if (i == length) last = at;
  }
  return last;
}

TEST(BackgroundDecodedSoundProgram, ALongOggSoundIsHeardWholeAndLoopedUnchanged) {
  // Two and a half seconds of stereo: most of it comes off the main thread.
  const Bytes ogg = EncodeOgg(2, kRate, 5 * kRate / 2);
  const std::vector<int16_t> sound = DecodeOggPlain(ogg);
  ASSERT_EQ(sound.size(), 5u * kRate);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Sound/SEloop.ogg", ogg));
  // Two passes and some: the disk driver, behind the game's clock on a busy
  // machine, still writes both.
  ASSERT_TRUE(
      dir.Write("Script/_system.qbs", ":s\nPcmPlay 5, \"SEloop\", 0, 0, 100, 100\nWait 420\n@10 = 1\nWait 100\n"));
  const std::string output = dir / "mixed.raw";
  const ProgramRun run = RunProgram(dir.path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.c_str()}});
  ASSERT_EQ(run.status, 32) << run.errors;
  const std::vector<int16_t> mixed = ReadSamples(output);
  // The tone's first tenth of a second, found where the sound starts.
  const size_t start = FindStart(mixed, sound, 2 * kRate / 10);
  ASSERT_NE(start, std::string::npos) << "the sound's start is not in the output";
  // At least the whole sound and a second of its next pass.
  ASSERT_GE(mixed.size(), start + sound.size() + 2 * kRate) << "the output is too short";
  const size_t heard = std::min(2 * sound.size(), mixed.size() - start);
  size_t differ = 0;
  size_t first = 0;
  for (size_t i = 0; i < heard; ++i) {
    if (mixed[start + i] != sound[i % sound.size()] && differ++ == 0) first = i;
  }
  EXPECT_EQ(differ, 0u) << "the first difference at sample " << first << " of the two passes";
}

// The sound is played once with PcmPlay, then, within its first half
// second and so while its rest is still on its way, played again on the
// same buffer (or the page is stored and loaded): from its last start on,
// the output holds the whole sound (twice for the loop play).
TEST(BackgroundDecodedSoundProgram, ASoundPlayedAgainWhileItsRestComesIsHeardWhole) {
  const struct {
    const char* name;
    const char* again;
    int passes;
  } kWays[] = {
      {"a replay", "PcmLPlay 5, \"SEonce\", -1, -1, 100, 100\n", 1},
      {"a loop play", "PcmLPlay 5, \"SEonce\", 0, 0, 100, 100\n", 2},
      {"a stop then a play", "PcmStop 5\nWait 3\nPcmLPlay 5, \"SEonce\", -1, -1, 100, 100\n", 1},
      {"a load", "ISave 1\n@2500 = 1\nILoad 1\nWait 100000\n", 1},
      {"a rewind", "ISave 0x800000\n@2500 = 1\nILoad 0x800000\nWait 100000\n", 1},
  };
  const Bytes ogg = EncodeOgg(2, kRate, 5 * kRate / 2);
  const std::vector<int16_t> sound = DecodeOggPlain(ogg);
  ASSERT_EQ(sound.size(), 5u * kRate);
  for (const auto& way : kWays) {
    SCOPED_TRACE(way.name);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Sound/SEonce.ogg", ogg));
    // A load comes back to the page's start, past which the sound plays on.
    const std::string script = std::string(":start\nWait 2\nIPageStart 5, 0\nIf @2500, \"after\"\n") +
                               "PcmPlay 5, \"SEonce\", -1, -1, 100, 100\nWait 20\n" + way.again + ":after\nWait " +
                               std::to_string(200 * way.passes) + "\n@10 = 1\nWait 100\n";
    ASSERT_TRUE(dir.Write("Script/_system.qbs", script));
    const std::string output = dir / "mixed.raw";
    const ProgramRun run = RunProgram(dir.path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.c_str()}});
    ASSERT_EQ(run.status, 32) << run.errors;
    const std::vector<int16_t> mixed = ReadSamples(output);
    const size_t wanted = sound.size() * static_cast<size_t>(way.passes);
    const size_t start = FindLastStart(mixed, sound, 2 * kRate / 10, wanted);
    ASSERT_NE(start, std::string::npos) << "no start of the sound with all of it after it in the output";
    size_t differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < wanted; ++i) {
      if (mixed[start + i] != sound[i % sound.size()] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "the first difference at sample " << first;
  }
}

}  // namespace
}  // namespace emaki::test
