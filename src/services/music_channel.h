// The music: one at a time, streamed from an Ogg file or played from a
// WAV file loaded whole, on a channel the script chooses (the channels are
// shared with the PCM channels). Also the master volumes of the three sound
// classes and the format levels, with the restarts their changes need.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/path_names.h"
#include "services/pcm_channels.h"

namespace emaki {

inline constexpr size_t kMusicPathSize = kPathBytes;

struct MusicChannel {
  std::string path;    // the resolved path with its extension; empty: no music
  int32_t format = 0;  // format level of the current music
  // By format level: channel, loop start, loop end, left and right percent.
  std::array<PcmParams, kFormatLevelCount> params{};
};

// What a page snapshot keeps of registered music; all 0 otherwise.
struct MusicMemo {
  int32_t id = 0;  // the file registry's id word
  int32_t format = 0;
  int32_t channel = 0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int32_t left = 0;
  int32_t right = 0;
  bool operator==(const MusicMemo&) const = default;
};

const MusicChannel& MusicRecord();
const MusicMemo& CurrentMusicMemo();
void ResetMusicChannel();

// The format level of the current music (0: none).
int MusicFormatLevel();
// The channel the music plays on; -1 while there is no music.
int MusicCurrentChannel();

// The file registry's id word of a music path, 0 when it is not registered.
int32_t RegisteredMusicId(std::string_view path);
// Tests: stands in for the registry's search, given the path up to its
// extension's dot; null goes back to the default.
void SetMusicRegistrySearch(int32_t (*search)(std::string_view name));

// Each returns the format level recorded for the music (0: nothing sounds),
// or 0 without changing anything when the music is not found or the channel
// is outside 0..31.
int LoadBgm(std::string_view name, int channel);
// Plays what LoadBgm put on the channel, without loading.
int PlayLoadedBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
// Leaves the music running when the same file is current in the same format
// on the same channel.
int PlayBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
// IMPlay: the music the lookup finds becomes current as PlayBgm would
// record it, without loading or playing (MIDI is kept as "DA" at level 1
// and CD audio without extension at level 0, unless already current).
// Nothing changes when nothing is found; returns the level recorded.
int RecordBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right);
// IMStop and a snapshot restore: the memo as given, nothing else changes.
void SetMusicMemo(const MusicMemo& memo);
// Stops the music wherever it plays (the channel is ignored) and clears its
// record and the memo; the format level of the path it stopped.
int StopBgm(int channel);
// Flags as for SetPcmVolume; 1.
int SetBgmVolume(int channel, int32_t left, int32_t right, uint32_t flags);
// PcmVol: SetPcmVolume under the music's masters on the music's channel and
// under the sound's own class elsewhere.
int SetChannelVolume(int channel, int32_t left, int32_t right, uint32_t flags);

// Store a class's masters and re-apply them to what plays; 1.
int SetSeMasterVolume(int32_t left, int32_t right);
int SetVoiceMasterVolume(int32_t left, int32_t right);
int SetBgmMasterVolume(int32_t left, int32_t right);

// Op 0 writes the voice, sound-effect and music levels out; any other op
// stores the given ones (null: absent) and restarts the looping sound
// (registers 40 to 49) and the music when their level changed. Op 2 restarts
// both regardless; op 3 never restarts the music.
void SetSoundConfig(int32_t op, int32_t* voice, int32_t* effect, int32_t* music);

// The shape of MovieHooks::masterVolume.
void MasterVolumeForMovie(bool soundEffect, int32_t* leftPercent, int32_t* rightPercent);

// MLoad, MLPlay, MPlay, MStop, MVol, MGetPos, SeMVol, VoiceMVol, BgmMVol,
// Config, and PcmStop and PcmVol, which reach the music's channel as well.
void BindMusicCommands();

}  // namespace emaki
