/*
 * Checks the page table, which gives each page number a file id, a code offset and flags.
 * IPageInit fills it either from a PageInfo file of exactly the right size or by scanning the
 * registered scripts for IPageStart statements. Most tests here add scripts, register them with
 * IFileSet in a start script and read the table back after one tick. A file id is the registry
 * number plus one, so 0 can stand for a page no script has. The last tests cover IPageReset, which
 * works on the message page state instead, and the replay gate that holds both commands back.
 */
#include "services/page_table.h"

#include <string>
#include <vector>

#include "globals_fixture.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/script_slots.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

using test::GlobalsTest;

class PageTableTest : public GlobalsTest {
 protected:
  // The statement of a page in its script, as the interpreter runs it.
  const Instruction* PageStatement(const std::string& script, int32_t page, int32_t* flags) {
    // The returned pointer points into the code of the loaded slot, so it holds only while that
    // script stays loaded.
    const int slot = LoadScript(-1, script);
    const ScriptSlot* loaded = GetScriptSlot(slot);
    if (!loaded) return nullptr;
    return PageCodePointer(loaded->script.code, page, flags);
  }

  // A PageInfo of `size` bytes with one page filled.
  void WritePageInfo(size_t size, int32_t page, int32_t fileId, int32_t offset, int32_t flags) {
    // The layout is 8 bytes, then three arrays of 26000 words for file ids, offsets and flags: 8 +
    // 4 * 26000 = 104008, and another 104000 gives 208008. Everything but the one page stays zero.
    std::vector<uint8_t> bytes(size, 0);
    auto put = [&](size_t at, int32_t v) {
      // A word that would cross the end is dropped, so sizes other than the right one can be
      // written too.
      if (at + 4 <= bytes.size()) PutLe32(bytes.data() + at, static_cast<uint32_t>(v));
    };
    put(8 + 4 * static_cast<size_t>(page), fileId);
    put(104008 + 4 * static_cast<size_t>(page), offset);
    put(208008 + 4 * static_cast<size_t>(page), flags);
    ASSERT_TRUE(runner.dir.Write("ScrBin/PageInfo.IPT", bytes));
  }
};

const int kPageStartRow = CodeToIndex(kCodeIPageStart);

// IPageStart n alone starts one instruction before the command, with flags
// 0; IPageStart n, f two before, with flags f.
TEST_F(PageTableTest, TheScanFindsEveryPageStatement) {
  runner.AddScript("a", ":a\nIPageStart 12\nWait 1\nIPageStart 14, 3\n");
  Run("IFileSet 0, \"a.qbs\"\nIPageInit");
  EXPECT_EQ(PageFileId(12), 1);
  EXPECT_EQ(PageFlags(12), 0);
  EXPECT_EQ(PageFileId(14), 1);
  EXPECT_EQ(PageFlags(14), 3);
  // Offsets count bytes and an instruction takes 8, so a statement starts on a multiple of 8.
  EXPECT_EQ(PageCodeOffset(12) % 8, 0);

  int32_t flags = -1;
  const Instruction* p = PageStatement("a.qbs", 12, &flags);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(p[0].index, kTagInt);
  EXPECT_EQ(p[0].value, 12);
  EXPECT_EQ(p[1].index, kPageStartRow);
  p = PageStatement("a.qbs", 14, &flags);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(flags, 3);
  EXPECT_EQ(p[0].value, 14);
  EXPECT_EQ(p[1].value, 3);
  EXPECT_EQ(p[2].index, kPageStartRow);
  EXPECT_GT(PageCodeOffset(14), PageCodeOffset(12));
}

