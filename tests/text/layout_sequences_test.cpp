// The layout sequences: pen moves, line starts and breaks, erases, moving
// with an object, the page kind, the message-hide branches of \p, and what
// \p, \Voice( and \e do while a past page is replayed.
#include <gtest/gtest.h>

#include <string>

#include "message_test_util.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "text/message_text.h"

namespace emaki {
namespace {

using test::MessageTest;

// \FaceInit( for the layout without face: its origin and plate rectangle,
// everything else -1 or 0.
std::string FaceInitWithoutFace(int originX, int originY, int plateX, int plateY, int plateW, int plateH) {
  // Operands in order fill words 31, 32, 2-6, 0, 1, 7-30.
  int32_t words[35];
  for (int32_t& w : words) w = -1;
  for (int k = 2; k <= 6; ++k) words[k] = 0;
  words[0] = originX;
  words[1] = originY;
  words[19] = 0;
  words[20] = plateX;
  words[21] = plateY;
  words[22] = plateW;
  words[23] = plateH;
  const int order[] = {31, 32, 2,  3,  4,  5,  6,  0,  1,  7,  8,  9,  10, 11, 12, 13, 14,
                       15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
  std::string s = "\\FaceInit(0";
  for (int k : order) s += ", " + std::to_string(words[k]);
  return s + ")";
}

class LayoutSequences : public MessageTest {
 protected:
  void Replaying(bool on) {
    if (on) {
      ScriptRun().runModeFlags |= kRunModeReplay;
      ScriptRun().replayObject = 1500;
      // A replayed page writes into the window of this text object.
      MessagePage().replayWindowObject = test::kTextObject;
    } else {
      ScriptRun().runModeFlags &= ~kRunModeReplay;
      ScriptRun().replayObject = -1;
    }
  }
};

TEST_F(LayoutSequences, PenAndLineStarts) {
  struct Case {
    const char* why;
    std::string body;
    int32_t penX, penY, lineStartX, lineChars, lineCount;
  };
  // Font 18: pitch 24, so a half-width unit is 12; line height 24.
  const Case cases[] = {
      {"\\$ breaks at a line feed", "\\$ 200;", 12, 24, 0, 1, 1},
      {"\\$ with a trailing line feed", "\\$ 210;", 0, 24, 0, 0, 1},
      {"\\x then \\n indents the next line", "\\x\\nA", 24, 24, 12, 2, 1},
      {"\\xi sets the line start", "\\xi 3 40;\\n", 40, 24, 40, 3, 1},
      {"\\v from the origin", "\\xp 5 6;\\v 10 20;", 15, 26, 0, 0, 0},
      {"\\va in the coordinates of the layout without face",
       FaceInitWithoutFace(4, 8, 0, 0, 0, 0) + "\\xp 30 40;\\va 10 20;", 36, 52, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    StoreRegisterText(200, 10, "AB\nC");
    StoreRegisterText(210, 10, "AB\n");
    ASSERT_TRUE(Start("{5 " + c.body + "}"));
    runner.RunTicks(2);
    EXPECT_EQ(Window().penX, c.penX);
    EXPECT_EQ(Window().penY, c.penY);
    EXPECT_EQ(Window().lineStartX, c.lineStartX);
    EXPECT_EQ(Window().lineChars, c.lineChars);
    EXPECT_EQ(Window().lineCount, c.lineCount);
    TearDown();
  }
}

TEST_F(LayoutSequences, StringExpressionDrawsBothLines) {
  StoreRegisterText(200, 10, "AB\nC");
  ASSERT_TRUE(Start("{5 \\$ 200;}"));
  runner.RunTicks(2);
  EXPECT_GT(InkIn(test::kWhite, 0, 0, 24, 24), 20);
  EXPECT_GT(InkIn(test::kWhite, 0, 24, 12, 48), 10);
  EXPECT_EQ(InkIn(test::kWhite, 12, 24, 400, 48), 0);
  EXPECT_EQ((*GetObject(test::kTextObject))[kChanged], 1);
}

TEST_F(LayoutSequences, VwMovesTheTextObjectByTheSameDifference) {
  ObjectRecord* o = AllocObject(8);
  (*o)[kPosX] = 10;
  (*o)[kPosY] = 20;
  (*o)[kDrawPriority] = 3;
  ObjectRecord* text = GetObject(test::kTextObject);
  (*text)[kPosX] = 100;
  (*text)[kPosY] = 100;
  ASSERT_TRUE(Start("{5 \\vw 8 15 27 5;}"));
  runner.RunTicks(2);
  EXPECT_EQ((*o)[kPosX], 15);
  EXPECT_EQ((*o)[kPosY], 27);
  EXPECT_EQ((*o)[kDrawPriority], 5);
  EXPECT_EQ((*text)[kPosX], 105);
  EXPECT_EQ((*text)[kPosY], 107);
  EXPECT_EQ((*text)[kDrawPriority], 2);
  EXPECT_EQ((*o)[kChanged], 0);
}

TEST_F(LayoutSequences, PageKindIsSetAlsoWhileReplaying) {
  ASSERT_TRUE(Start("Wait 1\n{5 \\PageKind(3)}"));
  runner.Tick();
  Replaying(true);
  runner.RunTicks(2);
  Replaying(false);
  EXPECT_EQ(MessagePage().currentPageKind, 3);
}

// \e erases the text object's source rectangle less the plate; only a text
// object drawn with the half-size effect holds its text in a doubled
// picture, so only there the area is the rectangle times scale / 2.
TEST_F(LayoutSequences, EraseKeepsThePlateRectangleAndEraseAllDoesNot) {
  struct Case {
    const char* sequence;
    bool replaying;
    bool halfSize;
    bool smoothingOff;
    Rect plate;    // the plate rectangle 30, 40, 20 x 10 at the drawing scale
    int plateInk;  // red pixels left in it
    int redLeft;   // red pixels left on the whole 400 x 200 picture
  };
  const Rect plate1{30, 40, 50, 50};
  const Rect plate2{60, 80, 100, 100};
  const Case cases[] = {
      {"\\e", false, false, false, plate1, 200, 200},
      {"\\ea", false, false, false, plate1, 0, 0},
      {"\\e", true, false, false, plate1, 0, 0},
      // Half size, smoothing on (scale 2): the whole picture less the doubled plate.
      {"\\e", false, true, false, plate2, 800, 800},
      // Half size, smoothing off (scale 1): the text sits in the top-left
      // quarter, 200 x 100, and only that is erased.
      {"\\e", false, true, true, plate1, 200, 400 * 200 - 200 * 100 + 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sequence << (c.replaying ? " replaying" : "") << (c.halfSize ? " half" : "")
                                    << (c.smoothingOff ? " smoothing off" : ""));
    SetUp();
    if (c.halfSize) (*GetObject(test::kTextObject))[kEffectKind] = kHalfSizeEffectKind;
    SmoothTextOffSetting() = c.smoothingOff ? 1 : 0;
    SmoothTextOff() = SmoothTextOffSetting();
    ASSERT_TRUE(Start("{5 " + FaceInitWithoutFace(0, 0, 30, 40, 20, 10) + "}\nWait 1\n{5 " + c.sequence + "}"));
    runner.Tick();
    FillSurface(test::kTextSurface, nullptr, test::kRed);
    Replaying(c.replaying);
    runner.RunTicks(2);
    Replaying(false);
    EXPECT_EQ(InkIn(test::kRed, c.plate.left, c.plate.top, c.plate.right, c.plate.bottom), c.plateInk);
    EXPECT_EQ(InkIn(test::kRed, 0, 0, 400, 200), c.redLeft);
    TearDown();
  }
}

TEST_F(LayoutSequences, PageWaitHidesAndShowsTheMessagesFirst) {
  ObjectRecord* o = AllocObject(8);
  (*o)[kVisible] = 1;
  MessageKeyTable().state |= kKeyStateEndPageWait;
  ASSERT_TRUE(Start("MsgCSet 8, -1\nMsgHideSet 1\n{5 \\p}"));
  runner.Tick();
  // The pending hide is applied and the wait holds.
  EXPECT_EQ((*o)[kVisible], 0);
  EXPECT_EQ(Window().waitKeyHeld, 1);
  EXPECT_EQ(Window().waitStarted, 0);
  // While hidden no key ends it.
  Press(kButtonDecide);
  runner.Tick();
  EXPECT_FALSE(Finished());
  EXPECT_EQ(Window().waitStarted, 0);
  // A show request: shown again, the key no longer counts as held.
  Press(0);
  HideList().showRequest = 1;
  runner.Tick();
  EXPECT_EQ((*o)[kVisible], 1);
  EXPECT_EQ(Window().waitKeyHeld, 0);
  // Then the ordinary wait, ended by a fresh press.
  runner.Tick();
  EXPECT_EQ(Window().waitStarted, 1);
  Press(kButtonDecide);
  runner.Tick();
  EXPECT_TRUE(Finished());
}

TEST_F(LayoutSequences, PageWaitPassesWhileReplaying) {
  ASSERT_TRUE(Start("Wait 1\n{5 \\p}"));
  runner.Tick();
  Window().waitKeyHeld = 1;
  Window().waitStarted = 1;
  Replaying(true);
  runner.Tick();
  Replaying(false);
  EXPECT_TRUE(Finished());
  EXPECT_EQ(Window().waitKeyHeld, 0);
  EXPECT_EQ(Window().waitStarted, 0);
}

TEST_F(LayoutSequences, VoiceWhileReplayingOnlyRecordsTheFirst) {
  int played = 0;
  static int* counter = nullptr;
  counter = &played;
  SetHook(&MessageHooks::playPcm, [](const char*, int32_t, int32_t, int32_t, int32_t, int32_t) { ++*counter; });
  SetHook(&MessageHooks::testGlobalFlag, [](int32_t) { return 1; });
  ASSERT_TRUE(
      Start("VoiceChrSet 2, 300, 0, -1, -1, -1, -1, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\nWait 1\n"
            "{5 \\Voice(1, 2, 42, 80)\\Voice(0, 2, 7, 100)}"));
  runner.Tick();
  LastVoice() = {};
  Replaying(true);
  runner.RunTicks(2);
  Replaying(false);
  EXPECT_EQ(played, 0);
  EXPECT_EQ(LastVoice().words, (std::array<int32_t, 4>{1, 2, 42, 80}));
  EXPECT_EQ(LastVoice().recorded, 1);
  SetHook(&MessageHooks::playPcm, nullptr);
  SetHook(&MessageHooks::testGlobalFlag, nullptr);
}

}  // namespace
}  // namespace emaki
