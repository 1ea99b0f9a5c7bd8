#include "platform/sound_device.h"

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "seams/fault_switch.h"

namespace emaki::platform {

namespace {

constexpr int kMaxChannels = kMaxSoundChannels;
// Frames mixed between two notification deliveries: about 5.8 ms.
constexpr int kChunkFrames = 256;
constexpr uint64_t kOne = uint64_t{1} << 32;  // one frame in 32.32 fixed point
constexpr int kSlotBits = 6;                  // 64 slots; the rest of a handle is the generation
static_assert((1 << kSlotBits) == kMaxSoundBuffers);

// Sample bytes from calloc: a long buffer comes as fresh zero pages, so it
// costs nothing until it is written (a sound decoded into it writes it once).
class SampleBytes {
 public:
  // False when the memory is not there.
  bool Allocate(size_t size) {
    bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
    size_ = bytes_ ? size : 0;
    return bytes_ != nullptr;
  }
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t[], Free> bytes_;
  size_t size_ = 0;
};

struct Voice {
  bool used = false;
  uint32_t generation = 0;
  PcmFormat format;
  SampleBytes data;
  uint32_t frames = 0;
  uint32_t ready = 0;  // frames that hold samples yet
  bool playing = false;
  bool looping = false;
  uint64_t position = 0;   // frames, 32.32
  uint64_t travelled = 0;  // frames moved by playing since made, 32.32
  uint64_t step = kOne;    // source frames per device frame, 32.32
  uint32_t frequency = 0;
  int32_t volume = 0;
  int32_t pan = 0;
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
  // Fold-down of more than two channels onto left and right.
  std::array<float, kMaxChannels> foldLeft{};
  std::array<float, kMaxChannels> foldRight{};
  std::array<uint32_t, kMaxSoundNotifications> notifyFrames{};
  int notifyCount = 0;
  SoundNotifyFn notifyFn = nullptr;
  void* notifyUser = nullptr;
};

struct PendingNotify {
  SoundNotifyFn fn;
  void* user;
  int index;
};

struct DeviceState {
  std::mutex lock;
  std::condition_variable dispatchDone;
  int dispatching = 0;  // mixers delivering notifications outside the lock
  bool open = false;
  SDL_AudioDeviceID sdlDevice = 0;
  std::array<Voice, kMaxSoundBuffers> voices;
  // No output under the open device, lost or never found (main thread
  // only): the voices keep their places while an output is looked for.
  bool lost = false;
  uint32_t lastReopenMs = 0;
  std::atomic<bool> lossNoted{false};
  // Meanwhile the mix is consumed into nothing on the game's clock, so
  // positions, loops, notifications and ends go on at the real rate.
  std::atomic<bool> silent{false};
  std::mutex silentLock;  // one consumer at a time; guards the three below
  uint32_t silentSinceMs = 0;
  uint32_t silentFrames = 0;  // consumed since silentSinceMs
  std::array<int16_t, kChunkFrames * 2> silentOut{};
};

// Whether the null backend has an output to open (tests take it away).
std::atomic<bool> g_nullOutput{true};
// "no sound" is said once until an output opens, however often the layer
// is made again meanwhile.
std::atomic<bool> g_noOutputSaid{false};

// A server that restarts takes a moment; asking more often only costs.
constexpr uint32_t kReopenEveryMs = 1000;
// The longest the clock plays at once without an output.
constexpr uint32_t kMostSilentCatchUpMs = 10000;

DeviceState& State() {
  // Never destroyed: a library's exit() (Xlib's on a lost display) must not
  // tear it down under the threads still using it.
  static auto* const state = new DeviceState;
  return *state;
}

Voice* Find(DeviceState& s, int handle) {
  if (handle < 0) return nullptr;
  Voice& v = s.voices[handle & (kMaxSoundBuffers - 1)];
  if (!v.used || v.generation != static_cast<uint32_t>(handle >> kSlotBits)) return nullptr;
  return &v;
}

float MillibelsToGain(int32_t millibels) {
  if (millibels <= kSilenceMillibels) return 0.0f;
  if (millibels >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

void UpdateGains(Voice& v) {
  // A positive pan attenuates the left side, a negative one the right.
  int32_t left = v.volume - std::max(v.pan, 0);
  int32_t right = v.volume + std::min(v.pan, 0);
  v.gainLeft = MillibelsToGain(left);
  v.gainRight = MillibelsToGain(right);
}

void UpdateStep(Voice& v) {
  uint32_t hz = v.frequency != 0 ? v.frequency : v.format.samplesPerSecond;
  v.step = (static_cast<uint64_t>(hz) << 32) / kDeviceRate;
}

// Front pair to its side, centre to both, LFE dropped, the rest by parity
// (the extensible layouts order every pair left before right).
void SetFold(Voice& v) {
  v.foldLeft.fill(0.0f);
  v.foldRight.fill(0.0f);
  int n = v.format.channels;
  if (n <= 2) return;
  float share = 0.0f;
  for (int c = 0; c < n; ++c) {
    bool centre = (n == 6 || n == 8) && c == 2;
    bool lfe = (n == 6 || n == 8) && c == 3;
    if (lfe) continue;
    if (centre) {
      v.foldLeft[c] = v.foldRight[c] = 0.7071f;
      share += 0.7071f;
    } else if (c % 2 == 0) {
      v.foldLeft[c] = 1.0f;
      share += 1.0f;
    } else {
      v.foldRight[c] = 1.0f;
    }
  }
  // Normalise so that a full-scale signal on every channel stays full scale.
  for (int c = 0; c < n; ++c) {
    v.foldLeft[c] /= share;
    v.foldRight[c] /= share;
  }
}

template <int Bits>
inline float Sample(const uint8_t* p) {
  if constexpr (Bits == 8) {
    return static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
  } else {
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))));
  }
}

