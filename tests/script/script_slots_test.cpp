#include "script/script_slots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "files/pack_archive.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "script/script_compiler.h"
#include "support/pack_writer.h"

namespace emaki {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_log;
std::vector<uint32_t> g_categories;
void CollectLog(uint32_t category, const std::string& line) {
  g_log.push_back(line);
  g_categories.push_back(category);
}

std::vector<int> g_inUse;
bool SlotInUse(int slot) { return std::find(g_inUse.begin(), g_inUse.end(), slot) != g_inUse.end(); }

std::vector<uint8_t> CompiledBytes(const std::string& source) {
  const CompileResult r = CompileScript(source);
  EXPECT_TRUE(r.ok()) << source;
  return EncodeCompiledScript(r.script);
}

class ScriptSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("emaki_slots_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "ScrBin");
    fs::create_directories(dir_ / "Script");
    SetProgramDirectory(dir_.string());
    ResetScriptSlots();
    g_log.clear();
    g_categories.clear();
    g_inUse.clear();
    platform::SetLogCapture(CollectLog);
    SetSlotInUseQuery(SlotInUse);
    boxes_.clear();
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return platform::kButtonOk;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(nullptr);
    platform::SetLogCapture(nullptr);
    SetSlotInUseQuery(nullptr);
    ResetScriptSlots();
    UnmountAllPacks();
    fs::remove_all(dir_);
  }

  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  void WriteText(const std::string& relative, const std::string& text) {
    WriteFile(relative, std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> ReadFile(const std::string& relative) {
    std::ifstream in(dir_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The error lines (category 0) that reached the log.
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < g_log.size(); ++i)
      if (g_categories[i] == platform::kLogError) out.push_back(g_log[i]);
    return out;
  }
  std::vector<std::string> DataLines() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < g_log.size(); ++i)
      if (g_categories[i] == platform::kLogData) out.push_back(g_log[i]);
    return out;
  }
  // The first instruction's operand value of a loaded slot ("@1 = N").
  static int32_t FirstImmediate(int slot) {
    for (const Instruction& in : GetScriptSlot(slot)->script.code)
      if (in.IsValue() && in.index == kTagInt) return in.value;
    return -1;
  }

  fs::path dir_;
  std::vector<std::string> boxes_;
};

TEST_F(ScriptSlots, LoadsACompiledFileAndFindsItsLabels) {
  WriteFile("ScrBin/main.qbx", CompiledBytes("Wait 1\n:abc\nWait 2\n:Loop\nWait 3\n"));
  const int slot = LoadScript(-1, "main.qbs");
  ASSERT_EQ(slot, -1);
  EXPECT_EQ(FindLabel(slot, "abc+1", true), 3);
  EXPECT_EQ(FindLabel(slot, "LOOP", true), 6);
  EXPECT_EQ(FindLabel(slot, nullptr, true), 3);  // the first label
  EXPECT_EQ(GetScriptSlot(slot)->baseName, "main");
  EXPECT_EQ(GetScriptSlot(slot)->path, "main.qbs");
  EXPECT_EQ(FindScriptSlot(-1, "MAIN"), slot);
  EXPECT_EQ(LoadScript(-1, "Main.qbs"), slot);  // found, not loaded again
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ScriptSlots, ScriptWithoutLabelsStartsAtItsFirstInstruction) {
  WriteFile("ScrBin/plain.qbx", CompiledBytes("Wait 1\n"));
  const int slot = LoadScript(-1, "plain");
  ASSERT_NE(slot, 0);
  EXPECT_EQ(FindLabel(slot, nullptr, false), 0);
}

