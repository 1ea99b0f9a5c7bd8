// The starter game (starter/), played headless as a player plays it: the
// title by keys, narration and dialogue with faces and name plates, a name
// typed and used, the map that takes no click meant for the in-game menu
// above it and a save on it loaded in the next run, the settings by the
// arrow keys kept across runs, the backlog with the speaker's name, skip
// passing read pages and stopping at unread ones; its lines fit the
// window's columns; and the copy a maker makes, shipped by the guide's
// lines and played from its packs alone. (The same game in a real X
// display: starter_play_check.sh.)
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "game_session.h"
#include "guide_blocks.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/pcm_channels.h"
#include "services/sound_config.h"
#include "support/temp_game_dir.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

namespace fs = std::filesystem;

constexpr int kPageUp = 0xC9;
constexpr int kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD, kBackspace = 0x0E;
constexpr uint32_t kGold = 0xFFFFC040;
constexpr uint32_t kKey = 0xFF00FF00;

struct Point {
  int x, y;
};
// The title's items, the in-game menu's, a slot box, the map's places.
Point TitleItem(int i) { return {400, 272 + 56 * i}; }
Point MenuItem(int i) { return {400, 195 + 50 * i}; }
// Slot 1's box lies over the bakery on the map.
constexpr Point kSlot1{300, 100};
constexpr Point kSlot8{585, 485};

// The two starters share their shell; what differs is their words.
struct Starter {
  const char* language;
  const char* source;   // the folder a maker copies
  const char* packed;   // the same game finished
  const char* scripts;  // its chapters in the repository
  const char* defaultName;
  const char* olderVersion;  // what a slot that the game refuses reads
  const char* face;          // the face its text is drawn in
};
// The Japanese words are Shift-JIS, as the scripts hold them.
const Starter kStarters[] = {
    {"English", EMAKI_STARTER_SOURCE_DIR, EMAKI_STARTER_DIR, EMAKI_STARTER_SCRIPTS, "Sam", "- older version -",
     "DejaVu Sans Mono"},
    {"Japanese", EMAKI_STARTER_JA_SOURCE_DIR, EMAKI_STARTER_JA_DIR, EMAKI_STARTER_JA_SCRIPTS, "\x83\x86\x83\x45",
     "\x8c\xc3\x82\xa2\x94\xc5\x82\xcc\x83\x5a\x81\x5b\x83\x75", "IPAGothic"},
};
class Starters : public ::testing::TestWithParam<Starter> {};
constexpr Point kBakery{280, 80}, kHarbour{280, 290}, kLibrary{600, 190};

bool Shown(int object) {
  const ObjectRecord* o = GetObject(object);
  return o && (*o)[kVisible] > 0;
}
int Page() { return MessagePage().currentPage & 0xFFFFFFF; }
bool WaitsOn(int page) { return Waits(30) && Page() == page; }

// Pixels of a colour in a surface's rectangle.
int CountOf(const GameSession& game, int surface, uint32_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (game.SurfacePixel(surface, x, y) | 0xFF000000) == colour ? 1 : 0;
  return n;
}
// Ink (not the key) in a surface's rectangle.
int InkIn(const GameSession& game, int surface, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += (game.SurfacePixel(surface, x, y) | 0xFF000000) != kKey ? 1 : 0;
  return n;
}
// The name plate's rectangle of a doubled text surface (300 x 32 on screen).
int PlateGold(const GameSession& game, int surface) { return CountOf(game, surface, kGold, 0, 0, 600, 64); }

void Key(GameSession& game, int code) {
  game.PressKey(code);
  game.RunTicks(2);
}

bool AtTheTitle(GameSession& game) {
  return game.RunUntil([] { return Shown(604); }, 600) && game.RunTicks(10);
}

// From the title's New game by a click to the name field, every page
// passed by a click.
bool ToTheNameField(GameSession& game) {
  if (!AtTheTitle(game)) return false;
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  for (int page : {100, 101}) {
    if (!game.RunUntil([page] { return WaitsOn(page); }, 600)) return false;
    game.ClickMouse(400, 300);
  }
  return game.RunUntil([] { return GetObject(670) != nullptr; }, 300) && game.RunTicks(3);
}

// On to the map with the name offered, each page passed by a click.
bool ToTheMap(GameSession& game) {
  if (!ToTheNameField(game)) return false;
  Key(game, kKeyReturn);
  for (int page : {102, 103, 104, 105, 200}) {
    if (!game.RunUntil([page] { return WaitsOn(page); }, 600)) return false;
    game.ClickMouse(400, 300);
  }
  return game.RunUntil([] { return Page() == 201 && GetObject(104) != nullptr; }, 600) && game.RunTicks(10);
}

bool OpenTheMenu(GameSession& game) {
  return RightClick(game, 760, 420, 3) && game.RunUntil([] { return Shown(620); }, 20) && game.RunTicks(2);
}

// The folder a game session played in, kept for the next run.
void KeepFolder(const GameSession& game, const TempGameDir& into) {
  EXPECT_TRUE(FlushGameFileWrites());
  fs::copy(game.path(), into.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::remove_all(into.path() + "/ScrBin");
}

// A volume step's master percentage (the guide's Sound and movies).
int32_t StepPercent(int step) {
  if (step == 0) return 0;
  return (static_cast<int32_t>(std::lround(1000.0 * std::log2(step / 100.0))) + 10000) / 100;
}

// The arrows and Return pick New game; narration shows neither face nor
// plate, Mara's line both; the name typed is the one the next page says.
TEST_P(Starters, TheTitleByKeysStartsTheStoryWithFacesPlatesAndTheTypedName) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  Key(game, kDown);
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(100); }, 600)) << "New game by the keys";
  EXPECT_FALSE(Shown(28)) << "narration: no face";
  EXPECT_EQ(PlateGold(game, 10), 0) << "narration: no plate";
  EXPECT_GT(InkIn(game, 10, 0, 0, 1480, 72), 0) << "its first line at the window's corner";
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(101); }, 600));
  EXPECT_TRUE(Shown(28)) << "Mara's face";
  EXPECT_GT(PlateGold(game, 10), 50) << "her name on the plate";
  EXPECT_EQ(InkIn(game, 10, 0, 72, 224, 300), 0) << "her lines start right of the face";
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return GetObject(670) != nullptr; }, 300));
  ASSERT_TRUE(game.RunTicks(3));
  for (int i = 0; i < 3; ++i) Key(game, kBackspace);
  for (const char* letter : {"A", "l", "e", "x"}) {
    platform::PushInputEvent({.kind = platform::InputEventKind::kTextInput, .code = 0, .text = letter});
    ASSERT_TRUE(game.RunTicks(2));
  }
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
  EXPECT_STREQ(RegisterText(300), "Alex");
  EXPECT_EQ(GetObject(670), nullptr) << "the field is gone";
}

