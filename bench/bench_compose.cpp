// One full composition of a typical scene, presented on the null backend, in
// milliseconds per frame (median of the repetitions), beside memcpy of the
// bytes the draws write; and compositions of many sprites (200 and 1499,
// 64 x 64 with per-pixel alpha or 128 x 128 at alpha 128) beside pixman
// doing the same over-compositing onto the page; and a scene of 1000 live
// chip particles (500 additive pictures, 500 line trails) over a background,
// its chip step alone, its composition alone and both, per frame. The scene: an opaque 800 x 600 background, three
// 400 x 600 per-pixel-alpha standing pictures (one at alpha 128, one scaled
// 1.1 times), a 780 x 180 message window at alpha 192 and a 1560 x 360 text
// object drawn through the half-size effect.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <random>
#include <vector>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "platform/backend.h"
#include "platform/display_window.h"
#include "render/fx_half_size.h"
#include "render/render_table.h"
#include "scene/chips.h"
#include "scene/compose_frame.h"
#include "scene/frame_words.h"
#include "script/object_table.h"

namespace {

using namespace emaki;

constexpr int kBackground = 1;
constexpr int kStand = 2;
constexpr int kWindow = 3;
constexpr int kText = 4;
constexpr int kHalfSizeEffectKind = 18;  // effect 17

void Fill(int slot, int width, int height, std::mt19937& random, bool opaque) {
  CreateSurfaceSlot(slot, width, height, 0);
  auto* pixels = reinterpret_cast<uint32_t*>(SurfaceSlot(slot)->pixels);
  for (int i = 0; i < width * height; ++i) {
    const auto p = static_cast<uint32_t>(random());
    pixels[i] = opaque ? (p | 0xFF000000u) : p;
  }
}

ObjectRecord& Place(int index, int source, int x, int y, int priority) {
  ObjectRecord& object = *AllocObject(index);
  const SurfaceRecord* s = SurfaceSlot(source);
  object[kSourceSurface] = source;
  object[kSrcRectWidth] = s->width;
  object[kSrcRectHeight] = s->height;
  object[kPosX] = x;
  object[kPosY] = y;
  object[kDrawPriority] = priority;
  object[kVisible] = 1;
  object[kChanged] = 1;
  return object;
}

void PerPixelAlpha(ObjectRecord& object) {
  object[kDrawFlags] = static_cast<int32_t>(kDefaultDrawFlags & ~kConstantAlphaFlag);
}

void SetUpScene() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  platform::InitPlatform(platform::BackendKind::kNull);
  platform::CreateGameWindow({});
  CreateDisplay(800, 600, 32, 0x300);
  std::mt19937 random(5);
  Fill(kBackground, 800, 600, random, true);
  Fill(kStand, 400, 600, random, false);
  Fill(kWindow, 780, 180, random, true);
  Fill(kText, 1560, 360, random, false);
  Place(0, kBackground, 0, 0, 0);
  PerPixelAlpha(Place(10, kStand, 0, 0, 10));
  ObjectRecord& faded = Place(11, kStand, 200, 0, 11);
  PerPixelAlpha(faded);
  faded[kBlendMode] = 1;
  faded[kAlpha] = 128;
  ObjectRecord& near = Place(12, kStand, 400, 0, 12);
  PerPixelAlpha(near);
  near.SetFloat(kScaleX, 1.1f);
  near.SetFloat(kScaleY, 1.1f);
  ObjectRecord& window = Place(20, kWindow, 10, 410, 20);
  window[kBlendMode] = 1;
  window[kAlpha] = 192;
  ObjectRecord& text = Place(21, kText, 10, 410, 21);
  PerPixelAlpha(text);
  text[kEffectKind] = kHalfSizeEffectKind;
}

// Destination bytes one frame writes: background, two stands, the scaled
// stand clipped to the page (400 x 600 of 440 x 660), window, text at half
// size, and the present of the page.
constexpr int64_t kFrameBytes = 4LL * (800 * 600 + 2 * 400 * 600 + 400 * 600 + 780 * 180 + 780 * 180 + 800 * 600);

