// The real program's temporary copies of packed movies outlive a game that
// is killed; the next start sweeps them, and only them: the folder of a
// game still running, a link named like ours and a folder of another name
// stay as they are.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "program_run.h"
#include "support/damaged_movies.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

namespace fs = std::filesystem;

// 0x20: the end the script asks for with register 10, and the close's.
constexpr int kEnded = 32;

// A packed movie played in a loop from a temporary copy (flags 0x20001),
// until the game is closed.
bool WriteMovieGame(const TempGameDir& game, const std::vector<uint8_t>& movie) {
  PackWriter packed("Movie\\");
  packed.Add("loop.mpg", movie);
  return packed.WriteTo(game.path() + "/KZ7V_Grp.fpk") &&
         game.Write("Script/_system.qbs",
                    ":s\nMovieS 0, 0, \"loop\", 0, 0, 0, -1, -1, 0x20001, 1\n:idle\nWait 1\nJump \"idle\"\n");
}

pid_t Start(const std::string& game, const std::string& temp) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_RUNTIME_DIR", game.c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  unsetenv("EMAKI_LOG");
  alarm(120);
  const std::string program = Program();
  execl(program.c_str(), program.c_str(), game.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// The files in each folder of `temp` whose name begins "emaki-movie-<pid>-".
std::vector<fs::path> CopiesOf(const std::string& temp, pid_t pid) {
  std::vector<fs::path> copies;
  const std::string prefix = "emaki-movie-" + std::to_string(pid) + "-";
  for (const fs::directory_entry& entry : fs::directory_iterator(temp)) {
    if (!entry.path().filename().string().starts_with(prefix) || !entry.is_directory()) continue;
    for (const fs::directory_entry& file : fs::directory_iterator(entry.path())) copies.push_back(file.path());
  }
  return copies;
}

// Waits up to a minute for the game's copy; empty when none came.
std::vector<fs::path> WaitForCopy(const std::string& temp, pid_t pid) {
  for (int i = 0; i < 600; ++i) {
    std::vector<fs::path> copies = CopiesOf(temp, pid);
    if (!copies.empty()) return copies;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// A process number no process can have.
long PastTheLastProcessNumber() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  long max = 4194304;
  in >> max;
  return max + 1;
}

TEST(MovieCopiesProgram, AKilledGamesCopyIsSweptByTheNextStartAndNothingElse) {
  const std::vector<uint8_t> movie = SmallMovie(160, 120);
  if (movie.empty()) GTEST_SKIP() << "no ffmpeg to make the movie with";
  const TempGameDir temp;
  const TempGameDir killed, running, next;
  ASSERT_TRUE(WriteMovieGame(killed, movie));
  ASSERT_TRUE(WriteMovieGame(running, movie));
  ASSERT_TRUE(next.Write("Script/_system.qbs", ":s\nWait 2\n@10 = 1\nWait 100\n"));

  // Not ours to remove: a link named as our folder is, to a folder with a
  // file; a folder of a process that cannot be, under another name; and
  // a folder of our name for a process that cannot be, which is ours.
  const TempGameDir elsewhere;
  ASSERT_TRUE(elsewhere.Write("KZ7V1.mpg", std::string("not a copy of ours")));
  const std::string dead = std::to_string(PastTheLastProcessNumber());
  const fs::path link = temp.path() + "/emaki-movie-" + dead + "-Ab12Cd";
  fs::create_directory_symlink(elsewhere.path(), link);
  ASSERT_TRUE(temp.Write("emaki-other-" + dead + "-Ab12Cd/KZ7V1.mpg", std::string("another program's")));
  ASSERT_TRUE(temp.Write("emaki-movie-" + dead + "-Zz9yX8/KZ7V1.mpg", std::string("an abandoned copy")));

  const pid_t first = Start(killed.path(), temp.path());
  const std::vector<fs::path> firstCopies = WaitForCopy(temp.path(), first);
  ASSERT_EQ(firstCopies.size(), 1u) << "the first game made no copy";
  EXPECT_EQ(fs::file_size(firstCopies[0]), movie.size());
  EXPECT_FALSE(fs::exists(temp.path() + "/emaki-movie-" + dead + "-Zz9yX8")) << "swept by the first start";

  // A second game starts while the first plays: the first's copy stays.
  const pid_t second = Start(running.path(), temp.path());
  const std::vector<fs::path> secondCopies = WaitForCopy(temp.path(), second);
  ASSERT_EQ(secondCopies.size(), 1u) << "the second game made no copy";
  EXPECT_TRUE(fs::exists(firstCopies[0])) << "a live game's copy was removed";

  ASSERT_EQ(kill(first, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(fs::exists(firstCopies[0])) << "the killed game's copy is left";

  const ProgramRun run = RunProgram(next.path(), {{"TMPDIR", temp.path().c_str()}});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_FALSE(fs::exists(firstCopies[0])) << "the killed game's copy is still there";
  EXPECT_FALSE(fs::exists(firstCopies[0].parent_path())) << "the killed game's folder is still there";
  EXPECT_TRUE(fs::exists(secondCopies[0])) << "the running game's copy was removed";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(elsewhere.path() + "/KZ7V1.mpg")) << "the link was followed";
  EXPECT_TRUE(fs::exists(temp.path() + "/emaki-other-" + dead + "-Ab12Cd/KZ7V1.mpg"));

  // The running game closed ends as a close does and takes its copy along.
  ASSERT_EQ(kill(second, SIGTERM), 0);
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kEnded) << status;
  EXPECT_FALSE(fs::exists(secondCopies[0].parent_path()));
}

}  // namespace
}  // namespace emaki::test
