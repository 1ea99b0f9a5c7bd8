#include "audio/sound_table.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/sync.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "platform/sound_device.h"

namespace emaki {

namespace {

// 8 ms: the longest a look may lag behind the cursor where a lag matters
// (the loop-point thread jumps back from the last look), and the shortest
// wait between two looks.
constexpr int kPositionPeriodMs = 8;

struct PrimaryRow {
  uint32_t type;
  uint32_t rate;
  uint16_t channels;
  uint16_t bits;
};

constexpr PrimaryRow kPrimaryFormats[] = {
    {0x1, 11025, 1, 8},     {0x2, 11025, 2, 8},     {0x4, 11025, 1, 16},     {0x8, 11025, 2, 16},
    {0x10, 22050, 1, 8},    {0x20, 22050, 2, 8},    {0x40, 22050, 1, 16},    {0x80, 22050, 2, 16},
    {0x100, 44100, 1, 8},   {0x200, 44100, 2, 8},   {0x400, 44100, 1, 16},   {0x800, 44100, 2, 16},
    {0x1000, 48000, 1, 8},  {0x2000, 48000, 2, 8},  {0x4000, 48000, 1, 16},  {0x8000, 48000, 2, 16},
    {0x10000, 96000, 1, 8}, {0x20000, 96000, 2, 8}, {0x40000, 48000, 1, 16}, {0x80000, 96000, 2, 16},
};

// The loop-point machinery of one looping entry.
struct LoopPoint {
  AutoResetEvent event;               // signalled by the loop-end notification
  CountingSemaphore semaphore{1, 1};  // released once per jump
  std::atomic<bool> stop{false};
  std::atomic<int> jumps{0};
  std::thread thread;
};

struct Layer {
  std::atomic<bool> available{false};
  const void* window = nullptr;
  WaveFormat primary{};
  std::array<SoundEntry, kSoundEntryCount> table;
  std::array<std::unique_ptr<LoopPoint>, kSoundEntryCount> loops;
  std::array<bool, kSoundEntryCount> playedLooping{};  // by the last DSLplay
  // Guards the fields the sound threads share with the main thread: buffer,
  // format and data size (written only under it), played and last position
  // (read-modify-write only under it).
  std::mutex lock;
  std::thread positionThread;
  std::mutex positionStopLock;
  std::condition_variable positionStopCv;
  bool positionStop = false;
  bool positionNudged = false;  // something to track changed: look again
  std::atomic<int> positionLooks{0};
  bool positionThreadEnabled = true;
  std::vector<std::string> refusedFiles;  // said once each; main thread only
};

Layer& L() {
  // Never destroyed: a library's exit() (Xlib's on a lost display) must not
  // tear it down under the threads still using it.
  static auto* const state = new Layer;
  return *state;
}

SoundEntry* Usable(int entry) {
  if (!L().available.load() || entry < 0 || entry >= kSoundEntryCount) return nullptr;
  return &L().table[static_cast<size_t>(entry)];
}

void ClearEntry(SoundEntry& e) {
  std::memset(e.name, 0, sizeof e.name);
  e.buffer = -1;
  e.dataSize = 0;
  e.flags = 0;
  e.dataOffset = 0;
  e.format = WaveFormat{};
  e.wrapLength = 0;
  e.played = 0;
  e.wrapTarget = 0;
  e.wrapLimit = 0;
  e.lastPosition = 0;
  e.loopStart = 0;
  e.loopEnd = 0;
}

void CopyName(SoundEntry& e, std::string_view name) {
  size_t n = std::min(name.size(), kSoundNameSize - 1);
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name.data(), n);
}

void LoopPointThread(int entry, LoopPoint* loop) {
  Layer& layer = L();
  SoundEntry& e = layer.table[static_cast<size_t>(entry)];
  while (!loop->stop.load()) {
    // The stop flag is always followed by a signal.
    loop->event.Wait();
    if (loop->stop.load()) continue;
    std::lock_guard guard(layer.lock);
    if (e.buffer < 0) break;
    // Jump back by the loop's length from where the position thread last
    // saw the cursor, so played and the cursor stay in step.
    int32_t position = e.lastPosition + std::max(e.loopStart.load(), 0) - e.loopEnd;
    position = std::max(position, 0);
    platform::SetSoundBufferPosition(e.buffer, static_cast<uint32_t>(position) * e.format.blockAlign);
    e.lastPosition = position;
    e.played = position;
    loop->semaphore.Release();
    loop->jumps.fetch_add(1);
    NudgeSoundPositions();
  }
}

void NotifyLoopPoint(void* user, int) { static_cast<LoopPoint*>(user)->event.Set(); }

// Takes down the entry's loop-point thread; with the playing flag also stops
// the buffer (when asked) and clears the flag.
void StopMachinery(int entry, bool stopBuffer) {
  Layer& layer = L();
  SoundEntry& e = layer.table[static_cast<size_t>(entry)];
  std::unique_ptr<LoopPoint>& loop = layer.loops[static_cast<size_t>(entry)];
  if (loop) {
    // No notification reaches the event once this returns.
    platform::SetSoundBufferNotifications(e.buffer, {}, nullptr, nullptr);
    loop->stop = true;
    loop->event.Set();
    if (loop->thread.joinable()) loop->thread.join();
    loop.reset();
  }
  if ((e.flags & kSoundPlaying) == 0) return;
  if (stopBuffer) platform::StopSoundBuffer(e.buffer);
  e.flags &= ~kSoundPlaying;
}

void ReleaseBuffer(SoundEntry& e) {
  std::lock_guard guard(L().lock);
  platform::ReleaseSoundBuffer(e.buffer);
  e.buffer = -1;
}

bool HasWavExtension(std::string_view name) { return EqualsNoCase(ExtensionWithDot(name), ".wav"); }

// A sound file that will never be heard says why, once per file.
void ReportRefusedSound(const char* name, const std::string& why) {
  if (name[0] == 0) return;  // a buffer made for a stream says nothing here
  ReportRefusedSoundFile(name, why);
}

// Reads the entry's file; for a WAV fills format, data offset and size.
std::optional<FileBuffer> LoadWaveFile(SoundEntry& e) {
  if (e.name[0] == 0) return std::nullopt;
  std::optional<FileBuffer> image = ReadGameFile(e.name, true, true, false);
  if (!image) {
    platform::DebugLog(platform::kLogAnySound, "Sound Load Error:[%s]\n", e.name);
    return std::nullopt;
  }
  if (!HasWavExtension(e.name)) return image;
  std::string why;
  std::optional<WaveFileInfo> info = ParseWaveFile(*image, &why);
  if (!info) {
    ReportRefusedSound(e.name, "refused: " + why);
    return std::nullopt;
  }
  std::lock_guard guard(L().lock);
  e.format = info->format;
  e.dataOffset = info->dataOffset;
  e.dataSize = info->dataSize;
  return image;
}

bool CreateEntryBuffer(SoundEntry& e) {
  const WaveFormat& f = e.format;
  int buffer = -1;
  const platform::PcmFormat pcm{f.channels, f.samplesPerSecond, f.bitsPerSample, f.blockAlign};
  const bool pcmTag = f.formatTag == kWaveFormatPcm || f.formatTag == kWaveFormatExtensible;
  if (!pcmTag || !platform::MixableSoundFormat(pcm)) {
    ReportRefusedSound(e.name, "refused: " + DescribeWaveFormat(f) +
                                   "; a WAV plays when it is PCM of 8 or 16 bits, 1 to 8 channels, 100 to 200000 Hz");
  } else if (e.dataSize < f.blockAlign) {
    ReportRefusedSound(e.name, e.dataSize == 0 ? std::string("refused: its data chunk is empty")
                                               : "refused: its data chunk of " + std::to_string(e.dataSize) +
                                                     " bytes holds no whole sample frame");
  } else if (e.dataSize > platform::kMaxSoundBufferBytes) {
    ReportRefusedSound(e.name, "refused: " + std::to_string(e.dataSize) + " bytes of samples, more than the " +
                                   std::to_string(platform::kMaxSoundBufferBytes) + " (256 MiB) one sound may hold");
  } else {
    buffer = platform::CreateSoundBuffer(pcm, e.dataSize);
  }
  if (buffer < 0) {
    platform::DebugLogText(platform::kLogAnySound, "DSLloadTable : CreateSoundBuffer  error\n");
    return false;
  }
  std::lock_guard guard(L().lock);
  e.buffer = buffer;
  return true;
}

void StopPositionThread() {
  Layer& layer = L();
  if (!layer.positionThread.joinable()) return;
  {
    std::lock_guard guard(layer.positionStopLock);
    layer.positionStop = true;
  }
  layer.positionStopCv.notify_all();
  layer.positionThread.join();
}

int SamplesToMs(int64_t samples, uint32_t rate) { return static_cast<int>((samples * 1000 + rate - 1) / rate); }

// How long the position thread may sleep before it must look at the entry
// again, or -1 while the entry needs no look: its cursor cannot go round
// unseen (two looks a round), played must not pass its wrap limit unseen,
// and near a loop end the last look is at most 8 ms old when the jump comes.
int NextLookMs(SoundEntry& e) {
  if ((e.flags & kSoundPlaying) == 0) return -1;
  std::lock_guard guard(L().lock);
  const uint32_t align = e.format.blockAlign;
  const uint32_t rate = e.format.samplesPerSecond;
  if (e.buffer < 0 || align == 0 || rate == 0) return -1;
  bool playing = false;
  uint32_t cursor = 0;
  // A stopped buffer's cursor stands still until DSLplay, which nudges.
  if (!platform::GetSoundBufferPlaying(e.buffer, &playing) || !playing) return -1;
  if (!platform::GetSoundBufferCursors(e.buffer, &cursor, nullptr)) return -1;
  const int64_t round = e.dataSize / align;
  const int64_t position = cursor / align;
  int64_t moved = position - e.lastPosition;
  if (moved < 0) moved += round;
  int wait = SamplesToMs(std::max<int64_t>(round / 2, 1), rate);
  const int32_t wrapLimit = e.wrapLimit;
  if (wrapLimit >= 0) {
    const int64_t toLimit = int64_t{wrapLimit} - e.played - moved;
    wait = std::min(wait, SamplesToMs(std::max<int64_t>(toLimit, 0), rate));
  }
  const int32_t loopEnd = e.loopEnd;
  if (loopEnd > 0 && position < loopEnd) {
    const int toEnd = SamplesToMs(loopEnd - 1 - position, rate);
    wait = std::min(wait, toEnd > kPositionPeriodMs ? toEnd - kPositionPeriodMs : kPositionPeriodMs);
  }
  return std::max(wait, kPositionPeriodMs);
}

int NextLookMs() {
  int next = -1;
  for (SoundEntry& e : L().table) {
    const int wait = NextLookMs(e);
    if (wait >= 0 && (next < 0 || wait < next)) next = wait;
  }
  return next;
}

// Sleeps while nothing plays, and otherwise until the earliest look an entry
// needs; DSLplay, a loop jump and new wrap points wake it early.
void SoundPositionThread() {
  Layer& layer = L();
  std::unique_lock guard(layer.positionStopLock);
  auto woken = [&] { return layer.positionStop || layer.positionNudged; };
  while (!layer.positionStop) {
    guard.unlock();
    const int waitMs = NextLookMs();
    guard.lock();
    if (waitMs < 0) {
      layer.positionStopCv.wait(guard, woken);
    } else {
      layer.positionStopCv.wait_for(guard, std::chrono::milliseconds(waitMs), woken);
    }
    layer.positionNudged = false;
    if (layer.positionStop) break;
    guard.unlock();
    layer.positionLooks.fetch_add(1);
    UpdateSoundPositions();
    guard.lock();
  }
  layer.positionStop = false;
}

}  // namespace

