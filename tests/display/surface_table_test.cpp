// Surface table operations: fills, cell tables, name and mode words, the
// history parts the table records.
#include "display/surface/surface_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/surface/surface_history.h"

namespace emaki {
namespace {

// History is reset along with the surface table because creating or freeing a listed slot also
// changes its history entry.
class SurfaceTableTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetSurfaceTable();
    ResetSurfaceHistory();
  }
  static uint32_t Pixel(int slot, int x, int y) {
    const SurfaceRecord* s = SurfaceSlot(slot);
    return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Writes the pixels directly, so the fill tests start from a state that doesn't depend on
  // FillSurface. It takes four bytes per pixel whatever depth the record states.
  static void Paint(int slot, uint32_t colour) {
    const SurfaceRecord* s = SurfaceSlot(slot);
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) reinterpret_cast<uint32_t*>(s->pixels + y * s->pitch)[x] = colour;
  }
  // Ties a history entry to a slot, stored as slot + 1, so slot 5 is written as 6. Creates and
  // frees of that slot are then recorded in the returned entry.
  static SurfaceHistoryEntry& List(int index, int slot) {
    SurfaceHistoryEntry& entry = SurfaceHistoryList()[index];
    entry.surfacePlusOne = slot + 1;
    return entry;
  }
};

TEST_F(SurfaceTableTest, PitchIsWidthTimesFour) {
  // Odd widths show that rows get no padding beyond their four-byte pixels: width 13 gives a pitch
  // of 52 and, with two rows, 104 bytes. Each pass creates over the slot left by the one before.
  for (int width : {1, 3, 5, 13, 800}) {
    ASSERT_EQ(CreateSurfaceSlot(4, width, 2, 0), 1);
    EXPECT_EQ(SurfaceSlot(4)->pitch, width * 4) << width;
    EXPECT_EQ(SurfaceSlot(4)->byteSize, width * 8) << width;
  }
}

TEST_F(SurfaceTableTest, CreationRefusesBadSizes) {
  // Besides zero and negative sizes, the cases overflow 32-bit arithmetic: 65536 x 65536 is 2^32
  // pixels, which would wrap to 0, and 0x20000000 x 4 bytes is 2^31, one more than INT32_MAX.
  struct Case {
    int32_t width, height;
  } cases[] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {INT32_MAX, 1}, {65536, 65536}, {0x20000000, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(CreateSurfaceSlot(4, c.width, c.height, 0), 0) << c.width << " x " << c.height;
    EXPECT_EQ(SurfaceSlot(4), nullptr);
  }
}

TEST_F(SurfaceTableTest, FillRectangleAndWhole) {
  ASSERT_EQ(CreateSurfaceSlot(3, 6, 4, kSurfaceHeap), 1);
  Paint(3, 0x11111111);
  // Edges are left, top, right, bottom with the last two exclusive, so this covers columns 1 to 3
  // of row 2.
  const Rect rect{1, 2, 4, 3};
  EXPECT_EQ(FillSurface(3, &rect, 0xFF102030), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x < 4 && y == 2;
      EXPECT_EQ(Pixel(3, x, y), inside ? 0xFF102030u : 0x11111111u) << x << "," << y;
    }
  EXPECT_EQ(FillSurface(3, nullptr, 0xABCDEF01), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(3, x, y), 0xABCDEF01u);
}

