// The object commands as scripts use them: creation, placement, source
// rectangles, visibility and appearance, with their changed marks.
#include "scene_script_fixture.h"
#include "script/command_table.h"
#include "script/interpreter.h"

namespace emaki::test {
namespace {

using ObjectCommands = SceneScriptTest;

TEST_F(ObjectCommands, CMakeWithOnlyTheObjectGivesAHiddenUnmarkedOpaqueRecord) {
  RunScript("CMake 3");
  const ObjectRecord& o = Object(3);
  EXPECT_EQ(o[kSourceSurface], 0);
  // Operands left out count as 0 for the source rectangle, position and priority; the words
  // checked below start from values of their own.
  for (int w : {kSrcRectX, kSrcRectY, kSrcRectWidth, kSrcRectHeight, kPosX, kPosY, kPosZ, kDrawPriority})
    EXPECT_EQ(o[w], 0) << w;
  EXPECT_EQ(o[kAlpha], 256);
  EXPECT_EQ(o[kVisible], 0);
  EXPECT_EQ(o[kChanged], 0);
  EXPECT_EQ(o[kTargetSurface], 1001);
  EXPECT_EQ(o[kGroupMaskA], -1);
  EXPECT_EQ(o[kDrawFlags], 0x10003);
  EXPECT_EQ(o[kColourKey], 0xFFFFFF);
  EXPECT_EQ(o[kToneLevel], 255);
  // Scales are floats kept as bits in the record's integer words, so they have to be read through
  // AsFloat. Compared as an integer, 1.0 would not be 1.
  EXPECT_EQ(AsFloat(o[kPositionScale]), 1.0f);
  EXPECT_EQ(AsFloat(o[kScaleX]), 1.0f);
}

TEST_F(ObjectCommands, CMakeFillsEveryOperandAndCMakeZLeavesThePriority) {
  // CMake takes the priority as its tenth operand. CMakeZ stops at z, the ninth, and so its
  // priority stays 0.
  RunScript("CMake 1, 7, 10, 20, 30, 40, 50, 60, 70, 80\nCMakeZ 2, 7, 10, 20, 30, 40, 50, 60, 70");
  const int expected[] = {7, 10, 20, 30, 40, 50, 60, 70};
  const int words[] = {kSourceSurface, kSrcRectX, kSrcRectY, kSrcRectWidth, kSrcRectHeight, kPosX, kPosY, kPosZ};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(Object(1)[words[i]], expected[i]) << i;
    EXPECT_EQ(Object(2)[words[i]], expected[i]) << i;
  }
  EXPECT_EQ(Object(1)[kDrawPriority], 80);
  EXPECT_EQ(Object(2)[kDrawPriority], 0);
}

// The main context is the interpreter's own record.
TEST_F(ObjectCommands, CMakeAndCEraseRefuseTheMainContext) {
  // Had CMake worked on 1500, the source surface would be 5. The last assignment shows that
  // neither refused command ends the script.
  RunScript("@1 = 1\nCMake 1500, 5\nCErase 1500\n@2 = 2");
  ASSERT_NE(GetObject(kMainContextObject), nullptr);
  EXPECT_EQ((*GetObject(kMainContextObject))[kSourceSurface], 0);
  EXPECT_EQ(Reg(2), 2);
}

TEST_F(ObjectCommands, CPosMarksOnlyVisibleObjectsAndOnlyOnChange) {
  RunScript("CMake 1\nCShow 1, 1\nCPos 1, 10, 20, 30, 40");
  ObjectRecord& o = Object(1);
  EXPECT_EQ(o[kChanged], 1);
  EXPECT_EQ(o[kPosX], 10);
  EXPECT_EQ(o[kDrawPriority], 40);
  // The mark is cleared by hand, so the next check sees just what the second script sets.
  o[kChanged] = 0;
  RunScript("CPos 1, 10, 20, 30, 40\nCPos 1, 10, 20, 30, 40, 1, 1\nCMake 2\nCPos 2, 5, 6\n");
  EXPECT_EQ(Object(1)[kChanged], 0);  // same values, and 1/1 is the factor it has
  EXPECT_EQ(Object(2)[kPosX], 5);
  EXPECT_EQ(Object(2)[kPosY], 6);
  EXPECT_EQ(Object(2)[kChanged], 0);  // hidden
}

TEST_F(ObjectCommands, CPosTakesTheFactorFromNumeratorAndDenominator) {
  // 1 over 2 stores 0.5. A denominator of 0 is not divided by, and the factor keeps its 1.0.
  RunScript("CMake 1\nCPos 1, 0, 0, 0, 0, 1, 2\nCMake 2\nCPos 2, 0, 0, 0, 0, 3, 0");
  EXPECT_EQ(AsFloat(Object(1)[kPositionScale]), 0.5f);
  EXPECT_EQ(AsFloat(Object(2)[kPositionScale]), 1.0f);
}

TEST_F(ObjectCommands, CPosMSetsThenAdds) {
  struct Case {
    int mask;
    int x, y, z, p;
    int wantX, wantY, wantZ, wantP;
  };
  // Mask bits 0 to 3 set x, y, z and priority, and bits 4 to 7 add to them. With 0x11 an x of 100
  // is first set to 5 and then raised by 5 to 10; adding first would end at 5.
  const Case cases[] = {
      {0x11, 5, 0, 0, 0, 10, 100, 0, 0},  // set and add: twice the value
      {0x10, 5, 0, 0, 0, 105, 100, 0, 0}, {0x22, 0, 7, 0, 0, 100, 14, 0, 0},  {0x0C, 0, 0, 3, 4, 100, 100, 3, 4},
      {0xC0, 0, 0, 3, 4, 100, 100, 3, 4}, {0x00, 9, 9, 9, 9, 100, 100, 0, 0},
  };
  for (const Case& c : cases) {
    // Each case needs a new record with x and y at 100 and z and priority at 0, since the adding
    // bits build on what is there.
    ResetObjectTable();
    RunScript("CMake 1, 0, 0, 0, 0, 0, 100, 100\nCPosM 1, " + std::to_string(c.mask) + ", " + std::to_string(c.x) +
              ", " + std::to_string(c.y) + ", " + std::to_string(c.z) + ", " + std::to_string(c.p));
    const ObjectRecord& o = Object(1);
    EXPECT_EQ(o[kPosX], c.wantX) << c.mask;
    EXPECT_EQ(o[kPosY], c.wantY) << c.mask;
    EXPECT_EQ(o[kPosZ], c.wantZ) << c.mask;
    EXPECT_EQ(o[kDrawPriority], c.wantP) << c.mask;
  }
}

TEST_F(ObjectCommands, CPosMMarksAVisibleObjectEvenWithoutAChange) {
  // Object 2 is shown and then hidden again, so the mark depends on its present visibility and not
  // on whether it was ever shown.
  RunScript("CMake 1\nCShow 1, 1\nCMake 2\nCShow 2, 1\nCShow 2, 0");
  Object(1)[kChanged] = 0;
  Object(2)[kChanged] = 0;
  // Mask 0 writes no field, yet the visible object is marked. CPos differs: it leaves the mark
  // alone when nothing changes.
  RunScript("CPosM 1, 0\nCPosM 2, 0\n");
  EXPECT_EQ(Object(1)[kChanged], 1);
  EXPECT_EQ(Object(2)[kChanged], 0);
}

TEST_F(ObjectCommands, CSrcWithWidthZeroKeepsTheSize) {
  // A width of 0 keeps the height as well, so the 20 given here is ignored. The object is still
  // hidden, and CSrc marks it all the same.
  RunScript("CMake 1, 0, 1, 2, 30, 40\nCSrc 1, 5, 6, 0, 20");
  const ObjectRecord& o = Object(1);
  EXPECT_EQ(o[kSrcRectX], 5);
  EXPECT_EQ(o[kSrcRectY], 6);
  EXPECT_EQ(o[kSrcRectWidth], 30);
  EXPECT_EQ(o[kSrcRectHeight], 40);
  EXPECT_EQ(o[kChanged], 1);
}

TEST_F(ObjectCommands, CSrcCKeepsFieldsGivenAsTheKeepValue) {
  // The keep value is the smallest 32-bit integer, and it works for each field by itself, so 0
  // stays usable as a real coordinate or size. CSrc instead keeps both sizes on a width of 0.
  RunScript("CMake 1, 0, 1, 2, 3, 4\nCSrcC 1, -2147483648, 20, -2147483648, 40, 50, -2147483648");
  const ObjectRecord& o = Object(1);
  EXPECT_EQ(o[kSrcRectX], 1);
  EXPECT_EQ(o[kSrcRectY], 20);
  EXPECT_EQ(o[kSrcRectWidth], 3);
  EXPECT_EQ(o[kSrcRectHeight], 40);
  EXPECT_EQ(o[kOriginX], 50);
  EXPECT_EQ(o[kOriginY], 0);
}

TEST_F(ObjectCommands, SurfaceAndGroupCommands) {
  RunScript("CMake 1\nCDrawSurf 1, 997\nCSurf 1, 5\nCGroup 1, 6, 9\nChangeZ 1, 4");
  const ObjectRecord& o = Object(1);
  EXPECT_EQ(o[kTargetSurface], 997);
  EXPECT_EQ(o[kSourceSurface], 5);
  EXPECT_EQ(o[kGroupMaskA], 6);
  EXPECT_EQ(o[kGroupMaskB], 9);
  EXPECT_EQ(o[kPosZ], 4);
}

TEST_F(ObjectCommands, CMoveWithOneOperandMovesNothing) {
  RunScript("CMake 1, 0, 0, 0, 0, 0, 10, 20\nCShow 1, 1");
  Object(1)[kChanged] = 0;
  // The missing dx and dy count as 0, and a move by nothing leaves even a visible object unmarked.
  RunScript("CMove 1\n");
  EXPECT_EQ(Object(1)[kPosX], 10);
  EXPECT_EQ(Object(1)[kChanged], 0);
}

// CMove's handler reads the object, dx and dy; the command table lists one
// operand, so the project's compiler stops at the object and the handler is
// given all three here, as a compiled file may give them.
void RunCMove(int32_t object, int32_t dx, int32_t dy) {
  // This has to be CMove's row in the command table. If rows are added before it, the number must
  // follow, or another command's handler would run.
  constexpr int kCMoveRow = 184;
  ValueStack stack;
  // The operands go on the stack in script order, object first. Taking stack.depth of them hands
  // the handler all three, whatever count the table lists.
  for (const int32_t v : {object, dx, dy}) stack.Push(Instruction{0, 0, kTagInt, v, nullptr});
  Instruction command{};
  command.index = kCMoveRow;
  OperandCursor cursor = TakeOperands(stack, command, stack.depth);
  RunHandlerOf(kCMoveRow)(&cursor);
}

// A relative move wraps as the 32-bit words the position is; within the
// range it adds as it always did.
TEST_F(ObjectCommands, CMoveWrapsAsThe32BitPositionWords) {
  // Signed overflow is undefined in C++, so the wrapped ends are written out as constants.
  // INT32_MAX twice is 2^32 - 2, which reads as -2, and INT32_MIN twice is -2^32, which reads as
  // 0.
  const struct {
    int32_t x, y, dx, dy, endX, endY;
  } cases[] = {
      {10, 20, 5, -30, 15, -10},
      {INT32_MAX, INT32_MIN, 1, -1, INT32_MIN, INT32_MAX},
      {INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, -2, 0},
      {-5, 5, INT32_MIN, INT32_MAX, INT32_MAX - 4, INT32_MIN + 4},
  };
  RunScript("CMake 1");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " + " << c.dx);
    // The start position is written straight into the record, so the cases can share one object
    // and do not depend on each other.
    Object(1)[kPosX] = c.x;
    Object(1)[kPosY] = c.y;
    RunCMove(1, c.dx, c.dy);
    EXPECT_EQ(Object(1)[kPosX], c.endX);
    EXPECT_EQ(Object(1)[kPosY], c.endY);
  }
}

