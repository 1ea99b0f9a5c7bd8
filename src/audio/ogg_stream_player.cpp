#include "audio/ogg_stream_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound_table.h"
#include "files/scrambler.h"
#include "platform/log.h"
#include "platform/sound_device.h"

namespace emaki {

OggStreamPlayer::OggStreamPlayer() : pcm_(kStreamPcmBufferBytes) {}

OggStreamPlayer::~OggStreamPlayer() { Close(); }

// --- memory callbacks over the file image ---

size_t OggStreamPlayer::ReadCallback(void* out, size_t size, size_t count, void* source) {
  auto* self = static_cast<OggStreamPlayer*>(source);
  if (self == nullptr || size == 0) return 0;
  size_t imageSize = self->image_.size();
  if (self->readPosition_ >= imageSize) return 0;
  size_t bytes = std::min(size * count, imageSize - self->readPosition_);
  std::memcpy(out, self->image_.data() + self->readPosition_, bytes);
  self->readPosition_ += static_cast<uint32_t>(bytes);
  return bytes / size;
}

int64_t MemorySeekPosition(int64_t size, int64_t current, int64_t offset, int whence) {
  int64_t position;
  switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = current + offset; break;
    case SEEK_END: position = size + offset; break;
    default: return -1;
  }
  return position < 0 || position > size ? -1 : position;
}

int OggStreamPlayer::SeekCallback(void* source, ogg_int64_t offset, int whence) {
  auto* self = static_cast<OggStreamPlayer*>(source);
  if (self == nullptr || !self->imageOpen_) return -1;
  int64_t position = MemorySeekPosition(static_cast<int64_t>(self->image_.size()), self->readPosition_, offset, whence);
  if (position < 0) return -1;
  self->readPosition_ = static_cast<uint32_t>(position);
  return 0;
}

int OggStreamPlayer::CloseCallback(void* source) { return source == nullptr ? -1 : 0; }

long OggStreamPlayer::TellCallback(void* source) {
  auto* self = static_cast<OggStreamPlayer*>(source);
  return self == nullptr ? -1 : static_cast<long>(self->readPosition_);
}

// --- host services ---

int OggStreamPlayer::SetHost(const void* window, std::string_view title) {
  window_ = window;
  title_.assign(title);
  return 1;
}

int OggStreamPlayer::SetKeyMode(int) { return SetScrambleKeyMode(-1); }
int OggStreamPlayer::SetSaltMode(int) { return SetScrambleSaltMode(-1); }

int OggStreamPlayer::FileExists(std::string_view path) { return emaki::FileExists(path, true, true) ? 1 : 0; }

int OggStreamPlayer::SetSink(StreamSink* sink) {
  JoinFinishedThread();
  if (running_.load()) return 0;
  sink_ = sink;
  return 1;
}

int OggStreamPlayer::SetCallback(StreamPlayerCallback callback, uint32_t userValue) {
  JoinFinishedThread();
  if (running_.load()) return 0;
  callback_ = callback;
  userValue_ = userValue;
  return 1;
}

// --- opening ---

