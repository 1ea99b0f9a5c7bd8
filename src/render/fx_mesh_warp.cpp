/*
 * Draws a source picture warped through a mesh whose vertices take their source points from a
 * displacement grid. The entry point checks the surfaces, the grid window and the clips, fills one
 * Mesh and picks a row loop by render path and pixel constants. That loop goes down the
 * destination a pixel row at a time, keeping in u and v the source point of each vertex column on
 * the current row. The block routines then step across from one column to the next and blend what
 * they sample.
 */
#include "render/fx_mesh_warp.h"

#include <algorithm>

#include "effects/effect_blocks.h"
#include "render/effect_loops.h"

namespace emaki {
namespace {

constexpr int kBlock = 16;
// Neighbouring blocks share a vertex, so 255 blocks need 256.
constexpr int kMaxVertices = kMeshMaxBlocksAcross + 1;

struct Mesh {
  DisplacementGridView grid;
  int64_t gridColumn, gridRow;
  int32_t across, down;
  int64_t originX, originY;  // SrcRect origin plus P6, P7
  int64_t left, top;
  Rect clip;
  Rect samples;  // SrcRect, kept inside the source surface
  // Source points of the vertices on the current pixel row, and their steps
  // down to the next vertex row.
  int64_t u[kMaxVertices];
  int64_t v[kMaxVertices];
  EdgeStepper downU[kMaxVertices];
  EdgeStepper downV[kMaxVertices];

  // A zero grid entry leaves the vertex where an unwarped copy would read. Neighbouring columns
  // then differ by 16, so each of the 16 steps across a block moves one source pixel.
  int64_t VertexU(int k, int64_t r) const { return originX + kBlock * k + grid.Dx(gridColumn + k, gridRow + r); }
  int64_t VertexV(int k, int64_t r) const { return originY + kBlock * r + grid.Dy(gridColumn + k, gridRow + r); }
  void LoadRow(int64_t r) {
    for (int k = 0; k <= across; ++k) {
      u[k] = VertexU(k, r);
      v[k] = VertexV(k, r);
    }
  }
  bool Inside(int64_t x, int64_t y) const {
    return x >= samples.left && x < samples.right && y >= samples.top && y < samples.bottom;
  }
};

// The reference: every pixel tested against the clip and the source bounds.
template <int kLoop>
void ScalarBlock(const Mesh& m, const SurfaceRecord& source, uint32_t* row, int k, int64_t x, int64_t end,
                 const PixelConstants& c) {
  using L = EffectLoop<kLoop>;
  // Stepping also goes on over pixels left of the clip or outside the source, which are merely not
  // drawn; holding u and v there would shift the rest of the block.
  int64_t u = m.u[k], v = m.v[k];
  EdgeStepper stepU = MakeEdgeStepper(m.u[k], m.u[k + 1]);
  EdgeStepper stepV = MakeEdgeStepper(m.v[k], m.v[k + 1]);
  for (int i = 0; i < kBlock; ++i, ++x) {
    if (x >= end) return;
    if (x >= m.clip.left && m.Inside(u, v)) {
      const uint32_t s = *PixelAt(source, static_cast<int32_t>(u), static_cast<int32_t>(v));
      row[x] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(s, row[x], c);
    }
    StepEdge(u, stepU);
    StepEdge(v, stepV);
  }
}

// A block whose pixels all lie inside the clip and sample inside the source
// gathers its samples first and blends four at a time; any other block takes
// the reference.
template <int kLoop>
void FastBlock(const Mesh& m, const SurfaceRecord& source, uint32_t* row, int k, int64_t x, int64_t end,
               const PixelConstants& c, const SimdConstants& v4) {
  using L = EffectLoop<kLoop>;
  const int64_t count = std::min<int64_t>(kBlock, end - x);
  if (count <= 0) return;
  if (x < m.clip.left) return ScalarBlock<kLoop>(m, source, row, k, x, end, c);
  uint32_t samples[kBlock];
  int64_t u = m.u[k], v = m.v[k];
  EdgeStepper stepU = MakeEdgeStepper(m.u[k], m.u[k + 1]);
  EdgeStepper stepV = MakeEdgeStepper(m.v[k], m.v[k + 1]);
  // Every sample lies between the block's two vertices: when both are
  // inside, so is each sample.
  const bool inside = m.Inside(std::min(m.u[k], m.u[k + 1]), std::min(m.v[k], m.v[k + 1])) &&
                      m.Inside(std::max(m.u[k], m.u[k + 1]), std::max(m.v[k], m.v[k + 1]));
  for (int64_t i = 0; i < count; ++i) {
    // Nothing has been written to the row yet, so the reference can start the block over from its
    // first pixel.
    if (!inside && !m.Inside(u, v)) return ScalarBlock<kLoop>(m, source, row, k, x, end, c);
    samples[i] = *PixelAt(source, static_cast<int32_t>(u), static_cast<int32_t>(v));
    StepEdge(u, stepU);
    StepEdge(v, stepV);
  }
  uint32_t* out = row + x;
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     BlendPixels4<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(s, d, v4));
  }
  for (; i < count; ++i)
    out[i] = BlendPixelScalar<L::kKeyed, L::kConstantAlpha, L::kMode, L::kTone>(samples[i], out[i], c);
}

