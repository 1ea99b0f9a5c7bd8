// Queued picture loads through the program's own start-up and frame step:
// the finished picture comes into its slot at the start of a tick or inside
// the first command of the script's turn that reads the slot, never from
// the thread; the script's last word for a slot is what the slot shows
// (a newer request, a direct load, SMake, SErase, a loaded page); a poll
// in one turn sees its load finish. Under the sanitizer builds these are
// the loader thread's hand-over tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "game_session.h"
#include "script/register_file.h"
#include "services/file_registry.h"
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
// fills and copies surface 5. A picture seen arriving is counted in @22
// and drawn on for a tick before the next is queued, so the frames show at
// most one arrival a tick. @23 counts the ticks worked; @30 says all have
// arrived.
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
    "SFillR 5, 0, 0, -1, 200, 0xFF00FF00\n"
    "RedrawAll\n"
    "@23 = @23 + 1\n"
    "Wait 1\n"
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

TEST(QueuedPictures, ArriveWhileTheShownSurfaceIsDrawnOn) {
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
  int arrivedBefore = 0;
  for (int tick = 0; tick < 4000 && GetRegister(30) != 1; ++tick) {
    const int32_t worked = GetRegister(23);
    ASSERT_TRUE(session.RunTicks(1));
    ASSERT_EQ(GetRegister(23), worked + 1) << "one tick a frame";
    const uint32_t now = session.SurfacePixel(5, kProbeX, kProbeY) & 0xFFFFFF;
    ASSERT_TRUE(now == kRed || now == kBlue) << "tick " << tick << ": " << std::hex << now;
    ASSERT_EQ(session.ShownPixel(kProbeX, kProbeY) & 0xFFFFFF, now) << "tick " << tick << ": the frame shows the slot";
    if (now != held) ++arrivals;
    // A picture that came in at the tick's start is seen by the script in
    // that tick, before it draws; one that came in inside the turn, at the
    // first command that read the slot after the thread was done, is seen
    // after the script's next wait, and what was drawn before it is gone.
    const int32_t counted = GetRegister(22);
    ASSERT_TRUE(counted >= arrivedBefore && (counted == arrivals || counted == arrivals - 1))
        << "tick " << tick << ": " << counted << " of " << arrivals << ", " << arrivedBefore << " before this tick";
    const bool cameInTheTurn = counted != arrivals;
    const uint32_t top = session.ShownPixel(kProbeX, 10) & 0xFFFFFF;
    ASSERT_TRUE(top == kFill || (cameInTheTurn && top == now)) << "tick " << tick << ": " << std::hex << top;
    arrivedBefore = arrivals;
    held = now;
    seen = counted;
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

// Pictures of the tests below: small solid ones and a big one whose
// decode takes long enough for the script to act while it runs.
constexpr int kSmall = 16;
constexpr uint32_t kGreen = 0x00FF00;

Bytes SolidPng(uint32_t rgb, int width, int height) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  Bytes row;
  for (int x = 0; x < width; ++x) {
    row.insert(row.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
  }
  layout.rows.assign(static_cast<size_t>(height), row);
  return WritePng(layout);
}

// A BMP header of 40000 x 40000: over the size limit, so the load fails
// before a surface is made.
Bytes HugeBmp() {
  BmpLayout layout;
  layout.width = 2;
  layout.height = 1;
  layout.rows = {{1, 2, 3, 4, 5, 6}};
  Bytes bytes = WriteBmp(layout);
  PutU32(bytes, 18, 40000);
  PutU32(bytes, 22, 40000);
  return bytes;
}

constexpr int kBigWidth = 4096;
constexpr int kBigHeight = 2048;

// pa red, pb blue, pc green (small); big blue.
void WritePictures(TempGameDir& game) {
  ASSERT_TRUE(game.Write("Graph/pa.png", SolidPng(kRed, kSmall, kSmall)));
  ASSERT_TRUE(game.Write("Graph/pb.png", SolidPng(kBlue, kSmall, kSmall)));
  ASSERT_TRUE(game.Write("Graph/pc.png", SolidPng(kGreen, kSmall, kSmall)));
  ASSERT_TRUE(game.Write("Graph/big.png", SolidPng(kBlue, kBigWidth, kBigHeight)));
  ASSERT_TRUE(game.Write("Graph/huge.bmp", HugeBmp()));
}

// Ticks run faster than the thread decodes: between rounds of ticks the
// test waits until the thread has nothing left it may do. Once the script
// has set @30, two more ticks give anything finished its chance.
void SettleLoads(GameSession& session) {
  for (int round = 0; round < 60 && GetRegister(30) != 1; ++round) {
    WaitForLoaderIdle();
    ASSERT_TRUE(session.RunTicks(10));
  }
  ASSERT_EQ(GetRegister(30), 1) << "the script never got there";
  WaitForLoaderIdle();
  ASSERT_TRUE(session.RunTicks(2));
}

uint32_t Rgb(uint32_t pixel) { return pixel & 0xFFFFFF; }

// A poll of SChk with no Wait between, in one turn, ends once the thread
// has the picture: the poll takes it in itself. @101 bounds the loop so a
// poll that can never see it ends the test instead of the game.
TEST(QueuedPictures, APollWithoutWaitSeesItsLoadFinish) {
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           "LoadPic 5, \"pa\", 0x10000\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":poll\n"
                                                           "@101 = @101 + 1\n"
                                                           "SChk 100, 5\n"
                                                           "If @100, \"done\"\n"
                                                           "If @101 < 400000, \"poll\"\n"
                                                           ":done\n"
                                                           "SAsyncCtrl 2, 102, 5\n"
                                                           "@30 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(30) == 1; }, 10));
  EXPECT_EQ(GetRegister(100), 1) << "after " << GetRegister(101) << " polls";
  EXPECT_EQ(GetRegister(102), 1) << "SAsyncCtrl 2 agrees";
  ASSERT_NE(SurfaceSlot(5), nullptr);
  EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), kRed);
}

