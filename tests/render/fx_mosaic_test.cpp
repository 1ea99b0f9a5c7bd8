/*
 * Tests render entry 52, which lays a grid of cells over a rectangle and fills each with one
 * colour sampled around the cell's centre. Draw turns a Mosaic into P1..P12, publishes the draw
 * object and passes the slot to sample in param0, apart from the source slot. Most pictures encode
 * their own coordinates, so a drawn colour tells which pixel was sampled. Where the pick is
 * random, the test seeds the generator, predicts the picks, and seeds it again before drawing, so
 * both must ask for random numbers in the same order.
 */
#include "render/fx_mosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "render_fixture.h"
#include "script/random.h"

namespace emaki::test {
namespace {

constexpr uint32_t kBack = 0xFF000000;
// Packs y into the second byte and x into the lowest, so colours are distinct as long as both stay
// below 256.
uint32_t Unique(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x); }

struct Mosaic {
  int32_t phaseX = 0, phaseY = 0, cellWidth = 16, cellHeight = 16, outside = 1;
  // The default cannot match a Unique colour, whose top byte is 0xFF, so nothing is excluded
  // unless a test sets it.
  uint32_t excluded = 0x12345678;
  // A 1 x 1 window with no offset takes a single sample at the centre, which leaves the random
  // pick no choice.
  int32_t offsetX = 0, offsetY = 0, windowWidth = 1, windowHeight = 1, stepX = 1, stepY = 1;
};

class FxMosaicTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResetRandom();
  }
  // The object shows srcRect of the source slot at (posX, posY).
  int Draw(const Mosaic& m, int sampleSlot, const Rect& srcRect, int posX, int posY, uint32_t key = kNoColourKey) {
    int32_t params[18] = {
        m.phaseX,  m.phaseY,  m.cellWidth,   m.cellHeight,   m.outside, static_cast<int32_t>(m.excluded),
        m.offsetX, m.offsetY, m.windowWidth, m.windowHeight, m.stepX,   m.stepY};
    object_ = Object(0, 255);
    object_.srcX = srcRect.left;
    object_.srcY = srcRect.top;
    object_.srcWidth = srcRect.right - srcRect.left;
    object_.srcHeight = srcRect.bottom - srcRect.top;
    object_.posX = posX;
    object_.posY = posY;
    CurrentDrawObject() = &object_;
    Call call = CallFor(srcRect, posX, posY);
    call.params = params;
    call.key = key;
    BlitArgs args = call.Args();
    args.param0 = sampleSlot;
    return CallRenderEntry(52, args);
  }
  // A member rather than a local of Draw, since CurrentDrawObject keeps pointing at it after Draw
  // returns.
  DrawObject object_{};
};