struct StereoSample {
  float left;
  float right;
};

template <int Bits, int Channels>
inline StereoSample ReadFrame(const Voice& v, uint32_t frame) {
  constexpr int kBytes = Bits / 8;
  const uint8_t* p = v.data.data() + static_cast<size_t>(frame) * v.format.blockAlign;
  if constexpr (Channels == 1) {
    float s = Sample<Bits>(p);
    return {s, s};
  } else if constexpr (Channels == 2) {
    return {Sample<Bits>(p), Sample<Bits>(p + kBytes)};
  } else {
    StereoSample out{0.0f, 0.0f};
    for (int c = 0; c < v.format.channels; ++c) {
      float s = Sample<Bits>(p + c * kBytes);
      out.left += s * v.foldLeft[c];
      out.right += s * v.foldRight[c];
    }
    return out;
  }
}

// Mixes up to `count` frames of one voice into `acc`; returns the device
// frames consumed (fewer when a one-shot buffer ends).
template <int Bits, int Channels>
int MixVoice(Voice& v, float* acc, int count) {
  const float gl = v.gainLeft;
  const float gr = v.gainRight;
  const uint64_t end = static_cast<uint64_t>(v.frames) << 32;
  for (int n = 0; n < count; ++n) {
    uint32_t i = static_cast<uint32_t>(v.position >> 32);
    float frac = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    StereoSample a = ReadFrame<Bits, Channels>(v, i);
    if (frac != 0.0f) {
      uint32_t next = i + 1 < v.frames ? i + 1 : (v.looping ? 0 : i);
      StereoSample b = ReadFrame<Bits, Channels>(v, next);
      a.left += (b.left - a.left) * frac;
      a.right += (b.right - a.right) * frac;
    }
    acc[2 * n] += a.left * gl;
    acc[2 * n + 1] += a.right * gr;
    v.position += v.step;
    if (v.position < end) continue;
    if (!v.looping) {
      v.playing = false;
      v.position = 0;
      return n + 1;
    }
    v.position %= end;
  }
  return count;
}

using MixFn = int (*)(Voice&, float*, int);

MixFn ChooseMix(const Voice& v) {
  bool eight = v.format.bitsPerSample == 8;
  switch (v.format.channels) {
    case 1: return eight ? MixVoice<8, 1> : MixVoice<16, 1>;
    case 2: return eight ? MixVoice<8, 2> : MixVoice<16, 2>;
    default: return eight ? MixVoice<8, 0> : MixVoice<16, 0>;
  }
}