// A direct change of slot 5 after a queued load of it: the change stays,
// whether the queued load was still waiting for its budget or already
// being decoded. @60 is the picture cache's answer.
TEST(QueuedPictures, ADirectChangeOfTheSlotWinsOverAnOlderQueuedLoad) {
  struct Case {
    const char* change;
    int width;        // 0: the slot is empty
    uint32_t colour;  // at (3, 3)
  } const kChanges[] = {
      {"LoadPic 5, \"pa\"\n", kSmall, kRed},
      {"LoadPic 5, \"pc\"\n", kSmall, kGreen},  // from the cache
      {"SMake 5, 8, 8\nSFillR 5, 0, 0, 8, 8, 0xFF00FF00\n", 8, kGreen},
      {"SErase 5\n", 0, 0},
      {"SInit\n", 0, 0},
  };
  const struct {
    const char* before;
    const char* after;
    const char* why;
  } kTimings[] = {
      {"", "SAsyncCtrl 1, -1\n", "the queued load was waiting for its budget"},
      {"SAsyncCtrl 1, -1\nWait 1\n", "", "the queued load was being decoded"},
  };
  for (const auto& timing : kTimings) {
    for (const Case& c : kChanges) {
      SCOPED_TRACE(std::string(timing.why) + ": " + c.change);
      TempGameDir game;
      WritePictures(game);
      if (HasFatalFailure()) return;
      ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                               "SCashCtrl 60, 0, 0, 0, 0x1000000, 0, 0x1000000\n"
                                                               "LoadPic 4, \"pc\"\n"
                                                               "LoadPic 5, \"pb\"\n"
                                                               "LoadPic 5, \"big\", 0x10000\n") +
                                                       timing.before + c.change + timing.after +
                                                       "@30 = 1\n"
                                                       "Wait 100000\n"));
      GameSession session(game.path());
      ASSERT_EQ(session.Start(), 0);
      SettleLoads(session);
      if (HasFatalFailure()) return;
      EXPECT_EQ(GetRegister(60), 1) << "the cache has a budget";
      EXPECT_EQ(LoadQueueCount(), 0);
      const SurfaceRecord* s = SurfaceSlot(5);
      if (c.width == 0) {
        EXPECT_EQ(s, nullptr);
        continue;
      }
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->width, c.width);
      EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), c.colour);
    }
  }
}

