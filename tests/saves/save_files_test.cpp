// Save files: their names, the global save's layout and the file it prefers,
// slot saves with their checks, and the commands that inspect and load them.
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/file_access.h"
#include "files/pack_archive.h"
#include "platform/clock.h"
#include "saves/saves_fixture.h"
#include "script/byte_order.h"
#include "script/register_file.h"
#include "services/choice_marks.h"
#include "services/global_save.h"
#include "services/read_marks.h"
#include "support/pack_writer.h"

namespace emaki::test {
namespace {

// Runs the save commands from small scripts or calls the save functions directly, then checks the
// bytes on the host disk, the registers and the cached slot times. Global save tables reach the
// disk through a writer thread, so tests flush it before they read or replace that file. Slot
// saves are built from the page snapshot instead, so a page has to start before ISave has anything
// to write. Names, snapshot, ring and tables are shared module state that the fixture resets
// around each test.
std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
// True for a folder too, since stat succeeds on whatever the path names.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST_F(SavesTest, FileNamesFollowTheKindsNames) {
  struct Case {
    const char* setup;
    int64_t number;
    const char* path;
  };
  // The number picks the kind as well as the name: -1 is the global save, 0x10000 the rewind kind,
  // and the slot cases keep only the low byte as two hex digits, so 0x1FF gives FF. "binary" is
  // cut to "bin", and IFNameSet 3 names no kind, so slot 3 keeps the default name.
  const Case cases[] = {
      {"", 10, "Save\\KZ7V_s0A.dat"},
      {"", 256, "Save\\KZ7V_s00.dat"},  // the low byte
      {"", 0x1FF, "Save\\KZ7V_sFF.dat"},
      {"", -1, "KZ7V_gbl.dat"},
      {"IFNameSet 1, \"\", \"KZ7V_s\", \"dat\", \"KZ7VS100\"", 10, "KZ7V_s0A.dat"},
      {"IFNameSet 0, \"Data\", \"KZ7V_gbl\", \"dat\", \"KZ7VG100\"", -1, "Data\\KZ7V_gbl.dat"},
      {"IFNameSet 2, \"Rw\", \"ring\", \"binary\", \"R\"", 0x10000, "Rw\\ring00.bin"},
      {"IFNameSet 3, \"X\", \"Y\", \"Z\", \"W\"", 3, "Save\\KZ7V_s03.dat"},
  };
  for (const Case& c : cases) {
    // Names set by one case would otherwise carry over into the next, and the cases with an empty
    // setup expect the defaults.
    ResetSaveFiles();
    Run(c.setup);
    EXPECT_EQ(BuildSaveFileName(c.number, nullptr, false), c.path) << c.setup;
  }
  // A directory that ends in its separator gets no second one.
  Run("IFNameSet 2, \"Rw\", \"ring\", \"binary\", \"R\"");
  SaveKindNames(kSaveKindRewind).directory = "Rw\\";
  EXPECT_EQ(BuildSaveFileName(0x10000, nullptr, false), "Rw\\ring00.bin");
  // A magic shorter than eight characters is padded with zeros: "R" fills one byte and leaves
  // seven.
  SaveMagic magic{};
  BuildSaveFileName(0x10000, &magic, false);
  EXPECT_EQ(magic, (SaveMagic{'R', 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(SavesTest, GlobalSaveHoldsTheFourTablesAndComesBack) {
  Run("IFNameSet 0, \"Data\", \"KZ7V_gbl\", \"dat\", \"KZ7VG100\"");
  // Each number lands past the first word of its table, so a wrong stride or bit order shows. Flag
  // 40 is bit 8 of word 1 (40 = 32 + 8), page 33 is bit 1 of word 1, value 7 is at byte 28 of its
  // table, and choice entry 2 is at byte 16, with eight bytes an entry.
  SetGlobalFlag(40);
  SetGlobalValue(7, -5);
  MarkPageRead(33);
  ChoiceTable()[2] = {12, 0x10004};
  EXPECT_EQ(GlobalSaveEnabled(), 0);
  Run("ISaveGbl");  // written though saving was off, then on
  EXPECT_EQ(GlobalSaveEnabled(), 1);
  ASSERT_TRUE(FlushGameFileWrites());  // the writer thread's file
  const std::vector<uint8_t> file = ReadHostFile(runner.dir / "Data/KZ7V_gbl.dat");
  ASSERT_EQ(file.size(), 6880u);
  EXPECT_EQ(emaki::GetLe32(file.data() + 28 + 4), 1u << 1);          // page 33
  EXPECT_EQ(emaki::GetLe32(file.data() + 3280 + 4), 1u << 8);        // flag 40
  EXPECT_EQ(emaki::GetLe32(file.data() + 3680 + 28), uint32_t(-5));  // value 7
  EXPECT_EQ(emaki::GetLe32(file.data() + 5280 + 16), 12u);           // entry 2's page
  EXPECT_EQ(emaki::GetLe32(file.data() + 5280 + 20), 0x10004u);      // and its bits
  // Memory is cleared first, so that the values checked below have to come from the file. The
  // names given by IFNameSet stay, which is how ILoadGbl still finds the file in Data.
  ResetRunModes();
  ResetGlobalSave();
  Run("ILoadGbl");
  EXPECT_EQ(TestGlobalFlag(40), 1);
  EXPECT_EQ(GetGlobalValue(7), -5);
  EXPECT_EQ(TestReadPage(33), 1);
  EXPECT_EQ(ChoiceTable()[2].bits, 0x10004u);
  // Another magic: no save, nothing changes.
  Run("IFNameSet 0, \"Data\", \"KZ7V_gbl\", \"dat\", \"OTHERMAG\"");
  // With saving left on, the next SetGlobalValue would rewrite the file under the new magic, and
  // the read that should be refused would succeed.
  GlobalSaveEnabled() = 0;
  SetGlobalValue(7, 3);
  EXPECT_EQ(ReadGlobalSave(), 0);
  EXPECT_EQ(GetGlobalValue(7), 3);
}

TEST_F(SavesTest, GlobalSaveRewritesOnChangesOnlyWhileEnabledAndReportsAFailedWrite) {
  SetGlobalValue(9, 1);
  EXPECT_FALSE(Exists(runner.dir / "KZ7V_gbl.dat"));
  GlobalSaveEnabled() = 1;
  EXPECT_EQ(WriteGlobalSave(), 1);
  // No explicit write follows: with saving on, the change itself queues one. Value 9 is at 3680 +
  // 9 * 4, hence the 36 below.
  SetGlobalValue(9, 2);
  ASSERT_TRUE(FlushGameFileWrites());
  EXPECT_EQ(emaki::GetLe32(ReadHostFile(runner.dir / "KZ7V_gbl.dat").data() + 3680 + 36), 2u);
  // A folder where the file should be: the write fails and says so.
  ResetSaveFiles();
  Run("IFNameSet 0, \"\", \"Blocked\", \"dat\", \"KZ7VG100\"");
  ASSERT_EQ(mkdir((runner.dir / "Blocked.dat").c_str(), 0700), 0);
  EXPECT_EQ(WriteGlobalSave(), 0);
}

TEST_F(SavesTest, TheLooseGlobalSaveWinsOverAPackedCopy) {
  GlobalSaveEnabled() = 1;
  SetGlobalValue(5, 1);
  ASSERT_TRUE(FlushGameFileWrites());
  const std::vector<uint8_t> packed = ReadHostFile(runner.dir / "KZ7V_gbl.dat");
  ASSERT_TRUE(PackWriter().Add("KZ7V_gbl.dat", packed).WriteTo(runner.dir / "KZ7V_Sys.fpk"));
  ASSERT_GE(MountPack("KZ7V_Sys.fpk", false, 0), 0);
  SetGlobalValue(5, 2);  // the loose file now holds 2
  SetGlobalValue(5, 0);
  // Saving goes off and the queue is drained before the loose file is replaced by hand; a late
  // write from the writer thread would otherwise overwrite it.
  GlobalSaveEnabled() = 0;
  ASSERT_TRUE(FlushGameFileWrites());
  ASSERT_TRUE(WriteHostFile(runner.dir / "KZ7V_gbl.dat", [&] {
    std::vector<uint8_t> loose = packed;
    // Value 5 is 2 here, 1 in the pack and 0 in memory, so each read below shows which source it
    // came from.
    emaki::PutLe32(loose.data() + 3680 + 20, 2);
    return loose;
  }()));
  EXPECT_EQ(ReadGlobalSave(), 1);
  EXPECT_EQ(GetGlobalValue(5), 2);
  // With the loose file gone the same read falls back to the pack, whose copy still holds 1.
  ASSERT_EQ(std::remove((runner.dir / "KZ7V_gbl.dat").c_str()), 0);
  EXPECT_EQ(ReadGlobalSave(), 1);
  EXPECT_EQ(GetGlobalValue(5), 1);
  UnmountAllPacks();
}

TEST_F(SavesTest, ASlotSaveIsTheSnapshotWithChecksumStampAndMagicScrambled) {
  // The snapshot is taken at IPageStart, so the save holds 7 in register 100 although the page has
  // set it to 8 by the time ISave runs.
  StartPage("@100 = 7\nIPageStart 5, 0\n@100 = 8\nISave 1");
  runner.Tick();
  std::vector<uint8_t> file = ReadHostFile(SlotPath(1));
  ASSERT_EQ(file.size(), kSlotSaveSize);
  uint32_t length = kSlotSaveSize;
  // Unscrambling also sets `length` to the size of the plain image, which is shorter than the
  // file; the bytes past it are cut before the layout is checked.
  ASSERT_TRUE(UnscrambleBuffer(file, length));
  ASSERT_EQ(length, kSlotImageSize);
  file.resize(length);
  uint32_t sum = 0;
  // The sum wraps at 32 bits and starts at offset 24, after the checksum (4 bytes), the stamp (12)
  // and the magic (8), so neither stamp nor magic is covered by it.
  for (size_t i = 0; i < kSlotChecksumWords; ++i) sum += emaki::GetLe32(file.data() + 24 + 4 * i);
  EXPECT_EQ(emaki::GetLe32(file.data()), sum);
  // The manual clock's local time: 2024-05-17 12:30:45.
  const uint16_t stamp[6] = {2024, 5, 17, 12, 30, 45};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(emaki::GetLe16(file.data() + 4 + 2 * i), stamp[i]) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + 16), 8), "KZ7VS100");
  EXPECT_TRUE(SameBytes({file.begin() + 24, file.end()}, Snapshot()));
  EXPECT_EQ(SlotTimes()[1].month, 5);
  EXPECT_EQ(SlotTimes()[1].day, 17);
}

TEST_F(SavesTest, SavingMidPageAndLoadingResumesAtThePageStartAndEmptiesTheRing) {
  StartPage("@100 = 7\nIPageStart 5, 0\n@100 = @100 + 1\n@2100 = @2100 + 1\nISave 1");
  runner.Tick();
  const std::vector<uint8_t> taken = Snapshot();
  // Puts an entry in the ring, so that the count of 0 after the load shows it was emptied.
  StoreRewindEntry();
  // A value the page never gives: if the load did not restore register 100, the rerun page would
  // leave 51 instead of 8.
  SetRegister(100, 50);
  (*GetObject(kMainContextObject))[kInstructionPosition] = 0;
  LoadSlot(1);
  EXPECT_EQ(runner.Reg(100), 8);   // 7 at the page start, then the page again
  EXPECT_EQ(runner.Reg(2100), 2);  // past the saved registers: kept
  EXPECT_EQ(RewindRing().count, 0);
  // The page start runs again after the load and records a new snapshot, which must match the
  // first apart from the emitter the restore made.
  EXPECT_TRUE(SameBytes(Snapshot(), WithQuietEmitter(taken)));
}

// Each spoiled file: no load, the slot reads empty, nothing changes, and
// the file stays as it was.
TEST_F(SavesTest, BadSlotFilesAreRefusedAndLeftAlone) {
  StartPage("@100 = 7\nIPageStart 5, 0\n@100 = 8\nISave 2");
  runner.Tick();
  const std::vector<uint8_t> good = ReadHostFile(SlotPath(2));
  // Spoils the plain image and scrambles it again, so the file gets past unscrambling and it is
  // the checksum or the magic that refuses it.
  auto rescramble = [](std::vector<uint8_t> file, void (*spoil)(std::vector<uint8_t>&)) {
    UnscrambleBuffer(file);
    spoil(file);
    ScrambleBuffer(file);
    return file;
  };
  // Encodes a spoiled snapshot as a new slot file with a fitting checksum and magic, which leaves
  // only the checks of the snapshot's contents to refuse it.
  auto hostile = [&](void (*spoil)(std::vector<uint8_t>&)) {
    std::vector<uint8_t> image = Snapshot();
    spoil(image);
    SaveMagic magic{'K', 'Z', '7', 'V', 'S', '1', '0', '0'};
    return *EncodeSlotFile(SnapshotView(image.data(), kPageSnapshotSize), SaveTime{2025, 1, 0, 1, 0, 0, 0, 0}, magic);
  };
  struct Case {
    const char* why;
    std::vector<uint8_t> file;
  };
  // The last two cases aim at the call stacks, which have 32 entries of 36 bytes for each context.
  // Depth 40 exceeds the 32, and 50 * 32 * 36 + 32 is the offset field of context 50's first
  // entry, where 3 is no multiple of the 8 bytes an instruction takes.
  const Case cases[] = {
      {"truncated", {good.begin(), good.end() - 1}},
      {"one byte long",
       [&] {
         auto f = good;
         f.push_back(0);
         return f;
       }()},
      {"scrambled byte flipped",
       [&] {
         auto f = good;
         f[5000] ^= 0x40;
         return f;
       }()},
      {"wrong checksum", rescramble(good, [](std::vector<uint8_t>& f) { f[0] ^= 1; })},
      {"wrong magic", rescramble(good, [](std::vector<uint8_t>& f) { f[16] = 'X'; })},
      {"call depth 40", hostile([](std::vector<uint8_t>& i) { emaki::PutLe32(i.data() + kSnapshotCallDepths, 40); })},
      {"offset not whole",
       hostile([](std::vector<uint8_t>& i) { emaki::PutLe32(i.data() + kSnapshotCallStacks + 50 * 32 * 36 + 32, 3); })},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteHostFile(SlotPath(2), c.file)) << c.why;
    SetRegister(100, 8);
    const int32_t position = (*GetObject(kMainContextObject))[kInstructionPosition];
    // Sets the request and calls the loader directly rather than through LoadSlot, because a tick
    // would hide the return value and run the script on, moving the position compared below.
    ScriptRun().saveLoadRequest = 2 | kLoadRequestBit;
    EXPECT_EQ(LoadRequestedSave(), 0) << c.why;
    EXPECT_EQ(runner.Reg(100), 8) << c.why;
    EXPECT_EQ((*GetObject(kMainContextObject))[kInstructionPosition], position) << c.why;
    // IFileChk puts the month in the second register, and a month of 0 means an empty slot; the 9
    // shows that the 0 was really written.
    SetRegister(301, 9);
    RunExpectingLog("IFileChk 2, 300", "refused");
    EXPECT_EQ(runner.Reg(301), 0) << c.why;
    EXPECT_EQ(SlotTimes()[2].month, 0) << c.why;
    EXPECT_TRUE(SameBytes(ReadHostFile(SlotPath(2)), c.file)) << c.why;
  }
}

// Before the first page there is no snapshot to resume at: a save then
// would write a file no load takes, over a good one.
TEST_F(SavesTest, ASaveBeforeAnyPageWritesNothingAndKeepsTheSlot) {
  StartPage("@100 = 7\nIPageStart 5, 0\nISave 3");
  runner.Tick();
  const std::vector<uint8_t> good = ReadHostFile(SlotPath(3));
  ASSERT_EQ(good.size(), kSlotSaveSize);
  const SaveTime stamp = SlotTimes()[3];
  // Drops the snapshot while slot 3's file and stamp stay, which gives the state before a first
  // page with a good save at risk.
  ResetPageSnapshot();
  RunExpectingLog("ISave 3", "before a page");
  EXPECT_TRUE(SameBytes(ReadHostFile(SlotPath(3)), good));
  EXPECT_EQ(SlotTimes()[3].month, stamp.month);
  RunExpectingLog("ISave 4", "before a page");
  EXPECT_FALSE(std::filesystem::exists(SlotPath(4)));
  EXPECT_EQ(SlotTimes()[4].month, 0);
  // This number stores a rewind entry instead of a slot file. The empty text matches every line,
  // so the log is not checked here.
  RunExpectingLog("ISave 0x800000", "");
  EXPECT_EQ(RewindRing().count, 0) << "no entry of no page";
  SetRegister(100, 1);
  LoadSlot(3);
  EXPECT_EQ(runner.Reg(100), 7) << "the earlier save still loads";
}

TEST_F(SavesTest, IFileChkOfAMissingSlotClearsOnlyTheMonth) {
  for (int r = 300; r < 306; ++r) SetRegister(r, 9);
  // A stale month in the cached times, which the check has to clear along with register 301.
  SlotTimes()[4].month = 3;
  Run("IFileChk 4, 300");
  EXPECT_EQ(runner.Reg(301), 0);
  for (int r : {300, 302, 303, 304, 305}) EXPECT_EQ(runner.Reg(r), 9) << r;
  EXPECT_EQ(SlotTimes()[4].month, 0);
}

TEST_F(SavesTest, Slot256IsSlot0AndIFileChkReadsItsStamp) {
  StartPage("IPageStart 5, 0\nISave 256\nIFileChk 0, 300");
  runner.Tick();
  EXPECT_TRUE(Exists(SlotPath(0)));
  EXPECT_EQ(runner.Reg(300), 2024);
  EXPECT_EQ(runner.Reg(301), 5);
  EXPECT_EQ(runner.Reg(305), 45);
}

TEST_F(SavesTest, LoadRequestsOverwriteEarlierOnesAndANegativeSlotOnlyFiresEvents) {
  Run("ILoadCall 3, \"x\", \"l\"\nILoad -1");
  // A negative slot replaces the whole request, leaving neither slot 3 nor the load bit, and drops
  // the label ILoadCall had pending.
  EXPECT_EQ(ScriptRun().saveLoadRequest, 0x2000000u);
  EXPECT_TRUE(PendingLoadCall().label.empty());
  Run("ILoad 7");
  EXPECT_EQ(ScriptRun().saveLoadRequest, 0x1000007u);
}

TEST_F(SavesTest, ILoadCallCallsTheLabelAfterTheRestore) {
  // The Wait keeps the script inside the called label, so the return entry is still on the stack
  // when its depth is checked.
  runner.AddScript("called", ":here\n@150 = 1\nWait 100000\n");
  StartPage("IPageStart 5, 0\nISave 3\nILoadCall 3, \"called\", \"here\"");
  runner.Tick();
  runner.Tick();
  EXPECT_EQ(runner.Reg(150), 1);
  EXPECT_EQ(CallStackAt(50).depth, 1);  // the page to return to
}

TEST_F(SavesTest, ILoadRegAndIChgSaveRegReachTheSavedRegistersAndThumbnail) {
  StartPage("@100 = 7\n@101 = 6\nIPageStart 5, 0\nIChgSaveReg 101, 1\nISave 5");
  SetRegister(101, 6);
  ThumbnailWork().fill(0x5A);
  runner.Tick();
  SetRegister(101, 66);
  // IChgSaveReg copies the live 66 into the snapshot, and ISave writes it out. ILoadReg then reads
  // two saved registers from slot 5, starting at 100, into 400 and 401 without loading the save: 7
  // from the page start and the patched 66.
  Run("IChgSaveReg 101, 1\nISave 5\nILoadReg 400, 5, 100, 2");
  EXPECT_EQ(runner.Reg(400), 7);
  EXPECT_EQ(runner.Reg(401), 66);
  EXPECT_EQ(PreviewThumbnail()[100], ThumbnailWork()[100]);
}

}  // namespace
}  // namespace emaki::test