TEST_F(ScriptSlots, CompilesTheSourceWhenThereIsNoCompiledFile) {
  const std::string source = ":start\n@1 = 2 + 3\n{1 Hi}\n";
  WriteText("Script/first.qbs", source);
  const int slot = LoadScript(-1, "first.qbs");
  ASSERT_NE(slot, 0);
  EXPECT_EQ(FindLabel(slot, "start", false), 0);
  EXPECT_EQ(ReadFile("ScrBin/first.qbx"), CompiledBytes(source));
  // The written file is what the next run loads.
  ResetScriptSlots();
  fs::remove(dir_ / "Script/first.qbs");
  EXPECT_NE(LoadScript(-1, "first.qbs"), 0);
}

TEST_F(ScriptSlots, RecompilesAFileOfAnotherTableOrACorruptOne) {
  struct Case {
    const char* what;
    void (*change)(std::vector<uint8_t>&);
  };
  const Case cases[] = {
      {"signature", [](auto& b) { b[4] ^= 1; }},
      {"magic", [](auto& b) { b[0] = 'X'; }},
      {"code size", [](auto& b) { b[36] = 0xF0; }},
      {"cut short", [](auto& b) { b.resize(b.size() - 3); }},
  };
  const std::string source = ":x\nWait 7\n";
  WriteText("Script/redo.qbs", source);
  for (const Case& c : cases) {
    ResetScriptSlots();
    std::vector<uint8_t> bytes = CompiledBytes(source);
    c.change(bytes);
    WriteFile("ScrBin/redo.qbx", bytes);
    EXPECT_NE(LoadScript(-1, "redo"), 0) << c.what;
    EXPECT_EQ(ReadFile("ScrBin/redo.qbx"), CompiledBytes(source)) << c.what;
  }
}

TEST_F(ScriptSlots, CorruptFileWithoutSourceIsMissing) {
  std::vector<uint8_t> bytes = CompiledBytes("Wait 1\n");
  bytes[bytes.size() - 5] = 0x7F;  // the last command's row becomes 0x7F03
  WriteFile("ScrBin/broken.qbx", bytes);
  EXPECT_EQ(LoadScript(-1, "broken"), 0);
  EXPECT_EQ(FindScriptSlot(-1, "broken"), 0);
  EXPECT_EQ(CacheOrder()[0], 0);
}

TEST_F(ScriptSlots, SourceWithErrorsIsNeitherWrittenNorRun) {
  WriteText("Script/bad.qbs", "Wait 1\nNoSuchCommand\n");
  EXPECT_EQ(LoadScript(-1, "bad"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "ScrBin/bad.qbx"));
  ASSERT_FALSE(g_log.empty());
  EXPECT_EQ(g_log[0], "Script/bad.qbs:2: Script Compile Error:Undefined command. [NoSuchCommand]\n");
}

// Where the lookup looks: a top-level deep.qbx would be taken for the
// top-level deep.qbs at every later start.
TEST_F(ScriptSlots, AScriptInAFolderIsWrittenInThatFolderUnderScrBin) {
  const std::string source = "Wait 1\n";
  WriteText("Script/sub/deep.qbs", source);
  EXPECT_NE(LoadScript(-1, "sub\\deep.qbs"), 0);
  EXPECT_EQ(ReadFile("ScrBin/sub/deep.qbx"), CompiledBytes(source));
  EXPECT_FALSE(fs::exists(dir_ / "ScrBin/deep.qbx"));
}

// Found again by its whole name, folder and all, and never by its last
// component alone.
TEST_F(ScriptSlots, ANameWithAFolderIsFoundAgainAndIsNotTheTopLevelName) {
  WriteFile("ScrBin/sub/one.qbx", CompiledBytes("Wait 1\n"));
  WriteFile("ScrBin/one.qbx", CompiledBytes("Wait 2\n"));
  const int first = LoadScript(-1, "sub\\one.qbs");
  ASSERT_NE(first, 0);
  EXPECT_EQ(GetScriptSlot(first)->baseName, "sub\\one");
  EXPECT_EQ(LoadScript(-1, "sub\\one.qbs"), first);
  EXPECT_EQ(LoadScript(-1, "SUB/one"), first);
  EXPECT_EQ(FindScriptSlot(-1, "one"), 0);
  const int top = LoadScript(-1, "one");
  ASSERT_NE(top, 0);
  EXPECT_NE(top, first);
  EXPECT_EQ(GetScriptSlot(first)->script.code.at(0).value, 1) << "Wait 1";
  EXPECT_EQ(GetScriptSlot(top)->script.code.at(0).value, 2) << "Wait 2";
  EXPECT_EQ(GetScriptSlot(top)->baseName, "one");
}

