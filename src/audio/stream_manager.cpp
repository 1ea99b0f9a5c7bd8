/*
 * Runs the music channels: each pairs a player, whose own thread decodes, with a sink that sounds
 * through the sound entry of the same number. InitStreamPlayers must succeed before OpenStream;
 * after that a channel can be played and stopped repeatedly until CloseStream or a new OpenStream
 * drops its pair. One extra player, the host, belongs to no channel and serves file lookups. All
 * state sits in one Manager without a lock, which is why callers must stay on the main thread.
 */
#include "audio/stream_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/dsound_stream_sink.h"
#include "audio/ogg_stream_player.h"
#include "audio/sound_table.h"
#include "files/game_settings.h"
#include "platform/clock.h"

namespace emaki {

namespace {

// 8 ms: the wait step of PlayStream.
constexpr uint32_t kStartPollMs = 8;

// Owns every object it points to. players[n] and sinks[n] are filled and cleared together: players
// go back through DestroyOggPlayer, sinks through delete.
struct Manager {
  bool poolReady = false;
  const void* window = nullptr;
  OggStreamPlayer* host = nullptr;
  std::array<OggStreamPlayer*, kStreamChannelCount> players{};
  std::array<DSoundStreamSink*, kStreamChannelCount> sinks{};
};

// Built on first use, so SetStreamWindow can store the window before InitStreamPlayers runs.
Manager& M() {
  static Manager manager;
  return manager;
}

bool ValidChannel(int channel) { return channel >= 0 && channel < kStreamChannelCount; }

// Does nothing because this code polls its players and sinks instead of reacting to events.
void NoStreamEvents(int, int, uint32_t) {}

void BindHost(OggStreamPlayer* host) {
  host->SetHost(M().window, kBuiltInTitle);
  host->SetSearchPaths("", "", 1);
}

// The player goes first: destroying it stops its thread, the sink's user.
void DestroyChannel(int channel) {
  // Works on an empty channel too, so OpenStream and ShutdownStreamPlayers call it without
  // checking first.
  Manager& m = M();
  size_t n = static_cast<size_t>(channel);
  if (m.players[n] != nullptr) DestroyOggPlayer(m.players[n]);
  m.players[n] = nullptr;
  delete m.sinks[n];
  m.sinks[n] = nullptr;
}

}  // namespace

// Only stores the window; the host gets it at the next InitStreamPlayers or RebindStreamHost.
void SetStreamWindow(const void* window) { M().window = window; }

bool InitStreamPlayers() {
  Manager& m = M();
  if (!m.poolReady) {
    InitOggPlayerPool();
    m.poolReady = true;
  }
  m.host = CreateOggPlayer();
  if (m.host == nullptr) {
    // Undoes the pool set-up, so OpenStream keeps refusing and a later InitStreamPlayers starts
    // afresh.
    DestroyAllOggPlayers();
    m.poolReady = false;
    return false;
  }
  m.players.fill(nullptr);
  m.sinks.fill(nullptr);
  BindHost(m.host);
  m.host->SetKeyMode(0);
  m.host->SetKeyWord(0x4B5A3756);
  m.host->SetSaltMode(2);
  return true;
}

bool ShutdownStreamPlayers() {
  Manager& m = M();
  for (int channel = 0; channel < kStreamChannelCount; ++channel) DestroyChannel(channel);
  if (m.host != nullptr) DestroyOggPlayer(m.host);
  m.host = nullptr;
  DestroyAllOggPlayers();
  m.poolReady = false;
  return true;
}

bool RebindStreamHost() {
  if (M().host == nullptr) return false;
  BindHost(M().host);
  return true;
}

bool StreamFileExists(std::string_view path) { return M().host != nullptr && M().host->FileExists(path) != 0; }

bool OpenStream(int channel, std::string_view path) {
  Manager& m = M();
  if (!SoundAvailable() || !m.poolReady || !ValidChannel(channel)) return false;
  // Reopening replaces the old pair. It goes first, so a failed creation leaves the channel empty.
  DestroyChannel(channel);
  OggStreamPlayer* player = CreateOggPlayer();
  if (player == nullptr) return false;
  auto* sink = new DSoundStreamSink(channel);
  m.players[static_cast<size_t>(channel)] = player;
  m.sinks[static_cast<size_t>(channel)] = sink;
  player->SetSink(sink);
  player->SetCallback(NoStreamEvents, 0);
  // When Open fails the pair stays in the channel until CloseStream, another OpenStream or the
  // shutdown frees it.
  return player->Open(path, nullptr) != 0;
}

bool CloseStream(int channel) {
  if (!ValidChannel(channel) || M().players[static_cast<size_t>(channel)] == nullptr) return false;
  DestroyChannel(channel);
  return true;
}

bool PlayStream(int channel, std::string_view name, int loopStart, int loopEnd, int leftPercent, int rightPercent) {
  if (!ValidChannel(channel)) return false;
  OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
  DSoundStreamSink* sink = M().sinks[static_cast<size_t>(channel)];
  if (player == nullptr || sink == nullptr) return false;
  StopStream(channel);
  // Silent until the first block plays; the requested volume follows after the wait.
  sink->SetVolume(0, 0);
  player->SetLoopStart(loopStart);
  player->SetLoopEnd(loopEnd);
  // Read before Start: a block that played before a later reading would go unnoticed by the wait
  // below.
  uint32_t starts = sink->PlayStarts();
  if (player->Start() == 0) return false;
  // Until the first block plays; a thread that ends without one (nothing
  // decodable, no sink) ends the wait too.
  while (sink->PlayStarts() == starts) {
    if (!player->Running()) {
      // The thread may have played its first block and ended between the loop's test and
      // Running(), so a very short stream still counts as started.
      if (sink->PlayStarts() != starts) break;
      return false;
    }
    platform::SleepMs(kStartPollMs);
  }
  sink->SetVolume(leftPercent, rightPercent);
  SoundEntry& e = SoundTableEntry(channel);
  // Longer names are cut; clearing the whole field first leaves a terminating zero.
  size_t n = std::min(name.size(), kSoundNameSize - 1);
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name.data(), n);
  return true;
}

