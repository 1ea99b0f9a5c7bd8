// Queued picture loads through the program's own start-up and frame step:
// a grant the script gives is a number of loads, spent on the slots it was
// given for however another queued slot is changed meanwhile and kept for
// later ones when it is larger; and SChk with a file answers a picture in
// a subfolder alike after a direct and a queued load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>

#include "display/picture_loader.h"
#include "game_session.h"
#include "platform/text_encoding.h"
#include "script/register_file.h"
#include "support/pack_writer.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Slots 4, 5 and 6 queued; once the test has paused the loader thread and
// set @21, the script grants loads and changes a slot in the same turn,
// then waits on SChk of 5 and queues slot 7. @41: the change is done; @42:
// 5 is in and 7 queued; from then on @52 and @53 answer SChk of 6 and 7.
std::string GrantScript(const std::string& grant, const std::string& change) {
  return ":s\n"
         "SCashCtrl 60, 0, 0, 0, 0x1000000, 0, 0x1000000\n"
         "LoadPic 30, \"pc\"\n"  // into the cache
         "LoadPic 4, \"p4\", 0x10000\n"
         "LoadPic 5, \"p5\", 0x10000\n"
         "LoadPic 6, \"p6\", 0x10000\n"
         "@40 = 1\n"
         ":hold\n"
         "If @21, \"go\"\n"
         "Wait 1\n"
         "Jump \"hold\"\n"
         ":go\n" +
         grant + "\n" + change +
         "\n"
         "@41 = 1\n"
         ":wait5\n"
         "SChk 50, 5\n"
         "If @50, \"in5\"\n"
         "Wait 1\n"
         "Jump \"wait5\"\n"
         ":in5\n"
         "SChk 51, 4\n"
         "LoadPic 7, \"p9\", 0x10000\n"
         "@42 = 1\n"
         ":look\n"
         "SChk 52, 6\n"
         "SChk 53, 7\n"
         "Wait 1\n"
         "Jump \"look\"\n";
}

std::string OnSlot(const char* change, int slot) {
  char text[64];
  std::snprintf(text, sizeof text, change, slot);
  return text;
}

// A grant is a number of loads: a direct change of a queued slot, or a
// queued load of it that the cache serves at once, drops a request that
// nothing served, and that takes from the grant only what exceeds the
// loads still queued. A grant of 2 for 4, 5 and 6 stays 2 for 4 and 5; a
// grant of the whole queue leaves nothing over; a grant of 10 keeps 10 - 1
// - 2 = 7 for what is queued later. The same changes to slot 8, which had
// nothing queued, leave the grant and 6's request alone.
TEST(QueuedGrant, ADroppedRequestLeavesTheGrantToTheOtherSlots) {
  struct After {
    int sixAnswers;  // SChk of 6 at the end; for a dropped 6 its change's own
    int sevenAnswers;
    int32_t queued;
    int32_t budget;
  };
  const struct {
    const char* grant;
    After dropped;  // the change on 6
    After control;  // the change on 8
  } kGrants[] = {
      {"SAsyncCtrl 1, 2", {-1, 0, 1, 0}, {0, 0, 2, 0}},
      {"SAsyncCtrl 1, -1", {-1, 0, 1, 0}, {1, 0, 1, 0}},
      {"SAsyncCtrl 1, 10", {-1, 1, 0, 6}, {1, 1, 0, 6}},
  };
  const struct {
    const char* change;
    int sixAnswers;  // once it has changed 6 (erased: no surface)
  } kChanges[] = {
      {"SMake %d, 8, 8", 1},
      {"SErase %d", 0},
      {"LoadPic %d, \"p7\"", 1},
      {"LoadPic %d, \"pc\", 0x10000", 1},
  };
  for (const auto& g : kGrants) {
    for (const auto& k : kChanges) {
      for (const int slot : {6, 8}) {
        const std::string change = OnSlot(k.change, slot);
        SCOPED_TRACE(std::string(g.grant) + "; " + change);
        const After& want = slot == 6 ? g.dropped : g.control;
        TempGameDir game;
        for (const char* name : {"p4", "p5", "p6", "p7", "p9", "pc"}) {
          ASSERT_TRUE(
              game.Write(std::string("Graph/") + name + ".png", SolidRgbPng(8, 8, static_cast<uint8_t>(name[1]))));
        }
        ASSERT_TRUE(game.Write("Script/_system.qbs", GrantScript(g.grant, change)));
        GameSession session(game.path());
        ASSERT_EQ(session.Start(), 0);
        ASSERT_TRUE(session.RunUntil([] { return GetRegister(40) == 1; }, 20));
        ASSERT_EQ(GetRegister(60), 1) << "the cache has a budget";
        ASSERT_EQ(LoadQueueCount(), 3);
        // Paused, the thread cannot spend the grant before the change is made.
        PauseLoaderThread(1);
        SetRegister(21, 1);
        ASSERT_TRUE(session.RunUntil([] { return GetRegister(41) == 1; }, 5));
        PauseLoaderThread(0);
        for (int round = 0; round < 40 && GetRegister(42) != 1; ++round) {
          WaitForLoaderIdle();
          ASSERT_TRUE(session.RunTicks(2));
        }
        ASSERT_EQ(GetRegister(42), 1) << "the wait on slot 5 never ended";
        // Slot 7 served when the grant has loads left, then taken in.
        WaitForLoaderIdle();
        ASSERT_TRUE(session.RunTicks(2));
        EXPECT_EQ(GetRegister(51), 1) << "slot 4";
        EXPECT_EQ(session.SurfacePixel(5, 1, 1) & 0xFFFFFF, uint32_t{'5'} << 16);
        EXPECT_EQ(GetRegister(52), slot == 6 ? k.sixAnswers : want.sixAnswers)
            << "slot 6: changed (erased: no surface), loaded, or still queued";
        EXPECT_EQ(GetRegister(53), want.sevenAnswers) << "slot 7, queued after the grant";
        if (want.sevenAnswers) {
          EXPECT_EQ(session.SurfacePixel(7, 1, 1) & 0xFFFFFF, uint32_t{'9'} << 16);
        }
        EXPECT_EQ(LoadQueueCount(), want.queued);
        EXPECT_EQ(LoadBudget(), want.budget);
      }
    }
  }
}

