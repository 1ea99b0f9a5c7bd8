// A whole first frame on the null backend: a game folder with a start
// script and two pictures, 63 ticks (the start-up catch-up burst and the
// first tick), one composition, and the shown image checked pixel by pixel
// against a composite computed here.
#include <png.h>

#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "scene_fixture.h"
#include "script/headless_runner.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

constexpr int kBackgroundSlot = 1;
constexpr int kStandSlot = 2;
constexpr int kStandWidth = 300;
constexpr int kStandHeight = 400;

// Pixels as the files store them (R, G, B[, A]) and as the page holds them.
uint32_t BackgroundPixel(int x, int y) {
  return Bgra(static_cast<uint8_t>(x + y), static_cast<uint8_t>(y), x & 0xFF, 255);
}
uint32_t StandPixel(int x, int y) {
  // Alpha runs from clear at the left through every level to opaque.
  const auto alpha = static_cast<uint8_t>(std::min(255, x));
  return Bgra(static_cast<uint8_t>(3 * y), 200, static_cast<uint8_t>(x), alpha);
}

Bytes PngOf(int width, int height, bool withAlpha, uint32_t (*pixel)(int, int)) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      row.insert(row.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
      if (withAlpha) row.push_back(static_cast<uint8_t>(p >> 24));
    }
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

class FirstFrameTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ResetPictureLoader();
    ResetPictureCache();
  }
  void TearDown() override {
    ResetPictureLoader();
    ResetPictureCache();
    SceneTest::TearDown();
  }
};

TEST_F(FirstFrameTest, ShownImageIsTheCompositeOfBackgroundAndStandingPictures) {
  HeadlessRunner runner;
  ASSERT_TRUE(runner.dir.Write("Graph/bg.png", PngOf(800, 600, false, BackgroundPixel)));
  ASSERT_TRUE(runner.dir.Write("Graph/stand.png", PngOf(kStandWidth, kStandHeight, true, StandPixel)));
  runner.AddScript("_system", "@1 = 1\nWait 62\n@2 = 1\n");
  ASSERT_TRUE(runner.Start("_system"));

  // What the picture and object commands will do once they exist.
  ASSERT_EQ(DXGLloadSurf(kBackgroundSlot, "bg", 0, 256), 1);
  ASSERT_EQ(DXGLloadSurf(kStandSlot, "stand", 0, 256), 1);
  PlaceObject(0, kBackgroundSlot, 0, 0, 0);
  ObjectRecord& stand = PlaceObject(10, kStandSlot, 400, 600, 10);
  stand[kOriginX] = kStandWidth / 2;  // placed by its feet
  stand[kOriginY] = kStandHeight;
  stand[kDrawFlags] = static_cast<int32_t>(kDefaultDrawFlags & ~kConstantAlphaFlag);
  ObjectRecord& ghost = PlaceObject(11, kStandSlot, 600, 150, 20);
  ghost[kDrawFlags] = static_cast<int32_t>(kDefaultDrawFlags & ~kConstantAlphaFlag);
  ghost[kBlendMode] = 1;
  ghost[kAlpha] = 128;

  EXPECT_EQ(runner.RunTicks(63), 63);
  EXPECT_EQ(runner.Reg(2), 1);
  EXPECT_EQ(ComposeFrame(), PresentKind::kWholePage);

  std::vector<uint32_t> expected(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) expected[y * 800 + x] = BackgroundPixel(x, y);
  PixelModel perPixel;
  perPixel.constantAlpha = false;
  PixelModel halfGhost = perPixel;
  halfGhost.blendMode = 1;
  halfGhost.alpha = 128;
  for (const auto& [left, top, model] :
       {std::tuple{400 - kStandWidth / 2, 600 - kStandHeight, perPixel}, std::tuple{600, 150, halfGhost}}) {
    for (int y = 0; y < kStandHeight; ++y) {
      for (int x = 0; x < kStandWidth; ++x) {
        const int dx = left + x, dy = top + y;
        if (dx >= 800 || dy >= 600) continue;
        expected[dy * 800 + dx] = ModelPixel(StandPixel(x, y), expected[dy * 800 + dx], model);
      }
    }
  }
  std::vector<uint32_t> shown(platform::ShownScreen(), platform::ShownScreen() + 800 * 600);
  EXPECT_TRUE(SamePixels(expected, shown, 800));
}

}  // namespace
}  // namespace emaki::test
