// MWBTSet and MWBTUpdate: the hit map's button ids, the enable and state
// registers, the cells base + 2 s (+1 hovered), registers 94 and 95.
#include <string>

#include "ui_fixture.h"

namespace emaki::test {
namespace {

constexpr int kSheet = 1;
constexpr int kHitMap = 2;
constexpr int kHitObject = 50;
constexpr int kFirstButton = 40;
constexpr int kCellsPerButton = 8;
// The hit map: 100 x 20, pixel value `hitPixel` on the left half, 0 right.
constexpr int kMapX = 300;
constexpr int kMapY = 500;

class WindowButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The sheet's cell c is 10 x 10 at (10 c, 0) with origin (c, 0).
    MakeSurface(kSheet, 400, 10, [](int, int) { return 0xFFFFFFFFu; });
    for (int c = 0; c < 32; ++c) cells_[c] = {10 * c, 0, 10, 10, c, 0};
    cells_[32] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(SetSurfaceCells(kSheet, cells_, 1), 1);
    for (int b = 0; b < 3; ++b) MakeObject(kFirstButton + b, kSheet, 10 * b, 0, 0, 0, 10, 10, 1);
  }
  void HitMap(uint32_t leftPixel, uint32_t rightPixel = 0) {
    MakeSurface(kHitMap, 100, 20, [=](int x, int) { return x < 50 ? leftPixel : rightPixel; });
    MakeObject(kHitObject, kHitMap, kMapX, kMapY, 0, 0, 100, 20);
  }
  static int32_t ShownCell(int b) { return (*GetObject(kFirstButton + b))[kSrcRectX] / 10; }
  static std::string Setup(int buttons) {
    std::string s;
    for (int b = 0; b < buttons; ++b)
      s += "MWBTSet " + std::to_string(b) + ", " + std::to_string(kFirstButton + b) + ", " +
           std::to_string(kCellsPerButton * b) + ", " + std::to_string(kHitObject) + "\n";
    return s;
  }

  SurfaceCell cells_[33]{};
};

TEST_F(WindowButtonTest, TheHitMapPixelNamesTheButton) {
  const struct {
    uint32_t pixel;
    int32_t id;
  } cases[] = {{4, 1}, {0, 0}, {3, 0}, {8, 2}, {0xFC, 63}, {0x80, 32}, {0x84, 33}, {0xFFFFFF07, 1}, {0x100, 0}};
  for (const auto& c : cases) EXPECT_EQ(HitMapButtonId(c.pixel), c.id) << std::hex << c.pixel;
}

TEST_F(WindowButtonTest, PixelFourUnderTheMouseHoversButtonZero) {
  const struct {
    uint32_t pixel;
    int32_t hover;
  } cases[] = {{4, 0x1},
               {0, 0},
               {3, 0},
               {8, 0x2},
               {0xFF000004, 0x1},
               // Ids past the buttons hover none.
               {0x84, 0},
               {0xFC, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pixel);
    HitMap(c.pixel);
    SetRegister(90, 0x3);
    Start(Setup(2) + "MWBTUpdate 2, 0, 0x3, 0, 0, 0");
    Tick(kMapX + 10, kMapY + 5);
    EXPECT_EQ(GetRegister(94), c.hover);
    EXPECT_EQ(ShownCell(0), (c.hover & 1) ? 3 : 2) << "state 1: cells 2 and 3";
  }
}

TEST_F(WindowButtonTest, TheStateRegistersChooseTheCellPair) {
  HitMap(4);
  const struct {
    int32_t enabled, disabled, state2, state3;
    int state;
  } cases[] = {
      {0x1, 0, 0, 0, 1},   {0x0, 0, 0, 0, 0},     {0x1, 0x1, 0, 0, 0},
      {0x1, 0, 0x1, 0, 2}, {0x1, 0, 0x1, 0x1, 3}, {0x0, 0, 0, 0x1, 3},
  };
  for (const auto& c : cases) {
    for (const bool over : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.state << (over ? " hovered" : ""));
      SetRegister(90, c.enabled);
      SetRegister(96, c.disabled);
      SetRegister(97, c.state2);
      SetRegister(98, c.state3);
      // Every state's mask lets button 0 hover.
      Start(Setup(1) + "MWBTUpdate 1, 1, 1, 1, 1, 0");
      Tick(over ? kMapX + 10 : kMapX + 80, kMapY + 5);
      // Only an enabled button hovers, whatever its state's mask says.
      const bool hovers = over && (c.enabled & ~c.disabled & 1);
      EXPECT_EQ(ShownCell(0), 2 * c.state + (hovers ? 1 : 0));
      EXPECT_EQ(GetRegister(94), hovers ? 1 : 0);
    }
  }
}