TEST_F(PageTableTest, TheLaterRegisteredScriptTakesAPageAndUnregisteredOnesAddNone) {
  runner.AddScript("a", ":a\nIPageStart 13\nIPageStart 15, 1\n");
  runner.AddScript("b", ":b\nWait 1\nWait 2\nIPageStart 13, 2\n");
  runner.AddScript("c", ":c\nIPageStart 20, 4\n");
  runner.AddScript("d", ":d\nIPageStart 21\n");
  // Number 1 is registered in capitals and still finds script b, whose id is 2. Script c is not
  // registered, and d is registered only under a .bmp name, so pages 20 and 21 stay empty although
  // both scripts exist.
  Run("IFileSet 0, \"a.qbs\"\nIFileSet 1, \"B.QBS\"\nIFileSet 2, \"d.bmp\"\nIPageInit");
  EXPECT_EQ(PageFileId(13), 2);
  EXPECT_EQ(PageFlags(13), 2);
  int32_t flags = 0;
  const Instruction* p = PageStatement("b.qbs", 13, &flags);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0].value, 13);
  // Script b takes only page 13 from a; page 15, which b lacks, keeps id 1.
  EXPECT_EQ(PageFileId(15), 1);
  for (int32_t page : {20, 21}) {
    EXPECT_EQ(PageFileId(page), 0) << page;
    EXPECT_EQ(PageCodeOffset(page), 0) << page;
    EXPECT_EQ(PageFlags(page), 0) << page;
  }
}

// Scripts the scan loaded are freed again; the running one stays.
TEST_F(PageTableTest, TheScanLeavesTheLoadedScriptsAsItFoundThem) {
  runner.AddScript("a", ":a\nIPageStart 1\n");
  // run0 is the name the first Run gives its own script, so the scan also meets the script that is
  // running IPageInit. Freeing that one would pull the code away from under the interpreter.
  Run("IFileSet 0, \"a.qbs\"\nIFileSet 1, \"run0.qbs\"\nIPageStart 2\nIPageInit");
  EXPECT_EQ(PageFileId(1), 1);
  EXPECT_EQ(PageFileId(2), 2);
  EXPECT_EQ(FindScriptSlot(-1, "a.qbs"), 0);
  EXPECT_NE(FindScriptSlot(-1, "run0.qbs"), 0);
}

// Page numbers outside the table and operands known only at run time are
// left out.
TEST_F(PageTableTest, PagesTheScanCannotPlaceAreLeftOut) {
  // 25999 is the last valid page and 26000 the first beyond it. Page 7 has a constant number but
  // flags read from a register, and that alone keeps it out.
  runner.AddScript("a", ":a\nIPageStart 26000\nIPageStart -1\nIPageStart @5\nIPageStart 7, @1\nIPageStart 25999\n");
  Run("IFileSet 0, \"a.qbs\"\nIPageInit");
  EXPECT_EQ(PageFileId(5), 0);
  EXPECT_EQ(PageFileId(7), 0);
  EXPECT_EQ(PageFileId(25999), 1);
  EXPECT_EQ(PageFileId(26000), 0);
  EXPECT_EQ(PageFileId(-1), 0);
}

TEST_F(PageTableTest, TheTableIsZeroUntilIPageInit) {
  runner.AddScript("a", ":a\nIPageStart 12\n");
  // The wait pushes IPageInit past the single tick of Run, so the registered script can be seen to
  // add nothing by itself.
  Run("IFileSet 0, \"a.qbs\"\nWait 2\nIPageInit");
  EXPECT_EQ(PageFileId(12), 0);
  runner.RunTicks(3);
  EXPECT_EQ(PageFileId(12), 1);
}

TEST_F(PageTableTest, APageInfoOfTheRightSizeIsTakenAsItIs) {
  runner.AddScript("a", ":a\nIPageStart 12\nIPageStart 25999\n");
  // 312008 is the full size, 8 + 3 * 104000. Page 25999 has the last word of each array, and its
  // flags end on the last byte of the file. Page 12 is in the script but zero in the file, which
  // tells the two sources apart.
  WritePageInfo(312008, 25999, 77, 40, 0x10001);
  Run("IFileSet 0, \"a.qbs\"\nIPageInit");
  EXPECT_EQ(PageFileId(25999), 77);
  EXPECT_EQ(PageCodeOffset(25999), 40);
  EXPECT_EQ(PageFlags(25999), 0x10001);
  EXPECT_EQ(PageFileId(12), 0);  // no scan
}

