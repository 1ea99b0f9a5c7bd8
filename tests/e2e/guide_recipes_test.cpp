// The recipes of the game makers' guide (docs/scripting.md), each taken
// from the guide as printed and played after the start-up of the guide's
// whole small game (its caption, fonts, background, box and text window):
// a name plate, snow, a data table, a standing character's motions and a
// calendar day.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game_session.h"
#include "platform/display_window.h"
#include "platform/text_encoding.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

std::string Guide() {
  std::ifstream in(EMAKI_DOCS_DIR "/scripting.md");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fenced blocks under `heading`, up to the next heading.
std::vector<std::string> Blocks(const std::string& heading) {
  const std::string guide = Guide();
  std::vector<std::string> blocks;
  size_t at = guide.find("\n" + heading + "\n");
  if (at == std::string::npos) return blocks;
  at += heading.size() + 2;
  const size_t end = guide.find("\n#", at);
  for (;;) {
    const size_t open = guide.find("\n```\n", at - 1);
    if (open == std::string::npos || open > end) break;
    const size_t close = guide.find("\n```", open + 4);
    if (close == std::string::npos) break;
    blocks.push_back(guide.substr(open + 5, close - open - 4));
    at = close + 4;
  }
  return blocks;
}

// The whole small game's lines up to the text window's defaults.
std::string WindowStartUp() {
  const std::vector<std::string> game = Blocks("## A whole small game");
  if (game.empty()) return {};
  const size_t defaults = game[0].find("{30 \\FontCol(");
  if (defaults == std::string::npos) return {};
  return game[0].substr(0, game[0].find('\n', defaults) + 1);
}

// A game of the start-up, the recipe and `after`; @99 = 1 once all ran.
std::unique_ptr<GameSession> Play(TempGameDir& dir, const std::string& recipe, const std::string& after = "") {
  const std::string script = WindowStartUp() + recipe + after + "@99 = 1\n:guide_end\nWait 1\nJump \"guide_end\"\n";
  EXPECT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(script)));
  auto game = std::make_unique<GameSession>(dir.path());
  EXPECT_EQ(game->Start(), 0);
  return game;
}

const MessageWindow* WindowOf(int textObject) {
  for (const MessageWindow& w : MessageWindowTable())
    if (w.textObject == textObject) return &w;
  return nullptr;
}

bool Waits(int textObject) {
  const MessageWindow* w = WindowOf(textObject);
  return w && w->waitStarted == 1;
}

// A picture of one opaque colour.
Bytes SolidPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  PngLayout png;
  png.width = width;
  png.height = height;
  png.rows.assign(height, Bytes{});
  for (Bytes& row : png.rows)
    for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  return WritePng(png);
}

constexpr uint32_t kKey = 0xFF00FF00;
constexpr uint32_t kGold = 0xFFFFC040;

TEST(GuideRecipes, TheStartUpNamesTheWindow) {
  TempGameDir dir;
  auto game = Play(dir, "");
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
  EXPECT_EQ(platform::GameWindowCaption(), "海と山");
}

// The plate: the top 200 x 32 screen pixels (400 x 64 of the doubled
// surface 10) of the window's text object hold the declared name, typed in
// gold exactly as the same name typed by a window of its own in the same
// font and colour; the lines below it are white. A page whose character
// has an empty slot clears the plate and types nothing there.
TEST(GuideRecipes, ANamePlateShowsTheDeclaredName) {
  const std::vector<std::string> blocks = Blocks("### Names");
  ASSERT_EQ(blocks.size(), 1u);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidPng(192, 96, 200, 150, 120)));
  const std::string reference =
      "SMake 12, 400, 64, 0\n"
      "CMake 31, 12, 0, 0, 400, 64, 0, 0, 0, 1\n"
      "CCKey 31, 0xFF00FF00\n"
      "CExtDraw 31, 17\n"
      "TSet 31, 18, 0, 0, 0, 2, 0, 0\n"
      "{31 \\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)"
      "\\md 2 18 24 36 24 36;\\e\\w美咲}\n"
      "@98 = 1\n"
      "VoiceChrSet 1, 350, 0x80, -1, -1, -1, -1, \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\"\n"
      "IPageStart 2\n"
      "{30 \\Face(1, 0)\\e「雪？」}\n"
      "IPageEnd 30\n";
  auto game = Play(dir, blocks[0], reference);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  // Typed pixels keep the key's alpha: the colours are compared.
  int gold = 0, white = 0, otherGold = 0, whitePlate = 0;
  std::vector<uint32_t> plate;
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 1440; ++x) {
      const uint32_t p = game->SurfacePixel(10, x, y) | 0xFF000000;
      if (x < 400 && y < 64) plate.push_back(p);
      const bool inPlate = x < 400 && y < 64;
      if (p == kGold) (inPlate ? gold : otherGold) += 1;
      if (p == 0xFFFFFFFF && y >= 72) ++white;
      if (p == 0xFFFFFFFF && inPlate) ++whitePlate;
    }
  }
  EXPECT_GT(gold, 200) << "the name in the plate";
  EXPECT_EQ(otherGold, 0);
  EXPECT_EQ(whitePlate, 0) << "the lines start below the plate";
  EXPECT_GT(white, 200) << "the line below the plate";
  game->ClickMouse(400, 300);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(98) == 1; }, 100));
  int differing = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 400; ++x)
      differing += (game->SurfacePixel(12, x, y) | 0xFF000000) != plate[static_cast<size_t>(y * 400 + x)] ? 1 : 0;
  EXPECT_EQ(differing, 0) << "the plate against the name typed";
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  int plateInk = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 400; ++x) plateInk += (game->SurfacePixel(10, x, y) | 0xFF000000) != kKey ? 1 : 0;
  EXPECT_EQ(plateInk, 0) << "an empty name slot leaves the plate empty";
}

