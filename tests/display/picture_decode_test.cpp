// BMP and PNG decoding over file images made by the tests.
#include "display/picture_decode.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

#include "support/picture_fixtures.h"

namespace emaki {
namespace {

using test::Bgra;
using test::BmpLayout;
using test::Bytes;
using test::PngLayout;

// Turns small BMP and PNG images built in memory into 32-bit pixels and compares them with values
// worked out by hand. Decode probes a file, sizes a buffer from the header, runs the matching
// decoder and hands back this struct. When the probe fails, the struct keeps its defaults: ok
// false, no size, no pixels. After a failed decode the size is set but the pixels mean nothing, so
// tests check ok before they read any. Tests of refusals call the probe or the decoder directly,
// since there the return value is the subject.
struct Decoded {
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
  // Row 0 is the top of the picture. There is no bounds check, so x and y must lie inside width
  // and height.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Into a 32-bit buffer of the picture's size, pitch = width * 4.
Decoded Decode(const Bytes& file) {
  Decoded d;
  PictureHeader header;
  if (!ProbePicture(file, &header)) return d;
  d.width = header.width;
  d.height = header.height;
  // The fill makes a pixel the decoder skipped show up. A zeroed buffer would hide it where the
  // expected pixel is 0, as for a palette index out of range.
  d.pixels.assign(static_cast<size_t>(d.width) * static_cast<size_t>(d.height), 0xDEADBEEF);
  auto* out = reinterpret_cast<uint8_t*>(d.pixels.data());
  // The two decoders measure the destination differently: DecodePng is given 4 bytes a pixel,
  // DecodeBmp 32 bits a pixel. Both take the pitch in bytes and report success as 1.
  d.ok = header.png ? DecodePng(out, 4, d.width * 4, d.width, d.height, file) == 1
                    : DecodeBmp(file, header, out, 32, d.width * 4) == 1;
  return d;
}

// 5-bit field to 8 bits, as the 16-bit BMP rows expand.
uint8_t Five(unsigned v) { return static_cast<uint8_t>(v == 0 ? 0 : v << 3 | 7); }

// Three pixels of 3 bytes make 9, and BMP rows are padded to a multiple of 4, hence the stride of
// 12. A decoder stepping by 9 would read the second stored row from the wrong place.
TEST(BmpDecode, TwentyFourBitsOfWidthThreeHasStrideTwelveAndIsStoredBottomUp) {
  BmpLayout layout;
  layout.width = 3;
  layout.height = 2;
  layout.rows = {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {11, 12, 13, 14, 15, 16, 17, 18, 19}};  // bottom row first
  const Bytes file = test::WriteBmp(layout);
  PictureHeader header;
  ASSERT_TRUE(ProbeBmp(file, &header));
  EXPECT_EQ(header.stride, 12u);
  EXPECT_EQ(header.height, 2);
  const Decoded d = Decode(file);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.at(0, 0), Bgra(11, 12, 13, 0));  // the last stored row lands in row 0
  EXPECT_EQ(d.at(2, 0), Bgra(17, 18, 19, 0));
  // Alpha is expected to be 0 because 24-bit rows carry none; the PNG cases expect 255 for opaque
  // pixels instead.
  EXPECT_EQ(d.at(0, 1), Bgra(1, 2, 3, 0));
  EXPECT_EQ(d.at(2, 1), Bgra(7, 8, 9, 0));
}

// Each depth is stored in both row orders and must give the same picture. Packed pixels are read
// from the high bits down: 0b10100000 gives indices 1, 0, 1, and 0x12 0x30 gives 1, 2, 3 with the
// last half byte unused. In 5-5-5, the bytes 0x20 0x7C form 0x7C20: red 31 becomes 255, green 1
// becomes 1 << 3 | 7 = 15, blue stays 0.
TEST(BmpDecode, EveryDepthBottomUpAndTopDown) {
  // Entry 2 has a fourth byte of 4, which shows that this byte is carried into the pixel. With
  // four entries, the indices 4, 200 and 255 lie past the palette and must give 0.
  const std::vector<uint32_t> palette = {Bgra(10, 20, 30, 0), Bgra(40, 50, 60, 0), Bgra(1, 2, 3, 4),
                                         Bgra(0xFF, 0xFE, 0xFD, 0)};
  struct Case {
    const char* what;
    uint16_t bits;
    std::vector<Bytes> rows;  // top picture row first
    std::vector<std::vector<uint32_t>> expected;
  };
  const std::vector<Case> cases = {
      {"1-bit",
       1,
       {{0b10100000}, {0b01000000}},
       {{palette[1], palette[0], palette[1]}, {palette[0], palette[1], palette[0]}}},
      {"4-bit",
       4,
       {{0x12, 0x30}, {0x03, 0x20}},
       {{palette[1], palette[2], palette[3]}, {palette[0], palette[3], palette[2]}}},
      {"8-bit",
       8,
       {{3, 2, 1}, {0, 0, 3}},
       {{palette[3], palette[2], palette[1]}, {palette[0], palette[0], palette[3]}}},
      {"8-bit index past the palette",
       8,
       {{4, 200, 255}, {1, 1, 1}},
       {{0, 0, 0}, {palette[1], palette[1], palette[1]}}},
      {"16-bit 5-5-5",
       16,
       {{0xFF, 0x7F, 0x01, 0x00, 0x20, 0x7C}, {0x00, 0x00, 0xE0, 0x03, 0x1F, 0x00}},
       {{Bgra(255, 255, 255, 0), Bgra(Five(1), 0, 0, 0), Bgra(0, Five(1), 255, 0)},
        {0, Bgra(0, 255, 0, 0), Bgra(255, 0, 0, 0)}}},
      {"24-bit",
       24,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
       {{Bgra(1, 2, 3, 0), Bgra(4, 5, 6, 0), Bgra(7, 8, 9, 0)},
        {Bgra(9, 8, 7, 0), Bgra(6, 5, 4, 0), Bgra(3, 2, 1, 0)}}},
      {"32-bit",
       32,
       {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
       {{Bgra(1, 2, 3, 4), Bgra(5, 6, 7, 8), Bgra(9, 10, 11, 12)},
        {Bgra(13, 14, 15, 16), Bgra(17, 18, 19, 20), Bgra(21, 22, 23, 24)}}},
  };
  for (const Case& c : cases) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (topDown ? " top-down" : " bottom-up"));
      BmpLayout layout;
      layout.width = 3;
      // A negative height marks a BMP whose rows are stored from the top down.
      layout.height = topDown ? -2 : 2;
      layout.bitsPerPixel = c.bits;
      if (c.bits <= 8) layout.palette = palette;
      // Layout rows are in file order, so the bottom-up file gets them swapped. Both files then
      // share one expected picture.
      layout.rows = topDown ? c.rows : std::vector<Bytes>{c.rows[1], c.rows[0]};
      const Decoded d = Decode(test::WriteBmp(layout));
      ASSERT_TRUE(d.ok);
      // The probe reports the height without its sign, so -2 also reads as 2.
      ASSERT_EQ(d.height, 2);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) EXPECT_EQ(d.at(x, y), c.expected[y][x]) << x << "," << y;
      }
    }
  }
}

