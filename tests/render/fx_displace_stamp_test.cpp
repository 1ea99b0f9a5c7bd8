// The displacement effect and the stamps along a list.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "effects/effect_slots.h"
#include "pixel_model.h"
#include "render/fx_displace.h"
#include "render/fx_stamp.h"
#include "render_fixture.h"

namespace emaki::test {
namespace {

constexpr int kMapSurface = 12;
constexpr int kSlot = 6;
constexpr uint32_t kBack = 0xFF000000;

// A parameter map of `count` entries, each (alpha, dx, dy).
struct Entry {
  // dx and dy are signed and measured in destination pixels. An entry with alpha 0 leaves a hole.
  int alpha, dx, dy;
};
// An entry takes 8 bytes: alpha in byte 3, then dx and dy as 16-bit little-endian values in bytes
// 4 to 7. Bytes 0 to 2 are left unwritten because the tests do not depend on them. Negative
// offsets go in as two's complement, so dx = -2 is stored as FE FF.
void MakeParameterMap(const std::vector<Entry>& entries) {
  uint8_t* b = TakeEffectSlot(kSlot, 8 * entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = b + 8 * i;
    e[3] = static_cast<uint8_t>(entries[i].alpha);
    e[4] = static_cast<uint8_t>(entries[i].dx);
    e[5] = static_cast<uint8_t>(entries[i].dx >> 8);
    e[6] = static_cast<uint8_t>(entries[i].dy);
    e[7] = static_cast<uint8_t>(entries[i].dy >> 8);
  }
}

// Source over destination at weight a: (e (alpha + 1) - 1) >> 8 with
// constant alpha.
uint32_t ModelDisplaced(uint32_t s, uint32_t d, int entryAlpha, const PixelModel& m) {
  // The lanes come back with key, tone and mode already worked in. What is left here is to turn
  // the entry's alpha into the weight handed to ModelCombine.
  const ModelLanes l = ModelPrepare(s, d, m);
  int a;
  if (m.constantAlpha) {
    // Entry alpha 255 under object alpha 255 gives 255 x 256 - 1 = 65279, and 65279 / 256 = 254,
    // so a full entry is still one step short of a copy. The clamp keeps an entry alpha of 0 at
    // weight 0 instead of starting from -1.
    a = std::max(entryAlpha * (l.alpha + 1) - 1, 0) / 256;
  } else {
    // Without constant alpha the source pixel's own alpha is scaled first and the object's alpha
    // second, with a rounding loss at both steps. Source alpha 128 with entry 255 gives 32639 /
    // 256 = 127, and object alpha 255 then makes it 32511 / 256 = 126. Merging the two steps would
    // change results by one.
    const int a1 = std::max(l.s[3] * entryAlpha - 1, 0) / 256;
    a = std::max(a1 * (l.alpha + 1) - 1, 0) / 256;
  }
  return ModelCombine(l, a);
}

// The source and map are both 16 x 8, and the map starts as all zeros, so with no offsets every
// pixel looks up entry 0 until a test paints the map. The destination is larger, 24 x 12, which
// leaves room to see pixels that were moved.
class FxDisplaceTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // The effect slots are shared state outside the surfaces, so they are emptied before the test
    // and again in TearDown; otherwise a parameter map could carry over into the next test.
    ResetEffectSlots();
    std::mt19937 random(5);
    MakeSurface(kSourceSlot, 16, 8, 0);
    FillRandom(kSourceSlot, random);
    MakeSurface(kMapSurface, 16, 8, 0);
    MakeSurface(kDestSlot, 24, 12, kBack);
  }
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  int Draw(std::initializer_list<int32_t> bitsAndOffsets, int x, int y, int mapSlot = kMapSurface,
           const PixelModel& m = {}) {
    // After the slot come the bit counts for blue, green and red, then the three channel offsets
    // in the same order. Values the caller leaves out stay 0.
    int32_t params[18] = {kSlot};
    std::copy(bitsAndOffsets.begin(), bitsAndOffsets.end(), params + 1);
    Call call = CallFor({0, 0, 16, 8}, x, y);
    call.params = params;
    call.key = m.key;
    // The draw object is a member because CurrentDrawObject() keeps its address after Draw
    // returns; a local would leave that pointer dangling.
    object_ = ObjectFor(m);
    CurrentDrawObject() = &object_;
    BlitArgs args = call.Args();
    // The map surface travels in param0, which is set on the finished arguments after Args() has
    // built them.
    args.param0 = mapSlot;
    return CallRenderEntry(50, args);
  }
  DrawObject object_{};
};

