// A stream sink that plays through one sound entry used as a looping ring of
// 8 blocks: a semaphore counts free blocks, a notification at the end of each
// block lets the sink thread free it, and when every block has played with
// nothing new written the ring stops and restarts from its start with the
// next block.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "audio/stream_sink.h"
#include "audio/sync.h"

namespace emaki {

inline constexpr int kSinkBlockCount = 8;

class DSoundStreamSink : public StreamSink {
 public:
  explicit DSoundStreamSink(int entry = 0) : entry_(entry) {}
  ~DSoundStreamSink() override;
  DSoundStreamSink(const DSoundStreamSink&) = delete;
  DSoundStreamSink& operator=(const DSoundStreamSink&) = delete;

  int Open(void* unused, const StreamFormat& format) override;
  int Close() override;
  int WriteBlock(const void* block, int bytes, int jumpOffset, int jumpTarget) override;
  int Stop() override;
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  int SetVolume(int leftPercent, int rightPercent) override;
  int GetBlockCount() override { return kSinkBlockCount; }
  int GetRingSample(int samples) override;
  int SetLength(int samples) override;
  int SetLoopPoints(int loopStart, int loopEnd) override;
  int SetEntryLoop(int loopStart, int loopEnd) override;
  void CancelWrites() override;
  void InterruptWrite() override;

  void SetEntry(int entry) { entry_ = entry; }
  int Entry() const { return entry_; }
  bool IsOpen() const { return state_.load() == 0; }
  bool Started();
  // The ring's cursor has passed the last sample of the stream (the block
  // whose jump offset comes without a jump target holds it): what plays
  // now is the silent tail before the stream's end.
  bool EndHeard();
  // Counts the times the ring started playing; lets a waiter see a start
  // that has already ended again.
  uint32_t PlayStarts() const { return playStarts_.load(); }
  const std::array<uint32_t, kSinkBlockCount>& NotificationOffsets() const { return notifyOffsets_; }
  int FreeBlocks();

 private:
  static void OnBlockPlayed(void* user, int index);
  void ThreadMain();
  void StopThread();
  void TakeDown();

  int entry_;
  std::atomic<int> state_{-1};  // -1 closed, 0 open
  CountingSemaphore freeBlocks_{kSinkBlockCount, kSinkBlockCount};
  std::atomic<int> buffer_{-1};  // the entry's device buffer while open
  std::array<uint32_t, kSinkBlockCount> notifyOffsets_{};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> interrupt_{false};
  std::atomic<uint32_t> playStarts_{0};

  // Block ends seen by the mixer, not yet handled by the sink thread.
  std::mutex playedLock_;
  std::condition_variable playedCv_;
  int playedBlocks_ = 0;

  // The ring's write state, shared by WriteBlock and the underrun reset.
  std::mutex ringLock_;
  int writeBlock_ = 0;
  uint32_t writePosition_ = 0;
  uint32_t ringSize_ = 0;
  uint32_t blockAlign_ = 0;
  bool started_ = false;
  // Since the ring started from its beginning: bytes written, the byte at
  // which the stream's samples end (-1 not yet written), and the buffer's
  // played frames when it started.
  uint64_t ringWritten_ = 0;
  int64_t endAt_ = -1;
  uint64_t ringStartFrames_ = 0;
  bool endHeard_ = false;
  std::atomic<int> left_{0};
  std::atomic<int> right_{0};
};

}  // namespace emaki
