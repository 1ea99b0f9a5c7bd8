/*
 * Checks the scaled blit pixel by pixel against a closed form of its source walk. Source pixels
 * that encode their own coordinates show, once drawn into a zeroed destination, which source pixel
 * landed where under scaling, mirroring, clipping and source rectangles that leave the surface.
 * The last test uses random pixels instead and compares the fast and the scalar path with a model
 * of blending, tone, add values and colour key. Surfaces live in slots that the tests refill, so a
 * snapshot has to be taken before its slot is remade or drawn over.
 */
#include "render/blit_scaled.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

class BlitScaledTest : public RenderTest {
 protected:
  // Source pixel (x, y) holds its own coordinates.
  static void MakeCoordinateSource(int width, int height) {
    MakeSurface(kSourceSlot, width, height, 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) PixelOf(kSourceSlot, x, y) = Coordinate(x, y);
    }
  }
  // Column in bits 0-11, row in bits 12-23, so both must stay below 4096; (3, 2) becomes
  // 0xFF002003. The top byte is always 0xFF, so even pixel (0, 0) differs from an untouched
  // destination pixel of 0.
  static uint32_t Coordinate(int x, int y) { return 0xFF000000u | (static_cast<uint32_t>(y) << 12) | x; }
  static int ColumnOf(uint32_t pixel) { return static_cast<int>(pixel & 0xFFF); }
  static int RowOf(uint32_t pixel) { return static_cast<int>((pixel >> 12) & 0xFFF); }

  static int Draw(const Rect& source, const Rect& dest, const Rect* clip = nullptr) {
    const SurfaceRecord* d = SurfaceSlot(kDestSlot);
    // Without a clip the whole destination is open. An empty slot gives a 0 x 0 rectangle instead
    // of a null access, which lets Results draw before any surface exists.
    const Rect bounds{0, 0, d ? d->width : 0, d ? d->height : 0};
    const BlitArgs args{
        kDestSlot, &dest, clip ? clip : &bounds, nullptr, kSourceSlot, &source, nullptr, nullptr, 0, 0, 0, nullptr,
        kNoAdd,    0,     kNoColourKey};
    return BlitScaled(args);
  }
};

// The closed form of the walk: destination unit i shows source
// left + sign * floor(i * |ratio| / 65536), ratio = trunc(extent * 65536 / count).
int ExpectedSource(int from, int to, int count, int i) {
  // The 64-bit product cannot overflow for int extents, and the division drops the fraction
  // towards zero. 3 onto 2 gives 98304, so unit 1 lies 98304 / 65536 = 1 pixel along. The count
  // must not be 0.
  const int64_t ratio = (int64_t{to} - from) * 65536 / count;
  // The step is rounded down on the magnitude and gets its sign afterwards. Mirrored 3 onto 6 has
  // ratio -32768: unit 1 steps 0 and still shows column 2, where rounding the signed value down
  // would already give 1.
  const int64_t step = (i * std::llabs(ratio)) / 65536;
  return static_cast<int>(ratio < 0 ? from - step : from + step);
}