// A page saved (into slot 1, or into the rewind ring) with surface 5
// showing pa, loaded while a queued load of big into 5 waits for its
// budget or is being decoded: the loaded page shows pa, and its history
// part, which the next snapshot records, names pa too.
TEST(QueuedPictures, ALoadedPageShowsItsOwnPicture) {
  const struct {
    const char* slot;
    const char* beforeLoad;
    const char* afterLoad;
    const char* why;
  } kCases[] = {
      {"1", "SAsyncCtrl 1, -1\nWait 1\n", "", "a save, the queued load being decoded"},
      {"1", "", "SAsyncCtrl 1, -1\n", "a save, the queued load waiting for its budget"},
      {"0x800000", "SAsyncCtrl 1, -1\nWait 1\n", "", "a rewind, the queued load being decoded"},
      {"0x800000", "", "SAsyncCtrl 1, -1\n", "a rewind, the queued load waiting for its budget"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    WritePictures(game);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":start\n"
                                                             "IFileSet 7, \"pa.png\"\n"
                                                             "IFileSet 8, \"big.png\"\n"
                                                             "ISurfSet 5\n"
                                                             "IChrSet 3\n"
                                                             "LoadPic 5, \"pa\"\n"
                                                             "CMake 3, 5, 0, 0, 16, 16, 0, 0, 0, 10\n"
                                                             "CShow 3, 1\n"
                                                             "IPageStart 5, 0\n"
                                                             "If @2500, \"resumed\"\n"
                                                             "Wait 2\n"
                                                             "ISave ") +
                                                     c.slot +
                                                     "\n"
                                                     "@2500 = 1\n"
                                                     "LoadPic 5, \"big\", 0x10000\n" +
                                                     c.beforeLoad + "ILoad " + c.slot +
                                                     "\n"
                                                     "Wait 100000\n"
                                                     ":resumed\n" +
                                                     c.afterLoad +
                                                     "@30 = 1\n"
                                                     "Wait 100000\n"));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    SettleLoads(session);
    if (HasFatalFailure()) return;
    EXPECT_EQ(LoadQueueCount(), 0);
    EXPECT_EQ(LoadBudget(), 0);
    ASSERT_NE(SurfaceSlot(5), nullptr);
    EXPECT_EQ(SurfaceSlot(5)->width, kSmall);
    EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), kRed);
    EXPECT_EQ(Rgb(session.ShownPixel(3, 3)), kRed) << "object 3 shows the saved picture";
    const SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->partCount, 1);
    EXPECT_STREQ(FindRegisteredFileName(entry->fileIds[0]), "pa.png");
    EXPECT_EQ(entry->parts[0].words[0], kSmall);
    EXPECT_EQ(entry->parts[0].words[1], kSmall);
  }
}

// Slot 5 queued again while its first queued load is being decoded: the
// later picture is what the slot ends with, and the wait for it does not
// end on the earlier one.
TEST(QueuedPictures, ASlotQueuedAgainDuringADecodeEndsWithTheLaterPicture) {
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           "LoadPic 5, \"big\", 0x10000\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           "Wait 1\n"
                                                           "LoadPic 5, \"pa\", 0x10000\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":w\n"
                                                           "SChk 100, 5\n"
                                                           "If @100, \"done\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"w\"\n"
                                                           ":done\n"
                                                           "SSize 5, 101, 102\n"
                                                           "@30 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  EXPECT_EQ(GetRegister(101), kSmall) << "the wait ended on the picture asked for last";
  ASSERT_NE(SurfaceSlot(5), nullptr);
  EXPECT_EQ(SurfaceSlot(5)->width, kSmall);
  EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), kRed);
}

