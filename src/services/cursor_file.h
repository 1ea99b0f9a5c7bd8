// Windows cursor files read by content: an icon directory (.CUR, or .ICO
// with its hot spot at the corner) of bitmaps in 1, 4, 8, 24 or 32 bits
// with their AND mask, or an animated cursor (RIFF "ACON": frames, an
// optional step sequence and step rates). Every size, count and offset the
// file gives is checked against the bytes there are; anything else counts
// as unreadable.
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

// One image: the file's, or an animated cursor's first step.
std::optional<CursorFileImage> DecodeCursorFile(std::span<const uint8_t> bytes);

// An animated cursor whole: its frames, and per step the frame shown and
// for how long, in jiffies (1/60 s).
struct CursorFileAnimation {
  std::vector<CursorFileImage> frames;
  std::vector<int> stepFrames;
  std::vector<int> stepJiffies;
};
// Nothing for a file that is not an animated cursor or cannot be read.
std::optional<CursorFileAnimation> DecodeAnimatedCursorFile(std::span<const uint8_t> bytes);

}  // namespace emaki
