// Script compile and load speed over a generated script of typical
// statements: assignments, branches, messages with sequences, commands;
// and over scripts a maker gets wrong as a whole: a hundred thousand lines
// of errors or of warnings, and a large script saved as UTF-16, each of
// which should take time in proportion to its size.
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

// Each line an error, deep into the file.
void BM_CompileErrorLines(benchmark::State& state) {
  std::string source;
  for (int i = 0; i < state.range(0); ++i) source += "Bogus " + std::to_string(i) + "\n";
  for (auto _ : state) benchmark::DoNotOptimize(emaki::CompileScript(source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompileErrorLines)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each line a warning of its own.
void BM_CompileWarningLines(benchmark::State& state) {
  std::string source = ":s\n";
  for (int i = 0; i < state.range(0); ++i) source += "{1 \\eA " + std::to_string(i) + "}\n";
  for (auto _ : state) benchmark::DoNotOptimize(emaki::CompileScript(source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompileWarningLines)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A typical script of about 1.2 MB saved as UTF-16 (LE, with and without
// its mark): refused before any line is read.
void BM_CompileUtf16(benchmark::State& state) {
  const std::string text = TypicalScript(3300);
  std::string source = state.range(0) ? "\xFF\xFE" : "";
  for (const char c : text) {
    source += c;
    source += '\0';
  }
  for (auto _ : state) benchmark::DoNotOptimize(emaki::CompileScript(source));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_CompileUtf16)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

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
