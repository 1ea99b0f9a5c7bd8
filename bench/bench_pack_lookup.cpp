// Pack lookup and resource resolution: what a picture or script load pays
// before it reads a byte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <string>

#include "files/pack_archive.h"
#include "files/resource_resolver.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace {

using emaki::test::PackWriter;

// prefix + number + extension, built in place (GCC 12 warns falsely on the
// chain of temporaries).
std::string EntryName(const char* prefix, int number, const char* extension) {
  std::string name = prefix;
  name += std::to_string(number);
  name += extension;
  return name;
}

// A game folder with a 4000-entry picture pack and the main packs mounted.
class PackFixture {
 public:
  PackFixture() {
    PackWriter pack("Graph\\");
    for (int i = 0; i < 4000; ++i) pack.Add(EntryName("bg", 10000 + i, ".png"), "x");
    pack.WriteTo(dir_ / "KZ7V_Grp.fpk");
    PackWriter sys;
    for (int i = 0; i < 300; ++i) sys.Add(EntryName("s", i, ".qbx"), "x");
    sys.WriteTo(dir_ / "KZ7V_Sys.fpk");
    emaki::MountGamePacks();
    // A game folder as a player has it: written long before it is played.
    timespec old[2];
    clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 86400;
    old[1] = old[0];
    utimensat(AT_FDCWD, dir_.path().c_str(), old, 0);
  }

 private:
  emaki::test::TempGameDir dir_;
};

void BM_FindPackEntry(benchmark::State& state) {
  PackFixture fixture;
  int i = 0;
  for (auto _ : state) {
    std::string name = "Graph\\BG" + std::to_string(10000 + (i++ * 37) % 4000) + ".PNG";
    benchmark::DoNotOptimize(emaki::FindPackEntry(name, 1));
  }
}
BENCHMARK(BM_FindPackEntry);

void BM_ResolvePictureInPack(benchmark::State& state) {
  PackFixture fixture;
  std::string out;
  uint32_t where = 0;
  int i = 0;
  for (auto _ : state) {
    std::string name = "bg" + std::to_string(10000 + (i++ * 37) % 4000);
    benchmark::DoNotOptimize(emaki::ResolveResourcePath(&out, 260, &where, name, "Graph", emaki::kSearchAll));
  }
}
BENCHMARK(BM_ResolvePictureInPack);

void BM_ResolveMissingPicture(benchmark::State& state) {
  PackFixture fixture;
  std::string out;
  uint32_t where = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(emaki::ResolveResourcePath(&out, 260, &where, "nothing", "Graph", emaki::kSearchAll));
  }
}
BENCHMARK(BM_ResolveMissingPicture);

}  // namespace
