// A name-entry field through the program's own start-up and wiring: the
// input method's composition and committed text arrive as the platform's
// text events, Return confirms, and the script copies the name out of the
// field into registers.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "game_session.h"
#include "input/ime.h"
#include "platform/input_events.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kKeyReturn = 28;
constexpr int kStep = 100;        // 1 editing, 2 the name taken
constexpr int kEditResult = 200;  // what ended the input
constexpr int kCaretX = 201;
constexpr int kName = 300;  // the name as text from here on
constexpr int kFieldLeft = 100;
constexpr int kFieldTop = 200;

// Colours 1 (white) and 2 (red) through a message window; the field in
// object 30 at (100, 200): committed text white, unconverted input red;
// then one edit step a tick until Return (mode bit 4).
constexpr const char* kGame =
    ":s\n"
    "FontCtrl 0, 273, 0, 1\n"
    "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
    "FontCtrl 0, 289, 0, 24, 12, 400\n"
    "FontCtrl 0, 305, 18, 0, 0\n"
    "FontCtrl 0, 0\n"
    "SMake 11, 64, 64, 0\n"
    "CMake 40, 11, 0, 0, 64, 64, 0, 0, 0, 1\n"
    "TSet 40, 18, 0, 0, 0, 1, 0, 0\n"
    "{40 \\FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)"
    "\\FontCol(2, 0xFFFF4040, 0xFFFF4040, 0xFFFF4040, 0xFFFF4040, 0xFFFF4040, 0xFFFF4040, 0xFFFF4040)\\e}\n"
    "SMake 9, 800, 600, 0\n"
    "SFillR 9, 0, 0, 800, 600, 0xFF203040\n"
    "CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0\n"
    "CShow 0, 1\n"
    "SMake 10, 480, 48, 0\n"
    "CMake 30, 10, 0, 0, 480, 48, 100, 200, 0, 30\n"
    "CCKey 30, 0xFF00FF00\n"
    "CShow 30, 1\n"
    "IMMCtrl -1, 128, 0, 30, 16, 20, 18, 0, 0, 24, 24, 0, 0, 0, 0, 0\n"
    "IMMCtrl -1, 129, 0, 7, 1, -1, -1, 0, -1\n"
    "IMMCtrl -1, 129, 0, 3, 2, -1, -1, 0, -1\n"
    "IMMCtrl -1, 17, 1\n"
    "IMMCtrl -1, 49, 1\n"
    "IMMCtrl -1, 145, 0\n"
    "@100 = 1\n"
    ":edit\n"
    "IMMCtrl 200, 146, 0x10, 201, 202\n"
    "If @200 \"done\"\n"
    "Wait 1\n"
    "Jump \"edit\"\n"
    ":done\n"
    "IMMCtrl -1, 147\n"
    "IMMCtrl -1, 148, 300, 0\n"
    "@100 = 2\n"
    ":end\n"
    "Wait 1\n"
    "Jump \"end\"\n";

void TextEvent(platform::InputEventKind kind, const std::string& utf8, int cursor = 0) {
  platform::InputEvent e;
  e.kind = kind;
  e.text = utf8;
  e.x = cursor;
  platform::PushInputEvent(e);
}

class NameEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    game.Write("Script/_system.qbs", std::string(kGame));
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    session->RunTicks(80);  // the start-up burst
  }

  // Shown pixels of the field's area whose colour is `rgb`.
  int Shown(uint32_t rgb) const {
    int n = 0;
    for (int y = kFieldTop; y < kFieldTop + 48; ++y)
      for (int x = kFieldLeft; x < kFieldLeft + 480; ++x) n += (session->ShownPixel(x, y) & 0xFFFFFF) == rgb;
    return n;
  }

  TempGameDir game;
  std::optional<GameSession> session;
};

TEST_F(NameEntry, CommittedNameIsReadBackIntoRegisters) {
  ASSERT_EQ(GetRegister(kStep), 1);
  EXPECT_EQ(UnicodeText(), 1) << "the start-up keeps field text in UTF-16";
  ASSERT_TRUE(platform::IsTextInputActive()) << "the field turned the platform's text input on";
  EXPECT_EQ(Shown(0xFFFFFF) + Shown(0xFF4040), 0) << "an empty field shows nothing";

  // A composition in progress: three kana not yet converted.
  TextEvent(platform::InputEventKind::kTextEditing, "たろう", 3);
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kCaretX), 6 * 12) << "the caret stands after the composition";
  EXPECT_GT(Shown(0xFF4040), 0) << "the composition is shown in its part style";
  EXPECT_EQ(Shown(0xFFFFFF), 0);
  // Return while composing is the input method's: the field does not end.
  session->PressKey(kKeyReturn);
  EXPECT_EQ(GetRegister(kStep), 1);

  // Converted and committed: the composition ends, the result arrives.
  TextEvent(platform::InputEventKind::kTextEditing, "");
  TextEvent(platform::InputEventKind::kTextInput, "太郎");
  session->RunTicks(2);
  EXPECT_EQ(GetRegister(kCaretX), 4 * 12);
  EXPECT_EQ(Shown(0xFF4040), 0);
  EXPECT_GT(Shown(0xFFFFFF), 0) << "the name is shown in the field";
  EXPECT_FALSE(ImeInputPending()) << "the field took the input";

  session->PressKey(kKeyReturn);
  EXPECT_EQ(GetRegister(kStep), 2);
  EXPECT_EQ(GetRegister(kEditResult), 16);
  EXPECT_STREQ(RegisterText(kName), "\x91\xBE\x98\x59");  // 太郎 in Shift-JIS
  session->RunTicks(2);
  EXPECT_FALSE(platform::IsTextInputActive()) << "the end of editing turns text input off";
  EXPECT_GT(Shown(0xFFFFFF), 0) << "the field keeps showing the name";
}

}  // namespace
}  // namespace emaki::test
