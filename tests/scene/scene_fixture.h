// Objects, surfaces and a recording present for the composition tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "render/pixel_model.h"
#include "render/render_fixture.h"
#include "scene/compose_frame.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/scene_hooks.h"
#include "script/object_table.h"

namespace emaki::test {

inline constexpr int kPage = kDrawPageSlot;

// Every present the composition made, with a copy of the page at the time.
struct PresentLog {
  struct Call {
    int page;
    bool wholePage;
    std::vector<Rect> rects;
  };
  std::vector<Call> calls;
};

inline PresentLog& Presents() {
  static PresentLog log;
  return log;
}

inline int RecordPresent(int page, const Rect* rects, int count) {
  PresentLog::Call call{page, rects == nullptr, {}};
  if (rects) call.rects.assign(rects, rects + count);
  Presents().calls.push_back(call);
  return 1;
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetSurfaceTable();
    ResetRenderState();
    ResetEffectParamSlots();
    ResetObjectTable();
    ResetScene();
    Presents().calls.clear();
    ScenePresentHook() = &RecordPresent;
  }
};

// A visible, changed object showing the whole of `source` at (x, y).
inline ObjectRecord& PlaceObject(int index, int source, int x, int y, int priority = 0) {
  ObjectRecord& object = *AllocObject(index);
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
      if (dx < 0 || dy < 0 || dx >= destWidth || dy >= destHeight) continue;
      uint32_t& d = dest[dy * destWidth + dx];
      d = ModelPixel(PixelOf(source, sx, sy), d, m);
    }
  }
}

inline void FillRect(std::vector<uint32_t>& pixels, int width, const Rect& r, uint32_t colour) {
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) pixels[y * width + x] = colour;
}

}  // namespace emaki::test
