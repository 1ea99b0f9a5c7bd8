// The sound layer: the 32 sound entries, each a buffer of the sound device,
// with a position thread that counts played samples and a loop-point thread
// per looping entry. The position thread sleeps while nothing plays and
// otherwise wakes only when a look is needed; readers of a position look
// for themselves. Entry n is also the output of stream channel n.
// Operations run on the main thread; every entry operation fails quietly
// while SoundAvailable() is false, and the game then runs silent.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "audio/wave_file.h"
#include "files/path_names.h"

namespace emaki {

inline constexpr int kSoundEntryCount = 32;
inline constexpr size_t kSoundNameSize = kPathBytes;

// Entry flags.
inline constexpr uint32_t kSoundPlaying = 0x1000000;
inline constexpr uint32_t kSoundStreamOutput = 0x80000000;

// The primary format of DSLcreate's usual call: 44100 Hz stereo 16-bit.
inline constexpr uint32_t kPrimary44100Stereo16 = 0x800;

// How long the loop-point and sink threads may take to see their stop flag.
inline constexpr int kSoundThreadPollMs = 20;

struct SoundEntry {
  char name[kSoundNameSize] = {};  // empty for a prepared buffer
  int buffer = -1;                 // sound device handle
  uint32_t dataSize = 0;           // bytes of samples = size of the buffer
  std::atomic<uint32_t> flags{0};
  uint32_t dataOffset = 0;  // of the samples in the file read by DSLloadTable
  WaveFormat format{};
  // Samples. The position thread keeps `played` since the last DSLplay or
  // loop jump: modulo `wrapLength` when it is > 0, and moved by
  // wrapTarget - wrapLimit when it reaches `wrapLimit` (>= 0).
  std::atomic<int32_t> wrapLength{0};
  std::atomic<int32_t> played{0};
  std::atomic<int32_t> wrapTarget{0};
  std::atomic<int32_t> wrapLimit{0};
  std::atomic<int32_t> lastPosition{0};
  std::atomic<int32_t> loopStart{0};  // jump target; negative means 0
  std::atomic<int32_t> loopEnd{0};    // > 0: DSLplay starts the loop-point thread
};

// The table itself; another module writes names, loop points and wrap fields
// of an entry, everything else through the functions below. Main thread.
SoundEntry& SoundTableEntry(int entry);

bool SoundAvailable();
const WaveFormat& PrimarySoundFormat();

// `window` is the game window (any non-null handle); `type` one primary-format
// bit (kPrimary44100Stereo16 at start-up).
bool DSLcreate(const void* window, uint32_t type);
// The window of the last DSLcreate, kept for re-creating the layer.
const void* SoundWindow();
void DSLrelease();

bool DSLloadTable(int entry, std::string_view name);
// Sets what PrepareSoundBuffer creates (the sound threads read these).
void SetSoundEntryFormat(int entry, const WaveFormat& format, uint32_t dataSize);
// An empty buffer of the entry's current format and data size.
bool PrepareSoundBuffer(int entry);
// Bytes written from `byteOffset`, wrapping at the buffer's end; 0 on failure.
uint32_t WriteSoundBuffer(int entry, uint32_t byteOffset, const void* source, uint32_t length);
// Bit 0 of `loop`: loop the whole buffer.
bool DSLplay(int entry, int loop);
bool DSLstop(int entry);
// `outFlags` (may be null) gets kSoundPlaying while the buffer plays.
bool DSLgetStatus(int entry, uint32_t* outFlags);
// A sound plays that is not looped (not a stream's output): its end, which
// a script can read, is yet to come. Also true when a status cannot be read.
bool AnySoundCanEnd();
bool DSLsetVolume(int entry, int volume);  // percent, clamped to 0..100
bool DSLsetPan(int entry, int pan);        // -100..100, clamped
// Play position in samples; -1 without the layer, a buffer or playing.
int32_t DSLgetPos(int entry);
void StopAllSounds();
void ReleaseAllSounds();

// One look of the position thread at every playing entry.
void UpdateSoundPositions();
// One look at one entry, as the position thread takes it.
void LookAtSoundPosition(int entry);
// The entry's played samples as of a look taken now.
int32_t SoundPlayedSamples(int entry);
// Wakes the position thread to work out its next look again: the wrap or
// loop points of a playing entry changed.
void NudgeSoundPositions();

// Tests: whether DSLcreate starts the position thread (they then call
// UpdateSoundPositions themselves), and a release with the table cleared.
void SetSoundPositionThreadEnabled(bool enabled);
// Tests: the looks the position thread has taken since DSLcreate.
int SoundPositionLooks();
// Tests: whether the entry has a loop-point thread, and its jumps so far.
bool HasLoopPointThread(int entry);
int LoopPointJumps(int entry);
void ResetSoundLayer();
// One stderr line "<file>: <why>" for a sound file that will not be heard,
// once per file until the next reset; the file by its name in the game
// folder ('/' separators, UTF-8). Main thread.
void ReportRefusedSoundFile(std::string_view name, const std::string& why);

}  // namespace emaki
