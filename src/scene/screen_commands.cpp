#include "scene/screen_commands.h"

#include <array>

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

// The group of four parts row r of the box draws from.
int RowGroup(int row, int32_t middleRows) {
  if (row <= 1) return row;
  return row <= middleRows + 1 ? 2 : 3;
}
int ColumnPart(int column, int32_t middleColumns) {
  if (column <= 1) return column;
  return column <= middleColumns + 1 ? 2 : 3;
}

}  // namespace

int BuildPartsBox(const PartsBox& box) {
  if (!SurfaceSlot(ResolvePageSlot(box.dest)) || !SurfaceSlot(ResolvePageSlot(box.sheet))) return 0;
  const int32_t w = box.partWidth, h = box.partHeight;
  std::array<Rect, kPartCount> parts{};
  for (int k = 0, i = 0; k < kPartCount; ++k) {
    if (!PartPresent(box.mask, k)) continue;
    parts[k] = Rect{box.sheetX + i * w, box.sheetY, box.sheetX + (i + 1) * w, box.sheetY + h};
    ++i;
  }
  int32_t cy = box.y;
  for (int row = 0; row < box.middleRows + 3; ++row) {
    const int group = RowGroup(row, box.middleRows) * kPartsPerRow;
    // A row takes its height when any of its four parts is present, also
    // when the only one is a middle part that no column places.
    bool present = false;
    for (int part = 0; part < kPartsPerRow; ++part) present = present || PartPresent(box.mask, group + part);
    if (!present) continue;
    int32_t cx = box.x;
    for (int column = 0; column < box.middleColumns + 3; ++column) {
      const int k = group + ColumnPart(column, box.middleColumns);
      if (!PartPresent(box.mask, k)) continue;
      // Copies onto the surface's own bounds; a box past its edge is cut there.
      CopySurfaceRect(box.sheet, parts[k], box.dest, Rect{cx, cy, cx + w, cy + h}, kNoColourKey);
      cx += w;
    }
    cy += h;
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
