// The recipes of the game makers' guide (docs/scripting.md), each taken
// from the guide as printed and played after the start-up of the guide's
// whole small game (its caption, fonts, background, box and text window):
// a name plate, snow, a data table, a standing character's motions, a
// calendar day, a typed name, the backlog and the auto wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../text/ipa_fonts.h"
#include "game_session.h"
#include "guide_blocks.h"
#include "input/input_codes.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/compiled_script.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_compiler.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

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

void Push(platform::InputEventKind kind, int code = 0, int y = 0, const std::string& text = "") {
  platform::PushInputEvent({.kind = kind, .code = code, .y = y, .text = text});
}

// One key typed as the platform reports typing: its press with the text it
// types, held two ticks, and its release.
void Type(GameSession& game, int code, const std::string& letter) {
  Push(platform::InputEventKind::kKeyDown, code);
  Push(platform::InputEventKind::kTextInput, 0, 0, letter);
  game.RunTicks(2);
  Push(platform::InputEventKind::kKeyUp, code);
  game.RunTicks(2);
}

// A surface's pixels, alpha set (typed pixels keep the key's alpha).
std::vector<uint32_t> Pixels(const GameSession& game, int surface, int width, int height) {
  std::vector<uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(game.SurfacePixel(surface, x, y) | 0xFF000000);
  return out;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

int InkPixels(const GameSession& game, int surface, int width, int height) {
  int ink = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ink += (game.SurfacePixel(surface, x, y) | 0xFF000000) != kKey ? 1 : 0;
  return ink;
}

// Gold and white pixels of the window's doubled surface 10, in the plate
// (the top 400 x 64) and below it.
struct WindowInk {
  int plateGold = 0, plateWhite = 0, belowWhite = 0, otherGold = 0;
};

WindowInk InkOfWindow(const GameSession& game) {
  WindowInk ink;
  for (int y = 0; y < 288; ++y) {
    for (int x = 0; x < 1440; ++x) {
      const uint32_t p = game.SurfacePixel(10, x, y) | 0xFF000000;
      const bool inPlate = x < 400 && y < 64;
      if (p == kGold) (inPlate ? ink.plateGold : ink.otherGold) += 1;
      if (p == 0xFFFFFFFF && inPlate) ++ink.plateWhite;
      if (p == 0xFFFFFFFF && y >= 72) ++ink.belowWhite;
    }
  }
  return ink;
}

bool FaceShown() {
  const ObjectRecord* face = GetObject(28);
  return face && (*face)[kVisible] != 0;
}

// Dialogue, narration, dialogue in one window: the plate and the face with
// the lines below the plate, then no plate, no face and the narration
// exactly as a window that never had a face types it, then both again.
TEST(GuideRecipes, NarrationBetweenDialogueLeavesTheFaceLayout) {
  const std::vector<std::string> blocks = Blocks("### Narration and dialogue in one window");
  ASSERT_EQ(blocks.size(), 1u);
  std::vector<uint32_t> plain;
  {
    TempGameDir dir;
    auto game = Play(dir, "{30 \\e窓の外は雪だった。}\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
    ASSERT_TRUE(game->RunTicks(2));
    plain = Pixels(*game, 10, 1440, 288);
  }
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidPng(192, 96, 200, 150, 120)));
  auto game = Play(dir, blocks[0]);
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300)) << "page " << page;
    const WindowInk ink = InkOfWindow(*game);
    EXPECT_EQ(ink.otherGold, 0) << "page " << page;
    if (page == 2) {
      EXPECT_EQ(ink.plateGold, 0) << "no plate over narration";
      EXPECT_FALSE(FaceShown());
      EXPECT_EQ(Differing(Pixels(*game, 10, 1440, 288), plain), 0) << "narration at the window's own origin";
    } else {
      EXPECT_GT(ink.plateGold, 200) << "page " << page << ": the name in the plate";
      EXPECT_EQ(ink.plateWhite, 0) << "page " << page << ": the line starts below the plate";
      EXPECT_GT(ink.belowWhite, 200) << "page " << page;
      EXPECT_TRUE(FaceShown());
    }
    game->ClickMouse(400, 300);
  }
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
}

