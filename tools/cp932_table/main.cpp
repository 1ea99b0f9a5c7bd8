// Writes the C++ source of the Shift-JIS (code page 932) to Unicode table
// the text drawing looks characters up in, from this machine's iconv, so
// that no conversion runs when the game first draws text.
//
//   cp932_table OUTPUT.cpp
//
// A code is one byte, or a lead byte and any second byte; it maps to the one
// character iconv makes of exactly those bytes, else to '?'.
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The one character iconv makes of `bytes`, or '?'.
char32_t Convert(iconv_t handle, const std::string& bytes) {
  iconv(handle, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char32_t out[4] = {};
  char* at = reinterpret_cast<char*>(out);
  size_t outLeft = sizeof out;
  if (iconv(handle, &in, &inLeft, &at, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return U'?';
  if (iconv(handle, nullptr, nullptr, &at, &outLeft) == static_cast<size_t>(-1)) return U'?';
  return sizeof out - outLeft == sizeof(char32_t) ? out[0] : U'?';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: cp932_table OUTPUT.cpp\n");
    return 2;
  }
  iconv_t handle = iconv_open("UTF-32LE", "CP932");
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    std::perror("cp932_table: iconv_open CP932");
    return 1;
  }
  std::string text =
      "// Made at build time by tools/cp932_table from iconv: do not edit.\n"
      "#include \"platform/cp932_table.h\"\n\nnamespace emaki::platform {\n\n"
      "const char32_t kCp932SingleBytes[256] = {";
  auto put = [&text](int i, char32_t c) {
    text += (i % 8 == 0) ? "\n    " : " ";
    text += std::to_string(static_cast<uint32_t>(c)) + "u,";
  };
  for (int b = 0; b < 0x100; ++b) put(b, Convert(handle, std::string(1, static_cast<char>(b))));
  text += "\n};\n\nconst char32_t kCp932DoubleBytes[kCp932LeadCount * 256] = {";
  int i = 0;
  for (int lead = 0; lead < 0x100; ++lead) {
    if (!IsLead(lead)) continue;
    for (int trail = 0; trail < 0x100; ++trail) {
      put(i++, Convert(handle, std::string{static_cast<char>(lead), static_cast<char>(trail)}));
    }
  }
  text += "\n};\n\n}  // namespace emaki::platform\n";
  iconv_close(handle);
  const std::string part = std::string(argv[1]) + ".part";
  std::FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) {
    std::perror("cp932_table: write");
    return 1;
  }
  // Whole or not at all.
  if (std::rename(part.c_str(), argv[1]) != 0) {
    std::perror("cp932_table: rename");
    return 1;
  }
  return 0;
}
