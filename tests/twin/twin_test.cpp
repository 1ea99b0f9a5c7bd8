// Twin runs of small games: each played straight and with one thing done
// beside it must show the same state from the action's page on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "e2e/guide_blocks.h"
#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

TEST(Twin, AStraightPlayOfThePagesGameIsItsOwnTwin) {
  TempGameDir game;
  WritePagesGame(game);
  EXPECT_EQ(StraightTwinOf(game.path()), "");
}

// The digest sees what the game did: a differing play is told apart, with
// the field, so the driver cannot pass by comparing nothing.
TEST(Twin, AGameThatDiffersIsToldApartByItsField) {
  TempGameDir game;
  WritePagesGame(game);
  TempGameDir other;
  std::string script = PagesScript();
  script.replace(script.find("@200 = @100 * 3"), 15, "@200 = @100 * 4");
  WritePagesGame(other, script);
  GameCopy a(game.path());
  GameCopy b(other.path());
  const TwinPlay straight = PlayGame(a.path(), "");
  const TwinPlay changed = PlayGame(b.path(), "");
  ASSERT_EQ(straight.run.status, kEndedByScript) << straight.run.errors;
  ASSERT_EQ(straight.digest.records.size(), 8u) << "seven page starts and the end";
  const std::string difference = CompareDigests(straight.digest, 0, changed.digest, 0);
  EXPECT_NE(difference.find("reg.200: straight 3, twin 4"), std::string::npos) << difference;
  EXPECT_NE(difference.find("page start 2 "), std::string::npos) << difference;
}

// What the exceptions of a restore and a mode switch leave aside, and what
// they still compare: the wait counter alone of an object's words, a kept
// surface only on the page the restore enters, an object on no list only
// where the restore freed it.
TEST(Twin, ExceptionsLeaveAsideOnlyWhatTheyName) {
  auto record = [](std::vector<std::pair<std::string, std::string>> fields) {
    DigestRecord r;
    r.page = 1;
    r.at = "page";
    r.fields = std::move(fields);
    return r;
  };
  std::string words(52 * 2, '0');
  for (size_t i = 1; i < words.size(); i += 2) words[i] = ',';
  const std::string waitA = words + "944,7";
  const std::string waitB = words + "896,7";
  const std::string otherWord = words + "944,8";
  struct Case {
    std::vector<std::pair<std::string, std::string>> straight, twin;
    bool restore;
    bool twoRecords;
    const char* expected;  // a part of the difference, or "" for none
  };
  const Case cases[] = {
      {{{"obj.1400", waitA}}, {{"obj.1400", waitB}}, false, false, ""},
      {{{"obj.1400", waitA}}, {{"obj.1400", otherWord}}, false, false, "obj.1400 (item 53: straight 7, twin 8)"},
      {{{"obj.1400.locals", waitA}}, {{"obj.1400.locals", waitB}}, false, false, "obj.1400.locals (item 52"},
      {{{"obj.1400", waitA}}, {{"obj.1400", waitB}}, true, false, ""},
      // A restore leaves the wait counters aside on the page it enters only.
      {{{"obj.1400", waitA}}, {{"obj.1400", waitB}}, true, true, "obj.1400 (item 52: straight 944, twin 896)"},
      {{{"keep.surfaces", ""}}, {{"keep.surfaces", "12"}, {"surf.12.name", "menu.png"}}, true, false, ""},
      {{{"keep.surfaces", ""}, {"surf.13.name", "a.png"}},
       {{"keep.surfaces", "12"}, {"surf.13.name", "b.png"}},
       true,
       false,
       "surf.13.name: straight a.png, twin b.png"},
      {{{"keep.surfaces", "12"}, {"surf.12.name", "a.png"}},
       {{"keep.surfaces", "12"}, {"surf.12.name", "b.png"}},
       true,
       true,
       "page start 1 (page) of the straight play at tick 0, twin's page start 1 at tick 0: surf.12.name"},
      // Made before the page and on no list: a restore frees it.
      {{{"snap.objects", "1400"}, {"obj.848", waitA}}, {{"snap.objects", "1400"}}, true, false, ""},
      {{{"snap.objects", "1400"}, {"obj.848", waitA}},
       {{"snap.objects", "1400"}, {"obj.848", otherWord}},
       true,
       false,
       "obj.848 (item 53"},
      {{{"snap.objects", "1400"}, {"obj.1400", waitA}}, {{"snap.objects", "1400"}}, true, false, "obj.1400: straight"},
  };
  for (const Case& c : cases) {
    Digest straight;
    Digest twin;
    straight.records.push_back(record(c.straight));
    twin.records.push_back(record(c.twin));
    if (c.twoRecords) {
      straight.records.push_back(record(c.straight));
      twin.records.push_back(record(c.twin));
      straight.records[0] = record({});
      twin.records[0] = record({{"keep.surfaces", "12"}});
    }
    std::vector<DigestException> exceptions = c.restore ? RestoreExceptions() : ModeSwitchExceptions();
    if (c.restore) {
      const std::vector<DigestException> kept = KeptByRestore(twin.records[0]);
      exceptions.insert(exceptions.end(), kept.begin(), kept.end());
    }
    const std::string difference = CompareDigests(straight, 0, twin, 0, exceptions);
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    if (c.expected[0] == '\0') {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find(c.expected), std::string::npos) << difference;
    }
  }
}