SoundEntry& SoundTableEntry(int entry) { return L().table[static_cast<size_t>(entry)]; }

bool SoundAvailable() { return L().available.load(); }

const WaveFormat& PrimarySoundFormat() { return L().primary; }

const void* SoundWindow() { return L().window; }

bool DSLcreate(const void* window, uint32_t type) {
  Layer& layer = L();
  if (window == nullptr) {
    platform::DebugLogText(platform::kLogAnySound, "DSLcreate : Windows Handle error\n");
    return false;
  }
  layer.window = window;
  if (layer.available) DSLrelease();
  layer.primary = WaveFormat{};
  for (const PrimaryRow& row : kPrimaryFormats) {
    if (row.type == type) layer.primary = MakePcmWaveFormat(row.channels, row.rate, row.bits);
  }
  if (!platform::OpenSoundDevice()) {
    platform::DebugLogText(platform::kLogAnySound, "DSLcreate : DirectSoundCreate error\n");
    return false;
  }
  // The device always mixes at 44100 Hz stereo 16-bit; a format outside the
  // table is refused as the primary buffer would refuse it.
  if (layer.primary.channels == 0) {
    platform::DebugLogText(platform::kLogAnySound, "DSLcreate : SetFormat play format error\n");
    platform::CloseSoundDevice();
    return false;
  }
  for (size_t n = 0; n < layer.table.size(); ++n) ClearEntry(layer.table[n]);
  layer.positionLooks = 0;
  if (layer.positionThreadEnabled) layer.positionThread = std::thread(SoundPositionThread);
  layer.available = true;
  return true;
}

