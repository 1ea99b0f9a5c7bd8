// One logic tick of the control windows, in microseconds: 16 windows of 64
// button items (each with eight bindings and a two-cell sequence in every
// row), the mouse over one of them and the decide button pressed, so every
// item runs its hover test, bindings and cell step.
#include <benchmark/benchmark.h>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "platform/backend.h"
#include "platform/display_window.h"
#include "script/object_table.h"
#include "ui/control_windows.h"

namespace {

using namespace emaki;

constexpr int kWindows = 16;
constexpr int kSheet = 5;

void BuildWindows() {
  CreateSurfaceSlot(kSheet, 80, 20, 0);
  FillSurface(kSheet, nullptr, 0xFF336699);
  SurfaceCell cells[] = {{0, 0, 40, 20, 0, 0}, {40, 0, 40, 20, 0, 0}, {0, 0, 0, 0, 0, 0}};
  SetSurfaceCells(kSheet, cells, 1);
  for (int w = 0; w < kWindows; ++w) {
    int32_t* words = EditControlWindow(w)->words.data();
    words[kWinFlags] = static_cast<int32_t>(kCtlDefined | kCtlActive | kCtlShowsCells);
    for (int i = 0; i < kControlItemCount; ++i) {
      const int object = w * kControlItemCount + i;
      ObjectRecord& o = *AllocObject(object);
      o[kSourceSurface] = kSheet;
      o[kSrcRectWidth] = 40;
      o[kSrcRectHeight] = 20;
      o[kPosX] = (i % 16) * 50;
      o[kPosY] = (i / 16) * 30 + w * 2;
      int32_t* item = EditControlItem(w, i);
      item[kItemKind] = 2;
      item[kItemFlags] = static_cast<int32_t>(kCtlDefined | kCtlActive | kCtlShowsCells | 0x700);
      item[kItemObject] = object;
      item[kItemSurface] = kSheet;
      for (int e = 0; e < kCellEntries; e += 2) {
        int32_t* cell = item + kItemCells + e * 4;
        cell[0] = 0;
        cell[2] = 4;
        cell[4] = 1;
        cell[6] = 4;
        cell[7] = -2;
      }
      for (int k = 0; k < 8; ++k) item[kItemBindings + k * kBindingWords] = static_cast<int32_t>(0x1010000 | 1);
    }
  }
}

void BM_UpdateControlWindows(benchmark::State& state) {
  platform::InitPlatform(platform::BackendKind::kNull);
  platform::CreateGameWindow({});
  CreateDisplay(800, 600, 32, 0x300);
  ResetControlWindows();
  BuildWindows();
  SetCursorPosValue({60, 5});
  EditButtonMasks().words.pressed = 0x10;
  for (auto _ : state) {
    UpdateControlWindows();
    benchmark::DoNotOptimize(EditControlItem(0, 1)[kItemState]);
  }
  state.SetItemsProcessed(state.iterations() * kWindows * kControlItemCount);
  ResetControlWindows();
  ResetObjectTable();
}
BENCHMARK(BM_UpdateControlWindows)->Unit(benchmark::kMicrosecond);

}  // namespace
