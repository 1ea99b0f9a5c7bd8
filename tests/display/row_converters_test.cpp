// Row converters, each pixel checked against values worked out by hand.
#include "display/row_converters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace emaki {
namespace {

// Feeds tiny hand-built pixel buffers to the row converters and compares the output bytes with
// constants worked out by hand. Each call passes source, width, height, destination, source step
// and destination step, the steps being in bytes per row; the palette converters take the palette
// last. Small helpers pack 16-bit words low byte first and read results back as 16- or 32-bit
// words. Many destinations are prefilled with 0xEE, so a byte that was not written, or one written
// past the row, shows up.
uint16_t Word16(const std::vector<uint8_t>& bytes, size_t index) {
  return static_cast<uint16_t>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
}
// Copies through memcpy, so the offset needs no alignment. The value comes out in the host's byte
// order, and the expected constants assume the low byte is stored first.
uint32_t Word32(const std::vector<uint8_t>& bytes, size_t index) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + index * 4, 4);
  return v;
}
std::vector<uint8_t> Bytes16(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

// A 5-bit channel v widens to v * 8 + 7, except that 0 stays 0, so black remains black and 31
// reaches 255. In 0x0421 each channel is 1, giving 15, or 0x0F. The fourth byte is expected to be
// zero.
TEST(RowConvertersTest, From555To32) {
  struct Case {
    uint16_t source;
    uint32_t expected;
  } cases[] = {
      {0x7FFF, 0x00FFFFFF}, {0x0001, 0x0000000F}, {0x0000, 0x00000000}, {0x001F, 0x000000FF},
      {0x03E0, 0x0000FF00}, {0x7C00, 0x00FF0000}, {0x0421, 0x000F0F0F}, {0x4210, 0x00878787},  // 16 -> 16 * 8 + 7 = 135
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> source = Bytes16({c.source});
    std::vector<uint8_t> dest(4, 0xEE);
    ConvertRow555To32(source.data(), 1, 1, dest.data(), 2, 4);
    EXPECT_EQ(Word32(dest, 0), c.expected) << std::hex << c.source;
  }
}

TEST(RowConvertersTest, From555To24) {
  // White, the darkest blue and full red: blue 1 widens to 0x0F, and the output order is blue,
  // green, red.
  const std::vector<uint8_t> source = Bytes16({0x7FFF, 0x0001, 0x7C00});
  std::vector<uint8_t> dest(9, 0xEE);
  ConvertRow555To24(source.data(), 3, 1, dest.data(), 6, 9);
  EXPECT_EQ(dest, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF}));
}

// Narrowing drops the low three bits without rounding. For blue 0xFF, green 0x08, red 0x07 the
// channels become 31, 1 and 0, so the word is 1 << 5 | 31 = 0x003F.
TEST(RowConvertersTest, To555) {
  // Blue, green, red (, fourth byte) in; 5 bits of each out.
  struct Case {
    uint8_t blue, green, red;
    uint16_t expected;
  } cases[] = {
      {0xFF, 0x08, 0x07, 0x003F}, {0x00, 0x00, 0x00, 0x0000}, {0xFF, 0xFF, 0xFF, 0x7FFF},
      {0x07, 0x07, 0xF8, 0x7C00}, {0x00, 0xF8, 0x00, 0x03E0},
  };
  for (const Case& c : cases) {
    const uint8_t source24[] = {c.blue, c.green, c.red};
    // The nonzero fourth byte must leave no trace, since both source depths share one expected
    // word.
    const uint8_t source32[] = {c.blue, c.green, c.red, 0xAB};
    std::vector<uint8_t> dest(2);
    ConvertRow24To555(source24, 1, 1, dest.data(), 3, 2);
    EXPECT_EQ(Word16(dest, 0), c.expected);
    ConvertRow32To555(source32, 1, 1, dest.data(), 4, 2);
    EXPECT_EQ(Word16(dest, 0), c.expected);
  }
}

TEST(RowConvertersTest, PaletteConverters) {
  const uint32_t palette[4] = {0x00000000, 0x80FF0000, 0x1208F8FF, 0xFFFFFFFF};
  const uint8_t source[] = {0, 1, 2, 3};
  std::vector<uint8_t> dest32(16), dest24(12), dest16(8);
  ConvertRow8To32(source, 4, 1, dest32.data(), 4, 16, palette);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Word32(dest32, i), palette[i]) << "the fourth byte included";
  ConvertRow8To24(source, 4, 1, dest24.data(), 4, 12, palette);
  // Entry 0x1208F8FF comes out as FF F8 08: low byte first, top byte dropped.
  EXPECT_EQ(dest24, (std::vector<uint8_t>{0, 0, 0, 0x00, 0x00, 0xFF, 0xFF, 0xF8, 0x08, 0xFF, 0xFF, 0xFF}));
  ConvertRow8To555(source, 4, 1, dest16.data(), 4, 8, palette);
  // 0x1208F8FF: blue 0xFF -> 31, green 0xF8 -> 31, red 0x08 -> 1.
  EXPECT_EQ(Word16(dest16, 0), 0x0000);
  EXPECT_EQ(Word16(dest16, 1), 0x7C00);
  EXPECT_EQ(Word16(dest16, 2), 0x1 << 10 | 31 << 5 | 31);
  EXPECT_EQ(Word16(dest16, 3), 0x7FFF) << "the reserved byte does not reach bit 15";
}

