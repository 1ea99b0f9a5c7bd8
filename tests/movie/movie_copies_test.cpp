// The folders of movie copies: named with the owner's process id, and
// swept at start-up only where that process is gone, the folder is a real
// one of ours and its name has our form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie/movie_temp_files.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

namespace fs = std::filesystem;

// A process number no process can have.
std::string DeadProcess() {
  std::ifstream in("/proc/sys/kernel/pid_max");
  long max = 4194304;
  in >> max;
  return std::to_string(max + 1);
}

class MovieCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    saved_ = old ? old : "";
    hadTmpdir_ = old != nullptr;
    setenv("TMPDIR", temp_.path().c_str(), 1);
  }
  void TearDown() override {
    DeleteAllTempMovieFiles();
    if (hadTmpdir_) {
      setenv("TMPDIR", saved_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  fs::path In(const std::string& name) const { return fs::path(temp_.path()) / name; }
  void Folder(const std::string& name) const {
    fs::create_directory(In(name));
    std::ofstream(In(name) / "KZ7V1.mpg") << "a copy";
  }

  test::TempGameDir temp_;
  std::string saved_;
  bool hadTmpdir_ = false;
};

TEST_F(MovieCopies, TheFolderCarriesTheProcessIdAndAStartKeepsItWhileItLives) {
  const std::vector<uint8_t> data = {1, 2, 3};
  const auto copy = CopyToTempMovieFile(data, ".mpg");
  ASSERT_TRUE(copy.has_value());
  const std::string folder = fs::path(TempMovieDirectory()).filename().string();
  const std::string prefix = "emaki-movie-" + std::to_string(getpid()) + "-";
  ASSERT_TRUE(folder.starts_with(prefix)) << folder;
  EXPECT_EQ(folder.size(), prefix.size() + 6) << folder;
  EXPECT_EQ(RemoveAbandonedMovieCopies(), 0);
  EXPECT_TRUE(fs::exists(*copy));
}

TEST_F(MovieCopies, OnlyOurFoldersOfProcessesGoneAreSwept) {
  const std::string dead = DeadProcess();
  const std::string live = std::to_string(getppid());
  struct Case {
    std::string name;
    bool swept;
  };
  const Case cases[] = {
      {"emaki-movie-" + dead + "-Ab12Cd", true},
      {"emaki-movie-" + dead + "-zzzzzz", true},
      {"emaki-movie-" + live + "-Ab12Cd", false},  // its process lives
      {"emaki-movie-" + dead + "-Ab12C", false},   // five letters: not mkdtemp's
      {"emaki-movie-" + dead + "-Ab.2Cd", false},  // not one of its letters
      {"emaki-movie--Ab12Cd", false},              // no process id
      {"emaki-movie-1x2-Ab12Cd", false},           // not a number
      {"emaki-movie-Ab12Cd", false},               // the old form, owner unknown
      {"emaki-movie-99999999999-Ab12Cd", false},   // past any process id
      {"emaki-other-" + dead + "-Ab12Cd", false},  // another program's
  };
  for (const Case& c : cases) Folder(c.name);
  // Named like ours but not a folder of ours: a file, and a link to a
  // folder, which is not followed.
  std::ofstream(In("emaki-movie-" + dead + "-File01")) << "a file";
  const test::TempGameDir elsewhere;
  std::ofstream(fs::path(elsewhere.path()) / "KZ7V1.mpg") << "not ours";
  fs::create_directory_symlink(elsewhere.path(), In("emaki-movie-" + dead + "-Link01"));
  // A link inside an abandoned folder goes, what it points at stays.
  fs::create_symlink(fs::path(elsewhere.path()) / "KZ7V1.mpg", In("emaki-movie-" + dead + "-Ab12Cd") / "KZ7V2.mpg");

  // Another user's folder of our name (made where root can give it away).
  const fs::path foreign = In("emaki-movie-" + dead + "-Other1");
  Folder(foreign.filename().string());
  const bool gaveAway = geteuid() == 0 && chown(foreign.c_str(), 65534, 65534) == 0;
  if (!gaveAway) fs::remove_all(foreign);

  EXPECT_EQ(RemoveAbandonedMovieCopies(), 2);
  if (gaveAway) {
    EXPECT_TRUE(fs::exists(foreign / "KZ7V1.mpg")) << "another user's folder was swept";
  }
  for (const Case& c : cases) EXPECT_EQ(fs::exists(In(c.name)), !c.swept) << c.name;
  EXPECT_TRUE(fs::is_regular_file(In("emaki-movie-" + dead + "-File01")));
  EXPECT_TRUE(fs::is_symlink(In("emaki-movie-" + dead + "-Link01")));
  EXPECT_TRUE(fs::exists(fs::path(elsewhere.path()) / "KZ7V1.mpg"));

  // A folder inside one is not ours to empty: the folder stays.
  const std::string nested = "emaki-movie-" + dead + "-Nest01";
  Folder(nested);
  fs::create_directory(In(nested) / "inner");
  EXPECT_EQ(RemoveAbandonedMovieCopies(), 0);
  EXPECT_TRUE(fs::exists(In(nested) / "inner"));
}

}  // namespace
}  // namespace emaki
