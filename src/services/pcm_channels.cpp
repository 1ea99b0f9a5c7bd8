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

// An Ogg sound starts from its first second, decoded here; a thread decodes
// the file again from its own copy and hands the rest over in pieces, which
// the tick writes into the entry. A change of the channel since (another
// sound, a stop, a reset) stops the thread and leaves the rest unwritten.
constexpr uint32_t kHeadFrames = 44100;
// The thread keeps at most two pieces waiting, so a sound's rest is never
// held twice over.
constexpr uint32_t kPieceBytes = 256u << 10;
constexpr size_t kMostWaitingPieces = 2;
// Once the sound plays this close to the end of what is written, the tick
// waits for more.
constexpr int32_t kWaitFrames = 33075;

struct TailDecode {
  int channel = 0;
  uint64_t request = 0;
  int buffer = -1;          // the entry's buffer, which a direct change replaces
  uint32_t wholeBytes = 0;  // the entry's size
  uint32_t frameBytes = 1;
  uint32_t written = 0;  // of the entry, head included; main thread only
  // Shared with the thread.
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> pieces;
  bool finished = false;
  bool cancelled = false;
  std::thread thread;

  TailDecode() = default;
  TailDecode(const TailDecode&) = delete;
  TailDecode& operator=(const TailDecode&) = delete;
  ~TailDecode() {
    Cancel();
    if (thread.joinable()) thread.join();
  }
  void Cancel() {
    {
      std::lock_guard guard(lock);
      cancelled = true;
    }
    changed.notify_all();
  }
  // The thread's side: false once the piece is not wanted any more.
  bool Give(std::vector<uint8_t>&& piece) {
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return cancelled || pieces.size() < kMostWaitingPieces; });
    if (cancelled) return false;
    pieces.push_back(std::move(piece));
    guard.unlock();
    changed.notify_all();
    return true;
  }
  void Finish() {
    {
      std::lock_guard guard(lock);
      finished = true;
    }
    changed.notify_all();
  }
};

std::array<uint64_t, kPcmChannelCount> g_requests{};
std::vector<std::unique_ptr<TailDecode>> g_tails;

// A new request or a direct change of the channel: what is pending for it
// is not written.
void ForgetPendingTail(int channel) { ++g_requests[static_cast<size_t>(channel)]; }

bool TailStillWanted(const TailDecode& tail) {
  if (tail.request != g_requests[static_cast<size_t>(tail.channel)]) return false;
  const SoundEntry& e = SoundTableEntry(tail.channel);
  return e.buffer == tail.buffer && e.dataSize == tail.wholeBytes;
}

void StartTailDecode(int channel, const OggStreamPlayer& player, uint32_t headBytes, uint32_t wholeBytes) {
  auto tail = std::make_unique<TailDecode>();
  tail->channel = channel;
  tail->request = g_requests[static_cast<size_t>(channel)];
  tail->buffer = SoundTableEntry(channel).buffer;
  tail->wholeBytes = wholeBytes;
  tail->written = headBytes;
  tail->frameBytes = std::max<uint32_t>(SoundTableEntry(channel).format.blockAlign, 1);
  TailDecode* shared = tail.get();
  try {
    tail->thread = std::thread(
        [shared](FileBuffer image, uint32_t skip, uint32_t most) {
          OggStreamPlayer::DecodeImagePieces(
              std::move(image), skip, most, kPieceBytes,
              [shared](std::vector<uint8_t>&& piece) { return shared->Give(std::move(piece)); });
          shared->Finish();
        },
        player.Image(), headBytes, wholeBytes);
  } catch (const std::system_error&) {
    // No thread to be had: the rest is decoded here, whole.
    OggStreamPlayer::DecodeImagePieces(player.Image(), headBytes, wholeBytes, wholeBytes,
                                       [shared](std::vector<uint8_t>&& piece) {
                                         shared->pieces.push_back(std::move(piece));
                                         return true;
                                       });
    shared->finished = true;
  }
  g_tails.push_back(std::move(tail));
}

void WritePiece(TailDecode& tail, const std::vector<uint8_t>& piece) {
  const uint32_t end = std::min<uint32_t>(tail.wholeBytes, tail.written + static_cast<uint32_t>(piece.size()));
  const uint32_t start = tail.written;
  while (tail.written < end) {
    const uint32_t n =
        WriteSoundBuffer(tail.channel, tail.written, piece.data() + (tail.written - start), end - tail.written);
    if (n == 0) break;
    tail.written += n;
  }
  tail.written = end;
}

// Whether the sound plays so close to the end of what is written that the
// next piece must be there by the next look.
bool NearlyPlayedOut(const TailDecode& tail) {
  const int32_t at = DSLgetPos(tail.channel);
  if (at < 0) return false;
  return static_cast<int64_t>(at) + kWaitFrames >= static_cast<int64_t>(tail.written / tail.frameBytes);
}

// Writes what has come; true once the whole rest is written.
bool TakePieces(TailDecode& tail, bool waitForAll) {
  for (;;) {
    std::deque<std::vector<uint8_t>> came;
    bool finished = false;
    {
      std::unique_lock guard(tail.lock);
      const bool mustWait = waitForAll || NearlyPlayedOut(tail);
      if (mustWait) tail.changed.wait(guard, [&tail] { return tail.finished || !tail.pieces.empty(); });
      came.swap(tail.pieces);
      finished = tail.finished;
    }
    tail.changed.notify_all();
    for (const std::vector<uint8_t>& piece : came) WritePiece(tail, piece);
    if (finished) {
      // A stream that holds fewer samples than its header claimed: what it
      // holds plays, silence after it.
      if (tail.written < tail.wholeBytes) {
        SoundTableEntry(tail.channel).wrapLength = static_cast<int32_t>(tail.written / tail.frameBytes);
      }
      return true;
    }
    if (came.empty() || !(waitForAll || NearlyPlayedOut(tail))) return false;
  }
}

enum class StageMode { kPlay, kLoad, kPlayLoaded };

// The lookup, the format stages from Ogg down to CD audio, and the record.
int RunStages(StageMode mode, std::string_view name, int channel, int loopStart, int loopEnd, int left, int right) {
  if (!ValidChannel(channel)) return 0;
  ForgetPendingTail(channel);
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
        StartTailDecode(channel, *player, head, whole);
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
  ForgetPendingTail(channel);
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
  for (size_t i = 0; i < g_tails.size();) {
    TailDecode& tail = *g_tails[i];
    bool done = false;
    if (TailStillWanted(tail)) {
      done = TakePieces(tail, waitForAll);
    } else {
      tail.Cancel();
      std::lock_guard guard(tail.lock);
      done = tail.finished;
    }
    if (done) {
      g_tails.erase(g_tails.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Their threads end by themselves; the next hand-over takes them in.
void DropPendingPcmDecodes() {
  for (uint64_t& request : g_requests) ++request;
}

int PendingPcmDecodes() { return static_cast<int>(g_tails.size()); }

void FinishPcmDecodes() {
  DropPendingPcmDecodes();
  g_tails.clear();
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
