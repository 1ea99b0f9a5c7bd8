// The mesh warp's and the line shift's SSE2 loops against their scalar
// reference, bit for bit, in every loop, on random surfaces, grids, tables
// and placements.
#include <gtest/gtest.h>

#include <random>

#include "geometry_fixture.h"
#include "render/fx_line.h"
#include "render/fx_line_shift.h"
#include "render/fx_mesh_warp.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// Every test builds its grid or raster in an effect slot, so the slots are reset on both sides of
// a test and none inherits or leaves a table.
class FxGeometryFastPathTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
  }
  // Runs in the reverse order of SetUp: the effect slots go first, while what the base fixture set
  // up still stands.
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
};

// The effect slot that holds the grid or raster; each mesh and line shift test passes the same
// number as params[0], which is how the effect finds its table.
constexpr int kData = 6;

int Between(std::mt19937& random, int low, int high) {
  return low + static_cast<int>(random() % static_cast<uint32_t>(int64_t{high} - low + 1));
}

// Turns the bits of a loop number into a draw object, so counting 0..31 meets every combination.
// Bit 0 asks for a tone below 255, bits 1 and 2 are the blend mode, bit 3 keeps the default flags
// whole instead of clearing kConstantAlphaFlag, and bit 4 is left for RandomScene's colour key.
// Loop 13, binary 01101, gives a tone below 255, mode 2, the default flags and no key.
DrawObject LoopObject(std::mt19937& random, int loop) {
  const int mode = (loop >> 1) & 3;
  static constexpr int kAlphas[] = {0, 1, 2, 127, 128, 253, 254, 255, -5, 400};
  // Mode 0 takes exactly 255 at least half of the time; the other modes pick from the edges of the
  // range and two values outside it, -5 and 400.
  int alpha = mode == 0 ? (random() % 2 ? 255 : Between(random, -20, 300)) : kAlphas[random() % 10];
  // Picks of 255 and 400 both become 254, so mode 1 is always drawn with an alpha below full.
  if (mode == 1 && alpha >= 255) alpha = 254;
  // The upper limit of 254 keeps the toned loops apart from the untoned ones, which have exactly
  // 255.
  const int tone = (loop & 1) ? Between(random, -5, 254) : 255;
  const uint32_t flags = (loop & 8) ? kDefaultDrawFlags : (kDefaultDrawFlags & ~kConstantAlphaFlag);
  // Half of the mode 0 objects carry mode 9 instead, a number outside the 0..3 that the loop bits
  // can give.
  return DrawObject{flags, tone, alpha, mode == 0 ? (random() % 2 ? 0 : 9) : mode, 0};
}

// The pixels depend only on the generator's state, the surface's size and the key, so an equally
// seeded generator fills a surface of the same size identically. About one pixel in six becomes
// the key, which gives keyed and unkeyed neighbours within one row.
void FillPixels(int slot, std::mt19937& random, uint32_t key) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  static constexpr uint8_t kBytes[] = {0, 1, 2, 127, 128, 129, 253, 254, 255};
  for (int i = 0; i < s->width * s->height; ++i) {
    uint32_t pixel = static_cast<uint32_t>(random());
    if (random() % 2) {
      pixel = 0;
      // Each byte is drawn separately from the edge values: picks of 255, 0, 128 and 1 for lanes 0
      // to 3 make 0x018000FF.
      for (int lane = 0; lane < 4; ++lane) pixel |= static_cast<uint32_t>(kBytes[random() % 9]) << (8 * lane);
    }
    if (random() % 6 == 0) pixel = key;
    Pixels(slot)[i] = pixel;
  }
}

// One draw's complete input apart from the pixels, which come from a seed. The blit arguments and
// the current draw object point into it, so it has to outlive the draw.
struct Scene {
  int sourceWidth, sourceHeight, destWidth, destHeight;
  Rect destRect, destClip, sourceRect, sourceClip;
  DrawObject object;
  uint32_t key;
  int32_t add[4];
  int32_t params[18];
};

// Draws once on each path from the same surfaces and compares.
::testing::AssertionResult SameOnBothPaths(const Scene& z, uint32_t seed, int (*draw)(const BlitArgs&),
                                           bool ontoItself = false) {
  // Index 0 holds the scalar result and index 1 the fast one.
  std::vector<uint32_t> results[2];
  int returned[2];
  for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
    // Seeded again for each path, and the surfaces are filled in the same order below, so the
    // second path starts from the pixels the first one had before its draw.
    std::mt19937 same(seed);
    ResetSurfaceTable();
    MakeSurface(kSourceSlot, z.sourceWidth, z.sourceHeight, 0);
    MakeSurface(kDestSlot, z.destWidth, z.destHeight, 0);
    FillPixels(kSourceSlot, same, z.key);
    FillPixels(kDestSlot, same, z.key);
    // A global setting. The fast path comes second in the list, so the setting is kFast when this
    // function returns.
    ActiveRenderPath() = path;
    CurrentDrawObject() = &z.object;
    // With ontoItself the destination slot is named as the source too, so the draw reads the
    // surface it is writing. The source slot is filled all the same, which leaves the
    // destination's pixels independent of the flag.
    const BlitArgs args{kDestSlot,
                        &z.destRect,
                        &z.destClip,
                        nullptr,
                        ontoItself ? kDestSlot : kSourceSlot,
                        &z.sourceRect,
                        &z.sourceClip,
                        nullptr,
                        0,
                        0,
                        0,
                        const_cast<int32_t*>(z.params),
                        z.add,
                        0,
                        z.key};
    const int slot = path == RenderPath::kFast;
    returned[slot] = draw(args);
    results[slot] = Snapshot(kDestSlot);
  }
  if (returned[0] != returned[1]) return ::testing::AssertionFailure() << "returned differ";
  return SamePixels(results[0], results[1], z.destWidth);
}