// The other order, `\e` before `\Face(`, as the guide warns: the line is
// typed at the window's first origin, over the plate.
TEST(GuideRecipes, EraseBeforeFaceTypesOverThePlate) {
  const std::vector<std::string> blocks = Blocks("### Narration and dialogue in one window");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string right = "{30 \\Face(1, 0)\\e「おはよう。」}", wrong = "{30 \\e\\Face(1, 0)「おはよう。」}";
  ASSERT_NE(Guide().find("`" + wrong + "`"), std::string::npos);
  std::string recipe = blocks[0];
  const size_t at = recipe.find(right);
  ASSERT_NE(at, std::string::npos);
  recipe.replace(at, right.size(), wrong);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidPng(192, 96, 200, 150, 120)));
  auto game = Play(dir, recipe);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  const WindowInk ink = InkOfWindow(*game);
  EXPECT_GT(ink.plateGold, 0) << "the plate is drawn";
  EXPECT_GT(ink.plateWhite, 200) << "and the line over it";
  EXPECT_EQ(ink.belowWhite, 0);
}

// A narration page without `\Face(0, 0)`, as the guide warns, keeps the
// last page's plate and types its line below it, at the face layout's
// origin.
TEST(GuideRecipes, ANarrationPageWithoutFaceKeepsTheLastPlate) {
  const std::vector<std::string> blocks = Blocks("### Narration and dialogue in one window");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string narration = "{30 \\Face(0, 0)\\e窓の外は雪だった。}";
  std::string recipe = blocks[0];
  const size_t at = recipe.find(narration);
  ASSERT_NE(at, std::string::npos);
  recipe.replace(at, narration.size(), "{30 \\e窓の外は雪だった。}");
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidPng(192, 96, 200, 150, 120)));
  auto game = Play(dir, recipe);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  const WindowInk first = InkOfWindow(*game);
  game->ClickMouse(400, 300);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && (MessagePage().currentPage & 0xFFFFFFF) == 2; }, 300));
  const WindowInk ink = InkOfWindow(*game);
  EXPECT_EQ(ink.plateGold, first.plateGold) << "the first page's plate stays";
  EXPECT_EQ(ink.plateWhite, 0);
  EXPECT_GT(ink.belowWhite, 200) << "the line starts below the plate";
}

// The ink columns of each 24-pixel cell of the doubled surface 10 between
// rows `top` and `bottom`: first and last column inside the cell, -1 when
// the cell has none.
std::vector<std::pair<int, int>> CellInk(const GameSession& game, int cells, int top, int bottom) {
  std::vector<std::pair<int, int>> out(static_cast<size_t>(cells), {-1, -1});
  for (int x = 0; x < cells * 24; ++x) {
    for (int y = top; y < bottom; ++y) {
      if ((game.SurfacePixel(10, x, y) | 0xFF000000) != 0xFFFFFFFF) continue;
      auto& [first, last] = out[static_cast<size_t>(x / 24)];
      if (first < 0) first = x % 24;
      last = x % 24;
    }
  }
  return out;
}

// While it lives, the games of this process see Debian's DejaVu faces
// besides the IPA ones the sessions are given, through a fontconfig file
// of its own.
class WithDejaVuFaces {
 public:
  WithDejaVuFaces() {
    UseIpaFontsOnly();
    std::filesystem::create_directories(dir_.path());
    const std::string conf = dir_.path() + "/fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
        << "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n"
        << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "<cachedir>" << dir_.path() << "/cache</cachedir>\n</fontconfig>\n";
    out.close();
    loaded_ = platform::UseFontConfigFile(conf);
  }
  ~WithDejaVuFaces() { platform::UseFontConfigFile((IpaFontsFolder() / "fonts.conf").string()); }
  bool loaded() const { return loaded_; }

 private:
  TempGameDir dir_;
  bool loaded_ = false;
};

