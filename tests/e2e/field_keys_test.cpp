// Keys while a text-input field edits, through the program's own start-up:
// the keys that type belong to the field, also in a chord that types
// nothing (Ctrl+Z) and as keypad digits with NumLock; the keys that do not
// (Alt+F4, the function keys) keep their meaning; Alt+F4 also in the tick
// that brings typed text. The editing is the field's: IME control word 2 alone
// leaves the skip and auto keys working. Every way the editing ends gives
// the keys back, and a modal popup menu over the field takes them meanwhile.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game_session.h"
#include "input/ime.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"
#include "ui/text_input_fields.h"

namespace emaki::test {
namespace {

constexpr const char* kFonts =
    ":s\n"
    "FontCtrl 0, 273, 0, 1\n"
    "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
    "FontCtrl 0, 289, 0, 24, 12, 400\n"
    "FontCtrl 0, 305, 18, 0, 0\n"
    "FontCtrl 0, 0\n";

// A field on object 32 (24-pixel characters, so a column is 12 pixels)
// edited until Return; every button the script sees pressed or released
// meanwhile gathers in @81 and @83 (unmasked words), the caret's x in @70.
constexpr const char* kField =
    "SMake 15, 480, 48, 0\n"
    "CMake 32, 15, 0, 0, 480, 48, 160, 346, 0, 36\n"
    "CShow 32, 1\n"
    "IMMCtrl -1, 128, 0, 32, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0\n"
    "IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1\n"
    "IMMCtrl -1, 17, 1\n"
    "IMMCtrl -1, 49, 1\n"
    "IMMCtrl -1, 145, 0\n"
    ":naming\n"
    "IMMCtrl 56, 146, 0x10, 70, 71\n"
    "KeyStsGet 130, 80\n"
    "@81 = @81 | @80\n"
    "KeyStsGet 131, 82\n"
    "@83 = @83 | @82\n"
    "If @56 \"named\"\n"
    "Wait 1\n"
    "Jump \"naming\"\n"
    ":named\n"
    "IMMCtrl -1, 147\n"
    ":end\n"
    "Wait 1\n"
    "Jump \"end\"\n";

constexpr int kPressedSeen = 81;
constexpr int kReleasedSeen = 83;
constexpr int kCaretX = 70;
constexpr int kColumnPixels = 12;
constexpr int kKeyAlt = 0x38;
constexpr int kKeyF1 = 0x3B;
constexpr int kKeyF4 = 0x3E;
constexpr int kKeyPad4 = 0x4B;

uint32_t Bit(int button) { return 1u << button; }

void Key(int code, bool down, bool numLock = false) {
  platform::InputEvent e;
  e.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
  e.code = code;
  e.value = numLock ? 1 : 0;
  platform::PushInputEvent(e);
}

void Typed(const std::string& text) {
  platform::InputEvent e;
  e.kind = platform::InputEventKind::kTextInput;
  e.text = text;
  platform::PushInputEvent(e);
}

uint32_t Seen(int reg) { return static_cast<uint32_t>(GetRegister(reg)); }

// The field's text, ASCII only here, in either of its encodings.
std::string FieldTextNow() {
  const InputTextView view = FieldText(0);
  const size_t step = view.encoding == FieldEncoding::kUtf16 ? 2 : 1;
  std::string s;
  for (size_t i = 0; i < view.bytes.size() && view.bytes[i] != 0; i += step) s += static_cast<char>(view.bytes[i]);
  return s;
}

class FieldKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + kField));
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    session->RunTicks(80);
    SetRegister(kPressedSeen, 0);
    SetRegister(kReleasedSeen, 0);
  }
  TempGameDir game;
  std::optional<GameSession> session;
};