// The map is all zeros and has a single entry with no movement, so the whole 16 x 8 source lands
// at (4, 2) and differs from a plain draw by its weight alone.
TEST_F(FxDisplaceTest, FullEntriesDrawInPlaceAtWeight254) {
  MakeParameterMap({{255, 0, 0}});
  ASSERT_EQ(Draw({0, 0, 0}, 4, 2), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(PixelOf(kDestSlot, x + 4, y + 2), ModelDisplaced(PixelOf(kSourceSlot, x, y), kBack, 255, {}))
          << x << ", " << y;
  // Weight 254, not a copy: white over opaque black gives 253 and alpha 254.
  PixelOf(kSourceSlot, 0, 0) = 0xFFFFFFFF;
  // The first draw has already blended into (4, 2), and the expected value holds over plain black,
  // so the destination is made afresh.
  MakeSurface(kDestSlot, 24, 12, kBack);
  ASSERT_EQ(Draw({0, 0, 0}, 4, 2), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 4, 2), 0xFEFDFDFDu);
}

// The map holds random colours, yet with zero bits per channel the index has no bits and stays 0.
// Entry 0 moves by (1, 1), so source (4, 3) shows at (5, 4) and nothing reaches (0, 0). Had entry
// 1 been picked, its alpha of 0 would have left holes.
TEST_F(FxDisplaceTest, WithNoBitsEveryPixelUsesEntryZero) {
  MakeParameterMap({{255, 1, 1}, {0, 0, 0}});
  std::mt19937 random(9);
  FillRandom(kMapSurface, random);
  ASSERT_EQ(Draw({0, 0, 0}, 0, 0), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 0), kBack);
  EXPECT_EQ(PixelOf(kDestSlot, 5, 4), ModelDisplaced(PixelOf(kSourceSlot, 4, 3), kBack, 255, {}));
}

TEST_F(FxDisplaceTest, EntriesMoveFadeAndLeaveHoles) {
  // One red bit: map red below 128 moves 5 right; 128 and above has alpha 0.
  MakeParameterMap({{255, 5, 0}, {0, 0, 0}});
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) PixelOf(kMapSurface, x, y) = y >= 4 ? 0xFFFF0000 : 0xFF000000;
  // The clip ends at x = 14 and applies to where a pixel lands, not where it started: source
  // column 9 is inside the clip before moving, but goes to 14 and is dropped. This test builds its
  // own call because Draw takes no clip.
  const Rect clip{0, 0, 14, 12};
  int32_t params[18] = {kSlot, 0, 0, 1};
  Call call = CallFor({0, 0, 16, 8}, 0, 0);
  call.destClip = clip;
  call.params = params;
  object_ = Object(0, 255);
  CurrentDrawObject() = &object_;
  BlitArgs args = call.Args();
  args.param0 = kMapSurface;
  ASSERT_EQ(CallRenderEntry(50, args), 1);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 24; ++x) {
      uint32_t want = kBack;
      // Rows 4 to 7 have red 255, so they pick entry 1 and stay background. In rows 0 to 3, source
      // columns 0 to 8 fill destination columns 5 to 13.
      if (y < 4 && x >= 5 && x < 14) want = ModelDisplaced(PixelOf(kSourceSlot, x - 5, y), kBack, 255, {});
      EXPECT_EQ(PixelOf(kDestSlot, x, y), want) << x << ", " << y;
    }
  }
}

// The map's blue is 0 throughout, so the offset alone decides the index. 300 clamps to 255, whose
// top two bits give entry 3; -300 clamps to 0 and gives entry 0. Wrapping to 8 bits would swap the
// outcomes: 300 becomes 44 and picks entry 0, while -300 becomes 212 and picks entry 3.
TEST_F(FxDisplaceTest, OffsetsSaturateTheChannel) {
  // Two blue bits: entry 3 is the highest blue; only it draws.
  MakeParameterMap({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}});
  ASSERT_EQ(Draw({2, 0, 0, 300}, 0, 0), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 7, 3), ModelDisplaced(PixelOf(kSourceSlot, 7, 3), kBack, 255, {}));
  MakeSurface(kDestSlot, 24, 12, kBack);
  ASSERT_EQ(Draw({2, 0, 0, -300}, 0, 0), 1);
  EXPECT_EQ(std::count(Pixels(kDestSlot), Pixels(kDestSlot) + 24 * 12, kBack), 24 * 12);
}

