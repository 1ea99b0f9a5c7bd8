/*
 * Checks the draw that shrinks a picture to half size by averaging each 2 by 2 block of source
 * pixels into one destination pixel, with keyed pixels replaced by the destination. Most tests
 * fill the source and destination slots, let ModelDraw work out the expected picture from them,
 * then call Draw and compare snapshots. The model reads the live surfaces, so it has to run after
 * the last change to them and before the draw. Other tests cover the plain copy made when
 * smoothing is off, and the halved picture that is kept between draws until a write to its source
 * is reported. The render path, the smoothing switch and the switch for keeping are global, so a
 * test that changes one affects what runs after it.
 */
#include "render/fx_half_size.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;
// The alpha byte is part of the key. A source pixel counts as having alpha 255 when it is
// compared, so a key with any other alpha matches nothing.
constexpr uint32_t kGreenKey = 0xFF00FF00;

class FxHalfSizeTest : public RenderTest {
 protected:
  // Draws `source` of the source slot at (left, top); the right and bottom
  // handed in are nonsense on purpose, the effect does not read them.
  int Draw(const Rect& source, int32_t left, int32_t top, const Rect* destClip, const Rect* sourceClip, uint32_t key) {
    const Rect dest{left, top, -5, -5};
    const BlitArgs args{kDestSlot, &dest, destClip, nullptr, kSourceSlot, &source, sourceClip, nullptr,
                        0,         0,     0,        nullptr, kNoAdd,      0,       key};
    return CallRenderEntry(49, args);
  }

  // The expected destination of a smoothed draw computed pixel by pixel.
  static std::vector<uint32_t> ModelDraw(const Rect& source, int32_t left, int32_t top, const Rect& destArea,
                                         uint32_t key) {
    // Starting from the present destination makes every pixel outside destArea an expected
    // unchanged one, and gives keyed pixels the old colour to show.
    std::vector<uint32_t> expected = Snapshot(kDestSlot);
    const int width = SurfaceSlot(kDestSlot)->width;
    // The model does no clipping of its own: the caller passes the area that should remain after
    // all clips.
    for (int y = destArea.top; y < destArea.bottom; ++y) {
      for (int x = destArea.left; x < destArea.right; ++x) {
        // Counted from the unclipped left, so cutting the area does not change which block a pixel
        // gets. With source.left 4 and left 5, x = 20 reads columns 4 + 2 * 15 = 34 and 35.
        const int sx = source.left + 2 * (x - left);
        const int sy = source.top + 2 * (y - top);
        uint32_t& d = expected[y * width + x];
        // d is both the old destination handed to the model and the place for the result.
        d = ModelHalfPixel(d, PixelOf(kSourceSlot, sx, sy), PixelOf(kSourceSlot, sx + 1, sy),
                           PixelOf(kSourceSlot, sx, sy + 1), PixelOf(kSourceSlot, sx + 1, sy + 1), key);
      }
    }
    return expected;
  }
};

