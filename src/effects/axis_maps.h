// Axis maps in effect data slots: a pair of 16-bit values for every pixel of
// a width x height field (polar, rotation or lens coordinates about its
// centre) and two small tables of value pairs (radius and angle) that the
// script shapes with fills, ramps and sines. Nothing draws from them; they
// hold their slots until replaced or released.
#pragma once

#include <cstdint>

#include "effects/effect_blocks.h"

namespace emaki {

// width, height, nr, na (signed 16-bit), then the byte offsets of the pixel
// pairs, the radius table and the angle table inside the block (32 bits
// each, in place of the pointers of the original layout).
inline constexpr uint32_t kAxisMapHeaderBytes = 20;

enum class AxisField { kPolar, kRotation, kLens };

// Takes the slot and fills the pixel field; both tables start at zero.
// Sizes must lie in 0..32767 (the header holds 16 bits); others are refused
// and leave the slot as it was. The block, or null.
uint8_t* BuildAxisMap(int32_t slot, AxisField field, int32_t width, int32_t height, int32_t nr, int32_t na);

// The layout of the axis map in a slot, checked against its block.
struct AxisMapView {
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t radiusCount = 0;
  int32_t angleCount = 0;
  uint32_t pixelOffset = 0;
  uint32_t radiusOffset = 0;
  uint32_t angleOffset = 0;

  explicit operator bool() const { return data != nullptr; }
  // Word 0 or 1 of pixel (x, y), of radius entry i or of angle entry i; the
  // caller keeps the index inside its part.
  int16_t Pixel(int32_t x, int32_t y, int word) const;
  int16_t Radius(int32_t i, int word) const;
  int16_t Angle(int32_t i, int word) const;
};
AxisMapView OpenAxisMap(int32_t slot);

enum class AxisTable { kRadius, kAngle };
enum class AxisShape { kFill, kRamp, kSine, kDecayingSine };

// Sets word `word` (0 or 1) of every entry of one table; p[0..3] = p3..p6.
// A slot without an axis map, or an empty table, is left alone.
void ShapeAxisTable(int32_t slot, AxisTable table, int word, AxisShape shape, const int32_t (&p)[4]);

// AxisMapCtrl: operations 0, 1 and 16 build, 256..307 shape a table, any
// other does nothing and gives false.
bool RunAxisMapOperation(int32_t operation, int32_t slot, const int32_t (&p)[4]);

}  // namespace emaki
