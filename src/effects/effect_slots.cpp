/*
 * Holds the one table of slots that all effect data kinds share. Taking or releasing a slot frees
 * its old block, so pointers got earlier from that slot must not be used afterwards. A failed take
 * leaves a size without a block: EffectSlotData shows it as empty, EffectSlotSize still gives the
 * size.
 */
#include "effects/effect_slots.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <memory>

namespace emaki {
namespace {

// Matches the calloc in TakeEffectSlot; the default deleter would use delete on that memory.
struct FreeBlock {
  void operator()(uint8_t* p) const { std::free(p); }
};

struct Slot {
  uint32_t size = 0;
  std::unique_ptr<uint8_t, FreeBlock> block;
};

std::array<Slot, kEffectSlotCount> g_slots;

}  // namespace

EffectSlotBlock EffectSlotData(int32_t slot) {
  if (!IsEffectSlotNumber(slot)) return {};
  const Slot& s = g_slots[slot];
  if (!s.block) return {};
  return {s.block.get(), s.size};
}

uint32_t EffectSlotSize(int32_t slot) { return IsEffectSlotNumber(slot) ? g_slots[slot].size : 0; }

uint8_t* TakeEffectSlot(int32_t slot, uint64_t size) {
  if (!IsEffectSlotNumber(slot)) return nullptr;
  Slot& s = g_slots[slot];
  s.block.reset();
  if (size == 0) {
    s.size = 0;
    return nullptr;
  }
  // Capped rather than cast, since a cast would turn 2^32 into 0 and make the failed request look
  // like an empty one.
  s.size =
      size > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(size);
  if (size <= kMaxEffectSlotBytes) s.block.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  return s.block.get();
}

void SlotRelease(int32_t slot) {
  if (!IsEffectSlotNumber(slot) || !g_slots[slot].block) return;
  g_slots[slot] = Slot{};
}

void ResetEffectSlots() {
  for (Slot& s : g_slots) s = Slot{};
}

}  // namespace emaki
