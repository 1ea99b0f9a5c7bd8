#include "services/pcm_channels.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/ogg_stream_player.h"

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "movie/movie_slots.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/operand_cursor.h"
#include "script/register_file.h"
#include "services/sound_files.h"

namespace emaki {

namespace {

std::array<PcmChannel, kPcmChannelCount> g_channels;

bool ValidChannel(int channel) { return channel >= 0 && channel < kPcmChannelCount; }

PcmChannel& Channel(int channel) { return g_channels[static_cast<size_t>(channel)]; }

// --- the rest of an Ogg sound, decoded off the main thread ---

// An Ogg sound starts from its head, decoded here; one worker decodes the
// file again from its own copy and hands the rest over in pieces, which the
// tick writes into the entry. The rest belongs to the entry's buffer: a
// replay, a stop or a restore keeps it coming; another sound in the entry
// (a new buffer) or a new sound system ends it unwritten.
// The head is what starting needs: the mixer's next reads and a few frames
// until the next tick; the rest's first piece is short for the same reason.
constexpr uint32_t kHeadFrames = 4096;
constexpr uint32_t kFirstPieceBytes = 64u << 10;
// At most two pieces wait for each sound, so a rest is never held twice
// over and the worker moves on to the next sound meanwhile.
constexpr uint32_t kPieceBytes = 256u << 10;
constexpr size_t kMostWaitingPieces = 2;
// Once the sound plays this close to the end of what is written (half a
// second at 44100 Hz), the tick waits for more.
constexpr int32_t kWaitFrames = 22050;

struct RestDecode {
  // Fixed once queued.
  int channel = 0;
  int buffer = -1;  // the entry's buffer the rest belongs to
  uint32_t wholeBytes = 0;
  uint32_t frameBytes = 1;
  uint32_t headBytes = 0;
  // Main thread only.
  uint32_t written = 0;  // of the entry, head included
  // Under the worker's lock.
  std::deque<std::vector<uint8_t>> pieces;
  bool finished = false;
  bool cancelled = false;
  // The worker's only once queued.
  FileBuffer image;
  std::unique_ptr<OggStreamPlayer::PieceReader> reader;
};

// One thread for every pending rest, in the order the sounds were played:
// it decodes a piece of the first sound that has room for one, so a long
// sound never holds back the start of the next one's rest. It ends once no
// rest is left and starts again with the next.
class RestWorker {
 public:
  RestWorker() = default;
  RestWorker(const RestWorker&) = delete;
  RestWorker& operator=(const RestWorker&) = delete;
  ~RestWorker() { Stop(); }

  std::mutex lock;
  std::condition_variable came;  // a piece came or a rest finished

