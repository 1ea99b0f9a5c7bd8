// Twin pairs of games that once played differently after a load, a rewind,
// a display re-creation, a sound device that went away or an edit: each
// straight play and its twin must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "twin/twin_driver.h"
#include "twin/twin_games.h"

namespace emaki::test {
namespace {

// A grant made at the title for loads queued later: a load or a rewind
// before the queue does not take it away, so the picture queued after the
// loaded page still comes in (SChk 1).
std::string GrantAheadScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"p7\"\n"
         "SAsyncCtrl 1, 10\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "Wait 3\n"
         "IPageEnd 0, 0\n"
         "If @100 < 3, \"page\"\n"
         "LoadPic 7, \"p7\", 0x10000\n"
         "@51 = 0\n"
         ":w\n"
         "SChk 50, 7\n"
         "If @50, \"in\"\n"
         "Wait 1\n"
         "@51 = @51 + 1\n"
         "If @51 < 600, \"w\"\n"
         ":in\n"
         "@51 = 0\n"  // how long it took is the disk's, not the game's
         "IPageStart 10, 0\n"
         "Wait 1\n"
         "IPageEnd 0, 0\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, AGrantMadeAheadOfTheQueueOutlivesALoadAndARewind) {
  TempGameDir game;
  game.Write("Graph/p7.png", SolidRgbPng(8, 8, 70));
  game.Write("Script/_system.qbs", GrantAheadScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"save:2@page:2", "ring@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// A picture with a name longer than a surface's stamp, its mode word set:
// a display re-created keeps the name, the whole name and the mode, so SChk
// with the file still answers 1 on the pages after.
std::string NamedPictureScript() {
  return ":s\n"
         "ILoadGbl\n"
         "LoadPic 5, \"chars\\heroine_smiling_wide_long_name\"\n"
         "SMode 5, 0x30, 1\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "SChk 60, 5, \"chars\\heroine_smiling_wide_long_name\"\n"
         "SMode 5, 61, -1\n"
         "Wait 3\n"
         "IPageEnd 0, 0\n"
         "If @100 < 4, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, ADisplayReCreatedKeepsEachPicturesNamesAndMode) {
  TempGameDir game;
  game.Write("Graph/chars/heroine_smiling_wide_long_name.png", SolidRgbPng(8, 8, 150));
  game.Write("Script/_system.qbs", NamedPictureScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"alt-enter@page:2", "fullscreen@page:2", "display-lost@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// A picture registered with its folder: a save and a load bring it back.
std::string FolderPictureScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"chapter01\\sub\"\n"
         "ISurfSet 5\n"
         "LoadPic 5, \"chapter01\\sub\"\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "SChk 60, 5\n"
         "Wait 3\n"
         "IPageEnd 0, 0\n"
         "If @100 < 4, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, APictureRegisteredWithItsFolderComesBackWithALoad) {
  TempGameDir game;
  game.Write("Graph/chapter01/sub.png", SolidRgbPng(8, 8, 90, 90));
  game.Write("Script/_system.qbs", FolderPictureScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"save:4@page:2", "ring@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
}

// Every page puts the first picture's surface on the snapshot list again,
// as a maker may who names on each page what it shows; page 81 shows a
// second picture. The repeats take no room, so the second surface is on
// the list too and a rewind brings both back. (A load in a new process has
// the lists its start-up set, without the second.)
std::string SurfaceListedOnEachPageScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"p5\"\n"
         "IFileSet 2, \"p6\"\n"
         "ISurfSet 5\n"
         "LoadPic 5, \"p5\"\n"
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "ISurfSet 5\n"
         "If @100 != 81, \"shown\"\n"
         "ISurfSet 6\n"
         "LoadPic 6, \"p6\"\n"
         ":shown\n"
         "SChk 60, 6, \"p6\"\n"
         "Wait 1\n"
         "IPageEnd 0, 0\n"
         "If @100 < 84, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, ASurfaceListedOnEveryPageTakesNoRoomFromTheNext) {
  TempGameDir game;
  game.Write("Graph/p5.png", SolidRgbPng(8, 8, 40, 90));
  game.Write("Graph/p6.png", SolidRgbPng(8, 8, 90, 40));
  game.Write("Script/_system.qbs", SurfaceListedOnEachPageScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  EXPECT_EQ(TwinOf(game.path(), "ring@page:83"), "");
}

// Each page plays a short sound and waits for its end (its position back
// at 0), for at most 900 ticks; a wait that never ended counts in @62.
std::string SoundEndScript() {
  return ":s\n"
         "ILoadGbl\n"
         "@100 = 0\n"
         "Wait 80\n"  // past the start's burst of ticks, so the sound has begun after the wait below
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "PcmPlay 3, \"beep\", -1, -1, 100, 100\n"
         "Wait 10\n"
         "@61 = 0\n"
         ":w\n"
         "PcmGetPos 3, 60\n"
         "If @60 < 1, \"ended\"\n"
         "Wait 1\n"
         "@61 = @61 + 1\n"
         "If @61 < 900, \"w\"\n"
         "@62 = @62 + 1\n"
         ":ended\n"
         "@60 = 0\n"  // the position and the ticks it took follow the clock
         "@61 = 0\n"
         "IPageEnd 0, 0\n"
         "If @100 < 4, \"page\"\n"
         "IPageStart 10, 0\n"
         "Wait 1\n"
         "IPageEnd 0, 0\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, ASoundsEndComesWithoutASoundDevice) {
  TempGameDir game;
  game.Write("Sound/beep.wav", SquareWave(300));
  game.Write("Script/_system.qbs", SoundEndScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  for (const char* beside : {"sound-lost@page:2", "sound-gone@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside), "");
  }
  // No device at start: a driver that is not there.
  SCOPED_TRACE("no sound device at start");
  EXPECT_EQ(TwinOf(game.path(), "", {{"SDL_AUDIODRIVER", "emaki-no-such-driver"}}), "");
}

// A picture on the snapshot list comes in through the background queue
// before the first page. A restore loads it again directly: it carries
// the same name either way, and SChk with the file answers 1 on every
// page.
std::string QueuedListedPictureScript() {
  return ":s\n"
         "ILoadGbl\n"
         "IFileSet 1, \"q1.png\"\n"
         "ISurfSet 5\n"
         "LoadPic 5, \"q1\", 0x10000\n"
         "SAsyncCtrl 1, -1\n"
         "@51 = 0\n"
         ":w\n"
         "SChk 50, 5\n"
         "If @50, \"in\"\n"
         "Wait 1\n"
         "@51 = @51 + 1\n"
         "If @51 < 600, \"w\"\n"
         ":in\n"
         "@51 = 0\n"  // how long it took is the disk's, not the game's
         "@100 = 0\n"
         ":page\n"
         "@100 = @100 + 1\n"
         "IPageStart @100, 0\n"
         "SChk 60, 5, \"q1\"\n"
         "SChk 61, 5, \"Graph\\q1.png\"\n"
         "Wait 3\n"
         "IPageEnd 0, 0\n"
         "If @100 < 4, \"page\"\n"
         "@10 = 1\n"
         "Wait 100\n";
}

TEST(MendedTwins, AQueuedPictureKeepsItsNameThroughALoadAndARewind) {
  TempGameDir game;
  game.Write("Graph/q1.png", SolidRgbPng(8, 8, 30, 160));
  game.Write("Script/_system.qbs", QueuedListedPictureScript());
  EXPECT_EQ(StraightTwinOf(game.path()), "");
  {
    // SChk with the name as queued and with the file: 1 on the last page.
    GameCopy copy(game.path());
    const TwinPlay straight = PlayGame(copy.path(), "");
    ASSERT_FALSE(straight.digest.records.empty()) << straight.run.errors;
    const auto& last = straight.digest.records.back().fields;
    for (const char* field : {"reg.60", "reg.61"}) {
      SCOPED_TRACE(field);
      const auto it = std::find_if(last.begin(), last.end(), [&](const auto& f) { return f.first == field; });
      ASSERT_NE(it, last.end());
      EXPECT_EQ(it->second, "1");
    }
  }
  // A restore rebuilds the surface by a direct load, so the slot holds no
  // queued load any more: SAsyncCtrl 2 answers 0 for it after a restore.
  const std::vector<DigestException> directAfterRestore = {
      {"loader.5", "a restore loads the page's pictures directly, none through the queue", false, true}};
  for (const char* beside : {"save:3@page:2", "ring@page:2"}) {
    SCOPED_TRACE(beside);
    EXPECT_EQ(TwinOf(game.path(), beside, {}, directAfterRestore), "");
  }
}

// The pages lie in a label called from after them; the edit writes the
// Call twice, so the saved return point could follow either and cannot be
// told for certain.
std::string CalledPagesScript(bool edited) {
  return std::string(
             ":s\n"
             "ILoadGbl\n"
             "Jump \"main\"\n"
             ":sub\n"
             "@100 = @100 + 1\n"
             "IPageStart @100, 0\n"
             "Wait 3\n"
             "IPageEnd 0, 0\n"
             "If @100 < 4, \"sub\"\n"
             "Return\n"
             ":main\n"
             "@100 = 0\n") +
         (edited ? "Call \"sub\"\n" : "") +
         "Call \"sub\"\n"
         "@302 = 7\n"
         "IPageStart 50, 0\n"
         "Wait 1\n"
         "IPageEnd 0, 0\n"
         "@10 = 1\n"
         "Wait 100\n";
}

// A save from before an edit that leaves a saved return point ambiguous is
// refused as stale: the second process plays on as the edited game played
// straight.
TEST(MendedTwins, ASaveWhoseReturnPointAnEditMadeAmbiguousIsRefused) {
  TempGameDir original;
  original.Write("Script/_system.qbs", CalledPagesScript(false));
  TempGameDir edited;
  edited.Write("Script/_system.qbs", CalledPagesScript(true));
  GameCopy straightCopy(edited.path());
  const TwinPlay straight = PlayGame(straightCopy.path(), "");
  ASSERT_EQ(straight.run.status, kEndedByScript) << straight.run.errors;
  GameCopy twinCopy(original.path());
  const TwinPlay saved = PlayGame(twinCopy.path(), "save:1@page:3");
  ASSERT_FALSE(saved.digest.beside.empty()) << saved.run.errors;
  std::filesystem::copy_file(edited / "Script/_system.qbs", twinCopy.path() + "/Script/_system.qbs",
                             std::filesystem::copy_options::overwrite_existing);
  const TwinPlay loaded = PlayGame(twinCopy.path(), "load:1@page:1");
  EXPECT_EQ(loaded.run.status, straight.run.status) << loaded.run.errors;
  // The first process read the pages before it saved; read marks live in
  // the global save, which a refused slot leaves as it is.
  const std::vector<DigestException> readBefore = {
      {"page.read", "read by the play that saved, kept in the global save"}};
  EXPECT_EQ(CompareDigests(straight.digest, 0, loaded.digest, 0, readBefore), "");
  EXPECT_NE(loaded.run.errors.find("refused: the script _system.qbs changed since the save"), std::string::npos)
      << loaded.run.errors;
}

}  // namespace
}  // namespace emaki::test
