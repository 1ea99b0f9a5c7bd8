// Decoding an 800 x 600 picture, in megapixels per second: the engine's PNG
// and BMP paths beside libpng's own simplified-API read of the same PNG.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "display/picture_decode.h"

namespace {

// Bmp24 relies on this width: a row of 800 * 3 = 2400 bytes is already a multiple of four, so it
// needs no BMP row padding. Another width could break that.
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;

// A picture with some texture, so the compressor has real work to undo.
std::vector<uint8_t> Pixels(int channels) {
  std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * static_cast<size_t>(channels));
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &pixels[(size_t{y} * kWidth + x) * static_cast<size_t>(channels)];
      // Each channel has its own horizontal slope, and the sum wraps at 256. At x = 100, y = 50, c
      // = 1 it is 200 + 150 + 39 = 389, stored as 133.
      for (int c = 0; c < channels; ++c) p[c] = static_cast<uint8_t>((x * (c + 1) + y * 3 + ((x * y) >> 7)) & 0xFF);
    }
  }
  return pixels;
}

// `channels` must match the bytes per pixel of `format`, because libpng reads the Pixels buffer by
// the format alone.
std::vector<uint8_t> Png(png_uint_32 format, int channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = format;
  const std::vector<uint8_t> pixels = Pixels(channels);
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes the file and
  // sets `size` to the bytes used, to which the vector is then cut. The row stride of 0 means
  // tightly packed rows.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

std::vector<uint8_t> Bmp24() {
  const uint32_t stride = kWidth * 3;
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not put below stay zero,
  // which for the compression field means plain uncompressed rows.
  std::vector<uint8_t> file(54 + size_t{stride} * kHeight);
  auto put = [&](size_t at, uint32_t v, int n) {
    // Low byte first, as BMP stores numbers: 800 (0x320) becomes 20 03 00 00.
    for (int i = 0; i < n; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, kWidth, 4);
  put(22, kHeight, 4);
  put(26, 1, 2);
  put(28, 24, 2);
  const std::vector<uint8_t> pixels = Pixels(3);
  std::copy(pixels.begin(), pixels.end(), file.begin() + 54);
  return file;
}

void SetRate(benchmark::State& state) {
  // One iteration counts as 0.48 megapixels; kIsRate divides the total by the measured time.
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6, benchmark::Counter::kIsRate);
}

void DecodeEnginePng(benchmark::State& state, png_uint_32 format, int channels) {
  // Encoded before the loop, so compression is not timed.
  const std::vector<uint8_t> file = Png(format, channels);
  std::vector<uint8_t> out(size_t{kWidth} * kHeight * 4);
  for (auto _ : state) {
    benchmark::DoNotOptimize(emaki::DecodePng(out.data(), 4, kWidth * 4, kWidth, kHeight, file));
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void DecodeSimplifiedPng(benchmark::State& state, png_uint_32 format, int channels) {
  const std::vector<uint8_t> file = Png(format, channels);
  std::vector<uint8_t> out(size_t{kWidth} * kHeight * 4);
  for (auto _ : state) {
    // Started afresh each time, since finishing a read frees libpng's state. The format is set
    // after the begin call, which fills in the file's own.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGRA;
    benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, out.data(), 0, nullptr));
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

void BM_PngRgb_Engine(benchmark::State& state) { DecodeEnginePng(state, PNG_FORMAT_RGB, 3); }
void BM_PngRgb_LibpngSimplified(benchmark::State& state) { DecodeSimplifiedPng(state, PNG_FORMAT_RGB, 3); }
void BM_PngRgba_Engine(benchmark::State& state) { DecodeEnginePng(state, PNG_FORMAT_RGBA, 4); }
void BM_PngRgba_LibpngSimplified(benchmark::State& state) { DecodeSimplifiedPng(state, PNG_FORMAT_RGBA, 4); }

void BM_Bmp24_Engine(benchmark::State& state) {
  const std::vector<uint8_t> file = Bmp24();
  std::vector<uint8_t> out(size_t{kWidth} * kHeight * 4);
  for (auto _ : state) {
    // Probing is timed too, as the decode takes the header it fills.
    emaki::PictureHeader header;
    emaki::ProbeBmp(file, &header);
    benchmark::DoNotOptimize(emaki::DecodeBmp(file, header, out.data(), 32, kWidth * 4));
    benchmark::ClobberMemory();
  }
  SetRate(state);
}

BENCHMARK(BM_PngRgb_Engine);
BENCHMARK(BM_PngRgb_LibpngSimplified);
BENCHMARK(BM_PngRgba_Engine);
BENCHMARK(BM_PngRgba_LibpngSimplified);
BENCHMARK(BM_Bmp24_Engine);

}  // namespace
