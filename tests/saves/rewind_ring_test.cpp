// The rewind ring: stores once per page, the newest 48 kept, entries
// addressed back from the newest, IQSaveCtrl, and the rewind file that is
// read once and deleted.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "saves/saves_fixture.h"
#include "script/byte_order.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "services/page_cycle.h"

namespace emaki::test {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Marks the current snapshot so an entry can be told apart.
void MarkSnapshot(int32_t value) { SetSnapshotRegister(PageSnapshot(), 1999, value); }
int32_t MarkOf(int entry) { return SnapshotRegister(RewindEntryImage(entry), 1999); }

// The ring stores only once a page has begun, as its start records.
void BeginPage() { RecordPageSnapshot(false); }

void StampClock(uint16_t second) {
  platform::UseManualClock(platform::NowMs(), platform::CalendarTime{2025, 3, 1, 4, 5, 6, second, 0});
}

TEST_F(SavesTest, FortyNineStoresKeepTheNewest48WithTheirStamps) {
  BeginPage();
  for (int i = 0; i < 49; ++i) {
    MarkSnapshot(i);
    StampClock(static_cast<uint16_t>(i));
    RewindStoredFlag() = 0;
    EXPECT_EQ(StoreRewindEntry(), std::min(i, 47)) << i;
  }
  EXPECT_EQ(RewindRing().count, 48);
  EXPECT_EQ(RewindRing().cursor, 48);
  for (int e = 0; e < 48; ++e) {
    EXPECT_EQ(MarkOf(e), e + 1) << e;
    EXPECT_EQ(RewindEntryTime(e).second, e + 1) << e;
  }
  // A page already stored is not stored twice.
  EXPECT_EQ(StoreRewindEntry(), -1);
}

TEST_F(SavesTest, LoadingRingEntry7OfTenThenTheNextPageStoresAt8) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  for (int i = 0; i < 10; ++i) {
    MarkSnapshot(i);
    RewindStoredFlag() = 0;
    StoreRewindEntry();
  }
  const std::vector<uint8_t> slotBefore = [&] {
    WriteSlotSave(2);
    std::ifstream in(SlotPath(2), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }();
  const SaveTime slotStamp = SlotTimes()[2];
  LoadSlot(0x800002);
  EXPECT_EQ(RewindRing().cursor, 8);
  EXPECT_EQ(RewindRing().count, 10);
  EXPECT_EQ(runner.Reg(1999), 7);
  // The page start of the restored page arms nothing: it is not stored again.
  EXPECT_EQ(RewindStoredFlag(), 1);
  EXPECT_EQ(StoreRewindEntry(), -1);
  // The ring load read no slot file and changed no slot stamp.
  std::ifstream in(SlotPath(2), std::ios::binary);
  EXPECT_TRUE(SameBytes(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}), slotBefore));
  EXPECT_EQ(SlotTimes()[2].second, slotStamp.second);
  // The next page arms the ring again.
  RewindStoredFlag() = 0;
  EXPECT_EQ(StoreRewindEntry(), 8);
  EXPECT_EQ(RewindRing().count, 9);
  EXPECT_EQ(RewindRing().cursor, 9);
}

TEST_F(SavesTest, RingEntriesOutOfRangeLoadNothingAndReadAsEmpty) {
  BeginPage();
  RewindStoredFlag() = 0;
  StoreRewindEntry();
  SetRegister(301, 9);
  Run("IFileChk 0x800001, 300");
  EXPECT_EQ(runner.Reg(301), 0);
  Run("IFileChk 0x800000, 300");
  EXPECT_EQ(runner.Reg(300), 2024);
  ScriptRun().saveLoadRequest = 0x800001 | kLoadRequestBit;
  EXPECT_EQ(LoadRequestedSave(), 0);
}