// Flakes over objects 700 to 759 from surface 40, shown only inside the
// screen box, and falling.
TEST(GuideRecipes, SnowFallsFromTheChipRecipe) {
  const std::vector<std::string> blocks = Blocks("## Snow and sparks: chip particles");
  ASSERT_EQ(blocks.size(), 1u);
  TempGameDir dir;
  auto game = Play(dir, blocks[0]);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
  ASSERT_TRUE(game->RunTicks(300));
  std::vector<int> before(760, -1);
  int shown = 0;
  for (int i = 700; i < 760; ++i) {
    const ObjectRecord* o = GetObject(i);
    if (!o) continue;
    EXPECT_EQ((*o)[kSourceSurface], 40);
    if ((*o)[kVisible] <= 0) continue;
    ++shown;
    EXPECT_GE((*o)[kPosX], 140) << i;
    EXPECT_LE((*o)[kPosX], 260) << i;
    EXPECT_GE((*o)[kPosY], 130) << i;
    EXPECT_LE((*o)[kPosY], 390) << i;
    before[static_cast<size_t>(i)] = (*o)[kPosY];
  }
  EXPECT_GT(shown, 5);
  ASSERT_TRUE(game->RunTicks(20));
  int fell = 0, rose = 0;
  for (int i = 700; i < 760; ++i) {
    const ObjectRecord* o = GetObject(i);
    if (!o || before[static_cast<size_t>(i)] < 0 || (*o)[kVisible] <= 0) continue;
    const int now = (*o)[kPosY];
    if (now > before[static_cast<size_t>(i)]) ++fell;
    if (now < before[static_cast<size_t>(i)] - 40) ++rose;  // a new flake in an old one's object
  }
  EXPECT_GT(fell, 0);
  EXPECT_GT(fell, rose);
}

TEST(GuideRecipes, ADataTableIsReadIntoRegisters) {
  const std::vector<std::string> blocks = Blocks("## Data tables");
  ASSERT_EQ(blocks.size(), 2u);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Dat/shop.txt", blocks[0]));
  auto game = Play(dir, blocks[1]);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
  EXPECT_EQ(GetRegister(60), 3) << "rows";
  EXPECT_EQ(GetRegister(61), 3) << "words copied";
  EXPECT_EQ(GetRegister(100), 80);
  EXPECT_EQ(GetRegister(101), 0) << "* copies the row before";
  EXPECT_EQ(GetRegister(102), 1200);
}

// Her picture is ch01001 (a solid colour here); after the motions she
// stands at (320, 60), depth 100, priority 10, and the page waits.
TEST(GuideRecipes, AStandingCharacterIsPosedByMotionPrograms) {
  const std::vector<std::string> blocks = Blocks("## Standing characters: motion programs");
  ASSERT_EQ(blocks.size(), 2u);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Dat/ch_pos.txt", blocks[0]));
  ASSERT_TRUE(dir.Write("Graph/ch01001.png", SolidPng(240, 480, 90, 160, 220)));
  auto game = Play(dir, blocks[1]);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 400));
  const ObjectRecord* her = GetObject(10);
  ASSERT_NE(her, nullptr);
  EXPECT_EQ((*her)[kPosX], 320);
  EXPECT_EQ((*her)[kPosY], 60);
  EXPECT_EQ(game->SurfacePixel(3, 120, 240) & 0xFFFFFF, 0x5AA0DCu);
  game->RunTicks(2);
  EXPECT_EQ(game->ShownPixel(320 + 120, 60 + 240) & 0xFFFFFF, 0x5AA0DCu);
}

// 2005-03-16 was a Wednesday; the one event that always comes is the first
// of row 2.
TEST(GuideRecipes, ACalendarDayIsSetReadAndPlanned) {
  const std::vector<std::string> blocks = Blocks("## The calendar and the event map");
  ASSERT_EQ(blocks.size(), 1u);
  TempGameDir dir;
  auto game = Play(dir, blocks[0]);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 200));
  EXPECT_EQ(GetRegister(630), 2005);
  EXPECT_EQ(GetRegister(631), 3);
  EXPECT_EQ(GetRegister(632), 16);
  EXPECT_EQ(GetRegister(633), 3);
  EXPECT_EQ(GetRegister(634), 0x8590) << "水 in Shift-JIS";
  EXPECT_GT(GetRegister(640), 0) << "an event in row 2";
  EXPECT_EQ(GetRegister(641), 21);
}

}  // namespace
}  // namespace emaki::test
