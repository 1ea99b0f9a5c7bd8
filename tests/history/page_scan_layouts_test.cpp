// The page scan finds a registered script however the game carries it: as
// its source, or only compiled, loose or packed (a shipped game), and
// nothing for a registered name no file answers.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "files/pack_archive.h"
#include "history_fixture.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "support/pack_writer.h"

namespace emaki::test {
namespace {

constexpr char kScript[] = ":a\nWait 1\nIPageStart 12\nIPageStart 14, 3\n";

enum class Layout { kSource, kCompiledLoose, kCompiledPacked, kNone };

struct LayoutCase {
  const char* name;
  Layout layout;
  int32_t fileId;  // of pages 12 and 14
  int32_t flags;   // of page 14
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PageScanLayouts : public HistoryTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  void TearDown() override {
    UnmountAllPacks();
    HistoryTest::TearDown();
  }
  void Lay(Layout layout) {
    if (layout == Layout::kNone) return;
    if (layout == Layout::kSource) {
      runner.AddScript("a", kScript);
      return;
    }
    const CompileResult compiled = CompileScript(kScript);
    ASSERT_TRUE(compiled.ok());
    const std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
    if (layout == Layout::kCompiledLoose) {
      ASSERT_TRUE(runner.dir.Write("ScrBin/a.qbx", bytes));
      return;
    }
    ASSERT_TRUE(PackWriter("ScrBin\\").Add("a.qbx", bytes).WriteTo(runner.dir / "KZ7V_Sys.fpk"));
    ASSERT_EQ(MountPack("KZ7V_Sys.fpk", false, 0), 1);
  }
};

TEST_P(PageScanLayouts, TheRegisteredScriptGivesItsPages) {
  const LayoutCase& c = GetParam();
  Lay(c.layout);
  Run("IFileSet 0, \"a.qbs\"\nIPageInit");
  EXPECT_EQ(PageFileId(12), c.fileId);
  EXPECT_EQ(PageFileId(14), c.fileId);
  EXPECT_EQ(PageFlags(12), 0);
  EXPECT_EQ(PageFlags(14), c.flags);
  // A statement is its values, its command and its end mark: Wait 1 takes
  // the first 3 instructions, page 12's statement the next 3.
  EXPECT_EQ(PageCodeOffset(12), c.fileId != 0 ? 24 : 0);
  EXPECT_EQ(PageCodeOffset(14), c.fileId != 0 ? 48 : 0);
  // The scan loaded it for itself and let it go again.
  EXPECT_EQ(FindScriptSlot(-1, "a.qbs"), 0);
  EXPECT_TRUE(runner.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, PageScanLayouts,
                         ::testing::Values(LayoutCase{"Source", Layout::kSource, 1, 3},
                                           LayoutCase{"CompiledLoose", Layout::kCompiledLoose, 1, 3},
                                           LayoutCase{"CompiledPacked", Layout::kCompiledPacked, 1, 3},
                                           LayoutCase{"NoFile", Layout::kNone, 0, 0}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

}  // namespace
}  // namespace emaki::test
