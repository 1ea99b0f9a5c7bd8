// Lookup-table text: rows of eight values, '*' and short rows repeating the
// row above, up to a row limit the first byte picks.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "effects/lookup_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint64_t maxRows = data[0] < 128 ? data[0] : emaki::kMaxLookupRows;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  bool tooLong = false;
  const std::vector<int32_t> values = emaki::ParseLookupTableText(text, maxRows, &tooLong);
  if (values.size() % 8 != 0 || values.size() / 8 > maxRows) std::abort();
  return 0;
}
