/*
 * Tests number drawing in two stages. LayOutNumber turns the parameters into a list of at most
 * twenty glyph numbers from left to right, and render entry 61 draws those glyphs from a strip,
 * placed by alignment, advance and scale. Field supplies the parameters to both. The drawing tests
 * use a strip whose colours name glyph and column, so Cells can read the string and its positions
 * back from the destination.
 */
#include "render/fx_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render_fixture.h"

namespace emaki::test {
namespace {

// P1..P11 with every optional glyph off.
struct Field {
  // In signMode, 0 signs negative values only, 1 adds a plus above zero, 2 a plus from zero up,
  // and -1 leaves out the sign. Alignment 0 is right, -1 left and 1 centred. Glyphs 0..9 are the
  // digits, 10 the minus and 11 the plus.
  int32_t width = 5, signMode = 0, signPlace = 0, alignment = 0, pad = -1, advance = 4, value = 0;
  int32_t leftmost = -1, beforeDigits = -1, afterDigits = -1, rightmost = -1;
  std::vector<int32_t> Params() const {
    std::vector<int32_t> p{width, signMode, signPlace,    alignment,   pad,      advance,
                           value, leftmost, beforeDigits, afterDigits, rightmost};
    p.resize(18, 0);
    return p;
  }
};

std::vector<int32_t> Glyphs(const Field& f) {
  const std::vector<int32_t> p = f.Params();
  const NumberGlyphs g = LayOutNumber(p.data());
  return {g.glyphs, g.glyphs + g.count};
}

TEST(NumberLayoutTest, GlyphsFromLeftToRight) {
  // Starts from the default Field, so a case states only what it changes.
  auto with = [](auto change) {
    Field f;
    change(f);
    return f;
  };
  struct Case {
    const char* why;
    Field field;
    // The sign takes a cell of the field: -7 in four cells padded with 0 is minus, 0, 0, 7 with
    // the sign at the field's end. With signPlace 0 it stands next to the digits, after the
    // padding. When room runs out, the left end is lost: 321 in two cells leaves 2, 1.
    std::vector<int32_t> glyphs;
  } const cases[] = {
      {"zero", with([](Field&) {}), {0}},
      {"zero with a plus from zero", with([](Field& f) { f.signMode = 2; }), {11, 0}},
      {"zero with a plus above zero only", with([](Field& f) { f.signMode = 1; }), {0}},
      {"plus above zero", with([](Field& f) { f.signMode = 1, f.value = 3; }), {11, 3}},
      {"-42 in five cells", with([](Field& f) { f.value = -42; }), {10, 4, 2}},
      {"-42 never signed", with([](Field& f) { f.value = -42, f.signMode = -1; }), {4, 2}},
      {"7 padded with zeros to 3", with([](Field& f) { f.value = 7, f.width = 3, f.pad = 0; }), {0, 0, 7}},
      {"-7 padded, sign at the field's end",
       with([](Field& f) { f.value = -7, f.width = 4, f.pad = 0, f.signPlace = 1; }),
       {10, 0, 0, 7}},
      {"-7 padded with blanks, sign by the digits",
       with([](Field& f) { f.value = -7, f.width = 4, f.pad = 12; }),
       {12, 12, 10, 7}},
      {"-7 without padding, sign at the field's end",
       with([](Field& f) { f.value = -7, f.width = 4, f.signPlace = 1; }),
       {10, 7}},
      {"sign place 2 draws no sign", with([](Field& f) { f.value = -7, f.signPlace = 2; }), {7}},
      {"321 in two cells keeps the rightmost", with([](Field& f) { f.value = 321, f.width = 2; }), {2, 1}},
      {"a full field drops the leftmost glyph",
       with([](Field& f) { f.value = 7, f.width = 3, f.pad = 0, f.leftmost = 13; }),
       {0, 0, 7}},
      {"the leftmost glyph where there is room", with([](Field& f) { f.value = 7, f.leftmost = 13; }), {13, 7}},
      {"glyphs around the digits",
       with([](Field& f) { f.value = 5, f.width = 6, f.beforeDigits = 14, f.afterDigits = 15, f.rightmost = 16; }),
       {14, 5, 15, 16}},
      {"no field", with([](Field& f) { f.width = 0; }), {}},
      {"a negative field", with([](Field& f) { f.width = -3, f.value = 12; }), {}},
      {"the most negative value",
       with([](Field& f) { f.value = INT32_MIN, f.width = 20; }),
       {10, 2, 1, 4, 7, 4, 8, 3, 6, 4, 8}},
  };
  // The last case has no positive counterpart in 32 bits, so its digits 2147483648 cannot come
  // from a plain 32-bit negation.
  for (const Case& c : cases) EXPECT_EQ(Glyphs(c.field), c.glyphs) << c.why;
}

TEST(NumberLayoutTest, AFieldWiderThanTwentyIsTwentyCells) {
  Field f;
  f.width = 100;
  f.pad = 0;
  f.value = 5;
  f.leftmost = 13;
  const std::vector<int32_t> glyphs = Glyphs(f);
  ASSERT_EQ(glyphs.size(), 20u);
  EXPECT_EQ(glyphs.back(), 5);
  // The front glyph is padding: glyph 13 belonged left of the twenty cells that remain.
  EXPECT_EQ(glyphs.front(), 0);
}

// A strip of 17 glyph cells of 4 x 2 pixels; glyph g's column c is
// 0xFF00ggcc, so both the glyph and its column can be read back.
constexpr int kCell = 4;
constexpr uint32_t kBack = 0xFF000000;
// The glyph is stored plus one, so column 0 of glyph 0 is 0xFF000100 and differs from the
// background.
uint32_t GlyphPixel(int glyph, int column) { return 0xFF000000u | (glyph + 1) << 8 | column; }

class FxNumberTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    MakeSurface(kSourceSlot, 17 * kCell, 2, 0);
    for (int g = 0; g < 17; ++g)
      for (int c = 0; c < kCell; ++c)
        for (int y = 0; y < 2; ++y) PixelOf(kSourceSlot, g * kCell + c, y) = GlyphPixel(g, c);
    MakeSurface(kDestSlot, 80, 2, kBack);
  }
  int Draw(const Field& f, int posX, float scaleX = 1.0f) {
    // Parameters and object are members because pointers to them outlive this call; a later test
    // reuses params_ after Draw has returned.
    params_ = f.Params();
    object_ = Object(0, 255);
    object_.posX = posX;
    object_.srcWidth = kCell;
    object_.srcHeight = 2;
    object_.scaleX = scaleX;
    // As the composition places the object: glyph 0's cell at posX.
    Call call = CallFor({0, 0, kCell, 2}, posX, 0);
    call.params = params_.data();
    CurrentDrawObject() = &object_;
    return CallRenderEntry(61, call.Args());
  }
  // Destination columns holding each glyph, as (glyph, first column).
  std::vector<std::pair<int, int>> Cells() const {
    std::vector<std::pair<int, int>> cells;
    for (int x = 0; x < 80; ++x) {
      const uint32_t p = PixelOf(kDestSlot, x, 0);
      if (p == kBack) continue;
      const int glyph = static_cast<int>((p >> 8) & 0xFF) - 1;
      // A new cell starts when the glyph changes or four columns have passed since the last start.
      // A zero pair filling 10..17 thus reads as cells at 10 and 14, not as one.
      if (cells.empty() || cells.back().first != glyph || x - cells.back().second >= kCell) cells.push_back({glyph, x});
    }
    return cells;
  }
  std::vector<int32_t> params_;
  DrawObject object_{};
};

