/*
 * Checks the commands that talk to the user through message boxes, GameEnd and MsgBox, and that
 * WinMenu changes nothing. The fixture answers each box at once and keeps the request, so a test
 * sets the answer, runs the statements and then looks at the box, the result registers and the
 * count of clock restarts. Register 10 carries the quit request. A statement placed after the
 * command shows whether the script went on or is still waiting.
 */
#include <string>

#include "config_fixture.h"
#include "files/game_settings.h"
#include "platform/text_encoding.h"
#include "script/register_file.h"

namespace emaki {
namespace {

using test::ConfigTest;
using test::Recorded;

class SystemCommandsTest : public ConfigTest {};

TEST_F(SystemCommandsTest, GameEndAsksAndCancelGoesOn) {
  answer = platform::kButtonCancel;
  Run("GameEnd 1\n@200 = 7", 3);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(boxes[0].text), "ゲームを終了します\nよろしいですか？\n");
  EXPECT_EQ(boxes[0].type, platform::kBoxOkCancel | platform::kBoxIconWarning);
  EXPECT_EQ(boxes[0].caption, kBuiltInTitle);
  EXPECT_EQ(runner.Reg(10), 0);
  EXPECT_EQ(runner.Reg(200), 7);
  // The box holds up the script, so the frame clock is restarted once when play goes on.
  EXPECT_EQ(Recorded().clockRestarts, 1);
}

TEST_F(SystemCommandsTest, GameEndRequestsTheQuitAndWaits) {
  const struct {
    std::string statement;
    int32_t quitBefore;
    size_t boxes;
  } cases[] = {{"GameEnd 1", 0, 1}, {"GameEnd 0", 0, 0}, {"GameEnd 1", 1, 0}};
  for (const auto& c : cases) {
    boxes.clear();
    // Register 200 is cleared first because the runner keeps its registers between rounds. Were
    // the command to let the script go on, four ticks would give it time to store the 7.
    Run(
        "@200 = 0\n" + c.statement + "\n@200 = 7", [&] { SetRegister(10, c.quitBefore); }, 4);
    EXPECT_EQ(boxes.size(), c.boxes) << c.statement << " " << c.quitBefore;
    EXPECT_EQ(runner.Reg(10), 1) << c.statement;
    EXPECT_EQ(runner.Reg(200), 0) << c.statement;  // still waiting for the close
    EXPECT_EQ(Recorded().clockRestarts, 0);
  }
}

TEST_F(SystemCommandsTest, MsgBoxStyleBytes) {
  using namespace platform;
  // The low byte picks the icon, the next the buttons and the third the default button. 0x10400
  // has no icon, Yes, No and Cancel, and the second button as default. A value outside its list
  // falls back alone: 0x00500 gives just OK, and 0x30200 keeps its buttons but names no default.
  const struct {
    int32_t style;
    unsigned type;
  } cases[] = {
      {0x00000, kBoxOk},
      {0x00001, kBoxOk | kBoxIconInformation},
      {0x00002, kBoxOk | kBoxIconInformation},
      {0x00003, kBoxOk | kBoxIconWarning},
      {0x00004, kBoxOk},
      {0x00200, kBoxOkCancel},
      {0x00300, kBoxYesNo},
      {0x00400, kBoxYesNoCancel},
      {0x00500, kBoxOk},
      {0x10400, kBoxYesNoCancel | kBoxDefaultSecond},
      {0x20303, kBoxYesNo | kBoxIconWarning | kBoxDefaultThird},
      {0x30200, kBoxOkCancel},
  };
  for (const auto& c : cases) {
    boxes.clear();
    Run("MsgBox " + std::to_string(c.style) + ", 300, 310", [] { StoreRegisterText(300, 8, "hello"); });
    ASSERT_EQ(boxes.size(), 1u) << c.style;
    EXPECT_EQ(boxes[0].type, c.type) << std::hex << c.style;
    EXPECT_EQ(boxes[0].text, "hello");
  }
  // 0x20303: warning, Yes and No, the third button as default.
  EXPECT_EQ(cases[10].type, 0x30u | 0x4u | 0x200u);
}

TEST_F(SystemCommandsTest, MsgBoxAnswerWords) {
  const struct {
    // The answer goes into the top byte, 1 to 4 for OK, Cancel, Yes and No. A button outside these
    // four gives 0.
    int answer;
    int32_t word;
  } cases[] = {{platform::kButtonOk, 0x1000000},
               {platform::kButtonCancel, 0x2000000},
               {platform::kButtonYes, 0x3000000},
               {platform::kButtonNo, 0x4000000},
               {platform::kButtonRetry, 0}};
  // The record isn't cleared between rounds, so the count must grow by exactly one per box.
  int restarts = 0;
  for (const auto& c : cases) {
    answer = c.answer;
    // The -5 shows that the 0 for an unlisted button is really written.
    Run("@310 = -5\nMsgBox 0x400, 300, 310");
    EXPECT_EQ(runner.Reg(310), c.word) << c.answer;
    EXPECT_EQ(Recorded().clockRestarts, ++restarts);
  }
}

TEST_F(SystemCommandsTest, MsgBoxEscapes) {
  // A backslash before n or N makes a line break, before another character it just disappears, and
  // at the end of the text it is dropped. The result isn't read again: two backslashes and an n
  // give one backslash and an n.
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\\nb", "a\nb"},
      {"a\\Nb", "a\nb"},
      {"a\\\\b", "a\\b"},
      {"a\\xb", "axb"},
      {"end\\", "end"},
      {"\\\\n", "\\n"},
      // 0x95 0x5C is one double-byte character whose second byte is a backslash.
      {"\x95\x5C"
       "n",
       "\x95\x5C"
       "n"},
      {"\\\x95\x5C", "\x95\x5C"},
  };
  for (const auto& c : cases) {
    boxes.clear();
    Run("MsgBox 0, 300, 310", [&] { StoreRegisterText(300, 64, c.in); });
    ASSERT_EQ(boxes.size(), 1u) << c.in;
    EXPECT_EQ(boxes[0].text, c.out) << c.in;
  }
}

TEST_F(SystemCommandsTest, LongBoxTextsStopWithinTheBuffer) {
  // 1023 bytes and the closing zero fill a buffer of 1024.
  EXPECT_EQ(UnescapeBoxText(std::string(2000, 'x').c_str()).size(), 1023u);
  // A character that would straddle the end is left out whole.
  const std::string pairs = std::string(1022, 'y') + "\x88\x9F";
  // The pair would take bytes 1023 and 1024, one more than fits, so the text ends after the 1022
  // single bytes.
  EXPECT_EQ(UnescapeBoxText(pairs.c_str()), std::string(1022, 'y'));
  EXPECT_EQ(UnescapeBoxText(nullptr), "");
}

// Neither GameEnd nor MsgBox looks at the replay gate.
TEST_F(SystemCommandsTest, BoxesShowDuringReplay) {
  CloseReplayGate();
  // The same answer serves both boxes: MsgBox stores it as 0x2000000, and GameEnd takes it as a
  // refusal to quit.
  answer = platform::kButtonCancel;
  Run("MsgBox 0x200, 300, 310\nGameEnd 1");
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(runner.Reg(310), 0x2000000);
}

// The window has no system menu to descend: the command has no effect.
TEST_F(SystemCommandsTest, WinMenuGoesOn) {
  Run("WinMenu -1, 0, 1, -1, 0, 0, 0, 0, 0\n@200 = 3");
  EXPECT_EQ(runner.Reg(200), 3);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace emaki