TEST_F(FxDisplaceTest, ModesMatchTheModel) {
  std::mt19937 random(11);
  std::vector<Entry> entries;
  // 64 entries match the six index bits used below, two per channel, so no index falls outside the
  // map. dx runs from -3 to 3 and dy from -2 to 2.
  for (int i = 0; i < 64; ++i)
    entries.push_back(
        {static_cast<int>(random() % 256), static_cast<int>(random() % 7) - 3, static_cast<int>(random() % 5) - 2});
  MakeParameterMap(entries);
  FillRandom(kMapSurface, random);
  const DisplaceIndexer indexer{2, 2, 2, 10, -20, 0};
  for (const PixelModel& m : {PixelModel{0, 255, 255, false}, PixelModel{1, 90}, PixelModel{2, 200, 128},
                              PixelModel{3, 255, 255, false, PixelOf(kSourceSlot, 3, 3)}}) {
    MakeSurface(kDestSlot, 24, 12, 0);
    FillRandom(kDestSlot, random);
    std::vector<uint32_t> expected = Snapshot(kDestSlot);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const Entry& e = entries[indexer.Index(PixelOf(kMapSurface, x, y))];
        // Drawn at (3, 2), moved pixels stay within columns 0 to 21 and rows 0 to 11 of the 24 x
        // 12 destination, so the model needs no bounds test. Larger offsets or another position
        // would need one.
        const int tx = 3 + x + e.dx, ty = 2 + y + e.dy;
        const uint32_t s = PixelOf(kSourceSlot, x, y);
        if (e.alpha == 0 || (m.key != kNoColourKey && s == m.key)) continue;
        // The model reads the destination from the picture being built, not from the snapshot.
        // When several source pixels land on one spot, they blend on top of each other in row
        // order, and the effect has to visit them in that same order.
        uint32_t& d = expected[ty * 24 + tx];
        d = ModelDisplaced(s, d, e.alpha, m);
      }
    }
    ASSERT_EQ(Draw({2, 2, 2, 10, -20, 0}, 3, 2, kMapSurface, m), 1);
    EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), 24)) << m.blendMode;
  }
}

// There are two kinds of refusal: an empty map slot returns 0, while a bit count out of range
// returns 1, and neither touches a pixel.
TEST_F(FxDisplaceTest, RefusedInputsDrawNothing) {
  MakeParameterMap({{255, 0, 0}});
  EXPECT_EQ(Draw({0, 0, 0}, 0, 0, 40), 0);  // an empty map slot
  EXPECT_EQ(Draw({9, 0, 0}, 0, 0), 1);      // nine bits of blue
  EXPECT_EQ(Draw({0, -1, 0}, 0, 0), 1);
  EXPECT_EQ(std::count(Pixels(kDestSlot), Pixels(kDestSlot) + 24 * 12, kBack), 24 * 12);
  // Eight bits of blue reach 256 entries; the map holds one: blue 255 finds
  // no entry and draws nothing.
  PixelOf(kMapSurface, 2, 1) = 0xFF0000FF;
  EXPECT_EQ(Draw({8, 0, 0}, 0, 0), 1);
  EXPECT_EQ(PixelOf(kDestSlot, 2, 1), kBack);
  // The rest of the map has blue 0 and still finds entry 0, so a missing entry skips its own pixel
  // and does not stop the draw.
  EXPECT_NE(PixelOf(kDestSlot, 3, 1), kBack);
  // A map surface smaller than the source bounds the rectangle.
  MakeSurface(kMapSurface, 4, 2, 0);
  MakeSurface(kDestSlot, 24, 12, kBack);
  EXPECT_EQ(Draw({0, 0, 0}, 0, 0), 1);
  EXPECT_NE(PixelOf(kDestSlot, 3, 1), kBack);
  EXPECT_EQ(PixelOf(kDestSlot, 4, 1), kBack);
  EXPECT_EQ(PixelOf(kDestSlot, 0, 2), kBack);
}