void BM_ComposeFrame(benchmark::State& state) {
  SetUpScene();
  for (auto _ : state) {
    FullRedrawRequest() = 1;
    benchmark::DoNotOptimize(ComposeFrame());
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// An animated page: the scene above with a sprite that moves every frame
// (every normal object is listed again, the text object with it) and a
// second message window of text; the text itself does not change. With
// the halved text kept (1) or halved afresh every frame as before (0).
constexpr int kSprite = 5;
constexpr int kSecondText = 6;

void BM_AnimatedPageWithMessageWindows(benchmark::State& state) {
  SetUpScene();
  static bool ready = false;
  if (!ready) {
    ready = true;
    std::mt19937 random(9);
    Fill(kSprite, 64, 64, random, true);
    Fill(kSecondText, 1200, 240, random, false);
    // Text surfaces are mostly the key colour around the glyphs.
    for (int slot : {kText, kSecondText}) {
      SurfaceRecord* s = SurfaceSlot(slot);
      auto* pixels = reinterpret_cast<uint32_t*>(s->pixels);
      for (int i = 0; i < s->width * s->height; ++i)
        if (random() % 4 != 0) pixels[i] = 0xFF00FF00u;
    }
    Place(30, kSprite, 0, 100, 15);
    ObjectRecord& second = Place(31, kSecondText, 100, 40, 22);
    second[kEffectKind] = kHalfSizeEffectKind;
    second[kColourKey] = static_cast<int32_t>(0xFF00FF00u);
    (*GetObject(21))[kColourKey] = static_cast<int32_t>(0xFF00FF00u);
  }
  SetHalfSizePlansEnabled(state.range(0) != 0);
  int x = 0;
  for (auto _ : state) {
    ObjectRecord& sprite = *GetObject(30);
    x = (x + 7) % 700;
    sprite[kPosX] = x;
    sprite[kChanged] = 1;
    benchmark::DoNotOptimize(ComposeFrame());
  }
  SetHalfSizePlansEnabled(true);
  state.SetLabel(state.range(0) ? "halved text kept" : "halved every frame");
}
BENCHMARK(BM_AnimatedPageWithMessageWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state) {
  std::vector<uint8_t> from(kFrameBytes, 1);
  std::vector<uint8_t> to(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Sprites over an opaque background, spread over the page.
constexpr int kSpriteSurface = 50;
constexpr int kSpriteBackground = 51;

void SetUpSprites(int count, int size, bool perPixel) {
  platform::InitPlatform(platform::BackendKind::kNull);
  platform::CreateGameWindow({});
  CreateDisplay(800, 600, 32, 0x300);
  for (int i = 0; i < kMainContextObject; ++i) FreeObject(i);
  std::mt19937 random(11);
  Fill(kSpriteBackground, 800, 600, random, true);
  Fill(kSpriteSurface, size, size, random, !perPixel);
  Place(0, kSpriteBackground, 0, 0, 0);
  for (int i = 1; i <= count && i < 1500; ++i) {
    ObjectRecord& sprite = Place(i, kSpriteSurface, (i * 37) % (800 - size), (i * 53) % (600 - size), i);
    if (perPixel) {
      PerPixelAlpha(sprite);
    } else {
      sprite[kBlendMode] = 1;
      sprite[kAlpha] = 128;
    }
  }
}

void BM_ComposeSprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool perPixel = state.range(1) != 0;
  const int size = perPixel ? 64 : 128;
  SetUpSprites(count, size, perPixel);
  for (auto _ : state) {
    FullRedrawRequest() = 1;
    benchmark::DoNotOptimize(ComposeFrame());
  }
  state.SetLabel(perPixel ? "64x64 per-pixel alpha" : "128x128 alpha 128");
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ComposeSprites)
    ->Args({200, 1})
    ->Args({1499, 1})
    ->Args({200, 0})
    ->Args({1499, 0})
    ->Unit(benchmark::kMillisecond);

// The same page with pixman: the background copied, every sprite composited
// over it (premultiplied, as pixman keeps pixels), then the present's copy.
void BM_PixmanSprites(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool perPixel = state.range(1) != 0;
  const int size = perPixel ? 64 : 128;
  std::mt19937 random(11);
  std::vector<uint32_t> background(800 * 600), page(800 * 600), shown(800 * 600), sprite(size * size);
  for (uint32_t& p : background) p = static_cast<uint32_t>(random()) | 0xFF000000u;
  for (uint32_t& p : sprite) {
    const uint32_t v = static_cast<uint32_t>(random());
    const uint32_t a = perPixel ? v >> 24 : 0xFF;
    auto channel = [&](int shift) { return (((v >> shift) & 0xFF) * a / 255) << shift; };
    p = (a << 24) | channel(16) | channel(8) | channel(0);
  }
  pixman_image_t* back = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, background.data(), 800 * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, page.data(), 800 * 4);
  pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, 800, 600, shown.data(), 800 * 4);
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size, sprite.data(), size * 4);
  pixman_color_t half{0, 0, 0, 0x8080};
  pixman_image_t* mask = perPixel ? nullptr : pixman_image_create_solid_fill(&half);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, back, nullptr, dst, 0, 0, 0, 0, 0, 0, 800, 600);
    for (int i = 1; i <= count && i < 1500; ++i) {
      pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, (i * 37) % (800 - size),
                               (i * 53) % (600 - size), size, size);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, dst, nullptr, out, 0, 0, 0, 0, 0, 0, 800, 600);
    benchmark::ClobberMemory();
  }
  for (pixman_image_t* image : {back, dst, out, src, mask}) {
    if (image) pixman_image_unref(image);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PixmanSprites)
    ->Args({200, 1})
    ->Args({1499, 1})
    ->Args({200, 0})
    ->Args({1499, 0})
    ->Unit(benchmark::kMillisecond);