namespace {

// Why vorbisfile would not open an Ogg file, as a person reads it: the
// codec that the first packet of its first page names, or damage.
std::string OggRefusal(std::span<const uint8_t> image) {
  // A page: "OggS", version, type, granule, serial, sequence, CRC, then the
  // segment count at 26 and the segment table before the first packet.
  constexpr size_t kPageHead = 27;
  if (image.size() < kPageHead || std::memcmp(image.data(), "OggS", 4) != 0) return "not an Ogg file";
  const size_t packet = kPageHead + image[26];
  if (image.size() < packet) return "a damaged Ogg file";
  const std::span<const uint8_t> first = image.subspan(packet);
  // FLAC's own mapping starts its first packet with 0x7F "FLAC".
  struct Codec {
    std::string_view magic;
    const char* name;  // nullptr: Vorbis
  };
  static constexpr Codec kCodecs[] = {
      {"\x01vorbis", nullptr}, {"OpusHead", "Opus"},     {"\177FLAC", "FLAC"}, {"fLaC", "FLAC"},
      {"Speex   ", "Speex"},   {"\x80theora", "Theora"}, {"\x80kate", "Kate"},
  };
  for (const Codec& c : kCodecs) {
    if (first.size() < c.magic.size() || std::memcmp(first.data(), c.magic.data(), c.magic.size()) != 0) continue;
    if (c.name == nullptr) return "a damaged Ogg Vorbis file";
    return std::string(c.name) + " in an Ogg file; an Ogg sound plays when it is Vorbis";
  }
  return "an Ogg file of another codec than Vorbis";
}

// A Vorbis stream the mixer cannot play, as a person reads it; empty when
// it can.
std::string UnmixableVorbis(int channels, int rate) {
  if (channels >= 1 && channels <= platform::kMaxSoundChannels && rate >= static_cast<int>(platform::kMinSoundRate) &&
      rate <= static_cast<int>(platform::kMaxSoundRate))
    return {};
  return "Vorbis, " + std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") + std::to_string(rate) +
         " Hz; an Ogg sound plays when it is Vorbis of 1 to 8 channels, 100 to 200000 Hz";
}

}  // namespace

int OggStreamPlayer::Open(std::string_view path, void*) {
  if (imageOpen_) return 0;
  std::optional<FileBuffer> image = ReadGameFile(path, true, true, false);
  if (!image) return 0;
  std::string refusal = OggRefusal(*image);
  name_.assign(path);
  if (OpenMemory(std::move(*image))) {
    // Past the mixer's bounds the sink would refuse the stream later, on
    // the decoder thread, where nobody hears why.
    refusal = UnmixableVorbis(channels_, rate_);
    if (refusal.empty() && !DecodesAudio()) refusal = "a damaged Ogg Vorbis file (no audio decodes)";
    if (refusal.empty()) {
      ReportRefusedStreams();
      return 1;
    }
    Close();
  }
  // Refused whole: the stages fall to a WAV of the same name, which the game
  // seldom has, so the Ogg file itself must say why it is not heard.
  ReportRefusedSoundFile(path, "refused: " + refusal);
  return 0;
}

int OggStreamPlayer::OpenMemory(FileBuffer image) {
  if (imageOpen_) return 0;
  image_ = std::move(image);
  imageOpen_ = true;
  readPosition_ = 0;
  restartPosition_ = 0;
  pcm_.assign(kStreamPcmBufferBytes, 0);
  pending_ = 0;
  blockSize_ = kStreamBlockBytes;
  jumpOffset_ = -1;
  jumpTarget_ = -1;
  ov_callbacks callbacks{ReadCallback, SeekCallback, CloseCallback, TellCallback};
  if (ov_open_callbacks(this, &decoder_, nullptr, 0, callbacks) != 0) {
    Close();
    return 0;
  }
  decoderOpen_ = true;
  vorbis_info* info = ov_info(&decoder_, -1);
  ogg_int64_t total = ov_pcm_total(&decoder_, -1);
  if (info == nullptr || info->channels < 1 || total < 0) {
    Close();
    return 0;
  }
  channels_ = info->channels;
  rate_ = static_cast<int>(info->rate);
  // A chained file plays on while its streams keep the first one's
  // channels and rate: the samples of another would be read as these.
  const int links = ov_streams(&decoder_);
  total = 0;
  for (playableLinks_ = 0; playableLinks_ < links; ++playableLinks_) {
    const vorbis_info* link = ov_info(&decoder_, playableLinks_);
    const ogg_int64_t samples = ov_pcm_total(&decoder_, playableLinks_);
    if (link == nullptr || link->channels != channels_ || link->rate != info->rate || samples < 0) break;
    total += samples;
  }
  // Sample numbers are 32-bit in the engine.
  totalSamples_ = std::min<int64_t>(total, std::numeric_limits<int32_t>::max());
  return 1;
}

