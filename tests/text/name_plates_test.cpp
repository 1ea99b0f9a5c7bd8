// Faces and name plates: the plate of \Face(, the page plate at a new line
// and at an erase, \FaceConv(, the face-mode bits, fit and centre, and
// \Face( while a past page is replayed.
#include <gtest/gtest.h>

#include <string>

#include "message_test_util.h"
#include "script/interpreter.h"
#include "text/message_text.h"

namespace emaki {
namespace {

using test::MessageTest;

constexpr int kFaceObject = 7;
constexpr int kFaceSheet = 20;

// Character 1: flags (plate and name slot), colour 2 red for page plates,
// "AB" with the reading "xyz".
std::string Character1(int flags) {
  return "VoiceChrSet 1, 0, " + std::to_string(flags) +
         ", -1, -1, 2, -1, \"AB\", \"xyz\", \"\", \"\", \"\", \"\", \"\", \"\"\n";
}

class NamePlateTest : public MessageTest {
 protected:
  // Layouts that change none of the window's fonts, sizes and colours.
  void UseNeutralLayouts() {
    for (bool withFace : {false, true}) {
      MessageWindow& w = Window();
      w.Layout(withFace, kLayoutFont) = -100;
      w.Layout(withFace, kLayoutRubyFont) = -100;
      for (int i = 0; i < 4; ++i) w.Layout(withFace, kLayoutSizes + i) = w.Layout(withFace, kLayoutRubySizes + i) = -1;
      w.Layout(withFace, kLayoutTextColour) = w.Layout(withFace, kLayoutRubyColour) = 1;
    }
  }
  // A 256 x 256 face sheet already loaded for character 1 in both layouts,
  // and a plate at (100, 40), 200 x 40, red in font 18 of pitch 24.
  void UseFaceLayouts(int32_t plateFlags) {
    UseNeutralLayouts();
    AllocObject(kFaceObject);
    CreateSurfaceSlot(kFaceSheet, 256, 256, 0);
    for (bool withFace : {false, true}) {
      MessageWindow& w = Window();
      w.Layout(withFace, kLayoutFaceSheet) = kFaceSheet;
      w.Layout(withFace, kLayoutFaceObject) = kFaceObject;
      w.Layout(withFace, kLayoutCellWidth) = 64;
      w.Layout(withFace, kLayoutCellHeight) = 64;
      w.Layout(withFace, kLayoutCellsPerRow) = 4;
      w.Layout(withFace, kLayoutLoadedCharacter) = withFace ? 1 : 0;
      w.Layout(withFace, kLayoutPlateFlags) = plateFlags;
      w.Layout(withFace, kLayoutPlateX) = 100;
      w.Layout(withFace, kLayoutPlateY) = 40;
      w.Layout(withFace, kLayoutPlateWidth) = 200;
      w.Layout(withFace, kLayoutPlateHeight) = 40;
      w.Layout(withFace, kLayoutPlateColour) = 2;
      w.Layout(withFace, kLayoutPlateFont) = 18;
      w.Layout(withFace, kLayoutPlateSizes + static_cast<int>(kPitch)) = 24;
      w.Layout(withFace, kLayoutPlateSizes + static_cast<int>(kLineHeight)) = 24;
    }
  }
  // Starts the script and stops after its first tick (the set-up), so the
  // test can change the window before the body runs.
  bool StartAfterSetUp(const std::string& body) {
    if (!Start("Wait 1\n" + body)) return false;
    runner.Tick();
    return true;
  }
  // Page plates draw with the sizes of the layout without face.
  void UsePlateSizes() {
    UseNeutralLayouts();
    Window().Layout(false, kLayoutPlateSizes + static_cast<int>(kPitch)) = 24;
    Window().Layout(false, kLayoutPlateSizes + static_cast<int>(kLineHeight)) = 24;
  }
  int RedIn(int left, int top, int right, int bottom) { return InkIn(test::kRed, left, top, right, bottom); }
};

TEST_F(NamePlateTest, PagePlateAtANewLineLeavesThePenAtTheIndent) {
  MessagePage().pageStartFlags = 1;
  FaceModeWord(0) = 0x20000;
  // Record 1: y offset 30, slot 0, the character's colour 2, indent 11,
  // line advance 28.
  ASSERT_TRUE(StartAfterSetUp(Character1(0) + "{5 \\FaceConv(1, 0, 30, 0, -1, 11, 28)\\Face(1, 0)\\n}"));
  UsePlateSizes();
  runner.RunTicks(2);
  EXPECT_EQ(MessagePage().pageStartFlags & 0x62, 0x62);
  // The line after the plate: the line start plus the indent, the line
  // advance below the new line; the plate's y offset moved only the plate.
  EXPECT_EQ(Window().penX, 11);
  EXPECT_EQ(Window().penY, 24 + 28);
  EXPECT_GT(RedIn(0, 54, 24, 78), 20);
  EXPECT_EQ(RedIn(0, 0, 400, 54), 0);
}

TEST_F(NamePlateTest, PagePlateAtAnEraseIndentsEveryLine) {
  MessagePage().pageStartFlags = 1;
  FaceModeWord(0) = 0x10000;
  ASSERT_TRUE(StartAfterSetUp(Character1(0) + "{5 \\FaceConv(1, 4, 30, 0, -1, 11, 28)\\Face(1, 0)\\e\\n}"));
  UsePlateSizes();
  runner.RunTicks(2);
  EXPECT_EQ(Window().lineStartX, 11);
  // The erase put the pen below the plate at the indent; \n goes on from
  // there (one line of 24).
  EXPECT_EQ(Window().penX, 11);
  EXPECT_EQ(Window().penY, 28 + 24);
  EXPECT_GT(RedIn(4, 30, 28, 54), 20);
  EXPECT_EQ(RedIn(0, 0, 400, 30), 0);
}

TEST_F(NamePlateTest, FaceModeBitsDecideWherePagePlatesAppear) {
  struct Case {
    const char* why;
    int32_t faceMode;
    bool atNewLine;  // the plate comes at \n (else at \e)
    bool drawn;
  };
  const Case cases[] = {
      {"new line allowed", 0x20000, true, true},
      {"erase allowed", 0x10000, false, true},
      {"new line bit, at an erase", 0x20000, false, false},
      {"erase bit, at a new line", 0x10000, true, false},
      {"no plate overrides", 0x820000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    MessagePage().pageStartFlags = 1;
    FaceModeWord(0) = c.faceMode;
    ASSERT_TRUE(StartAfterSetUp(Character1(0) + "{5 \\FaceConv(1, 0, 30, 0, -1, 11, 28)\\Face(1, 0)" +
                                (c.atNewLine ? "\\n" : "\\e") + "}"));
    UsePlateSizes();
    runner.RunTicks(2);
    EXPECT_EQ(RedIn(0, 0, 400, 200) > 0, c.drawn);
    EXPECT_EQ((MessagePage().pageStartFlags & 0x40) != 0, c.drawn);
    FaceModeWord(0) = 0;
    TearDown();
  }
}

// The page plate tests the name pair that the record's name slot names: the
// pair it draws. Character 0 (face number n as the character) keeps pair 0.
TEST_F(NamePlateTest, PagePlateTestsThePairOfTheRecordsNameSlot) {
  struct Case {
    const char* why;
    int character, face, nameSlot;
    bool drawn;
  };
  const Case cases[] = {
      {"character 9, slot 0", 9, 0, 0, true},
      {"character 2, slot 0, its pair 1 empty", 2, 0, 0, true},
      {"character 2, slot 2 names the empty pair 1", 2, 0, 2, false},
      {"character 0, face 3 as the character", 0, 3, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    MessagePage().pageStartFlags = 1;
    FaceModeWord(0) = 0x20000;
    const int who = c.character != 0 ? c.character : c.face;
    ASSERT_TRUE(StartAfterSetUp("VoiceChrSet " + std::to_string(who) +
                                ", 0, 0, -1, -1, 2, -1, \"AB\", \"xyz\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
                                "{5 \\FaceConv(1, 0, 30, " +
                                std::to_string(c.nameSlot) + ", -1, 11, 28)\\Face(" + std::to_string(c.character) +
                                ", " + std::to_string(c.face) + ")\\n}"));
    UsePlateSizes();
    runner.RunTicks(2);
    EXPECT_EQ(RedIn(0, 0, 400, 200) > 0, c.drawn);
    EXPECT_EQ((MessagePage().pageStartFlags & 0x40) != 0, true);
    FaceModeWord(0) = 0;
    TearDown();
  }
}

TEST_F(NamePlateTest, FacePlateKeepsTheWindowsRubyFont) {
  // Slot 1: the reading "xyz" above the name, in the window's ruby font 6
  // (12 pixels), not the plate's font 18.
  ASSERT_TRUE(StartAfterSetUp(Character1(0x81) + "{5 \\Face(1, 0)}"));
  UseFaceLayouts(0x80);
  const int32_t rubyFont = Window().rubyFont;
  runner.RunTicks(2);
  DefaultMetrics m{};
  ASSERT_TRUE(DefaultFontMetrics(6, &m));
  EXPECT_GT(RedIn(100, 40, 300, 64), 20) << "the name";
  EXPECT_GT(RedIn(100, 40 - m.lineHeight, 300, 40), 5) << "the reading";
  EXPECT_EQ(RedIn(0, 0, 400, 40 - m.lineHeight), 0) << "nothing above the reading";
  EXPECT_EQ(Window().rubyFont, rubyFont);
  EXPECT_EQ(Window().penX, 0);  // the plate leaves the pen
}

TEST_F(NamePlateTest, FitAndCentreModesPlaceTheName) {
  struct Case {
    const char* why;
    int32_t plateFlags;
    int left, right;  // where the name's ink lies
  };
  // "AB": two half-width units of 12 under a 200-wide plate at 100.
  const Case cases[] = {
      {"plain: at the plate's left", 0x80, 100, 124},
      // Centre: both offsets grow by (200 - 24) / 2 = 88.
      {"centred", 0xC0, 188, 212},
      // Fit takes the name as the plate's width (24 < 2 * ((200 + 36) / 5)),
      // so centring has nothing left to add.
      {"centred and fitted", 0xE0, 100, 124},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    ASSERT_TRUE(StartAfterSetUp(Character1(0x80) + "{5 \\Face(1, 0)}"));
    UseFaceLayouts(c.plateFlags);
    runner.RunTicks(2);
    EXPECT_GT(RedIn(c.left, 40, c.right, 64), 20);
    EXPECT_EQ(RedIn(0, 0, c.left, 200), 0);
    EXPECT_EQ(RedIn(c.right, 0, 400, 200), 0);
    TearDown();
  }
}

TEST_F(NamePlateTest, FaceOutsideTheSheetFallsBackToTheLayoutWithoutFace) {
  // Cell 40 of character 1 lies below a 256 x 256 sheet: \Face(0, 1) runs
  // instead, cell 1 of the layout without face, whose sheet is loaded for 0.
  ASSERT_TRUE(StartAfterSetUp(Character1(0x80) + "{5 \\Face(1, 40)}"));
  UseFaceLayouts(0x80);
  Window().Layout(false, kLayoutOriginX) = 33;
  runner.RunTicks(2);
  const ObjectRecord& face = *GetObject(kFaceObject);
  EXPECT_EQ(face[kSrcRectX], 64);
  EXPECT_EQ(face[kSrcRectY], 0);
  EXPECT_EQ(Window().Layout(false, kLayoutShownFace), 1);
  EXPECT_EQ(Window().originX, 33);
  EXPECT_GT(RedIn(100, 40, 124, 64), 20) << "character 1's plate";
}

TEST_F(NamePlateTest, FaceWhileReplayingDrawsThePlateAndKeepsTheLivePage) {
  // The character is set before the replay: VoiceChrSet does nothing in one.
  ASSERT_TRUE(Start(Character1(0x80) + "Wait 1\n{5 \\Face(1, 5)}"));
  runner.Tick();
  UseFaceLayouts(0x80);
  Window().Layout(true, kLayoutOriginX) = 21;
  MessagePage().pageStartFlags = 1;
  FaceSelection() = {9, 9};
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = 1500;
  MessagePage().replayWindowObject = test::kTextObject;
  runner.RunTicks(2);
  ScriptRun().runModeFlags &= ~kRunModeReplay;
  ScriptRun().replayObject = -1;
  // Steps 5 and 6 only: the plate and the layout, no face, no selection.
  EXPECT_GT(RedIn(100, 40, 124, 64), 20);
  EXPECT_EQ(Window().originX, 21);
  EXPECT_EQ((*GetObject(kFaceObject))[kSrcRectWidth], 0);
  EXPECT_EQ(FaceSelection().character, 9);
  EXPECT_EQ(FaceSelection().face, 9);
  EXPECT_EQ(MessagePage().pageStartFlags, 1);
}

TEST_F(NamePlateTest, NameMeasuresHashAndBackslashAsSingleBytes) {
  // "a#b" is three half-width units of 12: the pen moves by 36.
  ASSERT_TRUE(Start(
      "VoiceChrSet 1, 0, 0, -1, -1, -1, -1, \"a#b\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n{5 \\Name(0, 1)}"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().penX, 36);
}

TEST_F(NamePlateTest, NameRDrawsTheNextSlotAsRuby) {
  // 漢 (24) under its reading かん (2 x 12): the pen moves by 24, the
  // reading lies above the line.
  ASSERT_TRUE(
      Start("VoiceChrSet 1, 0, 0, -1, -1, -1, -1, \"\x8a\xbf\", \"\x82\xa9\x82\xf1\", \"\", \"\", \"\", \"\", \"\", "
            "\"\"\n{5 \\v 0 40;\\NameR(0, 1)}"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().penX, 24);
  DefaultMetrics m{};
  ASSERT_TRUE(DefaultFontMetrics(6, &m));
  EXPECT_GT(InkIn(test::kWhite, 0, 40, 24, 64), 20);
  EXPECT_GT(InkIn(test::kWhite, 0, 40 - m.lineHeight, 24, 40), 10);
}

}  // namespace
}  // namespace emaki