// A picture whose resolved path is longer than the 31 bytes a surface's
// name keeps: after a direct load and after a queued load SChk with its
// name answers 1, and with another name 0.
TEST(QueuedGrant, SChkWithAFileAnswersAlikeAfterADirectAndAQueuedLoad) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/chars/heroine_smiling_wide.png", SolidRgbPng(8, 8, 200)));
  ASSERT_TRUE(game.Write("Graph/sky.png", SolidRgbPng(8, 8, 100)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(":s\n"
                                                           "LoadPic 5, \"chars\\heroine_smiling_wide\"\n"
                                                           "LoadPic 6, \"chars\\heroine_smiling_wide\", 0x10000\n"
                                                           "LoadPic 7, \"sky\"\n"
                                                           "LoadPic 8, \"sky\", 0x10000\n"
                                                           "SAsyncCtrl 1, -1\n"
                                                           ":wait6\n"
                                                           "SChk 60, 6\n"
                                                           "If @60, \"wait8\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"wait6\"\n"
                                                           ":wait8\n"
                                                           "SChk 60, 8\n"
                                                           "If @60, \"in\"\n"
                                                           "Wait 1\n"
                                                           "Jump \"wait8\"\n"
                                                           ":in\n"
                                                           "SChk 70, 5, \"chars\\heroine_smiling_wide\"\n"
                                                           "SChk 71, 6, \"chars\\heroine_smiling_wide\"\n"
                                                           "SChk 72, 7, \"sky\"\n"
                                                           "SChk 73, 8, \"sky\"\n"
                                                           "SChk 74, 5, \"sky\"\n"
                                                           "SChk 75, 8, \"chars\\heroine_smiling_wide\"\n"
                                                           "@42 = 1\n"
                                                           "Wait 100000\n")));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  for (int round = 0; round < 40 && GetRegister(42) != 1; ++round) {
    WaitForLoaderIdle();
    ASSERT_TRUE(session.RunTicks(2));
  }
  ASSERT_EQ(GetRegister(42), 1);
  EXPECT_EQ(GetRegister(70), 1) << "direct, in a subfolder";
  EXPECT_EQ(GetRegister(71), 1) << "queued, in a subfolder";
  EXPECT_EQ(GetRegister(72), 1) << "direct";
  EXPECT_EQ(GetRegister(73), 1) << "queued";
  EXPECT_EQ(GetRegister(74), 0);
  EXPECT_EQ(GetRegister(75), 0);
}

