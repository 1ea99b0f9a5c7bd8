// Seeds for the movie target: a short MPEG-1 system stream made by the
// ffmpeg command line, and two damaged forms of it that once crashed the
// decoder (a stream with a picture size and no picture, and a stream whose
// picture size changes after the start).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/damaged_movies.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
    return 2;
  }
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
