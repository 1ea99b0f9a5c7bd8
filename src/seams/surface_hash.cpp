#include "seams/surface_hash.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "platform/log.h"

namespace emaki {

namespace {

// Four lanes of eight bytes a step: a record hashes every surface's pixels,
// and bytes one at a time made that the slowest part of a page start.
uint64_t Mix(uint64_t lane, uint64_t v) {
  lane ^= v * 0x9E3779B97F4A7C15ull;
  lane = (lane << 31) | (lane >> 33);
  return lane * 0xC2B2AE3D27D4EB4Full;
}

uint64_t RowHash(const uint8_t* row, size_t bytes, uint64_t hash) {
  std::array<uint64_t, 4> lanes = {hash, hash ^ 0x1, hash ^ 0x2, hash ^ 0x3};
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    for (size_t k = 0; k < 4; ++k) {
      uint64_t v;
      std::memcpy(&v, row + i + 8 * k, 8);
      lanes[k] = Mix(lanes[k], v);
    }
  }
  for (; i + 8 <= bytes; i += 8) {
    uint64_t v;
    std::memcpy(&v, row + i, 8);
    lanes[0] = Mix(lanes[0], v);
  }
  for (; i < bytes; ++i) lanes[1] = Mix(lanes[1], row[i]);
  return Mix(Mix(Mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
}

struct KeptHash {
  const SurfaceRecord* record = nullptr;
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;
  int32_t bytesPerPixel = 0;
  uint64_t generation = 0;
  uint64_t hash = 0;
  bool operator==(const KeptHash&) const = default;
};
std::array<KeptHash, kSurfaceSlotCount> g_kept;
uint64_t g_hashesMade = 0;

}  // namespace

uint64_t PixelHash(const SurfaceRecord& record) {
  uint64_t hash = 1469598103934665603ull;
  if (!record.pixels || record.width <= 0 || record.height <= 0 || record.bytesPerPixel <= 0) return 0;
  const size_t row = static_cast<size_t>(record.width) * static_cast<size_t>(record.bytesPerPixel);
  for (int32_t y = 0; y < record.height; ++y) {
    hash = RowHash(record.pixels + static_cast<ptrdiff_t>(y) * record.pitch, row, hash);
  }
  return hash;
}

uint64_t SlotPixelHash(int slot, const SurfaceRecord& record) {
  if (slot < 0 || slot >= kSurfaceSlotCount) return PixelHash(record);
  KeptHash key{&record,      record.pixels,        record.width,           record.height,
               record.pitch, record.bytesPerPixel, record.writeGeneration, 0};
  KeptHash& kept = g_kept[static_cast<size_t>(slot)];
  key.hash = kept.hash;
  if (kept == key) {
#ifdef EMAKI_FAULTS
    // The test build hashes again and says so when a writer changed the
    // pixels without renewing the generation (the digest then uses the
    // fresh hash).
    const uint64_t fresh = PixelHash(record);
    if (fresh != kept.hash) {
      platform::LogError("EMAKI_DIGEST: surface %d changed without a new write generation", slot);
      kept.hash = fresh;
    }
#endif
    return kept.hash;
  }
  key.hash = PixelHash(record);
  ++g_hashesMade;
  kept = key;
  return kept.hash;
}

uint64_t SlotHashesMade() { return g_hashesMade; }

void ForgetSurfaceHashes() { g_kept.fill(KeptHash{}); }

}  // namespace emaki
