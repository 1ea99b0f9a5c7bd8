// Clip rectangles, effect bindings, layer kinds, cells, copies, work words
// and the message-object adjustment.
#include "render/effect_param_slots.h"
#include "scene/clip_table.h"
#include "scene/object_commands.h"
#include "scene_script_fixture.h"
#include "script/command_table.h"
#include "text/text_line.h"

namespace emaki::test {
namespace {

using ObjectLinks = SceneScriptTest;

TEST_F(ObjectLinks, TheSameClipRectangleIsOneEntryAndTheScreenIsEntryZero) {
  RunScript("CMake 1\nCMake 2\nCMake 3\nCClip 1, 10, 20, 30, 40\nCClip 2, 10, 20, 30, 40\nCClip 3, 0, 0, 800, 600");
  // Entry 0 counts too, so two entries are the screen plus the one rectangle objects 1 and 2
  // share.
  EXPECT_EQ(ClipTable().count, 2);
  EXPECT_EQ(Object(1)[kClipIndex], 1);
  EXPECT_EQ(Object(2)[kClipIndex], 1);
  EXPECT_EQ(Object(3)[kClipIndex], 0);
  EXPECT_EQ(Object(1)[kChanged], 0);
  EXPECT_EQ(ClipTable().rects[1], (Rect{10, 20, 30, 40}));
}

TEST_F(ObjectLinks, TheSeventeenthDistinctRectangleIsRefused) {
  // These calls fill the entries after the screen's, so the table is full before the script runs.
  for (int i = 1; i < kClipTableSize; ++i) EXPECT_EQ(AddClipRect(-1, Rect{i, 0, 100, 100}), i);
  // The first rectangle equals the one the loop put in entry 1, so a full table can still serve
  // it. The second has x 99, which the loop never added, and finds no room.
  RunScript("CMake 1\nCClip 1, 1, 0, 100, 100\nCClip 1, 99, 0, 100, 100");
  EXPECT_EQ(Object(1)[kClipIndex], 1);  // kept from the first
  EXPECT_EQ(ClipTable().count, kClipTableSize);
  EXPECT_EQ(AddClipRect(1, Rect{98, 0, 100, 100}), -1);
}

TEST_F(ObjectLinks, CExtDrawBindsAndReleasesAParameterBlock) {
  // Without an operation the value is stored, 16 adds and 255 reads into a register: parameter 3
  // becomes 7, then 7 + 5 = 12, and register 50 receives 12.
  RunScript("CMake 4\nCExtDraw 4, 0\nCExtPrm 4, 3, 7\nCExtPrm 4, 3, 5, 16\nCExtPrm 4, 3, 50, 255");
  const ObjectRecord& o = Object(4);
  // The stored kind is one above the script's number, which leaves 0 to mean no effect.
  EXPECT_EQ(o[kEffectKind], 1);
  ASSERT_NE(o[kEffectSlotNumber], 0);
  EXPECT_EQ(EffectParamSlotAt(o[kEffectSlotNumber])->params[3], 12);
  EXPECT_EQ(Reg(50), 12);
  EXPECT_EQ(o[kChanged], 1);
  // The slot number is saved first because the release zeroes it in the object, and the block's
  // owner still has to be checked.
  const int slot = o[kEffectSlotNumber];
  RunScript("CExtDraw 4, -1");
  EXPECT_EQ(Object(4)[kEffectKind], 0);
  EXPECT_EQ(Object(4)[kEffectSlotNumber], 0);
  EXPECT_EQ(EffectParamSlotAt(slot)->owner, 0);
}

TEST_F(ObjectLinks, CExtPrmOutsideTheParametersOrWithoutABlockChangesNothing) {
  RunScript("CMake 4\nCExtDraw 4, 2\nCMake 5\nCExtPrm 5, 1, 9\nCExtPrm 5, 1, 60, 255");
  // Binding the effect marks the object as changed, so the flag is cleared to make a mark from the
  // refused writes visible.
  Object(4)[kChanged] = 0;
  RunScript("CExtPrm 4, 19, 9\nCExtPrm 4, -1, 9\nCExtPrm 4, 19, 61, 255");
  EXPECT_EQ(Object(4)[kChanged], 0);
  EXPECT_EQ(Object(5)[kChanged], 0);
  EXPECT_EQ(Reg(60), 0);
  EXPECT_EQ(Reg(61), 0);
}

TEST_F(ObjectLinks, CExtDrawOffForAMissingObjectSweepsOrphanBlocks) {
  RunScript("CMake 7\nCExtDraw 7, 1\nCErase 7\nCExtDraw 7, -1");
  // The object is gone and can no longer tell its slot number, so the first slots are checked
  // directly.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(EffectParamSlotAt(n)->owner, 0) << n;
}

TEST_F(ObjectLinks, COvlSetsTheLayerKind) {
  RunScript("CMake 1\nCMake 2\nCMake 3\nCOvl 1, 1, 0\nCOvl 2, 2, 1\nCOvl 3, 2, 1\nCOvl 3, 7, 2");
  // The layer kind is the mode plus one: mode 1 gives 2 and mode 2 gives 3.
  EXPECT_EQ(Object(1)[kLayerKind], 2);
  EXPECT_EQ(Object(2)[kLayerKind], 3);
  EXPECT_EQ(Object(2)[kLayerParent], 1);
  EXPECT_EQ(Object(3)[kLayerParent], 1);  // mode 7 changes nothing
}

// The script words and the layer words stay; the 34 listed words move.
TEST_F(ObjectLinks, CCopyCopiesTheDrawingFieldsOnly) {
  // Object 2 gets its own visibility and clip before the copy. Object 1 is hidden and unclipped,
  // so copying those words by mistake would show.
  RunScript(
      "CMake 1, 5, 1, 2, 3, 4, 50, 60, 7, 8\nCTone 1, 100\nCWrk 1, 2, 77\nCMake 2\nCShow 2, 1\nCClip 2, 1, 1, 2, 2\n"
      "CCopy 2, 1\nCCopyReg 100, 1");
  const ObjectRecord& a = Object(1);
  const ObjectRecord& b = Object(2);
  for (int w = 0; w <= kReservedWord22; ++w) EXPECT_EQ(b[w], a[w]) << w;
  for (int w = kToneLevel; w <= kReservedWord38; ++w) EXPECT_EQ(b[w], a[w]) << w;
  EXPECT_EQ(b[kVisible], 1);
  EXPECT_EQ(b[kChanged], 1);
  EXPECT_EQ(b[kClipIndex], 1);
  const int order[] = {kTargetSurface, kSourceSurface, kPosX,      kPositionScale, kSrcRectHeight,
                       kScaleZ,        kToneLevel,     kColourKey, kWorkWords + 2};
  // Offsets from register 100 at which the sampled words land. The last, register 130, holds work
  // word 2, set to 77 above.
  const int regs[] = {0, 3, 6, 10, 14, 19, 23, 27, 30};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Reg(100 + regs[i]), a[order[i]]) << regs[i];
  // The 34 words fill registers 100 to 133, so 134 is the first that must stay untouched.
  EXPECT_EQ(Reg(134), 0);
}

TEST_F(ObjectLinks, CCopyRegStopsAtTheLastRegister) {
  // All 34 words would need registers up to 5023. Word 3, the source surface, still fits.
  RunScript("CMake 1, 5\nCCopyReg 4990, 1");
  EXPECT_EQ(Reg(4993), 5);
}

TEST_F(ObjectLinks, WorkWordOperations) {
  struct Case {
    int32_t start;
    int op;
    int32_t value;
    int32_t want;
  };
  // Operations 19 and 20 are signed and truncate toward zero: 7 / -2 is -3, and -7 leaves -1.
  // Operation 35 divides unsigned, so -1 counts as 0xFFFFFFFF and halves to 0x7FFFFFFF. A product
  // keeps its low 32 bits, so 0x10000 squared gives 0. Dividing by zero leaves the word as it was.
  const Case cases[] = {
      {3, 17, 5, -2},
      {-1, 35, 2, 0x7FFFFFFF},
      {7, 19, -2, -3},
      {-7, 20, 2, -1},
      {6, 1, 9, 15},
      {15, 2, 6, 9},
      {12, 3, 10, 8},
      {12, 4, 10, 6},
      {5, 16, 6, 11},
      {5, 18, 6, 30},
      {0x10000, 34, 0x10000, 0},
      {9, 19, 0, 9},
      {9, 20, 0, 9},
      {9, 35, 0, 9},
      {1, 0, 42, 42},
  };
  for (const Case& c : cases) {
    ResetObjectTable();
    // Each case runs on a work word and on a local variable, which must agree. The command without
    // an operation stores the start value.
    RunScript("CMake 1\nCWrk 1, 3, " + std::to_string(c.start) + "\nCWrk 1, 3, " + std::to_string(c.value) + ", " +
              std::to_string(c.op) + "\nCLWrk 1, 63, " + std::to_string(c.start) + "\nCLWrk 1, 63, " +
              std::to_string(c.value) + ", " + std::to_string(c.op));
    EXPECT_EQ(Object(1)[kWorkWords + 3], c.want) << c.op;
    EXPECT_EQ(LocalVariables(1)[63], c.want) << c.op;
  }
}

TEST_F(ObjectLinks, WorkWordsOfTheRunningObjectAndReads) {
  // Object -1 is the running one, here the main context. Reading into a register is operation 255
  // for CWrk but 99 for CLWrk.
  RunScript("CWrk -1, 0, 11\nCWrk -1, 0, 20, 255\nCLWrk 9, 5, 4\nCLWrk 9, 5, 21, 99\nCWrk 1, 0, 5\nCWrk 1, 4, 5");
  EXPECT_EQ((*GetObject(kMainContextObject))[kWorkWords], 11);
  EXPECT_EQ(Reg(20), 11);
  EXPECT_EQ(LocalVariables(9)[5], 4);  // no record needed
  EXPECT_EQ(Reg(21), 4);
}

TEST_F(ObjectLinks, CAdjMsgDoublesAboutThePoint) {
  RunScript("CMake 1, 0, 10, 20, 100, 50\nCAdjMsg 1, 0, 0");
  const ObjectRecord& o = Object(1);
  EXPECT_EQ((Rect{o[kSrcRectX], o[kSrcRectY], o[kSrcRectWidth], o[kSrcRectHeight]}), (Rect{20, 40, 200, 100}));
  EXPECT_EQ(o[kChanged], 0);
  SmoothTextOff() = 1;
  RunScript("CMake 2, 0, 10, 20, 100, 50\nCAdjMsg 2, 4, 4");
  const ObjectRecord& p = Object(2);
  EXPECT_EQ((Rect{p[kSrcRectX], p[kSrcRectY], p[kSrcRectWidth], p[kSrcRectHeight]}), (Rect{10, 20, 200, 100}));
  // The flag outlives the script run, so it is put back for later tests.
  SmoothTextOff() = 0;
}

TEST_F(ObjectLinks, CellTablesAreBuiltByACalledBlockAndAppliedToObjects) {
  ASSERT_EQ(CreateSurfaceSlot(5, 64, 64, 0), 1);
  // CellTSet calls the labelled block, each CellI adds a cell, and the all-zero one ends the table
  // and returns to the line after CellTSet. The long Wait keeps the script from running on into
  // the block, where CellI would have no call to return from.
  RunScript(
      "CellTSet 5, \"cells\"\n@1 = 1\nCMake 1, 5\nCShow 1, 1\nCCell 1, 1\n@2 = 1\nWait 1000\n"
      ":cells\nCellI 0, 0, 16, 16, 8, 8\nCellI 16, 0, 16, 32, 1, 2\nCellI 0, 0, 0, 0, 0, 0");
  EXPECT_EQ(Reg(1), 1);
  EXPECT_EQ(Reg(2), 1);
  const SurfaceRecord* s = SurfaceSlot(5);
  ASSERT_NE(s->cells, nullptr);
  EXPECT_EQ(CountSurfaceCells(s->cells), 2);
  const ObjectRecord& o = Object(1);
  // Cell 1 is the second row, (16, 0, 16, 32, 1, 2): source x 16, height 32, origin y 2.
  EXPECT_EQ(o[kSrcRectX], 16);
  EXPECT_EQ(o[kSrcRectHeight], 32);
  EXPECT_EQ(o[kOriginY], 2);
  EXPECT_EQ(o[kChanged], 1);
  EXPECT_EQ(ApplySurfaceCell(1, 2, -1), 0);  // past the end marker
  EXPECT_EQ(ApplySurfaceCell(1, -1, -1), 0);
}

TEST_F(ObjectLinks, AnEndCellAloneGivesATableOfOnlyTheEnd) {
  ASSERT_EQ(CreateSurfaceSlot(5, 8, 8, 0), 1);
  RunScript("CellTSet 5, \"cells\"\n@1 = 1\nWait 1000\n:cells\nCellI 0, 0, 0, 0, 0, 0");
  EXPECT_EQ(Reg(1), 1);
  // An empty table is still a table; only CellTReset brings the pointer back to null.
  ASSERT_NE(SurfaceSlot(5)->cells, nullptr);
  EXPECT_EQ(CountSurfaceCells(SurfaceSlot(5)->cells), 0);
  RunScript("CellTReset 5");
  EXPECT_EQ(SurfaceSlot(5)->cells, nullptr);
}

TEST_F(ObjectLinks, CCellAAppliesThenWaits) {
  ASSERT_EQ(CreateSurfaceSlot(5, 64, 64, 0), 1);
  // The zeroed last element is the end marker.
  SurfaceCell cells[] = {{0, 0, 8, 8, 0, 0}, {8, 0, 8, 8, 4, 4}, {}};
  ASSERT_EQ(SetSurfaceCells(5, cells, 1), 1);
  RunScript("CMake 1, 5\nCCellA 1, 1, 2\n@1 = 1");
  EXPECT_EQ(Object(1)[kSrcRectX], 8);
  EXPECT_EQ(Object(1)[kChanged], 0);  // hidden
  // The cell is applied at once, but the next command waits for the two ticks given as the last
  // argument.
  EXPECT_EQ(Reg(1), 0);
  runner().RunTicks(2);
  EXPECT_EQ(Reg(1), 1);
}

TEST_F(ObjectLinks, CellIWithoutACallReportsTheEmptyStack) {
  ASSERT_EQ(CreateSurfaceSlot(5, 8, 8, 0), 1);
  RunScript("CellI 0, 0, 0, 0, 0, 0\n@1 = 1");
  // The end cell tries to return with no call in progress, so the script stops before this
  // assignment.
  EXPECT_EQ(Reg(1), 0);
  ASSERT_EQ(runner().boxes.size(), 1u);
  EXPECT_EQ(runner().boxes[0], "Call stack under.\n");
}

}  // namespace
}  // namespace emaki::test
