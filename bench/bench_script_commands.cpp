// Script commands whose operands can ask for a lot of work: RegPrintf with
// widths and precisions far past its 1023-byte result.
#include <benchmark/benchmark.h>

#include <string>

#include "script/headless_runner.h"

namespace {

// One tick runs the statement once and waits again.
void RunPrintf(benchmark::State& state, const std::string& conversion) {
  emaki::test::HeadlessRunner runner;
  runner.AddScript("main", ":s\nRegPrintf 80, 400, \"" + conversion + "\", 5\nWait 1\nJump \"s\"\n");
  if (!runner.Start()) {
    state.SkipWithError("the script did not start");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runner.Tick());
}

void BM_RegPrintfPlain(benchmark::State& state) { RunPrintf(state, "%d"); }
BENCHMARK(BM_RegPrintfPlain);

void BM_RegPrintfHugeWidth(benchmark::State& state) { RunPrintf(state, "%999999999d"); }
BENCHMARK(BM_RegPrintfHugeWidth)->Unit(benchmark::kMillisecond);

void BM_RegPrintfHugePrecision(benchmark::State& state) { RunPrintf(state, "%.999999999d"); }
BENCHMARK(BM_RegPrintfHugePrecision)->Unit(benchmark::kMillisecond);

}  // namespace
