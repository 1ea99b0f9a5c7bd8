// The 32 effect data slots: numbered heap blocks that scripts fill with
// palettes, lookup tables, grids, maps or data tables and the extended-draw
// effects read. Never saved; a loaded game finds them as the scripts left
// them. Every kind takes and gives up a slot through the two calls here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emaki {

inline constexpr int kEffectSlotCount = 32;
// Largest block one slot may hold: the largest parameter map (2^24 entries
// of 8 bytes). Larger requests fail like an allocation that found no
// memory, so a script's count never asks the heap for gigabytes.
inline constexpr uint64_t kMaxEffectSlotBytes = 128u << 20;

inline bool IsEffectSlotNumber(int32_t slot) { return slot >= 0 && slot < kEffectSlotCount; }

// A slot as readers see it: the block and its byte size, or null and 0 when
// the slot holds no block (empty, or its allocation failed). The slot keeps
// no record of which command family filled it: every reader takes the bytes
// as its own layout and stays inside `size`.
struct EffectSlotBlock {
  uint8_t* data = nullptr;
  uint32_t size = 0;
};
EffectSlotBlock EffectSlotData(int32_t slot);

// The recorded size, also for a slot whose allocation failed; 0 for a
// number outside the table.
uint32_t EffectSlotSize(int32_t slot);

// Takes the slot for new content: the old block is freed, then a zero-filled
// block of `size` bytes is stored. A failed allocation (or a size above the
// limit) leaves the size recorded and no block. Size 0 leaves the slot
// empty. Returns the block; null for those cases and numbers outside 0..31.
uint8_t* TakeEffectSlot(int32_t slot, uint64_t size);

// Frees the block and clears the slot; a slot without a block is left as it
// is, size included.
void SlotRelease(int32_t slot);

// Every slot empty, for tests and the scene reset.
void ResetEffectSlots();

}  // namespace emaki