// Ctrl+Z, Ctrl+X and Ctrl+E type nothing, yet their letters are the
// field's: the script sees neither decide, cancel nor button 15.
TEST_F(FieldKeys, CtrlChordsDoNotReachTheScript) {
  struct Chord {
    const char* what;
    int letter;
    uint32_t buttons;  // what the letter presses outside a field
  };
  const Chord chords[] = {
      {"Ctrl+Z", 0x2C, Bit(4) | Bit(8)},
      {"Ctrl+X", 0x2D, Bit(5) | Bit(9)},
      {"Ctrl+E", 0x12, Bit(15)},
  };
  for (const Chord& c : chords) {
    SCOPED_TRACE(c.what);
    Key(kKeyLeftCtrl, true);
    session->RunTicks(2);
    Key(c.letter, true);
    session->RunTicks(4);
    Key(c.letter, false);
    session->RunTicks(2);
    Key(kKeyLeftCtrl, false);
    session->RunTicks(2);
    EXPECT_EQ(Seen(kPressedSeen) & c.buttons, 0u);
    EXPECT_EQ(Seen(kReleasedSeen) & c.buttons, 0u);
    EXPECT_EQ(GetRegister(56), 0) << "the field still edits";
  }
  EXPECT_EQ(FieldTextNow(), "");
}

// With NumLock on keypad 4 types a 4 and the caret stays after it, also
// held past the key repeat's delay; with NumLock off it is the field's
// caret key and moves the caret back.
TEST_F(FieldKeys, AKeypadDigitWithNumLockTypesWithoutMovingTheCaret) {
  for (const auto& [code, text] : {std::pair{0x1E, "a"}, std::pair{0x30, "b"}}) {
    Key(code, true);
    Typed(text);
    session->RunTicks(3);
    Key(code, false);
    session->RunTicks(2);
  }
  ASSERT_EQ(FieldTextNow(), "ab");
  ASSERT_EQ(GetRegister(kCaretX), 2 * kColumnPixels);
  Key(kKeyPad4, true, true);
  Typed("4");
  session->RunTicks(60);
  Key(kKeyPad4, false, true);
  session->RunTicks(2);
  EXPECT_EQ(FieldTextNow(), "ab4");
  EXPECT_EQ(GetRegister(kCaretX), 3 * kColumnPixels) << "the caret moved as well";
  EXPECT_EQ(Seen(kPressedSeen) & Bit(0), 0u);
  Key(kKeyPad4, true);
  session->RunTicks(3);
  Key(kKeyPad4, false);
  session->RunTicks(2);
  EXPECT_EQ(FieldTextNow(), "ab4");
  EXPECT_EQ(GetRegister(kCaretX), 2 * kColumnPixels) << "without NumLock it is the caret key";
}

// A function key keeps its meaning in the field, also while a letter that
// typed is still held. (In the very tick the field takes text it clears
// that tick's keys itself.)
TEST_F(FieldKeys, FunctionKeysKeepTheirMeaning) {
  Key(0x2E, true);
  Typed("c");
  session->RunTicks(3);
  Key(kKeyF1, true);
  session->RunTicks(2);
  Key(0x2E, false);
  Key(kKeyF1, false);
  session->RunTicks(2);
  EXPECT_EQ(Seen(kPressedSeen) & Bit(6), Bit(6)) << "F1 is button 6";
  EXPECT_EQ(Seen(kReleasedSeen) & Bit(6), Bit(6));
  EXPECT_EQ((Seen(kPressedSeen) | Seen(kReleasedSeen)) & Bit(10), 0u) << "C is the field's";
  EXPECT_EQ(FieldTextNow(), "c");
}

// Alt+F4 in the same tick as typed text still asks the game to end.
TEST_F(FieldKeys, AltF4BesideTypedTextEndsTheGame) {
  Key(kKeyAlt, true);
  session->RunTicks(2);
  Key(0x1E, true);
  Typed("a");
  Key(kKeyF4, true);
  session->RunTicks(10);
  EXPECT_TRUE(session->ended());
}

// A game that sets IME control word 2 with no field open keeps its skip key.
TEST(FieldEditing, ControlWordTwoAloneLeavesTheSkipKeys) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + "IMMCtrl -1, 33, 1\n"
                                                                     ":end\nWait 1\nJump \"end\"\n"));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  session.RunTicks(80);
  Key(kKeyLeftCtrl, true);
  session.RunTicks(3);
  EXPECT_EQ(ScriptRun().runModeFlags & 0x400, 0x400u) << "holding Ctrl skips";
  Key(kKeyLeftCtrl, false);
  session.RunTicks(2);
}