TEST_F(WindowButtonTest, AStateMaskWithoutTheButtonTakesItsHoverAway) {
  HitMap(8);  // button 1
  SetRegister(90, 0x3);
  SetRegister(97, 0x2);
  for (const int32_t m2 : {0x0, 0x2}) {
    SCOPED_TRACE(m2);
    Start(Setup(2) + "MWBTUpdate 2, 0, 0x3, " + std::to_string(m2) + ", 0, 0");
    Tick(kMapX + 10, kMapY + 5);
    EXPECT_EQ(GetRegister(94), m2);
    EXPECT_EQ(ShownCell(1), kCellsPerButton + 4 + (m2 ? 1 : 0));
  }
}

TEST_F(WindowButtonTest, Register95KeepsTheButtonTheMouseJustLeftAndHoverSounds) {
  HitMap(4);
  SetRegister(90, 0x1);
  Start(Setup(1) + ":u\nMWBTUpdate 1, 0, 1, 0, 0, 0x40000\nWait 1\nJump \"u\"");
  Tick(kMapX + 80, kMapY + 5);
  EXPECT_FALSE(Sounding(kMoveChannel));
  Tick(kMapX + 10, kMapY + 5);
  EXPECT_EQ(GetRegister(94), 1);
  EXPECT_TRUE(Sounding(kMoveChannel)) << "the button became hovered";
  Hush();
  Tick(kMapX + 10, kMapY + 5);
  EXPECT_FALSE(Sounding(kMoveChannel)) << "still hovered: no sound";
  Tick(kMapX + 80, kMapY + 5);
  EXPECT_EQ(GetRegister(94), 0);
  EXPECT_EQ(GetRegister(95), 1);
}

// The cell marks the button changed only when it changes what the button
// shows and the button is visible; otherwise the mark stays as it was.
TEST_F(WindowButtonTest, AChangedCellMarksAVisibleButtonOnly) {
  HitMap(0);
  SetRegister(90, 0x1);  // enabled, not hovered: cell 2
  const struct {
    int32_t shownCell;  // before the update
    int32_t visible;
    int32_t markBefore;
    int32_t markAfter;
  } cases[] = {
      {2, 1, 0, 0}, {2, 1, 1, 1},  // the same cell
      {5, 1, 0, 1}, {5, 1, 1, 1},  // another cell, visible
      {5, 0, 0, 0}, {5, 0, 1, 1},  // another cell, hidden
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell " << c.shownCell << " visible " << c.visible << " mark " << c.markBefore);
    ObjectRecord& o = *GetObject(kFirstButton);
    o[kSrcRectX] = 10 * c.shownCell;
    o[kOriginX] = c.shownCell;
    o[kVisible] = c.visible;
    o[kChanged] = c.markBefore;
    Start(Setup(1) + "MWBTUpdate 1, 0, 1, 0, 0, 0");
    Tick(0, 0);
    EXPECT_EQ(ShownCell(0), 2);
    EXPECT_EQ(o[kChanged], c.markAfter);
  }
}

TEST_F(WindowButtonTest, ButtonsPastTheTableAreRefused) {
  HitMap(4);
  SetRegister(90, -1);
  Start("MWBTSet 32, 41, 8, 50\nMWBTSet -1, 41, 8, 50\nMWBTSet 0, 40, 0, 50\nMWBTUpdate 40, 0, -1, 0, 0, 0");
  Tick(kMapX + 10, kMapY + 5);
  EXPECT_EQ(WindowButtons()[0].object, kFirstButton);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(GetRegister(94), 1);
}

}  // namespace
}  // namespace emaki::test
