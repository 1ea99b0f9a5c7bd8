#include "scene/clip_table.h"

namespace emaki {
namespace {

constexpr ClipTableRecord kStartTable{{Rect{0, 0, 800, 600}}, 1};

}  // namespace

ClipTableRecord& ClipTable() {
  static ClipTableRecord table = kStartTable;
  return table;
}

const Rect* ClipTableEntry(int index) {
  if (index < 0 || index >= kClipTableSize) return nullptr;
  return &ClipTable().rects[index];
}

void ResetClipTable() { ClipTable() = kStartTable; }

}  // namespace emaki
