// Row converters: BMP rows (8-bit palette, 16-bit 5-5-5, 24-bit, 32-bit)
// into surface rows of 16 (5-5-5), 24 or 32 bits. The picture loader picks
// one by the picture's depth and the surface's. No checks: width and rows
// are at least 1 and the caller has sized both buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emaki {

// Each row is converted, then the source advances by `sourceStep` (negative
// walks a bottom-up BMP from its last stored row up) and the destination by
// `destPitch`. Palettes are 4-byte entries (blue, green, red, reserved)
// read as 32-bit values.
using RowConverter = void (*)(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                              ptrdiff_t destPitch);
using PaletteRowConverter = void (*)(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                                     ptrdiff_t destPitch, const uint32_t* palette);

void ConvertRow8To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch, const uint32_t* palette);
void ConvertRow555To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                        ptrdiff_t destPitch);
void ConvertRow24To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch);
void ConvertRow32To555(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch);

void ConvertRow8To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                     ptrdiff_t destPitch, const uint32_t* palette);
void ConvertRow555To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch);
void ConvertRow24To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch);
void ConvertRow32To24(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch);

void ConvertRow8To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                     ptrdiff_t destPitch, const uint32_t* palette);
void ConvertRow555To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                       ptrdiff_t destPitch);
void ConvertRow24To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch);
void ConvertRow32To32(const uint8_t* source, int width, int rows, uint8_t* dest, ptrdiff_t sourceStep,
                      ptrdiff_t destPitch);

}  // namespace emaki
