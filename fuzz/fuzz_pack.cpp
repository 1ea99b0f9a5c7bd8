// Pack directories from arbitrary bytes: parsed directly, then mounted from a
// file with their nested packs and searched.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/file_access.h"
#include "files/pack_archive.h"

namespace {

// The folder is made once, on the first call, and its path kept for the whole run. mkdtemp
// rewrites the X's in place, so pattern must be writable; it is static so that the captureless
// exit handler can name it, and being built before that handler is registered, it outlives it.
const std::string& GameDir() {
  static const std::string dir = [] {
    static std::string pattern = (std::filesystem::temp_directory_path() / "emaki-fuzz-pack-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    // The folder and its pack go when the run ends.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(pattern, ignored);
    });
    emaki::SetProgramDirectory(pattern);
    return pattern;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = GameDir() + "/p.fpk";
  std::span<const uint8_t> bytes(data, size);
  (void)emaki::ParsePackDirectory(bytes, 0, size);

  // "wb" truncates, so nothing of a longer earlier input stays behind the new bytes.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int slots = emaki::MountPack("p.fpk", false, 0);
  for (int s = 0; s < slots; ++s) {
    const emaki::PackSlot* slot = emaki::GetPackSlot(s);
    for (const emaki::PackEntry& entry : slot->directory) {
      // The key joins the slot's prefix and the entry's own name.
      std::string key = slot->prefix + std::string(entry.Name());
      (void)emaki::FindPackEntry(key, s);
    }
    (void)emaki::FindPackEntry("a.txt", s);
  }
  if (slots > 0) (void)emaki::ReadGameFile("a.txt", true, false, false);
  // The next input rewrites p.fpk, so no slot may stay mounted on it.
  emaki::UnmountAllPacks();
  return 0;
}
