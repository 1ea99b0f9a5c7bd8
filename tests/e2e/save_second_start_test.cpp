// Saves taken in one start of the program and loaded by a second start on
// the same game folder: the loaded page answers the player although the
// popup menu open at its start is not open any more, a surface filtered in
// place comes back as it was shown, and the temporary files of killed save
// writes are gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "game_session.h"
#include "scene/frame_words.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kKeyReturn = 28;
constexpr int kLoaded = 2501;
constexpr int kPageEnded = 2502;

constexpr int kSaveNow = 2503;

// Slot 1 exists on the second start (register 301 is its month): the first
// start runs `before` (both run `both` first), starts page 5, holds there until the test sets
// register 2503, saves and ends; the second loads slot 1 and waits at the
// page's end for Return. Registers 2500 and up are not part of a page.
std::string SaveThenEndThenLoad(const std::string& before, const std::string& both = "") {
  return ":start\n"
         "MsgKeySet 0x10, 0x10, 0, 0, 0, 0, 0, 0, 0\n"
         "MsgKeySts 0xFF, 0\n" +
         both +
         "IFileChk 1, 300\n"
         "If @301 \"resume\"\n" +
         before +
         "IPageStart 5, 0\n"
         "If @2500 \"resumed\"\n"
         ":hold\n"
         "Wait 1\n"
         "If @2503 \"save\"\n"
         "Jump \"hold\"\n"
         ":save\n"
         "ISave 1\n"
         "GameEnd 0\n"
         "Wait 100\n"
         ":resume\n"
         "@2500 = 1\n"
         "ILoad 1\n"
         "Wait 100000\n"
         ":resumed\n"
         "@2501 = 1\n"
         "IPageEnd 0\n"
         "@2502 = 1\n"
         "Wait 100000\n";
}

// A popup menu of no items whose frame (object `object`, surface 20) stands
// at 100, 100; `flags` its word 0; then its open request.
std::string OpenPopup(int menu, const std::string& flags, int object) {
  const std::string m = std::to_string(menu);
  return "ExCmdCtrl -1, 1, " + m + ", 0, " + flags +
         ", 0\n"
         "ExCmdCtrl -1, 1, " +
         m + ", 1, 20, -1, " + std::to_string(object) +
         ", 0, 0, 20, 20, 0, 0, 100, 100, 0, 100\n"
         "ExCmdCtrl -1, 19, -1, 16, " +
         std::to_string(menu << 8 | 1) + "\nWait 2\n";
}

