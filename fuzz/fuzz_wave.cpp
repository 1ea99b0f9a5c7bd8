// Takes the input as a WAV file; the sanitizers catch any read outside it.
// Whatever the reader accepts must describe samples inside the input.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto info = emaki::ParseWaveFile(std::span<const uint8_t>(data, size));
  if (!info) return 0;
  if (static_cast<uint64_t>(info->dataOffset) + info->dataSize > size) std::abort();
  if (info->format.extensionSize < emaki::kMaxWaveExtension) {
    for (size_t i = info->format.extensionSize; i < emaki::kMaxWaveExtension; ++i) {
      if (info->format.extension[i] != 0) std::abort();
    }
  }
  return 0;
}
