/*
 * Reads a setting's number with std::from_chars: "0x1F" gives 31, "-5" gives -5, and "+5" or " 5"
 * is refused.
 */
#include "seams/seam_parse.h"

#include <charconv>

namespace emaki {

bool ParseSeamInt(std::string_view text, int64_t* out) {
  int base = 10;
  if (text.rfind("0x", 0) == 0) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *out, base);
  // For "12a" *out already holds 12 when this returns false.
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace emaki
