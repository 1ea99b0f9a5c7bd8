// Extended-draw effects 6 and 7: one antialiased thick line with optional
// extensions past its ends, in one colour blended onto the destination, and
// a chain of such lines through a point list in an effect data slot. Neither
// reads a source picture.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

inline constexpr int kLineEntry = kFirstEffectEntry + 6;
inline constexpr int kPolylineEntry = kFirstEffectEntry + 7;

// Points of a polyline list: flags (bit 31 ignored, bit 0 ends the line), x
// and y as 32-bit floats, 12 bytes not read.
inline constexpr uint32_t kPolylinePointBytes = 24;
inline constexpr uint32_t kPointIgnored = 0x80000000u;
inline constexpr uint32_t kPointEnds = 0x1u;

// P1..P8 of effect 6.
struct LineSegment {
  uint32_t colour;  // 0xAARRGGBB, every byte blended
  int32_t x0, y0, x1, y1;
  int32_t width;
  int32_t before;  // extension before the start, pixels
  int32_t after;   // beyond the end
};

// Draws one segment onto the destination of `args` within its destination
// clip, with the blend of the current draw object (or, without one, of the
// weights). Lines wider than, or reaching further than, 2^24 pixels are not
// drawn. Degenerate lines draw nothing.
void DrawLineSegment(const BlitArgs& args, const LineSegment& segment);

// P1 colour, P2..P5 start and end, P6 width, P7 and P8 the extensions. 1,
// also when nothing was drawn; 0 for an empty destination slot.
int FxLine(const BlitArgs& args);

// P1 slot of the point list, P2 first point, P3 point count, P4 rotation
// (65536 to a turn), P5 colour, P6 width, P7 and P8 extensions; the points
// are scaled by the object's scales, turned and moved to its position, and
// every segment is drawn through entry 38. Points past the slot's block are
// not read. Returns 1.
int FxPolyline(const BlitArgs& args);

}  // namespace emaki
