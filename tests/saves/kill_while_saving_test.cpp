// A process that saves a slot and the global save in a loop is killed with
// SIGKILL at random moments, many times: every file it leaves is absent or
// whole, and loads.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "saves/saves_fixture.h"
#include "script/register_file.h"
#include "services/global_save.h"

namespace emaki::test {
namespace {

constexpr int kKills = 20;

// `written` gets a byte after each slot save, never blocking the saver.
[[noreturn]] void SaveForever(int written) {
  fcntl(written, F_SETFL, O_NONBLOCK);
  GlobalSaveEnabled() = 1;
  for (int32_t n = 1;; ++n) {
    SetSnapshotRegister(PageSnapshot(), 1998, n);
    WriteSlotSave(1);
    const char done = 1;
    [[maybe_unused]] const ssize_t ignored = write(written, &done, 1);
    SetGlobalValue(8, n);
  }
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST_F(SavesTest, FilesLeftByAKilledSaverAreAbsentOrWholeAndLoad) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayUs(0, 120000);
  const std::string global = runner.dir / "KZ7V_gbl.dat";
  int wholeSlots = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    int written[2];
    ASSERT_EQ(pipe(written), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(written[0]);
      SaveForever(written[1]);
    }
    close(written[1]);
    // Every other kill comes after a whole save at the earliest, so a busy
    // machine that starts the saver late still leaves slots to check.
    char done = 0;
    if (kill % 2 == 1) {
      ASSERT_EQ(read(written[0], &done, 1), 1) << kill;
    }
    usleep(static_cast<useconds_t>(delayUs(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(written[0]);  // only now: an early close would end the saver by SIGPIPE
    ASSERT_TRUE(WIFSIGNALED(status)) << kill;

    if (Exists(SlotPath(1))) {
      ASSERT_EQ(ReadHostFile(SlotPath(1)).size(), kSlotSaveSize) << kill;
      const auto file = ReadSlotFile(1);
      ASSERT_TRUE(file.has_value()) << kill;
      EXPECT_GT(SnapshotRegister(SnapshotView(file->data() + 24, kPageSnapshotSize), 1998), 0) << kill;
      ++wholeSlots;
    }
    if (Exists(global)) {
      const std::vector<uint8_t> bytes = ReadHostFile(global);
      ASSERT_EQ(bytes.size(), kGlobalSaveSize) << kill;
      EXPECT_TRUE(DecodeGlobalSave(bytes, SaveKindNames(kSaveKindGlobal).magic)) << kill;
    }
  }
  // The slot left last still loads into the engine.
  if (wholeSlots > 0) {
    ScriptRun().saveLoadRequest = 1 | kLoadRequestBit;
    EXPECT_EQ(LoadRequestedSave(), 1);
    EXPECT_GT(GetRegister(1998), 0);
  }
  EXPECT_GT(wholeSlots, 0);
}

}  // namespace
}  // namespace emaki::test
