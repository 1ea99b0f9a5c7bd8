/*
 * Builds cursor files in memory with the fixtures' writers and compares what the decoder returns
 * with the pixels, hot spots and steps that went in. DecodeCursorFile yields one still image, for
 * an animation that of its first step, while DecodeAnimatedCursorFile yields the frames and steps
 * and refuses a plain cursor. Both return an empty result for what they cannot read. Readable
 * files come first; the broken ones after them are made by changing single fields of a good file
 * or by cutting it short.
 */
#include "services/cursor_file.h"

#include <gtest/gtest.h>

#include "cursor_fixtures.h"

namespace emaki::test {
namespace {

TEST(CursorFile, ThirtyTwoBitsKeepTheirAlphaAndHotSpot) {
  CurBitmap c;
  c.width = 3;
  c.height = 2;
  c.hotX = 2;
  c.hotY = 1;
  // The file stores the bottom row first, so equal pixels also prove that the rows were turned
  // round. The third pixel stays see-through although no mask bit is set, because the bitmap has
  // alpha.
  c.pixels = {0xFF0000FF, 0x80112233, 0x00000000, 0xFF00FF00, 0x01ABCDEF, 0xFFFFFFFF};
  const auto image = DecodeCursorFile(WriteCur({c}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->hotX, 2);
  EXPECT_EQ(image->hotY, 1);
  EXPECT_EQ(image->pixels, c.pixels);
}

// Without alpha the AND mask decides: a set bit is see-through (0), the
// rest is opaque.
TEST(CursorFile, MaskedBitmapsOfEveryDepth) {
  // The words have red in the high byte, as the decoded pixels do, so index 3 becomes 0xFFFF0000.
  const std::vector<uint32_t> palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
  const struct {
    int bits;
    std::vector<uint32_t> palette;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> expected;
  } cases[] = {
      {1,
       {0x000000, 0xFFFFFF},
       {1, 0, 1, 1, 0, 1, 0, 0, 1},
       {0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0, 0xFF000000, 0xFF000000, 0}},
      {4,
       palette,
       {3, 2, 1, 0, 3, 2, 1, 0, 3},
       {0xFFFF0000, 0, 0xFF0000FF, 0xFF000000, 0xFFFF0000, 0, 0xFF0000FF, 0xFF000000, 0}},
      {8,
       palette,
       {1, 1, 2, 2, 3, 3, 0, 0, 1},
       {0xFF0000FF, 0, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0, 0xFF000000, 0xFF000000, 0}},
      {24,
       {},
       {0x123456, 0x654321, 0xABCDEF, 0x000001, 0x010000, 0x00FF00, 0x7F7F7F, 0x808080, 0xFFFFFF},
       {0xFF123456, 0, 0xFFABCDEF, 0xFF000001, 0xFF010000, 0, 0xFF7F7F7F, 0xFF808080, 0}},
  };
  for (const auto& t : cases) {
    CurBitmap c;
    // A width of 3 leaves padding in the rows: at 24 bits, 9 bytes of colour are filled up to 12.
    c.width = c.height = 3;
    c.bits = t.bits;
    c.palette = t.palette;
    c.pixels = t.pixels;
    // Pixels 1, 5 and 8 are cleared. Black pixels outside the mask must come out as 0xFF000000,
    // not as 0.
    c.clear = {0, 1, 0, 0, 0, 1, 0, 0, 1};
    const auto image = DecodeCursorFile(WriteCur({c}));
    ASSERT_TRUE(image) << t.bits;
    EXPECT_EQ(image->pixels, t.expected) << t.bits;
  }
}

// 32-bit bitmaps of an older kind have no alpha at all: the mask applies.
TEST(CursorFile, ThirtyTwoBitsWithoutAlphaUseTheMask) {
  CurBitmap c;
  c.width = 2;
  c.height = 1;
  c.pixels = {0x00112233, 0x00445566};
  c.clear = {1, 0};
  const auto image = DecodeCursorFile(WriteCur({c}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, (std::vector<uint32_t>{0, 0xFF445566}));
}

TEST(CursorFile, IconsHaveTheirHotSpotAtTheCorner) {
  CurBitmap c;
  c.width = c.height = 2;
  c.hotX = c.hotY = 1;  // as planes and bits of an icon entry
  c.pixels.assign(4, 0xFF000000);
  const auto image = DecodeCursorFile(WriteCur({c}, 1));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->hotX, 0);
  EXPECT_EQ(image->hotY, 0);
}

TEST(CursorFile, AnimatedCursorsShowTheirFirstFrame) {
  // The hot spots differ as well, y = 1 against 0, so both values checked below can come only from
  // the first frame.
  const auto image = DecodeCursorFile(WriteAni({SmallCursor(0xFF0000AA, 0, 1), SmallCursor(0xFF0000BB)}));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels, std::vector<uint32_t>(4, 0xFF0000AA));
  EXPECT_EQ(image->hotY, 1);
}

TEST(CursorFile, AnimatedCursorsKeepEveryFrameAndStep) {
  const std::vector<Bytes> frames = {SmallCursor(0xFF0000AA), SmallCursor(0xFF0000BB), SmallCursor(0xFF0000CC)};
  struct Case {
    const char* why;
    Bytes file;
    std::vector<int> stepFrames, stepJiffies;
  };
  // The writer puts a rate of 10 jiffies in the header, which is where the tens come from.
  const Case cases[] = {
      {"frames in order at the header's rate", WriteAni(frames), {0, 1, 2}, {10, 10, 10}},
      {"a sequence with its own rates", WriteAni(frames, {0, 2, 1, 2}, {6, 12, 3, 30}), {0, 2, 1, 2}, {6, 12, 3, 30}},
      {"a sequence at the header's rate", WriteAni(frames, {2, 2, 0}), {2, 2, 0}, {10, 10, 10}},
      {"rates without a sequence", WriteAni(frames, {}, {1, 2, 3}), {0, 1, 2}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const auto animation = DecodeAnimatedCursorFile(c.file);
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->frames.size(), 3u);
    EXPECT_EQ(animation->frames[2].pixels, std::vector<uint32_t>(4, 0xFF0000CC));
    EXPECT_EQ(animation->stepFrames, c.stepFrames);
    EXPECT_EQ(animation->stepJiffies, c.stepJiffies);
    // The still image is the first step's frame.
    const auto still = DecodeCursorFile(c.file);
    ASSERT_TRUE(still);
    // The third row tells the first step from the first frame in the file: its sequence starts
    // with 2, so the still image has the colour ending in CC.
    EXPECT_EQ(still->pixels, animation->frames[static_cast<size_t>(c.stepFrames[0])].pixels);
  }
  EXPECT_FALSE(DecodeAnimatedCursorFile(SmallCursor())) << "not an animation";
  // Three frames are numbered 0 to 2, so 3 is the first number past them.
  EXPECT_FALSE(DecodeAnimatedCursorFile(WriteAni(frames, {0, 3}))) << "a step past the frames";
  // One rate for two steps is not used even for the first step; both fall back to 10.
  const auto shortRates = DecodeAnimatedCursorFile(WriteAni(frames, {0, 1}, {5}));
  ASSERT_TRUE(shortRates);
  EXPECT_EQ(shortRates->stepJiffies, (std::vector<int>{10, 10})) << "rates short: the header's rate";
}

// Works on its own copy, so the good file serves for many cases. The value goes in low byte first,
// and at() throws if an offset lies outside the file.
Bytes Patched(Bytes b, size_t at, uint32_t value, int width = 4) {
  for (int k = 0; k < width; ++k) b.at(at + static_cast<size_t>(k)) = static_cast<uint8_t>(value >> 8 * k);
  return b;
}

// Every size and offset a file gives is held against the bytes there are.
TEST(CursorFile, LyingAndBrokenFilesAreUnreadable) {
  const Bytes good = SmallCursor();
  // Directory 6 bytes, one 16-byte entry, then the 40-byte info header.
  constexpr size_t kEntry = 6;
  // 6 + 16 = 22, where the bitmap of a file with one entry begins.
  constexpr size_t kInfo = 22;
  // The entry holds the image's size at 8 and its offset at 12. The height field counts colour and
  // mask rows together, so 2 * 257 means 257 rows, and 0xFFFFFFFC is -4. A width of 200 is below
  // the limit of 256, but its rows of 800 bytes run past the image.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a directory", Patched(good, 0, 1, 2)},
      {"a directory of another type", Patched(good, 2, 3, 2)},
      {"no images", Patched(good, 4, 0, 2)},
      {"more entries than the file holds", Patched(good, 4, 40, 2)},
      {"image past the end", Patched(good, kEntry + 12, 0xFFFFFFF0)},
      {"image longer than the file", Patched(good, kEntry + 8, 0xFFFFFFFF)},
      {"info header too short", Patched(good, kInfo, 12)},
      {"info header longer than the image", Patched(good, kInfo, 4000)},
      {"no width", Patched(good, kInfo + 4, 0)},
      {"too wide", Patched(good, kInfo + 4, 257)},
      {"upside-down height", Patched(good, kInfo + 8, 0xFFFFFFFC)},
      {"too high", Patched(good, kInfo + 8, 2 * 257)},
      {"16 bits", Patched(good, kInfo + 14, 16, 2)},
      {"compressed", Patched(good, kInfo + 16, 1)},
      {"rows past the image", Patched(good, kInfo + 4, 200)},
      {"palette larger than the depth allows",
       [] {
         CurBitmap c;
         c.bits = 1;
         c.palette = {0, 0xFFFFFF};
         c.pixels = {1};
         // One bit can name two colours, so a count of 3 is one too many.
         return Patched(WriteCur({c}), kInfo + 32, 3);
       }()},
      {"animation without frames", WriteAni({})},
      {"animation whose frame is broken", WriteAni({Patched(good, 0, 1, 2)})},
      {"animation with a chunk past its end", Patched(WriteAni({good}), 16, 0xFFFFFF00)},
  };
  // In the last case offset 16 is the size of the first chunk, after "RIFF", its size, "ACON" and
  // the chunk's tag.
  for (const auto& c : cases) EXPECT_FALSE(DecodeCursorFile(c.bytes)) << c.what;
}

// A mask that is not there leaves a bitmap without alpha unreadable.
TEST(CursorFile, EveryCutShortFileIsUnreadable) {
  CurBitmap c;
  c.width = c.height = 2;
  // At 24 bits there is no alpha, so the mask is needed, and it comes last in the file. The plain
  // file has 86 bytes; cut to 85 it lacks only a padding byte of the last mask row and must still
  // be refused.
  c.bits = 24;
  c.pixels = {1, 2, 3, 4};
  for (const Bytes& whole : {WriteCur({c}), WriteAni({WriteCur({c})})}) {
    ASSERT_TRUE(DecodeCursorFile(whole));
    for (size_t size = 0; size < whole.size(); ++size) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
      EXPECT_FALSE(DecodeCursorFile(cut)) << size;
    }
  }
}

}  // namespace
}  // namespace emaki::test
