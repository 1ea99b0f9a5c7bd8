// One present of the drawing page, in microseconds: the whole 800 x 600
// frame, a typical page's changed areas (one typed character cell, the
// page-wait mark) and a line of text with the mark. On the null backend
// (the copy into the shown image alone) and on SDL (the window's own surface
// at 1:1; the dummy video driver without DISPLAY, else the X server's), and
// full screen, scaled through a renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "platform/backend.h"
#include "platform/display_window.h"

namespace {

using namespace emaki;

enum class Screen { kNull, kSdlWindow, kSdlFullScreen };

bool Open(Screen screen) {
  static Screen open = Screen::kNull;
  static bool ready = false;
  if (ready && open == screen) return true;
  ResetDisplayState();
  platform::ResetDisplayWindow();
  platform::ShutdownPlatform();
  platform::InitPlatform(screen == Screen::kNull ? platform::BackendKind::kNull : platform::BackendKind::kSdl);
  platform::WindowSettings settings;
  settings.captionSjis = "bench_present";
  if (!platform::CreateGameWindow(settings)) return false;
  const uint32_t flags = 0x300 | (screen == Screen::kSdlFullScreen ? kDisplayFullScreen : 0u);
  if (!CreateDisplay(800, 600, 32, flags)) return false;
  std::mt19937 random(3);
  auto* pixels = reinterpret_cast<uint32_t*>(SurfaceSlot(kDrawPageSlot)->pixels);
  for (int i = 0; i < 800 * 600; ++i) pixels[i] = static_cast<uint32_t>(random()) | 0xFF000000u;
  WaitVerticalBlank() = 0;  // the figure is the present, not the display's refresh
  open = screen;
  ready = true;
  return true;
}

void Present(benchmark::State& state, Screen screen, std::vector<Rect> rects) {
  if (!Open(screen)) {
    state.SkipWithError("no screen");
    return;
  }
  int64_t pixels = 0;
  for (const Rect& r : rects) pixels += int64_t{r.right - r.left} * (r.bottom - r.top);
  if (rects.empty()) pixels = 800 * 600;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentFrame(0, rects.empty() ? nullptr : rects.data(), static_cast<int>(rects.size())));
  }
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

const std::vector<Rect> kWholeFrame{};
const std::vector<Rect> kTypedCharacter{{64, 456, 88, 484}};
const std::vector<Rect> kWaitMark{{740, 560, 772, 592}};
// The list's union is presented: from the line's start to the mark.
const std::vector<Rect> kLineAndMark{{64, 456, 520, 484}, {520, 456, 552, 488}};

void BM_PresentNull_WholeFrame(benchmark::State& s) { Present(s, Screen::kNull, kWholeFrame); }
void BM_PresentNull_TypedCharacter(benchmark::State& s) { Present(s, Screen::kNull, kTypedCharacter); }
void BM_PresentNull_LineAndMark(benchmark::State& s) { Present(s, Screen::kNull, kLineAndMark); }
void BM_PresentSdl_WholeFrame(benchmark::State& s) { Present(s, Screen::kSdlWindow, kWholeFrame); }
void BM_PresentSdl_TypedCharacter(benchmark::State& s) { Present(s, Screen::kSdlWindow, kTypedCharacter); }
void BM_PresentSdl_WaitMark(benchmark::State& s) { Present(s, Screen::kSdlWindow, kWaitMark); }
void BM_PresentSdl_LineAndMark(benchmark::State& s) { Present(s, Screen::kSdlWindow, kLineAndMark); }
void BM_PresentSdlFullScreen_WholeFrame(benchmark::State& s) { Present(s, Screen::kSdlFullScreen, kWholeFrame); }

BENCHMARK(BM_PresentNull_WholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentNull_TypedCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentNull_LineAndMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdl_WholeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdl_TypedCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdl_WaitMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdl_LineAndMark)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentSdlFullScreen_WholeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