// The expected values are worked by hand. Two whites of four give 510 / 4 = 127.5, rounded down to
// 0x7F, with alpha 255 throughout. Three whites and one keyed pixel over a zero destination give
// 765 / 4 = 191, or 0xBF, and here the alpha is averaged as well, because the destination's alpha
// of 0 takes the keyed quarter.
TEST_F(FxHalfSizeTest, BlockAverages) {
  struct Case {
    const char* why;
    // In the order top left, top right, bottom left, bottom right.
    uint32_t block[4];
    uint32_t dest;
    uint32_t key;
    uint32_t expected;
  } cases[] = {
      {"two black and two white", {kBlack, kWhite, kWhite, kBlack}, 0x12345678, kNoColourKey, 0xFF7F7F7F},
      {"alpha counts as 255 whatever the source says",
       {0x00000000, 0x00FFFFFF, 0x00FFFFFF, 0x00000000},
       0,
       kNoColourKey,
       0xFF7F7F7F},
      {"all four keyed: destination unchanged",
       {kGreenKey, kGreenKey, kGreenKey, kGreenKey},
       0x12345678,
       kGreenKey,
       0x12345678},
      {"one keyed: the destination shows through by a quarter",
       {kWhite, kWhite, kWhite, kGreenKey},
       0x00000000,
       kGreenKey,
       0xBFBFBFBF},
      {"a key without its alpha byte never matches",
       {0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF},
       0x11111111,
       0x00FF00FF,
       0xFFFF00FF},
      {"sums round down", {0xFF010101, 0xFF000000, 0xFF000000, 0xFF000000}, 0, kNoColourKey, 0xFF000000},
  };
  for (const Case& c : cases) {
    MakeSurface(kSourceSlot, 2, 2, 0);
    PixelOf(kSourceSlot, 0, 0) = c.block[0];
    PixelOf(kSourceSlot, 1, 0) = c.block[1];
    PixelOf(kSourceSlot, 0, 1) = c.block[2];
    PixelOf(kSourceSlot, 1, 1) = c.block[3];
    MakeSurface(kDestSlot, 1, 1, c.dest);
    // The result is 1 even when all four pixels are keyed and nothing changes.
    EXPECT_EQ(Draw({0, 0, 2, 2}, 0, 0, nullptr, nullptr, c.key), 1) << c.why;
    EXPECT_EQ(Hex(PixelOf(kDestSlot, 0, 0)), Hex(c.expected)) << c.why;
    // The model is held to the same hand-worked values, which is what lets the other tests use it
    // as their reference.
    EXPECT_EQ(Hex(ModelHalfPixel(c.dest, c.block[0], c.block[1], c.block[2], c.block[3], c.key)), Hex(c.expected))
        << "model: " << c.why;
    EXPECT_EQ(Hex(HalfSizePixel(c.dest, c.block, c.key)), Hex(c.expected)) << c.why;
  }
}

TEST_F(FxHalfSizeTest, OddSizesRoundTowardZero) {
  // 101 x 51 source pixels give 50 x 25: the last column and row are not read.
  std::mt19937 random(17);
  MakeSurface(kSourceSlot, 101, 51, 0);
  FillRandom(kSourceSlot, random);
  // Larger than the 50 by 25 result, so that a 51st column or a 26th row would have somewhere to
  // show.
  MakeSurface(kDestSlot, 60, 30, 0x01020304);
  const Rect source{0, 0, 101, 51};
  const std::vector<uint32_t> expected = ModelDraw(source, 0, 0, {0, 0, 50, 25}, kNoColourKey);
  EXPECT_EQ(Draw(source, 0, 0, nullptr, nullptr, kNoColourKey), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 60));
  EXPECT_EQ(PixelOf(kDestSlot, 50, 0), 0x01020304u);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 25), 0x01020304u);
}

TEST_F(FxHalfSizeTest, RandomPicturesWithKeyMatchTheModel) {
  std::mt19937 random(49);
  MakeSurface(kSourceSlot, 40, 30, 0);
  FillRandom(kSourceSlot, random);
  // Scatter keyed pixels so every count of kept pixels turns up.
  for (int i = 0; i < 400; ++i) PixelOf(kSourceSlot, random() % 40, random() % 30) = kGreenKey;
  MakeSurface(kDestSlot, 32, 24, 0);
  FillRandom(kDestSlot, random);
  const Rect source{4, 2, 36, 26};
  // The source is 32 by 24, so the result is 16 by 12 and at (5, 3) ends at (21, 15).
  const std::vector<uint32_t> expected = ModelDraw(source, 5, 3, {5, 3, 21, 15}, kGreenKey);
  EXPECT_EQ(Draw(source, 5, 3, nullptr, nullptr, kGreenKey), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 32));
}