// The map's Menu waits beneath the in-game menu: Save, then a click on
// slot 1, which lies over the bakery, saves and chooses nothing; the map
// waits on after the menu closes. The next run's Continue loads slot 1:
// the map again, with the menu's thread, and a click chooses the library.
TEST_P(Starters, TheMapTakesNoClickMeantForTheMenuAndASaveOnItLoadsInTheNextRun) {
  TempGameDir kept;
  {
    GameSession game(GetParam().source);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ToTheMap(game));
    ASSERT_TRUE(OpenTheMenu(game));
    game.ClickMouse(MenuItem(0).x, MenuItem(0).y);
    ASSERT_TRUE(game.RunUntil([] { return Shown(640); }, 20));
    ASSERT_TRUE(game.RunTicks(2));
    game.ClickMouse(kSlot1.x, kSlot1.y);
    ASSERT_TRUE(game.RunTicks(5));
    ASSERT_TRUE(FlushGameFileWrites());
    EXPECT_TRUE(fs::exists(game.path() + "/Save/KZ7V_s01.dat")) << "saved";
    EXPECT_NE(GetObject(104), nullptr) << "the map still waits";
    ASSERT_TRUE(RightClick(game, 760, 560, 5));
    ASSERT_EQ(GetObject(640), nullptr) << "the slots closed";
    ASSERT_TRUE(RightClick(game, 760, 560, 10));
    ASSERT_EQ(GetObject(620), nullptr) << "the menu closed";
    EXPECT_EQ(Page(), 201);
    EXPECT_NE(GetObject(104), nullptr) << "nothing was chosen on the map";
    game.ClickMouse(kBakery.x, kBakery.y);
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(202); }, 600)) << "the map's own click chooses";
    EXPECT_EQ(GetRegister(401), 0);
    KeepFolder(game, kept);
  }
  GameSession next(kept.path());
  ASSERT_EQ(next.Start(), 0);
  ASSERT_TRUE(AtTheTitle(next));
  next.ClickMouse(TitleItem(1).x, TitleItem(1).y);
  ASSERT_TRUE(next.RunUntil([] { return Shown(640); }, 60)) << "Continue opens the slots";
  ASSERT_TRUE(next.RunTicks(2));
  next.ClickMouse(kSlot1.x, kSlot1.y);
  ASSERT_TRUE(next.RunUntil([] { return Page() == 201 && GetObject(104) != nullptr; }, 600)) << "the map again";
  ASSERT_TRUE(next.RunTicks(10));
  EXPECT_EQ(GetObject(600), nullptr) << "the title is gone";
  EXPECT_TRUE(Shown(30)) << "the message window shows";
  EXPECT_NE(GetObject(690), nullptr) << "the in-game menu's thread runs again";
  next.ClickMouse(kLibrary.x, kLibrary.y);
  ASSERT_TRUE(next.RunUntil([] { return WaitsOn(204); }, 600));
  EXPECT_EQ(GetRegister(401), 2);
}

// Settings from the title by the arrows alone: Up from the full-screen
// row to the voices, Left twice (100 to 90), Up to the text speed, Right
// (50 to 55); a right click closes. They are in effect at once and again
// in the next run.
TEST_P(Starters, SettingsByTheArrowKeysTakeEffectAndComeBackInTheNextRun) {
  const auto expectInEffect = [] {
    EXPECT_EQ(GetRegister(721), 55);
    EXPECT_EQ(GetRegister(725), 90);
    EXPECT_EQ(MessagePage().charWaitSettings[0], 45);
    const std::array<int32_t, 6> masters{StepPercent(90), StepPercent(90), 100, 100, 100, 100};
    EXPECT_EQ(MasterVolumes(), masters);
  };
  TempGameDir kept;
  {
    GameSession game(GetParam().source);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(AtTheTitle(game));
    game.ClickMouse(TitleItem(2).x, TitleItem(2).y);
    ASSERT_TRUE(game.RunUntil([] { return Shown(656); }, 60));
    ASSERT_TRUE(game.RunTicks(5));
    for (int code : {kUp, kLeft, kLeft, kUp, kUp, kUp, kUp, kRight}) Key(game, code);
    ASSERT_TRUE(RightClick(game, 700, 550, 10));
    ASSERT_EQ(GetObject(650), nullptr) << "closed";
    expectInEffect();
    EXPECT_EQ(GetGlobalValue(70), 1);
    KeepFolder(game, kept);
  }
  GameSession next(kept.path());
  ASSERT_EQ(next.Start(), 0);
  ASSERT_TRUE(AtTheTitle(next));
  expectInEffect();
}

