// Picture decoders: PNG (through libpng) and BMP, pure functions over the
// file image. Every size, offset and count in a header is checked against
// the image before a byte is read, so a bad file fails cleanly. Pixels come
// out top-down as bytes blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace emaki {

// The file's header: a PNG is any image starting with the PNG signature,
// everything else is taken as a BMP.
struct PictureHeader {
  bool png = false;
  int32_t width = 0;
  int32_t height = 0;  // rows, positive
  // BMP only.
  int bitsPerPixel = 0;
  bool topDown = false;  // negative height in the file
  uint32_t dataOffset = 0;
  uint32_t stride = 0;  // bytes per stored row, rows padded to 4 bytes
  uint32_t paletteOffset = 0;
  uint32_t paletteCount = 0;  // entries that lie in the file
  // BITFIELDS (compression 3, 16 or 32 bits): the red, green and blue masks
  // that follow the 40-byte header; each one run of bits in the pixel.
  bool bitfields = false;
  uint32_t masks[3] = {};
};

// The largest picture loaded: far beyond an 800 x 600 game's needs, small
// enough that a slot full of such pictures cannot exhaust the machine. A
// larger header fails the probe.
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;  // 256 MiB at 32 bits
bool PictureSizeAllowed(int64_t width, int64_t height);

bool IsPngImage(std::span<const uint8_t> image);
// 1 when the image is a PNG whose header reads and whose size is allowed;
// bits is then 32.
int ProbePng(std::span<const uint8_t> image, int* bitsPerPixel, int32_t* width, int32_t* height);
// Decodes into rows of 4 bytes per pixel, `pitch` bytes apart; the
// destination is `width` x `height` and must match the picture. 1 on
// success; a truncated or corrupt image gives 0.
int DecodePng(uint8_t* pixels, int bytesPerPixel, int32_t pitch, int32_t width, int32_t height,
              std::span<const uint8_t> image);

// A BMP's file and information header, checked: a positive width, a height
// other than 0, 1, 4, 8, 16, 24 or 32 bits (or another depth of at most 32,
// which loads as a blank surface), not run-length coded, BITFIELDS only of
// 16 or 32 bits with masks it can read, and the rows and palette inside the
// image.
bool ProbeBmp(std::span<const uint8_t> image, PictureHeader* header);
// The rows into a surface of 16 (5-5-5), 24 or 32 bits per pixel through
// the row converters; 1- and 4-bit pictures only into 32 bits. Indices past
// the palette read as 0. 1 when decoded; 0 when the depth pair has no
// converter (the surface stays as it was).
int DecodeBmp(std::span<const uint8_t> image, const PictureHeader& header, uint8_t* pixels, int surfaceBits,
              int32_t pitch);

// Either format's header, refused when the size is not allowed.
bool ProbePicture(std::span<const uint8_t> image, PictureHeader* header);
// Why ProbePicture refuses the image, in words for the game's maker.
std::string PictureRefusal(std::span<const uint8_t> image);

}  // namespace emaki
