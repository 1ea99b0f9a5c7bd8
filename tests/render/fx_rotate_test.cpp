/*
 * Checks the rotating blit by letting pixels carry their own address. SetUp fills a 32 x 32 source
 * with pixels that encode their coordinates, Rotate draws from it onto a plain background, and
 * Collect reads the destination back as a map from drawn position to sampled position. Tests
 * compare such maps with worked tables, with each other or with a cut-down copy of a whole
 * drawing. Drawings pile up on one destination, so a test fills it with the background again
 * before a new drawing is compared. The blending test collects the map first and then runs a pixel
 * model through it.
 */
#include "render/fx_rotate.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// Source pixels have alpha 0xFF and this has 0x11, so a background pixel cannot be taken for a
// copied one.
constexpr uint32_t kBackground = 0x11111111;

// Source pixel (x, y) is 0xFF00YYXX, so a drawn pixel names its sample.
uint32_t Coded(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y << 8) | static_cast<uint32_t>(x); }

using Drawn = std::map<std::pair<int, int>, std::pair<int, int>>;  // destination -> source

// Keeps the source at 32 pixels a side, so both coordinates fit in the byte Coded gives them.
class FxRotateTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    MakeSurface(kSourceSlot, 32, 32, 0);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) PixelOf(kSourceSlot, x, y) = Coded(x, y);
    }
    MakeSurface(kDestSlot, 200, 200, kBackground);
  }
  // The angle counts 65536 to a full turn, so 16384 is a quarter. The pivot is relative to the
  // rectangle, not the surface: in the first worked case (2, 1) is the middle of a 4 x 2
  // rectangle. The result is FxRotate's own, 1 even when nothing lands inside the clip.
  int Rotate(const Rect& source, const Rect& dest, int32_t angle, int32_t pivotX, int32_t pivotY,
             const Rect& clip = {0, 0, 200, 200}) {
    params_[0] = angle;
    params_[1] = pivotX;
    params_[2] = pivotY;
    Call call;
    call.sourceRect = source;
    call.destRect = dest;
    call.destClip = clip;
    call.sourceClip = {0, 0, 32, 32};
    call.params = params_;
    return FxRotate(call.Args());
  }
  // Only meaningful after a plain copy: the low byte is read as x and the next as y, and a blended
  // colour would decode to a false position.
  static Drawn Collect() {
    Drawn drawn;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        const uint32_t p = PixelOf(kDestSlot, x, y);
        if (p != kBackground) drawn[{x, y}] = {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF)};
      }
    }
    return drawn;
  }
  int32_t params_[18] = {};
};

// In the first case the centre of source pixel (10, 21) lies (-1.5, 0.5) from the pivot. A quarter
// turn takes (dx, dy) to (-dy, dx), here (-0.5, -1.5), and from the pivot's place at (102, 101)
// that is the centre of destination pixel (101, 99). The 4 x 2 picture comes out 2 wide and 4
// high, reaching above its destination rectangle.
TEST_F(FxRotateTest, WorkedTurns) {
  struct Case {
    const char* why;
    Rect source, dest;
    int32_t angle, pivotX, pivotY;
    Drawn expected;
  } cases[] = {
      {"quarter turn: the left column becomes the top row, bottom to top",
       {10, 20, 14, 22},
       {100, 100, 104, 102},
       16384,
       2,
       1,
       {{{101, 99}, {10, 21}},
        {{102, 99}, {10, 20}},
        {{101, 100}, {11, 21}},
        {{102, 100}, {11, 20}},
        {{101, 101}, {12, 21}},
        {{102, 101}, {12, 20}},
        {{101, 102}, {13, 21}},
        {{102, 102}, {13, 20}}}},
      {"only the low 16 bits of the angle count",
       {10, 20, 14, 22},
       {100, 100, 104, 102},
       65536 + 16384,
       2,
       1,
       {{{101, 99}, {10, 21}},
        {{102, 99}, {10, 20}},
        {{101, 100}, {11, 21}},
        {{102, 100}, {11, 20}},
        {{101, 101}, {12, 21}},
        {{102, 101}, {12, 20}},
        {{101, 102}, {13, 21}},
        {{102, 102}, {13, 20}}}},
      {"eighth of a turn: six pixels",
       {0, 0, 4, 4},
       {100, 100, 104, 104},
       8192,
       2,
       2,
       {{{101, 101}, {0, 2}},
        {{102, 101}, {0, 2}},
        {{102, 102}, {1, 3}},
        {{103, 102}, {2, 2}},
        {{102, 103}, {2, 3}},
        {{103, 103}, {3, 2}}}},
  };
  for (const Case& c : cases) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
    ASSERT_EQ(Rotate(c.source, c.dest, c.angle, c.pivotX, c.pivotY), 1) << c.why;
    // Whole maps are compared, so a pixel too many fails as well as a missing or misplaced one.
    EXPECT_EQ(Collect(), c.expected) << c.why;
  }
}

