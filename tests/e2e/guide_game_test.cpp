// The small game of the game makers' guide (docs/scripting.md), taken from
// the guide as it stands and played: a background, a line of text, a choice
// by the mouse that steers what follows, a save; a second start loads it;
// the window carries the game's caption.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "game_session.h"
#include "platform/display_window.h"
#include "platform/text_encoding.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kChoiceRegister = 60;
constexpr int kFirstItemObject = 40;
constexpr int kTextObject = 30;

// The window that types into the text object.
const MessageWindow* TextWindow() {
  for (const MessageWindow& w : MessageWindowTable())
    if (w.textObject == kTextObject) return &w;
  return nullptr;
}

// A point of the box under the text where no text is typed: the background
// 0x203040 half covered by black.
void ExpectHalfDarkBox(const GameSession& game) {
  const uint32_t pixel = game.ShownPixel(700, 560);
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 0x10, 1);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x18, 1);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x20, 1);
}

// The code block under the guide's heading for the whole game.
std::string GuideGame() {
  std::ifstream in(EMAKI_DOCS_DIR "/scripting.md");
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t heading = guide.find("## A whole small game");
  if (heading == std::string::npos) return {};
  const size_t open = guide.find("```\n", heading);
  if (open == std::string::npos) return {};
  const size_t close = guide.find("```", open + 4);
  if (close == std::string::npos) return {};
  return guide.substr(open + 4, close - open - 4);
}

TEST(GuideGame, ChoosesSavesAndLoadsAsTheGuideSays) {
  const std::string game = GuideGame();
  ASSERT_FALSE(game.empty()) << "no game in " EMAKI_DOCS_DIR "/scripting.md";
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(game)));

  auto first = std::make_unique<GameSession>(dir.path());
  ASSERT_EQ(first->Start(), 0);
  first->RunTicks(120);
  EXPECT_EQ(platform::GameWindowCaption(), "海と山") << "the game's own caption";
  EXPECT_EQ(first->ShownPixel(10, 10) & 0xFFFFFF, 0x203040u);
  ExpectHalfDarkBox(*first);
  // The question's page waits with its mark 8 pixels after the question's
  // twelve characters of 24 pixels, typed from the text object's corner
  // (40, 438).
  const MessageWindow* window = TextWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->waitStarted, 1);
  EXPECT_EQ(window->waitMarkX, 40 + 12 * 24 + 8);
  EXPECT_EQ(window->waitMarkY, 438);
  // The question's page waits for a click; then the menu's items exist.
  first->ClickMouse(400, 500);
  ASSERT_TRUE(first->RunUntil([] { return GetObject(kFirstItemObject) != nullptr; }, 300));
  first->RunTicks(5);
  // The lower item, "the mountain".
  first->ClickMouse(400, 285);
  ASSERT_TRUE(first->RunUntil([] { return GetRegister(kChoiceRegister) == 1; }, 100));
  first->RunTicks(120);
  EXPECT_TRUE(std::filesystem::exists(first->path() + "/Save/KZ7V_s01.dat"));
  first->ClickMouse(400, 500);
  ASSERT_TRUE(first->RunUntil([&] { return first->ended(); }, 300));
  EXPECT_EQ(first->exitStatus(), 32);

  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  EXPECT_TRUE(second->RunUntil([] { return GetRegister(kChoiceRegister) == 1; }, 300));
  second->RunTicks(60);
  EXPECT_EQ(second->ShownPixel(10, 10) & 0xFFFFFF, 0x203040u);
  ExpectHalfDarkBox(*second);
}

}  // namespace
}  // namespace emaki::test