TEST_F(SurfaceTableTest, FillEdgeCases) {
  ASSERT_EQ(CreateSurfaceSlot(3, 4, 4, kSurfaceHeap), 1);
  Paint(3, 7);
  // No width, no height, left past right, wholly beyond the surface and wholly before it. Having
  // nothing to fill still counts as success; 0 is kept for slots that can't be filled.
  const Rect empties[] = {{2, 0, 2, 4}, {0, 3, 4, 3}, {3, 0, 1, 4}, {10, 10, 20, 20}, {-8, -8, -1, -1}};
  for (const Rect& r : empties) EXPECT_EQ(FillSurface(3, &r, 9), 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(3, x, y), 7u);
  // Kept inside the surface rather than writing past it.
  const Rect wide{-5, 3, 100, 100};
  // The rectangle is clamped to columns 0 to 3 of row 3, so row 2 keeps its 7.
  EXPECT_EQ(FillSurface(3, &wide, 9), 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(3, x, 3), 9u);
  EXPECT_EQ(Pixel(3, 0, 2), 7u);
  EXPECT_EQ(FillSurface(50, nullptr, 9), 0) << "empty slot";
  EXPECT_EQ(FillSurface(-1, nullptr, 9), 0);
  EXPECT_EQ(FillSurface(1008, nullptr, 9), 0);
}

TEST_F(SurfaceTableTest, FillLeavesOtherDepthsAlone) {
  ASSERT_EQ(CreateSurfaceSlot(3, 2, 2, kSurfaceDib), 1);
  Paint(3, 5);
  // Only the record's depth changes; the memory was allocated for 32-bit pixels, so Pixel can
  // still read it. The fill reports success yet writes nothing.
  SurfaceSlot(3)->bitsPerPixel = 16;
  SurfaceSlot(3)->bytesPerPixel = 2;
  EXPECT_EQ(FillSurface(3, nullptr, 9), 1);
  EXPECT_EQ(Pixel(3, 1, 1), 5u);
}

TEST_F(SurfaceTableTest, FillResolvesPages) {
  ASSERT_EQ(CreateSurfaceSlot(kDrawPageSlot, 2, 1, kSurfaceHeap), 1);
  ASSERT_EQ(CreateSurfaceSlot(kSecondPageSlot, 2, 1, kSurfaceHeap), 1);
  Paint(kDrawPageSlot, 0);
  Paint(kSecondPageSlot, 0);
  // Page index, slot passed in, slot whose pixels must change. Index 1 swaps 1001 and 1002, while
  // 1004 still means 1001.
  struct Case {
    int page, slot, filled;
  } cases[] = {{0, 1001, 1001}, {0, 1005, 1002}, {1, 1001, 1002}, {1, 1002, 1001}, {1, 1004, 1001}};
  // A new colour for each case keeps an earlier fill of the same page from satisfying the check.
  uint32_t colour = 1;
  for (const Case& c : cases) {
    PageIndex() = c.page;
    EXPECT_EQ(FillSurface(c.slot, nullptr, colour), 1);
    EXPECT_EQ(Pixel(c.filled, 1, 0), colour) << c.page << " " << c.slot;
    ++colour;
  }
}

TEST_F(SurfaceTableTest, ClipRectPairMovesTheOtherRectangle) {
  // What is cut from one rectangle is cut from the same side of the other. In the first case the
  // left edge goes from -10 to 0, so the moved one goes from 100 to 110; in the second the right
  // edge loses 10, so 20 becomes 10. In the last nothing is left: the result is 0, but both
  // rectangles have been changed and are reversed, so callers must check the result before using
  // them.
  struct Case {
    Rect moved, clipped, clip, movedAfter, clippedAfter;
    int result;
  } cases[] = {
      {{100, 100, 160, 140}, {-10, 0, 50, 40}, {0, 0, 800, 600}, {110, 100, 160, 140}, {0, 0, 50, 40}, 1},
      {{0, 0, 20, 20}, {790, 590, 810, 610}, {0, 0, 800, 600}, {0, 0, 10, 10}, {790, 590, 800, 600}, 1},
      {{0, 0, 5, 5}, {-10, -10, -5, -5}, {0, 0, 800, 600}, {10, 10, 5, 5}, {0, 0, -5, -5}, 0},
  };
  for (const Case& c : cases) {
    Rect moved = c.moved;
    Rect clipped = c.clipped;
    EXPECT_EQ(ClipRectPair(moved, clipped, &c.clip) != 0, c.result != 0);
    EXPECT_EQ(moved, c.movedAfter);
    EXPECT_EQ(clipped, c.clippedAfter);
  }
}