// Call frames and objects keep 31 bytes: a name whose ".qbs" does not fit
// is kept without it, and comes back to the same slot.
TEST_F(ScriptSlots, ANameIsKeptInAFormThatIsFoundAgain) {
  const struct {
    std::string given;
    std::string kept;
    std::string file;  // under ScrBin, without ".qbx"
  } cases[] = {
      {std::string(27, 'a') + ".qbs", std::string(27, 'a') + ".qbs", std::string(27, 'a')},
      {std::string(28, 'b') + ".qbs", std::string(28, 'b'), std::string(28, 'b')},
      {std::string(31, 'c') + ".QBS", std::string(31, 'c'), std::string(31, 'c')},
      {std::string(31, 'd'), std::string(31, 'd'), std::string(31, 'd')},
      {"sub\\" + std::string(24, 'e') + ".qbs", "sub\\" + std::string(24, 'e'), "sub/" + std::string(24, 'e')},
      {"day1.5", "day1.5", "day1.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(KeptScriptName(c.given), c.kept);
    ResetScriptSlots();
    WriteFile("ScrBin/" + c.file + ".qbx", CompiledBytes("Wait 1\n"));
    const int slot = LoadScript(-1, c.given);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(GetScriptSlot(slot)->path, c.kept);
    EXPECT_EQ(LoadScript(-1, GetScriptSlot(slot)->path), slot);
  }
}

TEST_F(ScriptSlots, TheSixtyFourthScriptReplacesTheLeastRecentlyUsed) {
  for (int i = 0; i < 64; ++i) WriteFile("ScrBin/s" + std::to_string(i) + ".qbx", CompiledBytes("Wait 1\n"));
  for (int i = 0; i < 63; ++i) ASSERT_EQ(LoadScript(-1, "s" + std::to_string(i)), -(i + 1));
  LoadScript(-1, "s0");                  // s0 becomes the most recently used
  g_inUse = {-2};                        // s1 is run by a context
  EXPECT_EQ(LoadScript(-1, "s63"), -3);  // so s2's slot goes
  EXPECT_EQ(FindScriptSlot(-1, "s2"), 0);
  EXPECT_EQ(FindScriptSlot(-1, "s1"), -2);
  EXPECT_EQ(CacheOrder()[0], 3);
  EXPECT_EQ(CacheOrder()[1], 1);
  // Every slot in use: nothing can be loaded.
  g_inUse.clear();
  for (int n = 1; n <= 63; ++n) g_inUse.push_back(-n);
  EXPECT_EQ(LoadScript(-1, "s2"), 0);
}

TEST_F(ScriptSlots, FreeingASlot) {
  WriteFile("ScrBin/a.qbx", CompiledBytes("Wait 1\n"));
  WriteFile("ScrBin/b.qbx", CompiledBytes("Wait 1\n"));
  const int a = LoadScript(-1, "a");
  const int b = LoadScript(-1, "b");
  EXPECT_EQ(FreeScriptSlot(a), a);
  EXPECT_EQ(CacheOrder()[0], -b);
  EXPECT_EQ(CacheOrder()[1], 0);
  EXPECT_EQ(FreeScriptSlot(0), 0);
  EXPECT_EQ(FreeScriptSlot(-64), 0);
  EXPECT_EQ(FreeScriptSlot(32), 0);
  EXPECT_EQ(FreeScriptSlot(31), 31);
}

TEST_F(ScriptSlots, LookupFailuresShowTheirBoxes) {
  WriteFile("ScrBin/a.qbx", CompiledBytes(":here\nWait 1\n"));
  EXPECT_EQ(FindLabel(99, "here", true), kNoPosition);
  EXPECT_EQ(FindLabel(LoadScript(-1, "a"), "there", true), kNoPosition);
  int slot = 0;
  EXPECT_EQ(FindExtLabel(&slot, -1, "nowhere", "here", true), kNoPosition);
  EXPECT_EQ(FindExtLabel(&slot, -1, "a.qbs", "here", true), 0);
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Label src_buf not found.\n", "Label there not found in ScrBin/a.qbx.\n",
                                              "ExtLabel file not found.\n"}));
  EXPECT_EQ(FindLabel(99, "here", false), kNoPosition);
  EXPECT_EQ(boxes_.size(), 3u);
}

