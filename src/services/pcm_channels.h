// The 32 PCM channels: every sound but the music. A script names a sound by
// file name; the file is looked up in the formats its class allows, loaded
// whole into the channel's sound entry (an Ogg file is decoded whole, its
// start at once and the rest off the main thread) and
// played under the class's master volumes. Channel n plays through sound
// entry n, which is also stream channel n. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/path_names.h"
#include "services/sound_config.h"

namespace emaki {

inline constexpr int kPcmChannelCount = 32;
inline constexpr size_t kPcmNameSize = kPathBytes;

struct PcmParams {
  int32_t channel = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int32_t left = 0;  // percent
  int32_t right = 0;
  bool operator==(const PcmParams&) const = default;
};

struct PcmChannel {
  std::string name;    // the resolved path with its extension; empty when free
  int32_t format = 0;  // format level of what the channel holds
  // By format level; only the current level's record means anything.
  std::array<PcmParams, kFormatLevelCount> params{};
};

// Null outside 0..31.
const PcmChannel* PcmChannelRecord(int channel);
void ResetPcmChannels();

// Each returns the format level recorded for the channel (0: nothing
// sounds), or 0 without changing anything when the sound is not found.
// Loops: loop start >= 0 plays looping, loop end > 0 jumps back there.
int PlayPcm(std::string_view name, int channel, int loopStart, int loopEnd, int left, int right);
int LoadPcm(std::string_view name, int channel);
// Plays what LoadPcm put into the channel, without loading.
int PlayLoadedPcm(std::string_view name, int channel, int loopStart, int loopEnd, int left, int right);
// The old format level when it was 3 or 4, else 0.
int StopPcm(int channel);

// An Ogg sound that PlayPcm starts plays from its head while one worker
// thread decodes the rest of every such sound, in the order they were
// played; each tick writes what has come into the entries still holding
// the buffer it belongs to (a replay, a loop play, a stop or a restore keeps
// it coming), and waits for a rest whose sound is about to need it;
// `waitForAll` waits for every rest still wanted (before something holds
// the ticks, as a message box does).
void HandOverDecodedPcm(bool waitForAll = false);
// Rests not written yet (handed over or dropped at the next tick).
int PendingPcmDecodes();
// A new sound system: no pending rest is written.
void DropPendingPcmDecodes();
// Drops every rest and ends the worker (the program's end, a reset).
void FinishPcmDecodes();

inline constexpr int32_t kPcmVolumeRelative = 1;  // in flags & 0xF
inline constexpr uint32_t kPcmVolumeStore = 0x80000000u;
// Relative values scale the stored ones; with kPcmVolumeStore the results
// are stored; the class's master volumes apply (the music module passes the
// music's on its channel). 1, or 0 for a channel outside 0..31.
int SetPcmVolume(int channel, int32_t left, int32_t right, uint32_t flags, SoundClass masters);

// The shapes of MessageHooks::playPcm and stopPcm.
void PlayPcmForMessage(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                       int32_t right);
void StopPcmForMessage(int32_t channel);

// PcmPlay, PcmLoad, PcmLPlay, PcmGetPos and SndInit; PcmStop and PcmVol,
// which reach the music's channel too, are the music module's.
void BindPcmCommands();

}  // namespace emaki
