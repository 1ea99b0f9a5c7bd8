#include "scene/screen_commands.h"

#include <algorithm>
#include <array>
#include <utility>

#include "display/display.h"
#include "display/surface/surface_table.h"
#include "display/surface_copy.h"
#include "scene/command_support.h"
#include "scene/frame_words.h"
#include "script/command_table.h"

namespace emaki {
namespace {

constexpr int kPartCount = 16;
constexpr int kPartsPerRow = 4;

struct Rect64 {
  int64_t left, top, right, bottom;
};

void OvlCtrl(OperandCursor* cursor) {
  OverlayOffFlag() = FetchIntOr(cursor, 1) == 0 ? 1 : 0;
  FullRedrawRequest() = 1;
}

void RedrawAll(OperandCursor*) { FullRedrawRequest() = 1; }

// Resuming draws only what changed; a full redraw is the script's to ask.
void ForceNoDraw(OperandCursor* cursor) { NoDrawFlag() = FetchIntOr(cursor, 0); }

void PartsBuilt(OperandCursor* cursor) {
  int32_t v[11];
  for (int32_t& value : v) value = FetchIntOr(cursor, 0);
  BuildPartsBox(PartsBox{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], static_cast<uint32_t>(v[8]), v[9], v[10]});
}

bool PartPresent(uint32_t mask, int k) { return (mask & (0x8000u >> k)) != 0; }

// The rows (or the columns of a row) of a box with `middle` repeats: the
// first, the second, the middle one `middle` times, the last; a box of
// middle + 3 that leaves out the ends when it is shorter.
struct Run {
  int group;  // 0 to 3
  int64_t count;
};
std::array<Run, 4> Runs(int32_t middle) {
  const int64_t length = int64_t{middle} + 3;
  return {Run{0, length > 0 ? 1 : 0}, Run{1, length > 1 ? 1 : 0}, Run{2, std::max<int64_t>(middle, 0)},
          Run{3, length > 2 ? 1 : 0}};
}

// Of `count` spans of `size` from `from` on, the first and one past the
// last that reach into 0..edge.
std::pair<int64_t, int64_t> SpansOnSurface(int64_t from, int64_t size, int64_t count, int64_t edge) {
  const int64_t first = from + size > 0 ? 0 : (-from - size) / size + 1;
  const int64_t end = from >= edge ? 0 : (edge - from + size - 1) / size;
  return {std::min(first, count), std::min(end, count)};
}

// One part copied to (x, y) of the destination, cut to the surface: what
// lies outside it is never handed to the copy, so no edge leaves 32 bits.
void CopyPart(const PartsBox& box, const Rect64& part, int64_t x, int64_t y, int64_t width, int64_t height) {
  const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
  const int64_t right = std::min(x + (part.right - part.left), width);
  const int64_t bottom = std::min(y + (part.bottom - part.top), height);
  if (left >= right || top >= bottom) return;
  const int64_t sx = part.left + (left - x), sy = part.top + (top - y);
  const int64_t sr = sx + (right - left), sb = sy + (bottom - top);
  if (sx < INT32_MIN || sy < INT32_MIN || sr > INT32_MAX || sb > INT32_MAX) return;  // off every sheet
  const auto n = [](int64_t v) { return static_cast<int32_t>(v); };
  CopySurfaceRect(box.sheet, Rect{n(sx), n(sy), n(sr), n(sb)}, box.dest, Rect{n(left), n(top), n(right), n(bottom)},
                  kNoColourKey);
}

}  // namespace

int BuildPartsBox(const PartsBox& box) {
  const SurfaceRecord* dest = SurfaceSlot(ResolvePageSlot(box.dest));
  if (!dest || !SurfaceSlot(ResolvePageSlot(box.sheet))) return 0;
  const int64_t w = box.partWidth, h = box.partHeight;
  // Parts of no size draw nothing and take no room that could end a row.
  if (w <= 0 || h <= 0) return 1;
  std::array<Rect64, kPartCount> parts{};
  for (int k = 0, i = 0; k < kPartCount; ++k) {
    if (!PartPresent(box.mask, k)) continue;
    parts[k] = Rect64{box.sheetX + i * w, box.sheetY, box.sheetX + (i + 1) * w, box.sheetY + h};
    ++i;
  }
  // Rows and columns past the surface's edges are counted, not drawn, so a
  // huge middle count costs no more than the surface holds.
  int64_t cy = box.y;
  for (const Run& row : Runs(box.middleRows)) {
    const int group = row.group * kPartsPerRow;
    // A row takes its height when any of its four parts is present, also
    // when the only one is a middle part that no column places.
    bool present = false;
    for (int part = 0; part < kPartsPerRow; ++part) present = present || PartPresent(box.mask, group + part);
    if (!present || row.count == 0) continue;
    const auto [firstRow, endRow] = SpansOnSurface(cy, h, row.count, dest->height);
    for (int64_t r = firstRow; r < endRow; ++r) {
      const int64_t y = cy + r * h;
      int64_t cx = box.x;
      for (const Run& column : Runs(box.middleColumns)) {
        const int k = group + column.group;
        if (!PartPresent(box.mask, k) || column.count == 0) continue;
        const auto [first, end] = SpansOnSurface(cx, w, column.count, dest->width);
        for (int64_t c = first; c < end; ++c) CopyPart(box, parts[k], cx + c * w, y, dest->width, dest->height);
        cx += column.count * w;
      }
    }
    cy += row.count * h;
  }
  return 1;
}

void BindScreenCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"OvlCtrl", OvlCtrl},
      {"RedrawAll", RedrawAll},
      {"ForceNoDraw", ForceNoDraw},
      {"PartsBuilt", PartsBuilt},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

}  // namespace emaki