// A page game around a field. Page 1 is kept in slot 1 and in the rewind
// ring; the field on it edits until the test puts a way of ending it into
// @2501 (registers from 2000 on are not part of a page, so a load keeps
// them): 1 IMMCtrl 147, 2 IMMCtrl 0, 3 IMMCtrl 33, 0, 4 a load of slot 1,
// 5 a rewind; 6 opens the modal popup menu 1 over the field and edits on.
// Then page 1's text waits, and the pages passed count in @2503. Space
// (button 4, masks 1 and 2) ends a page's wait, D (button 13, mask 8)
// turns auto on.
constexpr int kWayOfEnding = 2501;
constexpr int kAtText = 2502;
constexpr int kPagesPassed = 2503;
constexpr int kKeySpace = 0x39;
constexpr int kKeyD = 0x20;
constexpr int kKeyX = 0x2D;
constexpr uint32_t kAutoOn = 0x4000000;

constexpr const char* kEndingGame =
    "MsgKeySet 0x10, 0x10, 0x400000, 0, 0, 0, 0x400000, 0x2000, 0x1000000\n"
    "MsgKeySts 0xFF, 0\n"
    "SMake 10, 800, 200, 0\n"
    "CMake 30, 10, 0, 0, 800, 200, 0, 400, 0, 30\n"
    "CShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    // The popup: a 100 x 60 frame and one item, modal, cancel closes it.
    "SMake 16, 100, 60, 0\n"
    "SFillR 16, 0, 0, 100, 60, 0xFFC0C0C0\n"
    "ExCmdCtrl -1, 1, 1, 0, 0x82000000, 1, 0, 0, 0x100, 0, 0x100\n"
    "ExCmdCtrl -1, 1, 1, 1, 16, -1, 40, 0, 0, 100, 60, 0, 0, 300, 100, 0, 40\n"
    "ExCmdCtrl -1, 1, 1, 2, 16, -1, 41, 10, 10, 80, 20, 0, 0, 0, 0, 0, 41\n"
    "ExCmdCtrl -1, 1, 1, 3, 16, -1, 0, 10, 10, 80, 20, 0, 0\n"
    "IPageStart 1\n"
    "ISave 1\n"
    "ISave 0x800000\n"
    "If @2500 == 1, \"text\"\n"
    "SMake 15, 480, 48, 0\n"
    "CMake 32, 15, 0, 0, 480, 48, 160, 346, 0, 36\n"
    "CShow 32, 1\n"
    "IMMCtrl -1, 128, 0, 32, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0\n"
    "IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1\n"
    "IMMCtrl -1, 17, 1\n"
    "IMMCtrl -1, 49, 1\n"
    "IMMCtrl -1, 145, 0\n"
    ":edit\n"
    "IMMCtrl 56, 146, 0x10, 70, 71\n"
    "If @2501 == 6, \"menu\"\n"
    "If @2501 != 0, \"stop\"\n"
    "Wait 1\n"
    "Jump \"edit\"\n"
    ":menu\n"
    "@2501 = 0\n"
    "ExCmdCtrl -1, 19, 1, 16, 0x101\n"
    "Wait 1\n"
    "Jump \"edit\"\n"
    ":stop\n"
    "If @2501 == 1, \"end147\"\n"
    "If @2501 == 2, \"end0\"\n"
    "If @2501 == 3, \"end33\"\n"
    "@2500 = 1\n"
    "If @2501 == 5, \"rewind\"\n"
    "ILoad 1\n"
    "Wait 1\n"
    "Jump \"edit\"\n"
    ":rewind\n"
    "ILoad 0x800000\n"
    "Wait 1\n"
    "Jump \"edit\"\n"
    ":end147\n"
    "IMMCtrl -1, 147\n"
    "Jump \"text\"\n"
    ":end0\n"
    "IMMCtrl -1, 0\n"
    "Jump \"text\"\n"
    ":end33\n"
    "IMMCtrl -1, 33, 0\n"
    ":text\n"
    "@2502 = 1\n"
    "{30 Hi.}\n"
    "IPageEnd 30\n"
    "@2503 = @2503 + 1\n"
    "IPageStart 2\n"
    "{30 Two.}\n"
    "IPageEnd 30\n"
    "@2503 = @2503 + 1\n"
    "IPageStart 3\n"
    "{30 Three.}\n"
    "IPageEnd 30\n"
    "@2503 = @2503 + 1\n"
    ":end\n"
    "Wait 1\n"
    "Jump \"end\"\n";