// SChk and SAsyncCtrl 2 answer for the newest queued load of the slot, not
// for the record it holds meanwhile. @50 and @51 bound the waits.
TEST(QueuedPictures, TheLoadStateIsThatOfTheNewestRequest) {
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           // queued over a direct load, not started
                                                           "LoadPic 5, \"pa\"\n"
                                                           "LoadPic 5, \"pb\", 0x10000\n"
                                                           "SChk 40, 5\n"
                                                           "SAsyncCtrl 2, 41, 5\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":w1\n"
                                                           "SAsyncCtrl 2, 42, 5\n"
                                                           "If @42, \"d1\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"w1\"\n"
                                                           ":d1\n"
                                                           "SChk 43, 5\n"
                                                           // queued again after a finished queued load
                                                           "LoadPic 5, \"pa\", 0x10000\n"
                                                           "SChk 44, 5\n"
                                                           "SAsyncCtrl 2, 45, 5\n"
                                                           // a failing queued load over a direct one
                                                           "LoadPic 5, \"pc\"\n"
                                                           "SAsyncCtrl 2, 46, 5\n"
                                                           "LoadPic 5, \"huge\", 0x10000\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":w3\n"
                                                           "@50 = @50 + 1\n"
                                                           "SAsyncCtrl 2, 47, 5\n"
                                                           "If @47, \"d3\"\n"
                                                           "Wait 1\n"
                                                           "If @50 < 200, \"w3\"\n"
                                                           ":d3\n"
                                                           "SChk 48, 5\n"
                                                           "@30 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  const struct {
    int reg;
    int32_t value;
    const char* what;
  } kWords[] = {
      {40, 0, "SChk of a queued load not started"},
      {41, 0, "SAsyncCtrl 2 of a queued load not started"},
      {42, 1, "SAsyncCtrl 2 once it is in"},
      {43, 1, "SChk once it is in"},
      {44, 0, "SChk right after the slot is queued again"},
      {45, 0, "SAsyncCtrl 2 right after the slot is queued again"},
      {46, 0, "SAsyncCtrl 2 after a direct load: not queued"},
      {47, 1, "SAsyncCtrl 2 of a queued load that failed"},
      {48, 1, "SChk of a queued load that failed"},
  };
  for (const auto& w : kWords) EXPECT_EQ(GetRegister(w.reg), w.value) << w.what;
  EXPECT_LT(GetRegister(50), 200) << "the failure was never reported";
  ASSERT_NE(SurfaceSlot(5), nullptr);
  EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), kGreen) << "a failed header leaves the slot as it was";
}

// A queued load that fails, before it is queued (the name resolves to no
// file) or while it is served (a file that is no picture, one too big, a
// damaged PNG), is done all the same: SAsyncCtrl 2 answers 1 with or
// without a surface, so a wait on it ends; SChk answers whether a surface
// is there. A pending load of the slot goes with the newer one that
// failed. The registers are read 1 s after the thread has served all.
TEST(QueuedPictures, AFailedQueuedLoadReadsAsDone) {
  Bytes cut = SolidPng(kRed, kSmall, kSmall);
  cut.resize(cut.size() - 20);
  const struct {
    int slot;
    const char* lines;
    int done;     // SAsyncCtrl 2
    int present;  // SChk
    uint32_t pixel;
  } kRows[] = {
      {10, "LoadPic 10, \"junk\", 0x10000\n", 1, 0, 0},
      {11, "LoadPic 11, \"nothere\", 0x10000\n", 1, 0, 0},
      {12, "LoadPic 12, \"pa\"\nLoadPic 12, \"nothere\", 0x10000\n", 1, 1, kRed},
      {13, "LoadPic 13, \"pa\"\nLoadPic 13, \"junk\", 0x10000\n", 1, 1, kRed},
      {14, "LoadPic 14, \"huge\", 0x10000\n", 1, 0, 0},
      {15, "LoadPic 15, \"pb\", 0x10000\nLoadPic 15, \"nothere\", 0x10000\n", 1, 0, 0},
      {16, "LoadPic 16, \"cut\", 0x10000\n", 1, 1, 0},
      {17, "LoadPic 17, \"pb\", 0x10000\n", 1, 1, kBlue},
  };
  std::string script = ":s\n";
  for (const auto& r : kRows) script += r.lines;
  // The test lets the thread serve everything before the second goes.
  script += "SAsyncCtrl 1, -1\n@40 = 1\n:hold\nIf @21, \"go\"\nWait 1\nJump \"hold\"\n:go\nWait 62\n";
  for (const auto& r : kRows) {
    script += "SAsyncCtrl 2, " + std::to_string(100 + r.slot) + ", " + std::to_string(r.slot) + "\n";
    script += "SChk " + std::to_string(200 + r.slot) + ", " + std::to_string(r.slot) + "\n";
  }
  script += "@30 = 1\nWait 100000\n";
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Graph/junk.png", std::string("this is no picture at all\n")));
  ASSERT_TRUE(game.Write("Graph/cut.png", cut));
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(40) == 1; }, 100));
  WaitForLoaderIdle();
  SetRegister(21, 1);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.lines);
    EXPECT_EQ(GetRegister(100 + r.slot), r.done) << "SAsyncCtrl 2";
    EXPECT_EQ(GetRegister(200 + r.slot), r.present) << "SChk";
    EXPECT_EQ(SurfaceSlot(r.slot) != nullptr, r.present == 1);
    if (r.present) {
      EXPECT_EQ(Rgb(session.SurfacePixel(r.slot, 3, 3)), r.pixel);
    }
  }
  EXPECT_EQ(LoadQueueCount(), 0);
}

