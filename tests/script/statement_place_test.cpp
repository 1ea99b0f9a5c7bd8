// A place marked in one compile of a script, found in a compile of the
// script edited: at its own statement, or not at all when it cannot be
// told for certain.
#include "script/statement_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace emaki::test {
namespace {

CompiledScript Compile(const std::string& source) {
  CompileResult compiled = CompileScript(source);
  EXPECT_TRUE(compiled.ok()) << source;
  CompiledScript script;
  EXPECT_EQ(DecodeCompiledScript(EncodeCompiledScript(compiled.script), &script), ScriptFileError::kNone);
  return script;
}

// The byte offset of the statement starting source line `line` (1-based),
// taken as the first instruction after the previous line's last command.
int32_t StatementOffset(const CompiledScript& script, const std::string& source, const std::string& line) {
  const size_t at = source.find(line);
  EXPECT_NE(at, std::string::npos) << line;
  // The first command whose source position lies in the line ends the
  // values before it; the statement starts after the previous command.
  int32_t start = 0;
  for (size_t k = 0; k < script.code.size(); ++k) {
    const Instruction& in = script.code[k];
    if (!in.IsCommand()) continue;
    if (static_cast<size_t>(in.value) >= at) return start * 8;
    start = static_cast<int32_t>(k + 1);
  }
  return start * 8;
}

// After the first command of the line (a return point after a call).
int32_t AfterStatementOffset(const CompiledScript& script, const std::string& source, const std::string& line) {
  const size_t at = source.find(line);
  for (size_t k = 0; k < script.code.size(); ++k) {
    const Instruction& in = script.code[k];
    if (in.IsCommand() && static_cast<size_t>(in.value) >= at) return static_cast<int32_t>(k + 1) * 8;
  }
  return -1;
}

TEST(StatementPlace, AMarkedPlaceIsFoundAtItsOwnStatementOrNotAtAll) {
  const std::string source =
      ":a\n"
      "@10 = 1\n"
      "Wait 10\n"
      "Wait 10\n"
      "Wait 10\n"
      "@11 = 2\n"
      ":b\n"
      "IPageStart 101\n"
      "@12 = 3\n"
      "Call \"a\"\n"
      "@13 = 4\n"
      "IPageStart 102\n"
      "@14 = 5\n";
  const struct {
    const char* what;
    const char* place;  // the line of the place
    PlaceSide side;
    const char* before;  // the edit: first `before` replaced by `after`
    const char* after;
    const char* found;  // the line the place is found at in the edited source; null: not found
  } cases[] = {
      {"unchanged", "IPageStart 102", PlaceSide::kStatement, "", "", "IPageStart 102"},
      {"a number before", "IPageStart 102", PlaceSide::kStatement, "@12 = 3", "@12 = 30", "IPageStart 102"},
      {"a statement above", "IPageStart 102", PlaceSide::kStatement, ":a\n", "@9 = 1\n:a\n", "IPageStart 102"},
      {"a page block like it above", "IPageStart 102", PlaceSide::kStatement, "@13 = 4\n",
       "@13 = 4\nIPageStart 150\n@14 = 6\n", "IPageStart 102"},
      {"its own number", "IPageStart 102", PlaceSide::kStatement, "IPageStart 102", "IPageStart 103", "IPageStart 103"},
      {"its statement gone", "IPageStart 102", PlaceSide::kStatement, "IPageStart 102\n", "", nullptr},
      {"a return after the call, a line added", "Call \"a\"", PlaceSide::kAfterStatement, "@12 = 3\n",
       "@12 = 3\n@15 = 1\n", "Call \"a\""},
      {"the call gone", "Call \"a\"", PlaceSide::kAfterStatement, "Call \"a\"\n", "", nullptr},
      // Three waits alike, the middle one marked: one more like them leaves
      // no telling which is which.
      {"a wait like its neighbours added", "Wait 10\nWait 10\n@11", PlaceSide::kStatement, "Wait 10\n",
       "Wait 10\nWait 10\n", nullptr},
      {"a wait with another number added", "Wait 10\nWait 10\n@11", PlaceSide::kStatement, "@10 = 1\n",
       "@10 = 1\nWait 20\n", "Wait 10\nWait 10\n@11"},
  };
  const CompiledScript old = Compile(source);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string edited = source;
    if (c.before[0] != '\0') edited.replace(edited.find(c.before), std::string(c.before).size(), c.after);
    const CompiledScript now = Compile(edited);
    const int32_t offset = c.side == PlaceSide::kStatement ? StatementOffset(old, source, c.place)
                                                           : AfterStatementOffset(old, source, c.place);
    const std::optional<PlaceMark> mark = MarkPlace(old, offset, c.side);
    ASSERT_TRUE(mark.has_value());
    const std::optional<int32_t> found = FindMarkedPlace(now, *mark);
    if (!c.found) {
      EXPECT_FALSE(found.has_value()) << *found;
      continue;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, c.side == PlaceSide::kStatement ? StatementOffset(now, edited, c.found)
                                                      : AfterStatementOffset(now, edited, c.found));
  }
}

}  // namespace
}  // namespace emaki::test
