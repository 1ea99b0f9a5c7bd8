#include "services/pcm_channels.h"

#include <algorithm>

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
    bool ok = OpenStream(channel, oggPath) && DecodeStreamStatic(channel) > 0;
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
