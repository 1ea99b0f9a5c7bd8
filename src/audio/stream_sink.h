// Where a stream player's decoded PCM goes.
#pragma once

#include <cstdint>

namespace emaki {

struct StreamFormat {
  int channels;
  int bitsPerSample;
  int samplesPerSecond;
  int blockSize;  // bytes of one block handed to WriteBlock
};

class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // 1 when the output is ready for blocks of `format`; 0, also when open.
  virtual int Open(void* unused, const StreamFormat& format) = 0;
  virtual int Close() = 0;
  // Waits for room for one block; 1, or 0 when closed or cancelled, or -1
  // (nothing written) when interrupted. The jump arguments say where in the
  // block a loop jump took place (-1 none).
  virtual int WriteBlock(const void* block, int bytes, int jumpOffset, int jumpTarget) = 0;
  virtual int Stop() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int SetVolume(int leftPercent, int rightPercent) = 0;
  virtual int GetBlockCount() = 0;
  virtual int GetRingSample(int samples) = 0;
  virtual int SetLength(int samples) = 0;
  virtual int SetLoopPoints(int loopStart, int loopEnd) = 0;
  virtual int SetEntryLoop(int loopStart, int loopEnd) = 0;
  // Ends a WriteBlock that waits for room, and makes later ones return 0
  // until the next Open, so a player's Stop never waits on a full ring
  // that is not being played.
  virtual void CancelWrites() = 0;
  // Makes a WriteBlock waiting for room (or the next one) return -1, so the
  // writer can answer a request before it waits again.
  virtual void InterruptWrite() = 0;
};

}  // namespace emaki