TEST_F(ObjectCommands, CShowGroupSelectsByMaskAndPopsWhatWasPushed) {
  // The first operand picks the mask to test: 0 the first group mask, 1 the second. Object 1
  // shares bit 1 in the first and object 3 shares bit 4 in the second, while object 2 matches
  // neither call and stays hidden.
  RunScript(
      "CMake 1\nCGroup 1, 1, 0\nCMake 2\nCGroup 2, 2, 0\nCMake 3\nCGroup 3, 0, 4\n"
      "CShowGroup 0, 1, 1, 0\nCShowGroup 1, 4, 1, 0");
  EXPECT_EQ(Object(1)[kVisible], 1);
  EXPECT_EQ(Object(2)[kVisible], 0);
  EXPECT_EQ(Object(3)[kVisible], 1);
}

TEST_F(ObjectCommands, CShowGroupPopOnAnEmptyStackKeepsVisible) {
  // A value of -1 asks for a pop. With nothing saved the object stays as it is, and the depth does
  // not go below 0.
  RunScript("CMake 1\nCShow 1, 1\nCShowGroup 2, 0, -1, 0");
  EXPECT_EQ(Object(1)[kVisible], 1);
  EXPECT_EQ(Object(1)[kVisibilityStack], 0);
}

// Pushes save 1, 0, 1 and drop the fourth; pops give them back in reverse.
TEST_F(ObjectCommands, CShowGroupKeepsThreeSavedValues) {
  RunScript(
      "CMake 1\nCShow 1, 1\nCShowGroup 2, 0, 0, 1\nCShowGroup 2, 0, 1, 1\nCShowGroup 2, 0, 0, 1\n"
      "CShowGroup 2, 0, 1, 1");
  // The word at kVisibilityStack is the number of saved values, and the three words after it hold
  // them, oldest first. The fourth push finds them full and leaves both count and values as they
  // are.
  ObjectRecord& o = Object(1);
  EXPECT_EQ(o[kVisibilityStack], 3);
  EXPECT_EQ(o[kVisibilityStack + 1], 1);
  EXPECT_EQ(o[kVisibilityStack + 2], 0);
  EXPECT_EQ(o[kVisibilityStack + 3], 1);
  // The three pops bring back 1, then 0, then 1, so the object ends with the visibility it had
  // before the first push.
  RunScript("CShowGroup 2, 0, -1, 0\n@1 = 0\nCShowGroup 2, 0, -1, 0\n@2 = 0\nCShowGroup 2, 0, -1, 0\n@3 = 0\n");
  EXPECT_EQ(o[kVisibilityStack], 0);
  EXPECT_EQ(o[kVisible], 1);
}