// 500 falling pictures (16 x 16, additive, scaled by depth) and 500 falling
// lines, each over 500 objects of its own: both emitters run full, each
// particle that leaves the kill box making room for a new one.
constexpr int kChipPicture = 52;
constexpr int kChipRangeSize = 500;

void SetUpChips() {
  platform::InitPlatform(platform::BackendKind::kNull);
  platform::CreateGameWindow({});
  CreateDisplay(800, 600, 32, 0x300);
  for (int i = 0; i < kMainContextObject; ++i) FreeObject(i);
  ResetChips();
  std::mt19937 random(13);
  Fill(kSpriteBackground, 800, 600, random, true);
  Fill(kChipPicture, 16, 16, random, true);
  Place(0, kSpriteBackground, 0, 0, 0);
  CreateChipEmitter(0, 1, 1, 1 + kChipRangeSize, kChipPicture, 8 * 65536);
  CreateChipEmitter(1, 1 + kChipRangeSize, 1, 1 + 2 * kChipRangeSize, 0, 0);
  for (int i = 0; i < 400; ++i) StepChips();
  FullRedrawRequest() = 1;
  ComposeFrame();
}

void CountParticles(benchmark::State& state) { state.counters["particles"] = static_cast<double>(ChipLiveCount() - 2); }

void BM_StepChips(benchmark::State& state) {
  SetUpChips();
  for (auto _ : state) benchmark::DoNotOptimize(StepChips());
  CountParticles(state);
}
BENCHMARK(BM_StepChips)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What the particles' changed objects cost to draw after a step.
void BM_ComposeChips(benchmark::State& state) {
  SetUpChips();
  for (auto _ : state) {
    state.PauseTiming();
    StepChips();
    state.ResumeTiming();
    benchmark::DoNotOptimize(ComposeFrame());
  }
  CountParticles(state);
}
BENCHMARK(BM_ComposeChips)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ChipsFrame(benchmark::State& state) {
  SetUpChips();
  for (auto _ : state) {
    StepChips();
    benchmark::DoNotOptimize(ComposeFrame());
  }
  CountParticles(state);
}
BENCHMARK(BM_ChipsFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