TEST_F(FxNumberTest, RightAlignedCellsEndAtThePositionOneAdvanceApart) {
  Field f;
  f.value = -42;
  f.advance = 6;
  ASSERT_EQ(Draw(f, 30), 1);
  // The last glyph stands at the position and the others one advance further left each: 30, 24,
  // 18.
  EXPECT_EQ(Cells(), (std::vector<std::pair<int, int>>{{10, 18}, {4, 24}, {2, 30}}));
  for (int c = 0; c < kCell; ++c) EXPECT_EQ(PixelOf(kDestSlot, 30 + c, 1), GlyphPixel(2, c));
}

TEST_F(FxNumberTest, AlignmentsPlaceTheFirstCell) {
  // Centred cells are rounded one by one: four cells 15 apart span 45, so they start at 30 - 22,
  // 30 - 7, 30 + 7 and 30 + 22. The middle gap is therefore 14 pixels and the outer ones 15.
  struct Case {
    int32_t alignment, value, advance;
    std::vector<std::pair<int, int>> cells;
  } const cases[] = {
      {-1, 12, 5, {{1, 30}, {2, 35}}},
      // Centred: -22.5, -7.5, 7.5, 22.5 truncated toward zero.
      {1, 1234, 15, {{1, 8}, {2, 23}, {3, 37}, {4, 52}}},
      {0, 12, 5, {{1, 25}, {2, 30}}},
  };
  for (const Case& c : cases) {
    std::fill(Pixels(kDestSlot), Pixels(kDestSlot) + 160, kBack);
    Field f;
    f.alignment = c.alignment;
    f.value = c.value;
    f.advance = c.advance;
    ASSERT_EQ(Draw(f, 30), 1);
    EXPECT_EQ(Cells(), c.cells) << c.alignment;
  }
}