// Rows of every width around the four-pixel step of the fast loop, with
// keyed pixels and a key whose alpha no forced pixel can have, both paths.
TEST_F(FxHalfSizeTest, EveryRowWidthMatchesTheModelOnBothPaths) {
  std::mt19937 random(1217);
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    ActiveRenderPath() = path;
    // Widths 1 to 13 give no full step up to three full steps of four pixels, each with every
    // possible remainder of 0 to 3 but the longest, where 12 and 13 leave 0 and 1.
    for (int halfWidth = 1; halfWidth <= 13; ++halfWidth) {
      for (uint32_t key : {kGreenKey, 0x0000FF00u, kNoColourKey}) {
        // The source rectangle starts at (1, 1) and leaves two spare columns on the right and a
        // row below, all filled with random pixels, so reading beside the rectangle would change
        // the result.
        MakeSurface(kSourceSlot, 2 * halfWidth + 3, 8, 0);
        FillRandom(kSourceSlot, random);
        for (int i = 0; i < halfWidth * 3; ++i)
          PixelOf(kSourceSlot, random() % (2 * halfWidth + 3), random() % 8) = key;
        // Two columns on each side and one row above and below lie outside the drawn area; a fast
        // step that wrote past the end of a row would alter them.
        MakeSurface(kDestSlot, halfWidth + 4, 5, 0);
        FillRandom(kDestSlot, random);
        const Rect source{1, 1, 1 + 2 * halfWidth, 7};
        const std::vector<uint32_t> expected = ModelDraw(source, 2, 1, {2, 1, 2 + halfWidth, 4}, key);
        EXPECT_EQ(Draw(source, 2, 1, nullptr, nullptr, key), 1);
        ASSERT_TRUE(SamePixels(expected, Snapshot(kDestSlot), halfWidth + 4))
            << "half width " << halfWidth << " key " << std::hex << key
            << (path == RenderPath::kFast ? " fast" : " scalar");
      }
    }
  }
  // The path is a global setting, so it is put back for whatever runs next.
  ActiveRenderPath() = RenderPath::kFast;
}

TEST_F(FxHalfSizeTest, DestinationClipMovesTheBlocks) {
  std::mt19937 random(3);
  MakeSurface(kSourceSlot, 20, 20, 0);
  FillRandom(kSourceSlot, random);
  MakeSurface(kDestSlot, 16, 16, 0xFF101010);
  const Rect source{0, 0, 20, 20};
  // The 10 x 10 result at (-2, 4) clipped to (0, 0, 6, 16): columns 2..7 of
  // the half picture land at 0..5.
  const Rect clip{0, 0, 6, 16};
  // Only the columns are cut, as rows 4 to 13 all fit in the clip. Column 0 reads from source
  // column 0 + 2 * (0 + 2) = 4.
  const std::vector<uint32_t> expected = ModelDraw(source, -2, 4, {0, 4, 6, 14}, kNoColourKey);
  EXPECT_EQ(Draw(source, -2, 4, &clip, nullptr, kNoColourKey), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 16));
}

TEST_F(FxHalfSizeTest, SourceClipIsComparedWithTheHalfRectangle) {
  std::mt19937 random(5);
  MakeSurface(kSourceSlot, 20, 20, 0);
  FillRandom(kSourceSlot, random);
  MakeSurface(kDestSlot, 16, 16, 0xFF101010);
  const Rect source{8, 8, 20, 20};
  // The half rectangle (0, 0, 6, 6) cut to (2, 1, 4, 6): blocks from
  // (8 + 4, 8 + 2), drawn at (3 + 2, 3 + 1).
  const Rect sourceClip{2, 1, 4, 20};
  // The cut half rectangle is 2 wide and 5 high, which makes columns 5 and 6 and rows 4 to 8. The
  // clip's bottom of 20 has no effect because the half rectangle already ends at 6.
  std::vector<uint32_t> expected = Snapshot(kDestSlot);
  for (int y = 4; y < 9; ++y) {
    for (int x = 5; x < 7; ++x) {
      const int sx = 12 + 2 * (x - 5);
      const int sy = 10 + 2 * (y - 4);
      uint32_t& d = expected[y * 16 + x];
      d = ModelHalfPixel(d, PixelOf(kSourceSlot, sx, sy), PixelOf(kSourceSlot, sx + 1, sy),
                         PixelOf(kSourceSlot, sx, sy + 1), PixelOf(kSourceSlot, sx + 1, sy + 1), kNoColourKey);
    }
  }
  EXPECT_EQ(Draw(source, 3, 3, nullptr, &sourceClip, kNoColourKey), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 16));
}

