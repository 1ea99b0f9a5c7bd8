// Games that save their page and load it again in the same run, through the
// program's own start-up: the loaded page gets back what was taken at its
// start (the threads with their own call stacks, the software cursor, its
// own first wait, the backlog's count), and every page the engine lets a
// script make loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game_session.h"
#include "sample_model.h"
#include "script/register_file.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "support/fbx_encoder.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Registers from 2000 on are not part of a page: @2500 tells the loaded
// page that it was loaded, @2501 that it went on from there.
constexpr int kResumed = 2501;

// A game whose page starts after `before`, saves into slot 1 and then, after
// `asking` (what the screen asking for the load does), loads it; the loaded
// page goes to "resumed", which `after` follows. `extra` holds labels.
std::string SaveThenLoad(const std::string& before, int page, const std::string& asking, const std::string& after,
                         const std::string& extra = "") {
  return ":start\n" + before + "IPageStart " + std::to_string(page) +
         ", 0\n"
         "If @2500 \"resumed\"\n"
         "Wait 2\n"
         "ISave 1\n"
         "@2500 = 1\n"
         "ILoad 1\n" +
         asking +
         "Wait 100000\n"
         ":resumed\n"
         "@2501 = 1\n" +
         after + "Wait 100000\n" + extra;
}

void StartGame(TempGameDir& dir, std::unique_ptr<GameSession>* game, const std::string& script) {
  ASSERT_TRUE(dir.Write("Script/_system.qbs", script));
  *game = std::make_unique<GameSession>(dir.path());
  ASSERT_EQ((*game)->Start(), 0);
}

// Two threads: A waits inside a Call when the page starts, B calls and
// returns every tick. The snapshot list names B's object first, so the load
// attaches them in the order opposite to the page start's.
TEST(SaveRestoreGame, ThreadsAttachedInAnotherOrderResumeWithTheirOwnCallStacks) {
  TempGameDir dir;
  std::unique_ptr<GameSession> game;
  StartGame(dir, &game,
            SaveThenLoad("IChrSet 4\n"
                         "IChrSet 3\n"
                         "SMake 5, 8, 8, 0\n"
                         "CMake 3, 5, 0, 0, 8, 8, 0, 0, 0, 10\n"
                         "CMake 4, 5, 0, 0, 8, 8, 0, 0, 0, 11\n"
                         "CAnime 3, \"tha\"\n"
                         "CAnime 4, \"thb\"\n"
                         "Wait 3\n",
                         5, "", "",
                         ":tha\n"
                         "Call \"suba\"\n"
                         "@200 = @200 + 1\n"
                         ":tharest\n"
                         "Wait 1\n"
                         "Jump \"tharest\"\n"
                         ":suba\n"
                         "Wait 40\n"
                         "@203 = @203 + 1\n"
                         "Return\n"
                         ":thb\n"
                         "Wait 1\n"
                         "Call \"subb\"\n"
                         "Jump \"thb\"\n"
                         ":subb\n"
                         "@202 = @202 + 1\n"
                         "Return\n"));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(kResumed) == 1; }, 100));
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(200) == 1; }, 60)) << "A never returned from its call";
  // The page start's registers came back, and A finished its call once.
  EXPECT_EQ(GetRegister(203), 1);
  const int32_t bCalls = GetRegister(202);
  ASSERT_TRUE(game->RunTicks(5));
  EXPECT_FALSE(game->ended());
  EXPECT_GT(GetRegister(202), bCalls + 3);
  EXPECT_EQ(GetRegister(200), 1);
}

// The first Wait 5 of the loaded page lasts five ticks whatever the screen
// that asked for the load was waiting. The ticks are counted by a thread the
// page starts just before its wait (threads run after the main script).
TEST(SaveRestoreGame, TheLoadedPagesFirstWaitIsItsOwn) {
  const struct {
    const char* asking;
    const char* why;
  } kCases[] = {
      {"Wait 100000\n", "a long wait left over made the page hang"},
      {":ask\nWait 1\nJump \"ask\"\n", "a wait of one tick left over ended the page's wait at once"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    std::unique_ptr<GameSession> game;
    StartGame(dir, &game,
              SaveThenLoad("", 5, c.asking,
                           "SMake 5, 8, 8, 0\nCMake 10, 5, 0, 0, 8, 8, 0, 0, 0, 10\nCAnime 10, \"count\"\nWait 5\n"
                           "@2511 = @2510\n@2502 = 1\n",
                           ":count\n@2510 = @2510 + 1\nWait 1\nJump \"count\"\n"));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(2502) == 1; }, 200));
    EXPECT_EQ(GetRegister(2511), 5);
  }
}