// Collects the notifications whose frame the cursor reached while moving
// forward `travelled` (32.32) from `start`.
void CollectNotifications(const Voice& v, uint64_t start, uint64_t travelled, PendingNotify* out, int& count) {
  if (v.notifyCount == 0 || v.notifyFn == nullptr) return;
  uint64_t c0 = start >> 32;
  uint64_t c1 = (start + travelled) >> 32;
  if (c1 == c0) return;
  for (int k = 0; k < v.notifyCount; ++k) {
    uint64_t f = v.notifyFrames[k];
    uint64_t next = f > c0 ? f : f + v.frames;
    if (c1 - c0 >= v.frames || next <= c1) out[count++] = {v.notifyFn, v.notifyUser, k};
  }
}

// The device frames a voice may play of the next `count`: up to the edge of
// what holds samples (the frame after the last read too, for the blend).
int ReadyFrames(const Voice& v, int count) {
  if (v.ready >= v.frames) return count;
  const uint64_t edge = v.ready > 0 ? static_cast<uint64_t>(v.ready - 1) << 32 : 0;
  if (v.position >= edge) return 0;
  return static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(count), (edge - v.position) / v.step));
}

void MixChunk(DeviceState& s, int16_t* out, int frames) {
  std::array<float, kChunkFrames * 2> acc{};
  std::array<PendingNotify, kMaxSoundBuffers * kMaxSoundNotifications> pending;
  int pendingCount = 0;
  {
    std::unique_lock guard(s.lock);
    for (Voice& v : s.voices) {
      if (!v.used || !v.playing) continue;
      const int ready = ReadyFrames(v, frames);
      if (ready == 0) continue;
      uint64_t start = v.position;
      int used = ChooseMix(v)(v, acc.data(), ready);
      const uint64_t moved = static_cast<uint64_t>(used) * v.step;
      v.travelled += moved;
      CollectNotifications(v, start, moved, pending.data(), pendingCount);
    }
    if (pendingCount > 0) ++s.dispatching;
  }
  for (int i = 0; i < frames * 2; ++i) {
    float x = std::clamp(acc[i], -32768.0f, 32767.0f);
    out[i] = static_cast<int16_t>(std::lrint(x));
  }
  if (pendingCount == 0) return;
  for (int i = 0; i < pendingCount; ++i) pending[i].fn(pending[i].user, pending[i].index);
  std::lock_guard guard(s.lock);
  --s.dispatching;
  s.dispatchDone.notify_all();
}

void SdlCallback(void*, Uint8* stream, int len) {
  MixSoundFrames(std::span<int16_t>(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / 2));
}

void ReleaseAllVoices(DeviceState& s) {
  std::unique_lock guard(s.lock);
  s.dispatchDone.wait(guard, [&] { return s.dispatching == 0; });
  for (Voice& v : s.voices) {
    uint32_t generation = v.generation;
    v = Voice{};
    v.generation = generation;
  }
}

bool PathExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

bool HasAlsaPlayback() {
  for (int card = 0; card < 8; ++card) {
    if (PathExists("/dev/snd/pcmC" + std::to_string(card) + "D0p")) return true;
  }
  return false;
}

// The audio drivers whose server socket or device node is there, best
// first. SDL would otherwise try each in turn, and loading and failing the
// absent ones can hold the start for a tenth of a second.
std::string PresentAudioDrivers() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string runDir = runtime ? runtime : "/run/user/" + std::to_string(getuid());
  std::string drivers;
  auto add = [&drivers](const char* name) { drivers += drivers.empty() ? name : std::string(",") + name; };
  if (std::getenv("PIPEWIRE_REMOTE") || PathExists(runDir + "/pipewire-0")) add("pipewire");
  if (std::getenv("PULSE_SERVER") || PathExists(runDir + "/pulse/native")) add("pulseaudio");
  if (HasAlsaPlayback()) add("alsa");
  if (PathExists("/dev/dsp")) add("dsp");
  return drivers;
}

