// Writes a few small FBX files made by the test encoder, one per option set,
// so the fuzzer starts from streams that use every command form.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../tools/tool_arguments.h"
#include "support/fbx_encoder.h"

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: seed_fuzz_fbx CORPUS_FOLDER\n"
      "  writes the fuzz target's seed inputs into CORPUS_FOLDER, made when missing\n";
  // A status of 0 or more ends the program here; a negative one means argv[1] can be used as the
  // folder.
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);

  // A fixed seed: mt19937 gives the same sequence everywhere, so each run builds the same 3700
  // plain bytes.
  std::mt19937 random(7);
  std::vector<uint8_t> plain;
  for (int i = 0; i < 600; ++i) plain.push_back(static_cast<uint8_t>(random()));        // literals
  for (int i = 0; i < 400; ++i) plain.push_back(static_cast<uint8_t>(i % 3));           // short copies
  plain.insert(plain.end(), 2500, 0x11);                                                // long copies
  // The index stays within the five characters, so the closing zero is not copied.
  for (int i = 0; i < 200; ++i) plain.push_back(static_cast<uint8_t>("seed "[i % 5]));  // text

  struct Seed {
    const char* name;
    emaki::FbxEncodeOptions options;
  };
  // The lines below set options by index, so a seed added or moved here must keep them in step.
  // The first keeps the encoder's defaults.
  Seed seeds[] = {{"default", {}}, {"blocks", {}}, {"noops", {}}, {"open_end", {}}, {"short_forms", {}}};
  seeds[1].options.blockSize = 250;
  seeds[2].options.noOpEvery = 2;
  seeds[2].options.markSkipBytes = 3;
  seeds[2].options.blockSize = 1000;
  seeds[3].options.endWithMarks = false;
  seeds[4].options.maxLiteralRun = 257;
  seeds[4].options.maxCopyLength = 35;
  for (const Seed& seed : seeds) {
    std::vector<uint8_t> file = emaki::EncodeFbx(plain, "PNG", seed.options);
    std::ofstream out(directory / (std::string("seed_") + seed.name + ".fbx"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // Also catches a file that could not be opened, as writing to a failed stream leaves it
    // failed. Seeds already written stay in the folder.
    if (!out) return 1;
  }
  return 0;
}
