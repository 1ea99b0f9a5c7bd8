// The sound output: a software mixer of PCM buffers at 44100 Hz stereo
// 16-bit. Each buffer is resampled to the device rate, scaled by its volume
// (hundredths of a decibel, 10^(mB/2000)) and pan (one side attenuated by
// |pan| hundredths of a decibel) and summed with saturation. With the SDL
// backend the mix runs in SDL's audio callback; with the null backend
// nothing plays until a caller pulls frames with MixSoundFrames; without an
// output the engine's clock drives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace emaki::platform {

inline constexpr uint32_t kDeviceRate = 44100;
inline constexpr int kMaxSoundBuffers = 64;
inline constexpr int kMaxSoundNotifications = 16;
// The largest buffer one sound may have: over 25 minutes of 44100 Hz
// stereo, far more than a sound held whole needs.
inline constexpr uint32_t kMaxSoundBufferBytes = 256u << 20;

inline constexpr int32_t kSilenceMillibels = -10000;
inline constexpr int32_t kPanLeft = -10000;
inline constexpr int32_t kPanRight = 10000;

// The sample layout of a buffer. 8-bit samples are unsigned, 16-bit signed
// little-endian; `blockAlign` must be channels * bits / 8.
struct PcmFormat {
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint16_t bitsPerSample = 0;
  uint16_t blockAlign = 0;
};

// What the mixer plays: 1 to 8 channels of 8- or 16-bit samples at 100 to
// 200000 Hz, with `blockAlign` channels * bits / 8.
inline constexpr uint16_t kMaxSoundChannels = 8;
inline constexpr uint32_t kMinSoundRate = 100;
inline constexpr uint32_t kMaxSoundRate = 200000;
bool MixableSoundFormat(const PcmFormat& format);

// Called on the mixing thread, outside every mixer lock, when the play cursor
// of a buffer reaches one of its notification offsets. Must not call back
// into the device.
using SoundNotifyFn = void (*)(void* user, int index);

// Opens the output. kSdl: an SDL audio device (SDL_AUDIODRIVER=dummy works);
// kNull: succeeds while the null backend has an output (it has unless a
// test takes it away). Without an output the device opens all the same,
// says "no sound" once a run and goes on as after a loss. Closing releases
// every buffer.
bool OpenSoundDevice();
void CloseSoundDevice();
bool SoundDeviceOpen();

// Called by the message loop on every turn: notices an output that went
// away under the open device (a sound server that ended, a card taken out),
// says so once on stderr, and opens a new one at once and then at most once
// a second until one opens; a device opened without an output looks the
// same way. The buffers are kept meanwhile with their data, positions,
// loops and volumes, and the mix is consumed into nothing on the engine's
// clock (NowMs), so positions, loops, notifications and ends go on at the
// real rate and the music sounds on from where it has got to; nothing is
// heard until then. The device stays open for the engine.
void KeepSoundDevice();
// As if the output had gone away (SDL's dummy driver never loses its own);
// the next KeepSoundDevice takes it.
void NoteSoundDeviceLost();
// No output under the open device: between a loss, or an open without one,
// and the output opened again.
bool SoundDeviceLost();
// Lost, a loss noted or the output gone: KeepSoundDevice has work each tick.
bool SoundDeviceNeedsTicks();
// Tests: whether the null backend has an output to open; without one it
// behaves as the SDL backend without a sound server.
void SetNullSoundOutput(bool present);

// A handle >= 0 for a silent buffer of `bytes` bytes, or -1 (device closed,
// format not mixable, size below one block, table full). Handles of released
// buffers are never valid again.
int CreateSoundBuffer(const PcmFormat& format, uint32_t bytes);
void ReleaseSoundBuffer(int buffer);

// Copies `data` into the buffer from `byteOffset`, wrapping at its end (the
// two parts of a lock). Bytes copied, 0 for a bad handle, an offset beyond
// the buffer or more data than it holds.
uint32_t WriteSoundBufferData(int buffer, uint32_t byteOffset, std::span<const uint8_t> data);
// How many of the buffer's bytes hold samples yet (all, as made): a sound
// whose rest is still being written waits at that edge, silent, rather than
// play past it and lose what comes. Bytes past the buffer's end mean all.
bool SetSoundBufferReady(int buffer, uint32_t bytes);

// Plays from the current position; a buffer that is not looped stops at its
// end and rewinds to 0.
bool PlaySoundBuffer(int buffer, bool loop);
bool StopSoundBuffer(int buffer);
bool GetSoundBufferPlaying(int buffer, bool* playing);
// Play and write cursors in bytes; the write cursor is where data may be
// written without being heard before the next mix.
bool GetSoundBufferCursors(int buffer, uint32_t* play, uint32_t* write);
// Frames the buffer's cursor has moved by playing since the buffer was made,
// round and round; its moves by SetSoundBufferPosition are not counted.
bool GetSoundBufferPlayedFrames(int buffer, uint64_t* frames);
bool SetSoundBufferPosition(int buffer, uint32_t byteOffset);
bool SetSoundBufferVolume(int buffer, int32_t millibels);  // -10000 .. 0
bool SetSoundBufferPan(int buffer, int32_t pan);           // -10000 .. 10000
bool SetSoundBufferFrequency(int buffer, uint32_t hz);     // 0: the buffer's own rate
bool GetSoundBufferVolumePan(int buffer, int32_t* millibels, int32_t* pan);

// Replaces the buffer's notification offsets (at most kMaxSoundNotifications;
// an empty list removes them). Returns once no notification of this buffer
// is being delivered, so the caller may then free `user`.
bool SetSoundBufferNotifications(int buffer, std::span<const uint32_t> byteOffsets, SoundNotifyFn fn, void* user);

// Mixes the next frames (interleaved left/right) and advances every playing
// buffer. The SDL callback calls this; with the null backend tests do.
// Without an output the device calls it itself on the clock, whenever a
// buffer's state is read and on every KeepSoundDevice.
void MixSoundFrames(std::span<int16_t> stereoFrames);

}  // namespace emaki::platform
