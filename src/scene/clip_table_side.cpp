/*
 * Packs the clip table into a fixed-size little-endian block tied by hash to one page image, and
 * stores it beside the slot file. Decoding gives a whole table or nullopt. For a load, the table
 * waits in a single pending slot until the restore takes it, and PutBackClipTable then installs it
 * and re-indexes the objects still alive.
 */
#include "scene/clip_table_side.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <map>

#include "files/file_access.h"
#include "platform/log.h"
#include "script/byte_order.h"
#include "script/object_table.h"

namespace emaki {
namespace {

constexpr std::array<uint8_t, 8> kMagic = {'E', 'M', 'K', 'C', 'L', 'P', '0', '1'};
constexpr size_t kHash = 8;
constexpr size_t kCount = 16;
constexpr size_t kRects = 20;
static_assert(kRects + kClipTableSize * 16 == kClipSideSize);

// 64-bit FNV-1a: xor the byte, then multiply, wrapping modulo 2^64. The value is stored in files,
// so a change to the constants or the order makes existing blocks fail to match.
uint64_t PageHash(std::span<const uint8_t> page) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : page) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

std::optional<ClipTableRecord>& Pending() {
  static std::optional<ClipTableRecord> pending;
  return pending;
}

// The index of `rect` in the table, appended when it is not there; -1
// when the table is full.
int IndexOf(ClipTableRecord& table, const Rect& rect) {
  // Only entries below the count are compared, so leftover rectangles past it can't match.
  for (int i = 0; i < table.count; ++i)
    if (table.rects[static_cast<size_t>(i)] == rect) return i;
  if (table.count >= kClipTableSize) return -1;
  table.rects[static_cast<size_t>(table.count)] = rect;
  // Post-increment: with a count of 3 the rectangle went into entry 3, 3 is returned and the count
  // becomes 4.
  return table.count++;
}

}  // namespace

std::vector<uint8_t> EncodeClipSide(const ClipTableRecord& table, std::span<const uint8_t> page) {
  std::vector<uint8_t> out(kClipSideSize);
  uint8_t* p = out.data();
  std::memcpy(p, kMagic.data(), kMagic.size());
  const uint64_t hash = PageHash(page);
  PutLe32(p + kHash, static_cast<uint32_t>(hash));
  PutLe32(p + kHash + 4, static_cast<uint32_t>(hash >> 32));
  PutLe32(p + kCount, static_cast<uint32_t>(table.count));
  // Entries past the count are written too, which keeps the block at its fixed size.
  for (size_t i = 0; i < kClipTableSize; ++i) {
    const Rect& r = table.rects[i];
    const int32_t words[4] = {r.left, r.top, r.right, r.bottom};
    for (size_t w = 0; w < 4; ++w) PutLe32(p + kRects + 16 * i + 4 * w, static_cast<uint32_t>(words[w]));
  }
  return out;
}

std::optional<ClipTableRecord> DecodeClipSide(std::span<const uint8_t> bytes, std::span<const uint8_t> page) {
  // This must precede the reads below, which use fixed offsets into the block.
  if (bytes.size() != kClipSideSize) return std::nullopt;
  const uint8_t* p = bytes.data();
  const uint64_t hash = GetLe32(p + kHash) | static_cast<uint64_t>(GetLe32(p + kHash + 4)) << 32;
  if (std::memcmp(p, kMagic.data(), kMagic.size()) != 0 || hash != PageHash(page)) return std::nullopt;
  ClipTableRecord table{};
  table.count = static_cast<int32_t>(GetLe32(p + kCount));
  // Later code indexes the 16 rectangles by this count, so a value outside 1 to 16 rejects the
  // block.
  if (table.count < 1 || table.count > kClipTableSize) return std::nullopt;
  for (size_t i = 0; i < kClipTableSize; ++i) {
    int32_t words[4];
    for (size_t w = 0; w < 4; ++w) words[w] = static_cast<int32_t>(GetLe32(p + kRects + 16 * i + 4 * w));
    table.rects[i] = Rect{words[0], words[1], words[2], words[3]};
  }
  return table;
}

void WriteClipSideBeside(const std::string& slotPath, int slot, std::span<const uint8_t> page) {
  // The last failure said for each slot file, so a full disk is said once.
  static std::map<std::string, int> lastErrors;
  const std::string path = slotPath + kClipSideSuffix;
  int error = 0;
  const bool written = WriteGameFile(path, EncodeClipSide(ClipTable(), page), &error);
  // Zero stands for success in lastErrors, so a failure without a code needs a nonzero one or it
  // would go unlogged.
  if (!written && error == 0) error = EIO;
  int& last = lastErrors[slotPath];
  if (!written && error != last)
    platform::LogError("Slot %d saved without its clip table: cannot write '%s': %s", slot, path.c_str(),
                       std::strerror(error));
  // A successful write clears the memory, so the same error is logged again if it returns later.
  last = written ? 0 : error;
}

std::optional<ClipTableRecord> ReadClipSideBeside(const std::string& slotPath, std::span<const uint8_t> page) {
  const std::string path = slotPath + kClipSideSuffix;
  if (!FileExists(path, false, false)) return std::nullopt;
  const auto file = ReadGameFile(path, false, false, false);
  if (!file) return std::nullopt;
  return DecodeClipSide(std::span<const uint8_t>(file->data(), file->size()), page);
}

void PendRestoredClipTable(const std::optional<ClipTableRecord>& table) { Pending() = table; }

std::optional<ClipTableRecord> TakeRestoredClipTable() {
  std::optional<ClipTableRecord> table;
  // Swapping with an empty optional clears the pending slot; moving from it would leave it
  // engaged.
  table.swap(Pending());
  return table;
}

void PutBackClipTable(const std::optional<ClipTableRecord>& table) {
  ForgetToldClipIndices();
  if (!table) return;
  // A copy, not a reference: the next line overwrites the table, and the kept objects' indices
  // still refer to the old rectangles.
  const ClipTableRecord live = ClipTable();
  ClipTable() = *table;
  for (int i = 0; i < kObjectCount; ++i) {
    ObjectRecord* o = GetObject(i);
    if (!o) continue;
    const int32_t index = (*o)[kClipIndex];
    if (index <= 0 || index >= live.count) continue;
    // If old entry 2 equals loaded entry 1, the object's index becomes 1. If it matches none and
    // the loaded count is 2, it is appended as entry 2. A full table gives -1, and the object
    // falls back to entry 0.
    const int found = IndexOf(ClipTable(), live.rects[static_cast<size_t>(index)]);
    if (found < 0)
      platform::LogError("Object %d kept through the load lost its clip: the loaded clip table is full", i);
    (*o)[kClipIndex] = found < 0 ? 0 : found;
  }
}

}  // namespace emaki