// File names of 32 bytes or more, beyond the 31 a surface's name keeps,
// loose and packed, 16 Shift-JIS characters among them: after a direct and
// after a queued load SChk with the name answers 1, and with a name that
// differs only past the 31st byte 0.
TEST(QueuedGrant, SChkWithALongFileNameAnswersAfterADirectAndAQueuedLoad) {
  const std::string kana = "\x82\xe4\x82\xa4\x82\xae\x82\xea";  // four characters, 8 bytes
  const std::string sixteen = kana + kana + kana + kana;
  const struct {
    std::string name;   // as the script gives it
    std::string other;  // the same first 31 bytes
  } kRows[] = {
      {"chapter01\\background_evening_rain.png", "chapter01\\background_evening_rain2.png"},
      {sixteen, sixteen + "2"},
      {"chapter01\\backgrounds\\evening.png", "chapter01\\backgrounds\\evening2.png"},
  };
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/chapter01/background_evening_rain.png", SolidRgbPng(8, 8, 10)));
  ASSERT_TRUE(game.Write("Graph/chapter01/background_evening_rain2.png", SolidRgbPng(8, 8, 11)));
  ASSERT_TRUE(game.Write("Graph/" + platform::Cp932ToUtf8(sixteen) + ".png", SolidRgbPng(8, 8, 20)));
  ASSERT_TRUE(game.Write("Graph/" + platform::Cp932ToUtf8(sixteen) + "2.png", SolidRgbPng(8, 8, 21)));
  PackWriter pack("Graph\\chapter01\\backgrounds\\");
  pack.Add("evening.png", SolidRgbPng(8, 8, 30)).Add("evening2.png", SolidRgbPng(8, 8, 31));
  ASSERT_TRUE(game.Write("KZ7V_Grp.fpk", pack.Build()));
  std::string script = ":s\n";
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const std::string direct = std::to_string(10 + 2 * i);
    const std::string queued = std::to_string(11 + 2 * i);
    script += "LoadPic " + direct + ", \"" + kRows[i].name + "\"\n";
    script += "LoadPic " + queued + ", \"" + kRows[i].name + "\", 0x10000\n";
  }
  script += "SAsyncCtrl 1, -1\n";
  for (size_t i = 0; i < std::size(kRows); ++i) {
    const std::string queued = std::to_string(11 + 2 * i);
    const std::string label = "w" + std::to_string(i);
    script += ":" + label + "\nSAsyncCtrl 2, 60, " + queued + "\nIf @60, \"" + label + "in\"\nWait 1\nJump \"" + label +
              "\"\n:" + label + "in\n";
  }
  for (size_t i = 0; i < std::size(kRows); ++i) {
    for (int k = 0; k < 2; ++k) {
      const std::string slot = std::to_string(10 + 2 * i + k);
      const std::string reg = std::to_string(100 + 4 * i + 2 * k);
      script += "SChk " + reg + ", " + slot + ", \"" + kRows[i].name + "\"\n";
      script += "SChk " + std::to_string(100 + 4 * i + 2 * k + 1) + ", " + slot + ", \"" + kRows[i].other + "\"\n";
    }
  }
  script += "@42 = 1\nWait 100000\n";
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  for (int round = 0; round < 40 && GetRegister(42) != 1; ++round) {
    WaitForLoaderIdle();
    ASSERT_TRUE(session.RunTicks(2));
  }
  ASSERT_EQ(GetRegister(42), 1);
  for (size_t i = 0; i < std::size(kRows); ++i) {
    SCOPED_TRACE(platform::Cp932ToUtf8(kRows[i].name));
    const int reg = static_cast<int>(100 + 4 * i);
    EXPECT_EQ(GetRegister(reg), 1) << "direct";
    EXPECT_EQ(GetRegister(reg + 1), 0) << "direct, the other name";
    EXPECT_EQ(GetRegister(reg + 2), 1) << "queued";
    EXPECT_EQ(GetRegister(reg + 3), 0) << "queued, the other name";
    const uint32_t red = (i == 0 ? 10u : i == 1 ? 20u : 30u) << 16;
    EXPECT_EQ(session.SurfacePixel(static_cast<int>(10 + 2 * i), 1, 1) & 0xFFFFFF, red);
    EXPECT_EQ(session.SurfacePixel(static_cast<int>(11 + 2 * i), 1, 1) & 0xFFFFFF, red);
  }
}

}  // namespace
}  // namespace emaki::test