TEST(MosaicGridOffsetTest, PhaseIsFoldedIntoHalfACell) {
  struct Case {
    // With size 16, whole cells are removed until the offset is within half a cell: 20 - 16 = 4
    // and -20 + 16 = -4. A phase of -8 gives 8, not -8, so the two equivalent halves share one
    // result.
    int32_t phase, size, offset;
  } const cases[] = {{0, 16, 0}, {8, 16, 8}, {3, 16, 3}, {20, 16, 4}, {-20, 16, -4}, {-8, 16, 8}, {1, 1, 0}, {5, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(MosaicGridOffset(c.phase, c.size), c.offset) << c.phase << " " << c.size;
}

TEST_F(FxMosaicTest, CellsCentredEverySixteenPixelsPastTheRectangle) {
  MakeSurface(kSourceSlot, 64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PixelOf(kSourceSlot, x, y) = Unique(x, y);
  for (int outside : {1, 0}) {
    MakeSurface(kDestSlot, 120, 120, kBack);
    Mosaic m;
    m.outside = outside;
    ASSERT_EQ(Draw(m, kSourceSlot, {0, 0, 64, 64}, 10, 10), 1);
    for (int cy : {0, 16, 32, 48, 64, 80}) {
      for (int cx : {0, 16, 32, 48, 64, 80}) {
        const bool drawn = outside > 0 || (cx < 64 && cy < 64);
        // One sample at the centre, clamped into the source rectangle.
        const uint32_t want = drawn ? Unique(std::min(cx, 63), std::min(cy, 63)) : kBack;
        // A cell reaches from 8 left of its centre to 7 right of it, and likewise down, so these
        // offsets test its extremes. The first cell begins at 10 - 8 = 2, leaving pixel (1, 1)
        // untouched.
        for (auto [dx, dy] : {std::pair{-8, -8}, {7, 7}, {0, 0}, {-8, 7}}) {
          EXPECT_EQ(PixelOf(kDestSlot, 10 + cx + dx, 10 + cy + dy), want)
              << "cell " << cx << ", " << cy << " outside " << outside;
        }
      }
    }
    // Nothing left of or above the first cells.
    EXPECT_EQ(PixelOf(kDestSlot, 1, 1), kBack);
  }
}

TEST_F(FxMosaicTest, SamplingTheDestinationCopiesThePixelUnderEachCentre) {
  // The source is plain blue, a colour expected nowhere below, so reading it instead of the
  // destination would show.
  MakeSurface(kSourceSlot, 48, 48, 0xFF0000FF);
  MakeSurface(kDestSlot, 80, 80, 0);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x) PixelOf(kDestSlot, x, y) = Unique(x, y);
  Mosaic m;
  m.outside = 0;
  // The sample point (2, 1) from the centre lies within the cell itself, so cells drawn earlier
  // have not yet painted over it.
  m.offsetX = 2;
  m.offsetY = 1;
  ASSERT_EQ(Draw(m, kDestSlot, {0, 0, 48, 48}, 20, 20), 1);
  for (int cy : {0, 16, 32})
    for (int cx : {0, 16, 32})
      for (int i = -8; i < 8; i += 5)
        EXPECT_EQ(PixelOf(kDestSlot, 20 + cx + i, 20 + cy - i / 2), Unique(20 + cx + 2, 20 + cy + 1))
            << cx << ", " << cy;
  // Cells centred outside the rectangle are not drawn over the picture.
  EXPECT_EQ(PixelOf(kDestSlot, 20 + 48, 20), Unique(68, 20));
}

TEST_F(FxMosaicTest, ExcludedKeyedAndEmptyCellsAreNotDrawn) {
  MakeSurface(kSourceSlot, 32, 16, 0xFF445566);
  MakeSurface(kDestSlot, 40, 20, kBack);
  Mosaic m;
  m.outside = 0;
  // The whole source has the excluded colour, so no cell keeps a sample and none of the 40 x 20 =
  // 800 pixels changes.
  m.excluded = 0xFF445566;
  ASSERT_EQ(Draw(m, kSourceSlot, {0, 0, 32, 16}, 8, 8), 1);
  EXPECT_EQ(std::count(Pixels(kDestSlot), Pixels(kDestSlot) + 800, kBack), 800);
  m.excluded = 0;
  PixelOf(kSourceSlot, 16, 0) = 0xFF00FF00;  // the centre of cell (16, 0)
  ASSERT_EQ(Draw(m, kSourceSlot, {0, 0, 32, 16}, 8, 8, 0xFF00FF00), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 8, 8), 0xFF445566u);
  EXPECT_EQ(PixelOf(kDestSlot, 24, 8), kBack);  // its centre is the key
  // A cell width of 0, a cell height of -1 and a horizontal step of 0: each draws nothing yet
  // returns 1. With a step of 0 a walk over the window would never advance.
  for (Mosaic bad : {Mosaic{0, 0, 0}, Mosaic{0, 0, 16, -1}, Mosaic{0, 0, 16, 16, 1, 0, 0, 0, 1, 1, 0}}) {
    MakeSurface(kDestSlot, 40, 20, kBack);
    EXPECT_EQ(Draw(bad, kSourceSlot, {0, 0, 32, 16}, 8, 8), 1);
    EXPECT_EQ(std::count(Pixels(kDestSlot), Pixels(kDestSlot) + 800, kBack), 800);
  }
}

TEST_F(FxMosaicTest, EachDrawnCellPicksOneKeptSampleAtRandom) {
  MakeSurface(kSourceSlot, 32, 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) PixelOf(kSourceSlot, x, y) = Unique(x, y);
  Mosaic m;
  m.outside = 0;
  m.windowWidth = 4;
  m.windowHeight = 3;
  m.stepX = 2;
  m.offsetX = -1;
  m.offsetY = -1;
  // This pixel is sampled only by cell (16, 16), at dx 0 and dy 1, which leaves that cell five
  // samples where the others have six.
  m.excluded = Unique(15, 16);
  SetRandomState(12345);
  // Cells in row order, samples rows outer, the excluded one dropped.
  std::vector<uint32_t> picks;
  for (int cy : {0, 16}) {
    for (int cx : {0, 16}) {
      std::vector<uint32_t> kept;
      for (int dy = 0; dy < 3; ++dy)
        for (int dx = 0; dx < 4; dx += 2) {
          // Clamping can yield the same pixel twice: cell (0, 0) reads row 0 for both dy 0 and dy
          // 1. Both copies stay in the list and count in the pick.
          const uint32_t s = Unique(std::clamp(cx - 1 + dx, 0, 31), std::clamp(cy - 1 + dy, 0, 31));
          if (s != m.excluded) kept.push_back(s);
        }
      // One random number per cell, with the number of kept samples as its bound, so a different
      // cell order or list length would change the picks that follow.
      picks.push_back(kept[Random(static_cast<uint32_t>(kept.size()))]);
    }
  }
  SetRandomState(12345);
  MakeSurface(kDestSlot, 64, 64, kBack);
  ASSERT_EQ(Draw(m, kSourceSlot, {0, 0, 32, 32}, 16, 16), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 16, 16), picks[0]);
  EXPECT_EQ(PixelOf(kDestSlot, 32, 16), picks[1]);
  EXPECT_EQ(PixelOf(kDestSlot, 16, 32), picks[2]);
  EXPECT_EQ(PixelOf(kDestSlot, 32, 32), picks[3]);
}