namespace emaki::test {
namespace {

// Beside a slot, an earlier build kept a check of the code before each
// place (version 01 of the places file) instead of what identifies them:
// such a slot keeps that check, and an edit before a place refuses it, as
// it did, where the present record would find the place again.
TEST_F(SavesTest, ASlotWithAnEarlierBuildsPlaceCheckStillRefusesAnEditBeforeAPlace) {
  const std::string calls = "ExtCall \"day1\", \"d\"\nExtCall \"day2\", \"d\"\nReturn\n";
  runner.AddScript("days", ":go\n" + calls);
  runner.AddScript("day1", ":d\nReturn\n");
  runner.AddScript("day2", ":d\nIPageStart 5, 0\nISave 1\nWait 100000\n");
  // StartMain rather than StartPage, because the page starts in day2 and IPageStartOffset searches
  // only the started script. The places are the returns into main and into days, and the page
  // itself.
  StartMain("ExtCall \"days\", \"go\"\nWait 100000");
  runner.Tick();
  const std::vector<uint8_t> slot = ReadHostFile(SlotPath(1));
  ASSERT_EQ(slot.size(), kSlotSaveSize);
  ASSERT_TRUE(Exists(SlotPath(1) + ".places"));
  // The earlier file: its magic, the slot file's FNV-1a hash, the count,
  // then a hash per place.
  const PlaceCheck check = TakePlaceCheck(PageSnapshot());
  ASSERT_EQ(check.size(), 3u) << "the two ExtCalls' returns and the page";
  uint64_t hash = 14695981039346656037ull;
  for (uint8_t b : slot) hash = (hash ^ b) * 1099511628211ull;
  // Twenty bytes of header (magic 8, hash 8, count 4) and eight for each place, so 44 for the
  // three here.
  std::vector<uint8_t> earlier(20 + 8 * check.size());
  std::memcpy(earlier.data(), "EMKPLC01", 8);
  emaki::PutLe32(earlier.data() + 8, static_cast<uint32_t>(hash));
  emaki::PutLe32(earlier.data() + 12, static_cast<uint32_t>(hash >> 32));
  emaki::PutLe32(earlier.data() + 16, static_cast<uint32_t>(check.size()));
  for (size_t i = 0; i < check.size(); ++i) {
    emaki::PutLe32(earlier.data() + 20 + 8 * i, static_cast<uint32_t>(check[i]));
    emaki::PutLe32(earlier.data() + 24 + 8 * i, static_cast<uint32_t>(check[i] >> 32));
  }
  // Only the file beside the slot is replaced. The slot file is untouched, so the hash taken from
  // it still fits.
  ASSERT_TRUE(WriteHostFile(SlotPath(1) + ".places", earlier));
  ASSERT_TRUE(ReadSlotFile(1).has_value()) << "unedited, the slot reads";

  // The added line moves the second ExtCall's return in days, while the calls themselves stay the
  // same.
  runner.AddScript("days", ":go\n@400 = 1\n" + calls);
  const std::filesystem::path source = runner.dir / "Script/days.qbs";
  // Moves the file time clearly ahead, since two writes this close together could carry the same
  // time and the edit go unnoticed.
  std::filesystem::last_write_time(source, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  // Frees the loaded copy of days, so that the edited source is what the next check sees.
  ASSERT_NE(FreeScriptSlot(FindScriptSlot(-1, "days.qbs")), 0);
  ScriptLogLines().clear();
  EXPECT_FALSE(ReadSlotFile(1).has_value());
  // The second read is refused as well but must add no line, which the single entry expected in
  // `said` checks.
  EXPECT_FALSE(ReadSlotFile(1).has_value());
  std::vector<std::string> said;
  for (const std::string& line : ScriptLogLines())
    if (line.rfind("Save '", 0) == 0) said.push_back(line);
  EXPECT_EQ(said,
            std::vector<std::string>{"Save 'Save\\KZ7V_s01.dat' refused: the script days.qbs changed since the save\n"})
      << "said once";
  EXPECT_EQ(SlotTimes()[1].month, 0);
}

}  // namespace
}  // namespace emaki::test
