// What every sound of the game shares: the three sound classes, the best
// format each class may use, the master volumes, and the arithmetic that
// turns a sound's own percentages into what the sound layer gets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace emaki {

enum SoundClass : int {
  kSoundClassVoice = 0,
  kSoundClassEffect = 1,
  kSoundClassMusic = 2,
};
inline constexpr int kSoundClassCount = 3;

// Format levels, best first; a level allows its own format and those below.
inline constexpr int32_t kFormatOgg = 4;
inline constexpr int32_t kFormatWave = 3;
inline constexpr int32_t kFormatMidi = 2;
inline constexpr int32_t kFormatCdAudio = 1;
inline constexpr int32_t kFormatNone = 0;
inline constexpr int kFormatLevelCount = 5;

// Voice, sound effect, music; 4 at start. Above 4 acts as 4.
std::array<int32_t, kSoundClassCount>& FormatLevels();
// Percent: left and right of the voice, sound-effect and music classes; 100
// at start.
std::array<int32_t, 2 * kSoundClassCount>& MasterVolumes();
void ResetSoundConfig();

// A sound effect when the file name (after the last folder) begins with "SE"
// in any case, else a voice.
SoundClass PcmSoundClass(std::string_view name);
// Debug-log category of a class's load errors.
uint32_t SoundLogCategory(SoundClass soundClass);

struct EffectiveVolume {
  int32_t left = 0;
  int32_t right = 0;
};
// value x percent / 100, truncated toward zero.
int32_t ScalePercent(int32_t value, int32_t percent);
// The sound's percentages under the class's masters.
EffectiveVolume EffectiveVolumes(SoundClass soundClass, int32_t left, int32_t right);
// A buffer gets the louder side as volume and right - left as pan.
void ApplyBufferVolume(int channel, EffectiveVolume volume);
void ApplyStreamVolume(int channel, EffectiveVolume volume);

// The level of a path's extension in any case: "ogg" 4, "WAV" 3, "MID" 2,
// "DA" 1, anything else 0.
int32_t FormatOfExtension(std::string_view path);
// Keeps the path up to its extension's dot (adding one when there is none).
void ReplaceExtension(std::string& path, std::string_view extension);
// The entry fields a buffer play needs: the sample count as wrap length, no
// wrap jump, and the loop points.
void PrepareEntryForPlay(int channel, int32_t loopStart, int32_t loopEnd);

// The format stages of every sound, Ogg, WAV, MIDI, CD audio, each run only
// when `level` allows it and `format` (the found one) names it. A stage
// returns the format to record, or kFormatNone when it failed: the path then
// takes the next lower extension and the next stage runs. MIDI and CD audio
// never sound: they only run `silence` and step down.
struct FormatStages {
  std::function<int32_t(const std::string& path)> ogg;
  std::function<int32_t(const std::string& path)> wave;
  std::function<void()> silence;
};
// The format the stages end with, the path with its extension.
int32_t RunFormatStages(int32_t level, int32_t format, std::string* path, const FormatStages& stages);

}  // namespace emaki
