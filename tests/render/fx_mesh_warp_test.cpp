/*
 * Compares FxMeshWarp, which bends a source picture through a grid of displaced vertices in 16 x
 * 16 blocks, with a direct model of the same mesh. A test first builds the grid in effect slot
 * kGrid; Check then lets ModelMesh read the grid's bytes and the source, draws the same mesh and
 * compares the destinations. The edge stepper, which interpolates one step at a time, is tested
 * alone against written-out positions. The remaining tests cover keys, blending weights, clipping
 * and meshes that draw nothing.
 */
#include "render/fx_mesh_warp.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "geometry_fixture.h"
#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

constexpr int kGrid = 5;

// Position after i of 16 steps from a to b: rounded toward a.
int64_t Toward(int64_t a, int64_t b, int i) {
  // The fraction is dropped from the distance travelled, so the result stays on a's side in either
  // direction. From 100 to 83 at step 8 the distance is 17 * 8 / 16 = 8, giving 92.
  const int64_t d = b - a;
  return d >= 0 ? a + (i * d) / 16 : a - (i * -d) / 16;
}

// Passed as P2..P7 after the grid's slot. The window starts at vertex (column, row) and needs
// across + 1 by down + 1 vertices. The offsets move where the source is sampled, not where the
// mesh lands.
struct MeshParams {
  int32_t column, row, across, down, offsetX, offsetY;
};

// The grid block has a four-byte header whose first two bytes are the column count, low byte
// first, then four bytes per vertex, row by row. With 7 columns, vertex (1, 1) starts at byte 4 +
// 4 * 8 = 36.
int16_t GridDx(int c, int r) {
  const uint8_t* b = EffectSlotData(kGrid).data;
  const int columns = b[0] | (b[1] << 8);
  const uint8_t* e = b + 4 + 4 * (r * columns + c);
  return static_cast<int16_t>(e[0] | (e[1] << 8));
}
// The vertical displacement is the second half of the vertex's four bytes. The cast to int16_t
// restores the sign: without it a stored -17 would read as 65519.
int16_t GridDy(int c, int r) {
  const uint8_t* b = EffectSlotData(kGrid).data;
  const int columns = b[0] | (b[1] << 8);
  const uint8_t* e = b + 4 + 4 * (r * columns + c);
  return static_cast<int16_t>(e[2] | (e[3] << 8));
}

// The mesh in closed form: every vertex, then every pixel between them.
void ModelMesh(std::vector<uint32_t>& expected, int destWidth, const Rect& srcRect, int left, int top, const Rect& clip,
               const MeshParams& p, const PixelModel& m) {
  // An undisplaced vertex sits 16 source pixels from its neighbour, the same spacing as in the
  // destination, so a zero grid copies one to one. The window's column and row choose which
  // displacements apply but do not shift the resting position.
  auto u = [&](int k, int r) { return int64_t{srcRect.left} + p.offsetX + 16 * k + GridDx(p.column + k, p.row + r); };
  auto v = [&](int k, int r) { return int64_t{srcRect.top} + p.offsetY + 16 * r + GridDy(p.column + k, p.row + r); };
  for (int r = 0; r < p.down; ++r) {
    for (int j = 0; j < 16; ++j) {
      const int y = top + 16 * r + j;
      // Rows run downward, so nothing after the clip's bottom can be visible, while a row above
      // the clip is merely skipped because later ones may show.
      if (y >= clip.bottom) return;
      if (y < clip.top) continue;
      for (int k = 0; k < p.across; ++k) {
        // Both side edges are interpolated down to row j first, and then the row between them.
        // Each stage rounds, so doing them in the other order could pick different source pixels.
        const int64_t u0 = Toward(u(k, r), u(k, r + 1), j), u1 = Toward(u(k + 1, r), u(k + 1, r + 1), j);
        const int64_t v0 = Toward(v(k, r), v(k, r + 1), j), v1 = Toward(v(k + 1, r), v(k + 1, r + 1), j);
        for (int i = 0; i < 16; ++i) {
          const int x = left + 16 * k + i;
          if (x >= clip.right) break;
          if (x < clip.left) continue;
          const int64_t su = Toward(u0, u1, i), sv = Toward(v0, v1, i);
          if (su < srcRect.left || su >= srcRect.right || sv < srcRect.top || sv >= srcRect.bottom) continue;
          uint32_t& d = expected[y * destWidth + x];
          d = ModelPixel(PixelOf(kSourceSlot, static_cast<int>(su), static_cast<int>(sv)), d, m);
        }
      }
    }
  }
}

