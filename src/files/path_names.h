// Name functions over Shift-JIS paths; double-byte aware, so a trail byte
// 0x5C is never taken for a backslash. '/' counts as a separator like '\'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emaki {

// Room for a path with its terminating zero, the fixed size of every path
// and file-name field of the engine.
inline constexpr size_t kPathBytes = 260;

// Offset of the extension: just after the last '.' that ends a run of
// separators ('.', ':', '\', '/') followed by a further character; the end
// of the text when that last run does not end in '.' or there is none.
size_t FindExtension(std::string_view path);

// The extension with its dot (".mpg"); empty when there is none.
std::string_view ExtensionWithDot(std::string_view path);

// Offset of the file name: just after the last ':', '\' or '/' that is
// followed by a further character; the end when the path ends in one; the
// start when it holds none.
size_t FindFileName(std::string_view path);

// The file name part of the path (see FindFileName).
std::string_view FileNamePart(std::string_view path);

// Turns every ':' and '/' into '\' in place.
void FixPathSeparators(std::string& path);

// ASCII-case-insensitive comparison of bytes (A to Z folded to lower case,
// then compared unsigned), the order of pack directories.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);
// The bytes with A to Z folded to lower case, as CompareNoCase sees them:
// two texts compare equal exactly when their folded forms are the same.
std::string FoldedNoCase(std::string_view text);

}  // namespace emaki
