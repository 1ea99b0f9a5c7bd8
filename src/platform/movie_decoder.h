// One MPEG-1 system stream, demuxed and decoded on the caller's thread:
// pictures as 32-bit B,G,R,A rows, sound resampled to 44100 Hz stereo into a
// looping buffer of the software mixer. Pictures follow the sound clock (the
// bytes the mixer has played), so a test that pulls the mixer by hand moves
// the movie exactly as far; without sound (no audio stream, or the device is
// closed) they follow NowMs(). FFmpeg is loaded at the first open; without
// its libraries (said once in the log) every open fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace emaki::platform {

// True once a movie has loaded the FFmpeg libraries.
bool MovieLibrariesLoaded();
// Opens the FFmpeg libraries on a thread, so that the first movie does not
// wait for them (some 60 ms); that movie still checks them. Once a run.
void PreloadMovieLibraries();
// Waits for that thread to end; nothing when none runs. The shutdown calls
// it before the platform closes, so that no dlopen runs while SDL and the
// C library take their own libraries down.
void FinishMovieLibraryPreload();
// Tests: the libraries the first open loads, in place of the build's own.
void SetMovieLibraryNames(std::vector<std::string> names);

class MovieDecoder {
 public:
  MovieDecoder();
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // False when the data is not a decodable MPEG system stream with at least
  // a video stream. OpenMemory keeps `bytes` for as long as the decoder lives.
  bool OpenFile(const std::string& hostPath);
  bool OpenMemory(std::vector<uint8_t> bytes);
  bool IsOpen() const;

  int Width() const;  // native picture size; 0 before a successful open
  int Height() const;
  bool HasSound() const;  // a sound buffer carries the audio

  // Starts or resumes the clock and the sound; Pause holds both where they are.
  void Play();
  void Pause();
  bool Playing() const;

  // Decodes up to the clock; true when a newer picture became current.
  bool Pump();
  // Every picture shown and every sound byte played.
  bool Finished() const;
  // Media time in ms of the clock.
  int64_t PositionMs() const;
  // Restarts output from `ms` (0: the beginning), keeping the play state.
  bool SeekMs(int64_t ms);

  // What decoding has met so far: a stream that ends inside a packet, or
  // data the decoders cannot read. Kept until the next open.
  enum class Fault { kNone, kCutShort, kDamaged };
  Fault FaultMet() const;

  // The current picture, Width() * Height() pixels, or null before the first.
  const uint32_t* Picture() const;
  int64_t PictureTimeMs() const;

  // Hundredths of a decibel, -10000 .. 0, and pan -10000 .. 10000.
  void SetVolumePan(int32_t millibels, int32_t pan);
  // The mixer buffer carrying the sound, or -1.
  int SoundBuffer() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace emaki::platform