// The Latin recipe as printed, and with the faces and row widths the
// guide names: in a monospaced face made as wide as the cell every letter
// of "mmmmmmmmmm" and "libraryili" stands in the middle of its 12-pixel
// cell (24 doubled), as the face's own design places it, clear of both
// edges. In the
// proportional DejaVu Sans an "l" or an "i" stands at its cell's left
// with the gap after it; with a row too narrow for the cell (IPAゴシック at
// 6) or too wide (DejaVu Sans Mono at 12) the letters sit left or run over.
TEST(GuideRecipes, LatinLettersStandInTheMiddleOfTheirCellsInAMonospacedFace) {
  const std::vector<std::string> blocks = Blocks("## Text in English and other Latin scripts");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string face = "\"DejaVu Sans Mono\"", row = "FontCtrl 0, 289, 1, 24, 6, 400";
  ASSERT_NE(blocks[0].find(face), std::string::npos);
  ASSERT_NE(blocks[0].find(row), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
      << "scripts/setup installs fonts-dejavu-core";
  const WithDejaVuFaces dejaVu;
  ASSERT_TRUE(dejaVu.loaded());
  const struct {
    const char* face;
    int width;
    bool centred;
  } faces[] = {{"DejaVu Sans Mono", 6, true},
               {"IPAゴシック", 12, true},
               {"DejaVu Sans", 12, false},
               {"IPAゴシック", 6, false},
               {"DejaVu Sans Mono", 12, false}};
  for (const auto& f : faces) {
    std::string recipe = blocks[0];
    recipe.replace(recipe.find(face), face.size(), std::string("\"") + f.face + "\"");
    recipe.replace(recipe.find(row), row.size(), "FontCtrl 0, 289, 1, 24, " + std::to_string(f.width) + ", 400");
    TempGameDir dir;
    auto game = Play(dir, recipe, "{30 \\v 0 40;mmmmmmmmmm\\v 0 80;libraryili}\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
    ASSERT_TRUE(game->RunTicks(2));
    EXPECT_GT(InkPixels(*game, 10, 1440, 72), 200) << f.face << ": the recipe's line";
    std::vector<std::pair<int, int>> letters = CellInk(*game, 10, 80, 152);
    const auto word = CellInk(*game, 10, 160, 232);
    letters.insert(letters.end(), word.begin(), word.end());
    double worst = 0;
    for (const auto& [first, last] : letters) {
      ASSERT_GE(first, 0) << f.face << " " << f.width << ": a letter with no ink in its cell";
      // Ink in a cell's first or last column ran in from or over into a neighbour.
      const double off = first == 0 || last == 23 ? 12 : std::abs((first + last) / 2.0 - 11.5);
      worst = std::max(worst, off);
    }
    EXPECT_EQ(worst <= 3, f.centred) << f.face << ", row width " << f.width << ": a letter " << worst
                                     << " doubled pixels off its cell's middle";
  }
}

// "ハル" stands in the field; "sakura" fills its 16 bytes (eight UTF-16
// characters), so "xy" is not taken. The caret stands after ten columns
// of 12 pixels: two full-width characters and six half-width ones.
TEST(GuideRecipes, ANameIsTypedIntoTheFieldAndCopiedOut) {
  const std::vector<std::string> blocks = Blocks("## Typing a name");
  ASSERT_EQ(blocks.size(), 1u);
  TempGameDir dir;
  auto game = Play(dir, blocks[0]);
  ASSERT_TRUE(game->RunTicks(10));
  const ObjectRecord* caret = GetObject(34);
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ((*caret)[kPosX], 160 + 4 * 12) << "after the default text";
  const struct {
    int code;
    const char* letter;
  } keys[] = {{0x1F, "s"}, {0x1E, "a"}, {0x25, "k"}, {0x16, "u"}, {0x13, "r"}, {0x1E, "a"}, {0x2D, "x"}, {0x15, "y"}};
  for (const auto& k : keys) Type(*game, k.code, k.letter);
  caret = GetObject(34);
  ASSERT_NE(caret, nullptr);
  EXPECT_EQ((*caret)[kPosX], 160 + 10 * 12);
  EXPECT_EQ((*caret)[kPosY], 346);
  EXPECT_GT(InkPixels(*game, 15, 480, 48), 100) << "the field shows its text";
  EXPECT_EQ(GetRegister(99), 0) << "still editing";
  game->PressKey(kKeyReturn);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 50));
  EXPECT_STREQ(RegisterText(300), platform::Utf8ToCp932("ハルsakura").c_str());
  EXPECT_EQ(GetRegister(56), 16) << "Return ended the input";
}