void DSLrelease() {
  Layer& layer = L();
  if (!layer.available) return;
  StopPositionThread();
  StopAllSounds();
  ReleaseAllSounds();
  platform::CloseSoundDevice();
  layer.available = false;
}

void StopAllSounds() {
  for (int n = 0; n < kSoundEntryCount; ++n) StopMachinery(n, true);
}

void ReleaseAllSounds() {
  for (SoundEntry& e : L().table) ReleaseBuffer(e);
}

bool DSLloadTable(int entry, std::string_view name) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr) return false;
  StopMachinery(entry, true);
  ReleaseBuffer(*e);
  CopyName(*e, name);
  std::optional<FileBuffer> image = LoadWaveFile(*e);
  if (!image || !CreateEntryBuffer(*e)) return false;
  // A file that is not a WAV keeps the entry's format and size, which need
  // not fit it.
  if (static_cast<uint64_t>(e->dataOffset) + e->dataSize > image->size()) {
    platform::DebugLogText(platform::kLogAnySound, "DSLloadTable : Lock  error\n");
    ReleaseBuffer(*e);
    return false;
  }
  platform::WriteSoundBufferData(e->buffer, 0, std::span<const uint8_t>(image->data() + e->dataOffset, e->dataSize));
  return true;
}

void SetSoundEntryFormat(int entry, const WaveFormat& format, uint32_t dataSize) {
  if (entry < 0 || entry >= kSoundEntryCount) return;
  SoundEntry& e = L().table[static_cast<size_t>(entry)];
  std::lock_guard guard(L().lock);
  e.format = format;
  e.dataSize = dataSize;
}

