// The real program on game folders made to hurt it: files whose headers
// claim gigabytes, named pipes where packs and pictures should be, a script
// that never waits, and links that lead out of the folder. Each game must
// reach its normal end (or its close) without a hang, within a memory limit,
// and without writing outside its folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/sound_fixtures.h"
#include "gtest/gtest.h"
#include "support/hostile_fixtures.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The end the script asks for with register 10: the close's status too.
constexpr int kStatusClosed = 32;
constexpr uint64_t kMemoryLimitBytes = uint64_t{1} << 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct Child {
  pid_t pid = -1;
};

// Starts the program on `dir` with a 1 GiB memory limit: an address-space
// limit (ulimit -v), or under AddressSanitizer, whose shadow memory needs
// more address space than that, its own limit on one allocation (an
// allocation over it ends the program, as running out of memory would).
Child Start(const std::string& dir) {
  Child run;
  run.pid = fork();
  if (run.pid != 0) return run;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  if (kAddressSanitizer) {
    setenv("ASAN_OPTIONS", "max_allocation_size_mb=1024:hard_rss_limit_mb=2048:detect_leaks=0", 1);
  } else {
    const rlimit limit{kMemoryLimitBytes, kMemoryLimitBytes};
    setrlimit(RLIMIT_AS, &limit);
  }
  execl(EMAKI_PROGRAM_PATH, EMAKI_PROGRAM_PATH, dir.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The exit status, or -1 when the program did not end within `limit` (it
// is then killed), or -2 when it died of a signal.
int WaitFor(const Child& run, std::chrono::milliseconds limit, std::chrono::milliseconds* took = nullptr) {
  const auto start = Clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(run.pid, &status, WNOHANG);
    if (done == run.pid) {
      if (took) *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    if (Clock::now() - start > limit) {
      kill(run.pid, SIGKILL);
      waitpid(run.pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int RunToEnd(const std::string& dir) { return WaitFor(Start(dir), std::chrono::seconds(120)); }

void WriteScript(const test::TempGameDir& game, const std::string& script) {
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
}

void MakeFifo(const test::TempGameDir& game, const std::string& relative) {
  fs::create_directories(fs::path(game / relative).parent_path());
  ASSERT_EQ(mkfifo((game / relative).c_str(), 0600), 0) << relative;
}

// Ends normally after the loads; register 10 asks for the end.
const std::string kEndScript = "@10 = 1\nWait 100\n";

TEST(HostileGame, FilesClaimingGigabytesFailToLoadAndTheGameGoesOn) {
  test::TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/bomb.fbx", test::FbxSizeBomb()));
  ASSERT_TRUE(game.Write("Graph/huge.png", test::PngSizeBomb(23170, 23170)));
  // 3 GB of nothing, sparse on disk: a "picture" that may not be read whole.
  {
    const int fd = open((game / "Graph/sparse.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
    close(fd);
  }
  // Mono, so that the claimed 2^31 - 1 samples still fit a 32-bit size; four
  // seconds, so that the claim is not also the first page of sound.
  ASSERT_TRUE(game.Write("Sound/bomb.ogg", test::WithLastGranule(test::EncodeOgg(1, 44100, 176400), 0x7FFFFFFF)));
  test::PngLayout good;
  good.rows = {{10, 20, 30}};
  ASSERT_TRUE(game.Write("Graph/good.png", test::WritePng(good)));
  WriteScript(game,
              ":s\nLoadPic 1, \"bomb.fbx\"\nLoadPic 2, \"huge\"\nLoadPic 3, \"sparse\"\n"
              "PcmPlay 5, \"bomb\", 0, -1, 60, 60\nPcmPlay 6, \"bomb\", 0, -1, 60, 60\n"
              "PcmPlay 7, \"bomb\", 0, -1, 60, 60\nLoadPic 4, \"good\"\nWait 3\n" +
                  kEndScript);
  EXPECT_EQ(RunToEnd(game.path()), kStatusClosed);
}

TEST(HostileGame, NamedPipesAsPackAndPictureAreSkipped) {
  test::TempGameDir game;
  MakeFifo(game, "KZ7V_Grp.fpk");
  MakeFifo(game, "Graph/f.png");
  WriteScript(game, ":s\nLoadPic 1, \"f\"\nLoadPic 2, \"f.png\"\n" + kEndScript);
  EXPECT_EQ(RunToEnd(game.path()), kStatusClosed);
}

TEST(HostileGame, ScriptThatNeverWaitsEndsOnSigtermAsACloseWould) {
  test::TempGameDir game;
  WriteScript(game, ":a\nJump \"a\"\n");
  const Child run = Start(game.path());
  // The compiled start script appears just before the script runs.
  const auto start = Clock::now();
  while (!fs::exists(game / "ScrBin/_system.qbx") && Clock::now() - start < std::chrono::seconds(60)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(kill(run.pid, SIGTERM), 0);
  // Within seconds even on a loaded machine; a script the close could not
  // reach would run until the limit.
  std::chrono::milliseconds took{0};
  EXPECT_EQ(WaitFor(run, std::chrono::seconds(10), &took), kStatusClosed);
  EXPECT_LT(took.count(), 5000);
}

TEST(HostileGame, LinksOutOfTheFolderAreNotFollowed) {
  test::TempGameDir outside;
  test::TempGameDir game;
  ASSERT_TRUE(outside.Write("secret.txt", std::string("outside")));
  fs::create_directory(outside / "bin");
  fs::create_directory_symlink(outside / "bin", game / "ScrBin");
  fs::create_directories(game / "Dat");
  fs::create_symlink(outside / "secret.txt", game / "Dat/secret.txt");
  fs::create_symlink("/etc/hostname", game / "Dat/host.txt");
  WriteScript(game, ":s\nRegLoad 100, 0, \"secret.txt\"\nRegLoad 101, 0, \"host.txt\"\n" + kEndScript);
  EXPECT_EQ(RunToEnd(game.path()), kStatusClosed);
  // The compiled script was not written through the link.
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(outside / "bin")) written.push_back(entry.path().string());
  EXPECT_TRUE(written.empty()) << written.front();
}

}  // namespace
}  // namespace emaki