// A file cut short after its headers opens and holds no sample; one
// decoded piece tells. The decoder goes back to the start.
bool OggStreamPlayer::DecodesAudio() {
  long got = 0;
  do {
    int bitstream = 0;
    got = ov_read(&decoder_, reinterpret_cast<char*>(pcm_.data()), kStreamChunkBytes, 0, 2, 1, &bitstream);
  } while (got == OV_HOLE);
  ov_raw_seek(&decoder_, 0);
  return got > 0;
}

void OggStreamPlayer::ReportRefusedStreams() {
  if (playableLinks_ >= ov_streams(&decoder_)) return;
  const vorbis_info* link = ov_info(&decoder_, playableLinks_);
  if (link == nullptr) return;
  const auto channels = [](int n) { return std::to_string(n) + (n == 1 ? " channel, " : " channels, "); };
  ReportRefusedSoundFile(name_, "refused from its stream " + std::to_string(playableLinks_ + 1) + " on: Vorbis, " +
                                    channels(link->channels) + std::to_string(link->rate) + " Hz after " +
                                    channels(channels_) + std::to_string(rate_) + " Hz; the streams before it play");
}

void OggStreamPlayer::CloseDecoder() {
  if (decoderOpen_) ov_clear(&decoder_);
  decoderOpen_ = false;
}

int OggStreamPlayer::Close() {
  Stop();
  if (!imageOpen_ && !decoderOpen_) return 0;
  CloseDecoder();
  image_ = FileBuffer{};
  imageOpen_ = false;
  name_.clear();
  return 1;
}

// --- control ---

void OggStreamPlayer::JoinFinishedThread() {
  if (thread_.joinable() && !running_.load()) thread_.join();
}

int OggStreamPlayer::Start() {
  JoinFinishedThread();
  if (running_.load() || state_.load() != kStreamStopped || sink_ == nullptr || callback_ == nullptr) return 0;
  if (!decoderOpen_) return 0;
  readPosition_ = 0;
  decodedBytes_ = 0;
  pcm_.assign(kStreamPcmBufferBytes, 0);
  pending_ = 0;
  jumpOffset_ = -1;
  jumpTarget_ = -1;
  sinkStarted_ = false;
  ended_ = false;
  {
    std::lock_guard guard(queueLock_);
    queued_ = 0;
    accepting_ = true;
  }
  running_ = true;
  state_ = kStreamPlaying;
  thread_ = std::thread(&OggStreamPlayer::DecoderThread, this);
  return 1;
}

int OggStreamPlayer::PostPlayerMessage(int kind, int value) {
  AutoResetEvent done;
  {
    std::lock_guard guard(queueLock_);
    // A thread that has stopped taking messages has already answered all.
    if (!accepting_ || queued_ == static_cast<int>(queue_.size())) return 1;
    queue_[static_cast<size_t>(queued_++)] = Message{kind, value, &done};
  }
  queueCv_.notify_one();
  // The thread answers every message it accepted, also when it ends; a
  // decoder waiting for room in a ring that is not played is woken for it.
  while (!done.Wait(kSoundThreadPollMs)) {
    if (sink_ != nullptr) sink_->InterruptWrite();
  }
  return 1;
}

int OggStreamPlayer::Stop() {
  if (!thread_.joinable()) return 1;
  // A full ring that nobody plays must not hold the stop up.
  if (sink_ != nullptr) sink_->CancelWrites();
  PostPlayerMessage(kStop, 0);
  thread_.join();
  return 1;
}

int OggStreamPlayer::Pause() {
  if (state_.load() == kStreamPlaying) PostPlayerMessage(kPause, 0);
  return 1;
}

int OggStreamPlayer::Resume() {
  if (state_.load() == kStreamPaused) PostPlayerMessage(kResume, 0);
  return 1;
}

int OggStreamPlayer::Tell() { return state_.load() == kStreamStopped ? -1 : currentSample_.load(); }

