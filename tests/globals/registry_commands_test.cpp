/*
 * Checks that BindRegistryCommands, called by the fixture's set-up, gives the registry, page and
 * global rows real handlers and leaves the save-file rows awaiting theirs. Rows are looked up by
 * name in the command table.
 */
#include "services/registry_commands.h"

#include <string_view>

#include "globals_fixture.h"
#include "script/command_table.h"

namespace emaki {
namespace {

using test::GlobalsTest;

class RegistryCommands : public GlobalsTest {};

TEST_F(RegistryCommands, EveryRowIsBoundAndNoLongerAwaited) {
  for (std::string_view name : {"IFileSet", "IFileNum", "IFileVal", "IFileStr", "IFileReset", "IPageInit", "IPageReset",
                                "IGblFlgGet", "IGblFlgSet", "IGblFlgMsk", "IGblValGet", "IGblValSet"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    // This must stop the test, as the checks below use the row as an index and -1 means the name
    // was not found.
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // The save-file rows beside them are not these files'.
  for (std::string_view name : {"ISaveGbl", "ILoadGbl", "IFileChk"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    EXPECT_TRUE(IsAwaitingHandler(row)) << name;
  }
}

}  // namespace
}  // namespace emaki