bool PrepareSoundBuffer(int entry) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr) return false;
  StopMachinery(entry, true);
  ReleaseBuffer(*e);
  std::memset(e->name, 0, sizeof e->name);
  return CreateEntryBuffer(*e);
}

uint32_t WriteSoundBuffer(int entry, uint32_t byteOffset, const void* source, uint32_t length) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr || e->buffer < 0) return 0;
  return platform::WriteSoundBufferData(e->buffer, byteOffset,
                                        std::span<const uint8_t>(static_cast<const uint8_t*>(source), length));
}

bool DSLplay(int entry, int loop) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr || e->buffer < 0) return false;
  Layer& layer = L();
  // A second play of a looping entry replaces its machinery.
  if (layer.loops[static_cast<size_t>(entry)]) StopMachinery(entry, false);
  int32_t loopEnd = e->loopEnd;
  if (loopEnd > 0) {
    auto machinery = std::make_unique<LoopPoint>();
    LoopPoint* raw = machinery.get();
    uint32_t offset = static_cast<uint32_t>(loopEnd - 1) * e->format.blockAlign;
    raw->thread = std::thread(LoopPointThread, entry, raw);
    layer.loops[static_cast<size_t>(entry)] = std::move(machinery);
    if (!platform::SetSoundBufferNotifications(e->buffer, std::span<const uint32_t>(&offset, 1), NotifyLoopPoint,
                                               raw)) {
      StopMachinery(entry, false);
      DSLstop(entry);
      return false;
    }
  }
  {
    std::lock_guard guard(layer.lock);
    e->lastPosition = 0;
    e->played = 0;
  }
  layer.playedLooping[static_cast<size_t>(entry)] = (loop & 1) != 0;
  if (!platform::PlaySoundBuffer(e->buffer, (loop & 1) != 0)) {
    platform::DebugLogText(platform::kLogAnySound, "DSLloadTable : play  error\n");
    return false;
  }
  e->flags |= kSoundPlaying;
  NudgeSoundPositions();
  return true;
}

bool DSLstop(int entry) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr) return false;
  if ((e->flags & kSoundPlaying) == 0) return true;
  StopMachinery(entry, true);
  platform::StopSoundBuffer(e->buffer);
  platform::SetSoundBufferPosition(e->buffer, 0);
  return true;
}

bool AnySoundCanEnd() {
  Layer& layer = L();
  for (int entry = 0; entry < kSoundEntryCount; ++entry) {
    const SoundEntry& e = layer.table[static_cast<size_t>(entry)];
    if (e.buffer < 0 || (e.flags.load() & kSoundStreamOutput) || layer.playedLooping[static_cast<size_t>(entry)])
      continue;
    bool playing = false;
    if (!platform::GetSoundBufferPlaying(e.buffer, &playing) || playing) return true;
  }
  return false;
}