TEST_F(SurfaceTableTest, CellTableLengthStopsAtAZeroSize) {
  // The third cell has a width but no height and still ends the table, so the usable fourth one
  // isn't counted.
  SurfaceCell cells[] = {{0, 0, 8, 8, 1, 2}, {8, 0, 8, 8, 3, 4}, {16, 0, 8, 0, 0, 0}, {24, 0, 8, 8, 0, 0}};
  EXPECT_EQ(CountSurfaceCells(cells), 2);
  SurfaceCell zeroWidth[] = {{0, 0, 0, 8, 0, 0}};
  EXPECT_EQ(CountSurfaceCells(zeroWidth), 0);
  EXPECT_EQ(CountSurfaceCells(nullptr), 0);
}

TEST_F(SurfaceTableTest, CopiedCellTableIsOwned) {
  ASSERT_EQ(CreateSurfaceSlot(7, 32, 8, 0), 1);
  SurfaceCell cells[] = {{0, 0, 8, 8, 1, 2}, {8, 0, 8, 8, 3, 4}, {0, 0, 0, 0, 0, 0}};
  // The last argument, 1, asks for a private copy; 0 stores the caller's pointer.
  ASSERT_EQ(SetSurfaceCells(7, cells, 1), 1);
  const SurfaceRecord* record = SurfaceSlot(7);
  ASSERT_NE(record->cells, cells);
  // The top bit of ownerFlags marks a table that the record must free itself.
  EXPECT_EQ(record->ownerFlags & 0x80000000u, 0x80000000u);
  cells[1].originX = 99;
  EXPECT_EQ(record->cells[1].originX, 3) << "a copy, not the caller's array";
  EXPECT_EQ(record->cells[0].originY, 2);
  EXPECT_EQ(CountSurfaceCells(record->cells), 2) << "the copy ends in a zero cell";
}

TEST_F(SurfaceTableTest, CopyRefusesAZeroWidthFirstCell) {
  ASSERT_EQ(CreateSurfaceSlot(7, 32, 8, 0), 1);
  // The table is measured up to its first zero-sized cell, so the valid second cell doesn't help:
  // the count is 0 and there is nothing to copy.
  SurfaceCell zeroWidth[] = {{0, 0, 0, 8, 0, 0}, {8, 0, 8, 8, 0, 0}};
  EXPECT_EQ(SetSurfaceCells(7, zeroWidth, 1), 0);
  SurfaceCell zeroHeight[] = {{0, 0, 8, 0, 0, 0}};
  EXPECT_EQ(SetSurfaceCells(7, zeroHeight, 1), 0) << "a count of 0";
  EXPECT_EQ(SurfaceSlot(7)->cells, nullptr);
  EXPECT_EQ(SetSurfaceCells(8, zeroWidth, 0), 0) << "empty slot";
}