class FxMeshWarpTest : public RenderTest {
 protected:
  // A 64 x 48 source whose pixel (x, y) is 0xFF00YYXX over a 80 x 60 black destination.
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
    MakeSurface(kSourceSlot, 64, 48, 0);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) PixelOf(kSourceSlot, x, y) = 0xFF000000u | (y << 8) | x;
    MakeSurface(kDestSlot, 80, 60, 0xFF000000);
  }
  void TearDown() override {
    // Clears the grids so that none is left for the next test.
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  int Draw(const Rect& srcRect, int left, int top, const Rect& clip, const MeshParams& p, const PixelModel& m = {}) {
    int32_t params[18] = {kGrid, p.column, p.row, p.across, p.down, p.offsetX, p.offsetY};
    Call call = CallFor(srcRect, left, top);
    call.destClip = clip;
    call.params = params;
    call.key = m.key;
    call.colourAdd = m.add;
    DrawObject object = ObjectFor(m);
    object.srcX = srcRect.left;
    object.srcY = srcRect.top;
    object.srcWidth = srcRect.right - srcRect.left;
    object.srcHeight = srcRect.bottom - srcRect.top;
    CurrentDrawObject() = &object;
    return FxMeshWarp(call.Args());
  }
  // The model starts from the same black destination as the draw and runs before it. A failed
  // ASSERT here leaves this helper only, so the calling test goes on to its next case.
  void Check(const Rect& srcRect, int left, int top, const Rect& clip, const MeshParams& p, const PixelModel& m = {},
             const char* why = "") {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 80 * 60, 0xFF000000);
    auto expected = Snapshot(kDestSlot);
    ModelMesh(expected, 80, srcRect, left, top, clip, p, m);
    ASSERT_EQ(Draw(srcRect, left, top, clip, p, m), 1) << why;
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 80)) << why;
  }
};

TEST(EdgeStepperTest, StepsRoundTowardTheStartAndEndOnTheNextVertex) {
  struct Case {
    int64_t d;
    // For 24 each step is 1.5, so the moves alternate between 1 and 2. For -17 the leftover
    // sixteenths add up to a whole pixel only at step 16, which jumps from -15 to -17.
    std::vector<int64_t> want;  // after steps 1..16
  } const cases[] = {
      {24, {1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24}},
      {-17, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -17}},
      {0, std::vector<int64_t>(16, 0)},
      {5, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5}},
      {-16, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16}},
  };
  for (const Case& c : cases) {
    EdgeStepper s = MakeEdgeStepper(100, 100 + c.d);
    int64_t position = 100;
    for (int i = 0; i < 16; ++i) {
      StepEdge(position, s);
      EXPECT_EQ(position - 100, c.want[i]) << c.d << " step " << i + 1;
    }
  }
}

TEST_F(FxMeshWarpTest, AZeroGridCopiesTheSourceUnchanged) {
  MakeGrid(kGrid, 6, 5);
  ASSERT_EQ(Draw({4, 2, 64, 48}, 8, 6, {0, 0, 80, 60}, {0, 0, 3, 2, 0, 0}), 1);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 80; ++x) {
      // Three by two blocks cover 48 x 32 pixels, hence columns 8..55 and rows 6..37, although the
      // source rectangle is larger. Destination (8, 6) shows source (4, 2).
      const bool inside = x >= 8 && x < 56 && y >= 6 && y < 38;
      EXPECT_EQ(PixelOf(kDestSlot, x, y), inside ? 0xFF000000u | ((y - 6 + 2) << 8) | (x - 8 + 4) : 0xFF000000u)
          << x << ", " << y;
    }
  }
}

