// Smoothed message text: laid out at double size into a text object that
// uses the half-size effect, then halved when the object is drawn.
#include <gtest/gtest.h>

#include <vector>

#include "../render/pixel_model.h"
#include "message_test_util.h"
#include "render/render_table.h"
#include "text/text_line.h"

namespace emaki::test {
namespace {

constexpr int kScreen = 30;

class MessageSmoothingTest : public MessageTest {
 protected:
  void UseHalfSize() { (*GetObject(kTextObject))[kEffectKind] = kHalfSizeEffectKind; }
};

TEST_F(MessageSmoothingTest, SmoothedWindowTypesAtDoubleSize) {
  UseHalfSize();
  ASSERT_TRUE(Start("{5 \\\x82\xa0}"));
  runner.RunTicks(3);
  ASSERT_TRUE(Finished());
  // A 24-pixel character at double size reaches past column and row 24.
  EXPECT_GT(InkIn(kWhite, 0, 0, 48, 48), 0);
  EXPECT_GT(InkIn(kWhite, 26, 0, 48, 48) + InkIn(kWhite, 0, 26, 48, 48), 0);
}

TEST_F(MessageSmoothingTest, MsgSmoothOffTypesAtSingleSize) {
  UseHalfSize();
  // The setting is taken over by the erase in the window set-up.
  ASSERT_TRUE(runner.StartWith(":s\nMsgSmooth 0\n" + kWindowSetUp + "{5 \\\x82\xa0}\nRegSet 100, 1\nWait 100000\n"));
  runner.RunTicks(3);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(SmoothTextOffSetting(), 1);
  EXPECT_EQ(SmoothTextOff(), 1);
  EXPECT_GT(InkIn(kWhite, 0, 0, 24, 24), 0);
  EXPECT_EQ(InkIn(kWhite, 26, 0, 60, 60) + InkIn(kWhite, 0, 26, 60, 60), 0);
}

TEST_F(MessageSmoothingTest, MsgSmoothKeepsTheWord) {
  ASSERT_TRUE(Start("MsgSmooth 1\nMsgSmooth 128\nMsgSmooth 0\n"));
  runner.RunTicks(2);
  EXPECT_EQ(SmoothTextOffSetting(), 1);
  EXPECT_EQ(SmoothTextOffSaved(), 0);
}

TEST_F(MessageSmoothingTest, MsgSmoothGivesTheKeptWordBack) {
  // The set-up's erase makes the word 1 from the setting; 129 brings back 0.
  SmoothTextOffSetting() = 1;
  SmoothTextOffSaved() = 0;
  ASSERT_TRUE(Start("MsgSmooth 129\n"));
  runner.RunTicks(2);
  EXPECT_EQ(SmoothTextOff(), 0);
}

TEST_F(MessageSmoothingTest, DrawnObjectIsTheHalvedPicture) {
  UseHalfSize();
  ASSERT_TRUE(Start("{5 \\\x82\xa0\\\x82\xa2}"));
  runner.RunTicks(3);
  ASSERT_TRUE(Finished());
  CreateSurfaceSlot(kScreen, 200, 100, 0);
  FillSurface(kScreen, nullptr, 0xFF204060);
  const SurfaceRecord* screen = SurfaceSlot(kScreen);
  std::vector<uint32_t> expected(200 * 100);
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      expected[y * 200 + x] = ModelHalfPixel(0xFF204060, Pixel(2 * x, 2 * y), Pixel(2 * x + 1, 2 * y),
                                             Pixel(2 * x, 2 * y + 1), Pixel(2 * x + 1, 2 * y + 1), kKey);
    }
  }
  const Rect source{0, 0, 400, 200};
  const Rect dest{0, 0, 200, 100};
  const Rect clip{0, 0, 200, 100};
  const int32_t zero[4] = {0, 0, 0, 0};
  const BlitArgs args{kScreen, &dest, &clip, nullptr, kTextSurface, &source, nullptr, nullptr,
                      0,       0,     0,     nullptr, zero,         0,       kKey};
  ASSERT_EQ(SelectRenderEntry({kKey, 0, 255, 255, false, kHalfSizeEffectKind}), 49);
  EXPECT_EQ(CallRenderEntry(49, args), 1);
  const auto* pixels = reinterpret_cast<const uint32_t*>(screen->pixels);
  std::vector<uint32_t> actual(pixels, pixels + 200 * 100);
  EXPECT_TRUE(SamePixels(expected, actual, 200));
  // Some of the text came through, or the comparison proves little.
  int changed = 0;
  for (uint32_t p : actual) changed += p != 0xFF204060 ? 1 : 0;
  EXPECT_GT(changed, 20);
}

}  // namespace
}  // namespace emaki::test
