// Windows cursor files read by content: an icon directory (.CUR, or .ICO
// with its hot spot at the corner) of bitmaps in 1, 4, 8, 24 or 32 bits
// with their AND mask, or an animated cursor (RIFF "ACON") of which the
// first frame is taken. Every size and offset the file gives is checked
// against the bytes there are; anything else counts as unreadable.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace emaki {

struct CursorFileImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> pixels;  // bytes B, G, R, A; top row first
};

std::optional<CursorFileImage> DecodeCursorFile(std::span<const uint8_t> bytes);

}  // namespace emaki