// The backlog from the menu on Mara's page: her name on the plate above
// her lines; one turn of the wheel back, the narration page without one.
TEST_P(Starters, TheBacklogShowsTheSpeakersName) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheNameField(game));
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
  ASSERT_TRUE(game.RunTicks(5));
  ASSERT_TRUE(OpenTheMenu(game));
  game.ClickMouse(MenuItem(3).x, MenuItem(3).y);
  ASSERT_TRUE(game.RunUntil([] { return Shown(661); }, 20));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_GT(PlateGold(game, 661), 50) << "page 102: Mara";
  EXPECT_GT(InkIn(game, 661, 0, 72, 1440, 288), 0) << "her lines under it";
  for (int back = 0; back < 2; ++back) {
    platform::PushInputEvent({.kind = platform::InputEventKind::kMouseWheel, .code = 0, .y = 1, .text = {}});
    ASSERT_TRUE(game.RunTicks(4));
  }
  EXPECT_EQ(PlateGold(game, 661), 0) << "page 100: narration";
  EXPECT_GT(InkIn(game, 661, 0, 0, 1440, 72), 0) << "its first line at the corner";
}

// English is drawn in a Latin face (straight quotes, one letter a cell),
// Japanese in a Japanese one; both starters' words name theirs.
TEST_P(Starters, TheTextIsInTheFaceOfItsLanguage) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  EXPECT_STREQ(FontSlotTable()[0].preferred[0], GetParam().face);
  EXPECT_GT(InkIn(game, 604, 0, 0, 480, 520), 0) << "the title's words drawn in it";
}

// The wheel turned away from the player and Page Up open the backlog
// during a page wait, showing the newest page; a right click closes it and
// the page waits on.
TEST_P(Starters, TheWheelAndPageUpOpenTheBacklog) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheNameField(game));
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
  ASSERT_TRUE(game.RunTicks(5));
  for (const char* how : {"wheel", "Page Up"}) {
    SCOPED_TRACE(how);
    ASSERT_FALSE(Shown(661));
    if (how[0] == 'w')
      platform::PushInputEvent({.kind = platform::InputEventKind::kMouseWheel, .code = 0, .y = 1, .text = {}});
    else
      game.PressKey(kPageUp);
    ASSERT_TRUE(game.RunUntil([] { return Shown(661); }, 20));
    ASSERT_TRUE(game.RunTicks(3));
    EXPECT_GT(PlateGold(game, 661), 50) << "page 102: Mara";
    EXPECT_FALSE(Shown(620)) << "the backlog alone, not the menu";
    ASSERT_TRUE(RightClick(game, 400, 300, 3));
    ASSERT_TRUE(game.RunUntil([] { return !Shown(661); }, 20));
    ASSERT_TRUE(game.RunTicks(5));
    EXPECT_TRUE(WaitsOn(102));
  }
  // The page still turns by a click once the backlog is closed.
  game.ClickMouse(400, 300);
  EXPECT_TRUE(game.RunUntil([] { return WaitsOn(103); }, 600));
}

// The quit question opens on No; the first arrow key moves to Yes, whose
// Return ends the game (status 32); Left and Right alike.
TEST_P(Starters, TheQuitQuestionsFirstArrowMovesOffNo) {
  for (int arrow : {kLeft, kRight, kUp, kDown}) {
    SCOPED_TRACE(arrow);
    GameSession game(GetParam().source);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(AtTheTitle(game));
    game.ClickMouse(TitleItem(3).x, TitleItem(3).y);
    ASSERT_TRUE(game.RunUntil([] { return GetObject(810) != nullptr; }, 60));
    ASSERT_TRUE(game.RunTicks(3));
    Key(game, arrow);
    ASSERT_TRUE(game.RunTicks(3));
    Key(game, kKeyReturn);
    EXPECT_TRUE(game.RunUntil([&game] { return game.ended(); }, 60));
    EXPECT_EQ(game.exitStatus(), 32);
  }
}

// Held Ctrl passes the page it starts on and every read page, and stops
// at the first unread one, where it stays while Ctrl is still held.
TEST_P(Starters, SkipPassesReadPagesAndStopsAtTheFirstUnreadOne) {
  TempGameDir kept;
  {
    GameSession game(GetParam().source);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ToTheNameField(game));
    Key(game, kKeyReturn);
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
    game.ClickMouse(400, 300);
    // A page is read once its wait begins: 100 to 103.
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(103); }, 600));
    KeepFolder(game, kept);
  }
  GameSession next(kept.path());
  ASSERT_EQ(next.Start(), 0);
  ASSERT_TRUE(AtTheTitle(next));
  next.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(next.RunUntil([] { return WaitsOn(100); }, 600));
  const auto hold = [](bool down) {
    platform::PushInputEvent({.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp,
                              .code = kKeyLeftCtrl,
                              .text = {}});
  };
  hold(true);
  ASSERT_TRUE(next.RunUntil([] { return GetObject(670) != nullptr; }, 300)) << "pages 100 and 101 passed";
  hold(false);
  ASSERT_TRUE(next.RunTicks(5));
  Key(next, kKeyReturn);
  ASSERT_TRUE(next.RunUntil([] { return Page() == 102; }, 300));
  hold(true);
  ASSERT_TRUE(next.RunUntil([] { return Page() == 104; }, 300)) << "read pages 102 and 103 passed";
  EXPECT_EQ(ScriptRun().runModeFlags & 0xC00, 0u) << "skip ended at the unread page";
  // Its text is typed at the text speed, and then it waits.
  ASSERT_TRUE(next.RunUntil([] { return WaitsOn(104); }, 1200));
  ASSERT_TRUE(next.RunTicks(60));
  EXPECT_TRUE(WaitsOn(104)) << "unread page 104 holds it, Ctrl still held";
  hold(false);
  ASSERT_TRUE(next.RunTicks(3));
}

