// The surface commands: making, loading, filling, copying and freeing
// surfaces, the picture names, the loader budget and the cache words.
#include <png.h>

#include "display/surface/surface_history.h"
#include "scene/surface_commands.h"
#include "scene_script_fixture.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

using SurfaceCommands = SceneScriptTest;

Bytes SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

// The bounding box of pixels equal to `colour`, or an empty rectangle.
Rect AreaOf(int slot, uint32_t colour) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  // The box starts inside out, so the first match sets all four edges, and with no match it stays
  // {width, height, 0, 0}. That is why cases that expect nothing drawn in a 100 by 100 surface
  // want {100, 100, 0, 0}.
  Rect r{s->width, s->height, 0, 0};
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x)
      if (PixelOf(slot, x, y) == colour)
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  return r;
}

TEST_F(SurfaceCommands, SFillRReachesTheEdgesForNegativeSizes) {
  struct Case {
    std::string operands;
    Rect want;
  };
  // A size of -1 runs to the far edge, while a negative position is cut after the size is added:
  // -10 + 20 ends at 10, so a 10 by 10 corner is left.
  const Case cases[] = {
      {"100, 50, -1, -1", {100, 50, 800, 600}},
      {"10, 20, 30, 40", {10, 20, 40, 60}},
      {"790, 590, 50, 50", {790, 590, 800, 600}},  // kept inside the surface
      {"-10, -10, 20, 20", {0, 0, 10, 10}},
  };
  for (const Case& c : cases) {
    // The surface is made anew and cleared for each case, because AreaOf would also find the fill
    // of an earlier case.
    RunScript("SMake 3, 800, 600\nSFillR 3, 0, 0, 800, 600, 0\nSFillR 3, " + c.operands + ", 0xFF00FF00");
    EXPECT_EQ(AreaOf(3, 0xFF00FF00), c.want) << c.operands;
  }
}

TEST_F(SurfaceCommands, SCopyCopiesTheCommonSize) {
  RunScript(
      "SMake 3, 1024, 768\nSFillR 3, 0, 0, -1, -1, 0xFF0000FF\nSMake 4, 800, 600\nSFillR 4, 0, 0, -1, -1, 0\n"
      "SCopy 4, 3\nSMake 5, 100, 50\nSFillR 5, 0, 0, -1, -1, 0\nSCopy 5, 3");
  EXPECT_EQ(AreaOf(4, 0xFF0000FF), (Rect{0, 0, 800, 600}));
  EXPECT_EQ(AreaOf(5, 0xFF0000FF), (Rect{0, 0, 100, 50}));
}

TEST_F(SurfaceCommands, SCopyRClipsToBothSurfaces) {
  // The target columns 90 to 110 are cut at 100 and the rows -5 to 15 at 0, which leaves 10 by 15
  // pixels.
  RunScript(
      "SMake 3, 64, 64\nSFillR 3, 0, 0, -1, -1, 0xFF0000FF\nSMake 4, 100, 100\nSFillR 4, 0, 0, -1, -1, 0\n"
      "SCopyR 4, 90, -5, 3, 0, 0, 20, 20");
  EXPECT_EQ(AreaOf(4, 0xFF0000FF), (Rect{90, 0, 100, 15}));
}

// Positions and sizes near the ends of int32 clip like any others.
TEST_F(SurfaceCommands, RectangleCommandsClipHugeSizesWithoutOverflow) {
  struct Case {
    std::string statement;  // into surface 4 (100 x 100, black) from 3 (64 x 64, blue)
    Rect want;
  };
  // In the third case the right edge is -0x7FFFFFFF + 0x7FFFFFFF = 0, so nothing reaches the
  // surface. The SCopyRL case expects no full blue pixel, because one lane copied onto zero gives
  // 0x000000FF; the check after the loop looks for that value.
  const Case cases[] = {
      // The destination starts 50 in, so the source does at 60: 4 are left.
      {"SCopyR 4, -50, -50, 3, 10, 10, 0x7FFFFFFF, 0x7FFFFFFF", {0, 0, 4, 4}},
      {"SCopyR 4, 0x7FFFFFF0, 0, 3, 0, 0, 0x7FFFFFFF, 10", {100, 100, 0, 0}},
      {"SCopyR 4, -0x7FFFFFFF, -0x7FFFFFFF, 3, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF", {100, 100, 0, 0}},
      {"SCopyRL 4, 0, -50, -50, 3, 0, 10, 10, 0x7FFFFFFF, 0x7FFFFFFF", {100, 100, 0, 0}},
      {"SFillR 4, 90, 90, 0x7FFFFFFF, 0x7FFFFFFF, 0xFF0000FF", {90, 90, 100, 100}},
      {"SFillR 4, -0x7FFFFFFF, -0x7FFFFFFF, -1, -1, 0xFF0000FF", {0, 0, 100, 100}},
  };
  for (const Case& c : cases) {
    RunScript("SMake 3, 64, 64\nSFillR 3, 0, 0, -1, -1, 0xFF0000FF\nSMake 4, 100, 100\nSFillR 4, 0, 0, -1, -1, 0\n" +
              c.statement);
    EXPECT_EQ(AreaOf(4, 0xFF0000FF), c.want) << c.statement;
  }
  // The lane copy of the first case's rectangle: blue's low byte.
  RunScript(
      "SMake 3, 64, 64\nSFillR 3, 0, 0, -1, -1, 0xFF0000FF\nSMake 4, 100, 100\nSFillR 4, 0, 0, -1, -1, 0\n"
      "SCopyRL 4, 0, -50, -50, 3, 0, 10, 10, 0x7FFFFFFF, 0x7FFFFFFF");
  EXPECT_EQ(AreaOf(4, 0x000000FF), (Rect{0, 0, 4, 4}));
}