template <bool kFast>
struct MeshRows {
  template <int kLoop>
  static void Run(Mesh& m, const SurfaceRecord& source, const SurfaceRecord& dest, const PixelConstants& c,
                  const SimdConstants& v4) {
    const int64_t rowEnd = std::min<int64_t>(m.left + int64_t{kBlock} * m.across, m.clip.right);
    // Only the first vertex row is loaded here: sixteen downward steps land exactly on the next
    // one, so u and v are already right when r advances.
    m.LoadRow(0);
    for (int64_t r = 0; r < m.down; ++r) {
      const int64_t blockTop = m.top + kBlock * r;
      if (blockTop >= m.clip.bottom) return;
      // A block row wholly above the clip ends where the next vertex row
      // begins, exactly.
      if (blockTop + kBlock <= m.clip.top) {
        m.LoadRow(r + 1);
        continue;
      }
      // Fresh steppers aim at the next vertex row. It exists even below the last block row,
      // because the window check covers row down as well.
      for (int k = 0; k <= m.across; ++k) {
        m.downU[k] = MakeEdgeStepper(m.u[k], m.VertexU(k, r + 1));
        m.downV[k] = MakeEdgeStepper(m.v[k], m.VertexV(k, r + 1));
      }
      for (int j = 0; j < kBlock; ++j) {
        const int64_t y = blockTop + j;
        if (y >= m.clip.bottom) return;
        if (y >= m.clip.top) {
          uint32_t* row = PixelAt(dest, 0, static_cast<int32_t>(y));
          for (int k = 0; k < m.across; ++k) {
            const int64_t x = m.left + int64_t{kBlock} * k;
            if (x >= rowEnd) break;
            if constexpr (kFast) {
              FastBlock<kLoop>(m, source, row, k, x, rowEnd, c, v4);
            } else {
              ScalarBlock<kLoop>(m, source, row, k, x, rowEnd, c);
            }
          }
        }
        // Runs for pixel rows above the clip too, so that a block row partly cut off at the top
        // enters the clip with the right source points.
        for (int k = 0; k <= m.across; ++k) {
          StepEdge(m.u[k], m.downU[k]);
          StepEdge(m.v[k], m.downV[k]);
        }
      }
    }
  }
};

constexpr auto kMeshRows = EffectLoops<MeshRows<false>>();
constexpr auto kMeshFastRows = EffectLoops<MeshRows<true>>();

}  // namespace

// From 0 to 37, whole is 2 and the remainder 5 becomes the fraction 5 << 12 = 20480. Sixteen steps
// then add 32 plus five carries of 0x10000, which makes 37. A falling edge uses the same magnitude
// with direction -1, so it mirrors the rising one.
EdgeStepper MakeEdgeStepper(int64_t start, int64_t end) {
  const int64_t d = end - start;
  const int64_t magnitude = d < 0 ? -d : d;
  EdgeStepper s{};
  s.direction = d < 0 ? -1 : (d > 0 ? 1 : 0);
  s.whole = static_cast<int32_t>(s.direction * (magnitude >> 4));
  s.fraction = static_cast<int32_t>((magnitude << 12) & 0xFFFF);
  return s;
}

int FxMeshWarp(const BlitArgs& args) {
  if (!args.destRect) return 1;
  SurfaceRecord* source = DrawableSurface(args.sourceSurface);
  if (!source) return 0;
  SurfaceRecord* dest = DrawableSurface(args.destSurface);
  if (!dest) return 0;
  if (!args.params) return 1;
  const int32_t* p = args.params;
  Mesh m;
  m.grid = OpenDisplacementGrid(p[0]);
  m.gridColumn = p[1];
  m.gridRow = p[2];
  m.across = p[3];
  m.down = p[4];
  // The limit on across has to hold before a row is loaded, as u, v and their steppers have room
  // for 256 vertices.
  if (!m.grid || m.across <= 0 || m.down <= 0 || m.across > kMeshMaxBlocksAcross) return 1;
  // Every vertex of the window must be an entry of the grid: the top-left
  // and bottom-right ones bound them all.
  if (!m.grid.Holds(m.gridColumn, m.gridRow) || !m.grid.Holds(m.gridColumn + m.across, m.gridRow + m.down)) return 1;

  const DrawObject* object = CurrentDrawObject();
  // The current draw object's rectangle comes before the caller's; with neither, it stays empty
  // and the call ends below without drawing.
  Rect sourceRect{};
  if (object) {
    sourceRect = {object->srcX, object->srcY, ClampToInt32(int64_t{object->srcX} + object->srcWidth),
                  ClampToInt32(int64_t{object->srcY} + object->srcHeight)};
  } else if (args.sourceRect) {
    sourceRect = *args.sourceRect;
  }
  // P6 and P7 move the sample points but not the bounds in samples, so points pushed past the
  // source rectangle leave their pixels undrawn.
  m.originX = int64_t{sourceRect.left} + p[5];
  m.originY = int64_t{sourceRect.top} + p[6];
  m.left = args.destRect->left;
  m.top = args.destRect->top;
  m.samples = Intersect(sourceRect, SurfaceBounds(*source));
  m.clip = Intersect(args.destClip ? *args.destClip : SurfaceBounds(*dest), SurfaceBounds(*dest));
  if (IsEmpty(m.samples) || IsEmpty(m.clip)) return 1;

  const PixelConstants c = MakePixelConstants(object, args.colourAdd, args.colourKey);
  const SimdConstants v = MakeSimdConstants(c);
  // Drawing a surface onto itself keeps the reference's pixel order.
  const bool fast = ActiveRenderPath() == RenderPath::kFast && source->pixels != dest->pixels;
  (fast ? kMeshFastRows : kMeshRows)[LoopIndex(c)](m, *source, *dest, c, v);
  return 1;
}

}  // namespace emaki
