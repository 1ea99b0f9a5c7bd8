// Cursor files (icon directories and animated cursors) over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "services/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<emaki::CursorFileImage> image = emaki::DecodeCursorFile(std::span<const uint8_t>(data, size));
  if (image && image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) {
    std::abort();
  }
  return 0;
}