// Which text runs when a loose compiled file and its source disagree: a
// source edited after its compiled file wins, anything else keeps the file.
// The times are compared whole: an edit in the same second as the compile
// still counts.
TEST_F(ScriptSlots, ALooseSourceNewerThanItsCompiledFileIsCompiledAgain) {
  struct Case {
    const char* what;
    int sourceMilliseconds;  // relative to the compiled file's time
    bool packed;             // the compiled file is in a pack instead
    int32_t runs;
  };
  const Case cases[] = {
      {"source edited a minute later", 60000, false, 2},  {"source edited later in the same second", 500, false, 2},
      {"source edited a millisecond later", 1, false, 2}, {"source older", -60000, false, 1},
      {"source older in the same second", -50, false, 1}, {"same instant", 0, false, 1},
      {"compiled file packed", 60000, true, 1},
  };
  // An hour ago, on a whole second, plus 100 ms: room on both sides within it.
  const auto compiled = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now()) -
                        std::chrono::hours(1) + std::chrono::milliseconds(100);
  for (const Case& c : cases) {
    ResetScriptSlots();
    UnmountAllPacks();
    fs::remove_all(dir_ / "ScrBin");
    fs::remove(dir_ / "s.fpk");
    if (c.packed) {
      ASSERT_TRUE(
          test::PackWriter().Add("ScrBin\\s.qbx", CompiledBytes("@1 = 1\n")).WriteTo((dir_ / "s.fpk").string()));
      ASSERT_EQ(MountPack("s.fpk", false, 0), 1);
      fs::last_write_time(dir_ / "s.fpk", compiled);
    } else {
      WriteFile("ScrBin/s.qbx", CompiledBytes("@1 = 1\n"));
      fs::last_write_time(dir_ / "ScrBin/s.qbx", compiled);
    }
    WriteText("Script/s.qbs", "@1 = 2\n");
    fs::last_write_time(dir_ / "Script/s.qbs", compiled + std::chrono::milliseconds(c.sourceMilliseconds));
    const int slot = LoadScript(-1, "s");
    ASSERT_NE(slot, 0) << c.what;
    EXPECT_EQ(FirstImmediate(slot), c.runs) << c.what;
    if (c.runs == 2) {
      EXPECT_EQ(ReadFile("ScrBin/s.qbx"), CompiledBytes("@1 = 2\n")) << c.what;
    }
  }
}

TEST_F(ScriptSlots, ACompileErrorIsPrintedOnceWithFileAndLine) {
  WriteText("Script/bad.qbs", "Wait 1\n\nNoSuchCommand 3\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadScript(-1, "bad.qbs"), 0);
  EXPECT_EQ(LastScriptLoadFailure(), ScriptLoadFailure::kRefused);
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"Script/bad.qbs:3: Script Compile Error:Undefined command. [NoSuchCommand 3]\n"});
}

// A script that compiles with a warning runs, and the warning is printed
// once however often the source is compiled again (a name with a folder
// part is compiled at each load).
TEST_F(ScriptSlots, ACompileWarningIsPrintedOnceAndTheScriptLoads) {
  WriteText("Script/sub/warn.qbs", "Wait 1\n{1 \\eA}\n");
  for (int i = 0; i < 3; ++i) EXPECT_NE(LoadScript(-1, "sub\\warn.qbs"), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{"Script/sub/warn.qbs:2: warning: \\eA is read as \\ea, not as \\e and "
                                               "then \"A\": write \\ea for the first, \\e A for the second\n"});
}