TEST_F(FxNumberTest, AMirroredObjectMirrorsEachGlyphAndTheString) {
  Field f;
  f.value = 12;
  f.advance = 4;
  ASSERT_EQ(Draw(f, 30, -1.0f), 1);
  // Unmirrored 1 would stand at 26..29 and 2 at 30..33; mirrored about the
  // position, 2 comes first and each cell reads right to left.
  EXPECT_EQ(Cells(), (std::vector<std::pair<int, int>>{{2, 25}, {1, 29}}));
  // Column x lands at 58 - x: glyph 2 goes from 30..33 to 28 down to 25, and glyph 1 from 26..29
  // to 32 down to 29.
  for (int c = 0; c < kCell; ++c) {
    EXPECT_EQ(PixelOf(kDestSlot, 25 + c, 0), GlyphPixel(2, kCell - 1 - c)) << c;
    EXPECT_EQ(PixelOf(kDestSlot, 29 + c, 0), GlyphPixel(1, kCell - 1 - c)) << c;
  }
}

TEST_F(FxNumberTest, ScaledCellsGrowAboutTheOrigin) {
  Field f;
  f.value = 3;
  f.alignment = -1;
  ASSERT_EQ(Draw(f, 10, 2.0f), 1);
  // Each of the four glyph columns is drawn twice, filling 10..17.
  for (int x = 10; x < 18; ++x) EXPECT_EQ(PixelOf(kDestSlot, x, 0), GlyphPixel(3, (x - 10) / 2)) << x;
  EXPECT_EQ(PixelOf(kDestSlot, 18, 0), kBack);
}

TEST_F(FxNumberTest, NothingDrawnWithoutAFieldOrObject) {
  Field f;
  f.width = 0;
  ASSERT_EQ(Draw(f, 30), 1);
  EXPECT_TRUE(Cells().empty());
  // The same call with a field draws: the width alone made the difference.
  f.width = 3;
  ASSERT_EQ(Draw(f, 30), 1);
  EXPECT_FALSE(Cells().empty());
  // An empty field counts as handled and returns 1, but a missing draw object returns 0.
  CurrentDrawObject() = nullptr;
  Call call = CallFor({0, 0, kCell, 2}, 30, 0);
  call.params = params_.data();
  EXPECT_EQ(CallRenderEntry(61, call.Args()), 0);
}

// A field wider than twenty draws twenty cells, the rightmost ones: the
// padding and the leftmost glyph past them are cut.
TEST_F(FxNumberTest, AFieldWiderThanTwentyDrawsTwentyCells) {
  constexpr int kWide = 140;
  struct Case {
    int32_t width, alignment, posX;
    // The width has to be cut to twenty before the cells are placed. Right-aligned, the first cell
    // is then at 120 - 76 = 44; counting all 100 cells would put it at 120 - 396 = -276.
    int firstColumn;  // of the leftmost of the twenty cells
  } const cases[] = {
      {21, 0, 120, 120 - 19 * kCell},  // right: the last cell at the position
      {100, 0, 120, 120 - 19 * kCell},
      {INT32_MAX, 0, 120, 120 - 19 * kCell},
      {25, -1, 10, 10},  // left: the first cell at the position
      // Centred: -(19 * 4) / 2 = -38 from the position.
      {40, 1, 70, 70 - 38},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " aligned " + std::to_string(c.alignment));
    MakeSurface(kDestSlot, kWide, 2, kBack);
    Field f;
    f.width = c.width;
    f.alignment = c.alignment;
    f.advance = kCell;
    f.pad = 13;
    f.value = 907;
    f.leftmost = 14;
    ASSERT_EQ(Draw(f, c.posX), 1);
    // Seventeen pad glyphs, then 9, 0, 7; the leftmost glyph 14 is cut.
    std::vector<uint32_t> expected(kWide * 2, kBack);
    // The value 907 takes the last three cells, which leaves 20 - 3 = 17 for padding.
    for (int cell = 0; cell < 20; ++cell) {
      const int glyph = cell < 17 ? 13 : cell == 17 ? 9 : cell == 18 ? 0 : 7;
      for (int col = 0; col < kCell; ++col)
        for (int y = 0; y < 2; ++y) expected[y * kWide + c.firstColumn + cell * kCell + col] = GlyphPixel(glyph, col);
    }
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), kWide));
  }
}

}  // namespace
}  // namespace emaki::test
