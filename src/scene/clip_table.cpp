/*
 * Keeps the run's single clip table in a function-local static and resolves an object's index to
 * the rectangle it draws with. One bit per object remembers who has already been reported.
 */
#include "scene/clip_table.h"

#include <bitset>

#include "platform/log.h"
#include "script/object_table.h"

namespace emaki {
namespace {

constexpr ClipTableRecord kStartTable{{Rect{0, 0, 800, 600}}, 1};

std::bitset<kObjectCount>& Told() {
  static std::bitset<kObjectCount> told;
  return told;
}

}  // namespace

ClipTableRecord& ClipTable() {
  static ClipTableRecord table = kStartTable;
  return table;
}

const Rect* ClipTableEntry(int index) {
  if (index < 0 || index >= kClipTableSize) return nullptr;
  return &ClipTable().rects[index];
}

const Rect* ClipEntryToDraw(int32_t index, int objectIndex) {
  const Rect* entry = ClipTableEntry(index);
  // With a count of 3, index 2 returns here, index 7 goes on to the fallback, and index 16 returns
  // null.
  if (!entry || index < ClipTable().count) return entry;
  // The range test comes first because bitset::test throws on a position outside the set.
  if (objectIndex >= 0 && objectIndex < kObjectCount && !Told().test(static_cast<size_t>(objectIndex))) {
    Told().set(static_cast<size_t>(objectIndex));
    platform::LogError(
        "Object %d names clip %d, which this run's clip table does not hold (a page saved without its clip table): "
        "drawn unclipped",
        objectIndex, index);
  }
  return &ClipTable().rects[0];
}

void ForgetToldClipIndices() { Told().reset(); }

void ResetClipTable() {
  ClipTable() = kStartTable;
  ForgetToldClipIndices();
}

}  // namespace emaki