TEST_F(FxMeshWarpTest, DisplacedVerticesBendTheBlocks) {
  MakeGrid(kGrid, 7, 5);
  // Each entry is column, row, dx, dy. Vertex (1, 1) moves from 16 to 40 and (2, 1) from 32 to 15,
  // so the source is read right to left between them and the block folds over.
  const int moves[][4] = {{1, 1, 24, 0},  {2, 1, -17, 5}, {1, 2, 3, -9},  {3, 2, 0, 30},
                          {0, 0, -4, -4}, {4, 3, 11, 2},  {2, 3, -30, -6}};
  for (const auto& mv : moves) SetGrid(kGrid, mv[0], mv[1], mv[2], mv[3]);
  struct Case {
    const char* why;
    Rect srcRect;
    MeshParams p;
    Rect clip;
  } const cases[] = {
      {"the whole mesh", {0, 0, 64, 48}, {0, 0, 4, 3, 0, 0}, {0, 0, 80, 60}},
      {"a window of the grid and an offset", {0, 0, 64, 48}, {1, 1, 3, 2, 5, -3}, {0, 0, 80, 60}},
      {"samples outside SrcRect keep the destination", {10, 8, 40, 30}, {0, 0, 4, 3, 0, 0}, {0, 0, 80, 60}},
      {"clipped on all sides", {0, 0, 64, 48}, {0, 0, 4, 3, 0, 0}, {7, 21, 50, 41}},
      {"rows above the clip keep the mesh below", {0, 0, 64, 48}, {0, 0, 4, 3, 0, 0}, {0, 37, 80, 60}},
      {"a clip above the mesh's end", {0, 0, 64, 48}, {0, 0, 4, 3, 0, 0}, {0, 0, 80, 20}},
  };
  for (const Case& c : cases) Check(c.srcRect, 3, 4, c.clip, c.p, {}, c.why);
  // The mesh spans columns -20..43 and rows -30..17, so the first visible pixel lies inside a
  // block rather than on its corner.
  Check({0, 0, 64, 48}, -20, -30, {0, 0, 80, 60}, {0, 0, 4, 3, 0, 0}, {}, "partly off the destination");
}

TEST_F(FxMeshWarpTest, EveryLoop) {
  MakeGrid(kGrid, 5, 4);
  // Five by four vertices are exactly what four by three blocks need. The displacements stay
  // within -4..4 across and -3..3 down.
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 4; ++r) SetGrid(kGrid, c, r, (c * 7 + r * 3) % 9 - 4, (c * 5 + r) % 7 - 3);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) PixelOf(kSourceSlot, x, y) = (static_cast<uint32_t>(x * 4 + y) << 24) | (y << 8) | x;
  PixelOf(kSourceSlot, 9, 9) = 0x80000909;
  // The bits of loop choose the variant: 1 tone, 2 and 4 the blend mode, 8 constant alpha, 16 the
  // key. Loop 21 is thus keyed, toned, blend mode 2 with per-pixel alpha.
  for (int loop = 0; loop < 32; ++loop) {
    PixelModel m;
    m.key = (loop & 16) ? 0x80000909 : kNoColourKey;
    m.constantAlpha = (loop & 8) != 0;
    m.blendMode = (loop >> 1) & 3;
    m.alpha = m.blendMode == 0 ? 255 : 140;
    m.toneLevel = (loop & 1) ? 77 : 255;
    m.add[1] = 40;
    m.add[3] = -10;
    Check({0, 0, 64, 48}, 2, 1, {1, 2, 75, 55}, {0, 0, 4, 3, 0, 0}, m, "loop");
  }
}