  // False when no thread can be had.
  bool Queue(std::shared_ptr<RestDecode> rest) {
    std::unique_lock guard(lock);
    // A worker that found nothing left to do has ended, or is ending.
    if (done_ && thread_.joinable()) thread_.join();
    if (!thread_.joinable()) {
      quit_ = false;
      done_ = false;
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        return false;
      }
    }
    queue_.push_back(std::move(rest));
    guard.unlock();
    wake_.notify_all();
    return true;
  }
  // Under `lock`: the rest is not wanted any more.
  void CancelLocked(RestDecode& rest) {
    rest.cancelled = true;
    rest.pieces.clear();
  }
  // After a piece was taken: the rest has room again.
  void Wake() { wake_.notify_all(); }
  void Stop() {
    {
      std::lock_guard guard(lock);
      quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    queue_.clear();
  }

 private:
  void Run() {
    std::unique_lock guard(lock);
    for (;;) {
      std::erase_if(queue_, [](const std::shared_ptr<RestDecode>& r) { return r->cancelled || r->finished; });
      // Nothing left: the thread ends rather than wait through the game.
      if (quit_ || queue_.empty()) {
        done_ = true;
        return;
      }
      auto next = std::find_if(queue_.begin(), queue_.end(), [](const std::shared_ptr<RestDecode>& r) {
        return r->pieces.size() < kMostWaitingPieces;
      });
      if (next == queue_.end()) {
        wake_.wait(guard);
        continue;
      }
      std::shared_ptr<RestDecode> rest = *next;
      guard.unlock();
      bool more = true;
      uint32_t pieceBytes = kPieceBytes;
      if (!rest->reader) {
        rest->reader = std::make_unique<OggStreamPlayer::PieceReader>();
        more = rest->reader->Open(std::move(rest->image), rest->headBytes, rest->wholeBytes);
        rest->image = FileBuffer();
        pieceBytes = kFirstPieceBytes;
      }
      std::vector<uint8_t> piece;
      if (more) more = rest->reader->Next(pieceBytes, &piece);
      if (!more) rest->reader.reset();
      guard.lock();
      if (!rest->cancelled) {
        if (!piece.empty()) rest->pieces.push_back(std::move(piece));
        rest->finished = !more;
      }
      came.notify_all();
    }
  }

  std::condition_variable wake_;
  std::deque<std::shared_ptr<RestDecode>> queue_;
  std::thread thread_;
  bool quit_ = false;
  bool done_ = false;
};

RestWorker& Worker() {
  static RestWorker worker;
  return worker;
}

// Main thread: the rests still to be written, in play order.
std::vector<std::shared_ptr<RestDecode>> g_rests;

bool RestStillWanted(const RestDecode& rest) {
  const SoundEntry& e = SoundTableEntry(rest.channel);
  return e.buffer == rest.buffer && e.dataSize == rest.wholeBytes;
}

// Ends every rest whose buffer is gone from its entry.
void DropUnwantedRests() {
  if (g_rests.empty()) return;
  std::lock_guard guard(Worker().lock);
  std::erase_if(g_rests, [](const std::shared_ptr<RestDecode>& rest) {
    if (RestStillWanted(*rest)) return false;
    Worker().CancelLocked(*rest);
    platform::SetSoundBufferReady(rest->buffer, UINT32_MAX);
    return true;
  });
}

void StartRestDecode(int channel, const OggStreamPlayer& player, uint32_t headBytes, uint32_t wholeBytes) {
  DropUnwantedRests();
  auto rest = std::make_shared<RestDecode>();
  rest->channel = channel;
  rest->buffer = SoundTableEntry(channel).buffer;
  rest->wholeBytes = wholeBytes;
  rest->headBytes = headBytes;
  rest->written = headBytes;
  platform::SetSoundBufferReady(rest->buffer, headBytes);
  rest->frameBytes = std::max<uint32_t>(SoundTableEntry(channel).format.blockAlign, 1);
  rest->image = player.Image();
  if (!Worker().Queue(rest)) {
    // No thread to be had: the rest is decoded here, whole.
    OggStreamPlayer::PieceReader reader;
    if (reader.Open(std::move(rest->image), headBytes, wholeBytes)) {
      std::vector<uint8_t> piece;
      while (reader.Next(wholeBytes, &piece)) {
      }
      if (!piece.empty()) rest->pieces.push_back(std::move(piece));
    }
    rest->finished = true;
  }
  g_rests.push_back(std::move(rest));
}

void WritePiece(RestDecode& rest, const std::vector<uint8_t>& piece) {
  const uint32_t end = std::min<uint32_t>(rest.wholeBytes, rest.written + static_cast<uint32_t>(piece.size()));
  const uint32_t start = rest.written;
  while (rest.written < end) {
    const uint32_t n =
        WriteSoundBuffer(rest.channel, rest.written, piece.data() + (rest.written - start), end - rest.written);
    if (n == 0) break;
    rest.written += n;
  }
  rest.written = end;
  platform::SetSoundBufferReady(rest.buffer, rest.written);
}

// Whether the sound plays so close to the end of what is written that the
// next piece must be there by the next look.
bool NearlyPlayedOut(const RestDecode& rest) {
  const int32_t at = DSLgetPos(rest.channel);
  if (at < 0) return false;
  return static_cast<int64_t>(at) + kWaitFrames >= static_cast<int64_t>(rest.written / rest.frameBytes);
}

// Writes what has come; true once the whole rest is written.
bool TakePieces(RestDecode& rest, bool waitForAll) {
  RestWorker& worker = Worker();
  for (;;) {
    std::deque<std::vector<uint8_t>> came;
    bool finished = false;
    {
      std::unique_lock guard(worker.lock);
      const bool mustWait = waitForAll || NearlyPlayedOut(rest);
      if (mustWait) worker.came.wait(guard, [&rest] { return rest.finished || !rest.pieces.empty(); });
      came.swap(rest.pieces);
      finished = rest.finished;
    }
    if (!came.empty()) worker.Wake();
    for (const std::vector<uint8_t>& piece : came) WritePiece(rest, piece);
    if (finished) {
      platform::SetSoundBufferReady(rest.buffer, UINT32_MAX);
      // A stream that holds fewer samples than its header claimed: what it
      // holds plays, silence after it.
      if (rest.written < rest.wholeBytes) {
        SoundTableEntry(rest.channel).wrapLength = static_cast<int32_t>(rest.written / rest.frameBytes);
      }
      return true;
    }
    if (came.empty() || !(waitForAll || NearlyPlayedOut(rest))) return false;
  }
}

enum class StageMode { kPlay, kLoad, kPlayLoaded };

// The lookup, the format stages from Ogg down to CD audio, and the record.
int RunStages(StageMode mode, std::string_view name, int channel, int loopStart, int loopEnd, int left, int right) {
  if (!ValidChannel(channel)) return 0;
  const SoundClass soundClass = PcmSoundClass(name);
  const int level = FormatLevels()[soundClass];
  std::string path;
  int format = FindSoundFile(name, level, soundClass, &path);
  if (format == kFormatNone) return 0;
  const std::string found = path;
  const EffectiveVolume volume = EffectiveVolumes(soundClass, left, right);
  const bool plays = mode != StageMode::kLoad;
  // LoadPcm already decoded the Ogg file into the entry.
  if (mode == StageMode::kPlayLoaded && format == kFormatOgg && level >= kFormatOgg) format = kFormatWave;
  FormatStages stages;
  // An Ogg sound is decoded whole into the entry and recorded as a buffer.
  stages.ogg = [&](const std::string& oggPath) {
    StopPcm(channel);
    bool ok = OpenStream(channel, oggPath);
    OggStreamPlayer* player = ok ? StreamChannelPlayer(channel) : nullptr;
    if (ok && mode == StageMode::kPlay && player != nullptr) {
      uint32_t whole = 0;
      const int decoded = player->DecodeHead(channel, kHeadFrames, &whole);
      if (decoded == 2) {
        const uint32_t head = kHeadFrames * std::max<uint32_t>(SoundTableEntry(channel).format.blockAlign, 1);
        StartRestDecode(channel, *player, head, whole);
      }
      ok = decoded > 0;
    } else {
      ok = ok && DecodeStreamStatic(channel) > 0;
    }
    CloseStream(channel);
    if (ok && plays) {
      ApplyBufferVolume(channel, volume);
      ok = DSLplay(channel, loopStart >= 0);
    }
    return ok ? kFormatWave : kFormatNone;
  };
  stages.wave = [&](const std::string& wavePath) {
    StopPcm(channel);
    bool ok = mode == StageMode::kPlayLoaded || LoadStageWave(channel, wavePath, found, soundClass);
    if (ok && plays) {
      PrepareEntryForPlay(channel, loopStart, loopEnd);
      ApplyBufferVolume(channel, volume);
      ok = DSLplay(channel, loopStart >= 0);
    }
    return ok ? kFormatWave : kFormatNone;
  };
  stages.silence = [channel] { StopPcm(channel); };
  format = RunFormatStages(level, format, &path, stages);
  PcmChannel& record = Channel(channel);
  record.name = path.substr(0, kPcmNameSize - 1);
  record.format = format;
  PcmParams& params = record.params[static_cast<size_t>(format)];
  if (plays) {
    params = {channel, loopStart, loopEnd, left, right};
  } else {
    params.channel = channel;
  }
  return format;
}

// --- the commands ---

std::string FetchName(OperandCursor* cursor) { return FetchText(cursor, kNameBufferSize); }

void PcmPlayCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string name = FetchName(cursor);
  const int32_t loopStart = FetchIntOr(cursor, 0);
  const int32_t loopEnd = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  PlayPcm(name, channel, loopStart, loopEnd, left, right);
}

void PcmLoadCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  LoadPcm(FetchName(cursor), channel);
}

void PcmLPlayCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string name = FetchName(cursor);
  const int32_t loopStart = FetchIntOr(cursor, 0);
  const int32_t loopEnd = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  PlayLoadedPcm(name, channel, loopStart, loopEnd, left, right);
}

void PcmGetPosCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t channel = FetchIntOr(cursor, 0);
  const int32_t reg = FetchIntOr(cursor, -1);
  if (!ValidChannel(channel)) return;
  switch (Channel(channel).format) {
    case kFormatNone: SetRegister(reg, -1); break;
    case kFormatWave: SetRegister(reg, DSLgetPos(channel)); break;
    case kFormatOgg: SetRegister(reg, GetStreamPos(channel)); break;
    default: break;  // MIDI and CD audio have no position
  }
}

// The channel records stay; the sound entries behind them are emptied.
void SndInitCommand(OperandCursor* /*cursor*/) {
  if (ReplayGateClosed()) return;
  DropPendingPcmDecodes();
  MovieShutdown();
  ShutdownStreamPlayers();
  DSLrelease();
  DSLcreate(SoundWindow(), kPrimary44100Stereo16);
  InitStreamPlayers();
  MovieInit();
}

}  // namespace

const PcmChannel* PcmChannelRecord(int channel) { return ValidChannel(channel) ? &Channel(channel) : nullptr; }