// Letters Shift-JIS has no code for (German ß, ü, ö) are typed into the
// field as "?", one each; a Greek letter, which it has, stays.
TEST(GuideRecipes, ALetterShiftJisLacksIsTypedAsAQuestionMark) {
  const std::vector<std::string> blocks = Blocks("## Typing a name");
  ASSERT_EQ(blocks.size(), 1u);
  TempGameDir dir;
  auto game = Play(dir, blocks[0]);
  ASSERT_TRUE(game->RunTicks(10));
  const struct {
    int code;
    const char* letter;
  } keys[] = {{0x2D, "ß"}, {0x18, "ü"}, {0x12, "ö"}, {0x10, "α"}};
  for (const auto& k : keys) Type(*game, k.code, k.letter);
  game->PressKey(kKeyReturn);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 50));
  EXPECT_STREQ(RegisterText(300), platform::Utf8ToCp932("ハル???α").c_str());
}

// The backlog, opened by the wheel while page 2 waits, replays page 2 and,
// one turn further, page 1: each exactly as the message window typed it.
TEST(GuideRecipes, TheBacklogReplaysPastPagesDuringThePageWait) {
  const std::vector<std::string> blocks = Blocks("## The backlog");
  ASSERT_EQ(blocks.size(), 2u);
  TempGameDir dir;
  auto game = Play(dir, blocks[0], "", blocks[1]);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  const std::vector<uint32_t> page1 = Pixels(*game, 10, 1440, 288);
  game->ClickMouse(400, 300);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && (MessagePage().currentPage & 0xFFFFFFF) == 2; }, 300));
  const std::vector<uint32_t> page2 = Pixels(*game, 10, 1440, 288);
  ASSERT_GT(InkPixels(*game, 10, 1440, 288), 200);
  EXPECT_EQ(InkPixels(*game, 12, 1440, 288), 0);

  Push(platform::InputEventKind::kMouseWheel, 0, 1);
  ASSERT_TRUE(game->RunTicks(4));
  EXPECT_EQ(GetRegister(180), 2) << "two pages in the history";
  EXPECT_EQ(GetRegister(903), 2) << "the newest first";
  EXPECT_EQ(Differing(Pixels(*game, 12, 1440, 288), page2), 0) << "page 2 replayed as it was typed";
  game->ClickMouse(400, 300);
  EXPECT_TRUE(Waits(30)) << "a click ends no page wait under the backlog";

  Push(platform::InputEventKind::kMouseWheel, 0, 1);
  ASSERT_TRUE(game->RunTicks(4));
  EXPECT_EQ(GetRegister(181), 0);
  EXPECT_EQ(GetRegister(903), 1);
  EXPECT_EQ(Differing(Pixels(*game, 12, 1440, 288), page1), 0) << "page 1 replayed as it was typed";
  EXPECT_TRUE(Waits(30)) << "the page wait goes on under the backlog";
  EXPECT_EQ(GetRegister(99), 0);

  game->PressKey(0x2D);  // X, cancel: close
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_EQ(GetObject(853) ? (*GetObject(853))[kVisible] : -1, 0);
  game->ClickMouse(400, 300);
  EXPECT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 50)) << "the page keys work again";
}

// Registered by its compiled name, the script's pages enter the history
// but none can be replayed: stderr says why, without any log asked for.
TEST(GuideRecipes, ABacklogOfAScriptRegisteredByItsCompiledNameSaysWhy) {
  const std::vector<std::string> blocks = Blocks("## The backlog");
  ASSERT_EQ(blocks.size(), 2u);
  std::string recipe = blocks[0];
  const std::string source = "IFileSet 0, \"_system.qbs\"";
  ASSERT_NE(recipe.find(source), std::string::npos);
  recipe.replace(recipe.find(source), source.size(), "IFileSet 0, \"_system.qbx\"");
  TempGameDir dir;
  auto game = Play(dir, recipe, "", blocks[1]);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  game->ClickMouse(400, 300);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && (MessagePage().currentPage & 0xFFFFFFF) == 2; }, 300));
  testing::internal::CaptureStderr();
  Push(platform::InputEventKind::kMouseWheel, 0, 1);
  game->RunTicks(4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetRegister(180), 2) << "the history fills";
  EXPECT_EQ(InkPixels(*game, 12, 1440, 288), 0) << "nothing replayed";
  EXPECT_NE(err.find("IMsgDisp: page 2 is in no registered script (register the script by its source name, "
                     "IFileSet id, \"NAME.qbs\", before IPageInit)\n"),
            std::string::npos)
      << err;
}