// Starts from a file that probes well and changes one field at a time, so a refusal can only come
// from that field.
TEST(BmpDecode, HeadersThatLieAboutTheFileFail) {
  BmpLayout layout;
  layout.width = 4;
  layout.height = 2;
  layout.bitsPerPixel = 8;
  layout.palette.assign(4, Bgra(1, 2, 3, 0));
  layout.rows = {{0, 1, 2, 3}, {3, 2, 1, 0}};
  // 14 bytes of file header, 40 of information header and 4 palette entries of 4 bytes put the
  // rows at 70 and the end at 78.
  const Bytes good = test::WriteBmp(layout);  // data at 70, 8 bytes of rows
  PictureHeader header;
  ASSERT_TRUE(ProbeBmp(good, &header));
  EXPECT_EQ(header.paletteCount, 4u);

  struct Case {
    const char* what;
    // Byte offset in the file where the 32-bit value is written, little-endian as BMP fields are.
    size_t at;
    uint32_t value;
  };
  // The near misses are one step over: rows from 71 would end at 79 in a file of 78 bytes, and a
  // height of 3 needs 12 bytes of rows where 8 exist. The height 0x80000000 is the lowest int32_t,
  // which has no positive counterpart, so simply negating it would overflow. A full palette of 256
  // entries would take 1024 bytes.
  const Case cases[] = {
      {"data offset past the end", 10, 1000},
      {"rows running past the end", 10, 71},
      {"width 0", 18, 0},
      {"negative width", 18, 0xFFFFFFFF},
      {"height 0", 22, 0},
      {"height too tall for the rows", 22, 3},
      {"top-down height too tall", 22, static_cast<uint32_t>(-3)},
      {"lowest height", 22, 0x80000000u},
      {"run-length coded", 30, 1},
      {"information header shorter than 40", 14, 12},
      {"information header past the end", 14, 4000},
      {"palette past the end", 46, 0},  // 0 means 256 entries for 8 bits
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    test::PutU32(bad, c.at, c.value);
    EXPECT_FALSE(ProbeBmp(bad, &header)) << c.what;
  }
  Bytes bits = good;
  // Only the low byte of the 16-bit depth field is changed; a 32-bit write at 28 would run into
  // the compression field at 30.
  bits[28] = 0;
  EXPECT_FALSE(ProbeBmp(bits, &header)) << "0 bits";
  bits[28] = 33;
  EXPECT_FALSE(ProbeBmp(bits, &header)) << "33 bits";
  // 14 leaves the file header alone, 53 is one byte short of both headers (14 + 40), and the last
  // size lacks the final byte of the rows.
  for (size_t size : {size_t{0}, size_t{14}, size_t{53}, good.size() - 1}) {
    EXPECT_FALSE(ProbeBmp(std::span(good.data(), size), &header)) << "cut to " << size;
  }
}

