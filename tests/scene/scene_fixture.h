// Objects, surfaces and a recording present for the composition tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "display/display.h"
#include "platform/backend.h"
#include "platform/display_window.h"
#include "render/pixel_model.h"
#include "render/render_fixture.h"
#include "scene/compose_frame.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"
#include "script/object_table.h"

namespace emaki::test {

inline constexpr int kPage = kDrawPageSlot;

// The listed rectangles of the last composition.
inline std::vector<Rect> DirtyRects() {
  const DirtyRectListRecord& dirty = DirtyRectList();
  return {dirty.rects.begin(), dirty.rects.begin() + dirty.count};
}

inline uint64_t PresentCount() { return platform::ShownScreenPresentCount(); }
// The row length of 800 is that of the display made in SetUp; (5, 2) reads element 1605.
inline uint32_t Shown(int x, int y) { return platform::ShownScreen()[y * 800 + x]; }

// The display, surface, render and object state is global, so it is cleared both before and after
// each test to keep one test's objects from the next.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    platform::InitPlatform(platform::BackendKind::kNull);
    ASSERT_TRUE(platform::CreateGameWindow({}));
    ASSERT_EQ(CreateDisplay(800, 600, 32, 0x300), 1);
  }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetDisplayState();
    platform::ResetDisplayWindow();
    ResetSurfaceTable();
    ResetRenderState();
    ResetEffectParamSlots();
    ResetObjectTable();
    ResetScene();
  }
};

// A visible, changed object showing the whole of `source` at (x, y).
inline ObjectRecord& PlaceObject(int index, int source, int x, int y, int priority = 0) {
  ObjectRecord& object = *AllocObject(index);
  // A slot without a surface gives a 0 by 0 source rectangle, so an object with a missing source
  // can be placed too.
  const SurfaceRecord* s = SurfaceSlot(source);
  object[kSourceSurface] = source;
  object[kSrcRectWidth] = s ? s->width : 0;
  object[kSrcRectHeight] = s ? s->height : 0;
  object[kPosX] = x;
  object[kPosY] = y;
  object[kDrawPriority] = priority;
  object[kVisible] = 1;
  object[kChanged] = 1;
  return object;
}

// Copies `source` over `dest` at (x, y) pixel by pixel through the model.
inline void ModelDraw(std::vector<uint32_t>& dest, int destWidth, int destHeight, int source, int x, int y,
                      const PixelModel& m) {
  const SurfaceRecord* s = SurfaceSlot(source);
  for (int sy = 0; sy < s->height; ++sy) {
    for (int sx = 0; sx < s->width; ++sx) {
      const int dx = x + sx, dy = y + sy;
      // Source pixels that fall outside the destination are skipped, so x and y may be negative:
      // at x = -3 source column 3 is the first to land, on column 0.
      if (dx < 0 || dy < 0 || dx >= destWidth || dy >= destHeight) continue;
      uint32_t& d = dest[dy * destWidth + dx];
      // The result becomes the destination of the next call, so overlapping objects must be drawn
      // back to front.
      d = ModelPixel(PixelOf(source, sx, sy), d, m);
    }
  }
}

// The right and bottom edges are excluded and nothing is clipped: {2, 1, 4, 3} fills four pixels,
// and r must lie inside the image.
inline void FillRect(std::vector<uint32_t>& pixels, int width, const Rect& r, uint32_t colour) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) pixels[y * width + x] = colour;
}

}  // namespace emaki::test