// The player's own choice (SDL_AUDIODRIVER) stands; else only the drivers
// that can work are tried, none meaning no sound.
// A look for an output that comes up later keeps its failures to itself:
// they would stand for the next window's.
bool InitSdlAudio(bool noteErrors) {
  if (!std::getenv("SDL_AUDIODRIVER")) {
    const std::string drivers = PresentAudioDrivers();
    if (drivers.empty()) {
      SDL_SetError("no sound server or sound device was found");
      if (noteErrors) NoteDeviceError("audio");
      return false;
    }
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
  if (noteErrors) NoteDeviceError("audio");
  return false;
}

// The audio subsystem and a device that mixes in SDL's callback, not yet
// started.
bool OpenSdlOutput(DeviceState& s, bool noteErrors) {
  if (!InitSdlAudio(noteErrors)) return false;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kDeviceRate);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = SdlCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware wants.
  s.sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.sdlDevice != 0) return true;
  if (noteErrors) NoteDeviceError("audio device");
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

void CloseSdlOutput(DeviceState& s) {
  if (s.sdlDevice == 0) return;
  // Returns once the callback has left.
  SDL_CloseAudioDevice(s.sdlDevice);
  s.sdlDevice = 0;
  // A sound server that went away leaves the whole subsystem talking to
  // it; a new output needs it started afresh.
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool OutputGone(const DeviceState& s) {
  if (s.sdlDevice == 0) return false;
  // SDL stops a device whose output went away (the removal event says the same).
  return SDL_GetAudioDeviceStatus(s.sdlDevice) == SDL_AUDIO_STOPPED;
}

// The null backend's output is there unless a test took it away.
bool OpenOutput(DeviceState& s, bool noteErrors) {
  if (CurrentBackend() == BackendKind::kSdl) return OpenSdlOutput(s, noteErrors);
  return g_nullOutput.load();
}

// Mixes into nothing what an output would have played by now.
void ConsumeSilently(DeviceState& s) {
  if (!s.silent.load() || FaultIs(Fault::kSilentClockStops)) return;
  std::lock_guard guard(s.silentLock);
  if (!s.silent.load()) return;
  const uint32_t now = NowMs();
  uint32_t elapsedMs = now - s.silentSinceMs;
  // A clock set back, or a gap no stall of the game explains (a stopped
  // process), starts afresh from now instead of mixing hours at once.
  if (static_cast<int32_t>(elapsedMs) < 0 || elapsedMs > kMostSilentCatchUpMs) {
    s.silentSinceMs = now;
    s.silentFrames = 0;
    return;
  }
  const uint64_t due = uint64_t{elapsedMs} * kDeviceRate / 1000;
  while (s.silentFrames < due) {
    const int n = static_cast<int>(std::min<uint64_t>(due - s.silentFrames, kChunkFrames));
    MixChunk(s, s.silentOut.data(), n);
    s.silentFrames += static_cast<uint32_t>(n);
  }
  // A whole second is exactly kDeviceRate frames: the base moves on
  // without drift and the counts stay small.
  while (elapsedMs >= 1000 && s.silentFrames >= kDeviceRate) {
    s.silentSinceMs += 1000;
    s.silentFrames -= kDeviceRate;
    elapsedMs -= 1000;
  }
}

void BeginSilence(DeviceState& s) {
  std::lock_guard guard(s.silentLock);
  s.silentSinceMs = NowMs();
  s.silentFrames = 0;
  s.silent = true;
}

// Up to now on the clock, then the output's callback takes over.
void EndSilence(DeviceState& s) {
  ConsumeSilently(s);
  std::lock_guard guard(s.silentLock);
  s.silent = false;
}

void TryReopen(DeviceState& s) {
  s.lastReopenMs = NowMs();
  if (!OpenOutput(s, false)) return;
  EndSilence(s);
  if (s.sdlDevice != 0) SDL_PauseAudioDevice(s.sdlDevice, 0);
  s.lost = false;
  g_noOutputSaid = false;
}

}  // namespace