// The probe accepts 2 bits a pixel, since the file is consistent; it is the decoder that refuses,
// and it must do so before it writes to the destination.
TEST(BmpDecode, ADepthWithoutConverterLeavesTheSurface) {
  BmpLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.bitsPerPixel = 2;
  layout.palette.assign(4, 0);
  layout.rows = {{0xFF}};
  const Bytes file = test::WriteBmp(layout);
  PictureHeader header;
  ASSERT_TRUE(ProbeBmp(file, &header));
  std::vector<uint32_t> out(2, 0x12345678);
  EXPECT_EQ(DecodeBmp(file, header, reinterpret_cast<uint8_t*>(out.data()), 32, 8), 0);
  EXPECT_EQ(out[0], 0x12345678u);
}

// A BITFIELDS BMP (compression 3): its red, green and blue masks follow
// the 40-byte header where a palette would lie.
Bytes BitfieldsBmp(uint16_t bits, uint32_t red, uint32_t green, uint32_t blue, std::vector<Bytes> rows) {
  BmpLayout layout;
  // The width comes from the first row, so rows must not be empty and should be equally long: 12
  // bytes at 16 bits make 6 pixels.
  layout.width = static_cast<int32_t>(rows[0].size() / (bits / 8));
  layout.height = static_cast<int32_t>(rows.size());
  layout.bitsPerPixel = bits;
  // The palette serves as a carrier: three 32-bit words written after the 14 + 40 header bytes put
  // the masks at 54, 58 and 62.
  layout.palette = {red, green, blue};
  // The rows are moved only now, because width and height above are taken from them.
  layout.rows = std::move(rows);
  Bytes file = test::WriteBmp(layout);
  test::PutU32(file, 30, 3);  // compression
  test::PutU32(file, 46, 0);  // no colours used
  return file;
}

// The 5-6-5 pixel 0x8410 holds red 16, green 32 and blue 16. Red and blue become 16 << 3 | 7 =
// 0x87, green 32 << 2 | 3 = 0x83, giving 0x00878387. Fields wider than 8 bits are brought down to
// 8, so 1023 becomes 255. Bits outside the masks are dropped: the 0x44 of the third case does not
// turn up as alpha, whereas a plain 32-bit row keeps its fourth byte.
TEST(BmpDecode, BitfieldsPicturesAreReadThroughTheirMasks) {
  struct Case {
    const char* what;
    Bytes file;
    std::vector<uint32_t> expected;  // 0xAARRGGBB, one row
  };
  // 5-6-5: a field of n bits v becomes v << (8 - n), its low bits filled
  // with ones when v is not 0 (31 and 63 become 255), as 5-5-5 rows do.
  const Case cases[] = {
      {"5-6-5",
       BitfieldsBmp(16, 0xF800, 0x07E0, 0x001F, {{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84, 0xFF, 0xFF, 0, 0}}),
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00878387, 0x00FFFFFF, 0x00000000}},
      {"5-5-5 as masks",
       BitfieldsBmp(16, 0x7C00, 0x03E0, 0x001F, {{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x21, 0x04}}),
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0x000F0F0F}},
      {"32 bits, red in the low byte",
       BitfieldsBmp(32, 0x000000FF, 0x0000FF00, 0x00FF0000, {{0x11, 0x22, 0x33, 0x44, 0xFF, 0, 0, 0x80}}),
       {0x00112233, 0x00FF0000}},
      {"32 bits, 10-10-10",
       BitfieldsBmp(32, 0x3FF00000, 0x000FFC00, 0x000003FF, {{0xFF, 0x03, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}}),
       {0x000000FF, 0x00FF0000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded d = Decode(c.file);
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.pixels.size(), c.expected.size());
    for (size_t x = 0; x < c.expected.size(); ++x) EXPECT_EQ(d.pixels[x], c.expected[x]) << "pixel " << x;
  }
}

