// Seeds for the targets whose formats the sample game does not ship: one
// small good file of each kind, written into the corpus directory of the
// target named by the first argument.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "../tools/tool_arguments.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Le(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A 2 x 2 cursor of 32 bits with its AND mask, hot spot (1, 0).
Bytes Cursor() {
  Bytes b;
  Le(b, 0, 2), Le(b, 2, 2), Le(b, 1, 2);  // directory: a cursor of one image
  b.push_back(2), b.push_back(2), b.push_back(0), b.push_back(0);
  Le(b, 1, 2), Le(b, 0, 2), Le(b, 40 + 16 + 8, 4), Le(b, 22, 4);  // hot spot, size, offset
  Le(b, 40, 4), Le(b, 2, 4), Le(b, 4, 4), Le(b, 1, 2), Le(b, 32, 2);
  for (int i = 0; i < 6; ++i) Le(b, 0, 4);
  for (uint32_t p : {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x80FFFFFFu}) Le(b, p, 4);
  Le(b, 0, 4), Le(b, 0, 4);  // AND mask rows, padded to 4 bytes
  return b;
}

bool Write(const std::filesystem::path& dir, const std::string& name, const Bytes& data) {
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: seed_fuzz_data CORPUS_FOLDER\n"
      "  writes the fuzz target's seed inputs into CORPUS_FOLDER, made when missing\n";
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const std::string target = dir.filename().string();
  bool ok = true;
  if (target == "fuzz_cursor_file") {
    ok = Write(dir, "seed.cur", Cursor());
  } else if (target == "fuzz_lookup_table") {
    ok = Write(dir, "seed.txt",
               Text("\x10"
                    "1,2,3,4,5,6,7,8\n9,10\n*\n0x10, 010, -5, 4294967295\n"));
  } else if (target == "fuzz_plan_file") {
    ok = Write(dir, "seed.cpd",
               Text("// plan\r\n0x800010, 2005, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0, \"\x8C\x9B\", \"\"\r\n"
                    "81, 2005, 3, 18, 0, 0, 0, 0, 0, 0, 0, 0, \"\x8F\x74\", \"\\n\"\r\n"));
  } else if (target == "fuzz_game_data") {
    Bytes palette{0};
    for (uint32_t c = 0; c < 16; ++c) Le(palette, 0xFF000000u | c * 0x111111u, 4);
    Bytes pageInfo{1};
    Le(pageInfo, 26000, 4), Le(pageInfo, 0, 4);
    for (uint32_t i = 0; i < 16; ++i) Le(pageInfo, i % 3, 4);
    ok = Write(dir, "seed_palette", palette) && Write(dir, "seed_pageinfo", pageInfo);
  }
  return ok ? 0 : 1;
}