// The guide's map page as printed, polling its menu in play, while a
// thread replays it: the replay asks IHistChk, goes past the loop to the
// page end and comes back to the thread, with nothing said on stderr.
TEST(GuideRecipes, AMapPageReplayedGoesPastItsLoop) {
  const std::vector<std::string> blocks = Blocks("### A page that waits in a loop");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string before =
      "IFileSet 0, \"_system.qbs\"\nIPageInit\nSMake 14, 1, 1, 0\nCMake 852, 14, 0, 0, 1, 1, 0, 0, 0, 0\n"
      "CAnime 852, \"replay\"\n";
  const std::string labels = ":replay\nWait 20\nIMsgDisp 50, 30\n@97 = 1\n:replay_idle\nWait 1\nJump \"replay_idle\"\n";
  TempGameDir dir;
  auto game = Play(dir, before + blocks[0], "", labels);
  testing::internal::CaptureStderr();
  const bool replayed = game->RunUntil([] { return GetRegister(97) == 1; }, 300);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(replayed) << err;
  EXPECT_EQ(GetRegister(60), 1) << "the replay asked IHistChk";
  EXPECT_EQ(GetRegister(99), 0) << "the page still polls its menu in play";
  EXPECT_EQ(err.find("waits in a loop"), std::string::npos) << err;
}

// A page number outside the page table, as a backlog reading past the
// history's end might give, replays nothing and says so.
TEST(GuideRecipes, AReplayOfAPageOutsideTheTableSaysSo) {
  TempGameDir dir;
  auto game = Play(dir, "@98 = 0\n:wait_for_log\nWait 1\nIf @98 == 0, \"wait_for_log\"\nIMsgDisp 26000, 30\n");
  ASSERT_TRUE(game->RunTicks(5));
  platform::SetEnabledLogCategories(platform::kLogData);
  testing::internal::CaptureStderr();
  SetRegister(98, 1);
  const bool ran = game->RunUntil([] { return GetRegister(99) == 1; }, 50);
  const std::string err = testing::internal::GetCapturedStderr();
  platform::SetEnabledLogCategories(0);
  ASSERT_TRUE(ran) << "the script goes on";
  EXPECT_EQ(err, "IMsgDisp: page 26000 is outside the page table (0 to 25999)\n");
}

// Ticks from the first tick of page 1's wait to the start of page 2, with
// auto on from the start. The pages begin once the start-up's catch-up is
// over, so that each tick the test runs is one logic tick.
int AutoTurnTicks(const std::string& recipe) {
  TempGameDir dir;
  auto game = Play(dir, "ISkipSet 0x4000000, 1\n@96 = 0\n:settle\nWait 1\nIf @96 == 0, \"settle\"\n" + recipe);
  if (!game->RunTicks(60)) return -1;
  SetRegister(96, 1);
  if (!game->RunUntil([] { return Waits(30); }, 400)) return -1;
  for (int ticks = 1; ticks < 400; ++ticks) {
    if (!game->RunTicks(1)) return -1;
    if ((MessagePage().currentPage & 0xFFFFFFF) == 2) return ticks;
  }
  return -1;
}

// The wait counts 16 ms a tick from the wait's first tick: 2000 ms is 125
// ticks, the start value of 1500 ms 94 (the page then starts a tick later).
TEST(GuideRecipes, AutoTurnsThePageAfterTheConfiguredWait) {
  const std::vector<std::string> blocks = Blocks("## Text speed, auto and skip");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string configured = blocks[0];
  const std::string setting = configured.substr(0, configured.find('\n') + 1);
  ASSERT_EQ(setting.rfind("CfgCtrl 0xFF00, 18,", 0), 0u) << setting;
  EXPECT_EQ(AutoTurnTicks(configured), 125);
  EXPECT_EQ(AutoTurnTicks(configured.substr(setting.size())), 94) << "the start value, 1500 ms";
}