bool DSLgetStatus(int entry, uint32_t* outFlags) {
  if (outFlags != nullptr) *outFlags = 0;
  SoundEntry* e = Usable(entry);
  if (e == nullptr) return false;
  bool playing = false;
  if (!platform::GetSoundBufferPlaying(e->buffer, &playing)) {
    platform::DebugLogText(platform::kLogAnySound, "DSLloadTable : GetStatus  error\n");
    return false;
  }
  if (playing) {
    e->flags |= kSoundPlaying;
    if (outFlags != nullptr) *outFlags = kSoundPlaying;
    return true;
  }
  StopMachinery(entry, false);
  e->flags &= ~kSoundPlaying;
  return true;
}

bool DSLsetVolume(int entry, int volume) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr || e->buffer < 0) return false;
  int32_t millibels = std::clamp(volume, 0, 100) * 100 - 10000;
  if (platform::SetSoundBufferVolume(e->buffer, millibels)) return true;
  platform::DebugLogText(platform::kLogAnySound, "DSLsetVolume : SetVolume  error\n");
  return false;
}

bool DSLsetPan(int entry, int pan) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr || e->buffer < 0) return false;
  int32_t value = std::clamp(pan, -100, 100) * 10000 / 100;
  if (platform::SetSoundBufferPan(e->buffer, value)) return true;
  platform::DebugLogText(platform::kLogAnySound, "DSLsetPan : SetPan  error\n");
  return false;
}

int32_t DSLgetPos(int entry) {
  SoundEntry* e = Usable(entry);
  if (e == nullptr || e->buffer < 0 || (e->flags & kSoundPlaying) == 0 || e->format.blockAlign == 0) return -1;
  uint32_t play = 0;
  if (!platform::GetSoundBufferCursors(e->buffer, &play, nullptr)) return -1;
  return static_cast<int32_t>(play / e->format.blockAlign);
}

void LookAtSoundPosition(int entry) {
  if (entry < 0 || entry >= kSoundEntryCount) return;
  Layer& layer = L();
  SoundEntry& e = layer.table[static_cast<size_t>(entry)];
  if ((e.flags & kSoundPlaying) == 0) return;
  std::lock_guard guard(layer.lock);
  int32_t p = DSLgetPos(entry);
  if (p < 0) return;
  int32_t last = e.lastPosition;
  int32_t played = e.played;
  // Behind the last look: the buffer went round once.
  played += p >= last ? p - last : p + static_cast<int32_t>(e.dataSize / e.format.blockAlign) - last;
  e.lastPosition = p;
  int32_t wrapLength = e.wrapLength;
  if (wrapLength > 0) played %= wrapLength;
  int32_t wrapLimit = e.wrapLimit;
  if (wrapLimit >= 0 && played >= wrapLimit) played += e.wrapTarget - wrapLimit;
  e.played = played;
}

int32_t SoundPlayedSamples(int entry) {
  if (entry < 0 || entry >= kSoundEntryCount) return 0;
  LookAtSoundPosition(entry);
  return L().table[static_cast<size_t>(entry)].played;
}

void UpdateSoundPositions() {
  for (int n = 0; n < kSoundEntryCount; ++n) LookAtSoundPosition(n);
}

void NudgeSoundPositions() {
  Layer& layer = L();
  {
    std::lock_guard guard(layer.positionStopLock);
    layer.positionNudged = true;
  }
  layer.positionStopCv.notify_all();
}

void SetSoundPositionThreadEnabled(bool enabled) { L().positionThreadEnabled = enabled; }

int SoundPositionLooks() { return L().positionLooks.load(); }

bool HasLoopPointThread(int entry) {
  return entry >= 0 && entry < kSoundEntryCount && L().loops[static_cast<size_t>(entry)] != nullptr;
}

int LoopPointJumps(int entry) {
  if (!HasLoopPointThread(entry)) return 0;
  return L().loops[static_cast<size_t>(entry)]->jumps.load();
}

void ReportRefusedSoundFile(std::string_view name, const std::string& why) {
  if (name.empty()) return;
  // A loose file by its name on disk, which may differ in case from the one
  // asked, a packed one as its pack has it.
  const std::string shown = ShownGamePath(name, true);
  std::vector<std::string>& said = L().refusedFiles;
  if (std::find(said.begin(), said.end(), shown) != said.end()) return;
  said.push_back(shown);
  platform::LogError("%s", FileLine(FileLineAsker(), shown, why).c_str());
}

void ResetSoundLayer() {
  DSLrelease();
  for (SoundEntry& e : L().table) ClearEntry(e);
  L().window = nullptr;
  L().primary = WaveFormat{};
  L().positionThreadEnabled = true;
  L().refusedFiles.clear();
}

}  // namespace emaki
