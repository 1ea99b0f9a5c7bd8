/*
 * Starts, stops, records and re-levels the one current music, and applies the master volumes and
 * format levels that scripts set. Loading and playing both go through RunStages, which finds the
 * file, runs the format stages and then writes g_music, the working record, and g_memo, the
 * registered music's id and settings. Volume, position and restart code reads g_music back, so its
 * path, format and parameter records must change together. StopBgm clears the record and the memo,
 * and runs inside the stages before a new sound starts. SetSoundConfig compares old and new levels
 * to decide what to restart.
 */
#include "services/music_channel.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/operand_cursor.h"
#include "script/register_file.h"
#include "services/file_registry.h"
#include "services/sound_files.h"

namespace emaki {

namespace {

// The looping sound: its name from register 40 (ending before register 45),
// then channel, loop start, loop end, left and right.
constexpr int kLoopNameRegister = 40;
// Registers 40 to 44 at 4 bytes each make 20 bytes. A name that fills them has no terminator, so
// its length must be bounded by this.
constexpr size_t kLoopNameBytes = 5 * 4;
constexpr int kLoopChannelRegister = 45;

// An empty path means no music. The format can be kFormatNone while the path is still set, after a
// restart that found nothing to play.
MusicChannel g_music;
// An id of 0 means that no registered music is remembered.
MusicMemo g_memo;
// When null, RegisteredMusicId asks the file registry directly.
int32_t (*g_registrySearch)(std::string_view name) = nullptr;

bool ValidChannel(int channel) { return channel >= 0 && channel < kPcmChannelCount; }

// Which record this is depends on the format word, so set g_music.format first when writing a new
// record, and copy the old one before changing the format.
PcmParams& CurrentParams() { return g_music.params[static_cast<size_t>(g_music.format)]; }

// Only the stream or buffer sounds; which one the stored path's extension
// tells, and its level's record the channel.
void StopMusicOutput() {
  // Reads both the path and the parameter records, so it has to run before either is cleared or
  // replaced. Other extensions have nothing to stop here.
  switch (FormatOfExtension(g_music.path)) {
    case kFormatOgg: StopStream(g_music.params[kFormatOgg].channel); break;
    case kFormatWave: DSLstop(g_music.params[kFormatWave].channel); break;
    default: break;
  }
}

// kPlay opens and starts the sound, kLoad only opens it, and kPlayLoaded starts what an earlier
// load left on the channel.
enum class StageMode { kPlay, kLoad, kPlayLoaded };

// A music played once stops sounding at its end but keeps its record; a
// stream's end is its last sample heard, not the silence it ends with.
bool StillSounding(int format, int channel) {
  if (format == kFormatOgg) return StreamSounding(channel);
  uint32_t flags = 0;
  // A failed status query counts as not sounding, so the music is started again rather than left
  // silent.
  return DSLgetStatus(channel, &flags) && (flags & kSoundPlaying) != 0;
}

// The lookup, the format stages from Ogg down to CD audio, and the record.
int RunStages(StageMode mode, std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left,
              int32_t right) {
  // A bad channel or a file that is not found returns before any stage runs, so the current music
  // and its records stay as they were.
  if (!ValidChannel(channel)) return 0;
  const int level = FormatLevels()[kSoundClassMusic];
  std::string path;
  int format = FindSoundFile(name, level, kSoundClassMusic, &path);
  if (format == kFormatNone) return 0;
  // The stages are given path by pointer and may change it; this copy keeps the name as the lookup
  // returned it.
  const std::string found = path;
  // The id is looked up without the extension, so it holds for whichever format ends up playing.
  const int32_t id = RegisteredMusicId(path);
  const EffectiveVolume volume = EffectiveVolumes(kSoundClassMusic, left, right);
  // The same file on the same channel keeps running; another channel moves
  // it, or StopBgm would later stop the wrong one. One that ended by itself
  // plays again from its start.
  auto alreadyCurrent = [&](int stage) {
    // Only kPlay can skip the work; a load or a play of loaded music always goes through the stop
    // below.
    return mode == StageMode::kPlay && g_music.format == stage && EqualsNoCase(g_music.path, path) &&
           CurrentParams().channel == channel && StillSounding(stage, channel);
  };
  FormatStages stages;
  stages.ogg = [&](const std::string& oggPath) {
    if (alreadyCurrent(kFormatOgg)) return kFormatOgg;
    // This empties g_music and g_memo, so nothing after it may count on the previous music's
    // values; they are written anew once the stages are done.
    StopBgm(channel);
    bool ok = mode == StageMode::kPlayLoaded || OpenStream(channel, oggPath);
    if (ok && mode != StageMode::kLoad)
      ok = PlayStream(channel, oggPath, loopStart, loopEnd, volume.left, volume.right);
    // A stream opened here is closed when it fails to open or start. One that an earlier load
    // opened is left open.
    if (!ok && mode != StageMode::kPlayLoaded) CloseStream(channel);
    return ok ? kFormatOgg : kFormatNone;
  };
  stages.wave = [&](const std::string& wavePath) {
    if (alreadyCurrent(kFormatWave)) return kFormatWave;
    StopBgm(channel);
    bool ok = mode == StageMode::kPlayLoaded || LoadStageWave(channel, wavePath, found, kSoundClassMusic);
    if (ok && mode != StageMode::kLoad) {
      PrepareEntryForPlay(channel, loopStart, loopEnd);
      ApplyBufferVolume(channel, volume);
      // The second argument is true for a loop start of 0 or more and false for a negative one,
      // such as -1.
      ok = DSLplay(channel, loopStart >= 0);
    }
    return ok ? kFormatWave : kFormatNone;
  };
  stages.silence = [channel] { StopBgm(channel); };
  // The result replaces the format found by the lookup, and path may have changed with it; the
  // record below takes both as they came out.
  format = RunFormatStages(level, format, &path, stages);
  // A longer path is cut to one character less than kMusicPathSize.
  g_music.path = path.substr(0, kMusicPathSize - 1);
  g_music.format = format;
  // Taken after the format is set, so it is the record of the format that was just chosen.
  PcmParams& params = CurrentParams();
  if (mode == StageMode::kLoad) {
    // A load knows no loop points or volumes yet, so only the channel is written.
    params.channel = channel;
  } else {
    params = {channel, loopStart, loopEnd, left, right};
  }
  // Music outside the registry empties the memo, so that it cannot go on naming the music before
  // it.
  if (id == 0) {
    g_memo = {};
  } else if (mode == StageMode::kLoad) {
    g_memo.id = id;
    g_memo.format = format;
    g_memo.channel = channel;
  } else {
    g_memo = {id, format, channel, loopStart, loopEnd, left, right};
  }
  return format;
}

// Sends the stored volumes out again under changed masters, for the sounds of one class.
void ReapplyPcmMasters(SoundClass soundClass) {
  for (int n = 0; n < kPcmChannelCount; ++n) {
    const PcmChannel& record = *PcmChannelRecord(n);
    // The music's channel is skipped because SetBgmMasterVolume looks after it.
    if (record.name.empty() || n == MusicCurrentChannel() || PcmSoundClass(record.name) != soundClass) continue;
    // 100 percent relative keeps each sound's own level: a stored 80 stays 80 and only the master
    // differs.
    SetPcmVolume(n, 100, 100, kPcmVolumeRelative, soundClass);
  }
}

// The ambient sound is a PCM sound, decoded whole even from Ogg, so it is
// stopped through its channel's record rather than by its name's extension.
void RestartLoopingSound() {
  const char* text = RegisterText(kLoopNameRegister);
  // Bounded to the name registers, so a full-length name does not run on into the channel
  // register.
  const std::string name(text, strnlen(text, kLoopNameBytes));
  if (name.empty()) return;
  const int channel = GetRegister(kLoopChannelRegister);
  StopPcm(channel);
  // Tested after the stop, so turning effects off silences the sound that is looping.
  if (FormatLevels()[kSoundClassEffect] == kFormatNone) return;
  PlayPcm(name, channel, GetRegister(kLoopChannelRegister + 1), GetRegister(kLoopChannelRegister + 2),
          GetRegister(kLoopChannelRegister + 3), GetRegister(kLoopChannelRegister + 4));
}

// The current music again in the best format the new level allows. The
// format word follows what now sounds, so the volume and position commands
// act on it; its parameter record is copied to that level, where StopBgm and
// the next restart look for the channel. The memo keeps its values.
void RestartMusic() {
  if (g_music.path.empty()) return;
  // StopBgm would not do here: it clears the path and the parameters that the restart still needs.
  StopMusicOutput();
  const int level = std::min(FormatLevels()[kSoundClassMusic], kFormatOgg);
  // A copy, because CurrentParams follows the format word, which changes at the end.
  const PcmParams params = CurrentParams();
  const EffectiveVolume volume = EffectiveVolumes(kSoundClassMusic, params.left, params.right);
  const int channel = params.channel;
  std::string path = g_music.path;
  int32_t found = kFormatNone;
  if (level >= kFormatOgg) {
    ReplaceExtension(path, "ogg");
    if (StreamFileExists(path)) found = kFormatOgg;
  }
  // With the level at kFormatWave and the path bgm01.ogg, the Ogg test is skipped and bgm01.WAV is
  // looked for. With the level at kFormatOgg, WAV is the second choice.
  if (found == kFormatNone && level >= kFormatWave) {
    ReplaceExtension(path, "WAV");
    if (FileExists(path, true, true)) found = kFormatWave;
  }
  if (found == kFormatNone) {
    ReplaceExtension(path, "");
    // Logged only when some format was allowed; with music turned off, finding nothing is the
    // expected result.
    if (level > kFormatNone) platform::DebugLog(platform::kLogMusic, "Sound Load Error:[%s]\n", path.c_str());
  }
  FormatStages stages;
  stages.ogg = [&](const std::string& oggPath) {
    const bool ok = OpenStream(channel, oggPath) &&
                    PlayStream(channel, oggPath, params.loopStart, params.loopEnd, volume.left, volume.right);
    // Covers a failed open as well as a failed start, so no half-open stream stays on the channel.
    if (!ok) CloseStream(channel);
    return ok ? kFormatOgg : kFormatNone;
  };
  stages.wave = [&](const std::string& wavePath) {
    if (!FileExists(wavePath, true, true) || !DSLloadTable(channel, wavePath)) return kFormatNone;
    PrepareEntryForPlay(channel, params.loopStart, params.loopEnd);
    ApplyBufferVolume(channel, volume);
    return DSLplay(channel, 1) ? kFormatWave : kFormatNone;
  };
  // A restart that sounds in neither format ends with an empty extension.
  const int32_t sounding = RunFormatStages(found, found, &path, stages);
  if (sounding == kFormatNone) ReplaceExtension(path, "");
  // When nothing sounds, the parameters go to the kFormatNone record. The path stays set too, so a
  // later rise of the level can restart the music with the same channel, loop and volumes.
  g_music.params[static_cast<size_t>(sounding)] = params;
  g_music.format = sounding;
  g_music.path = path.substr(0, kMusicPathSize - 1);
}

// --- the commands ---

std::string FetchName(OperandCursor* cursor) { return FetchText(cursor, kNameBufferSize); }

void MLoadCommand(OperandCursor* cursor) {
  // The music commands test the gate before fetching any operand, unlike most of the input
  // commands.
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string name = FetchName(cursor);
  const int32_t loopStart = FetchIntOr(cursor, -2);
  const int32_t loopEnd = FetchIntOr(cursor, -2);
  // LoadBgm takes no loop points, so they are handed to the stream afterwards, and only when the
  // load ended as Ogg; for other formats the two operands have no effect.
  if (LoadBgm(name, channel) == kFormatOgg) SetStreamLoop(channel, loopStart, loopEnd);
}

void MLPlayCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string name = FetchName(cursor);
  const int32_t loopStart = FetchIntOr(cursor, 0);
  const int32_t loopEnd = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  // Counts on the sound already being on this channel from MLoad, since this mode opens nothing.
  PlayLoadedBgm(name, channel, loopStart, loopEnd, left, right);
}

void MPlayCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const ScriptSoundRequest asked;
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string name = FetchName(cursor);
  const int32_t loopStart = FetchIntOr(cursor, 0);
  const int32_t loopEnd = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  PlayBgm(name, channel, loopStart, loopEnd, left, right);
}

void MStopCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  // The operand does not choose what stops: StopBgm ends the current music whatever channel is
  // given.
  StopBgm(FetchIntOr(cursor, 0));
}

void MVolCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t channel = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  const int32_t flags = FetchIntOr(cursor, 0);
  SetBgmVolume(channel, left, right, static_cast<uint32_t>(flags));
}

void MGetPosCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t channel = FetchIntOr(cursor, 0);
  const int32_t reg = FetchIntOr(cursor, -1);
  // The stored format decides how to ask, but the channel is the script's. With no format the
  // register gets -1; with a channel out of range it is left unchanged.
  switch (g_music.format) {
    case kFormatNone: SetRegister(reg, -1); break;
    case kFormatWave:
      if (ValidChannel(channel)) SetRegister(reg, DSLgetPos(channel));
      break;
    case kFormatOgg:
      if (ValidChannel(channel)) SetRegister(reg, GetStreamPos(channel));
      break;
    default: break;  // MIDI and CD audio have no position
  }
}

// Taking the setter as a template argument makes each instance a plain function that
// BindRunHandler can take, so three commands share one body.
template <int (*Set)(int32_t, int32_t)>
void MasterVolumeCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  Set(left, right);
}

// A register outside the file counts as an absent level.
void ConfigCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t op = FetchIntOr(cursor, 0);
  FetchIntOr(cursor, -1);  // not used
  int32_t regs[3];
  for (int32_t& reg : regs) reg = FetchIntOr(cursor, -1);
  int32_t values[3];
  int32_t* given[3];
  for (size_t n = 0; n < 3; ++n) {
    values[n] = GetRegister(regs[n]);
    // A null pointer tells SetSoundConfig to leave that level alone, or not to report it.
    given[n] = IsRegisterNumber(regs[n]) ? &values[n] : nullptr;
  }
  SetSoundConfig(op, given[0], given[1], given[2]);
  if (op != 0) return;
  // Only op 0 gets here: SetSoundConfig has put the levels into values through the pointers, and
  // they still have to reach the registers.
  for (size_t n = 0; n < 3; ++n) SetRegister(regs[n], values[n]);
}

}  // namespace

