/*
 * Keeps the format level and the left and right master volumes of each sound class, and turns
 * script volumes into what the sound layer takes. EffectiveVolumes scales a left and right pair by
 * the masters, and the result goes to ApplyBufferVolume or ApplyStreamVolume. File names decide a
 * sound's class and format, and RunFormatStages tries one format after another, renaming the path
 * as it goes.
 */
#include "services/sound_config.h"

#include <algorithm>
#include <limits>

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "files/path_names.h"
#include "platform/log.h"

namespace emaki {

namespace {

constexpr std::array<int32_t, kSoundClassCount> kStartLevels = {4, 4, 4};
constexpr std::array<int32_t, 2 * kSoundClassCount> kStartMasters = {100, 100, 100, 100, 100, 100};

std::array<int32_t, kSoundClassCount> g_levels = kStartLevels;
std::array<int32_t, 2 * kSoundClassCount> g_masters = kStartMasters;

// Script values may be anything; the sound layer clamps what it is given.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

std::array<int32_t, kSoundClassCount>& FormatLevels() { return g_levels; }

// Two entries per class, left at twice the class number and right after it. The reference is to
// the live table, so a write counts from the next EffectiveVolumes call.
std::array<int32_t, 2 * kSoundClassCount>& MasterVolumes() { return g_masters; }

void ResetSoundConfig() {
  g_levels = kStartLevels;
  g_masters = kStartMasters;
}

// Never answers music: a name without the SE prefix, even one shorter than two characters, is a
// voice.
SoundClass PcmSoundClass(std::string_view name) {
  std::string_view file = name.substr(FindFileName(name));
  if (file.size() >= 2 && Upper(file[0]) == 'S' && Upper(file[1]) == 'E') return kSoundClassEffect;
  return kSoundClassVoice;
}

uint32_t SoundLogCategory(SoundClass soundClass) {
  switch (soundClass) {
    case kSoundClassEffect: return platform::kLogSoundEffects;
    case kSoundClassMusic: return platform::kLogMusic;
    default: return platform::kLogVoices;
  }
}

// The product is taken in 64 bits so it cannot overflow, and the division drops the fraction: 55
// at 50 percent gives 27.
int32_t ScalePercent(int32_t value, int32_t percent) { return Saturate(static_cast<int64_t>(value) * percent / 100); }

EffectiveVolume EffectiveVolumes(SoundClass soundClass, int32_t left, int32_t right) {
  const size_t n = static_cast<size_t>(soundClass) * 2;
  return {ScalePercent(left, g_masters[n]), ScalePercent(right, g_masters[n + 1])};
}

// A buffer has one volume and a pan, so the louder side sets the volume and the difference the
// pan: left 80, right 50 gives volume 80, pan -30.
void ApplyBufferVolume(int channel, EffectiveVolume volume) {
  DSLsetVolume(channel, std::max(volume.left, volume.right));
  DSLsetPan(channel, Saturate(static_cast<int64_t>(volume.right) - volume.left));
}

void ApplyStreamVolume(int channel, EffectiveVolume volume) { SetStreamVolume(channel, volume.left, volume.right); }

int32_t FormatOfExtension(std::string_view path) {
  std::string_view extension = path.substr(FindExtension(path));
  if (EqualsNoCase(extension, "ogg")) return kFormatOgg;
  if (EqualsNoCase(extension, "WAV")) return kFormatWave;
  if (EqualsNoCase(extension, "MID")) return kFormatMidi;
  if (EqualsNoCase(extension, "DA")) return kFormatCdAudio;
  return kFormatNone;
}

void ReplaceExtension(std::string& path, std::string_view extension) {
  const size_t at = FindExtension(path);
  path.resize(at);
  // Adds the dot only when the cut left none, so an empty extension still leaves a trailing dot.
  if (at == 0 || path[at - 1] != '.') path += '.';
  path += extension;
}

// A prepared entry without a format (nothing loaded) gets no samples rather
// than a division by zero.
void PrepareEntryForPlay(int channel, int32_t loopStart, int32_t loopEnd) {
  if (channel < 0 || channel >= kSoundEntryCount) return;
  SoundEntry& e = SoundTableEntry(channel);
  // Length in whole sample blocks: 4000 bytes with blockAlign 4 give 1000.
  e.wrapLength = e.format.blockAlign == 0 ? 0 : static_cast<int32_t>(e.dataSize / e.format.blockAlign);
  e.wrapTarget = -1;
  e.wrapLimit = -1;
  e.loopStart = loopStart;
  e.loopEnd = loopEnd;
}

// Stages above `level` are skipped, so a `format` above it comes back unchanged with the path
// untouched.
int32_t RunFormatStages(int32_t level, int32_t format, std::string* path, const FormatStages& stages) {
  struct Stage {
    int32_t format;
    const char* lowerExtension;
    const std::function<int32_t(const std::string&)>* run;
  };
  const Stage ladder[] = {{kFormatOgg, "WAV", &stages.ogg},
                          {kFormatWave, "MID", &stages.wave},
                          {kFormatMidi, "DA", nullptr},
                          {kFormatCdAudio, "", nullptr}};
  for (const Stage& stage : ladder) {
    if (level < stage.format || format != stage.format) continue;
    if (stage.run) {
      const int32_t recorded = (*stage.run)(*path);
      if (recorded != kFormatNone) return recorded;
    } else if (stages.silence) {
      stages.silence();
    }
    ReplaceExtension(*path, stage.lowerExtension);
    // The next rung matches only if its constant is exactly one lower, so the ladder's order and
    // the format numbering must stay in step.
    format = stage.format - 1;
  }
  return format;
}

}  // namespace emaki