// A new surface never shows what an old one left in memory.
TEST_F(SurfaceCommands, NewSurfacesAreZeroOfEveryKind) {
  for (const char* mode : {"0", "1", "0x80000000", "0x20000000"}) {
    // Slot 3 is filled with ones and remade at the same size, so anything kept from the old
    // surface would not read as zero.
    RunScript(std::string("SMake 3, 64, 64\nSFillR 3, 0, 0, -1, -1, 0xFFFFFFFF\nSMake 3, 64, 64, ") + mode);
    ASSERT_NE(SurfaceSlot(3), nullptr) << mode;
    EXPECT_EQ(AreaOf(3, 0u), (Rect{0, 0, 64, 64})) << mode;
  }
}

TEST_F(SurfaceCommands, SCopyRLMovesOneByteLane) {
  // Lane 0 is the lowest byte: 0x44 of 0x11223344 lands in lane 3 as 0x44000000, on pixels 2 to 5
  // each way. The second call names source lane 7 and must change nothing.
  RunScript(
      "SMake 3, 16, 16\nSFillR 3, 0, 0, -1, -1, 0x11223344\nSMake 4, 16, 16\nSFillR 4, 0, 0, -1, -1, 0\n"
      "SCopyRL 4, 3, 2, 2, 3, 0, 0, 0, 4, 4\nSCopyRL 4, 0, 0, 0, 3, 7, 0, 0, 4, 4");
  EXPECT_EQ(PixelOf(4, 2, 2), 0x44000000u);
  EXPECT_EQ(PixelOf(4, 5, 5), 0x44000000u);
  EXPECT_EQ(PixelOf(4, 6, 6), 0u);
  EXPECT_EQ(PixelOf(4, 0, 0), 0u);  // byte 7 is no lane of the pixel
}

TEST_F(SurfaceCommands, SSizeSModeAndSErase) {
  // The last SMode operand picks the change: 1 sets the bits, 0 clears them, 2 flips them and -1
  // reads the mode into a register. From mode 1 that gives 0x13, 0x12, then 0x12 ^ 0x30 = 0x22.
  // Size queries on slot 9, never made here, and on the erased slot 3 give 0.
  RunScript(
      "SMake 3, 30, 20, 1\nSSize 3, 1, 2\nSSize 9, 3, 4\nSMode 3, 0x13, 1\nSMode 3, 0x01, 0\nSMode 3, 0x30, 2\n"
      "SMode 3, 5, -1\nSErase 3\nSSize 3, 6, 7");
  EXPECT_EQ(Reg(1), 30);
  EXPECT_EQ(Reg(2), 20);
  EXPECT_EQ(Reg(3), 0);
  EXPECT_EQ(Reg(5), 0x22);
  EXPECT_EQ(Reg(6), 0);
}

TEST_F(SurfaceCommands, SInitKeepsTheWorkAndCursorSurfaces) {
  for (int n : {0, 500, 993, 994, 997, 998, 999}) ASSERT_EQ(CreateSurfaceSlot(n, 4, 4, 0), 1);
  RecordSurfaceName(994, 0, "a");
  RunScript("SInit");
  for (int n : {0, 500, 993}) EXPECT_EQ(SurfaceSlot(n), nullptr) << n;
  for (int n : {994, 997, 998, 999}) EXPECT_NE(SurfaceSlot(n), nullptr) << n;
  // The surface in slot 994 outlives SInit but its recorded name does not.
  EXPECT_EQ(SurfaceNameAt(994, 0), "");
  // Without an operand SErase also frees the surfaces that SInit keeps.
  RunScript("SErase");
  for (int n : {994, 997, 998, 999}) EXPECT_EQ(SurfaceSlot(n), nullptr) << n;
}

TEST_F(SurfaceCommands, LoadPicRecordsTheFileNamePart) {
  ASSERT_TRUE(runner().dir.Write("Graph/bg/room.png", SolidPng(8, 4, 10, 20, 30)));
  RunScript("LoadPic 3, \"bg/room\"\nSSize 3, 1, 2");
  EXPECT_EQ(Reg(1), 8);
  EXPECT_EQ(PixelOf(3, 0, 0), Bgra(30, 20, 10, 255));
  EXPECT_EQ(SurfaceNameAt(3, 0), "room");
}