// Picks placements that run over every edge, so that clipping is tested along with the pixel
// loops. The loop number fixes the object's kind and whether there is a key; the rest is random.
Scene RandomScene(std::mt19937& random, int loop) {
  Scene z{};
  z.sourceWidth = Between(random, 8, 70);
  z.sourceHeight = Between(random, 4, 40);
  z.destWidth = Between(random, 8, 90);
  z.destHeight = Between(random, 4, 50);
  const int x = Between(random, -20, z.destWidth), y = Between(random, -20, z.destHeight);
  z.destRect = {x, y, x + 10, y + 10};
  // Each side lies between 3 pixels outside the surface and 8 (or 6) inside it. On a destination 8
  // wide the left can be 8 and the right 0, so empty and reversed clips occur too.
  z.destClip = {Between(random, -3, 8), Between(random, -3, 6), z.destWidth - Between(random, -3, 8),
                z.destHeight - Between(random, -3, 6)};
  const int sx = Between(random, -4, z.sourceWidth - 1), sy = Between(random, -4, z.sourceHeight - 1);
  // The right and bottom may fall up to 2 before the left and top, which gives empty and reversed
  // sources, or up to 4 past the surface.
  z.sourceRect = {sx, sy, Between(random, sx - 2, z.sourceWidth + 4), Between(random, sy - 2, z.sourceHeight + 4)};
  z.sourceClip = {0, Between(random, -2, 3), z.sourceWidth, z.sourceHeight - Between(random, -2, 3)};
  z.object = LoopObject(random, loop);
  z.object.srcX = z.sourceRect.left;
  z.object.srcY = z.sourceRect.top;
  z.object.srcWidth = z.sourceRect.right - z.sourceRect.left;
  z.object.srcHeight = z.sourceRect.bottom - z.sourceRect.top;
  z.key = (loop & 16) ? static_cast<uint32_t>(random()) : kNoColourKey;
  // One addend in four uses all 32 bits; the others stay within 300 either way, just enough to
  // push a channel past both ends of 0..255.
  for (int32_t& a : z.add) a = random() % 4 == 0 ? static_cast<int32_t>(random()) : Between(random, -300, 300);
  return z;
}

TEST_F(FxGeometryFastPathTest, MeshWarpInEveryLoop) {
  std::mt19937 random(2701);
  for (int loop = 0; loop < 32; ++loop) {
    for (int round = 0; round < 25; ++round) {
      Scene z = RandomScene(random, loop);
      // At least two points each way, since a cell needs a point on both sides; the start index
      // below may then go up to columns - 2.
      const int columns = Between(random, 2, 8), rows = Between(random, 2, 6);
      MakeGrid(kData, columns, rows);
      const int spread = random() % 3 == 0 ? 40 : 6;
      for (int c = 0; c < columns; ++c)
        for (int r = 0; r < rows; ++r)
          SetGrid(kData, c, r, Between(random, -spread, spread), Between(random, -spread, spread));
      const int32_t column = Between(random, 0, columns - 2), row = Between(random, 0, rows - 2);
      // Start plus count never passes the last grid point: with 5 columns and a start of 2 the
      // count is 1 or 2, and 2 + 2 = 4 is the last index. The eleven parameters not listed are
      // zero.
      const int32_t params[18] = {kData,
                                  column,
                                  row,
                                  Between(random, 1, columns - 1 - column),
                                  Between(random, 1, rows - 1 - row),
                                  Between(random, -8, 8),
                                  Between(random, -8, 8)};
      std::copy(params, params + 18, z.params);
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), FxMeshWarp))
          << "loop " << loop << " round " << round;
    }
  }
}

// The warp reads pixels it may already have overwritten, so the two paths agree only if their
// results do not depend on the order in which each reads and writes.
TEST_F(FxGeometryFastPathTest, MeshWarpOntoItsOwnSurface) {
  std::mt19937 random(2702);
  for (int loop = 0; loop < 32; ++loop) {
    Scene z = RandomScene(random, loop);
    z.sourceWidth = z.destWidth;
    z.sourceHeight = z.destHeight;
    z.object.srcX = z.object.srcY = 0;
    z.object.srcWidth = z.destWidth;
    z.object.srcHeight = z.destHeight;
    MakeGrid(kData, 4, 4);
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) SetGrid(kData, c, r, Between(random, -5, 5), Between(random, -5, 5));
    // Three cells each way from point (0, 0) use the whole 4 by 4 grid.
    const int32_t params[18] = {kData, 0, 0, 3, 3, 1, 2};
    std::copy(params, params + 18, z.params);
    ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), FxMeshWarp, true)) << "loop " << loop;
  }
}