// Keeps the player and sink, so PlayStream can start the channel again without OpenStream.
bool StopStream(int channel) {
  if (!ValidChannel(channel) || M().players[static_cast<size_t>(channel)] == nullptr) return false;
  M().players[static_cast<size_t>(channel)]->Stop();
  return true;
}

bool SetStreamLoop(int channel, int loopStart, int loopEnd) {
  if (!ValidChannel(channel)) return false;
  OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
  if (player == nullptr) return false;
  player->SetLoopStart(loopStart);
  player->SetLoopEnd(loopEnd);
  return true;
}

bool SetStreamVolume(int channel, int leftPercent, int rightPercent) {
  if (!ValidChannel(channel)) return false;
  DSoundStreamSink* sink = M().sinks[static_cast<size_t>(channel)];
  if (sink == nullptr) return false;
  sink->SetVolume(leftPercent, rightPercent);
  return true;
}

int32_t GetStreamPos(int channel) {
  if (!ValidChannel(channel)) return -1;
  OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
  // Tell only decides whether the stream runs; the position itself comes from the sound entry's
  // count of played samples.
  if (player == nullptr || player->Tell() < 0) return -1;
  return SoundPlayedSamples(channel);
}

bool StreamSounding(int channel) {
  if (!ValidChannel(channel)) return false;
  OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
  DSoundStreamSink* sink = M().sinks[static_cast<size_t>(channel)];
  return player != nullptr && player->Tell() >= 0 && !(sink != nullptr && sink->EndHeard());
}

bool AnyStreamCanEnd() {
  for (int channel = 0; channel < static_cast<int>(M().players.size()); ++channel) {
    if (!StreamSounding(channel)) continue;
    const OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
    // A loop needs 0 <= start < end: 1000 to 5000 is passed over, while start -1 or 5000 to 5000
    // means the stream will end.
    if (player->LoopStart() < 0 || player->LoopStart() >= player->LoopEnd()) return true;
  }
  return false;
}

int DecodeStreamStatic(int channel) {
  if (!ValidChannel(channel)) return -1;
  OggStreamPlayer* player = M().players[static_cast<size_t>(channel)];
  if (player == nullptr) return -1;
  // The channel number doubles as the sound entry number.
  return player->DecodeAll(channel);
}

OggStreamPlayer* StreamChannelPlayer(int channel) {
  return ValidChannel(channel) ? M().players[static_cast<size_t>(channel)] : nullptr;
}

DSoundStreamSink* StreamChannelSink(int channel) {
  return ValidChannel(channel) ? M().sinks[static_cast<size_t>(channel)] : nullptr;
}

}  // namespace emaki
