// Extended-draw effect 21: a window of a displacement grid drawn as a mesh of
// 16 x 16-pixel destination blocks, every vertex reading its source point
// from the object's source rectangle moved by its grid entry, every block
// filled by stepping linearly between its four vertices.
#pragma once

#include <cstdint>

#include "render/render_table.h"

namespace emaki {

// Vertices a mesh row holds: at most 255 blocks across.
inline constexpr int kMeshMaxBlocksAcross = 255;

// One step of 1/16 of a difference between two positions, so that 16
// steps land exactly on the end.
struct EdgeStepper {
  int32_t direction;
  int32_t whole;
  int32_t fraction;  // 16-bit
  int32_t accumulator;
};
EdgeStepper MakeEdgeStepper(int64_t start, int64_t end);
inline void StepEdge(int64_t& position, EdgeStepper& s) {
  position += s.whole;
  s.accumulator += s.fraction;
  if (s.accumulator >= 0x10000) {
    s.accumulator -= 0x10000;
    position += s.direction;
  }
}

// P1 slot of the grid, P2 and P3 its column and row at the mesh's top-left
// vertex, P4 and P5 the blocks across and down, P6 and P7 an offset added to
// the object's source origin. A window outside the grid, P4 above 255 or a
// slot without a grid draws nothing. 1, also when nothing was drawn; 0 for
// an empty source or destination slot.
int FxMeshWarp(const BlitArgs& args);

}  // namespace emaki
