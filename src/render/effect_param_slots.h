// Effect parameter blocks: the up to 19 numbers an extended-draw effect needs,
// held outside the object record in a fixed pool. Block numbers run 1..1501;
// 0 means no block.
#pragma once

#include <cstdint>
#include <functional>

namespace emaki {

inline constexpr int kEffectParamSlotCount = 1501;
inline constexpr int kEffectParamCount = 19;  // P0..P18

struct EffectParamSlot {
  int32_t owner;  // object index (0 also when free)
  int32_t params[kEffectParamCount];
};

// The block of number n, or null for 0 and numbers past the pool.
EffectParamSlot* EffectParamSlotAt(int number);

// The block `objectIndex` owns, else the first free one taken for it; 0 when
// every block is owned by another object. Parameters are not cleared.
int AcquireEffectSlot(int objectIndex);
// Frees block n (its parameters stay); always 0, which callers store.
int ReleaseEffectSlot(int number);
// Frees every owned block whose owner no longer exists.
void SweepEffectSlots(const std::function<bool(int objectIndex)>& objectExists);
// Applies the script's operation code to parameter `index` of block n and
// returns the parameter afterwards; 0 and no change for block 0, blocks past
// the pool and indexes outside 0..18.
int32_t ApplyEffectParamOp(int number, int index, int32_t value, int op);

// Every block zero (tests; a run never clears them in bulk).
void ResetEffectParamSlots();

}  // namespace emaki