const MusicChannel& MusicRecord() { return g_music; }

const MusicMemo& CurrentMusicMemo() { return g_memo; }

// Forgets the music without stopping it. A StopBgm after this finds an empty path and stops
// nothing, so stop first if the sound must end.
void ResetMusicChannel() {
  g_music = {};
  g_memo = {};
}

int MusicFormatLevel() { return g_music.format; }

// Goes by the path, not the format, so music that a restart left silent still owns its channel. -1
// matches no channel number.
int MusicCurrentChannel() { return g_music.path.empty() ? -1 : CurrentParams().channel; }

int32_t RegisteredMusicId(std::string_view path) {
  // The registry's names stop before the extension's dot.
  size_t end = FindExtension(path);
  // If the extension of bgm/track.ogg starts at index 10, the dot at 9 is dropped as well and
  // bgm/track is searched for.
  if (end > 0 && path[end - 1] == '.') --end;
  const std::string_view name = path.substr(0, end);
  // The registry matches names as it does for pictures: without their
  // extensions, against the whole path or its file name.
  if (g_registrySearch != nullptr) return g_registrySearch(name);
  return RegisteredFileIdOf(name);
}

void SetMusicRegistrySearch(int32_t (*search)(std::string_view name)) { g_registrySearch = search; }

int LoadBgm(std::string_view name, int channel) { return RunStages(StageMode::kLoad, name, channel, 0, 0, 0, 0); }

int PlayLoadedBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  return RunStages(StageMode::kPlayLoaded, name, channel, loopStart, loopEnd, left, right);
}

int PlayBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  return RunStages(StageMode::kPlay, name, channel, loopStart, loopEnd, left, right);
}

// Writes the record and memo as a play would, but opens, starts and stops nothing.
int RecordBgm(std::string_view name, int channel, int32_t loopStart, int32_t loopEnd, int32_t left, int32_t right) {
  // Refused as the play path refuses it: a saved page may not name it.
  if (!ValidChannel(channel)) return 0;
  std::string path;
  int format = FindSoundFile(name, FormatLevels()[kSoundClassMusic], kSoundClassMusic, &path);
  if (format == kFormatNone) return 0;
  const bool current = g_music.format == format && EqualsNoCase(g_music.path, path);
  // MIDI that is not already current is recorded as CD audio with the extension DA, and CD audio
  // that is not current as kFormatNone with no extension. Ogg, wave and music already current are
  // recorded as found.
  if (format == kFormatMidi && !current) {
    ReplaceExtension(path, "DA");
    format = kFormatCdAudio;
  } else if (format == kFormatCdAudio && !current) {
    ReplaceExtension(path, "");
    format = kFormatNone;
  }
  const int32_t id = RegisteredMusicId(path);
  g_music.path = path.substr(0, kMusicPathSize - 1);
  g_music.format = format;
  CurrentParams() = {channel, loopStart, loopEnd, left, right};
  g_memo = id == 0 ? MusicMemo{} : MusicMemo{id, format, channel, loopStart, loopEnd, left, right};
  // May be kFormatNone although the record was written, so that result does not always mean a
  // refusal.
  return format;
}