// Every line a message block of the starter types fits its window: 52
// columns with a face, 61 without, a name typed by \$ 300; counted as the
// field's 12.
TEST_P(Starters, EveryLineFitsTheColumnsOfItsLayout) {
  const std::regex block(R"(^\{30 (.*)\}\s*$)");
  const std::regex face(R"(\\Face\((\d+),[^)]*\))");
  int lines = 0;
  for (const char* script : {"chapter1.qbs", "chapter2.qbs"}) {
    std::ifstream in(std::string(GetParam().scripts) + "/" + script, std::ios::binary);
    ASSERT_TRUE(in) << script;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      std::smatch m;
      if (!std::regex_match(line, m, block)) continue;
      std::string text = m[1];
      std::smatch f;
      const bool withFace = std::regex_search(text, f, face) && f[1] != "0";
      const size_t columns = withFace ? 52 : 61;
      text = std::regex_replace(text, face, "");
      // A reading stands over its base and takes no columns; a voice none.
      text = std::regex_replace(text, std::regex(R"re(\\R\("([^"]*)", "[^"]*"\))re"), "$1");
      text = std::regex_replace(text, std::regex(R"re(\\Voice\([^)]*\))re"), "");
      if (text.rfind("\\e", 0) == 0) text.erase(0, 2);
      for (size_t at; (at = text.find("\\$ 300;")) != std::string::npos;) text.replace(at, 7, std::string(12, 'N'));
      for (size_t at; (at = text.find("\\ ")) != std::string::npos;) text.erase(at, 1);
      size_t from = 0;
      for (;;) {
        const size_t end = text.find("\\n", from);
        const std::string one = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
        EXPECT_LE(one.size(), columns) << script << ":" << number << ": " << one;
        ++lines;
        if (end == std::string::npos) break;
        from = end + 2;
      }
    }
  }
  EXPECT_GT(lines, 0);
}

// The page the guide shows as the starter's form is the starter's own.
TEST(Starter, TheGuidesPageIsTheStartersOwn) {
  const std::vector<std::string> blocks = Blocks("## The starter game");
  ASSERT_EQ(blocks.size(), 1u);
  std::ifstream in(std::string(EMAKI_STARTER_SCRIPTS) + "/chapter1.qbs");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find(blocks[0]), std::string::npos) << blocks[0];
}

// In the starter's window a line of 61 letters reaches its last column
// without a face, and one of 52 with the face layout; the letters past
// them are cut at the edge, and nothing runs on into the next line.
TEST_P(Starters, TheColumnsAreWhatTheWindowHolds) {
  TempGameDir dir;
  fs::copy(GetParam().source, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_TRUE(dir.Write("Script/chapter1.qbs", ":chapter1\nIPageStart 100\n{30 \\Face(0, 0)\\e" + std::string(62, 'M') +
                                                   "}\nIPageEnd 30\nIPageStart 101\nCShow 28, 1\n{30 \\Face(1, 0)\\e" +
                                                   std::string(53, 'M') + "}\nIPageEnd 30\n"));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  // Doubled pixels: a column is 24 wide, a line 72 high.
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(100); }, 600));
  EXPECT_GT(InkIn(game, 10, 60 * 24, 0, 61 * 24, 72), 0) << "column 61 without a face";
  EXPECT_LE(61 * 24, 1480) << "inside the window";
  EXPECT_GT(62 * 24, 1480) << "column 62 is past the edge";
  EXPECT_EQ(InkIn(game, 10, 0, 72, 1480, 300), 0) << "no wrap";
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(101); }, 600));
  EXPECT_GT(InkIn(game, 10, 224 + 51 * 24, 72, 224 + 52 * 24, 144), 0) << "column 52 with a face";
  EXPECT_GT(224 + 53 * 24, 1480) << "column 53 is past the edge";
  EXPECT_EQ(InkIn(game, 10, 0, 144, 1480, 300), 0) << "no wrap";
}

// The maker's copy shipped by the guide's lines as printed (with this
// build's tools): three packs and nothing else, played from them: the
// title, the first pages and the backlog's page table from the compiled
// scripts in the pack.
TEST_P(Starters, TheCopyShippedByTheGuidesLinesPlaysFromItsPacksAlone) {
  const std::vector<std::string> shipping = Blocks("#### Shipping a finished game");
  ASSERT_EQ(shipping.size(), 1u);
  std::string lines = shipping[0];
  const std::string tools = "build/release/tools/";
  for (size_t at; (at = lines.find(tools)) != std::string::npos;) lines.replace(at, tools.size(), EMAKI_TOOLS_DIR "/");
  TempGameDir source;
  fs::copy(GetParam().source, source.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_TRUE(source.Write("ship.sh", "set -e\n" + lines));
  ASSERT_EQ(std::system(("cd '" + source.path() + "' && sh ship.sh 2>ship.err").c_str()), 0) << lines;
  std::vector<std::string> shipped;
  for (const fs::directory_entry& e : fs::directory_iterator(source.path() + "/ship"))
    shipped.push_back(e.path().filename().string());
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(shipped, (std::vector<std::string>{"KZ7V_Grp.fpk", "KZ7V_Snd.fpk", "KZ7V_Sys.fpk"}));

  GameSession game(source.path() + "/ship");
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheNameField(game));
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
  ASSERT_TRUE(OpenTheMenu(game));
  game.ClickMouse(MenuItem(3).x, MenuItem(3).y);
  ASSERT_TRUE(game.RunUntil([] { return Shown(661); }, 20));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_GT(PlateGold(game, 661), 50) << "the backlog replays page 102 from the pack";
  for (const char* folder : {"Script", "ScrBin", "Graph", "Sound", "Dat", "Movie"})
    EXPECT_FALSE(fs::exists(game.path() + "/" + folder)) << folder;
}

// The page-wait mark stands on the page as its triangle alone: no pixel
// of the sheet's key green reaches the screen around it.
TEST_P(Starters, ThePageWaitMarkShowsNoKeyGreen) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(100); }, 600));
  ASSERT_TRUE(game.RunTicks(30));
  int green = 0, white = 0;
  for (int y = 430; y < 590; ++y)
    for (int x = 20; x < 780; ++x) {
      const uint32_t rgb = game.ShownPixel(x, y) & 0xFFFFFF;
      green += rgb == 0x00FF00 ? 1 : 0;
      white += rgb == 0xFFFFFF ? 1 : 0;
    }
  EXPECT_EQ(green, 0) << "key green around the mark";
  EXPECT_GT(white, 0) << "the page's text and mark";
}