TEST(BmpDecode, BitfieldsThatCannotBeReadAreRefusedWithTheirCause) {
  struct Case {
    const char* what;
    Bytes file;
    const char* why;
  };
  // 0xF00F has bits 0 to 3 and 12 to 15 set with a gap between them; 0x1F0000 starts at bit 16,
  // just above a 16-bit pixel.
  const Case cases[] = {
      {"24 bits", BitfieldsBmp(24, 0xFF0000, 0xFF00, 0xFF, {{1, 2, 3}}),
       "its BITFIELDS colour masks are for 16 or 32 bits a pixel, not 24"},
      {"a mask in two runs", BitfieldsBmp(16, 0xF00F, 0x0FF0, 0, {{1, 2}}),
       "its BITFIELDS colour masks are not each one run of bits inside the pixel"},
      {"a mask past 16 bits", BitfieldsBmp(16, 0x1F0000, 0x07E0, 0x001F, {{1, 2}}),
       "its BITFIELDS colour masks are not each one run of bits inside the pixel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PictureHeader header;
    EXPECT_FALSE(ProbePicture(c.file, &header));
    // PictureRefusal works from the file bytes alone, so the cause can be asked for after the
    // probe has returned only false.
    EXPECT_EQ(PictureRefusal(c.file), c.why);
  }
}

// PNG: one case per colour type and depth; expected pixels from the samples.
struct PngCase {
  const char* what;
  PngLayout layout;
  std::vector<uint32_t> expected;  // row after row
};

std::vector<PngCase> PngCases() {
  std::vector<PngCase> cases;
  // Returns a pointer to the layout inside the vector, so that a case can be given a palette,
  // transparency or interlacing afterwards. The next add may reallocate the vector and leave that
  // pointer dangling, so finish a case before adding another.
  auto add = [&](const char* what, uint32_t w, uint32_t h, int type, int depth, std::vector<Bytes> rows,
                 std::vector<uint32_t> expected) {
    PngLayout layout;
    layout.width = w;
    layout.height = h;
    layout.colourType = type;
    layout.bitDepth = depth;
    layout.rows = std::move(rows);
    cases.push_back({what, layout, std::move(expected)});
    return &cases.back().layout;
  };
  // Samples are listed in PNG order, red first, while Bgra takes blue first. A picture without
  // alpha comes out with alpha 255.
  add("RGB 8", 2, 1, PNG_COLOR_TYPE_RGB, 8, {{10, 20, 30, 40, 50, 60}}, {Bgra(30, 20, 10, 255), Bgra(60, 50, 40, 255)});
  add("RGBA 8", 2, 1, PNG_COLOR_TYPE_RGBA, 8, {{10, 20, 30, 0, 40, 50, 60, 128}},
      {Bgra(30, 20, 10, 0), Bgra(60, 50, 40, 128)});
  // A 16-bit sample is stored high byte first, and the high byte is the expected 8-bit value:
  // 0x1234 becomes 0x12.
  add("RGB 16", 1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, {Bgra(0x9A, 0x56, 0x12, 255)});
  add("RGBA 16", 1, 1, PNG_COLOR_TYPE_RGBA, 16, {{1, 0, 2, 0, 3, 0, 0x80, 0xFF}}, {Bgra(3, 2, 1, 0x80)});
  add("grey 1", 3, 1, PNG_COLOR_TYPE_GRAY, 1, {{0b10100000}},
      {Bgra(255, 255, 255, 255), Bgra(0, 0, 0, 255), Bgra(255, 255, 255, 255)});
  // Grey samples are stretched to the full range: 2 bits scale by 0x55, so 0, 1, 2, 3 become 0,
  // 0x55, 0xAA, 0xFF. The 4-bit case below scales by 0x11.
  add("grey 2", 4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0b00011011}},
      {Bgra(0, 0, 0, 255), Bgra(0x55, 0x55, 0x55, 255), Bgra(0xAA, 0xAA, 0xAA, 255), Bgra(255, 255, 255, 255)});
  add("grey 4", 3, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x1F, 0x80}},
      {Bgra(0x11, 0x11, 0x11, 255), Bgra(0xFF, 0xFF, 0xFF, 255), Bgra(0x88, 0x88, 0x88, 255)});
  add("grey 8", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 200}}, {Bgra(7, 7, 7, 255), Bgra(200, 200, 200, 255)});
  add("grey 16", 1, 1, PNG_COLOR_TYPE_GRAY, 16, {{0xAB, 0xCD}}, {Bgra(0xAB, 0xAB, 0xAB, 255)});
  add("grey alpha 8", 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{9, 0, 99, 77}}, {Bgra(9, 9, 9, 0), Bgra(99, 99, 99, 77)});
  // Only the alpha of the matching grey goes to 0; its colour stays 5.
  add("grey 8 with a transparent grey", 2, 1, PNG_COLOR_TYPE_GRAY, 8, {{5, 6}}, {Bgra(5, 5, 5, 0), Bgra(6, 6, 6, 255)})
      ->transparentGrey = 5;
  PngLayout* pal = add("palette 8 with tRNS", 3, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1, 2}},
                       {Bgra(3, 2, 1, 0), Bgra(6, 5, 4, 100), Bgra(9, 8, 7, 255)});
  // Red, green, blue triples: entry 0 is (1, 2, 3), which is expected as Bgra(3, 2, 1).
  pal->palette = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  pal->paletteAlpha = {0, 100};  // entry 2 has none: opaque
  // The leftmost pixel sits in the highest bits, so 0b11100100 picks entries 3, 2, 1, 0.
  pal = add("palette 2", 4, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0b11100100}},
            {Bgra(12, 11, 10, 255), Bgra(9, 8, 7, 255), Bgra(6, 5, 4, 255), Bgra(3, 2, 1, 255)});
  pal->palette = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  pal = add("palette 4 with tRNS", 2, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x10}}, {Bgra(6, 5, 4, 255), Bgra(3, 2, 1, 0)});
  pal->palette = {1, 2, 3, 4, 5, 6};
  pal->paletteAlpha = {0};
  pal = add("palette 1", 2, 1, PNG_COLOR_TYPE_PALETTE, 1, {{0b01000000}}, {Bgra(3, 2, 1, 255), Bgra(6, 5, 4, 255)});
  pal->palette = {1, 2, 3, 4, 5, 6};
  std::vector<Bytes> rows;
  std::vector<uint32_t> expected;
  // Nine is one more than the 8 by 8 tile of PNG interlacing, so the passes have to go on into a
  // second tile both ways. Red holds x and green holds y, which makes a misplaced pixel tell where
  // it came from; the blue product reaches 64 at most and fits a byte.
  for (uint8_t y = 0; y < 9; ++y) {
    Bytes row;
    for (uint8_t x = 0; x < 9; ++x) {
      row.insert(row.end(), {x, y, static_cast<uint8_t>(x * y)});
      expected.push_back(Bgra(static_cast<uint8_t>(x * y), y, x, 255));
    }
    rows.push_back(row);
  }
  add("RGB 8 interlaced", 9, 9, PNG_COLOR_TYPE_RGB, 8, rows, expected)->interlaced = true;
  // Plain RGB rows of every width around four pixels, two rows each.
  static const char* const kWidths[] = {"RGB 8 width 1", "RGB 8 width 2", "RGB 8 width 3",
                                        "RGB 8 width 4", "RGB 8 width 5", "RGB 8 width 6",
                                        "RGB 8 width 7", "RGB 8 width 8", "RGB 8 width 9"};
  for (uint8_t w = 1; w <= 9; ++w) {
    std::vector<Bytes> plainRows;
    std::vector<uint32_t> plainExpected;
    for (uint8_t y = 0; y < 2; ++y) {
      Bytes row;
      for (uint8_t x = 0; x < w; ++x) {
        // The channels keep to separate ranges (red up to 0x18, green 0x80 or 0x81, blue from 0xD8
        // up), so swapped channels or a pixel taken from a neighbour cannot match by chance.
        const uint8_t r = static_cast<uint8_t>(0x10 + x);
        const uint8_t g = static_cast<uint8_t>(0x80 + y);
        const uint8_t b = static_cast<uint8_t>(0xF0 - x * 3);
        row.insert(row.end(), {r, g, b});
        plainExpected.push_back(Bgra(b, g, r, 255));
      }
      plainRows.push_back(row);
    }
    add(kWidths[w - 1], w, 2, PNG_COLOR_TYPE_RGB, 8, plainRows, plainExpected);
  }
  return cases;
}