TEST_F(FxRotateTest, AngleZeroScales) {
  // Three columns stretch over six and two rows over four, so a source pixel fills a 2 x 2 block.
  // The pivot (7, -3) lies outside the rectangle and must have no effect without a turn.
  ASSERT_EQ(Rotate({0, 0, 3, 2}, {100, 100, 106, 104}, 0, 7, -3), 1);
  Drawn expected;
  const int columns[6] = {0, 0, 1, 1, 2, 2};
  const int rows[4] = {0, 0, 1, 1};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 6; ++i) expected[{100 + i, 100 + j}] = {columns[i], rows[j]};
  }
  EXPECT_EQ(Collect(), expected);
  // At scale 1 the source is copied exactly; a whole turn is angle 0.
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
  ASSERT_EQ(Rotate({5, 6, 12, 10}, {50, 60, 57, 64}, 65536, 1, 1), 1);
  expected.clear();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 7; ++x) expected[{50 + x, 60 + y}] = {5 + x, 6 + y};
  }
  EXPECT_EQ(Collect(), expected);
}

TEST_F(FxRotateTest, HalfTurn) {
  ASSERT_EQ(Rotate({0, 0, 4, 2}, {100, 100, 104, 102}, 32768, 2, 1), 1);
  const Drawn drawn = Collect();
  // Half a turn reverses both directions: source (x, y) lands at (103 - x, 101 - y), so (3, 1)
  // comes out at (100, 100).
  const std::pair<std::pair<int, int>, std::pair<int, int>> corners[] = {
      {{100, 100}, {3, 1}}, {{103, 100}, {0, 1}}, {{100, 101}, {3, 0}}, {{103, 101}, {0, 0}}};
  for (const auto& [at, from] : corners) {
    ASSERT_TRUE(drawn.count(at)) << at.first << "," << at.second;
    EXPECT_EQ(drawn.at(at), from) << at.first << "," << at.second;
  }
  // The pixels between the corners are only required to stay inside the 4 x 2 rectangle.
  for (const auto& [at, from] : drawn) {
    EXPECT_TRUE(at.first >= 100 && at.first < 104 && at.second >= 100 && at.second < 102);
  }
}

TEST_F(FxRotateTest, NegativeAngleIsTheQuarterTurnBack) {
  // 49152 is three quarters of a turn, and -16384 has the same low 16 bits, since 65536 - 16384 =
  // 49152.
  ASSERT_EQ(Rotate({3, 4, 13, 10}, {40, 40, 60, 52}, 49152, 3, 2), 1);
  const Drawn back = Collect();
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
  ASSERT_EQ(Rotate({3, 4, 13, 10}, {40, 40, 60, 52}, -16384, 3, 2), 1);
  EXPECT_EQ(Collect(), back);
  // Two empty drawings would also compare equal, so the picture must hold something.
  EXPECT_FALSE(back.empty());
}

TEST_F(FxRotateTest, ClippingOnlyDecidesWhatIsWritten) {
  // Drawn once under the full clip; the expected results of the clipped runs are cut from this
  // map.
  ASSERT_EQ(Rotate({0, 0, 20, 14}, {60, 60, 90, 81}, 5000, 9, 4), 1);
  const Drawn whole = Collect();
  ASSERT_FALSE(whole.empty());
  const Rect clips[] = {{0, 70, 200, 200}, {70, 0, 80, 200}, {0, 0, 200, 65}, {65, 66, 85, 75}};
  for (const Rect& clip : clips) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
    ASSERT_EQ(Rotate({0, 0, 20, 14}, {60, 60, 90, 81}, 5000, 9, 4, clip), 1);
    Drawn expected;
    for (const auto& [at, from] : whole) {
      // Right and bottom are exclusive. A kept pixel must show the same sample as in the whole
      // drawing, so clipping may not restart the walk through the source at the clip's edge.
      if (at.first >= clip.left && at.first < clip.right && at.second >= clip.top && at.second < clip.bottom) {
        expected[at] = from;
      }
    }
    EXPECT_EQ(Collect(), expected) << clip.left << "," << clip.top << "," << clip.right << "," << clip.bottom;
  }
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
  // The clip starts at row 150, well below the picture, and a draw with no visible pixel still
  // reports 1.
  EXPECT_EQ(Rotate({0, 0, 20, 14}, {60, 60, 90, 81}, 5000, 9, 4, {0, 150, 200, 200}), 1);
  EXPECT_TRUE(Collect().empty());
}