bool OpenSoundDevice() {
  DeviceState& s = State();
  if (s.open) return true;
  const bool output = OpenOutput(s, true);
  {
    std::lock_guard guard(s.lock);
    s.open = true;
  }
  s.lossNoted = false;
  s.lost = !output;
  if (output) {
    if (s.sdlDevice != 0) SDL_PauseAudioDevice(s.sdlDevice, 0);
    g_noOutputSaid = false;
    return true;
  }
  // Open for the engine all the same: a sound server that comes up later
  // is found as after a loss.
  BeginSilence(s);
  s.lastReopenMs = NowMs();
  if (!g_noOutputSaid.exchange(true)) {
    const std::string reason = TakeDeviceError();
    LogError("no sound: %s", reason.empty() ? "audio: no output" : reason.c_str());
  }
  return true;
}

void CloseSoundDevice() {
  DeviceState& s = State();
  CloseSdlOutput(s);
  {
    std::lock_guard guard(s.silentLock);
    s.silent = false;
  }
  ReleaseAllVoices(s);
  s.lost = false;
  s.lossNoted = false;
  std::lock_guard guard(s.lock);
  s.open = false;
}

void KeepSoundDevice() {
  DeviceState& s = State();
  if (!SoundDeviceOpen()) return;
  if (!s.lost) {
    if (!s.lossNoted.exchange(false) && !OutputGone(s)) return;
    LogError("the sound device was lost: the game plays on silent and opens it again when it can");
    CloseSdlOutput(s);
    BeginSilence(s);
    s.lost = true;
    TryReopen(s);
    return;
  }
  ConsumeSilently(s);
  if (NowMs() - s.lastReopenMs >= kReopenEveryMs) TryReopen(s);
}

void NoteSoundDeviceLost() { State().lossNoted = true; }

void SetNullSoundOutput(bool present) { g_nullOutput = present; }

bool SoundDeviceLost() { return State().lost; }

bool SoundDeviceNeedsTicks() {
  DeviceState& s = State();
  if (!SoundDeviceOpen()) return false;
  return s.lost || s.lossNoted.load() || OutputGone(s);
}

bool SoundDeviceOpen() {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  return s.open;
}

bool MixableSoundFormat(const PcmFormat& f) {
  if (f.channels < 1 || f.channels > kMaxSoundChannels) return false;
  if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
  if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
  // The frequency range a secondary buffer accepts.
  return f.samplesPerSecond >= kMinSoundRate && f.samplesPerSecond <= kMaxSoundRate;
}

int CreateSoundBuffer(const PcmFormat& format, uint32_t bytes) {
  if (!MixableSoundFormat(format) || bytes < format.blockAlign) return -1;
  if (bytes > kMaxSoundBufferBytes) {
    LogError("refused a sound buffer of %u bytes (at most %u)", bytes, kMaxSoundBufferBytes);
    return -1;
  }
  DeviceState& s = State();
  SampleBytes data;
  if (!data.Allocate(bytes)) {
    LogError("out of memory for a sound buffer of %u bytes", bytes);
    return -1;
  }
  // 8-bit silence is the middle value.
  if (format.bitsPerSample == 8) std::memset(data.data(), 0x80, bytes);
  std::lock_guard guard(s.lock);
  if (!s.open) return -1;
  for (int slot = 0; slot < kMaxSoundBuffers; ++slot) {
    Voice& v = s.voices[slot];
    if (v.used) continue;
    uint32_t generation = (v.generation + 1) & 0xFFFFFF;
    if (generation == 0) generation = 1;
    v = Voice{};
    v.used = true;
    v.generation = generation;
    v.format = format;
    v.data = std::move(data);
    v.frames = bytes / format.blockAlign;
    v.ready = v.frames;
    UpdateGains(v);
    UpdateStep(v);
    SetFold(v);
    return static_cast<int>((generation << kSlotBits) | static_cast<uint32_t>(slot));
  }
  return -1;
}

void ReleaseSoundBuffer(int buffer) {
  DeviceState& s = State();
  std::unique_lock guard(s.lock);
  s.dispatchDone.wait(guard, [&] { return s.dispatching == 0; });
  Voice* v = Find(s, buffer);
  if (v == nullptr) return;
  uint32_t generation = v->generation;
  *v = Voice{};
  v->generation = generation;
}

