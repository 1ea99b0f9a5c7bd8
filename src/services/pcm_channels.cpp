#include "services/pcm_channels.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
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
// the file again, whole, from its own copy, and the tick writes the rest
// into the entry. A change of the channel since (another sound, a stop, a
// reset) leaves the result unused.
constexpr uint32_t kHeadFrames = 44100;
// Once this close to the head's end the tick waits for the rest.
constexpr int32_t kWaitFrames = 33075;

struct TailDecode {
  int channel = 0;
  uint64_t request = 0;
  int buffer = -1;          // the entry's buffer, which a direct change replaces
  uint32_t headBytes = 0;   // on the entry already
  uint32_t wholeBytes = 0;  // the entry's size
  uint32_t frameBytes = 1;
  std::future<std::vector<uint8_t>> rest;
  std::thread thread;

  TailDecode() = default;
  TailDecode(const TailDecode&) = delete;
  TailDecode& operator=(const TailDecode&) = delete;
  ~TailDecode() {
    if (thread.joinable()) thread.join();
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
  tail->headBytes = headBytes;
  tail->wholeBytes = wholeBytes;
  tail->frameBytes = std::max<uint32_t>(SoundTableEntry(channel).format.blockAlign, 1);
  // The rest's memory is taken here, once: the thread only fills it, and
  // the main thread, which frees it, gets it back for what comes next.
  std::vector<uint8_t> rest;
  try {
    rest.reserve(wholeBytes - headBytes);
  } catch (const std::bad_alloc&) {
    platform::LogError("out of memory decoding a sound of %u bytes", wholeBytes);
    return;
  }
  std::packaged_task<std::vector<uint8_t>(FileBuffer, uint32_t, uint32_t, std::vector<uint8_t>)> task(
      [](FileBuffer image, uint32_t skip, uint32_t most, std::vector<uint8_t> samples) {
        if (!OggStreamPlayer::DecodeImage(std::move(image), skip, most, &samples)) samples.clear();
        return samples;
      });
  tail->rest = task.get_future();
  try {
    tail->thread = std::thread(std::move(task), player.Image(), headBytes, wholeBytes, std::move(rest));
  } catch (const std::system_error&) {
    // No thread to be had: the rest is decoded here.
    std::vector<uint8_t> samples;
    if (!OggStreamPlayer::DecodeImage(player.Image(), headBytes, wholeBytes, &samples)) samples.clear();
    std::promise<std::vector<uint8_t>> done;
    done.set_value(std::move(samples));
    tail->rest = done.get_future();
  }
  g_tails.push_back(std::move(tail));
}

// `rest` holds the samples from the head's end on.
void WriteTail(const TailDecode& tail, const std::vector<uint8_t>& rest) {
  const uint32_t end = std::min<uint32_t>(tail.wholeBytes, tail.headBytes + static_cast<uint32_t>(rest.size()));
  uint32_t offset = tail.headBytes;
  while (offset < end) {
    const uint32_t written =
        WriteSoundBuffer(tail.channel, offset, rest.data() + (offset - tail.headBytes), end - offset);
    if (written == 0) break;
    offset += written;
  }
  // A stream that holds fewer samples than its header claimed: what it
  // holds plays, silence after it.
  if (end < tail.wholeBytes) SoundTableEntry(tail.channel).wrapLength = static_cast<int32_t>(end / tail.frameBytes);
}

// Whether the sound has played so far into its head that the rest must be
// there by the next look.
bool HeadNearlyPlayed(const TailDecode& tail) {
  const int32_t at = DSLgetPos(tail.channel);
  if (at < 0) return false;
  return static_cast<int64_t>(at) + kWaitFrames >= static_cast<int64_t>(tail.headBytes / tail.frameBytes);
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
    const bool wanted = TailStillWanted(tail);
    const bool ready = tail.rest.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!ready && !(wanted && (waitForAll || HeadNearlyPlayed(tail)))) {
      ++i;
      continue;
    }
    const std::vector<uint8_t> samples = tail.rest.get();
    if (tail.thread.joinable()) tail.thread.join();
    if (wanted) WriteTail(tail, samples);
    g_tails.erase(g_tails.begin() + static_cast<std::ptrdiff_t>(i));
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
