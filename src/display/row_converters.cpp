/*
 * Turns rows of 8, 16, 24 or 32-bit pixels into rows of 16, 24 or 32 bits. Changes of format go
 * through one shared loop that is given a small per-pixel function, except 24 to 32 bits, which
 * has its own loop taking four pixels at a time; pairs of equal depth copy whole rows. Source step
 * and destination pitch are byte distances between row starts, applied after each row, so they may
 * exceed the pixel data. Nothing is kept between calls.
 */
#include "display/row_converters.h"

#include <cstring>

namespace emaki {
namespace {

// BMP rows carry no alignment promise beyond 4 bytes a row, so pixels are
// moved through memcpy; the compiler turns it into plain loads.
uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void Store16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// 0 stays 0, 31 becomes 255.
uint32_t Expand5(uint32_t v) { return v ? (v << 3) + 7 : 0; }

// Keeps the top five bits of each value: blue in bits 0-4, green in 5-9, red in 10-14. Blue 255,
// green 128, red 0 gives 31 | 16 << 5 = 0x21F. Inputs must be 0..255, since nothing is masked and
// a larger one would spill into the next field.
uint16_t Pack555(uint32_t blue, uint32_t green, uint32_t red) {
  return static_cast<uint16_t>((blue >> 3) | ((green >> 3) << 5) | ((red >> 3) << 10));
}

// Shifting the packed entry leaves the higher channels above each field, so every field is masked;
// the last mask also drops the reserved byte. 0x00FF8040 gives 0x7C00 | 0x200 | 8 = 0x7E08.
uint16_t PaletteTo555(uint32_t p) {
  return static_cast<uint16_t>(((p >> 3) & 0x1F) | (((p >> 11) << 5) & 0x3E0) | (((p >> 19) << 10) & 0x7C00));
}

// One loop per converter: `pixel` turns the source pixel at `s` into the
// destination pixel at `d`.
template <int SourceBytes, int DestBytes, typename Pixel>
void ConvertRows(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep, ptrdiff_t destPitch,
                 Pixel pixel) {
  for (int row = 0; row < rows; ++row) {
    // The pixel cursors start afresh from the row pointers, so padding at the end of a row is
    // skipped whatever its size.
    const uint8_t* s = source;
    uint8_t* d = dest;
    for (int x = 0; x < width; ++x, s += SourceBytes, d += DestBytes) pixel(s, d);
    source += sourceStep;
    dest += destPitch;
  }
}

// Copies only the pixel bytes of each row and leaves destination padding as it was. The buffers
// must not overlap, as memcpy does not allow it.
void CopyRows(const uint8_t* source, size_t rowBytes, int rows, uint8_t* dest, ptrdiff_t sourceStep,
              ptrdiff_t destPitch) {
  for (int row = 0; row < rows; ++row) {
    std::memcpy(dest, source, rowBytes);
    source += sourceStep;
    dest += destPitch;
  }
}

}  // namespace

// The palette is indexed by the raw byte with no bound check, so it needs an entry for every index
// the picture uses, up to 256.
void ConvertRow8To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch, const uint32_t* palette) {
  ConvertRows<1, 2>(source, width, rows, dest, sourceStep, destPitch,
                    [palette](const uint8_t* s, uint8_t* d) { Store16(d, PaletteTo555(palette[*s])); });
}

void ConvertRow555To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                        ptrdiff_t destPitch) {
  CopyRows(source, static_cast<size_t>(width) * 2, rows, dest, sourceStep, destPitch);
}

void ConvertRow24To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch) {
  ConvertRows<3, 2>(source, width, rows, dest, sourceStep, destPitch,
                    [](const uint8_t* s, uint8_t* d) { Store16(d, Pack555(s[0], s[1], s[2])); });
}

// The fourth source byte is ignored.
void ConvertRow32To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch) {
  ConvertRows<4, 2>(source, width, rows, dest, sourceStep, destPitch,
                    [](const uint8_t* s, uint8_t* d) { Store16(d, Pack555(s[0], s[1], s[2])); });
}