// On the map the window's words are typed in the window's white, and the
// places' dark labels leave the window's colour as it was on the pages
// after the map.
TEST_P(Starters, TheMapsWordsAreWhiteAndItsLabelsLeaveTheWindowsColour) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheMap(game));
  ASSERT_TRUE(game.RunTicks(60));
  EXPECT_GT(CountOf(game, 10, 0xFFFFFFFF, 0, 0, 1480, 300), 200) << "the map's instructions in white";
  EXPECT_EQ(CountOf(game, 10, 0xFF202020, 0, 0, 1480, 300), 0) << "not in the labels' grey";
  EXPECT_GT(CountOf(game, 104, 0xFF202020, 0, 0, 1600, 800), 100) << "the labels keep their grey";
  game.ClickMouse(kBakery.x, kBakery.y);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(202); }, 600));
  EXPECT_GT(CountOf(game, 10, 0xFFFFFFFF, 224, 72, 1480, 300), 200) << "the next page in white";
  EXPECT_EQ(CountOf(game, 10, 0xFF202020, 0, 0, 1480, 300), 0);
}

// The name field opens empty: the letters typed are the name, and Return
// alone takes the one offered.
TEST_P(Starters, ATypedNameReplacesTheOneOfferedWhichStaysWhenNothingIsTyped) {
  for (const bool typing : {true, false}) {
    GameSession game(GetParam().source);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ToTheNameField(game));
    if (typing)
      for (const char* letter : {"L", "e", "e"}) {
        platform::PushInputEvent({.kind = platform::InputEventKind::kTextInput, .code = 0, .text = letter});
        ASSERT_TRUE(game.RunTicks(2));
      }
    Key(game, kKeyReturn);
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
    EXPECT_STREQ(RegisterText(300), typing ? "Lee" : GetParam().defaultName);
  }
}

// A save that an edit of its chapter refuses is still there: Continue
// opens the slots, and the slot says it is from an older version of the
// game instead of reading empty.
TEST_P(Starters, ASaveAnEditRefusesShowsAsFromAnOlderVersion) {
  TempGameDir dir;
  fs::copy(GetParam().source, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  TempGameDir kept;
  {
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ToTheNameField(game));
    Key(game, kKeyReturn);
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
    ASSERT_TRUE(OpenTheMenu(game));
    game.ClickMouse(MenuItem(0).x, MenuItem(0).y);
    ASSERT_TRUE(game.RunUntil([] { return Shown(640); }, 20));
    ASSERT_TRUE(game.RunTicks(2));
    game.ClickMouse(kSlot8.x, kSlot8.y);
    ASSERT_TRUE(game.RunTicks(5));
    KeepFolder(game, kept);
  }
  ASSERT_TRUE(fs::exists(kept.path() + "/Save/KZ7V_s08.dat"));
  std::ifstream in(kept.path() + "/Script/chapter1.qbs", std::ios::binary);
  const std::string chapter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The saved page's own statement taken out: its place is gone from the
  // code (an edit that only moves it keeps the save).
  std::string edited = chapter;
  const size_t page = edited.find("IPageStart 102");
  ASSERT_NE(page, std::string::npos);
  edited.erase(page, edited.find('\n', page) + 1 - page);
  ASSERT_TRUE(kept.Write("Script/chapter1.qbs", edited));
  GameSession next(kept.path());
  ASSERT_EQ(next.Start(), 0);
  ASSERT_TRUE(AtTheTitle(next));
  next.ClickMouse(TitleItem(1).x, TitleItem(1).y);
  ASSERT_TRUE(next.RunUntil([] { return Shown(640); }, 60)) << "Continue opens the slots";
  ASSERT_TRUE(next.RunTicks(2));
  EXPECT_STREQ(RegisterText(2016), GetParam().olderVersion) << "slot 8, the last one written";
  next.ClickMouse(kSlot8.x, kSlot8.y);
  ASSERT_TRUE(next.RunTicks(10));
  EXPECT_TRUE(Shown(640)) << "nothing loaded: the slots stay";
}

// Mara's first line plays her voice line 1, Sound/01_00001, on voice
// channel 0: her voice flag is on and the file is there.
TEST_P(Starters, MarasFirstLinePlaysHerVoice) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(100); }, 600));
  const PcmChannel* voice = PcmChannelRecord(0);
  ASSERT_NE(voice, nullptr);
  EXPECT_EQ(voice->name.find("01_00001"), std::string::npos) << "no voice on narration";
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return Page() == 101; }, 600));
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_NE(voice->name.find("01_00001"), std::string::npos) << voice->name;
  EXPECT_NE(voice->format, 0) << "it sounds";
}

// The Japanese starter's first page has a reading over its first line: it
// is drawn in the room above the line, over its base's two characters,
// and nowhere else there.
TEST(StarterJa, AReadingOnTheFirstLineStandsInTheRoomAboveIt) {
  GameSession game(EMAKI_STARTER_JA_SOURCE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(100); }, 600));
  // Doubled pixels: the room is the top 24 rows, a full-width character 48
  // wide; the base is the fourth and fifth characters.
  EXPECT_GT(InkIn(game, 10, 3 * 48 - 24, 0, 5 * 48 + 24, 24), 20) << "the reading over its base";
  EXPECT_EQ(InkIn(game, 10, 5 * 48 + 24, 0, 1480, 24), 0) << "nothing else in the room";
  EXPECT_EQ(InkIn(game, 10, 0, 0, 3 * 48 - 24, 24), 0);
  EXPECT_GT(InkIn(game, 10, 0, 24, 1480, 96), 500) << "the line under it";
}

