// A game saved into slot 1 in the middle of a page and ended; a second
// start of the program loads slot 1 and is back at that page's start with
// its registers, objects and shown screen, and the read marks and flags of
// the first run come back from the global save.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "game_session.h"
#include "platform/display_window.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/read_marks.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Slot 1 exists on the second start (register 301 is its month). The
// lists of what a snapshot holds are the game's start-up's, before a load.
constexpr char kGame[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileSet 0, \"pic.bmp\"\n"
    "ISurfSet 5\n"
    "IChrSet 3\n"
    "IFileChk 1, 300\n"
    "If @301 \"resume\"\n"
    "@100 = 11\n"
    "@101 = 22\n"
    "LoadPic 5, \"pic\"\n"
    "CMake 3, 5, 0, 0, 800, 600, 0, 0, 0, 10\n"
    "CShow 3, 1\n"
    "IGblFlgSet 40, 1\n"
    "Wait 10\n"
    "IPageStart 5, 0\n"
    "If @2500 \"resumed\"\n"
    "@102 = @102 + 1\n"
    "Wait 100\n"
    "ISave 1\n"
    "@100 = 999\n"
    "CPos 3, 50, 50\n"
    "Wait 5\n"
    "IPageEnd 0, 0\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 100000\n"
    ":resumed\n"
    "@2501 = 1\n"
    "Wait 100000\n";

uint8_t Channel(int x, int y, int c) { return static_cast<uint8_t>(c == 0 ? x : c == 1 ? y : (x + y) / 4); }

void WriteGame(const TempGameDir& dir) {
  ASSERT_TRUE(dir.Write("Script/_system.qbs", std::string(kGame)));
  BmpLayout bmp;
  bmp.width = 800;
  bmp.height = 600;
  for (int row = 599; row >= 0; --row) {
    Bytes line;
    for (int x = 0; x < 800; ++x)
      for (int c = 0; c < 3; ++c) line.push_back(Channel(x, row, c));
    bmp.rows.push_back(line);
  }
  ASSERT_TRUE(dir.Write("Graph/pic.bmp", WriteBmp(bmp)));
}

std::vector<uint32_t> ShownScreen() {
  const uint32_t* shown = platform::ShownScreen();
  return {shown, shown + platform::kScreenWidth * platform::kScreenHeight};
}

TEST(SaveAndLoad, ASecondStartResumesTheSavedPageAsItWas) {
  TempGameDir game;
  WriteGame(game);
  auto first = std::make_unique<GameSession>(game.path());
  ASSERT_EQ(first->Start(), 0);
  ASSERT_TRUE(first->RunUntil([] { return GetRegister(102) == 1; }, 400));
  first->RunTicks(3);
  const std::vector<uint32_t> screenAtPage = ShownScreen();
  const ObjectRecord objectAtPage = *GetObject(3);
  std::array<int32_t, 3> registersAtPage{GetRegister(100), GetRegister(101), GetRegister(102) - 1};
  EXPECT_EQ(screenAtPage[0] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(screenAtPage[300 * 800 + 200] & 0xFFFFFF,
            static_cast<uint32_t>(Channel(200, 300, 2) << 16 | Channel(200, 300, 1) << 8 | Channel(200, 300, 0)));
  first->RunUntil([&] { return first->ended(); }, 200);
  ASSERT_TRUE(first->ended());

  auto second = std::make_unique<GameSession>(first->path());
  first.reset();
  ASSERT_EQ(second->Start(), 0);
  ASSERT_TRUE(second->RunUntil([] { return GetRegister(2501) == 1; }, 400))
      << GetRegister(301) << " " << GetRegister(2500) << " " << GetRegister(100);
  second->RunTicks(3);
  EXPECT_EQ((std::array<int32_t, 3>{GetRegister(100), GetRegister(101), GetRegister(102)}), registersAtPage);
  ASSERT_NE(GetObject(3), nullptr);
  ObjectRecord restored = *GetObject(3);
  ObjectRecord expected = objectAtPage;
  // The marks a frame clears and the slot number of this run may differ.
  restored[kChanged] = expected[kChanged] = 0;
  EXPECT_EQ(restored.words, expected.words);
  const std::vector<uint32_t> screen = ShownScreen();
  ASSERT_EQ(screen.size(), screenAtPage.size());
  for (size_t i = 0; i < screen.size(); ++i)
    ASSERT_EQ(screen[i], screenAtPage[i]) << "first different pixel at " << i % 800 << ", " << i / 800;
  EXPECT_EQ(TestGlobalFlag(40), 1);
  EXPECT_EQ(TestReadPage(5), 1);
}

}  // namespace
}  // namespace emaki::test