void ResetPcmChannels() {
  FinishPcmDecodes();
  g_channels = {};
  ResetMissingSoundReports();
}

int PlayPcm(std::string_view name, int channel, int loopStart, int loopEnd, int left, int right) {
  return RunStages(StageMode::kPlay, name, channel, loopStart, loopEnd, left, right);
}

int LoadPcm(std::string_view name, int channel) { return RunStages(StageMode::kLoad, name, channel, 0, 0, 0, 0); }

int PlayLoadedPcm(std::string_view name, int channel, int loopStart, int loopEnd, int left, int right) {
  return RunStages(StageMode::kPlayLoaded, name, channel, loopStart, loopEnd, left, right);
}

int StopPcm(int channel) {
  if (!ValidChannel(channel)) return 0;
  PcmChannel& record = Channel(channel);
  const int old = record.format;
  if (old == kFormatOgg) StopStream(channel);
  if (old == kFormatWave) DSLstop(channel);  // rewinds; the samples stay for PlayLoadedPcm
  const bool sounding = old == kFormatOgg || old == kFormatWave;
  record.name.clear();
  record.format = kFormatNone;
  record.params[sounding ? static_cast<size_t>(old) : 0] = PcmParams{};
  return sounding ? old : 0;
}

void HandOverDecodedPcm(bool waitForAll) {
  DropUnwantedRests();
  std::erase_if(g_rests,
                [waitForAll](const std::shared_ptr<RestDecode>& rest) { return TakePieces(*rest, waitForAll); });
}

void DropPendingPcmDecodes() {
  std::lock_guard guard(Worker().lock);
  for (const std::shared_ptr<RestDecode>& rest : g_rests) {
    Worker().CancelLocked(*rest);
    platform::SetSoundBufferReady(rest->buffer, UINT32_MAX);
  }
  g_rests.clear();
}

int PendingPcmDecodes() { return static_cast<int>(g_rests.size()); }

void FinishPcmDecodes() {
  DropPendingPcmDecodes();
  Worker().Stop();
}

int SetPcmVolume(int channel, int32_t left, int32_t right, uint32_t flags, SoundClass masters) {
  if (!ValidChannel(channel)) return 0;
  PcmChannel& record = Channel(channel);
  PcmParams& stored = record.params[static_cast<size_t>(record.format)];
  if ((flags & 0xF) == kPcmVolumeRelative) {
    left = ScalePercent(left, stored.left);
    right = ScalePercent(right, stored.right);
  }
  const EffectiveVolume volume = EffectiveVolumes(masters, left, right);
  if (record.format == kFormatWave) ApplyBufferVolume(channel, volume);
  if (record.format == kFormatOgg) ApplyStreamVolume(channel, volume);
  if ((flags & kPcmVolumeStore) != 0) {
    stored.left = left;
    stored.right = right;
  }
  return 1;
}

void PlayPcmForMessage(const char* name, int32_t channel, int32_t loopStart, int32_t loopEnd, int32_t left,
                       int32_t right) {
  const ScriptSoundRequest asked;  // a voice the message text names
  PlayPcm(name == nullptr ? "" : name, channel, loopStart, loopEnd, left, right);
}

void StopPcmForMessage(int32_t channel) { StopPcm(channel); }

void BindPcmCommands() {
  BindRunHandler("SndInit", SndInitCommand);
  BindRunHandler("PcmPlay", PcmPlayCommand);
  BindRunHandler("PcmLoad", PcmLoadCommand);
  BindRunHandler("PcmLPlay", PcmLPlayCommand);
  BindRunHandler("PcmGetPos", PcmGetPosCommand);
}

}  // namespace emaki
