// Ogg Vorbis through the player: opened from memory, decoded whole into a
// sound entry of the null device, and streamed on the player's own thread
// to a sink that keeps nothing. A header that claims far more samples than
// the stream holds must not be taken on trust (-malloc_limit_mb).
#include <chrono>
#include <cstdint>
#include <thread>

#include "audio/ogg_stream_player.h"
#include "audio/sound_table.h"
#include "audio/stream_sink.h"
#include "platform/backend.h"

namespace {

class DiscardingSink : public emaki::StreamSink {
 public:
  int Open(void*, const emaki::StreamFormat&) override { return 1; }
  int Close() override { return 1; }
  int WriteBlock(const void*, int, int, int) override { return 1; }
  int Stop() override { return 1; }
  int Pause() override { return 1; }
  int Resume() override { return 1; }
  int SetVolume(int, int) override { return 1; }
  int GetBlockCount() override { return 4; }
  int GetRingSample(int) override { return 0; }
  int SetLength(int) override { return 1; }
  int SetLoopPoints(int, int) override { return 1; }
  int SetEntryLoop(int, int) override { return 1; }
  void CancelWrites() override {}
  void InterruptWrite() override {}
};

void Ignore(int, int, uint32_t) {}

bool OpenDevice() {
  static int window = 1;
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kNull);
  emaki::SetSoundPositionThreadEnabled(false);
  return emaki::DSLcreate(&window, emaki::kPrimary44100Stereo16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = OpenDevice();
  if (!ready) return 0;
  emaki::OggStreamPlayer player;
  if (player.OpenMemory(emaki::FileBuffer(data, data + size)) != 1) return 0;
  player.DecodeAll(3);
  // Streaming costs a thread and its hand-over: one input in four.
  if (size % 4 != 0) {
    player.Close();
    return 0;
  }
  DiscardingSink sink;
  player.SetSink(&sink);
  player.SetCallback(Ignore, 0);
  const bool loops = size % 8 == 0;
  player.SetLoopStart(loops ? 0 : -1);
  player.SetLoopEnd(-1);
  if (player.Start() == 1) {
    // A looping stream never ends by itself: a few jumps are enough.
    const int turns = loops ? 40 : 4000;
    for (int i = 0; i < turns && player.Running(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(250));
    player.Stop();
  }
  player.Close();
  return 0;
}
