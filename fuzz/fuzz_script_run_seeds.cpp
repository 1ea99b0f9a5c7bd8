// Seeds of fuzz_script_run: the sample's scripts and the guide's game cut
// into statements, a few dozen lines per input, some of them with threads
// made of the lines that follow; and seeds with the generator's scenes.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tools/tool_arguments.h"
#include "script_run_program.h"

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: seed_fuzz_script_run CORPUS_FOLDER\n"
      "  writes the fuzz target's seed inputs into CORPUS_FOLDER, made when missing\n";
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  emaki::fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  const size_t lines = emaki::fuzz::StatementDictionary().size();
  constexpr size_t kChunk = 48;
  int written = 0;
  for (size_t first = 0; first < lines; first += kChunk / 2) {
    const size_t count = std::min(kChunk, lines - first);
    const int threads = static_cast<int>((first / kChunk) % 4);
    const auto bytes = emaki::fuzz::DictionarySeed(first, count, threads);
    std::ofstream(dir / ("seed_lines_" + std::to_string(first)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
  }
  // The scenes, four to a seed among a dozen lines, game after game in turn
  // through them all.
  constexpr int kScenes = static_cast<int>(emaki::fuzz::Scene::kCount);
  for (int seed = 0; seed < kScenes; ++seed) {
    std::vector<emaki::fuzz::Scene> scenes;
    for (int k = 0; k < 4; ++k) scenes.push_back(static_cast<emaki::fuzz::Scene>((seed * 4 + k) % kScenes));
    const auto bytes =
        emaki::fuzz::DictionarySeed((static_cast<size_t>(seed) * 37) % lines, 12, seed % 3 == 2 ? 1 : 0, scenes);
    std::ofstream(dir / ("seed_scenes_" + std::to_string(seed)), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ++written;
  }
  std::printf("%d seeds from %zu statements and the scenes\n", written, lines);
  return written > 0 ? 0 : 1;
}