TEST_F(ObjectCommands, AppearanceValues) {
  struct Case {
    std::string command;
    int word;
    int32_t want;
  };
  // CTone values from 256 up tone towards white with level 511 - value, so 300 gives 211 and 511
  // gives 0, while 0 gives black. CDrawMode's last operand picks the operation on 0x10003: 1 sets
  // bits, 2 clears them, 3 keeps just those given, and 7 changes nothing. CAlphaM with mode 5
  // leaves alpha and blend mode as made.
  const Case cases[] = {
      {"CTone 1, 300", kToneLevel, 211},
      {"CTone 1, 300", kToneColour, 0xFFFFFF},
      {"CTone 1, 256", kToneLevel, 255},
      {"CTone 1, 0", kToneColour, 0},
      {"CTone 1, 511", kToneLevel, 0},
      {"CToneC 1, 255, 40", kToneColour, 255},
      {"CToneC 1, 255, 40", kToneLevel, 40},
      {"CAlpha 1, 128", kAlpha, 128},
      {"CAlpha 1, 128", kBlendMode, 1},
      {"CAlphaM 1, 100, 5", kAlpha, 256},
      {"CAlphaM 1, 100, 5", kBlendMode, 0},
      {"CAlphaM 1, 100, 3", kBlendMode, 3},
      {"CAlphaM 1, 100, 2", kAlpha, 100},
      {"CCKey 1, 255", kColourKey, 255},
      {"CDrawMode 1, 8, 1", kDrawFlags, 0x1000B},
      {"CDrawMode 1, 2, 2", kDrawFlags, 0x10001},
      {"CDrawMode 1, 1, 3", kDrawFlags, 1},
      {"CDrawMode 1, 5", kDrawFlags, 5},
      {"CDrawMode 1, 5, 7", kDrawFlags, 0x10003},
  };
  for (const Case& c : cases) {
    // The draw mode cases combine with the flags of a new object, so no case may inherit a record
    // from the one before.
    ResetObjectTable();
    RunScript("CMake 1\n" + c.command);
    EXPECT_EQ(Object(1)[c.word], c.want) << c.command;
  }
}

