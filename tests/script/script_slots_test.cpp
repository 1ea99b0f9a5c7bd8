#include "script/script_slots.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "platform/message_box.h"
#include "script/script_compiler.h"
#include "script/script_log.h"

namespace emaki {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_log;
void CollectLog(uint32_t, std::string_view text) { g_log.emplace_back(text); }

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
    g_inUse.clear();
    SetScriptLogSink(CollectLog);
    SetSlotInUseQuery(SlotInUse);
    boxes_.clear();
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return platform::kButtonOk;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxResponder(nullptr);
    SetScriptLogSink(nullptr);
    SetSlotInUseQuery(nullptr);
    ResetScriptSlots();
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
  EXPECT_EQ(g_log[0], "Script Compile Error:Undefined command.\n[NoSuchCommand]\n");
}

TEST_F(ScriptSlots, OnlyTheBaseNameIsWritten) {
  WriteText("Script/sub/deep.qbs", "Wait 1\n");
  EXPECT_NE(LoadScript(-1, "sub\\deep.qbs"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "ScrBin/deep.qbx"));
  EXPECT_FALSE(fs::exists(dir_ / "ScrBin/sub"));
}

TEST_F(ScriptSlots, NameWithAFolderLoadsIntoAFreshSlotEachTime) {
  WriteFile("ScrBin/sub/one.qbx", CompiledBytes("Wait 1\n"));
  const int first = LoadScript(-1, "sub\\one.qbs");
  const int second = LoadScript(-1, "sub\\one.qbs");
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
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
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Label src_buf not found.\n", "Label label not found.\n",
                                              "ExtLabel file not found.\n"}));
  EXPECT_EQ(FindLabel(99, "here", false), kNoPosition);
  EXPECT_EQ(boxes_.size(), 3u);
}

}  // namespace
}  // namespace emaki