int OggStreamPlayer::Seek(int sample) {
  if (state_.load() == kStreamStopped) return 0;
  PostPlayerMessage(kSeek, sample);
  return 1;
}

int OggStreamPlayer::SetVolume(int leftPercent, int rightPercent) {
  if (sink_ == nullptr) return 0;
  return sink_->SetVolume(leftPercent, rightPercent);
}

int OggStreamPlayer::ClampToTotal(int sample) const {
  return static_cast<int>(std::min<int64_t>(sample, totalSamples_));
}

int OggStreamPlayer::SetLoopStart(int sample) {
  if (running_.load()) return PostPlayerMessage(kLoopStart, sample);
  loopStart_ = sample < 0 ? -1 : ClampToTotal(sample);
  int start = loopStart_;
  int end = loopEnd_;
  if (start >= 0 && end >= 0 && end < start) loopEnd_ = end = start;
  if (sink_ != nullptr) sink_->SetLoopPoints(start, end);
  return 1;
}

int OggStreamPlayer::SetLoopEnd(int sample) {
  if (running_.load()) return PostPlayerMessage(kLoopEnd, sample);
  loopEnd_ = sample < 0 ? static_cast<int>(totalSamples_) : ClampToTotal(sample);
  int start = loopStart_;
  int end = loopEnd_;
  if (start >= 0 && end >= 0 && start >= end) loopEnd_ = end = start;
  if (sink_ != nullptr) sink_->SetLoopPoints(start, end);
  return 1;
}

// --- the decoder thread ---

void OggStreamPlayer::Notify(int event, int value) {
  if (callback_ != nullptr) callback_(event, value, userValue_);
}

bool OggStreamPlayer::DecodeChunk() {
  const int64_t before = position_;
  const int frameBytes = channels_ * 2;
  int room = std::min(kStreamChunkBytes, static_cast<int>(pcm_.size()) - pending_);
  int bitstream = 0;
  long got = ov_read(&decoder_, reinterpret_cast<char*>(pcm_.data() + pending_), room, 0, 2, 1, &bitstream);
  if (got == OV_HOLE) return true;
  if (got <= 0 || bitstream >= playableLinks_) {
    jumpOffset_ = pending_;
    jumpTarget_ = -1;
    return false;
  }
  int64_t samples = got / frameBytes;
  int64_t after = ov_pcm_tell(&decoder_);
  int start = loopStart_;
  int end = loopEnd_;
  int64_t take = samples;
  bool more = true;
  if (after >= end) {
    // A loop of no length plays as no loop.
    if (start < 0 || start >= end) {
      jumpOffset_ = pending_ + static_cast<int>(got);
      jumpTarget_ = -1;
      more = false;
    } else {
      take = std::clamp<int64_t>(end - before, 0, samples);
      jumpOffset_ = pending_ + static_cast<int>(take) * frameBytes;
      jumpTarget_ = start;
      if (ov_pcm_seek(&decoder_, start) != 0) more = false;
      after = ov_pcm_tell(&decoder_);
    }
  }
  position_ = after;
  currentSample_ = static_cast<int>(after);
  pending_ += static_cast<int>(take) * frameBytes;
  decodedBytes_ += take * frameBytes;
  return more;
}

void OggStreamPlayer::HandOver(bool& sinkFailed) {
  int s = std::min(pending_, blockSize_);
  if (s <= 0) return;
  if (!sinkStarted_) {
    StreamFormat format{channels_, 16, rate_, blockSize_};
    if (sink_->Open(nullptr, format) == 0) {
      sinkFailed = true;
      return;
    }
    sink_->SetLength(static_cast<int>(totalSamples_));
    sink_->SetEntryLoop(-1, -1);
    sinkStarted_ = true;
  }
  bool inside = jumpOffset_ >= 0 && jumpOffset_ < s;
  // Interrupted for a request: the block stays pending and goes again.
  if (sink_->WriteBlock(pcm_.data(), s, inside ? jumpOffset_ : -1, inside ? jumpTarget_ : -1) < 0) return;
  if (inside) {
    jumpOffset_ = -1;
  } else if (jumpOffset_ >= 0) {
    jumpOffset_ -= s;
  }
  pending_ -= s;
  std::memmove(pcm_.data(), pcm_.data() + s, static_cast<size_t>(pending_));
}

