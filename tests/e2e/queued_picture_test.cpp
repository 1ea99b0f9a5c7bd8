// Queued picture loads through the program's own start-up and frame step,
// while the script keeps filling and copying the very surface it has on
// screen: the finished picture comes in at the start of a tick, never in the
// middle of one, and the frame of that tick already shows it. Under the
// sanitizer builds this is the loader thread's hand-over test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game_session.h"
#include "script/register_file.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr int kLoads = 40;
constexpr int kSide = 256;
// Below the filled and copied rows: only the loaded picture shows here.
constexpr int kProbeX = 128;
constexpr int kProbeY = 230;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kFill = 0x00FF00;

// Surface 5 is on screen as object 3. Once the test sets @21 (past the
// start-up's catch-up ticks), each round marks the shown record
// through its mode word (a record swapped in comes without the mark),
// queues the other picture into 5 and, every tick until the mark is gone,
// fills and copies surface 5. @22 counts the pictures seen arriving, @23
// the ticks worked; @30 says all have arrived.
constexpr char kGame[] =
    ":s\n"
    "LoadPic 5, \"pa\"\n"
    "CMake 3, 5, 0, 0, 256, 256, 0, 0, 0, 10\n"
    "CShow 3, 1\n"
    "SMake 6, 256, 256\n"
    "@14 = 40\n"
    "@15 = 1\n"
    ":hold\n"
    "If @21 \"next\"\n"
    "Wait 1\n"
    "Jump \"hold\"\n"
    ":next\n"
    "SMode 5, 1, 1\n"
    "If @15 \"queueb\"\n"
    "LoadPic 5, \"pa\", 0x10000\n"
    "@15 = 1\n"
    "Jump \"queued\"\n"
    ":queueb\n"
    "LoadPic 5, \"pb\", 0x10000\n"
    "@15 = 0\n"
    ":queued\n"
    "SAsyncCtrl 1, -1\n"
    ":work\n"
    "SFillR 5, 0, 0, -1, 200, 0xFF00FF00\n"
    "SCopyR 6, 0, 0, 5, 0, 0, 256, 256\n"
    "SCopyR 5, 0, 0, 6, 0, 100, 256, 100\n"
    "SCopyRL 6, 0, 0, 0, 5, 2, 0, 0, 256, 256\n"
    "RedrawAll\n"
    "@23 = @23 + 1\n"
    "Wait 1\n"
    "SMode 5, 20, -1\n"
    "If @20 \"work\"\n"
    "@22 = @22 + 1\n"
    "@14 = @14 - 1\n"
    "If @14 \"next\"\n"
    "@30 = 1\n"
    ":rest\n"
    "SFillR 5, 0, 0, -1, 200, 0xFF00FF00\n"
    "RedrawAll\n"
    "@23 = @23 + 1\n"
    "Wait 1\n"
    "Jump \"rest\"\n";

Bytes SolidPng(uint32_t rgb) {
  PngLayout layout;
  layout.width = kSide;
  layout.height = kSide;
  Bytes row;
  for (int x = 0; x < kSide; ++x) {
    row.insert(row.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
  }
  layout.rows.assign(kSide, row);
  return WritePng(layout);
}

TEST(QueuedPictures, ArriveAtTheStartOfATickWhileTheShownSurfaceIsDrawnOn) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kGame)));
  ASSERT_TRUE(game.Write("Graph/pa.png", SolidPng(kRed)));
  ASSERT_TRUE(game.Write("Graph/pb.png", SolidPng(kBlue)));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunTicks(80));  // past the start-up's catch-up ticks
  SetRegister(21, 1);

  uint32_t held = kRed;
  int32_t seen = 0;
  int arrivals = 0;
  for (int tick = 0; tick < 4000 && GetRegister(30) != 1; ++tick) {
    const int32_t worked = GetRegister(23);
    ASSERT_TRUE(session.RunTicks(1));
    ASSERT_EQ(GetRegister(23), worked + 1) << "one tick a frame";
    const uint32_t now = session.SurfacePixel(5, kProbeX, kProbeY) & 0xFFFFFF;
    ASSERT_TRUE(now == kRed || now == kBlue) << "tick " << tick << ": " << std::hex << now;
    ASSERT_EQ(session.ShownPixel(kProbeX, kProbeY) & 0xFFFFFF, now) << "tick " << tick << ": the frame shows the slot";
    ASSERT_EQ(session.ShownPixel(kProbeX, 10) & 0xFFFFFF, kFill) << "tick " << tick;
    if (now != held) ++arrivals;
    // The script saw the new picture in the same tick it arrived, before
    // it drew on it.
    ASSERT_EQ(GetRegister(22), arrivals) << "tick " << tick;
    held = now;
    seen = GetRegister(22);
  }
  EXPECT_EQ(GetRegister(30), 1);
  EXPECT_EQ(seen, kLoads);
}

// A queued load of a picture the cache already holds is served at once and
// reports done like any queued load, so a script waiting for it goes on.
TEST(QueuedPictures, ACachedPictureReportsDone) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           "SCashCtrl 1, 0, 0, 0, 0x1000000, 0, 0x1000000\n"
                                                           "LoadPic 4, \"pa\"\n"
                                                           "LoadPic 7, \"pa\", 0x10000\n"
                                                           "Wait 1\n"
                                                           "SChk 40, 7\n"
                                                           "SAsyncCtrl 2, 41, 7\n"
                                                           "SSize 7, 42, 43\n"
                                                           "@44 = 1\n"
                                                           "Wait 100000\n")));
  ASSERT_TRUE(game.Write("Graph/pa.png", SolidPng(kRed)));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(44) == 1; }, 10));
  EXPECT_EQ(GetRegister(1), 1) << "the cache has a budget";
  EXPECT_EQ(GetRegister(40), 1) << "SChk";
  EXPECT_EQ(GetRegister(41), 1) << "SAsyncCtrl 2";
  EXPECT_EQ(GetRegister(42), kSide);
  EXPECT_EQ(GetRegister(43), kSide);
  EXPECT_EQ(session.SurfacePixel(7, 3, 3) & 0xFFFFFF, kRed);
}

}  // namespace
}  // namespace emaki::test