void SetMusicMemo(const MusicMemo& memo) { g_memo = memo; }

int StopBgm(int /*channel*/) {
  // Read before the path is cleared: it picks the parameter record to empty and is also the return
  // value. For a path ending in .ogg that is the Ogg record.
  const int32_t level = FormatOfExtension(g_music.path);
  StopMusicOutput();
  g_music.path.clear();
  g_music.format = kFormatNone;
  g_music.params[static_cast<size_t>(level)] = PcmParams{};
  g_memo = {};
  return level;
}

int SetBgmVolume(int channel, int32_t left, int32_t right, uint32_t flags) {
  // The channel asked for only chooses which master volumes apply; the sound changed is the one on
  // the stored channel.
  const SoundClass masters = channel == MusicCurrentChannel() ? kSoundClassMusic : PcmSoundClass(g_music.path);
  PcmParams& stored = CurrentParams();
  if ((flags & 0xF) == kPcmVolumeRelative) {
    // A relative value is a percentage of the stored one: 50 on a stored 80 gives 40.
    left = ScalePercent(left, stored.left);
    right = ScalePercent(right, stored.right);
  }
  const EffectiveVolume volume = EffectiveVolumes(masters, left, right);
  if (ValidChannel(stored.channel)) {
    if (g_music.format == kFormatWave) ApplyBufferVolume(stored.channel, volume);
    if (g_music.format == kFormatOgg) ApplyStreamVolume(stored.channel, volume);
  }
  // Without this flag only the output changes, and the next relative call scales from the old
  // values. What is stored is the level before the masters, so they are not applied twice.
  if ((flags & kPcmVolumeStore) != 0) {
    stored.left = left;
    stored.right = right;
    // An id of 0 marks an empty memo, which has to stay empty.
    if (g_memo.id != 0) {
      g_memo.left = left;
      g_memo.right = right;
    }
  }
  return 1;
}

int SetSeMasterVolume(int32_t left, int32_t right) {
  // The masters lie in one flat table, left then right for each class. They are written before the
  // reapply, which depends on them.
  MasterVolumes()[2 * kSoundClassEffect] = left;
  MasterVolumes()[2 * kSoundClassEffect + 1] = right;
  ReapplyPcmMasters(kSoundClassEffect);
  return 1;
}

int SetVoiceMasterVolume(int32_t left, int32_t right) {
  MasterVolumes()[2 * kSoundClassVoice] = left;
  MasterVolumes()[2 * kSoundClassVoice + 1] = right;
  ReapplyPcmMasters(kSoundClassVoice);
  return 1;
}

int SetBgmMasterVolume(int32_t left, int32_t right) {
  MasterVolumes()[2 * kSoundClassMusic] = left;
  MasterVolumes()[2 * kSoundClassMusic + 1] = right;
  // Sends the stored levels out again under the new masters; as the store flag is not passed, the
  // record stays as it is.
  if (!g_music.path.empty()) SetBgmVolume(MusicCurrentChannel(), 100, 100, kPcmVolumeRelative);
  return 1;
}

