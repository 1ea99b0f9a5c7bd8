// Thumbnails: the sampled 120 x 90 average of a full-screen surface, its
// refusals, the clipped draw into a surface, and ScrSnap feeding the next
// slot save.
#include "saves/saves_fixture.h"
#include "script/byte_order.h"

namespace emaki::test {
namespace {

// Checks thumbnails end to end: surfaces get a pattern from which each pixel's place can be told,
// and the sampler's bytes are compared with an average worked out here. The same sampler result
// then serves as the expected picture for the script commands, whether it ends up in the work
// buffer, a saved slot file or the page snapshot. A thumbnail is 120 x 90 pixels of three bytes,
// lowest colour byte first.
constexpr int kSurface = 20;

// A picture whose channels tell where each pixel lies.
uint32_t Pattern(int x, int y) {
  // The lowest byte is x, the next y, the third a mix of both, each wrapped at 256. Pattern(3, 2)
  // has 3 * 7 + 2 = 23 = 0x17 on top and gives 0xFF170203.
  return 0xFF000000u | static_cast<uint32_t>(((x * 7 + y) & 0xFF) << 16) | static_cast<uint32_t>((y & 0xFF) << 8) |
         static_cast<uint32_t>(x & 0xFF);
}

void MakePatternSurface(int slot, int width, int height) {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(CreateSurfaceSlot(slot, width, height, 0), 1);
  SurfaceRecord* s = SurfaceSlot(slot);
  // The pitch counts bytes, so the row address is formed on the byte pointer before the cast to
  // 32-bit pixels.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) reinterpret_cast<uint32_t*>(s->pixels + y * s->pitch)[x] = Pattern(x, y);
}

// Sample k of n over an extent: the k-th of n evenly spread points, with
// the half step rounding of the engine.
int SampleAt(int k, int extent, int n) { return (k * extent + n / 2) / n; }

// A 120 x 90 picture with 2 x 2 samples reads a grid of 240 x 180 points. Pixel (0, 0) takes x 0
// and 3 and y 0 and 3: its low byte is (0 + 3 + 0 + 3) / 4 = 1, its third (0 + 21 + 3 + 24) / 4 =
// 12.
TEST_F(SavesTest, ThumbnailAveragesFourSamplesPerPixelOverTheScreen) {
  MakePatternSurface(kSurface, 800, 600);
  Thumbnail out{};
  ASSERT_EQ(MakeThumbnail(out.data(), kSurface, 120, 90, 2, 2), 1);
  for (int j = 0; j < 90; ++j) {
    for (int i = 0; i < 120; ++i) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            sum += (Pattern(SampleAt(2 * i + dx, 800, 240), SampleAt(2 * j + dy, 600, 180)) >> (8 * c)) & 0xFF;
        ASSERT_EQ(out[(j * 120 + i) * 3 + c], sum / 4) << "pixel " << i << ", " << j << " channel " << c;
      }
    }
  }
}

TEST_F(SavesTest, ThumbnailRefusesWhatItCannotSample) {
  MakePatternSurface(kSurface, 800, 600);
  MakePatternSurface(kSurface + 1, 640, 480);
  Thumbnail out{};
  // The 7s show whether a call wrote: out[0] must keep its 7 in the last case too, which reports 1
  // with no rows to sample.
  out.fill(7);
  struct Case {
    const char* why;
    uint8_t* buffer;
    int surface, w, h, sx, sy;
    int result;
  };
  const Case cases[] = {
      {"no buffer", nullptr, kSurface, 120, 90, 2, 2, 0},
      {"width 0", out.data(), kSurface, 0, 90, 2, 2, 0},
      {"width 800", out.data(), kSurface, 800, 90, 2, 2, 0},
      {"height 0", out.data(), kSurface, 120, 0, 2, 2, 0},
      {"no x samples", out.data(), kSurface, 120, 90, 0, 2, 0},
      {"missing surface", out.data(), 30, 120, 90, 2, 2, 0},
      {"smaller than the screen", out.data(), kSurface + 1, 120, 90, 2, 2, 0},
      {"no y samples writes nothing", out.data(), kSurface, 120, 90, 2, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeThumbnail(c.buffer, c.surface, c.w, c.h, c.sx, c.sy), c.result) << c.why;
    EXPECT_EQ(out[0], 7) << c.why;
  }
}

