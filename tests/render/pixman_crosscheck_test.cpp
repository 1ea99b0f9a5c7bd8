// Where pixman does the same operation, it must give the same bits.
#include <gtest/gtest.h>
#include <pixman.h>

#include <random>

#include "render_fixture.h"

namespace emaki::test {
namespace {

class PixmanCrossCheckTest : public RenderTest {};

// The image borrows the surface's memory, so compositing into it changes the slot itself, where
// Snapshot reads it. The caller owns the returned reference, and dropping it leaves the pixels
// alone.
pixman_image_t* Wrap(int slot) {
  SurfaceRecord* s = SurfaceSlot(slot);
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, s->width, s->height, reinterpret_cast<uint32_t*>(s->pixels),
                                  s->pitch);
}

// Ours and pixman's result of one operation on the same random surfaces.
void Compare(pixman_op_t op, const DrawObject& object, RenderPath path) {
  // Seeded from the operation and the path, so a failure repeats with the same pixels on the next
  // run.
  std::mt19937 random(op * 7 + static_cast<int>(path));
  constexpr int kWidth = 67;
  constexpr int kHeight = 13;
  // 57 x 11 pixels, landing on columns 5 to 61 and rows 2 to 12. The border around them is
  // compared too, so a write outside the rectangle fails.
  const Rect source{3, 1, 60, 12};
  const int x = 5;
  const int y = 2;
  const uint32_t seed = static_cast<uint32_t>(random());
  std::vector<uint32_t> results[2];
  for (int engine = 0; engine < 2; ++engine) {
    // Each pass refills both surfaces from the same seed, as the first pass has overwritten the
    // destination.
    std::mt19937 same(seed);
    MakeSurface(kSourceSlot, kWidth, kHeight, 0);
    MakeSurface(kDestSlot, kWidth, kHeight, 0);
    FillRandom(kSourceSlot, same);
    FillRandom(kDestSlot, same);
    if (engine == 0) {
      ActiveRenderPath() = path;
      CurrentDrawObject() = &object;
      const Call call = CallFor(source, x, y);
      ASSERT_EQ(CallRenderEntry(object.blendMode == 0 ? 0 : 6, call.Args()), 1);
    } else {
      pixman_image_t* src = Wrap(kSourceSlot);
      pixman_image_t* dst = Wrap(kDestSlot);
      pixman_image_composite32(op, src, nullptr, dst, source.left, source.top, 0, 0, x, y, source.right - source.left,
                               source.bottom - source.top);
      pixman_image_unref(src);
      pixman_image_unref(dst);
    }
    results[engine] = Snapshot(kDestSlot);
  }
  EXPECT_TRUE(SamePixels(results[1], results[0], kWidth));
}

TEST_F(PixmanCrossCheckTest, OpaqueCopyIsSrc) {
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) Compare(PIXMAN_OP_SRC, Object(0, 255), path);
}

TEST_F(PixmanCrossCheckTest, AdditiveAtFullAlphaIsAdd) {
  // At alpha 255 the weight is 256 / 2 = 128 over 128, which leaves each source lane whole: a
  // saturating sum, alpha included.
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) Compare(PIXMAN_OP_ADD, Object(2, 255), path);
}

}  // namespace
}  // namespace emaki::test