TEST_F(SavesTest, IQSaveCtrlReadsAndAdjustsTheRing) {
  BeginPage();
  for (int i = 0; i < 6; ++i) {
    RewindStoredFlag() = 0;
    StoreRewindEntry();
  }
  RewindRing().cursor = 5;
  Run("IQSaveCtrl 17, 3\nIQSaveCtrl 16, 300\nIQSaveCtrl 32, 301\nIQSaveCtrl 48, 302");
  EXPECT_EQ(runner.Reg(300), 3);
  EXPECT_EQ(runner.Reg(301), 3);
  EXPECT_EQ(runner.Reg(302), 1);
  Run("IQSaveCtrl 33, 4");  // past the count: unchanged
  EXPECT_EQ(RewindRing().cursor, 3);
  Run("IQSaveCtrl 33, 1\nIQSaveCtrl 49, -1\nIQSaveCtrl 145, 0x305\nIQSaveCtrl 144, 303");
  EXPECT_EQ(RewindRing().cursor, 1);
  EXPECT_EQ(RewindStoredFlag(), -1);
  EXPECT_EQ(runner.Reg(303), 0x305);
  Run("IQSaveCtrl 17, -1");
  EXPECT_EQ(RewindRing().count, 0);
  EXPECT_EQ(RewindRing().cursor, 0);
  Run("IQSaveCtrl 128, \"hook\", \"start\"");
  EXPECT_EQ(PageCycle().hookFile, "hook.qbs");
  EXPECT_EQ(PageCycle().hookLabel, "start");
  Run("IQSaveCtrl 128, \"dir\\hook.scr\", \"s\"");
  EXPECT_EQ(PageCycle().hookFile, "dir\\hook.scr");
}

// A rewind file as the format lays it out, with `count` entries marked.
std::vector<uint8_t> RewindFile(int32_t count, int32_t cursor, const char* magic) {
  std::vector<uint8_t> image(kRewindImageSize, 0);
  std::memcpy(image.data() + 4, magic, 8);
  for (int e = 0; e < std::min(count, 48); ++e) {
    uint8_t* entry = image.data() + 12 + static_cast<size_t>(e) * kPageSnapshotSize;
    std::memcpy(entry, PageSnapshot().data(), kPageSnapshotSize);
    PutLe32(entry + kSnapshotRegisters + 4 * 1999, static_cast<uint32_t>(100 + e));
    PutLe16(image.data() + 12 + 48 * kPageSnapshotSize + 16 * e, 2020);
  }
  const size_t tail = 12 + 48 * (kPageSnapshotSize + 16);
  PutLe32(image.data() + tail, static_cast<uint32_t>(count));
  PutLe32(image.data() + tail + 4, static_cast<uint32_t>(cursor));
  PutLe32(image.data() + tail + 8, 1);
  uint32_t sum = 0;
  for (size_t i = 12; i < image.size(); i += 4) sum += GetLe32(image.data() + i);
  PutLe32(image.data(), sum);
  ScrambleBuffer(image);
  return image;
}

bool WriteRewindFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

TEST_F(SavesTest, TheRewindFileFillsTheRingOnceAndIsDeletedWhateverItHeld) {
  StartPage("IPageStart 5, 0\nWait 100000");
  runner.Tick();
  Run("IFNameSet 2, \"\", \"KZ7V_q\", \"dat\", \"KZ7VQ100\"");
  const std::string path = runner.dir / "KZ7V_q00.dat";
  const std::vector<uint8_t> file = RewindFile(3, 2, "KZ7VQ100");
  ASSERT_EQ(file.size(), kRewindFileSize);
  ASSERT_TRUE(WriteRewindFile(path, file));
  EXPECT_EQ(LoadRewindFile(), 1);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(RewindRing().count, 3);
  EXPECT_EQ(RewindRing().cursor, 2);
  EXPECT_EQ(RewindStoredFlag(), 1);
  EXPECT_EQ(MarkOf(2), 102);
  EXPECT_EQ(RewindEntryTime(1).year, 2020);
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> spoiled = file;
  spoiled[99999] ^= 1;
  const Case bad[] = {{"other magic", RewindFile(3, 2, "KZ7VX100")},
                      {"count past 48", RewindFile(49, 2, "KZ7VQ100")},
                      {"cursor past the count", RewindFile(3, 4, "KZ7VQ100")},
                      {"damaged", spoiled},
                      {"short", {file.begin(), file.end() - 4}}};
  for (const Case& c : bad) {
    RewindRing().count = 5;
    ASSERT_TRUE(WriteRewindFile(path, c.bytes)) << c.why;
    Run("IQSaveCtrl 1");
    EXPECT_EQ(RewindRing().count, 0) << c.why;
    EXPECT_FALSE(Exists(path)) << c.why;
  }
  // No file: the ring empties all the same.
  RewindRing().count = 5;
  EXPECT_EQ(LoadRewindFile(), 0);
  EXPECT_EQ(RewindRing().count, 0);
}