// Slot 5 queued 120 times is one request: the grant of the whole queue
// that serves it leaves nothing over, so the 20 loads queued after it wait
// for a grant of their own, and a grant of 5 serves exactly the 5 lowest.
// @21 (set by the test) makes that grant; @31 says it was made.
TEST(QueuedPictures, ASlotQueuedManyTimesGrantsOneLoad) {
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           ":q\n"
                                                           "LoadPic 5, \"pa\", 0x10000\n"
                                                           "@1 = @1 + 1\n"
                                                           "If @1 < 120, \"q\"\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":w\n"
                                                           "SChk 100, 5\n"
                                                           "If @100, \"d\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"w\"\n"
                                                           ":d\n"
                                                           "@2 = 10\n"
                                                           ":q2\n"
                                                           "LoadPic @2, \"pb\", 0x10000\n"
                                                           "@2 = @2 + 1\n"
                                                           "If @2 < 30, \"q2\"\n"
                                                           "@30 = 1\n"
                                                           ":hold\n"
                                                           "If @21, \"grant\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"hold\"\n"
                                                           ":grant\n"
                                                           "SAsyncCtrl 1, 5\n"
                                                           "@31 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Rgb(session.SurfacePixel(5, 3, 3)), kRed);
  int served = 0;
  for (int slot = 10; slot < 30; ++slot) served += SurfaceSlot(slot) != nullptr;
  EXPECT_EQ(served, 0) << "loads served without a grant";
  EXPECT_EQ(LoadQueueCount(), 20);
  EXPECT_EQ(LoadBudget(), 0);

  SetRegister(21, 1);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(31) == 1; }, 10));
  WaitForLoaderIdle();
  ASSERT_TRUE(session.RunTicks(2));
  for (int slot = 10; slot < 30; ++slot) {
    if (slot < 15) {
      ASSERT_NE(SurfaceSlot(slot), nullptr) << slot;
      EXPECT_EQ(Rgb(session.SurfacePixel(slot, 3, 3)), kBlue) << slot;
    } else {
      EXPECT_EQ(SurfaceSlot(slot), nullptr) << slot << ": served without a grant";
    }
  }
  EXPECT_EQ(LoadQueueCount(), 15);
  EXPECT_EQ(LoadBudget(), 0);
}

// SChk with a file: 1 when the surface holds that picture, whether a
// direct or a queued load put it there; 0 for another file, and while a
// queued load of the surface is pending.
TEST(QueuedPictures, SChkWithAFileAnswersForThePictureTheSurfaceHolds) {
  TempGameDir game;
  WritePictures(game);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           "LoadPic 5, \"pa\"\n"
                                                           "SChk 40, 5, \"pa\"\n"
                                                           "SChk 41, 5, \"pb\"\n"
                                                           "SChk 42, 5, \"PA.png\"\n"
                                                           "LoadPic 6, \"pb\", 0x10000\n"
                                                           "SChk 43, 6, \"pb\"\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":w\n"
                                                           "SChk 100, 6\n"
                                                           "If @100, \"d\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"w\"\n"
                                                           ":d\n"
                                                           "SChk 44, 6, \"pb\"\n"
                                                           "SChk 45, 6, \"pa\"\n"
                                                           "SMake 7, 8, 8\n"
                                                           "SChk 46, 7, \"pa\"\n"
                                                           "SChk 47, 9, \"pa\"\n"
                                                           "@30 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  const struct {
    int reg;
    int32_t value;
    const char* what;
  } kAnswers[] = {
      {40, 1, "right after a direct load of that file"},
      {41, 0, "another file"},
      {42, 1, "the same file named with its extension, in other letter case"},
      {43, 0, "a queued load of that file is pending"},
      {44, 1, "once the queued load of that file is in"},
      {45, 0, "another file after a queued load"},
      {46, 0, "a surface made by SMake holds no file"},
      {47, 0, "no surface"},
  };
  for (const auto& a : kAnswers) EXPECT_EQ(GetRegister(a.reg), a.value) << a.what;
}

