#include "shell/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "display/surface/surface_table.h"
#include "files/file_access.h"
#include "files/game_settings.h"
#include "services/page_cycle.h"
#include "shell/message_loop.h"
#include "shell/window_proc.h"
#include "shell_fixture.h"

namespace emaki {
namespace {

using test::ShellTest;

TEST_F(ShellTest, ExitStatusesAreDistinctInTheirLowByte) {
  const int statuses[] = {kStatusAnotherInstance, kStatusComFailed, kStatusSystemSetupFailed, kStatusWindowFailed,
                          kStatusInitGameFailed,  kStatusNormalEnd, kStatusScriptFault};
  const int lowBytes[] = {0x01, 0x10, 0x11, 0x12, 0x13, 0x20, 0x21};
  for (size_t i = 0; i < std::size(statuses); ++i) {
    EXPECT_EQ(statuses[i] & 0xFF, lowBytes[i]);
    for (size_t j = 0; j < i; ++j) EXPECT_NE(statuses[i] & 0xFF, statuses[j] & 0xFF);
  }
}

TEST_F(ShellTest, SecondCopyReturnsOneWithoutAWindow) {
  dir.Write("Script/_system.qbs", kCountingScript);
  // The first copy: another open of the lock file holding the lock.
  const int first = open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(first, 0);
  ASSERT_EQ(flock(first, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(RunGame(Options()), kStatusAnotherInstance);
  EXPECT_FALSE(platform::GameWindowExists());
  EXPECT_FALSE(Shell().mainWindow);
  close(first);
  EXPECT_EQ(StartGame(Options()), 0);
}

TEST_F(ShellTest, LockFileIsNotReachedThroughALink) {
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "linked.lock").c_str()), 0);
  EXPECT_FALSE(AcquireSingleInstance(dir / "linked.lock"));
  EXPECT_TRUE(AcquireSingleInstance(dir / "plain.lock"));
}

TEST_F(ShellTest, DefaultLockIsPerUserInTheRuntimeDirectory) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  const std::string runtime = DefaultInstanceLockPath(dir.path());
  EXPECT_EQ(runtime.rfind("/run/user/1234/TARNVEL_GAMES_CLASS-", 0), 0u) << runtime;
  EXPECT_EQ(runtime.size(), std::string("/run/user/1234/TARNVEL_GAMES_CLASS-").size() + 16 + 5) << runtime;
  EXPECT_EQ(runtime.substr(runtime.size() - 5), ".lock");
  unsetenv("XDG_RUNTIME_DIR");
  const std::string temp = DefaultInstanceLockPath(dir.path());
  EXPECT_NE(temp.find("TARNVEL_GAMES_CLASS-"), std::string::npos);
  EXPECT_NE(temp.find("-" + std::to_string(getuid()) + ".lock"), std::string::npos) << temp;
  if (saved) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

// The lock is the game folder's: every way of naming one folder finds the
// same lock, another folder another one.
TEST_F(ShellTest, DefaultLockIsKeyedToTheGameFoldersRealPath) {
  const std::string game = dir / "game";
  std::filesystem::create_directories(game + "/Script");
  std::filesystem::create_directories(dir / "other");
  std::filesystem::create_symlink(game, dir / "link");
  const std::string lock = DefaultInstanceLockPath(game);
  for (const std::string& spelling : {game + "/", game + "/Script/..", dir / "link", dir / "link/", dir / "./game"})
    EXPECT_EQ(DefaultInstanceLockPath(spelling), lock) << spelling;
  EXPECT_NE(DefaultInstanceLockPath(dir / "other"), lock);
  EXPECT_NE(DefaultInstanceLockPath(dir / "missing"), lock);
  // Held for one folder, the lock of another folder is free.
  ASSERT_TRUE(AcquireSingleInstance(dir / "a.lock"));
  const int other = open((dir / "b.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(other, 0);
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

TEST_F(ShellTest, NoStartScriptEndsWithInitGameFailed) {
  const int status = StartGame(Options());
  EXPECT_EQ(status, kStatusInitGameFailed);
  EXPECT_EQ(status & 0xFF, 0x13);
  EXPECT_FALSE(Shell().mainWindow);
  EXPECT_FALSE(platform::GameWindowExists());
  // The lock went with the common exit: a next start may run.
  EXPECT_TRUE(AcquireSingleInstance(dir / "instance.lock"));
}

TEST_F(ShellTest, StartsWithLooseFilesWhenNoPackExists) {
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(ProgramDirectory(), dir.path());
  EXPECT_TRUE(Shell().mainWindow);
  EXPECT_TRUE(platform::GameWindowVisible());
  EXPECT_EQ(Shell().appRunning, 1);
  EXPECT_EQ(Shell().closeSequencePending, 1);
  EXPECT_NE(SurfaceSlot(kWorkSurfaceSlot), nullptr);
  EXPECT_EQ(SurfaceSlot(kWorkSurfaceSlot)->width, 800);
  EXPECT_EQ(SurfaceSlot(kWorkSurfaceSlot)->height, 600);
  EXPECT_EQ(GetCursorPos().x, 400);
  EXPECT_EQ(GetCursorPos().y, 300);
  EXPECT_EQ(Shell().osVersionCode, 0x30501);
}

// A started game's scripts reach the scene and message text commands, and
// message text reaches the composition and the global flags.
TEST_F(ShellTest, StartBindsTheSceneAndTextCommands) {
  ASSERT_EQ(Start(), 0);
  for (const char* name : {"CMake", "LoadPic", "CShow", "TSet", "FontCtrl", "\\ColF(", "\\R(", "\\Name(", "\\p"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount && row < 0; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
  }
  EXPECT_NE(SceneHooksTable().firstWaitingMark, nullptr);
  EXPECT_NE(MessageHooksTable().requestFullRedraw, nullptr);
  EXPECT_NE(MessageHooksTable().testGlobalFlag, nullptr);
  EXPECT_NE(MessageHooksTable().loadPicture, nullptr);
}

// The save rows are bound, the page start records the snapshot and the
// runner carries out load requests.
TEST_F(ShellTest, StartWiresTheSavesAndTheSnapshot) {
  ASSERT_EQ(Start(), 0);
  for (const char* name : {"ISurfSet", "IChrSet", "IMPlay", "IMStop", "IFNameSet", "ISaveGbl", "ILoadGbl", "ISave",
                           "ILoad", "ILoadCall", "IFileChk", "ILoadReg", "IChgSaveReg", "IQSaveCtrl", "ScrSnap"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount && row < 0; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  EXPECT_NE(PageCycleHooksTable().recordSnapshot, nullptr);
  EXPECT_NE(PageCycleHooksTable().fillSurfaceIds, nullptr);
  EXPECT_NE(ScriptHostHooksTable().loadRequestedSave, nullptr);
  EXPECT_NE(PageSnapshotHooksTable().saveMotion, nullptr);
  EXPECT_NE(PageSnapshotHooksTable().finishMotion, nullptr);
}

TEST_F(ShellTest, ApplicationInfoStartValues) {
  ASSERT_EQ(Start(), 0);
  struct TextCase {
    int key;
    std::string value;
  };
  const TextCase texts[] = {
      {0, kBuiltInTitle},
      {256, "%s Ver.%d.%02d"},
      {257, kBuiltInTitle},
      {512, ""},
      {513, ""},
      {1280, "%s"},
      {1281, kCopyrightText},
      {1536, "%s"},
      {1537, kHomePageAddress},
      {1792, ""},
      {4096, ""},
  };
  for (const TextCase& c : texts) EXPECT_EQ(GetAppInfoText(c.key), c.value) << c.key;
  const int ints[][2] = {{258, 1}, {259, 0}, {514, 0}, {515, 0}};
  for (const auto& c : ints) EXPECT_EQ(GetAppInfoInt(c[0]), c[1]) << c[0];
  EXPECT_EQ(Shell().screenWidth, 800);
  EXPECT_EQ(Shell().screenHeight, 600);
  // "ソラミナ２　体験版" as the window shows it.
  EXPECT_EQ(platform::GameWindowCaption(),
            "\xE3\x82\xBD\xE3\x83\xA9\xE3\x83\x9F\xE3\x83\x8A\xEF\xBC\x92\xE3\x80\x80"
            "\xE4\xBD\x93\xE9\xA8\x93\xE7\x89\x88");
}

TEST_F(ShellTest, SettingsDefaultsAndWhatTheEngineTakesFromThem) {
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(TestGlobalFlag(11), 1);
  EXPECT_EQ(GetGlobalValue(31), 0);
  EXPECT_EQ(GetGlobalValue(32), 1);
  EXPECT_EQ(GetRegister(9), 1);
  EXPECT_EQ(GetRegister(8), 0);
  EXPECT_EQ(GetRegister(11), 0);
  EXPECT_EQ(Shell().fullScreenFlag, 0);
}

TEST_F(ShellTest, FlagTwentyOneStartsInFullScreenAndClosingKeepsIt) {
  // What the global save would have held.
  SetGlobalFlag(21);
  ASSERT_EQ(Start(), 0);
  EXPECT_EQ(Shell().fullScreenFlag, 1);
  EXPECT_TRUE(DisplayFlags() & kDisplayFullScreen);
  EXPECT_TRUE(platform::GameWindowFullScreen());
  DestroyMainWindow();
  EXPECT_EQ(Shell().fullScreenFlag, 0);
  EXPECT_EQ(TestGlobalFlag(21), 1);
}

// A 640 x 480 desktop cannot show the window: the game starts in full
// screen, which flag 21 shows while the game runs (a settings screen reads
// it) and a read of the global save leaves set; the file keeps the
// player's own choice. Each Alt+Enter is the player's: after one the game
// is in a window, after two in a full screen the player chose.
TEST_F(ShellTest, SmallScreenFullScreenShowsInFlagTwentyOneButIsStoredOnlyAsChosen) {
  struct Case {
    int altEnters;
    int running;  // flag 21 and the mode before the close
    int stored;   // flag 21 in the global save after it
  };
  for (const Case c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{2, 1, 1}}) {
    SCOPED_TRACE(c.altEnters);
    test::ResetEverything();
    std::vector<std::filesystem::path> saves;
    for (const auto& file : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (file.path().filename() == "KZ7V_gbl.dat") saves.push_back(file.path());
    }
    for (const auto& save : saves) std::filesystem::remove(save);
    platform::SetNullDesktopMode({640, 480, 60, 32});
    ASSERT_EQ(Start(":start\nILoadGbl\n:s\nWait 1\nJump \"s\"\n"), 0);
    EXPECT_EQ(Shell().fullScreenFlag, 1);
    EXPECT_EQ(TestGlobalFlag(21), 1);
    for (int turn = 0; turn < 10000 && !GlobalSaveEnabled(); ++turn) {
      RunLoopTurn();
      platform::AdvanceManualClock(1);
    }
    ASSERT_EQ(GlobalSaveEnabled(), 1);
    // A write while the forced full screen stands, and a read over it.
    SetGlobalValue(100, 5);
    ReadGlobalSave();
    EXPECT_EQ(TestGlobalFlag(21), 1);
    for (int n = 0; n < c.altEnters; ++n) {
      GameWindowProc({WindowMessage::kSysKeyDown, kSysKeyReturn});
      for (int turn = 0; turn < 10000 && Shell().modeSwitching; ++turn) {
        RunLoopTurn();
        platform::AdvanceManualClock(1);
      }
      ASSERT_EQ(Shell().modeSwitching, 0);
    }
    EXPECT_EQ(Shell().fullScreenFlag, c.running);
    EXPECT_EQ(TestGlobalFlag(21), c.running);
    DestroyMainWindow();
    ResetGlobalSave();
    ASSERT_EQ(ReadGlobalSave(), 1);
    EXPECT_EQ(GetGlobalValue(100), 5);
    EXPECT_EQ(TestGlobalFlag(21), c.stored);
    UnmountAllPacks();
    ReleaseSingleInstance();
  }
}

TEST_F(ShellTest, MessageLoopEndsNormallyWhenTheScriptAsks) {
  // About a second and a half of game time: the quiet period, then the wait.
  ASSERT_EQ(Start(":s\nWait 90\n@10 = 1\nWait 100\n"), 0);
  int turns = 0;
  // The manual clock moves only when told: 1 ms a turn.
  while (RunLoopTurn() && turns < 10000) {
    platform::AdvanceManualClock(1);
    ++turns;
  }
  EXPECT_LT(turns, 10000);
  const int status = CommonExit(kStatusNormalEnd);
  EXPECT_EQ(status & 0xFF, 0x20);
  EXPECT_FALSE(platform::GameWindowExists());
  EXPECT_EQ(Shell().closeSequencePending, 0);
  EXPECT_EQ(GetRegister(10), 1);
}

}  // namespace
}  // namespace emaki
