// The global save's write: 6880 bytes written whole and synced (temporary
// file, fsync, rename, directory fsync), which every newly read page and
// every changed flag asks for, against what the frame pays when the write
// is handed to the writer thread. The folder is a fresh temporary one, or
// the directory EMAKI_BENCH_DIR names (a slow disk, say).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "support/temp_game_dir.h"

namespace {

constexpr size_t kGlobalSaveBytes = 6880;

// The program directory: the named folder when given, else a temporary one.
class SaveFolder {
 public:
  SaveFolder() {
    const char* named = getenv("EMAKI_BENCH_DIR");
    path_ = named && *named ? std::string(named) : temp_.path();
    std::filesystem::create_directories(path_);
    emaki::SetProgramDirectory(path_);
  }

 private:
  emaki::test::TempGameDir temp_;
  std::string path_;
};

std::vector<uint8_t> Image(int64_t n) { return std::vector<uint8_t>(kGlobalSaveBytes, static_cast<uint8_t>(n)); }

// One synced write on the caller's thread; the slowest one is reported too.
void BM_GlobalSaveWriteOnFrame(benchmark::State& state) {
  SaveFolder folder;
  double slowestMs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> image = Image(++n);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = emaki::WriteGameFile("KZ7V_gbl.dat", image);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!ok) state.SkipWithError("the write failed");
    state.SetIterationTime(took.count());
    slowestMs = std::max(slowestMs, took.count() * 1000);
  }
  state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_GlobalSaveWriteOnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The frame's share when the writer thread writes: a queued image, the
// writes coalescing behind it; the flush at the end is not the frame's.
void BM_GlobalSaveQueuedFromFrame(benchmark::State& state) {
  SaveFolder folder;
  // The thread's start, once per run, is timed apart.
  const auto first = std::chrono::steady_clock::now();
  emaki::QueueGameFileWrite("KZ7V_gbl.dat", Image(0));
  const std::chrono::duration<double> firstTook = std::chrono::steady_clock::now() - first;
  emaki::FlushGameFileWrites();
  state.counters["first_ms"] = firstTook.count() * 1000;
  double slowestMs = 0;
  int64_t n = 0;
  for (auto _ : state) {
    std::vector<uint8_t> image = Image(++n);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = emaki::QueueGameFileWrite("KZ7V_gbl.dat", std::move(image));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!ok) state.SkipWithError("the queue refused the path");
    state.SetIterationTime(took.count());
    slowestMs = std::max(slowestMs, took.count() * 1000);
  }
  if (!emaki::FlushGameFileWrites()) state.SkipWithError("a queued write failed");
  state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_GlobalSaveQueuedFromFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
