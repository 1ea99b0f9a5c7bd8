// Takes the input as a data-table text: its first line (when short) is the
// column format, the rest the rows. The loader must end on any text and
// hand back whole rows of the format's width, never more than asked for.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/free_db_text.h"

namespace {
constexpr size_t kMaxFormatLine = 64;
constexpr uint64_t kMaxRows = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view format = "%d%f%8s%d";
  const size_t lineEnd = input.substr(0, kMaxFormatLine).find('\n');
  if (lineEnd != std::string_view::npos) {
    format = input.substr(0, lineEnd);
    input.remove_prefix(lineEnd + 1);
  }
  const emaki::FreeDBTextFormat columns = emaki::ParseFreeDBFormat(format);
  uint32_t words = 0;
  for (const emaki::FreeDBColumn& c : columns.columns) {
    if (c.offset != words) std::abort();
    words += c.words;
  }
  if (words != columns.wordsPerRow) std::abort();
  const emaki::FreeDBRows rows = emaki::ParseFreeDBText(input, columns, kMaxRows);
  if (rows.rows > kMaxRows || rows.words.size() != rows.rows * columns.wordsPerRow) std::abort();
  return 0;
}
