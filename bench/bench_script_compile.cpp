// Script compile and load speed over a generated script of typical
// statements: assignments, branches, messages with sequences, commands.
#include <benchmark/benchmark.h>

#include <string>

#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace {

std::string TypicalScript(int blocks) {
  std::string s;
  for (int i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i);
    s += ":scene" + n + "\n";
    s += "@" + n + " = @" + n + " + 2 * 3 // counter\n";
    s += "If2 @" + n + " >= 10\n";
    s += "  {1 \\Name(1,2)Line " + n + " of the scene.\\n\\Col(3)More text here.\\p}\n";
    s += "Else\n";
    s += "  CPos 10 20 30 40\n";
    s += "  Wait 60\n";
    s += "EndIf\n";
    s += "LoadPic 1 \"bg" + n + ".png\"\n";
  }
  return s;
}

void BM_CompileScript(benchmark::State& state) {
  const std::string source = TypicalScript(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(emaki::CompileScript(source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompileScript)->Arg(10)->Arg(1000);

void BM_DecodeCompiledScript(benchmark::State& state) {
  const auto bytes = emaki::EncodeCompiledScript(emaki::CompileScript(TypicalScript(1000)).script);
  for (auto _ : state) {
    emaki::CompiledScript script;
    benchmark::DoNotOptimize(emaki::DecodeCompiledScript(bytes, &script));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeCompiledScript);

}  // namespace