TEST(RowConvertersTest, DepthReductions) {
  const uint8_t source32[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<uint8_t> dest24(6);
  ConvertRow32To24(source32, 2, 1, dest24.data(), 8, 6);
  EXPECT_EQ(dest24, (std::vector<uint8_t>{1, 2, 3, 5, 6, 7}));
  const uint8_t source24[] = {1, 2, 3, 5, 6, 7};
  // The 0xEE fill proves that the fourth byte is written as zero rather than skipped.
  std::vector<uint8_t> dest32(8, 0xEE);
  ConvertRow24To32(source24, 2, 1, dest32.data(), 6, 8);
  EXPECT_EQ(dest32, (std::vector<uint8_t>{1, 2, 3, 0, 5, 6, 7, 0}));
}

TEST(RowConvertersTest, Rgb24To32EveryWidthEndsAtTheRow) {
  // Widths around the four-pixel steps: each pixel's three bytes and a zero
  // fourth, the byte after the row left as it was.
  for (int width = 1; width <= 13; ++width) {
    std::vector<uint8_t> source(static_cast<size_t>(width) * 3);
    // The multiplier 7 keeps neighbouring bytes distinct, so a shifted or swapped channel cannot
    // match; values past 255 wrap in the cast.
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(0x80 + i * 7);
    std::vector<uint8_t> dest(static_cast<size_t>(width) * 4 + 1, 0xEE);
    // With a height of 1 there is no second row to step to, so both steps can be zero.
    ConvertRow24To32(source.data(), width, 1, dest.data(), 0, 0);
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(x);
      const uint32_t want =
          uint32_t{source[at * 3]} | uint32_t{source[at * 3 + 1]} << 8 | uint32_t{source[at * 3 + 2]} << 16;
      EXPECT_EQ(Word32(dest, at), want) << width << " " << x;
    }
    EXPECT_EQ(dest.back(), 0xEE) << width;
  }
}

TEST(RowConvertersTest, CopiesMoveExactlyTheRow) {
  // Five 16-bit pixels are ten bytes; the byte after the row stays.
  struct Case {
    void (*convert)(const uint8_t*, int, int, uint8_t*, ptrdiff_t, ptrdiff_t);
    int bytesPerPixel;
  } cases[] = {{ConvertRow555To555, 2}, {ConvertRow24To24, 3}, {ConvertRow32To32, 4}};
  for (const Case& c : cases) {
    // The source has one extra byte too. Its value is at most 21, so copying it by mistake would
    // overwrite the 0xEE guard with something different.
    std::vector<uint8_t> source(static_cast<size_t>(5 * c.bytesPerPixel) + 1);
    for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
    std::vector<uint8_t> dest(source.size(), 0xEE);
    c.convert(source.data(), 5, 1, dest.data(), 0, 0);
    for (size_t i = 0; i + 1 < dest.size(); ++i) EXPECT_EQ(dest[i], source[i]) << c.bytesPerPixel << " " << i;
    EXPECT_EQ(dest.back(), 0xEE) << c.bytesPerPixel;
  }
}

TEST(RowConvertersTest, NegativeStepFillsTopDown) {
  // A bottom-up 24-bit BMP of width 3: stride 12, rows stored last first.
  constexpr int kStride = 12;
  std::vector<uint8_t> file(kStride * 2, 0);
  const uint8_t storedBottom[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
  const uint8_t storedTop[] = {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
  std::memcpy(file.data(), storedBottom, 9);
  std::memcpy(file.data() + kStride, storedTop, 9);
  std::vector<uint8_t> dest(3 * 4 * 2, 0xEE);
  // Starts at the second stored row, offset 12, and steps back 12 bytes to offset 0. The stored
  // top row therefore lands first in dest, and the three padding bytes of each row are never taken
  // as pixels.
  ConvertRow24To32(file.data() + kStride, 3, 2, dest.data(), -kStride, 12);
  const uint32_t expected[] = {0x131211, 0x161514, 0x191817, 0x030201, 0x060504, 0x090807};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Word32(dest, i), expected[i]) << i;
}

TEST(RowConvertersTest, StepsAndPitchesAreHonoured) {
  // A destination pitch wider than the row leaves the gap alone.
  const std::vector<uint8_t> source = Bytes16({0x7FFF, 0x0000, 0x0001, 0x0000});
  std::vector<uint8_t> dest(2 * 8, 0xEE);
  // A source step of 4 bytes skips one 16-bit pixel per row, so words 0 and 2 are read. The
  // destination step of 8 puts the results in 32-bit words 0 and 2.
  ConvertRow555To32(source.data(), 1, 2, dest.data(), 4, 8);
  EXPECT_EQ(Word32(dest, 0), 0x00FFFFFFu);
  EXPECT_EQ(Word32(dest, 1), 0xEEEEEEEEu);
  EXPECT_EQ(Word32(dest, 2), 0x0000000Fu);
  EXPECT_EQ(Word32(dest, 3), 0xEEEEEEEEu);
}

}  // namespace
}  // namespace emaki
