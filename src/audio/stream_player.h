// A stream player decodes a music file on a thread of its own and hands
// 16-bit PCM blocks to a StreamSink.
#pragma once

#include <cstdint>
#include <string_view>

#include "audio/stream_sink.h"

namespace emaki {

// Events: 2 state or progress (thread start, each whole second decoded, stop,
// after a seek with the new sample as value); 1 the stream ended by itself.
inline constexpr int kStreamEventProgress = 2;
inline constexpr int kStreamEventEnded = 1;
using StreamPlayerCallback = void (*)(int event, int value, uint32_t userValue);

// Player states.
inline constexpr int kStreamStopped = 0;
inline constexpr int kStreamPlaying = 1;
inline constexpr int kStreamPaused = 2;

class StreamPlayerInterface {
 public:
  virtual ~StreamPlayerInterface() = default;
  virtual int SetHost(const void* window, std::string_view title) = 0;
  virtual int SetSearchPaths(std::string_view directory, std::string_view secondPath, int flag) = 0;
  virtual int SetKeyMode(int mode) = 0;
  virtual uint32_t SetKeyWord(uint32_t value) = 0;
  virtual int SetSaltMode(int mode) = 0;
  virtual uint32_t SetSaltWord(uint32_t value) = 0;
  virtual int GetHostFlags(int value) = 0;
  virtual void ResetHost() = 0;
  virtual int FileExists(std::string_view path) = 0;
  virtual int SetSink(StreamSink* sink) = 0;
  virtual int SetCallback(StreamPlayerCallback callback, uint32_t userValue) = 0;
  virtual int Open(std::string_view path, void* workBuffer) = 0;
  virtual int Close() = 0;
  virtual int GetState() = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int Tell() = 0;
  virtual int Seek(int sample) = 0;
  virtual int SetVolume(int leftPercent, int rightPercent) = 0;
  virtual int SetLoopStart(int sample) = 0;
  virtual int SetLoopEnd(int sample) = 0;
  virtual int DecodeAll(int entry) = 0;
};

}  // namespace emaki