void OggStreamPlayer::HandleMessage(const Message& m) {
  switch (m.kind) {
    case kStop: StopRun(false); break;
    case kPause:
      sink_->Pause();
      state_ = kStreamPaused;
      break;
    case kResume:
      sink_->Resume();
      state_ = kStreamPlaying;
      break;
    case kSeek: {
      sink_->Stop();
      readPosition_ = restartPosition_;
      decodedBytes_ = 0;
      int sample = std::max(m.value, 0);
      ov_pcm_seek(&decoder_, sample);
      position_ = ov_pcm_tell(&decoder_);
      currentSample_ = static_cast<int>(position_);
      Notify(kStreamEventProgress, m.value);
      break;
    }
    case kLoopStart:
      loopStart_ = m.value < 0 ? -1 : ClampToTotal(m.value);
      sink_->SetLoopPoints(loopStart_, loopEnd_);
      break;
    case kLoopEnd:
      loopEnd_ = m.value < 0 ? static_cast<int>(totalSamples_) : ClampToTotal(m.value);
      sink_->SetLoopPoints(loopStart_, loopEnd_);
      break;
    default: break;
  }
  m.done->Set();
}

// One waiting message, if any; while paused, every message until the state
// changes.
void OggStreamPlayer::HandleMessages() {
  while (true) {
    Message m{};
    {
      std::unique_lock guard(queueLock_);
      if (queued_ == 0) {
        if (state_.load() != kStreamPaused) return;
        // Only a message changes the state; posting one notifies.
        queueCv_.wait(guard, [&] { return queued_ > 0; });
        continue;
      }
      m = queue_[0];
      std::move(queue_.begin() + 1, queue_.begin() + queued_, queue_.begin());
      --queued_;
    }
    HandleMessage(m);
    if (state_.load() != kStreamPaused) return;
  }
}

void OggStreamPlayer::StopRun(bool ended) {
  if (!ended) sink_->Stop();
  sink_->Close();
  state_ = kStreamStopped;
  Notify(kStreamEventProgress, 0);
}

void OggStreamPlayer::DecoderThread() {
  const int64_t bytesPerSecond = static_cast<int64_t>(rate_) * channels_ * 2;
  Notify(kStreamEventProgress, 0);
  ov_pcm_seek_page(&decoder_, 0);
  if (readPosition_ >= image_.size()) readPosition_ = restartPosition_;
  position_ = ov_pcm_tell(&decoder_);
  currentSample_ = static_cast<int>(position_);
  bool sinkFailed = false;
  int64_t lastSecond = 0;
  while (!(ended_ && pending_ == 0)) {
    if (!ended_ && pending_ < blockSize_ && !DecodeChunk()) ended_ = true;
    if (ended_ || pending_ >= blockSize_) {
      HandOver(sinkFailed);
      if (sinkFailed) break;
    }
    int64_t second = bytesPerSecond > 0 ? decodedBytes_ / bytesPerSecond : 0;
    if (second != lastSecond) {
      lastSecond = second;
      Notify(kStreamEventProgress, 0);
    }
    HandleMessages();
    if (state_.load() == kStreamStopped) break;
  }
  if (sinkFailed) {
    StopRun(false);
  } else if (state_.load() != kStreamStopped) {
    // The silent tail: one block more than the ring holds, so everything
    // written before it has been heard when the last write returns.
    std::fill(pcm_.begin(), pcm_.begin() + blockSize_, 0);
    bool inside = jumpOffset_ >= 0 && jumpOffset_ < blockSize_;
    int blocks = sink_->GetBlockCount() + 1;
    for (int i = 0; i < blocks && state_.load() != kStreamStopped;) {
      if (sink_->WriteBlock(pcm_.data(), blockSize_, inside ? jumpOffset_ : -1, inside ? jumpTarget_ : -1) >= 0) {
        ++i;
        continue;
      }
      HandleMessages();
    }
    if (state_.load() != kStreamStopped) {
      StopRun(true);
      Notify(kStreamEventEnded, 0);
    }
  }
  // Answer everything still queued so that no sender waits for ever.
  {
    std::lock_guard guard(queueLock_);
    accepting_ = false;
    for (int i = 0; i < queued_; ++i) queue_[static_cast<size_t>(i)].done->Set();
    queued_ = 0;
  }
  running_ = false;
}