TEST_F(FxRotateTest, EveryLoopRunsThePixelPipeline) {
  // Collected before the loops install a draw object, while pixels still arrive as plain
  // coordinates. The loops must repeat the same rectangles, angle 7000 and pivot (9, 4), or the
  // map would not fit.
  ASSERT_EQ(Rotate({0, 0, 20, 14}, {60, 60, 90, 81}, 7000, 9, 4), 1);
  const Drawn mapping = Collect();
  ASSERT_FALSE(mapping.empty());
  for (int keyed = 0; keyed < 2; ++keyed) {
    for (int constant = 0; constant < 2; ++constant) {
      for (int mode = 0; mode < 4; ++mode) {
        for (int tone = 0; tone < 2; ++tone) {
          PixelModel m;
          m.blendMode = mode;
          m.alpha = 90 + 30 * mode;
          m.toneLevel = tone ? 150 : 255;
          m.constantAlpha = constant != 0;
          // Coded(5, 5) lies inside the 20 x 14 source rectangle, so the key is a colour the
          // source really has.
          m.key = keyed ? Coded(5, 5) : kNoColourKey;
          m.add[1] = 40;
          m.add[3] = -10;
          std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
          const DrawObject object = ObjectFor(m);
          CurrentDrawObject() = &object;
          params_[0] = 7000;
          params_[1] = 9;
          params_[2] = 4;
          Call call;
          call.sourceRect = {0, 0, 20, 14};
          call.destRect = {60, 60, 90, 81};
          call.destClip = {0, 0, 200, 200};
          call.params = params_;
          call.key = m.key;
          call.colourAdd = m.add;
          ASSERT_EQ(FxRotate(call.Args()), 1);
          std::vector<uint32_t> expected(200 * 200, kBackground);
          for (const auto& [at, from] : mapping) {
            // The model blends a sample once over the background, so blending a destination pixel
            // twice would show up as a difference.
            expected[at.second * 200 + at.first] = ModelPixel(Coded(from.first, from.second), kBackground, m);
          }
          EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 200)) << mode << constant << tone << keyed;
        }
      }
    }
  }
}

TEST_F(FxRotateTest, EarlyResultsAndBounds) {
  Call call;
  call.sourceRect = {0, 0, 4, 4};
  call.destRect = {10, 10, 10, 20};
  call.destClip = {0, 0, 200, 200};
  BlitArgs args = call.Args();
  args.sourceSurface = 40;
  EXPECT_EQ(FxRotate(args), 1) << "width 0 before the slots";
  call.destRect = {10, 10, 20, 20};
  args = call.Args();
  args.sourceSurface = 40;
  EXPECT_EQ(FxRotate(args), 0) << "empty source slot";
  // Fresh arguments put the source slot back, so only the bad destination number can cause the 0.
  args = call.Args();
  args.destSurface = 5000;
  EXPECT_EQ(FxRotate(args), 0) << "destination number past the table";
  struct Case {
    const char* why;
    Rect source, dest;
    int32_t angle, pivotX, pivotY;
  } quiet[] = {
      {"inverted destination", {0, 0, 4, 4}, {20, 20, 10, 10}, 3000, 1, 1},
      {"zero-width source", {4, 0, 4, 4}, {10, 10, 20, 20}, 3000, 1, 1},
      {"mirrored source", {4, 0, 0, 4}, {10, 10, 20, 20}, 3000, 1, 1},
  };
  // These need no refill in between: nothing may be drawn, so the background stays as it was.
  for (const Case& c : quiet) {
    EXPECT_EQ(Rotate(c.source, c.dest, c.angle, c.pivotX, c.pivotY), 1) << c.why;
    EXPECT_TRUE(Collect().empty()) << c.why;
  }
  // A source rectangle past its surface, far pivots, huge sizes: reads stay
  // inside the source surface and writes inside the clip.
  const Case wild[] = {
      {"source past the surface", {20, 20, 60, 50}, {30, 30, 110, 90}, 12000, 5, 5},
      {"source left of the surface", {-30, -10, 10, 20}, {30, 30, 110, 90}, 40000, -5, 50},
      {"far pivot", {0, 0, 32, 32}, {30, 30, 110, 90}, 9000, 100000, -70000},
      {"huge destination", {0, 0, 32, 32}, {-30000, -30000, 30000, 30000}, 20000, 16, 16},
      {"extreme values", {0, 0, 32, 32}, {INT32_MIN + 5, 0, INT32_MAX - 5, 7}, INT32_MIN, INT32_MAX, INT32_MIN},
  };
  // In the last case the destination width is 2147483642 + 2147483643 = 4294967285, so a
  // difference held in 32 signed bits would wrap.
  for (const Case& c : wild) {
    EXPECT_EQ(Rotate(c.source, c.dest, c.angle, c.pivotX, c.pivotY, {10, 10, 150, 150}), 1) << c.why;
    for (const auto& [at, from] : Collect()) {
      EXPECT_TRUE(at.first >= 10 && at.first < 150 && at.second >= 10 && at.second < 150) << c.why;
      // Upper bounds are enough, as Collect takes both values from single bytes, which cannot be
      // negative.
      EXPECT_TRUE(from.first < 32 && from.second < 32) << c.why;
    }
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 200 * 200, kBackground);
  }
}

}  // namespace
}  // namespace emaki::test