// After the editing ended: Space ends page 1's wait, then D turns auto on.
void ExpectKeysBack(GameSession& session) {
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(kAtText) == 1; }, 30)) << "page 1's text";
  session.RunTicks(60);
  ASSERT_EQ(GetRegister(kPagesPassed), 0) << "page 1 waits";
  session.PressKey(kKeySpace);
  session.RunTicks(5);
  EXPECT_EQ(GetRegister(kPagesPassed), 1) << "Space ended the page's wait";
  EXPECT_FALSE(FieldEditing());
  session.PressKey(kKeyD);
  session.RunTicks(2);
  EXPECT_EQ(ScriptRun().runModeFlags & kAutoOn, kAutoOn) << "D turned auto on";
}

TEST(FieldEnding, EveryWayOfEndingGivesTheKeysBack) {
  const struct {
    const char* what;
    int way;
  } ways[] = {{"IMMCtrl 147", 1}, {"IMMCtrl 0", 2}, {"IMMCtrl 33, 0", 3}, {"a load", 4}, {"a rewind", 5}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + kEndingGame));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    session.RunTicks(80);
    ASSERT_TRUE(FieldEditing());
    ASSERT_EQ(GetRegister(kAtText), 0);
    SetRegister(kWayOfEnding, w.way);
    ExpectKeysBack(session);
  }
}

// A game ended while its field edits: the next one played in the same
// program, after the engine's reset, has the keys.
TEST(FieldEnding, AResetGivesTheKeysBack) {
  {
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + kEndingGame));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    session.RunTicks(80);
    ASSERT_TRUE(FieldEditing());
  }
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + "@2500 = 1\n" + kEndingGame));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ExpectKeysBack(session);
}

// Letters typed while a modal popup menu stands over the field are not the
// field's, and X there is the menu's cancel; once it closed the field types
// again and holds its keys back.
TEST(FieldEnding, AModalMenuOverTheFieldTakesItsKeys) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kFonts) + kEndingGame));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  session.RunTicks(80);
  Key(0x1E, true);
  Typed("a");
  session.RunTicks(2);
  Key(0x1E, false);
  session.RunTicks(2);
  ASSERT_EQ(FieldTextNow(), "a");

  SetRegister(kWayOfEnding, 6);
  ASSERT_TRUE(session.RunUntil([] { return MenuOpen(1); }, 10));
  session.RunTicks(2);
  for (const auto& [code, text] : {std::pair{0x30, "b"}, std::pair{0x2E, "c"}}) {
    Key(code, true);
    Typed(text);
    session.RunTicks(2);
    Key(code, false);
    session.RunTicks(2);
  }
  EXPECT_TRUE(MenuOpen(1));
  session.PressKey(kKeyX);
  session.RunTicks(3);
  EXPECT_FALSE(MenuOpen(1)) << "X, typed nowhere, cancelled the menu";
  if (MenuOpen(1)) RightClick(session, 20, 20, 3);
  ASSERT_FALSE(MenuOpen(1));
  session.RunTicks(3);
  EXPECT_EQ(FieldTextNow(), "a") << "the letters typed at the menu stayed out of the field";

  Key(0x20, true);
  Typed("d");
  session.RunTicks(2);
  Key(0x20, false);
  session.RunTicks(2);
  EXPECT_EQ(FieldTextNow(), "ad");
  EXPECT_TRUE(FieldEditing());
  EXPECT_EQ(ScriptRun().runModeFlags & kAutoOn, 0u) << "d typed into the field, auto stays off";
}

}  // namespace
}  // namespace emaki::test