TEST_F(FxGeometryFastPathTest, LineShiftInEveryLoop) {
  std::mt19937 random(2703);
  for (int loop = 0; loop < 32; ++loop) {
    for (int round = 0; round < 25; ++round) {
      Scene z = RandomScene(random, loop);
      // Up to 60 lines against source rectangles of at most 48 rows, so tables both too short and
      // longer than needed turn up.
      std::vector<RasterLine> lines(Between(random, 1, 60));
      for (RasterLine& l : lines) l = {Between(random, -20, 20), Between(random, -15, 15), Between(random, 0, 4)};
      MakeRaster(kData, lines);
      // After the slot come the first line, the draw range and the shift range. A low end may
      // exceed its high end, as 2 and 1 do, and then no key is in that range.
      const int32_t params[18] = {kData,
                                  Between(random, -5, 10),
                                  Between(random, 0, 2),
                                  Between(random, 1, 4),
                                  Between(random, 0, 3),
                                  Between(random, 1, 4)};
      std::copy(params, params + 18, z.params);
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), FxLineShift))
          << "loop " << loop << " round " << round;
      ASSERT_TRUE(SameOnBothPaths(z, static_cast<uint32_t>(random()), FxLineShift, true))
          << "onto itself, loop " << loop << " round " << round;
    }
  }
}

// Lines of every blend, from both the object and the weights, with wide
// rows so the four-pixel blends carry them, and weights far outside 0..255
// where the 16-bit products wrap.
TEST_F(FxGeometryFastPathTest, LinesOnBothPaths) {
  std::mt19937 random(2704);
  // Thirteen entries; the picks below use % 13 and have to change with the list.
  static constexpr int32_t kWeights[] = {0, 1, 100, 254, 255, 256, -255, -1, 300, 70000, -70000, INT32_MAX, INT32_MIN};
  for (int round = 0; round < 400; ++round) {
    Scene z{};
    z.destWidth = Between(random, 20, 90);
    z.destHeight = Between(random, 10, 60);
    z.sourceWidth = z.sourceHeight = 4;
    z.destClip = {Between(random, -3, 8), Between(random, -3, 6), z.destWidth - Between(random, -3, 8),
                  z.destHeight - Between(random, -3, 6)};
    const int loop = Between(random, 0, 31);
    z.object = LoopObject(random, loop);
    for (int32_t& a : z.add) a = random() % 3 == 0 ? static_cast<int32_t>(random()) : Between(random, -300, 300);
    // The two coordinate pairs reach 30 pixels past every side, so lines may cross the clip or
    // miss it. One round in eight takes the sixth value from -2..1, which includes zero and
    // negatives.
    const int32_t params[18] = {static_cast<int32_t>(random()),
                                Between(random, -30, z.destWidth + 30),
                                Between(random, -30, z.destHeight + 30),
                                Between(random, -30, z.destWidth + 30),
                                Between(random, -30, z.destHeight + 30),
                                random() % 8 == 0 ? Between(random, -2, 1) : Between(random, 1, 40),
                                Between(random, -6, 12),
                                Between(random, -6, 12)};
    std::copy(params, params + 18, z.params);
    // One round in three has no current draw object, while the weights are passed in every round.
    // SameOnBothPaths always sets an object and passes no weights, so this test runs its own loop
    // over the paths.
    const bool withObject = random() % 3 != 0;
    const int32_t destWeights[4] = {kWeights[random() % 13], 0, 0, 0};
    const int32_t sourceWeights[4] = {kWeights[random() % 13], 0, 0, 0};
    std::vector<uint32_t> results[2];
    for (RenderPath path : {RenderPath::kScalar, RenderPath::kFast}) {
      std::mt19937 same(round);
      ResetSurfaceTable();
      MakeSurface(kDestSlot, z.destWidth, z.destHeight, 0);
      FillPixels(kDestSlot, same, kNoColourKey);
      ActiveRenderPath() = path;
      CurrentDrawObject() = withObject ? &z.object : nullptr;
      const Rect none{};
      const BlitArgs args{kDestSlot, &none, &z.destClip, destWeights, 0,     &none, nullptr,     sourceWeights,
                          0,         0,     0,           z.params,    z.add, 0,     kNoColourKey};
      // The result is 1 in every round, including those whose line lies wholly outside the clip.
      ASSERT_EQ(FxLine(args), 1);
      results[path == RenderPath::kFast] = Snapshot(kDestSlot);
    }
    ASSERT_TRUE(SamePixels(results[0], results[1], z.destWidth)) << "round " << round;
  }
}

}  // namespace
}  // namespace emaki::test