TEST_F(ScriptSlots, ARefusedCompiledFileWithoutSourceIsPrinted) {
  std::vector<uint8_t> bytes = CompiledBytes("Wait 1\n");
  bytes[0] = 'X';
  WriteFile("ScrBin/old.qbx", bytes);
  EXPECT_EQ(LoadScript(-1, "old"), 0);
  EXPECT_EQ(LoadScript(-1, "old"), 0);
  // The file as it is named on disk, not as the lookup spelt it (.QBX).
  EXPECT_EQ(Errors(), std::vector<std::string>{"ScrBin/old.qbx: not a compiled script\n"});
  EXPECT_EQ(LastScriptLoadFailure(), ScriptLoadFailure::kRefused);
  EXPECT_EQ(LoadScript(-1, "never"), 0);
  EXPECT_EQ(LastScriptLoadFailure(), ScriptLoadFailure::kNotFound);
}

TEST_F(ScriptSlots, AMissingLabelOrScriptIsADataLine) {
  WriteFile("ScrBin/a.qbx", CompiledBytes(":here\nWait 1\n"));
  EXPECT_EQ(FindLabel(LoadScript(-1, "a"), "there", true), kNoPosition);
  EXPECT_EQ(FindExtLabel(nullptr, -1, "nowhere.qbs", "here", true), kNoPosition);
  EXPECT_EQ(FindLabel(LoadScript(-1, "a"), "quiet", false), kNoPosition);
  EXPECT_EQ(DataLines(), (std::vector<std::string>{"Label not found:[there] in [ScrBin/a.qbx]\n",
                                                   "Script not found:[nowhere.qbs]\n"}));
  // The boxes' own lines; no statement runs here to give them a place.
  EXPECT_EQ(Errors(),
            (std::vector<std::string>{"Label there not found in ScrBin/a.qbx.\n", "ExtLabel file not found.\n"}));
}

// The line names the file the script came from as it is on disk, whatever
// letter case the game or the lookup used.
TEST_F(ScriptSlots, AMissingLabelNamesTheFileFound) {
  WriteFile("ScrBin/Mixed.Qbx", CompiledBytes(":here\nWait 1\n"));
  WriteText("Script/fresh.qbs", ":here\nWait 1\n");
  EXPECT_EQ(FindLabel(LoadScript(-1, "MIXED.qbs"), "there", true), kNoPosition);
  EXPECT_EQ(FindLabel(LoadScript(-1, "Fresh"), "there", true), kNoPosition);
  EXPECT_EQ(DataLines(), (std::vector<std::string>{"Label not found:[there] in [ScrBin/Mixed.Qbx]\n",
                                                   "Label not found:[there] in [Script/fresh.qbs]\n"}));
}

TEST_F(ScriptSlots, AUtf8SourceIsRefusedAndShiftJisIsNot) {
  // "表示" in Shift-JIS: 0x95 0x5C (a trail byte that is a backslash) and 0x8E 0xA6.
  WriteText("Script/sjis.qbs", ":top\n{1 \x95\x5C\x8E\xA6}\n");
  EXPECT_NE(LoadScript(-1, "sjis"), 0);
  WriteText("Script/utf8.qbs", "Wait 1\n{1 \xE8\xA1\xA8\xE7\xA4\xBA}\n");
  EXPECT_EQ(LoadScript(-1, "utf8"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "ScrBin/utf8.qbx"));
  EXPECT_EQ(Errors(),
            std::vector<std::string>{"Script/utf8.qbs:2: scripts are Shift-JIS (CP932); this file looks like UTF-8\n"});
}

}  // namespace
}  // namespace emaki
