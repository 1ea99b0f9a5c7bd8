/*
 * Converts strings between code page 932 and UTF-8 or UTF-16 with iconv, putting a question mark
 * where a sequence cannot be converted. Each public conversion keeps its own converter per thread
 * and supplies the rule for how many bytes to step over after a failure. The path forms convert
 * first and then shorten the result, since the room is counted in target units.
 */
#include "platform/text_encoding.h"

#include <iconv.h>

#include <cerrno>

namespace emaki::platform {

namespace {

// One converter per direction and thread: iconv handles keep shift state.
class Converter {
 public:
  Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Converter() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; an input sequence that cannot be converted is replaced by
  // `replacement` (bytes in the target encoding) and skipped by `skip(in)`.
  template <typename Skip>
  std::string Run(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    // If iconv does not know the encoding pair, every conversion yields an empty string.
    if (handle_ == reinterpret_cast<iconv_t>(-1)) return out;
    // Clears any state an earlier call left behind.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char buffer[1024];
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      size_t rc = iconv(handle_, &src, &src_left, &dst, &dst_left);
      // iconv may have converted a good stretch before it stopped, so its output is kept before
      // the error is looked at.
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (rc != static_cast<size_t>(-1)) continue;
      // Only the buffer was full: `src` has already moved on, and the next turn continues with an
      // empty buffer.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a truncated sequence at the end)
      out.append(replacement);
      // The skip must return at least 1 and at most what is left, or the loop would hang or run
      // past the input.
      size_t n = skip(std::string_view(src, src_left));
      src += n;
      src_left -= n;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    // A call without input writes out whatever the converter still holds back.
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    iconv(handle_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    return out;
  }

 private:
  iconv_t handle_;
};

size_t SkipCp932Char(std::string_view s) {
  // The pair 0x83 0x5C is skipped whole, so the trail byte does not reappear as a backslash. A
  // lead byte at the very end counts as one.
  if (s.size() >= 2 && IsCp932LeadByte(static_cast<uint8_t>(s[0]))) return 2;
  return 1;
}

size_t SkipUtf8Char(std::string_view s) {
  // Takes the first byte and up to three continuation bytes: for E3 81 41 it skips two, and the
  // 'A' is still converted.
  size_t n = 1;
  while (n < s.size() && n < 4 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) ++n;
  return n;
}

size_t SkipUtf16Unit(std::string_view s) {
  // A lone or unmappable unit (2 bytes, little-endian); a high surrogate
  // takes its low half with it.
  if (s.size() >= 4) {
    uint16_t unit = static_cast<uint16_t>(static_cast<uint8_t>(s[0]) | static_cast<uint8_t>(s[1]) << 8);
    if (unit >= 0xD800 && unit <= 0xDBFF) return 4;
  }
  return s.size() >= 2 ? 2 : s.size();
}

}  // namespace

std::string Cp932ToUtf8(std::string_view text) {
  thread_local Converter converter("UTF-8", "CP932");
  return converter.Run(text, "?", SkipCp932Char);
}

std::string Utf8ToCp932(std::string_view text) {
  thread_local Converter converter("CP932", "UTF-8");
  return converter.Run(text, "?", SkipUtf8Char);
}

std::u16string Cp932ToUtf16(std::string_view text) {
  thread_local Converter converter("UTF-16LE", "CP932");
  // The explicit length keeps the zero byte, so the replacement is one whole UTF-16 unit and the
  // output stays in step.
  std::string bytes = converter.Run(text, std::string_view("?\0", 2), SkipCp932Char);
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    // Bytes 42 30 become 0x3042. The uint8_t casts stop a negative char from spreading its sign
    // into the other half.
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return out;
}

std::string Utf16ToCp932(std::u16string_view text) {
  thread_local Converter converter("CP932", "UTF-16LE");
  std::string le(text.size() * 2, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    le[2 * i] = static_cast<char>(text[i] & 0xFF);
    le[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  return converter.Run(le, "?", SkipUtf16Unit);
}

size_t Cp932CutLength(std::string_view text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    // Walks from the start because a trail byte can look like a lead or an ASCII byte. For 41 83
    // 5C and a limit of 2 the result is 1.
    size_t n = SkipCp932Char(text.substr(i));
    if (i + n > maxBytes) break;
    i += n;
  }
  return i;
}

std::u16string Cp932ToUtf16Path(std::string_view text, size_t roomUnits) {
  std::u16string out = Cp932ToUtf16(text);
  if (roomUnits == 0) return {};
  if (out.size() < roomUnits) return out;
  size_t keep = roomUnits - 1;
  // With room for 4 and the units 'a', 'b', D83D, DE00, `keep` starts at 3; the first unit dropped
  // is a low half, so its high half goes too and 2 remain.
  if (keep > 0 && out[keep] >= 0xDC00 && out[keep] <= 0xDFFF) --keep;
  out.resize(keep);
  return out;
}

std::string Utf16ToCp932Path(std::u16string_view text, size_t roomBytes) {
  std::string out = Utf16ToCp932(text);
  if (roomBytes == 0) return {};
  if (out.size() < roomBytes) return out;
  out.resize(Cp932CutLength(out, roomBytes - 1));
  return out;
}

}  // namespace emaki::platform