TEST_F(SurfaceTableTest, BorrowedCellTableIsNotOwned) {
  ASSERT_EQ(CreateSurfaceSlot(7, 32, 8, 0), 1);
  SurfaceCell owned[] = {{0, 0, 8, 8, 0, 0}, {0, 0, 0, 0, 0, 0}};
  SurfaceCell borrowed[] = {{1, 1, 4, 4, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(SetSurfaceCells(7, owned, 1), 1);
  // Replacing an owned table with a borrowed one must also clear the ownership bit, or a later
  // free would release this stack array.
  ASSERT_EQ(SetSurfaceCells(7, borrowed, 0), 1);
  EXPECT_EQ(SurfaceSlot(7)->cells, borrowed);
  EXPECT_EQ(SurfaceSlot(7)->ownerFlags & 0x80000000u, 0u);
  // For a borrowed table, freeing only drops the pointer.
  EXPECT_EQ(FreeSurfaceCells(7), 1);
  EXPECT_EQ(SurfaceSlot(7)->cells, nullptr);
  EXPECT_EQ(borrowed[0].width, 4) << "the borrowed table is left alone";
  EXPECT_EQ(FreeSurfaceCells(8), 0);
  // Freeing the slot frees an owned table (the leak check would catch it).
  ASSERT_EQ(SetSurfaceCells(7, owned, 1), 1);
  EXPECT_EQ(FreeSurfaceSlot(7), 1);
}

TEST_F(SurfaceTableTest, NameStampIsCutTo31Bytes) {
  ASSERT_EQ(CreateSurfaceSlot(2, 1, 1, 0), 1);
  EXPECT_STREQ(SurfaceName(2), "") << "a blank surface has no name";
  const std::string longName(40, 'a');
  // A name of exactly 31 bytes fits whole and one of 40 loses its last nine. The empty name comes
  // last, so it must wipe the long one before it.
  struct Case {
    std::string given, stored;
  } cases[] = {
      {"bg01", "bg01"}, {std::string(31, 'x'), std::string(31, 'x')}, {longName, longName.substr(0, 31)}, {"", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(SetSurfaceName(2, c.given.c_str()), 1);
    EXPECT_EQ(std::string(SurfaceName(2)), c.stored);
  }
  EXPECT_EQ(SetSurfaceName(3, "x"), 0);
  // Reading the name of an empty or out-of-range slot gives an empty string rather than null, so
  // the result can be used as a string without a check.
  EXPECT_STREQ(SurfaceName(3), "");
  EXPECT_STREQ(SurfaceName(5000), "");
}

TEST_F(SurfaceTableTest, ModeWordAndLoaderBits) {
  ASSERT_EQ(CreateSurfaceSlot(2, 1, 1, kSurfaceHeap), 1);
  EXPECT_EQ(SurfaceMode(2), 0u);
  // The word is kept whole, top bit included.
  EXPECT_EQ(SetSurfaceMode(2, 0x80000005u), 1);
  EXPECT_EQ(SurfaceMode(2), 0x80000005u);
  EXPECT_EQ(SetSurfaceFlagBits(2, kSurfaceQueued | kSurfaceLoaded), 1);
  // Setting and clearing touch just the bits passed in, so the storage kind kept in the same word
  // survives both calls.
  EXPECT_EQ(SurfaceSlot(2)->flags, kSurfaceHeap | kSurfaceQueued | kSurfaceLoaded);
  EXPECT_EQ(ClearSurfaceFlagBits(2, kSurfaceQueued), 1);
  EXPECT_EQ(SurfaceSlot(2)->flags, kSurfaceHeap | kSurfaceLoaded);
  EXPECT_EQ(SetSurfaceMode(3, 1), 0);
  // An empty slot reads as 0, the same as a new surface's mode, so this value can't tell whether a
  // slot is in use.
  EXPECT_EQ(SurfaceMode(3), 0u);
  EXPECT_EQ(SetSurfaceFlagBits(-1, 1), 0);
  EXPECT_EQ(ClearSurfaceFlagBits(1008, 1), 0);
}

TEST_F(SurfaceTableTest, ResetSlotHoldsAnEmptyRecord) {
  ASSERT_EQ(CreateSurfaceSlot(1000, 8, 8, 0), 1);
  EXPECT_EQ(ResetSurfaceSlot(1000), 1);
  // After a reset the slot still has a record but no pixels. A non-null record therefore isn't
  // enough to draw from; IsSurfaceValid tells the two states apart.
  ASSERT_NE(SurfaceSlot(1000), nullptr);
  EXPECT_EQ(SurfaceSlot(1000)->pixels, nullptr);
  EXPECT_EQ(SurfaceSlot(1000)->width, 0);
  EXPECT_EQ(IsSurfaceValid(1000), 0);
  EXPECT_EQ(ResetSurfaceSlot(1008), 0);
}

TEST_F(SurfaceTableTest, CreateAppendsABlankPartToAListedSlot) {
  ASSERT_EQ(CreateSurfaceSlot(5, 20, 10, kSurfaceHeap), 1);
  SetSurfaceName(5, "picture");
  // Listed after the first create, so only the later ones leave parts in this entry.
  SurfaceHistoryEntry& entry = List(3, 5);
  ASSERT_EQ(CreateSurfaceSlot(5, 640, 480, 0), 1);
  EXPECT_STREQ(SurfaceName(5), "") << "the picture was freed first";
  ASSERT_EQ(entry.partCount, 1);
  EXPECT_EQ(entry.fileIds[0], 0);
  // The words begin with width, height and the stored flags. The create asked for flags 0, which
  // is recorded as the DIB kind it became.
  EXPECT_EQ(entry.parts[0], (SurfaceHistoryPart{{640, 480, static_cast<int32_t>(kSurfaceDib), 0xFFFFFF, 0, 0}}));
  // The free inside the create starts the parts again.
  ASSERT_EQ(CreateSurfaceSlot(5, 0x12345, 3, kSurfaceHeap), 1);
  ASSERT_EQ(entry.partCount, 1);
  // 0x12345 loses its bits above the low 16 and is recorded as 0x2345. The count stays at 1
  // because the old part was cleared before the new one was added.
  EXPECT_EQ(entry.parts[0], (SurfaceHistoryPart{{0x2345, 3, static_cast<int32_t>(kSurfaceHeap), 0xFFFFFF, 0, 0}}))
      << "sizes kept to 16 bits";
}

TEST_F(SurfaceTableTest, HistoryFindsTheFirstEntryAndRefusesAFifthPart) {
  // Both entries name slot 5; the lower index wins and the other must stay empty.
  SurfaceHistoryEntry& first = List(10, 5);
  SurfaceHistoryEntry& second = List(20, 5);
  ASSERT_EQ(CreateSurfaceSlot(5, 1, 1, kSurfaceHeap), 1);
  // The create already took part 0, so these three appends fill the remaining places of the four.
  for (int32_t i = 2; i <= 4; ++i) EXPECT_EQ(AppendSurfaceHistoryPart(5, {{i, 0, 0, 0, 0, 0}}, i), 1);
  EXPECT_EQ(AppendSurfaceHistoryPart(5, {{5, 0, 0, 0, 0, 0}}, 5), 0) << "a fifth part is refused";
  EXPECT_EQ(first.partCount, 4);
  EXPECT_EQ(first.parts[3].words[0], 4) << "the fourth part kept";
  EXPECT_EQ(first.fileIds[3], 4);
  EXPECT_EQ(second.partCount, 0);
  EXPECT_EQ(AppendSurfaceHistoryPart(6, kEmptyHistoryPart, 7), 0) << "not listed";
}

TEST_F(SurfaceTableTest, FreeClearsThePartsButKeepsTheEntry) {
  SurfaceHistoryEntry& entry = List(0, 9);
  ASSERT_EQ(CreateSurfaceSlot(9, 4, 4, 0), 1);
  ASSERT_EQ(AppendSurfaceHistoryPart(9, {{1, 2, 3, 4, 5, 6}}, 42), 1);
  // One part from the create and one from the append.
  ASSERT_EQ(entry.partCount, 2);
  // A blank part's file id is 0 already, so a different value is needed to see the free clear it.
  entry.fileIds[0] = 17;
  EXPECT_EQ(FreeSurfaceSlot(9), 1);
  EXPECT_EQ(entry.surfacePlusOne, 10);
  EXPECT_EQ(entry.partCount, 0);
  EXPECT_EQ(entry.fileIds[0], 0);
  EXPECT_EQ(entry.parts[0], kEmptyHistoryPart);
  // partCount is what makes a part current: with it at 0, the id left in part 1 no longer counts.
  EXPECT_EQ(entry.fileIds[1], 42) << "only part 0 is cleared";
}

TEST_F(SurfaceTableTest, NothingIsRecordedWhileHistoryIsOff) {
  SurfaceHistoryEntry& entry = List(0, 9);
  // With the flag set, neither a create nor a free touches the entry, even though the slot is
  // listed.
  SurfaceHistoryOff() = 1;
  ASSERT_EQ(CreateSurfaceSlot(9, 4, 4, 0), 1);
  EXPECT_EQ(entry.partCount, 0);
  SurfaceHistoryOff() = 0;
  ASSERT_EQ(CreateSurfaceSlot(9, 4, 4, 0), 1);
  ASSERT_EQ(entry.partCount, 1);
  SurfaceHistoryOff() = 1;
  EXPECT_EQ(FreeSurfaceSlot(9), 1);
  EXPECT_EQ(entry.partCount, 1) << "a free during a mode switch keeps the parts";
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

// Covers BackupSurface and RestoreSurface, which carry a surface over the loss of its pixels. A
// backup stays attached to the slot's record until a restore uses it or the slot is freed.
class SurfaceBackupTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetSurfaceTable();
    ResetSurfaceHistory();
  }
  static uint32_t& Pixel(int slot, int x, int y) {
    SurfaceRecord* s = SurfaceSlot(slot);
    return reinterpret_cast<uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Puts slot, row and column in each pixel, so a restore that mixes up rows or surfaces shows:
  // slot 30 at (2, 1) holds 0x001E0102.
  static void Number(int slot) {
    for (int y = 0; y < SurfaceSlot(slot)->height; ++y)
      for (int x = 0; x < SurfaceSlot(slot)->width; ++x)
        Pixel(slot, x, y) = uint32_t(slot) << 16 | uint32_t(y) << 8 | uint32_t(x);
  }
};

TEST_F(SurfaceBackupTest, PixelsSurviveARecreation) {
  // DIB kind and DirectDraw kind lose their pixels in between; heap keeps them.
  struct Case {
    // The flags passed to the create can differ from those the record keeps, as the DirectDraw
    // request bit is dropped. The restore must bring back the stored kind.
    uint32_t askedFlags, storedFlags;
    bool pixelsKept;
  } cases[] = {{0, kSurfaceDib, false},
               {kSurfaceDirectDrawRequest | kSurfaceSystemMemory, kSurfaceSystemMemory, false},
               {kSurfaceHeap, kSurfaceHeap, true}};
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(CreateSurfaceSlot(30, 3, 2, c.askedFlags), 1);
    Number(30);
    SurfaceCell cells[] = {{1, 0, 2, 2, 0, 0}, {0, 0, 0, 0, 0, 0}};
    ASSERT_EQ(SetSurfaceCells(30, cells, 1), 1);
    const std::string longName = "chapter01\\background_evening_rain";  // past the 31-byte stamp
    SetSurfaceName(30, longName.c_str());
    SetSurfaceMode(30, 3);
    // Succeeds for all three kinds, but a heap surface is left as it was, with no backup made.
    // That is why its restore returns 0 while its pixels, cells and name still pass the checks
    // below.
    ASSERT_EQ(BackupSurface(30), 1);
    EXPECT_EQ(IsSurfaceValid(30), c.pixelsKept ? 1 : 0) << c.askedFlags;
    ASSERT_EQ(RestoreSurface(30), c.pixelsKept ? 0 : 1) << "a heap record has no backup";
    ASSERT_EQ(IsSurfaceValid(30), 1);
    EXPECT_EQ(SurfaceSlot(30)->flags, c.storedFlags) << "same kind again";
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(30, x, y), 30u << 16 | uint32_t(y) << 8 | uint32_t(x));
    ASSERT_NE(SurfaceSlot(30)->cells, nullptr);
    EXPECT_EQ(SurfaceSlot(30)->cells[0].sourceX, 1);
    // The restored record must still own its copied table, or nothing would free it.
    EXPECT_EQ(SurfaceSlot(30)->ownerFlags & 0x80000000u, 0x80000000u);
    // What a script reads back of the surface is kept: SChk with a file
    // compares the whole name, SMode reads the word.
    EXPECT_EQ(SurfaceName(30), longName.substr(0, 31));
    EXPECT_EQ(SurfaceWholeName(30), longName);
    EXPECT_EQ(SurfaceMode(30), 3u);
  }
}

TEST_F(SurfaceBackupTest, FailuresAndNoHistoryDuringTheSwitch) {
  EXPECT_EQ(BackupSurface(40), 0) << "empty slot";
  EXPECT_EQ(RestoreSurface(40), 0);
  // A reset slot has a record without pixels, a different failure from the empty slot above.
  ASSERT_EQ(ResetSurfaceSlot(41), 1);
  EXPECT_EQ(BackupSurface(41), 0) << "no pixels: not valid";
  ASSERT_EQ(CreateSurfaceSlot(42, 2, 2, 0), 1);
  EXPECT_EQ(RestoreSurface(42), 0) << "no backup";
  // 43 stands for slot 42. The create that follows is the first one recorded for it.
  SurfaceHistoryList()[0].surfacePlusOne = 43;
  ASSERT_EQ(CreateSurfaceSlot(42, 2, 2, 0), 1);
  ASSERT_EQ(SurfaceHistoryList()[0].partCount, 1);
  // Restoring creates the surface again, which would normally start the recorded parts afresh, so
  // history is off for the whole backup and restore.
  SurfaceHistoryOff() = 1;
  ASSERT_EQ(BackupSurface(42), 1);
  ASSERT_EQ(RestoreSurface(42), 1);
  SurfaceHistoryOff() = 0;
  EXPECT_EQ(SurfaceHistoryList()[0].partCount, 1) << "the re-creation leaves the history alone";
  // A pending backup is freed with its slot (the leak check would catch it).
  ASSERT_EQ(BackupSurface(42), 1);
  EXPECT_EQ(FreeSurfaceSlot(42), 1);
}

// A surface that cannot be made again leaves the record with its backup in
// the slot, so a later restore still brings the pixels back.
TEST_F(SurfaceBackupTest, AFailedRestoreKeepsTheRecordAndItsBackup) {
  ASSERT_EQ(CreateSurfaceSlot(44, 3, 2, 0), 1);
  Number(44);
  SurfaceCell cells[] = {{1, 0, 2, 2, 0, 0}, {0, 0, 0, 0, 0, 0}};
  ASSERT_EQ(SetSurfaceCells(44, cells, 1), 1);
  ASSERT_EQ(BackupSurface(44), 1);
  SurfaceRecord* record = SurfaceSlot(44);
  // 4096 x 2^20 pixels pass the 2 GiB a surface may have: it cannot be made.
  record->width = 4096;
  record->height = 1 << 20;
  EXPECT_EQ(RestoreSurface(44), 0);
  // The same record must return to the slot, not a new one, since it holds the backup and the cell
  // table.
  ASSERT_EQ(SurfaceSlot(44), record) << "the record is put back";
  EXPECT_NE(record->systemHandle, nullptr) << "with its backup";
  ASSERT_NE(record->cells, nullptr);
  // The restore takes its size from the record, so the true size must be back before the second
  // try can match the saved pixels.
  record->width = 3;
  record->height = 2;
  ASSERT_EQ(RestoreSurface(44), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(44, x, y), 44u << 16 | uint32_t(y) << 8 | uint32_t(x));
  // The cell table has to survive the failed attempt as well as the successful one.
  EXPECT_EQ(SurfaceSlot(44)->cells[0].sourceX, 1);
}

}  // namespace
}  // namespace emaki