// A WAV of four silent samples.
std::vector<uint8_t> SilentWave() {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f', 'm', 't', ' ', 16, 0,
                            0,   0,   1,   0,   1,  0, 0x44, 0xAC, 0,   0,   0x88, 0x58, 1,   0,   2,   0,   16, 0,
                            'd', 'a', 't', 'a', 8,  0, 0,    0,    0,   0,   0,    0,    0,   0,   0,   0};
  return w;
}

// Whatever a script makes the engine record, its own check takes back.
TEST(SaveRestoreGame, PagesPastTheTableAndARefusedMusicChannelStillLoad) {
  const struct {
    const char* before;
    int page;
    const char* why;
  } kCases[] = {
      {"", 30000, "a page past the page table"},
      {"IFileSet 1, \"bgm.wav\"\nIMPlay 3, \"bgm\", -2, -2, 100, 100\nIMPlay 40, \"bgm\", -2, -2, 100, 100\n", 5,
       "IMPlay on channel 40"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Sound/bgm.wav", SilentWave()));
    std::unique_ptr<GameSession> game;
    StartGame(dir, &game, SaveThenLoad(c.before, c.page, "", ""));
    if (HasFatalFailure()) return;
    EXPECT_TRUE(game->RunUntil([] { return GetRegister(kResumed) == 1; }, 100));
    // The music recorded is the one on a channel that exists.
    if (c.page == 5) {
      EXPECT_NE(CurrentMusicMemo().id, 0);
      EXPECT_EQ(CurrentMusicMemo().channel, 3);
    }
  }
}

// With page mode 0x20000 the page made no backlog entry, and the load takes
// none of the earlier pages' away.
TEST(SaveRestoreGame, TheBacklogKeepsItsCountAcrossALoadOfAPageWithoutAnEntry) {
  TempGameDir dir;
  std::unique_ptr<GameSession> game;
  StartGame(dir, &game,
            SaveThenLoad("IFileSet 0, \"_system.qbs\"\n"
                         "IPageStart 1, 0\n"
                         "Wait 1\n"
                         "IPageStart 2, 0\n"
                         "Wait 1\n"
                         "IGblPageMode 0x20000\n",
                         3, "", "IHistCntGet 300\n"));
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(kResumed) == 1; }, 100));
  ASSERT_TRUE(game->RunTicks(1));
  EXPECT_EQ(GetRegister(300), 2);
  EXPECT_EQ(History().count, 2);
}

// The software cursor: a 16 x 16 square of one colour from the start-up's
// cursor sheet, under the mouse, before the save and after the load.
TEST(SaveRestoreGame, TheSoftwareCursorDrawsAfterALoad) {
  constexpr uint8_t kB = 0x60, kG = 0xC0, kR = 0x20;
  BmpLayout sheet;
  sheet.width = 16;
  sheet.height = 16;
  for (int y = 0; y < 16; ++y) {
    Bytes row;
    for (int x = 0; x < 16; ++x) row.insert(row.end(), {kB, kG, kR});
    sheet.rows.push_back(row);
  }
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/cur.fbx", EncodeFbx(WriteBmp(sheet), "BMP")));
  std::unique_ptr<GameSession> game;
  StartGame(dir, &game,
            SaveThenLoad("CurCtrl 0, 259, 0, 0, 0, 0, 16, 16, 0, 0, 1000, 0\n"
                         "Mouse 1\n",
                         5, "", ""));
  if (HasFatalFailure()) return;
  MoveMouse(400, 300);
  ASSERT_TRUE(game->RunTicks(2));
  const Rgb cursor{kR, kG, kB};
  EXPECT_EQ(ToRgb(game->ShownPixel(405, 305)), cursor);
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(kResumed) == 1; }, 100));
  ASSERT_TRUE(game->RunTicks(2));
  for (auto [x, y] : {std::pair{400, 300}, {415, 315}, {408, 301}})
    EXPECT_EQ(ToRgb(game->ShownPixel(x, y)), cursor) << x << ", " << y;
  EXPECT_EQ(ToRgb(game->ShownPixel(416, 316)), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace emaki::test