TEST_F(FxHalfSizeTest, ClipLeavingNothingDrawsNothing) {
  MakeSurface(kSourceSlot, 8, 8, kWhite);
  MakeSurface(kDestSlot, 8, 8, kBlack);
  // The halved picture covers only (0, 0) to (4, 4), so a clip starting at 6 misses it, although
  // it would still meet the full 8 by 8 source.
  const Rect clip{6, 6, 8, 8};
  EXPECT_EQ(Draw({0, 0, 8, 8}, 0, 0, &clip, nullptr, kNoColourKey), 1);
  // Source clips are measured against the half rectangle as well, and 10 lies beyond its end at 4.
  const Rect sourceClip{10, 10, 12, 12};
  EXPECT_EQ(Draw({0, 0, 8, 8}, 0, 0, nullptr, &sourceClip, kNoColourKey), 1);
  EXPECT_TRUE(SamePixels(std::vector<uint32_t>(64, kBlack), Snapshot(kDestSlot), 8));
}

TEST_F(FxHalfSizeTest, SmoothingOffCopiesTheTopLeftQuarter) {
  std::mt19937 random(11);
  MakeSurface(kSourceSlot, 12, 10, 0);
  FillRandom(kSourceSlot, random);
  // With every alpha at 255 the expected pixels can be plain copies of the source.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 12; ++x) PixelOf(kSourceSlot, x, y) |= 0xFF000000u;
  }
  MakeSurface(kDestSlot, 12, 10, 0xFF202020);
  TextSmoothingOff() = 1;
  UseDefaultDrawObject();
  // Source (2, 2, 12, 10): the quarter (2, 2, 7, 6) copied one to one at (1, 1).
  std::vector<uint32_t> expected = Snapshot(kDestSlot);
  // Half of the 10 by 8 source is 5 by 4, and so many pixels are taken unscaled; the rest of the
  // source is not shown at all.
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) expected[(1 + y) * 12 + 1 + x] = PixelOf(kSourceSlot, 2 + x, 2 + y);
  }
  const Rect clip{0, 0, 12, 10};
  EXPECT_EQ(Draw({2, 2, 12, 10}, 1, 1, &clip, nullptr, kNoColourKey), 1);
  EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 12));
}

// The smoothed draw gives 1 even when a clip leaves nothing, so a 0 here shows that the copy's own
// result is handed back.
TEST_F(FxHalfSizeTest, SmoothingOffGivesTheCopysResult) {
  MakeSurface(kSourceSlot, 4, 4, kWhite);
  TextSmoothingOff() = 1;
  UseDefaultDrawObject();
  // No destination surface: the unscaled blitter says 0.
  EXPECT_EQ(Draw({0, 0, 4, 4}, 0, 0, nullptr, nullptr, kNoColourKey), 0);
}