void ConvertRow8To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                     ptrdiff_t destPitch, const uint32_t* palette) {
  ConvertRows<1, 3>(source, width, rows, dest, sourceStep, destPitch, [palette](const uint8_t* s, uint8_t* d) {
    const uint32_t p = palette[*s];
    d[0] = static_cast<uint8_t>(p);
    d[1] = static_cast<uint8_t>(p >> 8);
    d[2] = static_cast<uint8_t>(p >> 16);
  });
}

void ConvertRow555To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch) {
  ConvertRows<2, 3>(source, width, rows, dest, sourceStep, destPitch, [](const uint8_t* s, uint8_t* d) {
    // Bit 15 falls outside the three five-bit masks, so it has no effect on the result.
    const uint32_t v = Load16(s);
    d[0] = static_cast<uint8_t>(Expand5(v & 0x1F));
    d[1] = static_cast<uint8_t>(Expand5((v >> 5) & 0x1F));
    d[2] = static_cast<uint8_t>(Expand5((v >> 10) & 0x1F));
  });
}

void ConvertRow24To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch) {
  CopyRows(source, static_cast<size_t>(width) * 3, rows, dest, sourceStep, destPitch);
}

void ConvertRow32To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch) {
  ConvertRows<4, 3>(source, width, rows, dest, sourceStep, destPitch, [](const uint8_t* s, uint8_t* d) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  });
}

// Stores the palette entry whole, so its reserved byte ends up as the top byte of the pixel. The
// 555 and 24-bit sources leave that byte 0.
void ConvertRow8To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                     ptrdiff_t destPitch, const uint32_t* palette) {
  ConvertRows<1, 4>(source, width, rows, dest, sourceStep, destPitch,
                    [palette](const uint8_t* s, uint8_t* d) { Store32(d, palette[*s]); });
}

void ConvertRow555To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch) {
  ConvertRows<2, 4>(source, width, rows, dest, sourceStep, destPitch, [](const uint8_t* s, uint8_t* d) {
    const uint32_t v = Load16(s);
    Store32(d, Expand5(v & 0x1F) | Expand5((v >> 5) & 0x1F) << 8 | Expand5((v >> 10) & 0x1F) << 16);
  });
}

void ConvertRow24To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch) {
  // Four pixels from twelve bytes at a time, read as two words and stored
  // as two: a full-screen picture is half a million pixels before its page.
  const int quads = width / 4;
  for (int row = 0; row < rows; ++row) {
    const uint8_t* s = source;
    uint8_t* d = dest;
    for (int q = 0; q < quads; ++q, s += 12, d += 16) {
      uint64_t low;
      uint32_t high;
      std::memcpy(&low, s, 8);
      std::memcpy(&high, s + 8, 4);
      // On a little-endian machine, source bytes 1 to 6 give 0x0006050400030201: the first pixel
      // stays in place and the second moves up 8 bits to make room for the empty fourth byte.
      const uint64_t first = (low & 0xFFFFFF) | ((low << 8) & 0xFFFFFF00000000);
      // The third pixel straddles the two words: two bytes come from the top of low, one from the
      // bottom of high. Bytes 7 to 12 give 0x000C0B0A00090807.
      const uint64_t second = (low >> 48) | ((uint64_t{high} << 16) & 0xFF0000) | (uint64_t{high >> 8} << 32);
      std::memcpy(d, &first, 8);
      std::memcpy(d + 8, &second, 8);
    }
    // The one to three pixels left over: width 10 makes two groups of four, then pixels 8 and 9
    // here.
    for (int x = quads * 4; x < width; ++x, s += 3, d += 4) {
      Store32(d, uint32_t{s[0]} | uint32_t{s[1]} << 8 | uint32_t{s[2]} << 16);
    }
    source += sourceStep;
    dest += destPitch;
  }
}

void ConvertRow32To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch) {
  CopyRows(source, static_cast<size_t>(width) * 4, rows, dest, sourceStep, destPitch);
}

}  // namespace emaki