TEST_F(ObjectCommands, MarksOfTheAppearanceCommands) {
  struct Case {
    std::string command;
    bool visible;
    int marked;
  };
  // Tone, alpha and scale commands mark even a hidden object. CDrawMode marks just a visible one,
  // also for an operation such as 9, and the colour key and group commands do not mark a visible
  // one.
  const Case cases[] = {
      {"CTone 1, 100", false, 1},  {"CAlpha 1, 1", false, 1},      {"CReduct 1, 65536", false, 1},
      {"CCKey 1, 0", true, 0},     {"CDrawMode 1, 0, 9", true, 1}, {"CDrawMode 1, 0", false, 0},
      {"CGroup 1, 1, 1", true, 0}, {"ChangeZ 1, 3", true, 0},      {"CRedraw 1", true, 0},
      {"CUpdate 1", false, 1},     {"CMove 1", true, 0},           {"CRotate 1, 2, 3", true, 0},
  };
  for (const Case& c : cases) {
    ResetObjectTable();
    RunScript(std::string("CMake 1\n") + (c.visible ? "CShow 1, 1\n" : ""));
    // The mark is cleared after the set-up script, so the value checked comes from the command
    // under test.
    Object(1)[kChanged] = 0;
    RunScript(c.command + "\n");
    EXPECT_EQ(Object(1)[kChanged], c.marked) << c.command;
  }
}

