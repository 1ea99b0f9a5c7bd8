// A name typed into the sample's name field key by key, as the platform
// reports typing: each key's press, the text it typed, its release. The
// letters e, d and w are also the skip and auto keys, z decide and x
// cancel; in the field they are only text. The sample is played as built,
// except that its naming loop also watches the cancel button, as a name
// entry with a way back would. The quit menu over the field takes the
// letters typed at it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "shell/window_proc.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kEditResult = 56;  // what ended the name entry
constexpr int kCancelled = 59;   // 1 once the naming loop saw cancel
constexpr int kName = 300;
constexpr int kStepNaming = 7;
constexpr int kStepRoom = 3;
constexpr int kStepSecondLine = 4;
constexpr uint32_t kSkipModes = 0x400 | 0x800 | 0x4;
constexpr uint32_t kAutoModes = 0x4000000 | 0x8000000;

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built sample without its compiled scripts, so that its script sources
// run, with the cancel watch put into the naming loop: a press or a release
// of cancel leaves the loop with @59 set.
bool MakeWatchingSample(const TempGameDir& game) {
  namespace fs = std::filesystem;
  const fs::path sample(EMAKI_SAMPLE_DIR);
  std::error_code ec;
  fs::copy(sample, game.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::remove(fs::path(game.path()) / "KZ7V_Sys.fpk", ec);
  std::string script = ReadFile(sample / "Script" / "_system.qbs");
  const std::string edit = "IMMCtrl 56, 146, 0x10, 62, 63\r\n";
  const std::string named = ":named\r\n";
  const size_t at = script.find(edit);
  if (at == std::string::npos) return false;
  script.insert(at + edit.size(),
                "KeyJump 0x20, 0, \"namecancel\"\r\nKeyStsGet 3, 58\r\nIf (@58 & 0x20) != 0, \"namecancel\"\r\n");
  const size_t end = script.find(named, at);
  if (end == std::string::npos) return false;
  script.insert(end, ":namecancel\r\n@59 = 1\r\n");
  return game.Write("Script/_system.qbs", script);
}

void Push(platform::InputEventKind kind, int code, const std::string& text = "") {
  platform::InputEvent e;
  e.kind = kind;
  e.code = code;
  e.text = text;
  platform::PushInputEvent(e);
}

uint32_t RunModes() { return ScriptRun().runModeFlags; }

// Ticks with skip and auto checked off after each; false when one came on
// or the loop ended.
bool TicksWithoutModes(GameSession& game, int ticks) {
  for (int i = 0; i < ticks; ++i) {
    if (!game.RunTicks(1)) return false;
    if (RunModes() & (kSkipModes | kAutoModes)) {
      ADD_FAILURE() << "run modes 0x" << std::hex << RunModes() << " after tick " << std::dec << i;
      return false;
    }
  }
  return true;
}

TEST(NameTyping, TypedLettersAreTheNamesAndNoModeKeyOrButton) {
  TempGameDir folder;
  ASSERT_TRUE(MakeWatchingSample(folder));
  GameSession game(folder.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  game.ClickMouse(400, 415);  // the title menu's start
  ASSERT_TRUE(game.RunUntil([] { return Step() == kStepNaming; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  ASSERT_EQ(RunModes() & (kSkipModes | kAutoModes), 0u);
  ASSERT_NE(RunModes() & 0x100, 0u) << "the message keys are allowed here";

  // Each letter held for a few ticks; x is held longest, so its release
  // comes well after the field took its text.
  const struct {
    int code;
    const char* text;
    int heldTicks;
  } letters[] = {{18, "e", 3}, {32, "d", 2}, {17, "w", 4}, {45, "x", 6}, {44, "z", 2}};
  for (const auto& l : letters) {
    SCOPED_TRACE(l.text);
    Push(platform::InputEventKind::kKeyDown, l.code);
    Push(platform::InputEventKind::kTextInput, 0, l.text);
    ASSERT_TRUE(TicksWithoutModes(game, l.heldTicks));
    Push(platform::InputEventKind::kKeyUp, l.code);
    ASSERT_TRUE(TicksWithoutModes(game, 3));
    EXPECT_EQ(GetRegister(kCancelled), 0) << "the cancel-watching loop goes on";
    EXPECT_EQ(Step(), kStepNaming);
    EXPECT_EQ(GetRegister(kEditResult), 0);
  }
  ASSERT_TRUE(TicksWithoutModes(game, 10));
  EXPECT_EQ(GetRegister(kCancelled), 0);

  game.PressKey(kKeyReturn);
  EXPECT_EQ(GetRegister(kEditResult), 16) << "Return, the field's own key, ended the input";
  EXPECT_EQ(GetRegister(kCancelled), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == kStepRoom; }, 100));
  EXPECT_STREQ(RegisterText(kName), "edwxz");

  // The first page types out and then waits for a click: nothing skips it.
  ASSERT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1; }, 400));
  EXPECT_EQ(RunModes() & (kSkipModes | kAutoModes), 0u);
  ASSERT_TRUE(TicksWithoutModes(game, 120));
  EXPECT_EQ(MessageWindowTable()[0].waitStarted, 1) << "still waiting";
  EXPECT_EQ(Step(), kStepRoom);
  game.ClickMouse(400, 500);
  EXPECT_TRUE(game.RunUntil([] { return Step() == kStepSecondLine; }, 10)) << "the click ends the wait";
}

void TypeLetter(GameSession& game, int code, const char* text) {
  Push(platform::InputEventKind::kKeyDown, code);
  Push(platform::InputEventKind::kTextInput, 0, text);
  game.RunTicks(2);
  Push(platform::InputEventKind::kKeyUp, code);
  game.RunTicks(2);
}

// The close box over the name field opens the modal quit menu; what is
// typed while it stands is not the name, and after its no the field types on.
TEST(NameTyping, LettersTypedAtTheQuitMenuAreNotTheNames) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
  ASSERT_TRUE(game.RunTicks(1));
  game.ClickMouse(400, 415);  // the title menu's start
  ASSERT_TRUE(game.RunUntil([] { return Step() == kStepNaming; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  TypeLetter(game, 31, "s");
  TypeLetter(game, 24, "o");

  PostWindowMessage({WindowMessage::kSysCommand, kScClose});
  ASSERT_TRUE(game.RunUntil([] { return MenuOpen(1); }, 20));
  ASSERT_TRUE(game.RunTicks(2));
  TypeLetter(game, 19, "r");
  TypeLetter(game, 30, "a");
  EXPECT_TRUE(MenuOpen(1));
  game.ClickMouse(400, 330);  // no
  ASSERT_TRUE(game.RunUntil([] { return !MenuOpen(1); }, 20));
  ASSERT_TRUE(game.RunTicks(3));
  TypeLetter(game, 50, "m");
  TypeLetter(game, 30, "a");

  game.PressKey(kKeyReturn);
  EXPECT_EQ(GetRegister(kEditResult), 16);
  ASSERT_TRUE(game.RunUntil([] { return Step() == kStepRoom; }, 100));
  EXPECT_STREQ(RegisterText(kName), "soma");
}

}  // namespace
}  // namespace emaki::test
