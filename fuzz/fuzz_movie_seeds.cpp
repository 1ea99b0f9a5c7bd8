// Seeds for the movie target: a short MPEG-1 system stream made by the
// ffmpeg command line, and two damaged forms of it that once crashed the
// decoder (a stream with a picture size and no picture, and a stream whose
// picture size changes after the start).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/tool_arguments.h"
#include "support/damaged_movies.h"

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: seed_fuzz_movie CORPUS_FOLDER\n"
      "  writes the fuzz target's seed inputs into CORPUS_FOLDER, made when missing\n";
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
      {"seed_pattern.mpg", emaki::test::SmallMovie(160, 120)},
      {"seed_size_only.mpg", emaki::test::SizeWithoutPictureMovie()},
      {"seed_size_change.mpg", emaki::test::SizeChangingMovie()},
  };
  for (const auto& [name, bytes] : seeds) {
    if (bytes.empty()) continue;  // no ffmpeg: the target starts from nothing
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
