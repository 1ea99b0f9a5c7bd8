// The message-text sequences beyond plain output: ruby layout, faces,
// voices, stand pictures, styles, message hiding, and one whole page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "message_test_util.h"
#include "script/script_threads.h"
#include "support/fbx_encoder.h"
#include "support/picture_fixtures.h"
#include "text/message_text.h"

namespace emaki {
namespace {

using test::MessageTest;

TEST(RubyLayout, SpreadsTheNarrowerText) {
  struct Case {
    const char* why;
    int32_t scale, baseWidth, baseUnits, pitch, rubyWidth, rubyUnits, rubyPitch;
    RubyPlacement expected;
  };
  const Case cases[] = {
      // One 24-pixel character under three 12-pixel ones (36): centred.
      {"narrow base", 1, 24, 2, 24, 36, 6, 12, {6, 0, 0, 12}},
      // Four characters (96) under two 12-pixel ones (24): the reading's
      // second character ends at 96: pitch (96 - 12) * 2 / 2 = 84.
      {"wide base", 1, 96, 8, 24, 24, 4, 12, {0, 24, 0, 84}},
      // A single-character reading over two characters: centred.
      {"one-character ruby", 1, 48, 4, 24, 12, 2, 12, {0, 24, 18, 0}},
      // Doubled: widths scaled, pitches not.
      {"doubled narrow base", 2, 48, 2, 24, 72, 6, 12, {12, 0, 0, 12}},
      // Two base characters (48) under five readings (60): (60 - 24) * 2 / 2.
      {"spread base", 1, 48, 4, 24, 60, 10, 12, {0, 36, 0, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const RubyPlacement p =
        LayOutRuby(c.scale, c.baseWidth, c.baseUnits, c.pitch, c.rubyWidth, c.rubyUnits, c.rubyPitch);
    EXPECT_EQ(p.baseOffset, c.expected.baseOffset);
    EXPECT_EQ(p.basePitch, c.expected.basePitch);
    EXPECT_EQ(p.rubyOffset, c.expected.rubyOffset);
    EXPECT_EQ(p.rubyPitch, c.expected.rubyPitch);
  }
}

TEST(MessageEscape, DoublesHashAndBackslash) {
  EXPECT_EQ(EscapeMessageText("a#b\\c"), "a\\#b\\\\c");
  // A trail byte equal to '\' (0x5C) is not escaped.
  EXPECT_EQ(EscapeMessageText("\x95\x5c"), "\x95\x5c");
  EXPECT_EQ(EscapeMessageText(std::string(2000, 'x')).size(), 1023u);
}

// あ 漢 (base) and かん (reading).
const std::string kA = "\x82\xa0";
const std::string kKan = "\x8a\xbf";
const std::string kKanReading = "\x82\xa9\x82\xf1";

TEST_F(MessageTest, RubyDrawsAboveAndAdvancesByTheWider) {
  // Base 漢 (24) under かん (2 x 12 = 24): equal widths, base keeps its pitch.
  ASSERT_TRUE(Start("{5 \\v 0 40;\\R(\"" + kKan + "\", \"" + kKanReading + "\")" + kA + "}"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().penX, 24 + 24);
  // The reading lies above the base line, raised by font 6's metrics row.
  DefaultMetrics m{};
  ASSERT_TRUE(DefaultFontMetrics(6, &m));
  EXPECT_GT(InkIn(test::kWhite, 0, 40, 24, 64), 20);
  EXPECT_GT(InkIn(test::kWhite, 0, 40 - m.lineHeight, 24, 40), 10);
  EXPECT_EQ(InkIn(test::kWhite, 0, 0, 400, 40 - m.lineHeight), 0);
}

TEST_F(MessageTest, FaceShowsItsCellAndLoadsTheSheetOnce) {
  // A 256 x 256 sheet: 4 cells of 64 per row.
  test::BmpLayout sheet;
  sheet.width = 256;
  sheet.height = -256;
  sheet.bitsPerPixel = 24;
  sheet.rows.assign(256, test::Bytes(256 * 3, 0x40));
  ASSERT_TRUE(runner.dir.Write("Graph/face03.FBX", EncodeFbx(test::WriteBmp(sheet), "BMP")));
  ObjectRecord* face = AllocObject(7);
  ASSERT_NE(face, nullptr);
  ASSERT_TRUE(Start("{5 \\Face(3, 5)\\Face(3, 2)}"));
  // Layout with face: sheet surface 20, face object 7, 64 x 64 cells, 4 a row.
  for (bool withFace : {false, true}) {
    Window().Layout(withFace, kLayoutFaceSheet) = 20;
    Window().Layout(withFace, kLayoutFaceObject) = 7;
    Window().Layout(withFace, kLayoutCellWidth) = 64;
    Window().Layout(withFace, kLayoutCellHeight) = 64;
    Window().Layout(withFace, kLayoutCellsPerRow) = 4;
    Window().Layout(withFace, kLayoutLoadedCharacter) = -1;
    Window().Layout(withFace, kLayoutFaceOriginX) = 3;
  }
  runner.RunTicks(2);
  ASSERT_NE(SurfaceSlot(20), nullptr);
  EXPECT_EQ(SurfaceSlot(20)->width, 256);
  // The second \Face( shows cell 2 of the sheet already loaded.
  EXPECT_EQ((*face)[kSrcRectX], 128);
  EXPECT_EQ((*face)[kSrcRectY], 0);
  EXPECT_EQ((*face)[kSrcRectWidth], 64);
  EXPECT_EQ((*face)[kOriginX], 3);
  EXPECT_EQ(Window().Layout(true, kLayoutLoadedCharacter), 3);
  EXPECT_EQ(Window().Layout(true, kLayoutShownFace), 2);
}

TEST_F(MessageTest, FaceCellFiveOfFourPerRowIsAtSixtyFour) {
  ObjectRecord* face = AllocObject(7);
  CreateSurfaceSlot(20, 256, 256, 0);
  ASSERT_TRUE(Start("{5 \\Face(3, 5)}"));
  Window().Layout(true, kLayoutFaceSheet) = 20;
  Window().Layout(true, kLayoutFaceObject) = 7;
  Window().Layout(true, kLayoutCellWidth) = 64;
  Window().Layout(true, kLayoutCellHeight) = 64;
  Window().Layout(true, kLayoutCellsPerRow) = 4;
  Window().Layout(true, kLayoutLoadedCharacter) = 3;  // already loaded
  runner.RunTicks(2);
  EXPECT_EQ((*face)[kSrcRectX], 64);
  EXPECT_EQ((*face)[kSrcRectY], 64);
  EXPECT_EQ((*face)[kChanged], 1);
}

struct VoiceLog {
  std::vector<std::string> played;
  std::vector<int32_t> stopped;
  std::vector<int32_t> flagsOn;
};
VoiceLog& Voices() {
  static VoiceLog log;
  return log;
}

void UseVoiceHooks() {
  Voices() = VoiceLog{};
  SetHook(&MessageHooks::playPcm, [](const char* name, int32_t channel, int32_t, int32_t, int32_t volume, int32_t) {
    Voices().played.push_back(std::string(name) + "@" + std::to_string(channel) + "/" + std::to_string(volume));
  });
  SetHook(&MessageHooks::stopPcm, [](int32_t channel) { Voices().stopped.push_back(channel); });
  SetHook(&MessageHooks::testGlobalFlag, [](int32_t flag) {
    for (int32_t on : Voices().flagsOn)
      if (on == flag) return 1;
    return 0;
  });
  MessagePage().voiceChannels = {4, 5, 6, 7};
}

TEST_F(MessageTest, VoicePlaysOnlyWhenTheCharactersFlagIsOn) {
  UseVoiceHooks();
  Voices().flagsOn = {300};
  ASSERT_TRUE(
      Start("VoiceChrSet 2, 300, 0, -1, -1, -1, -1, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
            "VoiceChrSet 9, 301, 0, -1, -1, -1, -1, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
            "{5 \\Voice(1, 2, 42, 80)\\Voice(0, 9, 7, 100)\\Voice(4, 2, 1, 100)\\Voice(0, 200, 1, 100)}"));
  runner.RunTicks(2);
  EXPECT_EQ(Voices().played, std::vector<std::string>{"02_00042@5/80"});
  // Character 9's flag is off: its channel is stopped instead.
  EXPECT_EQ(Voices().stopped, std::vector<int32_t>{4});
  EXPECT_EQ(LastVoice().words, (std::array<int32_t, 4>{1, 2, 42, 80}));
  EXPECT_EQ(LastVoice().recorded, 1);
}

TEST_F(MessageTest, VoicePlaysNothingWhileSkipping) {
  UseVoiceHooks();
  Voices().flagsOn = {300};
  ScriptRun().runModeFlags = kRunSkipping;
  ASSERT_TRUE(
      Start("VoiceChrSet 2, 300, 0, -1, -1, -1, -1, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n{5 \\Voice(0, 2, "
            "1, 100)}"));
  runner.RunTicks(2);
  EXPECT_TRUE(Voices().played.empty());
  ScriptRun().runModeFlags = 0;
}

struct MotionWorld {
  std::array<std::array<int32_t, 16>, 20> parts{};
  std::vector<MotionProgram> programs;
  std::vector<MotionProgram> durations;
  std::array<uint32_t, kMotionSlotCount> status{};
};
MotionWorld& Motion() {
  static MotionWorld world;
  return world;
}

void UseMotionHooks() {
  Motion() = MotionWorld{};
  SetHook(&MessageHooks::standPart, [](int32_t c, int32_t p) -> int32_t* { return &Motion().parts[c][p]; });
  SetHook(&MessageHooks::startMotion, [](int32_t, const MotionProgram& program, const MotionProgram& durations) {
    Motion().programs.push_back(program);
    Motion().durations.push_back(durations);
    Motion().status[Motion().programs.size() - 1] = kMotionActive;
    return 1;
  });
  SetHook(&MessageHooks::motionStatus, [](int slot) -> uint32_t* { return &Motion().status[slot]; });
}

TEST_F(MessageTest, StandSSetsPartsAndShowsThemAtOnce) {
  UseMotionHooks();
  for (auto& c : Motion().parts) c.fill(-1);
  Motion().parts[2][1] = 1;
  Motion().parts[2][8] = 0;
  Motion().parts[2][9] = 0;
  Motion().parts[2][10] = 4;
  Motion().parts[2][11] = 6;
  ASSERT_TRUE(Start("{5 \\StandS(0, 2, 201, 305)\\StandS(5, 2, 1299)}"));
  runner.RunTicks(2);
  EXPECT_EQ(Motion().parts[2][2], 1);
  EXPECT_EQ(Motion().parts[2][3], 5);
  EXPECT_EQ(Motion().parts[2][12], -1);
  ASSERT_EQ(Motion().programs.size(), 2u);
  // Part 3 (5) with parts 2 and 1: (1 + 1 * 20 + 0 + 2) * 50 + 5; then the
  // pose 4 + 1000 and 6 + 1900; no 1020 step, the text is not typed.
  const MotionProgram expected{1155, 1004, 1906, -1, -1, -1, -1, -1};
  EXPECT_EQ(Motion().programs[0], expected);
  EXPECT_EQ(Motion().durations[0], (MotionProgram{0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MessageTest, StandWContinuesWithoutRunningMotions) {
  UseMotionHooks();
  ASSERT_TRUE(Start("{5 \\StandW()}"));
  runner.RunTicks(2);
  EXPECT_TRUE(Finished());
}

TEST_F(MessageTest, HideAndShowThroughTheVisibilityStack) {
  struct Case {
    const char* why;
    int32_t mode;
    int32_t hide;  // MsgHideSet value
    int32_t show;
    int32_t visibleAfterShow;
    int32_t depthWhileHidden;
    int32_t depthAfterShow;  // forced modes do not pop
  };
  const Case cases[] = {
      {"restored from the stack", -1, 1, 0, 1, 1, 0},
      {"forced invisible", 0, 1, 0, 0, 1, 1},
      {"forced visible", 1, 1, 0, 1, 1, 1},
      // Request 2 neither pushes nor pops: the stack stays empty, so the
      // object stays invisible.
      {"without the stack", -1, 129, 128, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SetUp();
    ObjectRecord* o = AllocObject(8);
    (*o)[kVisible] = 1;
    ASSERT_TRUE(Start("MsgCSet 8, " + std::to_string(c.mode) + "\nMsgHideSet " + std::to_string(c.hide) +
                      "\nMsgHideUpd\nMsgHideGet 101\nMsgHideSet " + std::to_string(c.show) +
                      "\nRegSet 102, 7\n"
                      "Wait 1\nMsgHideUpd\nMsgHideGet 103"));
    runner.Tick();
    EXPECT_EQ(runner.Reg(101), c.hide == 129 ? 2 : 1);
    EXPECT_EQ((*o)[kVisible], 0);
    EXPECT_EQ((*o)[kVisibilityStack], c.depthWhileHidden);
    runner.RunTicks(3);
    EXPECT_EQ(runner.Reg(103), 0);
    EXPECT_EQ((*o)[kVisible], c.visibleAfterShow);
    EXPECT_EQ((*o)[kVisibilityStack], c.depthAfterShow);
    TearDown();
  }
}

TEST_F(MessageTest, ColourSequencesSetCurrentAndDefaultWords) {
  struct Case {
    const char* body;
    int32_t colour, defaultColour, rubyColour, outline;
  };
  const Case cases[] = {
      {"\\Col(7, 8)", 7, 1, 8, 0},
      {"\\Col(7, 8)\\Col(-1, -1)", 1, 1, 3, 0},
      // Two operands: the ruby takes the text and outline colours too.
      {"\\ColS(5, 6)", 5, 1, 5, 6},
      // Mask 0x41: only the default text colour; 0x81: only the current.
      {"\\ColF(0x41, 9)", 1, 9, 3, 0},
      {"\\ColF(0x81, 9)", 9, 1, 3, 0},
      {"\\Shadow(4, 0, 0)", 1, 1, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SetUp();
    ASSERT_TRUE(Start(std::string("{5 ") + c.body + "}"));
    runner.RunTicks(2);
    EXPECT_EQ(Window().colours[kTextColourWord], c.colour);
    EXPECT_EQ(Window().defaultColours[kTextColourWord], c.defaultColour);
    EXPECT_EQ(Window().rubyColours[kTextColourWord], c.rubyColour);
    EXPECT_EQ(Window().colours[kOutlineColourWord], c.outline);
    TearDown();
  }
}

TEST_F(MessageTest, TSetTwiceReusesTheRecord) {
  ASSERT_TRUE(Start("{5 \\Col(7)}\nTSet 5, 18, 1, 2, 3, 4, 0, 1"));
  runner.RunTicks(2);
  EXPECT_EQ(Window().textObject, test::kTextObject);
  EXPECT_EQ(MessageWindowTable()[1].textObject, 0);
  EXPECT_EQ(Window().colours[kTextColourWord], 4);
  EXPECT_EQ(Window().tsetValues, (std::array<int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(Window().flags, 1);
  EXPECT_EQ(Window().sizes[kPitch], 24);  // the default words set by \md stay
}

TEST_F(MessageTest, MsgRectOperatesOnTheTextExtent) {
  ASSERT_TRUE(
      Start("MsgRect 0, 0, 1, 2, 3, 4\nMsgRect 0, 16, 10, 10, 10, 10\nMsgRect 0, 19, 0, 0, 0, 0\n"
            "MsgRect 0, 255, 110, 111, 112, 113"));
  runner.RunTicks(2);
  // Division by zero leaves the words unchanged.
  EXPECT_EQ(runner.Reg(110), 11);
  EXPECT_EQ(runner.Reg(113), 14);
}

TEST_F(MessageTest, NameGetKeepsWholeCharacters) {
  // 四文字です: 10 bytes; count 2 keeps 7 bytes, cut to 6 before a lead byte.
  ASSERT_TRUE(
      Start("VoiceChrSet 1, 0, 0, -1, -1, -1, -1, \"\x8e\x6c\x95\xb6\x8e\x9a\x82\xc5\x82\xb7\", \"\", \"\", \"\", "
            "\"\", \"\", \"\", \"\n"
            "{5 \\NameGet(0, 1, 200, 2)\\NameGet(0, 1, 210, 4)}"));
  runner.RunTicks(2);
  EXPECT_EQ(runner.Text(200), "\x8e\x6c\x95\xb6\x8e\x9a");
  EXPECT_EQ(runner.Text(210), "\x8e\x6c\x95\xb6\x8e\x9a\x82\xc5\x82\xb7");
}

// A page: a name, a reading, a colour change over two lines, then \p.
TEST_F(MessageTest, OnePageTypesIntoTheTextObject) {
  MessagePage().charWaitSettings = {16, 16};
  // 太郎 with the reading たろう as character 1's slots 0 and 1.
  const std::string taro = "\x91\xbe\x98\x59";
  const std::string reading = "\x82\xbd\x82\xeb\x82\xa4";
  ASSERT_TRUE(Start("VoiceChrSet 1, 0, 0, -1, -1, -1, -1, \"" + taro + "\", \"" + reading +
                    "\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
                    "{5 \\v 0 20;\\Name(0, 1)" +
                    kA + "\\n\\R(\"" + kKan + "\", \"" + kKanReading + "\")\\Col(2)" + kA + kA + "\\p}"));
  // Tick 1: the name (at once), then the wait for あ.
  runner.Tick();
  EXPECT_EQ(Window().penX, 48);
  EXPECT_EQ(Window().penY, 20);
  // Tick 2: あ, the line break and 漢 with its reading; the first red あ waits.
  runner.Tick();
  EXPECT_EQ(Window().penX, 24);
  EXPECT_EQ(Window().penY, 44);
  // Ticks 3 and 4: the two red あ, then the page wait.
  runner.RunTicks(2);
  // Second line: 漢 with its reading (at once), then the two red あ typed.
  EXPECT_EQ(Window().penY, 44);
  EXPECT_EQ(Window().penX, 24 + 24 + 24);
  EXPECT_EQ(Window().lineCount, 1);
  EXPECT_EQ(Window().waitStarted, 1);
  EXPECT_FALSE(Finished());
  // Cells: the name and あ in white on line 1, 漢 in white and the two あ in
  // red on line 2; nothing red on line 1.
  EXPECT_GT(InkIn(test::kWhite, 0, 20, 48, 44), 40);
  EXPECT_GT(InkIn(test::kWhite, 48, 20, 72, 44), 20);
  EXPECT_EQ(InkIn(test::kRed, 0, 0, 400, 44), 0);
  EXPECT_GT(InkIn(test::kWhite, 0, 44, 24, 68), 20);
  EXPECT_GT(InkIn(test::kRed, 24, 44, 48, 68), 20);
  EXPECT_GT(InkIn(test::kRed, 48, 44, 72, 68), 20);
  EXPECT_EQ(InkIn(test::kRed, 72, 0, 400, 200), 0);
  // The reading over 漢 is drawn above line 2.
  EXPECT_GT(InkIn(test::kWhite, 0, 30, 24, 44), 0);
  EXPECT_EQ((*GetObject(test::kTextObject))[kChanged], 1);
  Press(kButtonDecide);
  runner.Tick();
  EXPECT_TRUE(Finished());
}

}  // namespace
}  // namespace emaki
