/*
 * Checks the draw that copies a picture row by row, where a table line for each row gives a
 * sideways and a vertical displacement and a key that decides whether the row is drawn and whether
 * it is displaced. ModelLineShift states these rules one pixel at a time, and Check clears the
 * destination, stores the table, runs the model and the draw, and compares the two. The remaining
 * tests look at single pixels, which they can trace because the fixture's source pixels hold their
 * own coordinates. The table sits in an effect slot and has to be stored before a draw that names
 * that slot.
 */
#include "render/fx_line_shift.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "geometry_fixture.h"
#include "pixel_model.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

// The effect slot of the line table, passed as the first parameter of each draw.
constexpr int kTable = 3;

// Kept in the order of params[1] to params[5]. Both ranges include their ends, and a range whose
// low end is above its high end holds no key.
struct ShiftParams {
  int32_t firstLine, drawLow, drawHigh, shiftLow, shiftHigh;
};

// The rows as described, one pixel at a time.
void ModelLineShift(std::vector<uint32_t>& expected, int destWidth, const Rect& source, int left, int top,
                    const Rect& clip, const Rect& sourceClip, const std::vector<RasterLine>& lines,
                    const ShiftParams& p, const PixelModel& m) {
  const int w = source.right - source.left, h = source.bottom - source.top;
  for (int i = 0; i < h; ++i) {
    const int y = top + i;
    if (y >= clip.bottom) break;
    // Skipping a row still advances i, so rows above the clip use up their table lines and the
    // visible rows keep the lines they would have without a clip.
    if (y < clip.top) continue;
    // Added in 64 bits, so an extreme first line cannot overflow. Rows whose line falls before or
    // after the table are not drawn.
    const int64_t line = int64_t{p.firstLine} + i;
    if (line < 0 || line >= static_cast<int64_t>(lines.size())) continue;
    const RasterLine& l = lines[line];
    if (l.key < p.drawLow || l.key > p.drawHigh) continue;
    // A key in the draw range but outside the shift range leaves the row drawn in its normal
    // place.
    const bool shifted = l.key >= p.shiftLow && l.key <= p.shiftHigh;
    const int dx = shifted ? l.dx : 0, dy = shifted ? l.dy : 0;
    // A positive dy moves the picture down, so the row is read from further up. With dy 25, row 0
    // asks for row -25 and gets the clip's top row; with dy -40 it asks for row 40 and gets the
    // bottom one. The source clip must not be empty, since std::clamp needs its low limit no
    // higher than its high one.
    const int row = std::clamp(source.top + i - dy, sourceClip.top, sourceClip.bottom - 1);
    for (int j = 0; j < w; ++j) {
      // Sideways the whole row moves and nothing is repeated: pixels that leave the clip are lost,
      // and those uncovered keep the destination's colour.
      const int x = left + dx + j;
      if (x >= clip.right) break;
      if (x < clip.left) continue;
      uint32_t& d = expected[y * destWidth + x];
      d = ModelPixel(PixelOf(kSourceSlot, source.left + j, row), d, m);
    }
  }
}

class FxLineShiftTest : public RenderTest {
 protected:
  // A 12 x 10 source whose pixel (x, y) is 0xFF00YYXX over a 32 x 16 black destination.
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
    MakeSurface(kSourceSlot, 12, 10, 0);
    // Blue holds the column and green the row, so a wrong pixel shows where it was read from.
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) PixelOf(kSourceSlot, x, y) = 0xFF000000u | (y << 8) | x;
    MakeSurface(kDestSlot, 32, 16, 0xFF000000);
  }
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  int Draw(const Rect& source, int left, int top, const Rect& clip, const ShiftParams& p, const PixelModel& m = {},
           const Rect* sourceClip = nullptr) {
    int32_t params[18] = {kTable, p.firstLine, p.drawLow, p.drawHigh, p.shiftLow, p.shiftHigh};
    Call call = CallFor(source, left, top);
    call.destRect.right += 40;  // ignored: drawn at its own size
    call.destClip = clip;
    if (sourceClip) call.sourceClip = *sourceClip;
    call.params = params;
    call.key = m.key;
    call.colourAdd = m.add;
    // The current draw object is set as a pointer to this local, which has to live until the
    // effect has returned.
    const DrawObject object = ObjectFor(m);
    CurrentDrawObject() = &object;
    return FxLineShift(call.Args());
  }
  void Check(const std::vector<RasterLine>& lines, const ShiftParams& p, const Rect& clip = {0, 0, 32, 16},
             const PixelModel& m = {}, const char* why = "", int top = 3) {
    // Cleared on every call, so one test can run many cases without an earlier one showing
    // through. The source is left alone, which lets EveryLoop supply its own.
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 32 * 16, 0xFF000000);
    MakeRaster(kTable, lines);
    auto expected = Snapshot(kDestSlot);
    ModelLineShift(expected, 32, {0, 0, 12, 10}, 4, top, clip, {0, 0, 12, 10}, lines, p, m);
    ASSERT_EQ(Draw({0, 0, 12, 10}, 4, top, clip, p, m), 1) << why;
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 32)) << why;
  }
};

