/*
 * Splits, normalises and compares Shift-JIS path texts. The splitting functions step by whole
 * characters through CharLength, because a trail byte can equal a backslash. Comparison and
 * folding instead work byte by byte through one FoldCase, so two texts compare equal exactly when
 * their folded forms match, which the pack index relies on.
 */
#include "files/path_names.h"

#include <cstdint>

#include "platform/text_encoding.h"

namespace emaki {

namespace {

size_t CharLength(std::string_view text, size_t i) {
  // A lead byte ending the text counts as one, so no caller steps past the end.
  if (i + 1 < text.size() && platform::IsCp932LeadByte(static_cast<uint8_t>(text[i]))) return 2;
  return 1;
}

bool IsNameSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

uint8_t FoldCase(uint8_t b) { return (b >= 'A' && b <= 'Z') ? static_cast<uint8_t>(b + 32) : b; }

}  // namespace

size_t FindExtension(std::string_view path) {
  size_t extension = path.size();
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] != '.' && !IsNameSeparator(path[i])) {
      i += CharLength(path, i);
      continue;
    }
    char last = path[i];
    while (i < path.size() && (path[i] == '.' || IsNameSeparator(path[i]))) last = path[i++];
    // The last mark of a run decides: "a.b/c" drops the extension found at 2. A run ending the
    // path changes nothing, so "a.b." still gives 2.
    if (i < path.size()) extension = last == '.' ? i : path.size();
  }
  return extension;
}

std::string_view ExtensionWithDot(std::string_view path) {
  const size_t extension = FindExtension(path);
  // A found extension directly follows a dot, so the subtraction cannot underflow.
  return extension < path.size() ? path.substr(extension - 1) : std::string_view();
}

std::string_view FileNamePart(std::string_view path) { return path.substr(FindFileName(path)); }

size_t FindFileName(std::string_view path) {
  size_t name = 0;
  size_t i = 0;
  while (i < path.size()) {
    bool separator = IsNameSeparator(path[i]);
    i += CharLength(path, i);
    // After a trailing separator this is path.size(), an empty name.
    if (separator) name = i;
  }
  return name;
}

void FixPathSeparators(std::string& path) {
  size_t i = 0;
  while (i < path.size()) {
    size_t n = CharLength(path, i);
    if (n == 1 && (path[i] == ':' || path[i] == '/')) path[i] = '\\';
    i += n;
  }
}

int CompareNoCase(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Folding to lower case puts '_' (0x5F) before letters; sorted pack directories are searched
    // in this order.
    uint8_t x = FoldCase(static_cast<uint8_t>(a[i]));
    uint8_t y = FoldCase(static_cast<uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string FoldedNoCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(FoldCase(static_cast<uint8_t>(c)));
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

}  // namespace emaki
