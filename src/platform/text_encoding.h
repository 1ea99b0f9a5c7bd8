// Shift-JIS (code page 932) <-> UTF-8 / UTF-16 at the edge of the system.
// Engine strings stay Shift-JIS; only file names, captions, message boxes
// and glyph lookup are converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki::platform {

// A lead byte starts a double-byte character; the byte after it belongs to
// that character whatever its value (0x5C is a legal trail byte).
constexpr bool IsCp932LeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Characters that cannot be converted become '?'.
std::string Cp932ToUtf8(std::string_view text);
std::string Utf8ToCp932(std::string_view text);
std::u16string Cp932ToUtf16(std::string_view text);
std::string Utf16ToCp932(std::u16string_view text);

// The length of the longest prefix of `text` of at most `maxBytes` bytes that
// ends on a character boundary.
size_t Cp932CutLength(std::string_view text, size_t maxBytes);

// Path forms with their fixed room: a result that does not fit `roomUnits`
// UTF-16 units is cut to roomUnits - 1 (one less when that would keep half of
// a surrogate pair); one that does not fit `roomBytes` bytes is cut to at most
// roomBytes - 1 bytes on a character boundary.
std::u16string Cp932ToUtf16Path(std::string_view text, size_t roomUnits = 520);
std::string Utf16ToCp932Path(std::u16string_view text, size_t roomBytes = 260);

}  // namespace emaki::platform