TEST_F(FxMosaicTest, AWindowVisitsAtMostTheListsRoom) {
  // 100 x 100 samples; the first 256 (two and a half window rows) are blue.
  MakeSurface(kSourceSlot, 100, 100, 0xFFFF0000);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 100; ++x) PixelOf(kSourceSlot, x, y) = 0xFF0000FF;
  Mosaic m;
  m.cellWidth = m.cellHeight = 200;
  m.outside = 0;
  m.windowWidth = m.windowHeight = 100;
  MakeSurface(kDestSlot, 10, 10, kBack);
  // The three blue rows hold 300 samples, so the first 256 are all blue. If the whole window were
  // listed, 97 in 100 samples would be red, and eight draws would hardly miss them all.
  for (int draw = 0; draw < 8; ++draw) {
    ASSERT_EQ(Draw(m, kSourceSlot, {0, 0, 100, 100}, 0, 0), 1);
    EXPECT_EQ(PixelOf(kDestSlot, 5, 5), 0xFF0000FFu);
  }
}

// Cells centred outside the source rectangle: P5 < 0 tests them against the
// key like those inside, so with no picture every cell is drawn.
TEST_F(FxMosaicTest, BelowZeroCellsOutsideAreTestedLikeThoseInside) {
  // Colours come from this slot while the key is tested on the picture in the source slot, so the
  // two can differ and the picture can be absent.
  constexpr int kSample = 13;
  constexpr int kDestWidth = 80, kDestHeight = 60;
  constexpr int kPosX = 20, kPosY = 10;
  const Rect srcRect{8, 4, 40, 36};
  constexpr uint32_t kKey = 0xFF00FF00;
  MakeSurface(kSample, 64, 64, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) PixelOf(kSample, x, y) = Unique(x, y);
  // Phase 5 across folds to 5 (-3 mod 16, plus half a cell); phase 0 down
  // folds to 0. A 32-pixel side takes (32 - o + 8 + 15) / 16 + 1 = 4 cells.
  const int centresX[] = {13, 29, 45, 61};  // 8 + 5 + 16 i: the last two right of the rectangle
  const int centresY[] = {4, 20, 36, 52};   // 4 + 16 j: the last two below it
  struct Case {
    int32_t outside;
    bool picture;
    std::set<std::pair<int, int>> notDrawn;
  };
  const std::set<std::pair<int, int>> outsideCells = [&] {
    std::set<std::pair<int, int>> cells;
    for (int cy : centresY)
      for (int cx : centresX)
        if (cx >= 40 || cy >= 36) cells.insert({cx, cy});
    return cells;
  }();
  std::set<std::pair<int, int>> outsideAndInsideKey = outsideCells;
  outsideAndInsideKey.insert({13, 4});
  // Without a picture there is nothing to compare with the key, so P5 makes no difference. With
  // one, -1 tests the outside cells too, 0 drops them all, and 1 draws them untested, leaving only
  // (13, 4) out.
  const Case cases[] = {
      {-1, false, {}},
      {-7, false, {}},
      {0, false, {}},
      {1, false, {}},
      // With a picture whose pixel is the key at (13, 4) inside and (45, 20)
      // and (29, 52) outside.
      {-1, true, {{13, 4}, {45, 20}, {29, 52}}},
      {0, true, outsideAndInsideKey},
      {1, true, {{13, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.outside) + (c.picture ? " with a picture" : " without a picture"));
    if (c.picture) {
      MakeSurface(kSourceSlot, 64, 64, 0xFF101010);
      for (auto [x, y] : {std::pair{13, 4}, {45, 20}, {29, 52}}) PixelOf(kSourceSlot, x, y) = kKey;
    } else {
      // Empties the source slot, and the sample slot with it, so the samples are rebuilt here. The
      // destination must be made after this for the same reason.
      ResetSurfaceTable();
      MakeSurface(kSample, 64, 64, 0);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) PixelOf(kSample, x, y) = Unique(x, y);
      ASSERT_EQ(SurfaceSlot(kSourceSlot), nullptr);
    }
    MakeSurface(kDestSlot, kDestWidth, kDestHeight, kBack);
    // Each cell: 16 x 16 about its centre moved by the position, clipped to
    // the destination, holding the sample at centre + (3, -2) clamped into
    // the source rectangle.
    std::vector<uint32_t> expected(kDestWidth * kDestHeight, kBack);
    for (int cy : centresY) {
      for (int cx : centresX) {
        if (c.notDrawn.count({cx, cy})) continue;
        // The rectangle's last column is 39 and its first row 4: centre 61 samples column 64,
        // clamped to 39, and centre 4 samples row 2, clamped to 4.
        const uint32_t colour = Unique(std::clamp(cx + 3, 8, 39), std::clamp(cy - 2, 4, 35));
        for (int y = cy - 8; y < cy + 8; ++y)
          for (int x = cx - 8; x < cx + 8; ++x) {
            // The rectangle's corner (8, 4) lands at the position, so centre 61 moves to 61 + 20 -
            // 8 = 73. Its cell covers 65..80, and column 80 is clipped.
            const int dx = x + kPosX - 8, dy = y + kPosY - 4;
            if (dx >= 0 && dx < kDestWidth && dy >= 0 && dy < kDestHeight) expected[dy * kDestWidth + dx] = colour;
          }
      }
    }
    Mosaic m;
    m.phaseX = 5;
    m.outside = c.outside;
    m.offsetX = 3;
    m.offsetY = -2;
    ASSERT_EQ(Draw(m, kSample, srcRect, kPosX, kPosY, c.picture ? kKey : kNoColourKey), 1);
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), kDestWidth));
  }
}

}  // namespace
}  // namespace emaki::test