// A source rectangle reaching past the source surface reads only the part
// inside it, each pixel landing where it would with the whole rectangle.
TEST_F(FxDisplaceTest, ARectanglePastTheSourceReadsOnlyInsideIt) {
  // One red bit: below 128 entry 0 moves one right; 128 and above entry 1
  // moves two left and one down at a lighter weight.
  const Entry entries[] = {{255, 1, 0}, {200, -2, 1}};
  MakeParameterMap({entries[0], entries[1]});
  std::mt19937 random(17);
  MakeSurface(kMapSurface, 24, 12, 0);  // larger than the source: only the source bounds
  FillRandom(kMapSurface, random);
  const Rect cases[] = {
      {-3, -2, 20, 11},  // past every edge
      {5, 3, 30, 20},    // past the right and bottom
      {-10, -10, 2, 1},  // past the left and top
      {16, 0, 20, 8},    // wholly right of it
      {-5, 0, 0, 8},     // wholly left of it
      {0, 8, 16, 9},     // wholly below it
  };
  constexpr int kDestWidth = 40, kDestHeight = 24, kLeft = 6, kTop = 3;
  for (RenderPath path : {RenderPath::kFast, RenderPath::kScalar}) {
    // Both paths are held against the model itself rather than against each other, so a mistake
    // shared by both would still show.
    ActiveRenderPath() = path;
    for (const Rect& asked : cases) {
      MakeSurface(kDestSlot, kDestWidth, kDestHeight, kBack);
      std::vector<uint32_t> expected(kDestWidth * kDestHeight, kBack);
      for (int y = asked.top; y < asked.bottom; ++y) {
        for (int x = asked.left; x < asked.right; ++x) {
          // This test must come before the map and source are read, because the rectangles reach
          // outside both surfaces.
          if (x < 0 || x >= 16 || y < 0 || y >= 8) continue;  // off the 16 x 8 source
          const Entry& e = entries[LaneOf(PixelOf(kMapSurface, x, y), 2) >> 7];
          // Positions count from the corner of the rectangle as asked, not as cut. With left = -3
          // and top = -2, source pixel (0, 0) lands at (6 + 3, 3 + 2) = (9, 5) before its entry
          // moves it.
          const int tx = kLeft + (x - asked.left) + e.dx, ty = kTop + (y - asked.top) + e.dy;
          if (tx < 0 || tx >= kDestWidth || ty < 0 || ty >= kDestHeight) continue;
          uint32_t& d = expected[ty * kDestWidth + tx];
          d = ModelDisplaced(PixelOf(kSourceSlot, x, y), d, e.alpha, {});
        }
      }
      int32_t params[18] = {kSlot, 0, 0, 1};
      Call call;
      call.sourceRect = asked;
      call.destRect = {kLeft, kTop, kLeft + (asked.right - asked.left), kTop + (asked.bottom - asked.top)};
      call.destClip = {0, 0, kDestWidth, kDestHeight};
      // With no source clip, the source surface's own size is the only thing that limits the
      // reads.
      call.withSourceClip = false;
      call.params = params;
      object_ = Object(0, 255);
      CurrentDrawObject() = &object_;
      BlitArgs args = call.Args();
      args.param0 = kMapSurface;
      // Rectangles wholly outside the source also return 1, and their expected picture stays plain
      // background.
      ASSERT_EQ(CallRenderEntry(50, args), 1);
      EXPECT_TRUE(SamePixels(expected, Snapshot(kDestSlot), kDestWidth))
          << asked.left << "," << asked.top << "," << asked.right << "," << asked.bottom << " path "
          << static_cast<int>(path);
    }
  }
  // The active path is shared state, and the loop ends on the scalar one, which would otherwise
  // stay set.
  ActiveRenderPath() = RenderPath::kFast;
}

// Stamps: 44-byte entries of flags, x, y, z, priority, three scales.
void PutStamp(uint8_t* list, int i, uint32_t flags, float x, float y, float scaleX, float scaleY) {
  uint8_t* e = list + 44 * i;
  std::memcpy(e, &flags, 4);
  std::memcpy(e + 4, &x, 4);
  std::memcpy(e + 8, &y, 4);
  std::memcpy(e + 20, &scaleX, 4);
  std::memcpy(e + 24, &scaleY, 4);
}

class FxStampTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    ResetEffectSlots();
    MakeSurface(kSourceSlot, 4, 2, 0);
    // Blue holds the column plus one and green the row, so all eight pixels differ and none equals
    // the background. ExpectStampAt can therefore spot a shifted picture, and Drawn can count
    // stamped pixels.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) PixelOf(kSourceSlot, x, y) = 0xFF000000u | (y << 8) | (x + 1);
    MakeSurface(kDestSlot, 80, 40, kBack);
    object_ = Object(0, 255);
    // Position (7, 9) less origin (1, 1) gives the corner (6, 8) that Draw passes. Stamps are
    // expected at their own points, whatever this position is.
    object_.posX = 7;
    object_.posY = 9;
    object_.srcWidth = 4;
    object_.srcHeight = 2;
    object_.originX = 1;
    object_.originY = 1;
  }
  void TearDown() override {
    ResetEffectSlots();
    RenderTest::TearDown();
  }
  int Draw(int first, int count) {
    int32_t params[18] = {kSlot, first, count};
    Call call = CallFor({0, 0, 4, 2}, 6, 8);
    call.params = params;
    CurrentDrawObject() = &object_;
    return CallRenderEntry(47, call.Args());
  }
  // The picture at its own size with its origin at (x, y).
  void ExpectStampAt(int x, int y) {
    // The origin is (1, 1), so the picture's top left corner lies one pixel left of and above the
    // stamp's point.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 4; ++c)
        EXPECT_EQ(PixelOf(kDestSlot, x - 1 + c, y - 1 + r), PixelOf(kSourceSlot, c, r)) << x << ", " << y;
  }
  int Drawn() const {
    return 80 * 40 - static_cast<int>(std::count(Pixels(kDestSlot), Pixels(kDestSlot) + 3200, kBack));
  }
  DrawObject object_{};
};

// The point 50.75 lands at 50, so the fraction is dropped, not rounded. The object is copied
// before the draw and compared byte for byte afterwards, because the effect must leave it, and the
// current object pointer, as they were.
TEST_F(FxStampTest, ThreeStampsAtTheirPointsAndTheObjectAsItWas) {
  uint8_t* list = TakeEffectSlot(kSlot, 44 * 4);
  PutStamp(list, 0, 0, 10, 20, 1, 1);
  PutStamp(list, 1, 0, 30, 20, 1, 1);
  PutStamp(list, 2, 0, 50.75f, 20, 1, 1);
  PutStamp(list, 3, kStampSkipped, 70, 20, 1, 1);
  const DrawObject before = object_;
  ASSERT_EQ(Draw(0, 4), 1);
  ExpectStampAt(10, 20);
  ExpectStampAt(30, 20);
  ExpectStampAt(50, 20);
  EXPECT_EQ(Drawn(), 3 * 8);  // the skipped fourth is not drawn
  EXPECT_EQ(CurrentDrawObject(), &object_);
  EXPECT_EQ(std::memcmp(&before, &object_, sizeof before), 0);
}

TEST_F(FxStampTest, NoEntriesDrawNothingAndEntriesPastTheBlockAreNotRead) {
  // The block holds two whole entries and 20 bytes of a third. That partial entry must not be
  // read, however large a count is asked for.
  uint8_t* list = TakeEffectSlot(kSlot, 44 * 2 + 20);
  PutStamp(list, 0, 0, 10, 20, 1, 1);
  PutStamp(list, 1, 0, 30, 20, 1, 1);
  EXPECT_EQ(Draw(0, 0), 1);
  EXPECT_EQ(Drawn(), 0);
  EXPECT_EQ(Draw(1, 1000), 1);
  ExpectStampAt(30, 20);
  EXPECT_EQ(Drawn(), 8);
  // The range asked for covers indices -5 to 0, of which entry 0 exists and is drawn.
  EXPECT_EQ(Draw(-5, 6), 1);
  ExpectStampAt(10, 20);
  // Draw would set the current object again, so the call without one is built by hand. It returns
  // 0, unlike a draw of zero entries, which returns 1.
  CurrentDrawObject() = nullptr;
  int32_t params[18] = {kSlot, 0, 1};
  Call call = CallFor({0, 0, 4, 2}, 6, 8);
  call.params = params;
  EXPECT_EQ(CallRenderEntry(47, call.Args()), 0);
}

TEST_F(FxStampTest, ScaleTwoDrawsTwiceTheSizeAroundTheOrigin) {
  uint8_t* list = TakeEffectSlot(kSlot, 44);
  PutStamp(list, 0, 0, 20, 10, 2, 2);
  ASSERT_EQ(Draw(0, 1), 1);
  // Origin (1, 1) doubled: the picture spans 18..26 across and 8..12 down.
  for (int y = 8; y < 12; ++y)
    for (int x = 18; x < 26; ++x)
      EXPECT_EQ(PixelOf(kDestSlot, x, y), PixelOf(kSourceSlot, (x - 18) / 2, (y - 8) / 2)) << x << ", " << y;
  EXPECT_EQ(Drawn(), 32);
}

}  // namespace
}  // namespace emaki::test