// The halved source is kept between draws while its source stays as it
// was; every way of writing the source makes it over. The destination
// changes before every draw (an animated page draws the text over a new
// background each frame), on both paths.
TEST_F(FxHalfSizeTest, AKeptHalvingFollowsEveryWriteOfItsSource) {
  // A third slot with a small picture of its own, used to draw onto the source surface.
  constexpr int kThird = 3;
  std::mt19937 random(4242);
  const Rect source{2, 2, 38, 28};
  // The 36 by 26 source halves to 18 by 13, which at (3, 1) ends at (21, 14).
  const Rect area{3, 1, 21, 14};
  // Each entry changes the source in one way before a draw. "nothing" comes first, so from the
  // second round on it draws again from the halving made after the last entry of the round before.
  const struct {
    const char* why;
    void (*change)(std::mt19937&);
  } kChanges[] = {
      {"nothing", [](std::mt19937&) {}},
      {"a fill",
       [](std::mt19937&) {
         const Rect part{6, 4, 20, 9};
         // The filled part lies inside the drawn source rectangle, so a stale halving would show
         // in the result.
         FillSurface(kSourceSlot, &part, kGreenKey);
       }},
      {"a draw onto the source",
       [](std::mt19937&) {
         const Rect from{0, 0, 9, 7};
         const Rect to{11, 13, 20, 20};
         const BlitArgs args{kSourceSlot, &to, nullptr, nullptr, kThird, &from, nullptr,     nullptr,
                             0,           0,   0,       nullptr, kNoAdd, 0,     kNoColourKey};
         CallRenderEntry(0, args);
       }},
      {"a write that is said",
       [](std::mt19937& r) {
         // A pixel set directly goes unnoticed by itself; the call after it is what makes the kept
         // halving out of date.
         PixelOf(kSourceSlot, 10, 10) = static_cast<uint32_t>(r());
         NoteSurfaceWrite(kSourceSlot);
       }},
      {"a new source surface",
       [](std::mt19937& r) {
         // The new surface has the same size as the old one, so a check of the size alone could
         // not tell them apart.
         MakeSurface(kSourceSlot, 40, 30, 0);
         FillRandom(kSourceSlot, r);
       }},
  };
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    ActiveRenderPath() = path;
    MakeSurface(kSourceSlot, 40, 30, 0);
    FillRandom(kSourceSlot, random);
    for (int i = 0; i < 300; ++i) PixelOf(kSourceSlot, random() % 40, random() % 30) = kGreenKey;
    MakeSurface(kThird, 9, 7, 0);
    FillRandom(kThird, random);
    MakeSurface(kDestSlot, 24, 16, 0);
    for (int round = 0; round < 3; ++round) {
      for (const auto& c : kChanges) {
        SCOPED_TRACE(std::string(c.why) + (path == RenderPath::kFast ? " fast" : " scalar"));
        // The source changes first, then the destination, and only then is the model run; in any
        // other order the expected picture would come from old pixels.
        c.change(random);
        FillRandom(kDestSlot, random);
        const std::vector<uint32_t> expected = ModelDraw(source, 3, 1, area, kGreenKey);
        EXPECT_EQ(Draw(source, 3, 1, nullptr, nullptr, kGreenKey), 1);
        ASSERT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 24));
      }
    }
  }
  ActiveRenderPath() = RenderPath::kFast;
}

// The halving is kept: a write nobody says is not seen until one is said,
// and with keeping off every draw halves afresh.
TEST_F(FxHalfSizeTest, TheHalvingIsKeptUntilAWriteIsSaid) {
  // Only the first block of the four is watched: white at first, then its top row is set black,
  // and later its bottom row.
  MakeSurface(kSourceSlot, 4, 4, kWhite);
  MakeSurface(kDestSlot, 2, 2, 0);
  const Rect source{0, 0, 4, 4};
  ASSERT_EQ(Draw(source, 0, 0, nullptr, nullptr, kNoColourKey), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), kWhite);
  PixelOf(kSourceSlot, 0, 0) = kBlack;
  PixelOf(kSourceSlot, 1, 0) = kBlack;
  // Still white, because the two black pixels were written without NoteSurfaceWrite and the draw
  // used the kept halving.
  ASSERT_EQ(Draw(source, 0, 0, nullptr, nullptr, kNoColourKey), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), kWhite) << "kept";
  NoteSurfaceWrite(kSourceSlot);
  ASSERT_EQ(Draw(source, 0, 0, nullptr, nullptr, kNoColourKey), 1);
  // Two black and two white pixels: 510 / 4 rounds down to 127, or 0x7F.
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), 0xFF7F7F7Fu) << "made again";
  // From here no write is reported, so the black result below can only come from halving the
  // source again.
  SetHalfSizePlansEnabled(false);
  PixelOf(kSourceSlot, 0, 1) = kBlack;
  PixelOf(kSourceSlot, 1, 1) = kBlack;
  ASSERT_EQ(Draw(source, 0, 0, nullptr, nullptr, kNoColourKey), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), kBlack) << "halved afresh";
  // The switch outlives the test, so keeping is turned back on for the others.
  SetHalfSizePlansEnabled(true);
}

}  // namespace
}  // namespace emaki::test