// The backlog opened on the map replays the map's page while its loop
// waits: the page asks whether it is being replayed and goes past the
// loop, so its words show and the program need not end the replay.
TEST_P(Starters, TheBacklogReplaysTheMapsPageWithoutWaitingInItsLoop) {
  GameSession game(GetParam().source);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheMap(game));
  ASSERT_TRUE(game.RunTicks(30));
  ASSERT_TRUE(OpenTheMenu(game));
  std::string said;
  platform::SetLogCapture([&said](uint32_t, const std::string& line) { said += line; });
  game.ClickMouse(MenuItem(3).x, MenuItem(3).y);
  const bool opened = game.RunUntil([] { return Shown(661); }, 20) && game.RunTicks(3);
  platform::SetLogCapture(nullptr);
  ASSERT_TRUE(opened);
  EXPECT_EQ(GetRegister(714), 201) << "the map's page";
  EXPECT_EQ(PlateGold(game, 661), 0) << "narration";
  EXPECT_GT(InkIn(game, 661, 0, 0, 1440, 288), 500) << "the map's words";
  EXPECT_EQ(said.find("waits in a loop"), std::string::npos) << said;
  ASSERT_TRUE(RightClick(game, 760, 560, 10));
  EXPECT_FALSE(Shown(661)) << "the backlog closed";
  ASSERT_TRUE(RightClick(game, 760, 560, 10));
  game.ClickMouse(kLibrary.x, kLibrary.y);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(204); }, 600)) << "the map still chooses";
}

// The guide's recipe for a slot an edit refused, as printed: with slot
// 1's file there but refused by IFileChk, it goes to its label; with no
// file, or with a save that loads, it does not.
TEST(StarterGuide, TheRecipeTellsARefusedSlotFromAnEmptyOne) {
  const std::vector<std::string> blocks = Blocks("#### A slot an edit refused");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string game =
      ":start\nIPageInit\n" + blocks[0] + "\n@800 = 2\nWait 100000\n:slot_older\n@800 = 1\nWait 100000\n";
  for (const bool file : {true, false}) {
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", game));
    if (file) {
      ASSERT_TRUE(dir.Write("Save/KZ7V_s01.dat", std::string(64, 'x')));
    }
    GameSession session(dir.path());
    ASSERT_EQ(session.Start(), 0);
    ASSERT_TRUE(session.RunUntil([] { return GetRegister(800) != 0; }, 60));
    EXPECT_EQ(GetRegister(734), 0) << "IFileChk: no save it can load";
    EXPECT_EQ(GetRegister(741), file ? 1 : 0);
    EXPECT_EQ(GetRegister(800), file ? 1 : 2) << (file ? "refused" : "empty");
  }
}

// The guide's voice recipe, as printed, in the guide's small game with the
// starter's voice file: Mara's line plays it on voice channel 0; without
// the line that turns her voice flag on, nothing plays.
TEST(StarterGuide, TheVoiceRecipePlaysOnlyWithTheVoiceFlagOn) {
  const std::vector<std::string> blocks = Blocks("### Voices");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string flagOn = "IGblFlgSet 351, 1\n";
  ASSERT_EQ(blocks[0].rfind(flagOn, 0), 0u) << blocks[0];
  for (const bool on : {true, false}) {
    TempGameDir dir;
    fs::create_directories(dir.path() + "/Sound");
    fs::copy_file(std::string(EMAKI_STARTER_SOURCE_DIR) + "/Sound/01_00001.wav", dir.path() + "/Sound/01_00001.wav");
    const std::unique_ptr<GameSession> game = Play(dir, on ? blocks[0] : blocks[0].substr(flagOn.size()));
    ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 600));
    const PcmChannel* voice = PcmChannelRecord(0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->name.find("01_00001") != std::string::npos, on) << voice->name;
  }
}

// The fenced blocks under `heading` in the Japanese quick start, in
// Shift-JIS as a script holds them.
std::vector<std::string> QuickStartBlocks(const std::string& heading) {
  std::ifstream in(EMAKI_DOCS_DIR "/scripting-ja.md");
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> blocks;
  size_t at = guide.find("\n" + heading + "\n");
  if (at == std::string::npos) return blocks;
  const size_t end = guide.find("\n#", at + 1);
  for (;;) {
    const size_t open = guide.find("\n```\n", at);
    if (open == std::string::npos || open > end) break;
    const size_t close = guide.find("\n```", open + 4);
    if (close == std::string::npos) break;
    blocks.push_back(platform::Utf8ToCp932(guide.substr(open + 5, close - open - 4)));
    at = close + 4;
  }
  return blocks;
}

