#include "audio/dsound_stream_sink.h"

#include <algorithm>

#include "audio/sound_table.h"
#include "platform/sound_device.h"

namespace emaki {

DSoundStreamSink::~DSoundStreamSink() {
  Stop();
  Close();
}

void DSoundStreamSink::OnBlockPlayed(void* user, int) {
  auto* sink = static_cast<DSoundStreamSink*>(user);
  {
    std::lock_guard guard(sink->playedLock_);
    ++sink->playedBlocks_;
  }
  sink->playedCv_.notify_one();
}

int DSoundStreamSink::Open(void*, const StreamFormat& format) {
  if (state_.load() == 0) return 0;
  if (format.channels < 1 || format.channels > 8 || format.blockSize <= 0) return 0;
  WaveFormat wave =
      MakePcmWaveFormat(static_cast<uint16_t>(format.channels), static_cast<uint32_t>(format.samplesPerSecond),
                        static_cast<uint16_t>(format.bitsPerSample));
  uint32_t ringSize = static_cast<uint32_t>(format.blockSize) * kSinkBlockCount;
  SetSoundEntryFormat(entry_, wave, ringSize);
  if (!PrepareSoundBuffer(entry_)) {
    TakeDown();
    return 0;
  }
  state_ = 0;
  SoundTableEntry(entry_).flags |= kSoundStreamOutput;
  freeBlocks_.Reset(kSinkBlockCount);
  buffer_ = SoundTableEntry(entry_).buffer;
  {
    std::lock_guard guard(ringLock_);
    writeBlock_ = 0;
    writePosition_ = 0;
    ringSize_ = ringSize;
    blockAlign_ = wave.blockAlign;
    started_ = false;
    ringWritten_ = 0;
    endAt_ = -1;
    ringStartFrames_ = 0;
    endHeard_ = false;
  }
  {
    std::lock_guard guard(playedLock_);
    playedBlocks_ = 0;
  }
  cancel_ = false;
  interrupt_ = false;
  // The last sample of each block.
  for (int i = 0; i < kSinkBlockCount; ++i) {
    notifyOffsets_[static_cast<size_t>(i)] = static_cast<uint32_t>(i + 1) * format.blockSize - wave.blockAlign;
  }
  stop_ = false;
  thread_ = std::thread(&DSoundStreamSink::ThreadMain, this);
  if (!platform::SetSoundBufferNotifications(buffer_, notifyOffsets_, OnBlockPlayed, this)) {
    TakeDown();
    return 0;
  }
  return 1;
}

void DSoundStreamSink::TakeDown() {
  StopThread();
  SoundTableEntry(entry_).flags &= ~kSoundStreamOutput;
  DSLstop(entry_);
  {
    std::lock_guard guard(ringLock_);
    started_ = false;
  }
  state_ = -1;
  freeBlocks_.Wake();
}

void DSoundStreamSink::StopThread() {
  if (!thread_.joinable()) return;
  {
    // Under the lock, so the thread cannot miss it between its look and its wait.
    std::lock_guard guard(playedLock_);
    stop_ = true;
  }
  playedCv_.notify_all();
  thread_.join();
}

int DSoundStreamSink::Close() {
  if (state_.load() != 0) return 0;
  // No block end reaches this sink once this returns.
  platform::SetSoundBufferNotifications(buffer_, {}, nullptr, nullptr);
  TakeDown();
  return 1;
}

int DSoundStreamSink::WriteBlock(const void* block, int bytes, int jumpOffset, int jumpTarget) {
  if (state_.load() != 0 || bytes <= 0) return 0;
  // Whoever sets one of the flags below wakes this wait.
  while (!freeBlocks_.AcquireOrWake()) {
    if (cancel_.load() || state_.load() != 0) return 0;
    if (interrupt_.exchange(false)) return -1;
  }
  interrupt_ = false;
  if (cancel_.load()) {
    freeBlocks_.Release();
    return 0;
  }
  bool startNow = false;
  {
    std::lock_guard guard(ringLock_);
    // The player marks the end of the stream's samples as a jump to no
    // target; the silent tail after it marks it again.
    if (endAt_ < 0 && jumpOffset >= 0 && jumpTarget < 0 && jumpOffset <= bytes)
      endAt_ = static_cast<int64_t>(ringWritten_) + jumpOffset;
    ringWritten_ += static_cast<uint32_t>(bytes);
    WriteSoundBuffer(entry_, writePosition_, block, static_cast<uint32_t>(bytes));
    writeBlock_ = (writeBlock_ + 1) % kSinkBlockCount;
    writePosition_ = (writePosition_ + static_cast<uint32_t>(bytes)) % ringSize_;
    if (!started_) {
      DSLplay(entry_, 1);
      SoundTableEntry(entry_).flags |= kSoundStreamOutput;
      started_ = true;
      startNow = true;
    }
  }
  if (startNow) {
    SetVolume(left_, right_);
    playStarts_.fetch_add(1);
  }
  return 1;
}

int DSoundStreamSink::Stop() {
  if (state_.load() != 0) return 0;
  std::lock_guard guard(ringLock_);
  started_ = false;
  endAt_ = -1;
  endHeard_ = false;
  SoundTableEntry(entry_).flags &= ~kSoundStreamOutput;
  DSLstop(entry_);
  return 1;
}

int DSoundStreamSink::SetVolume(int leftPercent, int rightPercent) {
  // Kept also while closed, so the next run's first block plays with them.
  left_ = leftPercent;
  right_ = rightPercent;
  if (state_.load() != 0) return 0;
  DSLsetVolume(entry_, std::max(leftPercent, rightPercent));
  DSLsetPan(entry_, rightPercent - leftPercent);
  return 0;
}

int DSoundStreamSink::GetRingSample(int samples) {
  std::lock_guard guard(ringLock_);
  if (ringSize_ == 0 || blockAlign_ == 0) return 0;
  int64_t offset = static_cast<int64_t>(writePosition_) + static_cast<int64_t>(samples) * blockAlign_;
  offset %= ringSize_;
  if (offset < 0) offset += ringSize_;
  return static_cast<int>(offset / blockAlign_);
}

int DSoundStreamSink::SetLength(int samples) {
  SoundTableEntry(entry_).wrapLength = samples;
  NudgeSoundPositions();
  return 1;
}

int DSoundStreamSink::SetLoopPoints(int loopStart, int loopEnd) {
  SoundEntry& e = SoundTableEntry(entry_);
  e.wrapTarget = loopStart;
  e.wrapLimit = loopEnd;
  NudgeSoundPositions();
  return 1;
}

int DSoundStreamSink::SetEntryLoop(int loopStart, int loopEnd) {
  SoundEntry& e = SoundTableEntry(entry_);
  e.loopStart = loopStart;
  e.loopEnd = loopEnd;
  return 1;
}

void DSoundStreamSink::CancelWrites() {
  cancel_ = true;
  freeBlocks_.Wake();
}

void DSoundStreamSink::InterruptWrite() {
  interrupt_ = true;
  freeBlocks_.Wake();
}

bool DSoundStreamSink::Started() {
  std::lock_guard guard(ringLock_);
  return started_;
}

bool DSoundStreamSink::EndHeard() {
  std::lock_guard guard(ringLock_);
  if (endHeard_) return true;
  uint64_t frames = 0;
  if (endAt_ < 0 || !platform::GetSoundBufferPlayedFrames(buffer_, &frames)) return false;
  return static_cast<int64_t>((frames - ringStartFrames_) * blockAlign_) >= endAt_;
}

int DSoundStreamSink::FreeBlocks() { return freeBlocks_.Count(); }

void DSoundStreamSink::ThreadMain() {
  while (true) {
    {
      std::unique_lock guard(playedLock_);
      playedCv_.wait(guard, [&] { return playedBlocks_ > 0 || stop_.load(); });
      if (stop_.load()) break;
      --playedBlocks_;
    }
    // Under the ring lock, so a block written right now is either counted
    // before this release or written after the reset.
    std::lock_guard guard(ringLock_);
    if (freeBlocks_.Release() != kSinkBlockCount - 1) continue;
    // Every block has played and nothing new came: stop, and let the next
    // write start the ring again from its beginning.
    platform::StopSoundBuffer(buffer_);
    platform::SetSoundBufferPosition(buffer_, 0);
    writeBlock_ = 0;
    writePosition_ = 0;
    started_ = false;
    // All that was written has played, the end too when it came.
    if (endAt_ >= 0) endHeard_ = true;
    endAt_ = -1;
    ringWritten_ = 0;
    platform::GetSoundBufferPlayedFrames(buffer_, &ringStartFrames_);
  }
  stop_ = false;
}

}  // namespace emaki