// The stress game: 200 queued loads across surfaces 10 to 29 with direct
// loads, SMake and SErase mixed in, in batches that grant the loads and
// sometimes wait a tick, while objects 100 to 119 show the surfaces and the
// script fills their top rows. The test keeps what it asked last of each
// surface and checks that against what the surface ends with.
constexpr int kFirstStressSlot = 10;
constexpr int kStressSlots = 20;
constexpr int kStressPictures = 24;
constexpr int kStressSide = 128;
constexpr int kStressQueued = 200;
constexpr int kProbeRow = 64;  // below the filled top rows

uint32_t StressColour(int picture) {
  return static_cast<uint32_t>((picture * 37 + 11) % 256) << 16 | static_cast<uint32_t>((picture * 91 + 3) % 256) << 8 |
         static_cast<uint32_t>(200 - picture * 5);
}

struct StressGame {
  std::string script;
  // Per surface: the colour at the probe, or nullopt when it ends erased.
  std::array<std::optional<uint32_t>, kStressSlots> expected{};
};

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

StressGame MakeStressGame(uint32_t seed) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  StressGame game;
  std::string& out = game.script;
  std::array<bool, kStressSlots> lastQueued{};
  out = ":s\n";
  for (int i = 0; i < kStressSlots; ++i) {
    const int slot = kFirstStressSlot + i;
    out += "SMake " + std::to_string(slot) + ", " + std::to_string(kStressSide) + ", " + std::to_string(kStressSide) +
           "\nSFillR " + std::to_string(slot) + ", 0, 0, -1, -1, 0xFF000000\n";
    out += "CMake " + std::to_string(100 + i) + ", " + std::to_string(slot) + ", 0, " + std::to_string(kProbeRow) +
           ", 8, 8, " + std::to_string(i * 10) + ", 0, 0, " + std::to_string(10 + i) + "\nCShow " +
           std::to_string(100 + i) + ", 1\n";
    game.expected[static_cast<size_t>(i)] = 0;
  }
  int queued = 0;
  int inBatch = 0;
  while (queued < kStressQueued) {
    const int i = pick(kStressSlots);
    const std::string slot = std::to_string(kFirstStressSlot + i);
    const int roll = pick(100);
    const int picture = pick(kStressPictures);
    auto& expected = game.expected[static_cast<size_t>(i)];
    if (roll < 65) {
      out += "LoadPic " + slot + ", \"s" + std::to_string(picture) + "\", 0x10000\n";
      expected = StressColour(picture);
      lastQueued[static_cast<size_t>(i)] = true;
      ++queued;
    } else if (roll < 75) {
      out += "LoadPic " + slot + ", \"s" + std::to_string(picture) + "\"\n";
      expected = StressColour(picture);
      lastQueued[static_cast<size_t>(i)] = false;
    } else if (roll < 82) {
      const uint32_t fill = 0x010101u * static_cast<uint32_t>(pick(200) + 1);
      out += "SMake " + slot + ", 32, " + std::to_string(kProbeRow + 8) + "\nSFillR " + slot + ", 0, 0, -1, -1, " +
             Hex(0xFF000000u | fill) + "\n";
      expected = fill;
      lastQueued[static_cast<size_t>(i)] = false;
    } else if (roll < 87) {
      out += "SErase " + slot + "\n";
      expected = std::nullopt;
      lastQueued[static_cast<size_t>(i)] = false;
    } else if (roll < 95) {
      out += "SFillR " + slot + ", 0, 0, -1, 8, " + Hex(0xFF000000u | StressColour(picture)) + "\n";
    } else {
      out += "SChk 99, " + slot + "\nSSize " + slot + ", 98, 97\n";
    }
    if (++inBatch < 6) continue;
    inBatch = 0;
    out += "SAsyncCtrl 1, -1\n";
    if (pick(2) == 0) out += "RedrawAll\nWait 1\n";
  }
  out += "SAsyncCtrl 1, -1\n";
  for (int i = 0; i < kStressSlots; ++i) {
    if (!lastQueued[static_cast<size_t>(i)]) continue;
    const std::string n = std::to_string(i);
    out += ":w" + n + "\nSChk 99, " + std::to_string(kFirstStressSlot + i) + "\nIf @99, \"n" + n +
           "\"\nWait 1\nJump \"w" + n + "\"\n:n" + n + "\n";
  }
  out += "RedrawAll\n@30 = 1\nWait 100000\n";
  return game;
}