TEST_F(ObjectCommands, CDrawModeReadsTheFlagsIntoARegister) {
  // With 255 as the last operand the second one is a register number, so the flags go to register
  // 40 and are not changed.
  RunScript("CMake 1\nCDrawMode 1, 40, 255");
  EXPECT_EQ(Reg(40), 0x10003);
}

TEST_F(ObjectCommands, ScalesFromFixedPointAndDenominators) {
  // Without a denominator a scale is 16.16 fixed point, so 131072 is 2.0. With one it is a plain
  // quotient: 9 / 12 gives 0.75. Object 5 first gets 2 / 65536 on its axes, and the next command
  // then replaces x alone.
  RunScript(
      "CMake 1\nCReduct 1, 131072\nCMake 2\nCReduct 2, 1, 4\nCMake 3\nCReductXY 3, 65536, 32768, 16384\n"
      "CMake 4\nCReductXY 4, 3, 6, 9, 12\nCMake 5\nCReduct 5, 2\nCReductXY 5, 65536\nCMake 6\nCReduct 6, 5, 0");
  EXPECT_EQ(AsFloat(Object(1)[kScaleX]), 2.0f);
  EXPECT_EQ(AsFloat(Object(1)[kScaleZ]), 2.0f);
  EXPECT_EQ(AsFloat(Object(2)[kScaleY]), 0.25f);
  EXPECT_EQ(AsFloat(Object(3)[kScaleY]), 0.5f);
  EXPECT_EQ(AsFloat(Object(3)[kScaleZ]), 0.25f);
  EXPECT_EQ(AsFloat(Object(4)[kScaleZ]), 0.75f);
  // The presets of y and z are the current scales in 16.16.
  EXPECT_EQ(AsFloat(Object(5)[kScaleX]), 1.0f);
  EXPECT_FLOAT_EQ(AsFloat(Object(5)[kScaleY]), 2.0f / 65536.0f);
  EXPECT_EQ(AsFloat(Object(6)[kScaleX]), 1.0f);  // a zero denominator changes nothing
}