// --- whole-file decode ---

// The samples from the restart position, grown as the decoder really
// produces them and never past `most` bytes: a header's total is only a
// claim. False when the memory is not there.
bool OggStreamPlayer::DecodeWhole(uint32_t most, std::vector<uint8_t>* out) {
  readPosition_ = restartPosition_;
  ov_pcm_seek(&decoder_, 0);
  try {
    out->reserve(std::min<uint32_t>(most, 1u << 20));
    while (out->size() < most) {
      int bitstream = 0;
      const size_t at = out->size();
      const auto want = static_cast<int>(std::min<size_t>(kStreamChunkBytes, most - at));
      out->resize(at + static_cast<size_t>(want));
      const long got = ov_read(&decoder_, reinterpret_cast<char*>(out->data() + at), want, 0, 2, 1, &bitstream);
      const bool refusedLink = got > 0 && bitstream >= playableLinks_;
      out->resize(at + static_cast<size_t>(refusedLink ? 0L : std::max(got, 0L)));
      if (got == OV_HOLE) continue;
      if (got <= 0 || refusedLink) break;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int OggStreamPlayer::DecodeAll(int entry) { return DecodeHead(entry, std::numeric_limits<uint32_t>::max(), nullptr); }

int OggStreamPlayer::DecodeHead(int entry, uint32_t headFrames, uint32_t* wholeBytes) {
  JoinFinishedThread();
  if (!decoderOpen_ || running_.load() || entry < 0 || entry >= kSoundEntryCount) return 0;
  if (channels_ > kMaxStreamChannels) return 0;
  // The header's total is only a claim: the buffer grows with what the
  // stream really holds, up to the limit of one sound.
  const uint64_t declared = static_cast<uint64_t>(totalSamples_) * static_cast<uint64_t>(channels_) * 2;
  const auto most = static_cast<uint32_t>(std::min<uint64_t>(declared, platform::kMaxSoundBufferBytes));
  const uint32_t frameBytes = static_cast<uint32_t>(channels_) * 2;
  // A sound too long to be held whole is decoded whole here, to be refused,
  // and so is one whose header claims far more than its file could hold:
  // its buffer is sized by what really decodes.
  constexpr uint64_t kMostPlausibleRatio = 64;
  const uint64_t headBytes = uint64_t{headFrames} * frameBytes;
  const bool headOnly = declared <= most && headBytes < most && declared <= image_.size() * kMostPlausibleRatio;
  const uint32_t first = headOnly ? static_cast<uint32_t>(headBytes) : most;
  std::vector<uint8_t> samples;
  if (!DecodeWhole(first, &samples)) {
    platform::LogError("out of memory decoding a sound of %u bytes", most);
    return 0;
  }
  if (!headOnly && declared > most && samples.size() == most) {
    const std::string why = "refused: decodes to more than the " + std::to_string(platform::kMaxSoundBufferBytes) +
                            " bytes (256 MiB) one sound may hold whole";
    if (name_.empty()) {
      platform::LogError("an Ogg sound: %s", why.c_str());
    } else {
      ReportRefusedSoundFile(name_, why);
    }
    return 0;
  }
  // The head ended early: the stream holds no more than it.
  const bool whole = !headOnly || samples.size() < first;
  // A stream that holds fewer samples than its header claims gets the
  // samples it holds, not a buffer of silence of the claimed length.
  const auto size = whole ? static_cast<uint32_t>(samples.size()) : most;
  const auto sampleCount = static_cast<int32_t>(size / frameBytes);
  SoundEntry& e = SoundTableEntry(entry);
  SetSoundEntryFormat(entry, MakePcmWaveFormat(static_cast<uint16_t>(channels_), static_cast<uint32_t>(rate_), 16),
                      size);
  e.wrapLength = sampleCount;
  e.wrapTarget = -1;
  e.wrapLimit = -1;
  e.loopStart = loopStart_.load();
  e.loopEnd = loopEnd_.load();
  if (!PrepareSoundBuffer(entry)) {
    e.flags &= ~kSoundStreamOutput;
    return 0;
  }
  e.flags |= kSoundStreamOutput;
  uint32_t offset = 0;
  const auto decoded = static_cast<uint32_t>(samples.size());
  while (offset < decoded) {
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(kStreamChunkBytes), decoded - offset);
    const uint32_t written = WriteSoundBuffer(entry, offset, samples.data() + offset, n);
    if (written == 0) break;
    offset += written;
  }
  if (wholeBytes != nullptr) *wholeBytes = size;
  return whole ? 1 : 2;
}

bool OggStreamPlayer::PieceReader::Open(FileBuffer image, uint32_t skip, uint32_t most) {
  decoder_ = std::make_unique<OggStreamPlayer>();
  if (!decoder_->OpenMemory(std::move(image)) || skip > most) {
    decoder_.reset();
    return false;
  }
  decoder_->readPosition_ = decoder_->restartPosition_;
  ov_pcm_seek(&decoder_->decoder_, 0);
  skip_ = skip;
  most_ = most;
  at_ = 0;
  return true;
}

bool OggStreamPlayer::PieceReader::Next(uint32_t pieceBytes, std::vector<uint8_t>* piece) {
  if (!decoder_) return false;
  std::array<uint8_t, kStreamChunkBytes> chunk;
  try {
    while (at_ < most_) {
      int bitstream = 0;
      const auto want = static_cast<int>(std::min<size_t>(chunk.size(), size_t{most_ - at_}));
      const long got = ov_read(&decoder_->decoder_, reinterpret_cast<char*>(chunk.data()), want, 0, 2, 1, &bitstream);
      if (got == OV_HOLE) continue;
      if (got <= 0 || bitstream >= decoder_->playableLinks_) break;
      const auto n = static_cast<uint32_t>(got);
      // Only what lies past the skipped head is kept.
      if (at_ + n > skip_) {
        const uint32_t from = at_ >= skip_ ? 0 : skip_ - at_;
        if (piece->empty()) piece->reserve(pieceBytes + kStreamChunkBytes);
        piece->insert(piece->end(), chunk.begin() + from, chunk.begin() + n);
      }
      at_ += n;
      if (piece->size() >= pieceBytes) return at_ < most_;
    }
  } catch (const std::bad_alloc&) {
  }
  decoder_.reset();
  return false;
}

// --- the pool ---

namespace {
std::array<std::unique_ptr<OggStreamPlayer>, kStreamPlayerPoolSize> g_pool;
}

void InitOggPlayerPool() {
  for (auto& slot : g_pool) slot.reset();
}

OggStreamPlayer* CreateOggPlayer() {
  for (size_t i = 0; i < g_pool.size(); ++i) {
    if (g_pool[i]) continue;
    g_pool[i] = std::make_unique<OggStreamPlayer>();
    g_pool[i]->SetPoolIndex(static_cast<int>(i));
    return g_pool[i].get();
  }
  return nullptr;
}

void DestroyOggPlayer(OggStreamPlayer* player) {
  for (auto& slot : g_pool) {
    if (slot.get() == player && player != nullptr) slot.reset();
  }
}

void DestroyAllOggPlayers() {
  for (auto& slot : g_pool) slot.reset();
}

}  // namespace emaki
