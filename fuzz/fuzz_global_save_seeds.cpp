// Seeds for the global save target: whole files that the game writes, with
// empty tables and with flags, values and slot stamps set, so the fuzzer
// starts past the scrambled header and the magic instead of guessing them.
#include <filesystem>
#include <fstream>
#include <string>

#include "../tools/tool_arguments.h"
#include "files/scrambler.h"
#include "services/global_save.h"
#include "services/save_files.h"

namespace {

const emaki::SaveMagic kMagic{'K', 'Z', '7', 'V', 'G', '1', '0', '0'};

bool WriteSeed(const std::filesystem::path& file) {
  const auto bytes = emaki::EncodeGlobalSave(emaki::platform::CalendarTime{2026, 1, 0, 2, 3, 4, 5, 0}, kMagic);
  if (!bytes) return false;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: seed_fuzz_global_save CORPUS_FOLDER\n"
      "  writes the fuzz target's seed inputs into CORPUS_FOLDER, made when missing\n";
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  emaki::InitScrambleKeys();
  if (!WriteSeed(dir / "seed_empty.dat")) return 1;
  for (int n : {0, 5, 21, 255}) emaki::SetGlobalFlag(n);
  for (int n : {emaki::kValueDefaultFont, emaki::kValueTextSmoothing, emaki::kValueAnimationLevel})
    emaki::SetGlobalValue(n, n + 1);
  emaki::SlotTimes()[1] = emaki::platform::CalendarTime{2026, 12, 3, 16, 23, 30, 0, 0};
  if (!WriteSeed(dir / "seed_settings.dat")) return 1;
  return 0;
}
