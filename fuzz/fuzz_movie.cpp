// MPEG movies through the decoder: opened from memory, pumped to the end
// with the null device's mixer pulled between pumps, and sought back.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/backend.h"
#include "platform/movie_decoder.h"
#include "platform/sound_device.h"

namespace {

bool OpenDevice() {
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kNull);
  return emaki::platform::OpenSoundDevice();
}

void PullMixer() {
  static std::vector<int16_t> frames(static_cast<size_t>(emaki::platform::kDeviceRate) / 25 * 2);
  emaki::platform::MixSoundFrames(frames);
}

void PumpAWhile(emaki::platform::MovieDecoder& movie, int turns) {
  for (int i = 0; i < turns && !movie.Finished(); ++i) {
    movie.Pump();
    PullMixer();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = OpenDevice();
  if (!ready) return 0;
  emaki::platform::MovieDecoder movie;
  if (!movie.OpenMemory(std::vector<uint8_t>(data, data + size))) return 0;
  movie.Play();
  PumpAWhile(movie, 200);
  movie.SeekMs(static_cast<int64_t>(size % 500));
  PumpAWhile(movie, 20);
  movie.SeekMs(0);
  PumpAWhile(movie, 20);
  movie.Pause();
  return 0;
}