// With the recipe's settings, skip started before the first page stops at
// it, an unread page; without them it runs through both pages.
TEST(GuideRecipes, SkipStopsAtAnUnreadPageWhenTheSettingsSaySo) {
  const std::vector<std::string> blocks = Blocks("## Text speed, auto and skip");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string configured = blocks[0];
  const std::string pages = configured.substr(configured.find('\n') + 1);
  {
    TempGameDir dir;
    auto game = Play(dir, "ISkipSet 0x400, 1\n" + configured);
    ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
    EXPECT_EQ(MessagePage().currentPage & 0xFFFFFFF, 1);
    EXPECT_EQ(ScriptRun().runModeFlags & 0xC00, 0u) << "skip ended";
    game->RunTicks(30);
    EXPECT_EQ(GetRegister(99), 0) << "the page waits for the player";
  }
  TempGameDir dir;
  auto game = Play(dir, "ISkipSet 0x400, 1\n" + pages);
  EXPECT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 100)) << "skip passes unread pages";
}

// An operation a control command does not have: one data-log line naming
// the command, the operation and the statement's source and line.
TEST(GuideRecipes, AnOperationACommandLacksIsNamedWithItsPlace) {
  const struct {
    const char* statement;
    const char* line;
  } cases[] = {
      {"IMMCtrl -1, 12345", "IMMCtrl has no operation 12345"},
      {"CfgCtrl 12345", "CfgCtrl has no operation 12345"},
      {"CfgCtrl 0xFF00, 99, 0", "CfgCtrl 0xFF00 has no operation 99"},
      {"HistoryCtrl 12345, 930", "HistoryCtrl has no operation 12345"},
      {"FontCtrl 0, 12345", "FontCtrl has no operation 12345"},
      {"CurCtrl 0, 12345", "CurCtrl has no operation 12345"},
      {"MenuCtrl -1, 0, 12345", "MenuCtrl has no operation 12345"},
      {"AutoDBCtrl -1, 12345", "AutoDBCtrl has no operation 12345"},
      {"EvtCtrl 12345", "EvtCtrl has no operation 12345"},
      {"FreeDBCtrl -1, 0, 12345", "FreeDBCtrl has no operation 12345"},
      {"SCashCtrl -1, 12345", "SCashCtrl has no operation 12345"},
      {"SAsyncCtrl 12345", "SAsyncCtrl has no operation 12345"},
      {"IQSaveCtrl 12345", "IQSaveCtrl has no operation 12345"},
      {"ExCmdCtrl -1, 12345", "ExCmdCtrl has no operation 12345"},
      {"SLGPrmCtrl 12345", "SLGPrmCtrl has no operation 12345"},
      {"AxisMapCtrl 12345, 0", "AxisMapCtrl has no operation 12345"},
      {"PrmMapCtrl 12345, 0", "PrmMapCtrl has no operation 12345"},
  };
  std::string recipe = "@98 = 0\n:wait_for_log\nWait 1\nIf @98 == 0, \"wait_for_log\"\n";
  for (const auto& c : cases) recipe += std::string(c.statement) + "\n";
  TempGameDir dir;
  auto game = Play(dir, recipe);
  ASSERT_TRUE(game->RunTicks(5));
  platform::SetEnabledLogCategories(platform::kLogData);
  testing::internal::CaptureStderr();
  SetRegister(98, 1);
  const bool ran = game->RunUntil([] { return GetRegister(99) == 1; }, 50);
  const std::string err = testing::internal::GetCapturedStderr();
  platform::SetEnabledLogCategories(0);
  ASSERT_TRUE(ran);
  const std::string script = WindowStartUp() + recipe;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement);
    const size_t at = script.find(std::string("\n") + c.statement + "\n");
    ASSERT_NE(at, std::string::npos);
    const long line = 2 + std::count(script.begin(), script.begin() + static_cast<long>(at), '\n');
    const std::string expected = std::string(c.line) + " (Script/_system.qbs:" + std::to_string(line) + ")\n";
    EXPECT_NE(err.find(expected), std::string::npos) << expected << err;
  }
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(std::size(cases))) << err;
}