// The quick start's two pages, as printed, as the Japanese starter's first
// chapter: Mara's page (the starter's own) with her plate, her voice and a
// reading over her first line, then narration whose characters end in the
// backslash's byte; neither names a fault.
TEST(StarterJaGuide, ThePagesArePlayedAsPrinted) {
  const std::vector<std::string> pages = QuickStartBlocks("## ページを書く");
  ASSERT_EQ(pages.size(), 2u);
  std::ifstream in(std::string(EMAKI_STARTER_JA_SCRIPTS) + "/chapter1.qbs", std::ios::binary);
  const std::string chapter((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(chapter.find(pages[0]), std::string::npos) << "the starter's own page";
  TempGameDir dir;
  fs::copy(EMAKI_STARTER_JA_SOURCE_DIR, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ASSERT_TRUE(
      dir.Write("Script/chapter1.qbs", ":chapter1\n" + pages[0] + pages[1] + "ExtJump \"_system.qbs\", \"title\"\n"));
  std::string said;
  platform::SetLogCapture([&said](uint32_t, const std::string& line) { said += line; });
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  const bool first = game.RunUntil([] { return WaitsOn(101); }, 600);
  const PcmChannel* voice = PcmChannelRecord(0);
  const std::string voiceName = voice ? voice->name : "";
  const int plate = PlateGold(game, 10);
  // Doubled: the lines start 88 down, the reading in the 24 rows above.
  const int reading = InkIn(game, 10, 224, 64, 1480, 88);
  game.ClickMouse(400, 300);
  const bool second = game.RunUntil([] { return WaitsOn(106); }, 600);
  const int narration = InkIn(game, 10, 0, 24, 1480, 168);
  platform::SetLogCapture(nullptr);
  ASSERT_TRUE(first);
  EXPECT_GT(plate, 50) << "Mara's plate";
  EXPECT_NE(voiceName.find("01_00001"), std::string::npos) << voiceName;
  EXPECT_GT(reading, 20) << "the reading over her first line";
  ASSERT_TRUE(second);
  EXPECT_EQ(PlateGold(game, 10), 0);
  EXPECT_GT(narration, 1000) << "both lines of the narration";
  EXPECT_EQ(said.find("chapter1.qbs"), std::string::npos) << said;
}

// A copy of the Japanese starter whose first chapter is `blocks`, then
// the title again.
void WriteJaChapter(TempGameDir& dir, const std::vector<std::string>& blocks) {
  fs::copy(EMAKI_STARTER_JA_SOURCE_DIR, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::string chapter = ":chapter1\n";
  for (const std::string& b : blocks) chapter += b;
  ASSERT_TRUE(dir.Write("Script/chapter1.qbs", chapter + "ExtJump \"_system.qbs\", \"title\"\n"));
}

// The emphasis in gold, and a click waited for after it in the line: the
// second line comes only after the click, then the page waits at its end.
TEST(StarterJaGuide, TheEmphasisAndTheWaitInsideALinePlayAsPrinted) {
  const std::vector<std::string> page = QuickStartBlocks("## 強調の色と、行の途中の待ち");
  ASSERT_EQ(page.size(), 1u);
  TempGameDir dir;
  WriteJaChapter(dir, page);
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return Page() == 150 && MessagePage().currentPage != 0; }, 600));
  // Doubled: the first line 24 to 72 down, the second 96 to 144.
  ASSERT_TRUE(game.RunUntil([&game] { return CountOf(game, 10, kGold, 0, 24, 1480, 72) > 0; }, 600));
  ASSERT_TRUE(game.RunTicks(120));
  EXPECT_GT(CountOf(game, 10, 0xFFFFFFFF, 0, 24, 1480, 72), 0) << "the white text around it";
  EXPECT_EQ(InkIn(game, 10, 0, 96, 1480, 144), 0) << "held at the \\p";
  EXPECT_TRUE(Waits(30));
  game.ClickMouse(400, 300);
  EXPECT_TRUE(game.RunUntil([&game] { return InkIn(game, 10, 0, 96, 1480, 144) > 0; }, 600))
      << "the second line after the click";
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(150); }, 600));
  EXPECT_EQ(CountOf(game, 10, kGold, 0, 96, 1480, 144), 0);
}

// The plan screen as printed: the date from the day's number (2025-04-07,
// a Monday, on day 1), the bars as wide as twice their values, and a
// choice that raises its value and goes on to the next day's screen.
TEST(StarterJaGuide, ThePlanScreenPlaysAsPrinted) {
  const std::vector<std::string> plan = QuickStartBlocks("## 日付と計画の画面");
  ASSERT_EQ(plan.size(), 2u);
  TempGameDir dir;
  WriteJaChapter(dir, plan);
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(AtTheTitle(game));
  game.ClickMouse(TitleItem(0).x, TitleItem(0).y);
  ASSERT_TRUE(game.RunUntil([] { return Page() == 151 && GetObject(708) != nullptr; }, 600));
  ASSERT_TRUE(game.RunTicks(10));
  constexpr uint32_t kBar = 0xFF60A0E0;
  const auto bar = [&game](int x, int y) { return (game.ShownPixel(x, y) | 0xFF000000) == kBar; };
  const struct {
    int day, month, date, weekday;
    const char* weekdayName;  // Shift-JIS
    const char* line;
    int study;
  } days[] = {
      {1, 4, 7, 1, "\x8c\x8e",
       "4\x8c\x8e"
       "7\x93\xfa",
       10},
      {2, 4, 8, 2, "\x89\xce",
       "4\x8c\x8e"
       "8\x93\xfa",
       18},
  };
  for (const auto& d : days) {
    SCOPED_TRACE(d.day);
    ASSERT_TRUE(game.RunUntil([&d] { return GetRegister(402) == d.day && GetObject(708) != nullptr; }, 600));
    ASSERT_TRUE(game.RunTicks(10));
    EXPECT_EQ(GetRegister(760), 2025);
    EXPECT_EQ(GetRegister(761), d.month);
    EXPECT_EQ(GetRegister(762), d.date);
    EXPECT_EQ(GetRegister(763), d.weekday);
    EXPECT_STREQ(RegisterText(764), d.weekdayName);
    EXPECT_STREQ(RegisterText(770), d.line);
    EXPECT_EQ(GetRegister(403), d.study);
    // The study bar at (560, 30), 16 high: 2 x the value wide.
    EXPECT_TRUE(bar(560, 38));
    EXPECT_TRUE(bar(560 + 2 * d.study - 1, 38));
    EXPECT_FALSE(bar(560 + 2 * d.study, 38));
    EXPECT_TRUE(bar(560 + 19, 68)) << "the other two at 10";
    EXPECT_FALSE(bar(560 + 20, 98));
    EXPECT_GT(InkIn(game, 10, 0, 24, 1480, 72), 0) << "the date's line";
    game.ClickMouse(180, 170);  // 勉強する
    ASSERT_TRUE(game.RunTicks(5));
  }
}

