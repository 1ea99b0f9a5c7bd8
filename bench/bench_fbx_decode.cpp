// FBX decoding runs on every picture load; the figure is unpacked bytes per
// second for a full-screen 800x600 32-bit picture and for script-like text.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "files/fbx_decoder.h"
#include "support/fbx_encoder.h"

namespace emaki {
namespace {

constexpr size_t kWidth = 800;
constexpr size_t kHeight = 600;

// Gradients, flat panels and a few noisy rows: about what a background or
// event picture compresses like.
std::vector<uint8_t> PictureLike() {
  std::mt19937 random(1);
  std::vector<uint8_t> out(kWidth * kHeight * 4);
  for (size_t y = 0; y < kHeight; ++y) {
    for (size_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &out[(y * kWidth + x) * 4];
      bool flat = (x / 64 + y / 48) % 3 == 0;
      bool noisy = y % 97 < 9;
      p[0] = flat ? 40 : static_cast<uint8_t>(x / 4 + (noisy ? random() % 8 : 0));
      p[1] = flat ? 80 : static_cast<uint8_t>(y / 3);
      p[2] = flat ? 120 : static_cast<uint8_t>((x + y) / 6);
      p[3] = 255;
    }
  }
  return out;
}

std::vector<uint8_t> ScriptLike(size_t size) {
  static const char* const kWords[] = {"msg ", "wait ", "\x82\xA0\x82\xA2", "face 3 ", "\r\n", "bg 01 ", "se ", "; "};
  std::mt19937 random(2);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    for (const char* c = kWords[random() % std::size(kWords)]; *c && out.size() < size; ++c) out.push_back(*c);
  }
  return out;
}

void DecodeLoop(benchmark::State& state, const std::vector<uint8_t>& plain) {
  std::vector<uint8_t> file = EncodeFbx(plain);
  std::vector<uint8_t> out(plain.size());
  for (auto _ : state) {
    bool ok = FbxDecode(out, file);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  if (out != plain) state.SkipWithError("round trip differs");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
  state.counters["ratio"] = static_cast<double>(file.size()) / static_cast<double>(plain.size());
}

void BM_FbxDecodePicture(benchmark::State& state) {
  static const std::vector<uint8_t> plain = PictureLike();
  DecodeLoop(state, plain);
}
BENCHMARK(BM_FbxDecodePicture);

void BM_FbxDecodeScript(benchmark::State& state) {
  static const std::vector<uint8_t> plain = ScriptLike(256 * 1024);
  DecodeLoop(state, plain);
}
BENCHMARK(BM_FbxDecodeScript);

}  // namespace
}  // namespace emaki