// A game that ships only its compiled script: the line names the compiled
// file and where the statement's line begins in the source it came from.
TEST(GuideRecipes, AnOperationLackedInACompiledOnlyScriptNamesItsSourceOffset) {
  const std::string script = WindowStartUp() + "@98 = 0\n:wait_for_log\nWait 1\nIf @98 == 0, \"wait_for_log\"\n" +
                             "IMMCtrl -1, 12345\n@99 = 1\n:guide_end\nWait 1\nJump \"guide_end\"\n";
  const std::string source = platform::Utf8ToCp932(script);
  const CompileResult compiled = CompileScript(source);
  ASSERT_TRUE(compiled.ok());
  const std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("ScrBin/_system.qbx", bytes));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunTicks(5));
  platform::SetEnabledLogCategories(platform::kLogData);
  testing::internal::CaptureStderr();
  SetRegister(98, 1);
  const bool ran = game.RunUntil([] { return GetRegister(99) == 1; }, 50);
  const std::string err = testing::internal::GetCapturedStderr();
  platform::SetEnabledLogCategories(0);
  ASSERT_TRUE(ran);
  const size_t offset = source.find("\nIMMCtrl -1, 12345\n") + 1;
  EXPECT_EQ(err, "IMMCtrl has no operation 12345 (ScrBin/_system.qbx, source byte " + std::to_string(offset) + ")\n");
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

// A backlog window with the plate fields replays a speaker's page with the
// name on its plate only when the page gives \Face( again after \e, as
// the guide prints it: a replayed \e erases the plate with the rest.
TEST(GuideRecipes, TheBacklogNamesTheSpeakerWhenThePageFacesAgainAfterItsErase) {
  const std::vector<std::string> names = Blocks("### Names");
  ASSERT_EQ(names.size(), 1u);
  const std::string twice = "{30 \\Face(1, 0)\\e\\Face(1, 0)「おはよう。」}";
  ASSERT_NE(Guide().find("`" + twice + "`"), std::string::npos);
  const std::string window =
      "IFileSet 0, \"_system.qbs\"\nIPageInit\n"
      "SMake 12, 1440, 288, 0\nCMake 853, 12, 0, 0, 1440, 288, 40, 100, 0, 60\nCCKey 853, 0xFF00FF00\n"
      "CExtDraw 853, 17\nTSet 853, 18, 0, 0, 0, 1, 0, 0\n"
      "{853 \\FontCol(1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)"
      "\\FontCol(2, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040, 0xFFFFC040)"
      "\\md 1 18 24 36 24 36;\\FaceInit(1, -1, -1, 0, 0, 0, 0, 0, 0, 36, 1, 18, -1, -1, -1, -1, -1, -100, -1, -1, -1, "
      "-1, 0x80, 0, 0, 200, 32, 2, 18, 24, 36, 24, 36, 0)\\e}\n";
  const std::string pages = "IPageStart 2\n{30 \\Face(1, 0)\\e「おはよう。」}\nIPageEnd 30\nIPageStart 3\n" + twice +
                            "\nIPageEnd 30\n"
                            "{853 \\e}\nIMsgDisp 2, 853\nWait 1\n@97 = 1\n:once\nWait 1\nIf @97 == 1, \"once\"\n"
                            "{853 \\e}\nIMsgDisp 3, 853\nWait 1\n@97 = 3\n";
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/face01.png", SolidPng(192, 96, 200, 150, 120)));
  auto game = Play(dir, window + names[0], pages);
  for (int page = 1; page <= 3; ++page) {
    ASSERT_TRUE(game->RunUntil([page] { return Waits(30) && (MessagePage().currentPage & 0xFFFFFFF) == page; }, 300));
    game->ClickMouse(400, 300);
  }
  const auto plateGold = [&] {
    int gold = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 400; ++x) gold += (game->SurfacePixel(12, x, y) | 0xFF000000) == kGold ? 1 : 0;
    return gold;
  };
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(97) == 1; }, 100));
  EXPECT_EQ(plateGold(), 0) << "page 2: \\Face( before \\e alone, the plate erased";
  SetRegister(97, 2);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(97) == 3; }, 100));
  EXPECT_GT(plateGold(), 200) << "page 3: the name on the plate";
}

}  // namespace
}  // namespace emaki::test
