// Saves that cannot be written: the player is told why, once for as long as
// the cause lasts, and the file written before stays whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "files/file_access.h"
#include "saves/saves_fixture.h"
#include "services/global_save.h"

namespace emaki::test {
namespace {

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Temporary files beside `path`: names that begin with its own and hold
// the writer's ".tmp" after it.
int TempFilesBeside(const std::string& path) {
  const std::filesystem::path p(path);
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path())) {
    const std::string name = entry.path().filename().string();
    // The writer's temporary files of the file and of the check beside it.
    const std::string file = p.filename().string();
    if (name.starts_with(file) && name.find(".tmp", file.size()) != std::string::npos) ++n;
  }
  return n;
}

// While it lives no file of the process grows past `bytes` (a write past it
// fails with EFBIG, as a full disk fails one), root or not.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

class SaveWriteFailures : public SavesTest {
 protected:
  void SetUp() override {
    SavesTest::SetUp();
    StartPage("IPageStart 5, 0\nWait 100000");
    runner.Tick();
    ScriptLogLines().clear();
  }
  void TearDown() override {
    ScriptLogLines().clear();
    SavesTest::TearDown();
  }
  // The lines logged since the last call, forgotten.
  static std::vector<std::string> TakeLog() {
    std::vector<std::string> lines = ScriptLogLines();
    ScriptLogLines().clear();
    return lines;
  }
};

// Three saves of slot 1 under each cause: each fails, one line says why in
// the system's words, and the slot's earlier file (where it can have one)
// stays as it was, with no temporary file beside it.
TEST_F(SaveWriteFailures, AFailedSlotSaveSaysWhyOnceAndKeepsTheOldFile) {
  const bool root = geteuid() == 0;
  const struct {
    const char* why;
    int error;
    bool oldFile;
  } kCases[] = {
      {"the file size limit (a full disk)", EFBIG, true},
      {"a folder of the path that is a file", ENOTDIR, false},
      {"a read-only folder", EACCES, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ResetSaveFiles();
    std::filesystem::remove_all(runner.dir / "Save");
    std::filesystem::remove_all(runner.dir / "Blocked");
    if (c.error == EACCES && root) {
      // Permissions do not stop root; the other causes stand for it.
      continue;
    }
    std::vector<uint8_t> before;
    if (c.oldFile) {
      SetSnapshotRegister(PageSnapshot(), 1998, 111);
      ASSERT_EQ(WriteSlotSave(1), 1);
      before = ReadHostFile(SlotPath(1));
      ASSERT_EQ(before.size(), kSlotSaveSize);
    }
    SetSnapshotRegister(PageSnapshot(), 1998, 222);
    int results[3] = {-1, -1, -1};
    {
      std::optional<FileSizeLimit> limit;
      if (c.error == EFBIG) limit.emplace(4096);
      if (c.error == ENOTDIR) {
        ASSERT_TRUE(runner.dir.Write("Blocked", std::string("a file")));
        SaveKindNames(kSaveKindSlot).directory = "Blocked";
      }
      if (c.error == EACCES) {
        ASSERT_EQ(chmod((runner.dir / "Save").c_str(), 0500), 0);
      }
      for (int& result : results) result = WriteSlotSave(1);
      if (c.error == EACCES) chmod((runner.dir / "Save").c_str(), 0700);
    }
    for (int result : results) EXPECT_EQ(result, 0);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u) << (log.empty() ? "" : log[0]);
    EXPECT_NE(log[0].find(std::strerror(c.error)), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("KZ7V_s01.dat"), std::string::npos) << log[0];
    if (!c.oldFile) continue;
    EXPECT_TRUE(SameBytes(ReadHostFile(SlotPath(1)), before));
    EXPECT_EQ(TempFilesBeside(SlotPath(1)), 0);
    // Written again once the cause is gone; a new failure is told again.
    EXPECT_EQ(WriteSlotSave(1), 1);
    {
      const FileSizeLimit limit(4096);
      EXPECT_EQ(WriteSlotSave(1), 0);
    }
    EXPECT_EQ(TakeLog().size(), 1u);
  }
}

// A full disk (the file size limit standing for it) refuses saves to
// several slots: each slot is named once with its file and the cause; the
// same slot failing again adds nothing; a slot written in between and
// failing again is named again, and only that one.
TEST_F(SaveWriteFailures, EachSlotThatCannotBeWrittenIsNamedOnce) {
  const auto named = [](const std::vector<std::string>& log, const std::string& file) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(file) != std::string::npos && line.find(std::strerror(EFBIG)) != std::string::npos;
    });
  };
  {
    const FileSizeLimit limit(4096);
    for (int slot : {1, 2, 3}) EXPECT_EQ(WriteSlotSave(slot), 0) << slot;
    const std::vector<std::string> log = TakeLog();
    EXPECT_EQ(log.size(), 3u);
    for (const char* file : {"KZ7V_s01.dat", "KZ7V_s02.dat", "KZ7V_s03.dat"}) EXPECT_EQ(named(log, file), 1) << file;
    // Slot 257 is slot 1's file.
    for (int slot : {3, 1, 2, 257}) EXPECT_EQ(WriteSlotSave(slot), 0) << slot;
    EXPECT_TRUE(TakeLog().empty());
  }
  EXPECT_EQ(WriteSlotSave(2), 1);
  EXPECT_TRUE(TakeLog().empty());
  {
    const FileSizeLimit limit(4096);
    for (int slot : {1, 2, 3}) EXPECT_EQ(WriteSlotSave(slot), 0) << slot;
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(named(log, "KZ7V_s02.dat"), 1) << log[0];
  }
  EXPECT_FALSE(std::filesystem::exists(SlotPath(1))) << "a failed save leaves an empty slot empty";
  EXPECT_TRUE(std::filesystem::exists(SlotPath(2)));
}

// Every change rewrites the global save off the frame; under the limit each
// write fails, one line says why, and the file written before stays whole.
TEST_F(SaveWriteFailures, AFailedGlobalSaveSaysWhyOnceAndKeepsTheOldFile) {
  GlobalSaveEnabled() = 1;
  SetGlobalValue(9, 1);
  ASSERT_TRUE(FlushGameFileWrites());
  const std::string path = runner.dir / "KZ7V_gbl.dat";
  const std::vector<uint8_t> before = ReadHostFile(path);
  ASSERT_EQ(before.size(), 6880u);
  bool flushed[3] = {true, true, true};
  {
    const FileSizeLimit limit(1000);
    for (int n = 0; n < 3; ++n) {
      SetGlobalValue(9, 10 + n);
      flushed[n] = FlushGameFileWrites();
    }
  }
  for (bool f : flushed) EXPECT_FALSE(f);
  const std::vector<std::string> log = TakeLog();
  ASSERT_EQ(log.size(), 1u) << (log.empty() ? "" : log[0]);
  EXPECT_NE(log[0].find(std::strerror(EFBIG)), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("KZ7V_gbl.dat"), std::string::npos) << log[0];
  EXPECT_TRUE(SameBytes(ReadHostFile(path), before));
  EXPECT_EQ(TempFilesBeside(path), 0);
  // The next change is written.
  SetGlobalValue(9, 20);
  EXPECT_TRUE(FlushGameFileWrites());
  EXPECT_EQ(emaki::GetLe32(ReadHostFile(path).data() + 3680 + 36), 20u);
  EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
}  // namespace emaki::test