TEST(PngDecode, EveryColourTypeBecomesBlueGreenRedAlpha) {
  for (const PngCase& c : PngCases()) {
    SCOPED_TRACE(c.what);
    const Bytes file = test::WritePng(c.layout);
    int bits = 0;
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_EQ(ProbePng(file, &bits, &w, &h), 1);
    // This is the depth of the decoded pixels, not of the file: a 1-bit grey picture also reports
    // 32.
    EXPECT_EQ(bits, 32);
    EXPECT_EQ(w, static_cast<int32_t>(c.layout.width));
    EXPECT_EQ(h, static_cast<int32_t>(c.layout.height));
    const Decoded d = Decode(file);
    ASSERT_TRUE(d.ok);
    // Guards the loop below, which indexes both vectors.
    ASSERT_EQ(d.pixels.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(d.pixels[i], c.expected[i]) << "pixel " << i << std::hex << " got 0x" << d.pixels[i];
    }
  }
}

// The end chunk is 12 bytes long, so the first cut removes exactly that chunk: complete image data
// without it still counts as a failure. The signature takes 8 bytes and the header chunk ends at
// 33, so the cut at 20 splits the header and the cut at 8 leaves the signature alone.
TEST(PngDecode, ATruncatedOrDamagedFileFails) {
  PngLayout layout;
  layout.width = 16;
  layout.height = 16;
  // 48 bytes are 16 pixels of three 8-bit samples, the format the layout has by default.
  layout.rows.assign(16, Bytes(48, 0x5A));
  const Bytes good = test::WritePng(layout);
  ASSERT_TRUE(Decode(good).ok);
  // Cut before the end chunk, inside the image data, inside the header.
  for (size_t size : {good.size() - 12, good.size() - 20, good.size() / 2, size_t{40}, size_t{20}, size_t{8}}) {
    const Bytes cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(size));
    EXPECT_FALSE(Decode(cut).ok) << "cut to " << size;
  }
  Bytes damaged = good;
  damaged[good.size() / 2] ^= 0xFF;  // inside the compressed data: its CRC no longer matches
  EXPECT_FALSE(Decode(damaged).ok);
}

TEST(PngDecode, TheDestinationMustMatchThePicture) {
  PngLayout layout;
  layout.width = 2;
  layout.height = 2;
  layout.rows.assign(2, Bytes(6, 1));
  const Bytes file = test::WritePng(layout);
  // Room for 16 pixels where the picture needs 4, so even the call with height 3 describes memory
  // that exists; the refusals come from the arguments.
  std::vector<uint32_t> out(16);
  auto* p = reinterpret_cast<uint8_t*>(out.data());
  // The matching call comes first. Each call after it changes one argument, which ties its refusal
  // to that argument.
  EXPECT_EQ(DecodePng(p, 4, 8, 2, 2, file), 1);
  EXPECT_EQ(DecodePng(p, 3, 8, 2, 2, file), 0);
  EXPECT_EQ(DecodePng(p, 4, 0, 2, 2, file), 0);
  EXPECT_EQ(DecodePng(p, 4, 4, 2, 2, file), 0);  // pitch too small for a row
  EXPECT_EQ(DecodePng(p, 4, 8, 2, 3, file), 0);
  EXPECT_EQ(DecodePng(nullptr, 4, 8, 2, 2, file), 0);
}

}  // namespace
}  // namespace emaki