TEST_F(BlitScaledTest, ColumnsOfTheWorkedExamples) {
  struct Case {
    const char* why;
    int sourceWidth;
    int sourceLeft;
    int sourceRight;
    int destWidth;
    std::vector<int> columns;
  } cases[] = {
      {"100 onto 200", 100, 0, 100, 200, {0, 0, 1, 1, 2, 2, 3, 3}},
      {"200 onto 100", 200, 0, 200, 100, {0, 2, 4, 6, 8}},
      {"3 onto 2", 3, 0, 3, 2, {0, 1}},
      {"mirrored 4 onto 4", 4, 3, -1, 4, {3, 2, 1, 0}},
      {"mirrored 3 onto 6", 3, 2, -1, 6, {2, 2, 1, 1, 0, 0}},
      {"source width 0 repeats the first pixel", 5, 2, 2, 4, {2, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    MakeCoordinateSource(c.sourceWidth, 1);
    MakeSurface(kDestSlot, c.destWidth, 1, 0);
    ASSERT_EQ(Draw({c.sourceLeft, 0, c.sourceRight, 1}, {0, 0, c.destWidth, 1}), 1) << c.why;
    // The list may hold just the leading columns, such as 8 of 200, so its own size bounds the
    // loop and not the destination width.
    for (size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(ColumnOf(PixelOf(kDestSlot, static_cast<int>(i), 0)), c.columns[i]) << c.why << " at " << i;
    }
    // The last destination column stays inside the source rectangle.
    const int last = ColumnOf(PixelOf(kDestSlot, c.destWidth - 1, 0));
    EXPECT_EQ(last, ExpectedSource(c.sourceLeft, c.sourceRight, c.destWidth, c.destWidth - 1)) << c.why;
  }
}

TEST_F(BlitScaledTest, BothAxesMirroredAndScaled) {
  MakeCoordinateSource(20, 12);
  MakeSurface(kDestSlot, 40, 30, 0);
  const Rect source{15, 9, 3, 1};  // mirrored on both axes: 12 columns, 8 rows
  const Rect dest{5, 3, 35, 20};   // 30 x 17
  ASSERT_EQ(Draw(source, dest), 1);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 40; ++x) {
      const uint32_t got = PixelOf(kDestSlot, x, y);
      // Pixels outside the half-open destination rectangle must still be 0. They are handled first
      // because the closed form holds only for units inside it.
      if (x < 5 || x >= 35 || y < 3 || y >= 20) {
        ASSERT_EQ(got, 0u) << x << "," << y;
        continue;
      }
      ASSERT_EQ(ColumnOf(got), ExpectedSource(15, 3, 30, x - 5)) << x << "," << y;
      ASSERT_EQ(RowOf(got), ExpectedSource(9, 1, 17, y - 3)) << x << "," << y;
    }
  }
}

TEST_F(BlitScaledTest, ClipDecidesOnlyWhichPixelsAreWritten) {
  MakeCoordinateSource(30, 20);
  MakeSurface(kDestSlot, 50, 40, 0);
  const Rect source{0, 0, 30, 20};
  const Rect dest{1, 2, 46, 32};
  ASSERT_EQ(Draw(source, dest), 1);
  // The expected picture is the unclipped draw with the clipped part blanked. A walk that
  // restarted at the clip edge, instead of entering the source part way, would shift the remaining
  // pixels and fail.
  std::vector<uint32_t> expected = Snapshot(kDestSlot);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 23; ++x) expected[y * 50 + x] = 0;
  }
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 50; ++x) expected[y * 50 + x] = 0;
  }
  MakeSurface(kDestSlot, 50, 40, 0);
  const Rect clip{23, 7, 50, 40};  // cuts off the left half and the top rows
  ASSERT_EQ(Draw(source, dest, &clip), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 50));
}

// The order of calls matters: the first three need both slots empty and the fourth needs a source
// only. A zero-sized destination or an empty clip counts as success, while a missing surface gives
// 0.
TEST_F(BlitScaledTest, Results) {
  const Rect source{0, 0, 4, 4};
  EXPECT_EQ(Draw(source, {0, 0, 0, 5}), 1) << "width 0 with both slots empty";
  EXPECT_EQ(Draw(source, {0, 5, 4, 5}), 1) << "height 0 with both slots empty";
  EXPECT_EQ(Draw(source, {0, 0, 4, 4}), 0) << "empty source slot";
  MakeCoordinateSource(4, 4);
  EXPECT_EQ(Draw(source, {0, 0, 4, 4}), 0) << "empty destination slot";
  MakeSurface(kDestSlot, 4, 4, 0);
  EXPECT_EQ(Draw(source, {0, 0, 8, 8}), 1);
  const Rect empty{0, 0, 0, 0};
  EXPECT_EQ(Draw(source, {0, 0, 8, 8}, &empty), 1);
}

