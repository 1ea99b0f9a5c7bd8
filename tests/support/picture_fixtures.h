// Picture files made by the tests: BMPs written byte by byte, PNGs through
// libpng's write API. Rows are given exactly as the file stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emaki::test {

using Bytes = std::vector<uint8_t>;

struct BmpLayout {
  int32_t width = 1;
  int32_t height = 1;  // negative: rows stored top-down
  uint16_t bitsPerPixel = 24;
  std::vector<uint32_t> palette;  // B, G, R, 0 as one little-endian word
  uint32_t coloursUsed = 0;       // the header's field; 0: palette.size()
  std::vector<Bytes> rows;        // in file order, unpadded; padded here
};
Bytes WriteBmp(const BmpLayout& layout);
// A 24-bit BMP stored top-down whose pixel (x, y) is `pixel`(x, y), a
// B, G, R word (its top byte is not stored).
Bytes TopDownBmp(int width, int height, uint32_t (*pixel)(int x, int y));
// Little-endian stores for making lying headers.
void PutU32(Bytes& bytes, size_t at, uint32_t value);

struct PngLayout {
  uint32_t width = 1;
  uint32_t height = 1;
  int colourType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> palette;  // R, G, B triples
  std::vector<uint8_t> paletteAlpha;
  int transparentGrey = -1;  // grey tRNS sample, -1 none
  std::vector<Bytes> rows;   // packed samples, top row first
};
Bytes WritePng(const PngLayout& layout);

// A truecolour PNG of a few colours in rows, changing with `seed`, so that
// a decoder has real work.
Bytes PatternedRgbPng(uint32_t width, uint32_t height, int seed);

// A truecolour PNG of one colour.
Bytes SolidRgbPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g = 0, uint8_t b = 0);

// One 32-bit pixel from its bytes in memory order.
constexpr uint32_t Bgra(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t{b} | uint32_t{g} << 8 | uint32_t{r} << 16 | uint32_t{a} << 24;
}

}  // namespace emaki::test