uint32_t WriteSoundBufferData(int buffer, uint32_t byteOffset, std::span<const uint8_t> data) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return 0;
  size_t size = v->data.size();
  if (byteOffset >= size || data.size() > size) return 0;
  size_t first = std::min(data.size(), size - byteOffset);
  std::memcpy(v->data.data() + byteOffset, data.data(), first);
  std::memcpy(v->data.data(), data.data() + first, data.size() - first);
  return static_cast<uint32_t>(data.size());
}

bool SetSoundBufferReady(int buffer, uint32_t bytes) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->ready = std::min<uint64_t>(v->frames, bytes / v->format.blockAlign);
  return true;
}

bool PlaySoundBuffer(int buffer, bool loop) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->playing = true;
  v->looping = loop;
  return true;
}

bool StopSoundBuffer(int buffer) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->playing = false;
  return true;
}

bool GetSoundBufferPlaying(int buffer, bool* playing) {
  DeviceState& s = State();
  ConsumeSilently(s);
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  *playing = v->playing;
  return true;
}

bool GetSoundBufferCursors(int buffer, uint32_t* play, uint32_t* write) {
  DeviceState& s = State();
  ConsumeSilently(s);
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  uint32_t bytes = static_cast<uint32_t>(v->position >> 32) * v->format.blockAlign;
  if (play != nullptr) *play = bytes;
  if (write != nullptr) *write = bytes;
  return true;
}

bool GetSoundBufferPlayedFrames(int buffer, uint64_t* frames) {
  DeviceState& s = State();
  ConsumeSilently(s);
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  *frames = v->travelled >> 32;
  return true;
}

bool SetSoundBufferPosition(int buffer, uint32_t byteOffset) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  uint32_t frame = byteOffset / v->format.blockAlign;
  if (frame >= v->frames) return false;
  v->position = static_cast<uint64_t>(frame) << 32;
  return true;
}

bool SetSoundBufferVolume(int buffer, int32_t millibels) {
  if (millibels < kSilenceMillibels || millibels > 0) return false;
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->volume = millibels;
  UpdateGains(*v);
  return true;
}

bool SetSoundBufferPan(int buffer, int32_t pan) {
  if (pan < kPanLeft || pan > kPanRight) return false;
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->pan = pan;
  UpdateGains(*v);
  return true;
}

bool SetSoundBufferFrequency(int buffer, uint32_t hz) {
  if (hz != 0 && (hz < 100 || hz > 200000)) return false;
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  v->frequency = hz;
  UpdateStep(*v);
  return true;
}

bool GetSoundBufferVolumePan(int buffer, int32_t* millibels, int32_t* pan) {
  DeviceState& s = State();
  std::lock_guard guard(s.lock);
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  if (millibels != nullptr) *millibels = v->volume;
  if (pan != nullptr) *pan = v->pan;
  return true;
}

bool SetSoundBufferNotifications(int buffer, std::span<const uint32_t> byteOffsets, SoundNotifyFn fn, void* user) {
  if (byteOffsets.size() > kMaxSoundNotifications) return false;
  DeviceState& s = State();
  std::unique_lock guard(s.lock);
  s.dispatchDone.wait(guard, [&] { return s.dispatching == 0; });
  Voice* v = Find(s, buffer);
  if (v == nullptr) return false;
  for (uint32_t offset : byteOffsets) {
    if (offset >= v->data.size()) return false;
  }
  v->notifyCount = static_cast<int>(byteOffsets.size());
  for (size_t k = 0; k < byteOffsets.size(); ++k) v->notifyFrames[k] = byteOffsets[k] / v->format.blockAlign;
  v->notifyFn = byteOffsets.empty() ? nullptr : fn;
  v->notifyUser = byteOffsets.empty() ? nullptr : user;
  return true;
}

void MixSoundFrames(std::span<int16_t> stereoFrames) {
  DeviceState& s = State();
  size_t frames = stereoFrames.size() / 2;
  int16_t* out = stereoFrames.data();
  while (frames > 0) {
    int n = static_cast<int>(std::min<size_t>(frames, kChunkFrames));
    MixChunk(s, out, n);
    out += 2 * n;
    frames -= static_cast<size_t>(n);
  }
}

}  // namespace emaki::platform