std::vector<RasterLine> Lines(int count, RasterLine each) { return std::vector<RasterLine>(count, each); }

TEST_F(FxLineShiftTest, KeysInsideTheDrawRangeAndOutsideTheShiftRangeDrawUnchanged) {
  MakeRaster(kTable, Lines(10, {5, 3, 1}));
  // The key 1 is in the draw range 0..1 but not in the shift range 2..9, so the displacement of 5
  // and 3 is ignored.
  ASSERT_EQ(Draw({0, 0, 12, 10}, 4, 3, {0, 0, 32, 16}, {0, 0, 1, 2, 9}), 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool inside = x >= 4 && x < 16 && y >= 3 && y < 13;
      EXPECT_EQ(PixelOf(kDestSlot, x, y), inside ? 0xFF000000u | ((y - 3) << 8) | (x - 4) : 0xFF000000u)
          << x << ", " << y;
    }
  }
}

TEST_F(FxLineShiftTest, WorkedRows) {
  std::vector<RasterLine> mixed;
  for (int n = 0; n < 14; ++n) mixed.push_back({(n % 5) - 2, (n % 3) - 1, n % 4});
  struct Case {
    const char* why;
    std::vector<RasterLine> lines;
    ShiftParams p;
  } const cases[] = {
      {"dx 8: the first 8 pixels keep their values, the rest is cut at the clip",
       Lines(10, {8, 0, 1}),
       {0, 0, 5, 1, 1}},
      {"dx -6: cut at the clip's left", Lines(10, {-6, 0, 1}), {0, 0, 5, 1, 1}},
      {"dy past the top repeats the clip's top row", Lines(10, {0, 25, 1}), {0, 1, 1, 1, 1}},
      {"negative dy past the bottom repeats its bottom row", Lines(10, {0, -40, 1}), {0, 1, 1, 1, 1}},
      {"keys outside the draw range leave their rows", mixed, {0, 1, 2, 0, 9}},
      {"only some rows displaced", mixed, {0, 0, 3, 2, 3}},
      {"raising P2 by one moves the pattern up a row", mixed, {1, 0, 3, 2, 3}},
      {"lines past the table are not drawn", mixed, {7, 0, 3, 0, 3}},
      {"a first line before the table", mixed, {-3, 0, 3, 0, 3}},
      {"P3 > P4 draws nothing", mixed, {0, 3, 2, 0, 3}},
  };
  for (const Case& c : cases) Check(c.lines, c.p, {0, 0, 32, 16}, {}, c.why);
}

TEST_F(FxLineShiftTest, RowsAboveTheClipStillUseTheirLines) {
  std::vector<RasterLine> lines;
  for (int n = 0; n < 10; ++n) lines.push_back({n, -n, n % 3});
  Check(lines, {0, 0, 2, 1, 2}, {2, 6, 30, 11}, {}, "clipped top and bottom");
  Check(lines, {0, 0, 2, 1, 2}, {0, 0, 32, 16}, {}, "partly above the destination", -4);
  Check(lines, {0, 0, 2, 1, 2}, {5, 0, 9, 16}, {}, "a narrow clip");
}