TEST(QueuedPictures, ManyQueuedLoadsAndDirectChangesEndWithWhatWasAskedLast) {
  static uint32_t run = 0;
  const uint32_t seed = 4500 + run++;
  SCOPED_TRACE("seed " + std::to_string(seed));
  const StressGame stress = MakeStressGame(seed);
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", stress.script));
  for (int p = 0; p < kStressPictures; ++p) {
    ASSERT_TRUE(
        game.Write("Graph/s" + std::to_string(p) + ".png", SolidPng(StressColour(p), kStressSide, kStressSide)));
  }
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  EXPECT_EQ(LoadQueueCount(), 0);
  for (int i = 0; i < kStressSlots; ++i) {
    const int slot = kFirstStressSlot + i;
    const std::optional<uint32_t>& expected = stress.expected[static_cast<size_t>(i)];
    if (!expected) {
      EXPECT_EQ(SurfaceSlot(slot), nullptr) << "surface " << slot;
      continue;
    }
    ASSERT_NE(SurfaceSlot(slot), nullptr) << "surface " << slot;
    EXPECT_EQ(Rgb(session.SurfacePixel(slot, 4, kProbeRow + 4)), *expected) << "surface " << slot;
    EXPECT_EQ(Rgb(session.ShownPixel(i * 10 + 4, 4)), *expected) << "object " << 100 + i;
  }
}

// The guide's recipe for a queued load, as printed: its wait ends with the
// picture in the surface.
std::string GuideRecipe(const std::string& heading) {
  std::ifstream in(EMAKI_DOCS_DIR "/scripting.md");
  const std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = guide.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  at = guide.find("\n    ", at);
  std::string recipe;
  while (at != std::string::npos && guide.compare(at, 5, "\n    ") == 0) {
    const size_t end = guide.find('\n', at + 1);
    recipe += guide.substr(at + 5, end - at - 5) + "\n";
    at = end;
  }
  return recipe;
}

TEST(QueuedPictures, TheGuidesRecipeWaitsForItsPicture) {
  const std::string recipe = GuideRecipe("### Loading pictures in the background");
  ASSERT_NE(recipe.find("SAsyncCtrl 1, -1"), std::string::npos) << recipe;
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/sky.png", SolidPng(kBlue, kBigWidth, kBigHeight)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\n" + recipe + "@30 = 1\nWait 100000\n"));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  SettleLoads(session);
  if (HasFatalFailure()) return;
  ASSERT_NE(SurfaceSlot(3), nullptr);
  EXPECT_EQ(SurfaceSlot(3)->width, kBigWidth);
  EXPECT_EQ(Rgb(session.SurfacePixel(3, 100, 100)), kBlue);
}

// The same recipe for a picture the game lacks, or has damaged: the wait
// ends all the same, with nothing in the surface.
TEST(QueuedPictures, TheGuidesRecipeEndsWhenItsPictureFails) {
  const std::string recipe = GuideRecipe("### Loading pictures in the background");
  ASSERT_NE(recipe.find("\"sky\""), std::string::npos) << recipe;
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "a text file as sky.png" : "no sky");
    TempGameDir game;
    if (present) {
      ASSERT_TRUE(game.Write("Graph/sky.png", std::string("not a picture\n")));
    }
    ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\n" + recipe + "@30 = 1\nWait 100000\n"));
    GameSession session(game.path());
    ASSERT_EQ(session.Start(), 0);
    SettleLoads(session);
    if (HasFatalFailure()) return;
    EXPECT_EQ(SurfaceSlot(3), nullptr);
  }
}

}  // namespace
}  // namespace emaki::test