TEST_F(PageTableTest, APageInfoOfAnotherSizeIsIgnored) {
  runner.AddScript("a", ":a\nIPageStart 12\n");
  // One byte short and one byte over. Page 12 lies well inside both files, so values of 77 and 5
  // would show that the file had been read.
  for (size_t size : {312007u, 312009u}) {
    ResetPageTable();
    WritePageInfo(size, 12, 77, 40, 5);
    Run("IFileSet 0, \"a.qbs\"\nIPageInit\nIFileReset -1");
    EXPECT_EQ(PageFileId(12), 1) << size;
    EXPECT_EQ(PageFlags(12), 0) << size;
  }
}

// An offset from PageInfo that names no instruction of the code gives no
// statement.
TEST_F(PageTableTest, PageCodePointerChecksPageAndOffset) {
  const std::vector<Instruction> code(4);
  struct Case {
    int32_t offset;
    int index;  // -1: none
  };
  // Four instructions take 32 bytes: 24 / 8 gives index 3, the last one, 32 is just past the end,
  // 41 is past it and not a multiple of 8, and -8 lies before the start.
  const Case cases[] = {{0, 0}, {24, 3}, {32, -1}, {41, -1}, {-8, -1}};
  for (const Case& c : cases) {
    ResetPageTable();
    WritePageInfo(312008, 3, 1, c.offset, 9);
    BuildPageTable();
    int32_t flags = 0;
    const Instruction* p = PageCodePointer(code, 3, &flags);
    // The flags come from the table even when the offset is refused, so a caller must test the
    // pointer, not the flags.
    EXPECT_EQ(flags, 9) << c.offset;
    EXPECT_EQ(p, c.index < 0 ? nullptr : code.data() + c.index) << c.offset;
  }
  int32_t flags = -1;
  EXPECT_EQ(PageCodePointer(code, 26000, &flags), nullptr);
  // A page outside the table sets the flags to 0, replacing the -1 put there before.
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(PageCodePointer(code, -1, nullptr), nullptr);
  EXPECT_EQ(PageCodePointer(code, 4, nullptr), code.data());  // a page no script has
}

TEST_F(PageTableTest, IPageResetStartsThePageStateAfresh) {
  // Each value differs from the one expected after the reset, so none of the checks can pass by
  // leaving the state alone. It has to run after the start and before the tick that runs
  // IPageReset.
  auto dirty = [] {
    MessagePageWords& words = MessagePage();
    words.messageOffsets = {1, 2, 3, 4};
    words.pageReadState = 1;
    words.pageStartFlags = 0x62;
    LastVoice().recorded = 1;
    PreviousReadState() = 0;
    ScriptRun().runModeFlags = 0x400 | 0x800 | 0x4000000 | 0x8000000 | 0x1000;
  };
  Run("IPageReset", dirty);
  const MessagePageWords& words = MessagePage();
  // Only the text offset pair; the name plates keep theirs.
  EXPECT_EQ(words.messageOffsets, (std::array<int32_t, 4>{0, 0, 3, 4}));
  EXPECT_EQ(words.pageReadState, 0);
  EXPECT_EQ(PreviousReadState(), 1);
  EXPECT_EQ(words.pageStartFlags, 1);
  EXPECT_EQ(LastVoice().recorded, 0);
  // With skip ended, its pending end request goes too.
  EXPECT_EQ(ScriptRun().runModeFlags, 0u);
}

TEST_F(PageTableTest, BothWaitAtTheReplayGate) {
  runner.AddScript("a", ":a\nIPageStart 12\n");
  // Without the gate, page 12 would get id 1, the start flags would become 1 and the previous read
  // state 1.
  Run("IFileSet 0, \"a.qbs\"\nIPageInit\nIPageReset", [] {
    MessagePage().pageStartFlags = 0x62;
    PreviousReadState() = 0;
    CloseReplayGate();
  });
  EXPECT_EQ(PageFileId(12), 0);
  EXPECT_EQ(MessagePage().pageStartFlags, 0x62);
  EXPECT_EQ(PreviousReadState(), 0);
  EXPECT_EQ(ScriptRun().runModeFlags, kRunModeReplay);
}

}  // namespace
}  // namespace emaki