// Plays the first start of the game to its end, `atFirstPage` once its page
// 5 has begun, and the second start up to the loaded page.
void PlayBothStarts(const TempGameDir& game, std::unique_ptr<GameSession>* second,
                    const std::function<void(GameSession&)>& atFirstPage) {
  auto first = std::make_unique<GameSession>(game.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(first->RunUntil([] { return MessagePage().currentPage == 5; }, 300));
  atFirstPage(*first);
  SetRegister(kSaveNow, 1);
  ASSERT_TRUE(first->RunUntil([&] { return first->ended(); }, 300));
  *second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ((*second)->Start(), 0);
  ASSERT_TRUE((*second)->RunUntil([] { return GetRegister(kLoaded) == 1; }, 300));
}

// The page began while popup menus were open: the cursor-hide word, the
// overlay switch and the forced cursor come back as they were before the
// menus opened, and Return ends the page.
TEST(SaveSecondStart, APageBegunUnderAPopupMenuEndsOnAKeyAfterALoad) {
  // Menus the runner does not run every tick (flags bit 31 clear) hold no
  // tick, modal or not, so the script goes on to its page under them.
  const struct {
    const char* why;
    std::string menus;
  } kCases[] = {
      {"a non-modal menu", OpenPopup(1, "0x80000000", 300)},
      {"a modal menu", OpenPopup(2, "0x02000000", 310)},
      {"a modal menu opened over a non-modal one", OpenPopup(1, "0x80000000", 300) + OpenPopup(2, "0x02000000", 310)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    ASSERT_TRUE(
        dir.Write("Script/_system.qbs", SaveThenEndThenLoad("SMake 20, 20, 20, 0\nCurHideSet 0x1000000\n" + c.menus)));
    std::unique_ptr<GameSession> game;
    PlayBothStarts(dir, &game, [](GameSession&) {
      // The menus are open over the first start's page.
      EXPECT_EQ(HideList().cursorHideWord, 0x1808000);
      EXPECT_EQ(OverlayOffFlag(), 1);
      EXPECT_EQ(CursorForcedFlag(), 1);
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(HideList().cursorHideWord, 0x1000000);
    EXPECT_EQ(OverlayOffFlag(), 0);
    EXPECT_EQ(CursorForcedFlag(), 0);
    ASSERT_TRUE(game->RunTicks(5));
    EXPECT_EQ(GetRegister(kPageEnded), 0) << "the page waits for a key";
    game->PressKey(kKeyReturn);
    EXPECT_TRUE(game->RunUntil([] { return GetRegister(kPageEnded) == 1; }, 30)) << "the page never ended";
  }
}

struct Bgr {
  uint8_t b, g, r;
};

// A picture of one colour.
Bytes Plain(int width, int height, Bgr c) {
  BmpLayout bmp;
  bmp.width = width;
  bmp.height = height;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {c.b, c.g, c.r});
    bmp.rows.push_back(row);
  }
  return WriteBmp(bmp);
}

uint32_t Rgb(Bgr c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; }

// Surface 5: a body with a face placed on it, the body loaded again whole
// and made sepia in place; surface 6: the body through ColFilter mode 0 at
// strength 300 with an out-of-range curve value. Both look the same after
// the load as they did live.
TEST(SaveSecondStart, SurfacesFilteredInPlaceComeBackAsShown) {
  constexpr Bgr kBody{60, 120, 180};
  constexpr Bgr kFace{200, 20, 20};
  // Sepia of grey (60 + 120 + 180) / 3 = 120 at strength 255: red keeps 120,
  // green 105 * 120 / 128, blue 90 * 120 / 128.
  constexpr Bgr kSepia{84, 98, 120};
  // Strength 300 taken as 255: blue and green inverted (curve 1's 300 taken
  // as 255), red through the identity curve.
  constexpr Bgr kInverted{255 - 60, 255 - 120, 180};
  // The registry and the lists are the game's start-up's, as a load needs.
  const std::string both =
      "IFileSet 0, \"body.bmp\"\n"
      "IFileSet 1, \"face.bmp\"\n"
      "ISurfSet 5\n"
      "ISurfSet 6\n";
  const std::string before =
      "LoadPic 5, \"body.bmp\"\n"
      "LoadPicAdd 5, 10, 10, \"face.bmp\"\n"
      "LoadPic 5, \"body.bmp\"\n"
      "ColFilter 5, 5, 255, 17\n"
      "LoadPic 6, \"body\"\n"
      "ColFilter 6, 6, 300, 0, 255, 255, 0, 0, 255, 300, 0, 0, 255, 0, 255, 255\n"
      "Wait 2\n";
  const auto expectShown = [&](GameSession& session, const char* when) {
    for (auto [x, y] : {std::pair{0, 0}, {15, 15}, {39, 39}}) {
      EXPECT_EQ(session.SurfacePixel(5, x, y) & 0xFFFFFF, Rgb(kSepia)) << when << " at " << x << ", " << y;
      EXPECT_EQ(session.SurfacePixel(6, x, y) & 0xFFFFFF, Rgb(kInverted)) << when << " at " << x << ", " << y;
    }
  };
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/body.bmp", Plain(40, 40, kBody)));
  ASSERT_TRUE(dir.Write("Graph/face.bmp", Plain(10, 10, kFace)));
  ASSERT_TRUE(dir.Write("Script/_system.qbs", SaveThenEndThenLoad(before, both)));
  std::unique_ptr<GameSession> game;
  PlayBothStarts(dir, &game, [&](GameSession& first) { expectShown(first, "live"); });
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game->RunTicks(2));
  expectShown(*game, "loaded");
}

// Writes killed half-way leave their temporary files beside the saves; the
// next start removes those, and nothing else.
TEST(SaveSecondStart, TheStartRemovesTheTemporaryFilesOfKilledSaveWrites) {
  const char* const kLeftovers[] = {"KZ7V_gbl.dat.tmpAb12Cd", "kz7v_GBL.DAT.tmpzz9ZZ9", "Save/KZ7V_s01.dat.tmpZZ9zz9",
                                    "Save/KZ7V_sFF.dat.tmp000000", "Save/KZ7V_s01.dat.places.tmpQw12Er"};
  const char* const kOthers[] = {"notes.tmp",
                                 "KZ7V_gbl.dat.tmpAB12",
                                 "KZ7V_gbl.dat.tmpAB-12C",
                                 "other.dat.tmpABCDEF",
                                 "Save/KZ7V_s01.dat",
                                 "Save/KZ7V_s01.dat.places",
                                 "Save/KZ7V_s01.dat.other.tmpABCDEF",
                                 "Save/readme.tmpABCDEF.txt",
                                 "Save/KZ7V_s1.dat.tmpABCDEF",
                                 "Save/KZ7V_s01.dat.tmpABCDEFG",
                                 "Graph/KZ7V_gbl.dat.tmpABCDEF",
                                 "Script/KZ7V_s01.dat.tmpABCDEF"};
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", std::string(":start\nWait 100000\n")));
  for (const char* name : kLeftovers) ASSERT_TRUE(dir.Write(name, std::string(226836, 'x')));
  for (const char* name : kOthers) ASSERT_TRUE(dir.Write(name, std::string("kept")));
  // A folder of the temporary files' naming is not a file a write left.
  std::filesystem::create_directories(dir.path() + "/Save/KZ7V_s02.dat.tmpABCDEF");
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunTicks(2));
  for (const char* name : kLeftovers) EXPECT_FALSE(std::filesystem::exists(game.path() + "/" + name)) << name;
  for (const char* name : kOthers) EXPECT_TRUE(std::filesystem::exists(game.path() + "/" + name)) << name;
  EXPECT_TRUE(std::filesystem::is_directory(game.path() + "/Save/KZ7V_s02.dat.tmpABCDEF"));
}

}  // namespace
}  // namespace emaki::test