// Each action beside the pages game, at its third page.
TEST(Twin, ThePagesGamePlaysOnTheSameWhateverIsDoneBesideIt) {
  TempGameDir game;
  WritePagesGame(game);
  for (const char* beside : {"save:3@page:3", "ring@page:3", "alt-enter@page:3", "fullscreen@page:3",
                             "display-lost@page:3", "sound-lost@page:3", "slow-reads:30"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// Queued pictures granted as they come, on a disk whose every read of the
// background loader is slow: the game waits for each, and sees the same.
TEST(Twin, QueuedPicturesOnASlowDiskShowTheSame) {
  TempGameDir game;
  for (const char* name : {"q1", "q2", "q3"})
    game.Write(std::string("Graph/") + name + ".png", SolidRgbPng(8, 8, name[1]));
  game.Write("Script/_system.qbs",
             ":s\n"
             "ILoadGbl\n"
             "@100 = 0\n"
             ":page\n"
             "@100 = @100 + 1\n"
             "IPageStart @100, 0\n"
             "LoadPic 4, \"q1\", 0x10000\n"
             "LoadPic 5, \"q2\", 0x10000\n"
             "LoadPic 6, \"q3\", 0x10000\n"
             "SAsyncCtrl 1, -1\n"
             ":w\n"
             "SAsyncCtrl 2, 50, 6\n"
             "If @50, \"in\"\n"
             "Wait 1\n"
             "Jump \"w\"\n"
             ":in\n"
             "SChk 51, 4\n"
             "SChk 52, 5\n"
             "IPageEnd 0, 0\n"
             "If @100 < 3, \"page\"\n"
             "@10 = 1\n"
             "Wait 100\n");
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  EXPECT_EQ(TwinOf(game.path(), "slow-reads:40"), "");
}

// The guide's shipping lines as printed, with this build's tools.
std::string ShippingLines() {
  const std::vector<std::string> shipping = Blocks("#### Shipping a finished game");
  if (shipping.size() != 1) return {};
  std::string lines = shipping[0];
  const std::string tools = "build/release/tools/";
  for (size_t at; (at = lines.find(tools)) != std::string::npos;) lines.replace(at, tools.size(), EMAKI_TOOLS_DIR "/");
  return lines;
}

bool Shell(const std::string& folder, const std::string& lines) {
  return std::system(("cd '" + folder + "' && (set -e\n" + lines + "\n) >/dev/null 2>&1").c_str()) == 0;
}

// The pages game shipped as its packs alone, and compiled without its
// sources beside its loose pictures, plays as the loose game does.
TEST(Twin, ThePagesGamePlaysTheSamePackedAndWithoutItsSources) {
  namespace fs = std::filesystem;
  TempGameDir game;
  WritePagesGame(game);
  game.Write("Sound/SEok.wav", SquareWave(10));  // the lines pack Sound/* as they are
  GameCopy loose(game.path());
  const TwinPlay straight = PlayGame(loose.path(), "");
  ASSERT_EQ(straight.run.status, kEndedByScript) << straight.run.errors;

  const std::string lines = ShippingLines();
  ASSERT_FALSE(lines.empty());
  GameCopy source(game.path());
  ASSERT_TRUE(Shell(source.path(), lines)) << lines;
  TempGameDir packed;
  for (const fs::directory_entry& e : fs::directory_iterator(source.path() + "/ship")) {
    fs::copy_file(e.path(), packed.path() + "/" + e.path().filename().string());
  }
  const TwinPlay shipped = PlayGame(packed.path(), "");
  EXPECT_EQ(shipped.run.status, straight.run.status) << shipped.run.errors;
  EXPECT_EQ(CompareDigests(straight.digest, 0, shipped.digest, 0, ShippedExceptions()), "") << "packed";

  GameCopy compiled(game.path());
  ASSERT_TRUE(Shell(compiled.path(), "'" EMAKI_TOOLS_DIR "/qbsc' -o ScrBin/ Script/*.qbs"));
  fs::remove_all(compiled.path() + "/Script");
  const TwinPlay sourceless = PlayGame(compiled.path(), "");
  EXPECT_EQ(sourceless.run.status, straight.run.status) << sourceless.run.errors;
  EXPECT_EQ(CompareDigests(straight.digest, 0, sourceless.digest, 0), "") << "without sources";
}

// An edit the guide says keeps saves loadable, a new page after the
// existing ones: a save from before it, loaded into the edited game, plays
// on as the edited game played straight from the saved page.
TEST(Twin, ASaveFromBeforeAnEditThatKeepsSavesLoadsIntoTheEditedGame) {
  TempGameDir original;
  WritePagesGame(original);
  TempGameDir edited;
  std::string script = PagesScript();
  // After the pages' own IPageStart and every saved return point.
  const std::string ending = "Return\n";
  script.replace(script.rfind(ending), ending.size(), "IPageStart 91, 0\n@121 = 5\nWait 2\nIPageEnd 0, 0\n" + ending);
  WritePagesGame(edited, script);
  GameCopy straightCopy(edited.path());
  const TwinPlay straight = PlayGame(straightCopy.path(), "");
  ASSERT_EQ(straight.run.status, kEndedByScript) << straight.run.errors;
  GameCopy twinCopy(original.path());
  const TwinPlay saved = PlayGame(twinCopy.path(), "save:2@page:4");
  ASSERT_EQ(saved.digest.recordsBeforeBeside, 4u) << saved.run.errors;
  std::filesystem::copy_file(edited / "Script/_system.qbs", twinCopy.path() + "/Script/_system.qbs",
                             std::filesystem::copy_options::overwrite_existing);
  const TwinPlay loaded = PlayGame(twinCopy.path(), "load:2@page:1");
  EXPECT_EQ(loaded.run.status, straight.run.status) << loaded.run.errors;
  // The saving play read the pages up to the saved one.
  std::vector<DigestException> exceptions = RestoreExceptions();
  exceptions.push_back(ReadMarksKeptByRestore(std::vector<DigestRecord>(
      saved.digest.records.begin(),
      saved.digest.records.begin() + static_cast<ptrdiff_t>(saved.digest.recordsBeforeBeside))));
  EXPECT_EQ(CompareDigests(straight.digest, 3, loaded.digest, loaded.digest.recordsBeforeBeside, exceptions), "");
}

// A play that never ends is ended by its own count of ticks, not by a
// clock on the wall, so that its verdict does not follow the machine's load.
TEST(Twin, APlayThatNeverEndsIsEndedByItsTicks) {
  TempGameDir game;
  game.Write("Script/_system.qbs", ":s\nWait 1\nJump \"s\"\n");
  GameCopy copy(game.path());
  const TwinPlay play = PlayGame(copy.path(), "", {{"EMAKI_FRAME_CLOCK", "1"}, {"EMAKI_TICK_LIMIT", "300"}});
  EXPECT_EQ(play.run.status, kTickLimitStatus) << play.run.errors;
  EXPECT_NE(play.run.errors.find("EMAKI_TICK_LIMIT: the play ran past 300 ticks (page start 0)"), std::string::npos)
      << play.run.errors;
  EXPECT_EQ(StatusNote(play.run), " (it ran past its bound of ticks)");
}

// Key 0x1C (Return) held in the ticks of page 0 given, counted by a script
// that reads the held buttons every tick: a held key reaches the game at
// every tick after the start's quiet period (62 ticks), under the dummy
// video driver as under a window system.
TEST(Twin, ThePlayersKeysReachTheGameAtEveryTickAfterTheQuietPeriod) {
  TempGameDir game;
  game.Write("Script/_system.qbs",
             ":s\n@301 = 0\n@302 = 0\n:loop\nKeyStsGet 0, 300\nIf @300 == 0, \"next\"\n@301 = @301 + 1\n"
             ":next\n@302 = @302 + 1\nWait 1\nIf @302 < 400, \"loop\"\n@10 = 1\nWait 100\n");
  struct Case {
    int down, up;
  };
  for (const Case c : {Case{70, 80}, Case{100, 110}, Case{130, 140}, Case{200, 210}}) {
    GameCopy copy(game.path());
    const std::string input = copy.path() + ".keys";
    std::ofstream(input) << "0 " << c.down << " key-down 28\n0 " << c.up << " key-up 28\n";
    const TwinPlay play = PlayGame(copy.path(), "", {{"EMAKI_FRAME_CLOCK", "1"}, {"EMAKI_INPUT", input.c_str()}});
    std::remove(input.c_str());
    ASSERT_EQ(play.run.status, kEndedByScript) << play.run.errors;
    ASSERT_FALSE(play.digest.records.empty());
    std::string held;
    for (const auto& [field, value] : play.digest.records.back().fields) {
      if (field == "reg.301") held = value;
    }
    // Down at the end of tick `down`, up at the end of tick `up`: held in
    // the ticks between, one held word a tick.
    EXPECT_EQ(held, std::to_string(c.up - c.down)) << "key down at tick " << c.down;
  }
}

// A page start's record holds that page's own read mark: a second play of
// the pages game in the same folder (the read marks are in its global
// save) finds every page read from the first page start on.
TEST(Twin, APageStartsRecordHoldsItsOwnReadMark) {
  TempGameDir game;
  WritePagesGame(game);
  GameCopy copy(game.path());
  const TwinPlay first = PlayGame(copy.path(), "");
  const TwinPlay second = PlayGame(copy.path(), "");
  ASSERT_EQ(second.run.status, kEndedByScript) << second.run.errors;
  std::vector<std::string> firstMarks, secondMarks;
  for (const auto& [play, marks] : {std::pair{&first, &firstMarks}, std::pair{&second, &secondMarks}}) {
    for (const DigestRecord& record : play->digest.records) {
      if (record.at != "page") continue;
      for (const auto& [field, value] : record.fields) {
        if (field == "page.read") marks->push_back(value);
      }
    }
  }
  // Pages 1 to 6 and the closing page 90: each read only once its end came.
  EXPECT_EQ(firstMarks, std::vector<std::string>(7, "0"));
  EXPECT_EQ(secondMarks, std::vector<std::string>(7, "1"));
}

// Object 0 owns an effect parameter block as every other object does: its
// parameters are in the digest beside object 1's.
TEST(Twin, ObjectZerosEffectParametersAreInTheDigest) {
  TempGameDir game;
  game.Write("Script/_system.qbs",
             ":s\n"
             "CMake 0, 5, 0, 0, 8, 8, 0, 0, 0, 10\n"
             "CMake 1, 5, 0, 0, 8, 8, 0, 0, 0, 10\n"
             "CExtDraw 0, 5\n"
             "CExtDraw 1, 5\n"
             "CExtPrm 0, 3, 77\n"
             "CExtPrm 1, 3, 88\n"
             "IPageStart 5, 0\n"
             "Wait 3\n"
             "@10 = 1\n"
             "Wait 100\n");
  const TwinPlay play = PlayGame(game.path(), "", {{"EMAKI_FRAME_CLOCK", "1"}});
  ASSERT_EQ(play.run.status, kEndedByScript) << play.run.errors;
  std::map<std::string, std::string> params;
  for (const DigestRecord& record : play.digest.records) {
    if (record.at != "page") continue;
    for (const auto& [field, value] : record.fields) {
      if (field.rfind("effparams.obj.", 0) == 0) params[field] = value;
    }
  }
  EXPECT_EQ(params["effparams.obj.0"], "0,0,0,77,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(params["effparams.obj.1"], "0,0,0,88,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
}

// Alt+Enter asks for the input quiet period, whose ticks run before the
// switch's completion message is handled: a picture loaded then onto a
// listed surface is in the next page's snapshot, as it is without the
// switch (a save made there would show it).
TEST(Twin, APictureLoadedInTheQuietPeriodAfterAltEnterIsInTheNextSnapshot) {
  TempGameDir game;
  game.Write("Graph/room.png", SolidRgbPng(8, 8, 200, 10));
  game.Write("Graph/chara.png", SolidRgbPng(8, 8, 20, 100));
  game.Write("Script/_system.qbs",
             ":s\n"
             "IFileSet 1, \"room\"\n"
             "IFileSet 2, \"chara\"\n"
             "ISurfSet 2\n"
             "IPageStart 1, 0\n"
             "LoadPic 2, \"room\"\n"
             "Wait 2\n"
             "IPageStart 2, 0\n"
             "Wait 3\n"
             "LoadPic 2, \"chara\"\n"
             "Wait 2\n"
             "IPageStart 3, 0\n"
             "Wait 2\n"
             "@10 = 1\n"
             "Wait 100\n");
  EXPECT_EQ(TwinOf(game.path(), "alt-enter@page:2"), "");
  EXPECT_EQ(TwinOf(game.path(), "alt-enter@page:2", {{"EMAKI_FRAME_CLOCK", "1"}}), "");
}

// A motion program mid-step at a page start: the restore's own pass of the
// runner puts the page it enters one pass on (and nothing further), and the
// step ends on that page where the straight play's does.
TEST(Twin, AMotionMidStepAtARestoredPageIsOnePassOn) {
  TempGameDir game;
  game.Write("Script/_system.qbs",
             ":s\n"
             "IChrSet 62\n"
             "IPageStart 1, 0\n"
             "CMake 62, 0, 0, 0, 16, 16, 100, 100, 100, 3\n"
             "AutoDBCtrl -1, 256, 3, 16, 62\n"
             "AutoDBCtrl -1, 512, 4, 0x2010, 0, 100, 40, 30, 120, 5\n"
             "AutoDBCtrl -1, 512, 5, 0x2011, 0, 1, 1, 1, 20, 0\n"
             "AutoDBCtrl 330, 768, 14, 3, 4, 5, -1, -1, -1, -1, -1, -1\n"
             "Wait 4\n"
             "IPageStart 2, 0\n"
             "Wait 14\n"
             "IPageStart 3, 0\n"
             "Wait 3\n"
             "@10 = 1\n"
             "Wait 100\n");
  for (const char* beside : {"ring@page:2", "save:1@page:2", "ring@tick:7"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside, {{"EMAKI_FRAME_CLOCK", "1"}}), "");
  }
  // Two passes on is a difference.
  const std::string slot = "3,4,5,-1,-1,-1,-1,-1,-1,1,0,14,14,14,14,14,14,0,";
  // The captured and current values after the counter, 35 words in all.
  const std::string rest = ",100,100,100,3,0,0,0,0,-1073741824,100,40,30,120,5,0,0";
  DigestRecord entered{1, 6, "page", {{"image.motion.slot.0", slot + "6" + rest}, {"image.motion.target.3", "16,62"}}};
  Digest straight;
  straight.records.push_back(
      DigestRecord{1, 5, "page", {{"image.motion.slot.0", slot + "4" + rest}, {"image.motion.target.3", "16,62"}}});
  Digest twin;
  twin.records.push_back(entered);
  const std::vector<DigestException> kept = KeptByRestore(entered);
  EXPECT_NE(CompareDigests(straight, 0, twin, 0, kept).find("image.motion.slot.0"), std::string::npos);
  twin.records[0].fields[0].second = slot + "5" + rest;
  EXPECT_EQ(CompareDigests(straight, 0, twin, 0, kept), "");
}

}  // namespace
}  // namespace emaki::test