TEST_F(SurfaceCommands, NamesAreCutOnACharacterBoundaryAndRefusedOutsideTheTable) {
  EXPECT_TRUE(RecordSurfaceName(3, 1, "dir\\abcdefghijklmnopq"));
  EXPECT_EQ(SurfaceNameAt(3, 1), "abcdefghijklmno");
  // 14 single bytes then a double-byte character: the pair does not fit.
  EXPECT_TRUE(RecordSurfaceName(3, 2, "abcdefghijklmn\x82\xA0"));
  EXPECT_EQ(SurfaceNameAt(3, 2), "abcdefghijklmn");
  EXPECT_FALSE(RecordSurfaceName(1000, 0, "x"));
  EXPECT_FALSE(RecordSurfaceName(3, 8, "x"));
  EXPECT_FALSE(RecordSurfaceName(-1, 0, "x"));
}

TEST_F(SurfaceCommands, QueuedLoadsWaitForTheBudget) {
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(runner().dir.Write("Graph/p" + std::to_string(i) + ".png", SolidPng(4, 4, 1, 2, 3)));
  // The 0x10000 operand makes these loads queued ones. With no budget the loader goes idle with
  // all five still waiting, so both status queries read 0.
  RunScript(
      "LoadPic 10, \"p0\", 0x10000\nLoadPic 11, \"p1\", 0x10000\nLoadPic 12, \"p2\", 0x10000\n"
      "LoadPic 13, \"p3\", 0x10000\nLoadPic 14, \"p4\", 0x10000\nSChk 1, 10\nSAsyncCtrl 2, 2, 10");
  WaitForLoaderIdle();
  EXPECT_EQ(Reg(1), 0);
  EXPECT_EQ(Reg(2), 0);
  EXPECT_EQ(LoadQueueCount(), 5);
  RunScript("SAsyncCtrl 1, -1");
  // The loader may already be spending the budget: it is one load per
  // queued request, all used up once the queue is empty.
  EXPECT_LE(LoadBudget(), 5);
  WaitForLoaderIdle();
  EXPECT_EQ(LoadQueueCount(), 0);
  EXPECT_EQ(LoadBudget(), 0);
  // A loaded picture still has to be handed over, so this comes before the status queries, which
  // expect 1.
  HandOverLoadedPictures();  // what the next tick does first
  RunScript("SChk 1, 10\nSAsyncCtrl 2, 2, 14\nSChk 3, 14, \"p4\"\nSChk 4, 14, \"p0\"\nSChk -1, 14");
  EXPECT_EQ(Reg(1), 1);
  EXPECT_EQ(Reg(2), 1);
  EXPECT_EQ(Reg(3), 1);
  EXPECT_EQ(Reg(4), 0);
}

TEST_F(SurfaceCommands, LoadPicAddNamesTheNextSlot) {
  ASSERT_TRUE(runner().dir.Write("Graph/sub/over.png", SolidPng(4, 4, 255, 0, 0)));
  // The entry holds the surface number plus one; it is set up before the script so that
  // FindSurfaceHistoryEntry(3) has an entry to return.
  SurfaceHistoryList()[0].surfacePlusOne = 3 + 1;
  RunScript("SMake 3, 16, 16\nSFillR 3, 0, 0, -1, -1, 0xFF000000\nLoadPicAdd 3, 2, 2, \"sub/over\"");
  // The 4 by 4 picture placed at (2, 2) covers 2 to 5 each way, so (6, 6) keeps the black fill,
  // and the surface keeps its width of 16.
  ASSERT_EQ(SurfaceSlot(3)->width, 16);
  EXPECT_EQ(PixelOf(3, 2, 2), Bgra(0, 0, 255, 255));
  EXPECT_EQ(PixelOf(3, 6, 6), Bgra(0, 0, 0, 255));
  const int placed = FindSurfaceHistoryEntry(3)->partCount;
  ASSERT_GE(placed, 1);
  EXPECT_EQ(SurfaceNameAt(3, placed - 1), "over");
}

TEST_F(SurfaceCommands, CacheControlWords) {
  // The first operand names the register for the result, so registers 1 to 7 hold the answers in
  // call order. The 4096 given in the first call is expected back from the second and third, so
  // that call must come first.
  RunScript(
      "SCashCtrl 1, 0, 0, 0, 4096, 0, 8192\nSCashCtrl 2, 256, 2\nSCashCtrl 3, 256, 256\n"
      "SCashCtrl 4, 0xFFFF\nSCashCtrl 5, 256, 257\nSCashCtrl 6, 256, 9\nSCashCtrl 7, 5");
  EXPECT_EQ(Reg(1), 1);
  EXPECT_EQ(Reg(2), 4096);
  EXPECT_EQ(Reg(3), 4096);
  EXPECT_EQ(Reg(4), 1);
  EXPECT_EQ(Reg(5), 0);
  EXPECT_EQ(Reg(6), 6);  // an unknown selector reads the register's own number
  EXPECT_EQ(Reg(7), 0);
}

}  // namespace
}  // namespace emaki::test