// The quick start's lines to copy the starter and to ship it, as printed
// (with this build's folders): the copy compiles and plays from its
// sources, the three packs from themselves.
TEST(StarterJaGuide, TheCopyAndShippingLinesWorkAsPrinted) {
  const std::vector<std::string> copying = QuickStartBlocks("## コピーして名前を変える");
  const std::vector<std::string> shipping = QuickStartBlocks("## 配布する");
  ASSERT_EQ(copying.size(), 1u);
  ASSERT_EQ(shipping.size(), 1u);
  const std::string build = fs::path(EMAKI_STARTER_JA_SOURCE_DIR).parent_path().string() + "/";
  const auto here = [&build](std::string lines) {
    for (size_t at; (at = lines.find("build/release/")) != std::string::npos;) lines.replace(at, 14, build);
    return lines;
  };
  const std::string copy = here(copying[0].substr(0, copying[0].find('\n')));
  ASSERT_EQ(copy.rfind("cp -r ", 0), 0u) << copy;
  TempGameDir work;
  ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + copy).c_str()), 0) << copy;
  const std::string mygame = work.path() + "/mygame";
  {
    GameSession game(mygame);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(AtTheTitle(game));
  }
  ASSERT_TRUE(work.Write("mygame/ship.sh", "set -e\n" + here(shipping[0])));
  ASSERT_EQ(std::system(("cd '" + mygame + "' && sh ship.sh 2>ship.err").c_str()), 0) << shipping[0];
  std::vector<std::string> shipped;
  for (const fs::directory_entry& e : fs::directory_iterator(mygame + "/ship"))
    shipped.push_back(e.path().filename().string());
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(shipped, (std::vector<std::string>{"KZ7V_Grp.fpk", "KZ7V_Snd.fpk", "KZ7V_Sys.fpk"}));
  GameSession game(mygame + "/ship");
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheNameField(game));
  Key(game, kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
  EXPECT_STREQ(RegisterText(300), "\x83\x86\x83\x45") << "the name offered";
}

// The guide's sixth in-game menu item, as printed, added to each starter's
// copy: its table line after Back's, its word after Back's, its label at
// the end. The menu shows six rows; the sixth opens the notebook above
// the menu, a right click closes it and the menu is there again, and Back
// still closes the menu.
TEST(StarterGuide, ASixthMenuItemIsATableLineAWordAndALabel) {
  const struct {
    const char* language;
    const char* source;
    std::vector<std::string> blocks;
    const char* backWord;
  } cases[] = {
      {"English", EMAKI_STARTER_SOURCE_DIR, Blocks("### A screen of your own in the menu"),
       "{625 \\w\\v 76 216;Back}\n"},
      {"Japanese", EMAKI_STARTER_JA_SOURCE_DIR, QuickStartBlocks("## メニューに自分の画面を足す"),
       "{625 \\w\\v 76 216;\x96\xdf\x82\xe9}\n"},
  };
  constexpr uint32_t kNotesPanel = 0x283C64;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_EQ(c.blocks.size(), 4u);
    TempGameDir dir;
    fs::copy(c.source, dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string file = dir.path() + "/Script/_system.qbs";
    std::ifstream in(file, std::ios::binary);
    std::string shell((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_NE(shell.find(c.blocks[0]), std::string::npos) << "the guide's table is the shell's";
    const std::string backLine = "RegSetStr 776, 4, \"ingame_close\"\n";
    const size_t table = shell.find(backLine);
    ASSERT_NE(table, std::string::npos);
    shell.insert(table + backLine.size(), c.blocks[1]);
    const size_t word = shell.find(c.backWord);
    ASSERT_NE(word, std::string::npos);
    shell.insert(word + std::string(c.backWord).size(), c.blocks[2]);
    shell += "\n" + c.blocks[3];
    ASSERT_TRUE(dir.Write("Script/_system.qbs", shell));

    // Nothing of the recipe is warned of (a line past its window's edge).
    std::string said;
    struct Capture {
      explicit Capture(std::string& into) {
        platform::SetLogCapture([&into](uint32_t, const std::string& line) { into += line; });
      }
      ~Capture() { platform::SetLogCapture(nullptr); }
    } capture(said);
    GameSession game(dir.path());
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(ToTheNameField(game));
    Key(game, kKeyReturn);
    ASSERT_TRUE(game.RunUntil([] { return WaitsOn(102); }, 600));
    ASSERT_TRUE(game.RunTicks(5));
    EXPECT_NE(game.ShownPixel(210, 400) & 0xFFFFFF, kNotesPanel) << "no notebook yet";
    ASSERT_TRUE(OpenTheMenu(game));
    // Six rows: the panel 6 x 50 + 20 high, its sixth row's words drawn.
    ASSERT_NE(GetObject(620), nullptr);
    EXPECT_EQ(game.ShownPixel(302, 482) & 0xFFFFFF, 0xE6E6FFu) << "the panel's frame at the sixth row's foot";
    EXPECT_GT(InkIn(game, 625, 0, 520, 400, 580), 20) << "the sixth item's word";
    ASSERT_NE(GetObject(635), nullptr) << "the sixth row";
    game.ClickMouse(MenuItem(5).x, MenuItem(5).y);
    ASSERT_TRUE(game.RunUntil([] { return Shown(110); }, 20)) << "the notebook opens";
    ASSERT_TRUE(game.RunTicks(3));
    EXPECT_EQ(game.ShownPixel(210, 400) & 0xFFFFFF, kNotesPanel);
    EXPECT_GT(InkIn(game, 111, 0, 0, 800, 200), 100) << "its words";
    ASSERT_TRUE(RightClick(game, 400, 300, 10));
    EXPECT_EQ(GetObject(110), nullptr) << "the notebook closed";
    EXPECT_NE(game.ShownPixel(210, 400) & 0xFFFFFF, kNotesPanel);
    ASSERT_TRUE(Shown(620)) << "the menu again";
    game.ClickMouse(MenuItem(4).x, MenuItem(4).y);
    ASSERT_TRUE(game.RunUntil([] { return GetObject(620) == nullptr; }, 20)) << "Back";
    ASSERT_TRUE(game.RunTicks(5));
    game.ClickMouse(400, 300);
    EXPECT_TRUE(game.RunUntil([] { return WaitsOn(103); }, 600)) << "the page turns again";
    EXPECT_EQ(said.find("_system.qbs:"), std::string::npos) << said;
  }
}

// The packed build of the starter plays the same.
TEST_P(Starters, ThePackedBuildPlays) {
  GameSession game(GetParam().packed);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(ToTheNameField(game));
  EXPECT_FALSE(fs::exists(game.path() + "/Script"));
}

INSTANTIATE_TEST_SUITE_P(Both, Starters, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<Starter>& info) {
                           return std::string(info.param.language);
                         });

}  // namespace
}  // namespace emaki::test
