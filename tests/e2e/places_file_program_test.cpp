// The file beside each slot that identifies the places its page resumes at:
// one that cannot be written (a full disk at the wrong moment) is said
// with its slot, and one larger than any such file can be is said and not
// read. Each through the real program.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Saves slot 1 on its page, or, with a slot there, reads it three times (a
// slot screen opening) and loads it: global value 6 is the slot's month,
// 7 is 5 once the load resumed the page.
constexpr char kSystem[] =
    ":start\n"
    "ILoadGbl\n"
    "IFileChk 1, 300\n"
    "IFileChk 1, 300\n"
    "IFileChk 1, 300\n"
    "IGblValSet 6, 301, 1\n"
    "If @301, \"resume\"\n"
    "Wait 2\n"
    "IPageStart 5, 0\n"
    "If @2500, \"loaded\"\n"
    "ISave 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":loaded\n"
    "@2501 = 5\n"
    "IGblValSet 7, 2501, 1\n"
    "GameEnd 0\n"
    "Wait 100\n"
    ":resume\n"
    "@2500 = 1\n"
    "ILoad 1\n"
    "Wait 10\n"
    "GameEnd 0\n"
    "Wait 100\n";

// The slot file in whole pages of a tmpfs: room for it and nothing more.
constexpr size_t kSlotPages = (226836 + 4095) / 4096;

class SmallSaveFolder {
 public:
  explicit SmallSaveFolder(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(kSlotPages * 4096);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    error_ = errno;
  }
  ~SmallSaveFolder() {
    if (mounted_) umount(folder_.c_str());
  }
  bool mounted() const { return mounted_; }
  const char* why() const { return std::strerror(error_); }

 private:
  std::string folder_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST(PlacesFile, ASlotWhosePlacesCannotBeWrittenSaysSoWithTheSlot) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kSystem)));
  {
    SmallSaveFolder small(game.path() + "/Save");
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << small.why();
    ProgramRun run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(
        run.errors,
        "Slot 1 saved without its places: cannot write 'Save\\KZ7V_s01.dat.places': No space left on device\n"
        "Slot 1 saved without its clip table: cannot write 'Save\\KZ7V_s01.dat.clips': No space left on device\n");
    EXPECT_EQ(std::filesystem::file_size(game.path() + "/Save/KZ7V_s01.dat"), 226836u);
    EXPECT_FALSE(std::filesystem::exists(game.path() + "/Save/KZ7V_s01.dat.places"));
    // The slot loads all the same, by the shape check alone.
    std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
    run = RunProgram(game.path(), {});
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(SavedGlobalValue(game.path(), 6), 0);
    EXPECT_EQ(SavedGlobalValue(game.path(), 7), 5);
  }
}

TEST(PlacesFile, APlacesFileLargerThanAnyIsSaidAndNotRead) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kSystem)));
  ProgramRun run = RunProgram(game.path(), {});
  ASSERT_EQ(run.status, 32);
  ASSERT_EQ(run.errors, "");
  const std::string places = game.path() + "/Save/KZ7V_s01.dat.places";
  // 511 MiB of nothing: a sparse file costs no disk.
  ASSERT_EQ(truncate(places.c_str(), 511ll << 20), 0) << std::strerror(errno);
  std::filesystem::remove(game.path() + "/KZ7V_gbl.dat");
  run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, 32);
  EXPECT_EQ(run.errors,
            "Save 'Save\\KZ7V_s01.dat.places' ignored: 535822336 bytes, more than the 1438100 a save's places can "
            "take\n");
  EXPECT_NE(SavedGlobalValue(game.path(), 6), 0) << "the slot is there";
  EXPECT_EQ(SavedGlobalValue(game.path(), 7), 5) << "and loads";
}

}  // namespace
}  // namespace emaki::test