TEST_F(ObjectCommands, CSrcAChangesAtOnceAndContinuesTwoTicksLater) {
  // The 2 is the number of ticks to wait, not the length of a gradual move: the rectangle has its
  // final values at once, and just the assignment after the command is held back.
  RunScript("CMake 1, 0, 0, 0, 10, 10\n@1 = 1\nCSrcA 1, 2, 5, 6, 7, 8\n@2 = 1", 1);
  EXPECT_EQ(Object(1)[kSrcRectX], 5);
  EXPECT_EQ(Object(1)[kSrcRectWidth], 7);
  EXPECT_EQ(Reg(2), 0);
  runner().Tick();
  EXPECT_EQ(Reg(2), 0);
  runner().Tick();
  EXPECT_EQ(Reg(2), 1);
  EXPECT_EQ(Object(1)[kSrcRectX], 5);
}

TEST_F(ObjectCommands, CSrcAWithNegativeFramesCancelsAWait) {
  RunScript("CMake 1\nCSrcA 1, 0, 1, 2, 3, 4\n@1 = 1");
  EXPECT_EQ(Reg(1), 1);  // frames 0 completes at once
  // The counter is set by hand to look like a wait in progress. The negative frame count must
  // clear it and let the script run on, so that the next CSrcA can start its own wait.
  Object(1)[kWaitCounter] = 500;
  RunScript("CSrcA 1, -1, 9, 9, 9, 9\n@2 = 1\nCSrcA 1, 1, 9, 9, 9, 9\n@3 = 1\n");
  EXPECT_EQ(Reg(2), 1);
  EXPECT_EQ(Object(1)[kSrcRectX], 9);  // the counter was 0 for the second command
  // The second command waits one frame, so the assignment after it has not run yet.
  EXPECT_EQ(Reg(3), 0);
}

TEST_F(ObjectCommands, CSrcACWaitsWithTheOriginChange) {
  RunScript("CMake 1\nCSrcAC 1, 1, 1, 2, 3, 4, 5, 6\n@1 = 1");
  EXPECT_EQ(Object(1)[kOriginY], 6);
  EXPECT_EQ(Reg(1), 0);
  runner().Tick();
  EXPECT_EQ(Reg(1), 1);
}

TEST_F(ObjectCommands, CEraseInsideAnObjectsThreadEndsIt) {
  // The first Wait keeps the main script from running on into the label, where it would erase the
  // objects itself. The thread belongs to object 10, and its CErase without an operand removes
  // object 11 as well as its own.
  RunScript("CMake 10\nCMake 11\nCAnime 10, \"t\"\nWait 1000\n:t\n@5 = 1\nCErase\n@6 = 1\nWait 1000");
  runner().Tick();
  EXPECT_EQ(Reg(5), 1);
  // The thread ends at the CErase, so the assignment behind it is never reached.
  EXPECT_EQ(Reg(6), 0);
  EXPECT_EQ(GetObject(10), nullptr);
  EXPECT_EQ(GetObject(11), nullptr);
  EXPECT_NE(GetObject(kMainContextObject), nullptr);
  EXPECT_EQ(Threads().count, 0);
}

TEST_F(ObjectCommands, CEraseOfOneObjectKeepsTheOthers) {
  RunScript("CMake 1\nCMake 2\nCErase 1\n@1 = 1");
  EXPECT_EQ(GetObject(1), nullptr);
  EXPECT_NE(GetObject(2), nullptr);
  EXPECT_EQ(Reg(1), 1);
}

TEST_F(ObjectCommands, ReplayGateStopsTheCommandsForTheReplayedObject) {
  // The gate needs both the mode flag and the replayed object, here the main context that runs the
  // script. CMake is then skipped, while plain assignments still run.
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  RunScript("CMake 1\n@1 = 1");
  EXPECT_EQ(GetObject(1), nullptr);
  EXPECT_EQ(Reg(1), 1);
  ScriptRun().runModeFlags = 0;
}

}  // namespace
}  // namespace emaki::test