TEST_F(SavesTest, DrawnThumbnailsAreClippedAtBothEdgesAndKeepTheFourthByte) {
  Thumbnail picture;
  // 251 is prime and a row has 360 bytes, so neighbouring rows and columns differ and a shifted
  // copy shows up.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i % 251);
  struct Case {
    int x;
    int firstColumn;  // of the picture at surface column max(x, 0)
    int columns;
  };
  // At x = -60 the picture's columns 60 to 119 land on surface columns 0 to 59; at 700 only
  // columns 0 to 99 fit before the edge at 800.
  for (const Case& c : {Case{-60, 60, 60}, Case{700, 0, 100}, Case{10, 0, 120}}) {
    ASSERT_EQ(CreateSurfaceSlot(kSurface, 800, 100, 0), 1);
    FillSurface(kSurface, nullptr, 0xAB000000u);
    EXPECT_EQ(DrawThumbnail(kSurface, c.x, 5, picture.data(), 120, 90), 1);
    const SurfaceRecord* s = SurfaceSlot(kSurface);
    auto pixel = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x]; };
    const int left = std::max(c.x, 0);
    for (int k = 0; k < c.columns; ++k) {
      // The picture starts at surface row 5, so surface row 35 shows its row 30. The 90 rows end
      // at 94, which is why rows 4 and 95 must keep the fill.
      const size_t at = (30 * 120 + static_cast<size_t>(c.firstColumn + k)) * 3;
      const uint32_t want = 0xAB000000u | (picture[at + 2] << 16) | (picture[at + 1] << 8) | picture[at];
      ASSERT_EQ(pixel(left + k, 35), want) << c.x << " column " << k;
    }
    if (left > 0) {
      EXPECT_EQ(pixel(left - 1, 35), 0xAB000000u) << c.x;
    }
    if (left + c.columns < 800) {
      EXPECT_EQ(pixel(left + c.columns, 35), 0xAB000000u) << c.x;
    }
    EXPECT_EQ(pixel(left, 4), 0xAB000000u) << c.x;
    EXPECT_EQ(pixel(left, 95), 0xAB000000u) << c.x;
  }
  EXPECT_EQ(DrawThumbnail(30, 0, 0, picture.data(), 120, 90), 0);
  EXPECT_EQ(DrawThumbnail(kSurface, 0, 0, nullptr, 120, 90), 0);
}

TEST_F(SavesTest, ScrSnap16BeforeISaveChangesTheSavedPicture) {
  MakePatternSurface(kSurface, 800, 600);
  StartPage("IPageStart 5, 0\nScrSnap 16, 20\nISave 1\nScrSnap 32, 21, 0, 0");
  // The script's last ScrSnap draws into surface 21, so it has to exist before the tick runs the
  // page.
  ASSERT_EQ(CreateSurfaceSlot(21, 120, 90, 0), 1);
  runner.Tick();
  Thumbnail expected{};
  MakeThumbnail(expected.data(), kSurface, 120, 90, 2, 2);
  EXPECT_EQ(ThumbnailWork(), expected);
  const auto file = ReadSlotFile(1);
  ASSERT_TRUE(file.has_value());
  // The picture was snapped after IPageStart, yet it is the one in the page part of the slot file.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file->begin() + 24 + kSnapshotPageThumbnail));
  const SurfaceRecord* s = SurfaceSlot(21);
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(s->pixels)[0] & 0xFFFFFF,
            static_cast<uint32_t>(expected[2] << 16 | expected[1] << 8 | expected[0]));
}

// ScrSnap 0 names the source surface and has to come before IPageStart, which samples it at once
// and records its slot number in the snapshot.
TEST_F(SavesTest, PageStartTakesItsThumbnailFromTheSource) {
  MakePatternSurface(kSurface, 800, 600);
  StartPage("ScrSnap 0, 20\nIPageStart 5, 0");
  runner.Tick();
  Thumbnail expected{};
  MakeThumbnail(expected.data(), kSurface, 120, 90, 2, 2);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), PageSnapshot().begin() + kSnapshotPageThumbnail));
  EXPECT_EQ(GetLe32(PageSnapshot().data() + kSnapshotThumbnailSource), 20u);
}

}  // namespace
}  // namespace emaki::test