TEST_F(SavesTest, WithoutABaseNameTheRewindFileIsNeverDeleted) {
  const std::string path = runner.dir / "00.";
  ASSERT_TRUE(WriteRewindFile(path, {1, 2, 3}));
  RewindRing().count = 2;
  EXPECT_EQ(LoadRewindFile(), 0);
  EXPECT_TRUE(Exists(path));
  EXPECT_EQ(RewindRing().count, 0);
}

}  // namespace
}  // namespace emaki::test

namespace emaki::test {
namespace {

// The days script calls day 1 and then day 2, whose page is stored in the
// ring. While the game runs, the maker edits the days script and it is
// loaded again (a cached script is, when the cache needs its slot): a line
// added before the first call, as long in code as a call, leaves day 2's
// return point after day 2's call, found there; with day 2's call gone it
// cannot be found, and the stored page is refused with the stale page's
// line.
TEST_F(SavesTest, ARingEntryWhoseReturnPointAnEditMovedByWholeStatementsReturnsAfterItsOwnCall) {
  const struct {
    const char* what;
    const char* edited;
    bool found;
  } cases[] = {
      {"a line before the calls", ":go\n@400 = 1\nExtCall \"day1\", \"d\"\nExtCall \"day2\", \"d\"\nReturn\n", true},
      {"day 2's call gone", ":go\n@400 = 1\nExtCall \"day1\", \"d\"\nReturn\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRewindRing();
    const std::string days = ":go\nExtCall \"day1\", \"d\"\nExtCall \"day2\", \"d\"\nReturn\n";
    runner.AddScript("days", days);
    runner.AddScript("day1", ":d\nReturn\n");
    runner.AddScript("day2", ":d\nIPageStart 5, 0\nISave 0x800000\nWait 100000\n");
    FreeScriptSlot(FindScriptSlot(-1, "days.qbs"));
    StartMain("ExtCall \"days\", \"go\"\nWait 100000");
    runner.Tick();
    ASSERT_EQ(RewindRing().count, 1) << "the page is stored";

    runner.AddScript("days", c.edited);
    const std::filesystem::path source = runner.dir / "Script/days.qbs";
    std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_NE(FreeScriptSlot(FindScriptSlot(-1, "days.qbs")), 0);
    ScriptLogLines().clear();
    if (!c.found) {
      EXPECT_EQ(LoadRewindEntry(0), 0);
      ASSERT_FALSE(ScriptLogLines().empty());
      EXPECT_EQ(ScriptLogLines().back(), "Saved page refused: the script days.qbs changed since the page was kept\n");
      continue;
    }
    ASSERT_EQ(LoadRewindEntry(0), 1);
    const CallStack& main = CallStackAt(kMainCallStack);
    ASSERT_EQ(main.depth, 2) << "the ExtCall into days and the one into day 2";
    EXPECT_STREQ(main.frames[1].scriptName.data(), "days.qbs");
    const ScriptSlot* slot = GetScriptSlot(FindScriptSlot(-1, "days.qbs"));
    ASSERT_NE(slot, nullptr);
    const int32_t at = main.frames[1].returnOffset / 8;
    ASSERT_GE(at, 3);
    ASSERT_LE(at, static_cast<int32_t>(slot->script.code.size()));
    const Instruction& call = slot->script.code[static_cast<size_t>(at - 1)];
    EXPECT_TRUE(call.IsCommand());
    const Instruction& script = slot->script.code[static_cast<size_t>(at - 3)];
    ASSERT_TRUE(script.text != nullptr);
    EXPECT_STREQ(script.text, "day2") << "it returns just after day 2's call";
  }
}

}  // namespace
}  // namespace emaki::test