// Two choices of key, constant alpha and tone and four blend modes make 32 draws.
TEST_F(FxLineShiftTest, EveryLoop) {
  std::vector<RasterLine> lines;
  for (int n = 0; n < 10; ++n) lines.push_back({(n * 7) % 5 - 2, (n % 4) - 2, n % 3});
  for (int keyed = 0; keyed < 2; ++keyed) {
    for (int constant = 0; constant < 2; ++constant) {
      for (int mode = 0; mode < 4; ++mode) {
        for (int tone = 0; tone < 2; ++tone) {
          PixelModel m;
          m.blendMode = mode;
          m.alpha = mode == 0 ? 255 : 100;
          m.constantAlpha = constant;
          m.toneLevel = tone ? 90 : 255;
          m.add[0] = 30;
          m.add[2] = -20;
          if (keyed) m.key = 0xFF000305;
          // Source alphas vary, so the per-pixel loops have work to do.
          for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x)
              PixelOf(kSourceSlot, x, y) = (static_cast<uint32_t>(x * 20 + y) << 24) | (y << 8) | x;
          // The pattern gives this pixel an alpha of 5 * 20 + 3 = 103; setting it to 255 makes it
          // equal to the key. No other pixel can equal it, since the pattern's alphas end at 11 *
          // 20 + 9 = 229.
          PixelOf(kSourceSlot, 5, 3) = 0xFF000305;
          Check(lines, {0, 0, 1, 1, 2}, {1, 1, 30, 15}, m, "loop");
        }
      }
    }
  }
}

TEST_F(FxLineShiftTest, AKeyedPixelStaysEvenWhenItsRowIsDisplaced) {
  PixelOf(kSourceSlot, 2, 0) = 0x00ABCDEF;
  MakeRaster(kTable, Lines(10, {3, 0, 1}));
  PixelModel m;
  m.key = 0x00ABCDEF;
  // Source column 2 moved by 3 from a left of 4 lands at 9. The marker there must survive, while
  // column 3 beside it is drawn at 10.
  PixelOf(kDestSlot, 4 + 3 + 2, 3) = 0xFF123456;
  ASSERT_EQ(Draw({0, 0, 12, 10}, 4, 3, {0, 0, 32, 16}, {0, 0, 1, 0, 1}, m), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 9, 3), 0xFF123456u);
  EXPECT_EQ(PixelOf(kDestSlot, 10, 3), 0xFF000003u);
}

TEST_F(FxLineShiftTest, WhatDrawsNothing) {
  MakeRaster(kTable, Lines(10, {0, 0, 1}));
  const auto before = Snapshot(kDestSlot);
  // Mirrored: the source rectangle's right lies left of its left.
  EXPECT_EQ(Draw({11, 0, -1, 10}, 4, 3, {0, 0, 32, 16}, {0, 0, 5, 0, 5}), 1);
  // A slot without a block.
  SlotRelease(kTable);
  EXPECT_EQ(Draw({0, 0, 12, 10}, 4, 3, {0, 0, 32, 16}, {0, 0, 5, 0, 5}), 1);
  // One comparison covers both draws above, as neither may touch the destination.
  EXPECT_EQ(Snapshot(kDestSlot), before);
  // Empty surface slots give 0.
  MakeRaster(kTable, Lines(10, {0, 0, 1}));
  int32_t params[18] = {kTable, 0, 0, 5, 0, 5};
  Call call = CallFor({0, 0, 12, 10}, 0, 0);
  call.params = params;
  BlitArgs args = call.Args();
  args.sourceSurface = 40;
  EXPECT_EQ(FxLineShift(args), 0);
  // Built afresh so that the source slot is valid again and only the destination is empty.
  args = call.Args();
  args.destSurface = 41;
  EXPECT_EQ(FxLineShift(args), 0);
}

TEST_F(FxLineShiftTest, SourceRowsStayInsideTheSourceSurface) {
  // A source clip reaching past the surface is cut to it; a source
  // rectangle past its sides draws only the columns it has.
  std::vector<RasterLine> lines = Lines(14, {0, 30, 1});
  MakeRaster(kTable, lines);
  const Rect wide{-5, -3, 20, 14};
  std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 32 * 16, 0xFF000000);
  // With the source starting at column -3 and drawn at 4, column c lands at c + 7: -1 at 6, 0 at
  // 7, 11 at 18 and 12 at 19. A dy of 30 sends every row above the clip's top of -3, which is
  // itself cut to row 0, so even at y = 12 the pixel is 0xFF00000B, from row 0.
  ASSERT_EQ(Draw({-3, 0, 15, 10}, 4, 3, {0, 0, 32, 16}, {0, 0, 5, 0, 5}, {}, &wide), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 6, 3), 0xFF000000u);    // column -1 is not drawn
  EXPECT_EQ(PixelOf(kDestSlot, 7, 3), 0xFF000000u);    // column 0 of row 0: the top row repeated
  EXPECT_EQ(PixelOf(kDestSlot, 18, 12), 0xFF00000Bu);  // column 11
  EXPECT_EQ(PixelOf(kDestSlot, 19, 12), 0xFF000000u);  // column 12 is past the surface
}

}  // namespace
}  // namespace emaki::test