TEST_F(FxMeshWarpTest, KeyAndTheWeightOfFullAlpha) {
  MakeGrid(kGrid, 2, 2);
  // A keyed pixel stays untouched even with tone on.
  PixelOf(kSourceSlot, 3, 0) = 0x00112233;
  PixelOf(kDestSlot, 3, 0) = 0xFF445566;
  PixelModel keyed;
  keyed.key = 0x00112233;
  keyed.toneLevel = 10;
  ASSERT_EQ(Draw({0, 0, 64, 48}, 0, 0, {0, 0, 80, 60}, {0, 0, 1, 1, 0, 0}, keyed), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 3, 0), 0xFF445566u);
  // Additive, per-pixel alpha, object alpha 255, source alpha 255: the
  // source is weighted by 254, not 255.
  PixelOf(kSourceSlot, 5, 1) = 0xFF808080;
  PixelOf(kDestSlot, 5, 1) = 0;
  PixelModel additive;
  additive.blendMode = 2;
  additive.constantAlpha = false;
  ASSERT_EQ(Draw({0, 0, 64, 48}, 0, 0, {0, 0, 80, 60}, {0, 0, 1, 1, 0, 0}, additive), 1);
  // Over a zero destination the sum is the weighted source alone: 128 * 254 / 256 = 127 (0x7F) and
  // 255 * 254 / 256 = 253 (0xFD). The alpha byte is weighted like the colours.
  EXPECT_EQ(PixelOf(kDestSlot, 5, 1), 0xFD7F7F7Fu);
}

TEST_F(FxMeshWarpTest, WhatDrawsNothing) {
  // Four by three vertices allow at most three by two blocks. Starting at column 1, three blocks
  // would need vertex column 4, but the last is 3.
  MakeGrid(kGrid, 4, 3);
  const auto before = Snapshot(kDestSlot);
  const struct {
    const char* why;
    MeshParams p;
  } cases[] = {
      {"no blocks across", {0, 0, 0, 2, 0, 0}},
      {"no blocks down", {0, 0, 2, 0, 0, 0}},
      {"the window past the grid's columns", {1, 0, 3, 2, 0, 0}},
      {"the window past its rows", {0, 1, 2, 2, 0, 0}},
      {"a negative column", {-1, 0, 2, 2, 0, 0}},
      {"more than 255 blocks across", {0, 0, 256, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    // A mesh that cannot be drawn still returns 1, so the unchanged destination is what shows that
    // nothing was written.
    EXPECT_EQ(Draw({0, 0, 64, 48}, 0, 0, {0, 0, 80, 60}, c.p), 1) << c.why;
    EXPECT_EQ(Snapshot(kDestSlot), before) << c.why;
  }
  // A zeroed block (its header names no columns), and no block at all.
  MakeRaster(kGrid, std::vector<RasterLine>(40, RasterLine{0, 0, 0}));
  EXPECT_EQ(Draw({0, 0, 64, 48}, 0, 0, {0, 0, 80, 60}, {0, 0, 1, 1, 0, 0}), 1);
  SlotRelease(kGrid);
  EXPECT_EQ(Draw({0, 0, 64, 48}, 0, 0, {0, 0, 80, 60}, {0, 0, 1, 1, 0, 0}), 1);
  EXPECT_EQ(Snapshot(kDestSlot), before);
}

TEST_F(FxMeshWarpTest, AWideMeshOfTheLargestWidth) {
  // 255 blocks across, a grid of 256 columns: only the clip limits writes.
  MakeGrid(kGrid, 256, 2);
  for (int c = 0; c < 256; ++c) SetGrid(kGrid, c, 1, c % 5 - 2, 1);
  Check({0, 0, 64, 48}, -100, 10, {0, 0, 80, 60}, {0, 0, 255, 1, 0, 0}, {}, "wide");
}

}  // namespace
}  // namespace emaki::test