// Bounds: a source rectangle reaching outside the source surface draws only
// the destination pixels whose source lies inside; those show what they would.
TEST_F(BlitScaledTest, SourceOutsideTheSurfaceIsNotRead) {
  MakeCoordinateSource(10, 10);
  MakeSurface(kDestSlot, 40, 40, 0);
  struct Case {
    Rect source;
    Rect dest;
  } cases[] = {
      {{-5, -3, 15, 12}, {0, 0, 30, 31}},
      {{12, 11, -4, -2}, {2, 1, 35, 38}},  // mirrored, both ends outside
      {{20, 0, 30, 10}, {0, 0, 20, 20}},   // wholly outside
  };
  for (const Case& c : cases) {
    MakeSurface(kDestSlot, 40, 40, 0);
    ASSERT_EQ(Draw(c.source, c.dest), 1);
    const int width = c.dest.right - c.dest.left;
    const int height = c.dest.bottom - c.dest.top;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        uint32_t expected = 0;
        if (x >= c.dest.left && x < c.dest.right && y >= c.dest.top && y < c.dest.bottom) {
          const int sx = ExpectedSource(c.source.left, c.source.right, width, x - c.dest.left);
          const int sy = ExpectedSource(c.source.top, c.source.bottom, height, y - c.dest.top);
          // Each computed coordinate is tested by itself, so mirrored rectangles need no swapping
          // of edges. In the first case the ratio is 43690: column 7 maps to -5 + 4 = -1 and stays
          // 0, column 8 maps to -5 + 5 = 0 and is drawn.
          if (sx >= 0 && sx < 10 && sy >= 0 && sy < 10) expected = Coordinate(sx, sy);
        }
        ASSERT_EQ(Hex(PixelOf(kDestSlot, x, y)), Hex(expected)) << x << "," << y;
      }
    }
  }
}

TEST_F(BlitScaledTest, EveryLoopMatchesTheModel) {
  // The fixed seed makes a failing loop repeatable. The generator runs on across both paths, so
  // each path gets its own pixels and settings.
  std::mt19937 random(7);
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    ActiveRenderPath() = path;
    // The bits of the loop number choose the case: bit 0 tone, bits 1-2 blend mode, bit 2 also
    // mirroring, bit 3 constant alpha, bit 4 colour key.
    for (int loop = 0; loop < 32; ++loop) {
      PixelModel m;
      m.blendMode = (loop >> 1) & 3;
      m.alpha = m.blendMode == 0 ? 255 : static_cast<int>(random() % 256);
      m.toneLevel = loop & 1 ? static_cast<int>(random() % 255) : 255;
      m.constantAlpha = loop & 8;
      for (int& a : m.add) a = static_cast<int>(random() % 200) - 60;
      MakeSurface(kSourceSlot, 16, 12, 0);
      MakeSurface(kDestSlot, 37, 29, 0);
      FillRandom(kSourceSlot, random);
      FillRandom(kDestSlot, random);
      if (loop & 16) {
        // Random pixels would hardly ever equal a chosen key, so the key is copied into every
        // second pixel of row 3, which the source rectangle covers.
        m.key = PixelOf(kSourceSlot, 5, 5);
        for (int x = 0; x < 16; x += 2) PixelOf(kSourceSlot, x, 3) = m.key;
      }
      const Rect source = loop & 4 ? Rect{15, 1, 1, 11} : Rect{1, 1, 15, 11};
      const Rect dest{-2, 3, 19, 18};  // 1.5 x
      const Rect clip{0, 4, 37, 29};
      std::vector<uint32_t> expected = Snapshot(kDestSlot);
      // These bounds are the destination cut by the clip and the surface: columns 0 to 18, rows 4
      // to 17. The walk still counts from the uncut corner, hence x + 2; at x = 0 the unmirrored
      // source column is 1 + 1 = 2.
      for (int y = 4; y < 18; ++y) {
        for (int x = 0; x < 19; ++x) {
          const int sx = ExpectedSource(source.left, source.right, 21, x + 2);
          const int sy = ExpectedSource(source.top, source.bottom, 15, y - 3);
          // The reference still holds the pixel from before the draw, which the model takes as its
          // background and then replaces.
          uint32_t& d = expected[y * 37 + x];
          d = ModelPixel(PixelOf(kSourceSlot, sx, sy), d, m);
        }
      }
      const DrawObject object = ObjectFor(m);
      // The draw object is passed by pointer outside the arguments, so it has to be set before the
      // blit and stay alive until it returns.
      CurrentDrawObject() = &object;
      int32_t add[4] = {m.add[0], m.add[1], m.add[2], m.add[3]};
      const BlitArgs args{kDestSlot, &dest, &clip, nullptr, kSourceSlot, &source, nullptr, nullptr,
                          0,         0,     0,     nullptr, add,         0,       m.key};
      ASSERT_EQ(BlitScaled(args), 1);
      ASSERT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 37)) << "loop " << loop << " path " << int(path);
    }
  }
}

}  // namespace
}  // namespace emaki::test