// Op 0 reports the levels through the pointers. Any other op sets those given, then restarts the
// looping sound or the music if its level differs from old; a changed voice level restarts
// nothing.
void SetSoundConfig(int32_t op, int32_t* voice, int32_t* effect, int32_t* music) {
  std::array<int32_t, kSoundClassCount>& levels = FormatLevels();
  int32_t* given[kSoundClassCount] = {voice, effect, music};
  if (op == 0) {
    for (int n = 0; n < kSoundClassCount; ++n)
      if (given[n] != nullptr) *given[n] = levels[static_cast<size_t>(n)];
    return;
  }
  std::array<int32_t, kSoundClassCount> old = levels;
  // Makes old differ from any level other than -1, so op 2 restarts both even when the levels are
  // unchanged.
  if (op == 2) old.fill(-1);
  for (int n = 0; n < kSoundClassCount; ++n)
    if (given[n] != nullptr) levels[static_cast<size_t>(n)] = *given[n];
  // Hides a change of the music level from the comparison below, so op 3 stores it without
  // restarting the music.
  if (op == 3) old[kSoundClassMusic] = levels[kSoundClassMusic];
  if (levels[kSoundClassEffect] != old[kSoundClassEffect]) RestartLoopingSound();
  if (levels[kSoundClassMusic] != old[kSoundClassMusic]) RestartMusic();
}

void MasterVolumeForMovie(bool soundEffect, int32_t* leftPercent, int32_t* rightPercent) {
  // Index of the left value in the flat table; the right one follows it.
  const size_t n = 2 * static_cast<size_t>(soundEffect ? kSoundClassEffect : kSoundClassMusic);
  if (leftPercent != nullptr) *leftPercent = MasterVolumes()[n];
  if (rightPercent != nullptr) *rightPercent = MasterVolumes()[n + 1];
}

int SetChannelVolume(int channel, int32_t left, int32_t right, uint32_t flags) {
  const PcmChannel* record = PcmChannelRecord(channel);
  if (!record) return 0;
  // The music's channel takes the music masters whatever class its name would give.
  const SoundClass masters = channel == MusicCurrentChannel() ? kSoundClassMusic : PcmSoundClass(record->name);
  return SetPcmVolume(channel, left, right, flags, masters);
}

namespace {

void PcmStopCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t channel = FetchIntOr(cursor, 0);
  if (channel >= 0) {
    StopPcm(channel);
    return;
  }
  // -1 stops every channel, -(k + 2) every one but k.
  const int64_t kept = -(static_cast<int64_t>(channel) + 2);
  for (int n = 0; n < kPcmChannelCount; ++n) {
    if (n == kept) continue;
    // Music has to end through StopBgm so that its record and memo are cleared too; StopPcm alone
    // would leave them naming a stopped sound.
    if (MusicFormatLevel() > 0 && n == MusicCurrentChannel()) {
      StopBgm(n);
    } else {
      StopPcm(n);
    }
  }
}

void PcmVolCommand(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t channel = FetchIntOr(cursor, 0);
  const int32_t left = FetchIntOr(cursor, 0);
  const int32_t right = FetchIntOr(cursor, 0);
  const int32_t flags = FetchIntOr(cursor, 0);
  SetChannelVolume(channel, left, right, static_cast<uint32_t>(flags));
}

}  // namespace

void BindMusicCommands() {
  BindRunHandler("MLoad", MLoadCommand);
  BindRunHandler("MLPlay", MLPlayCommand);
  BindRunHandler("MPlay", MPlayCommand);
  BindRunHandler("MStop", MStopCommand);
  BindRunHandler("MVol", MVolCommand);
  BindRunHandler("MGetPos", MGetPosCommand);
  BindRunHandler("SeMVol", MasterVolumeCommand<SetSeMasterVolume>);
  BindRunHandler("VoiceMVol", MasterVolumeCommand<SetVoiceMasterVolume>);
  BindRunHandler("BgmMVol", MasterVolumeCommand<SetBgmMasterVolume>);
  BindRunHandler("Config", ConfigCommand);
  BindRunHandler("PcmStop", PcmStopCommand);
  BindRunHandler("PcmVol", PcmVolCommand);
}

}  // namespace emaki
