/*
 * Keeps a fixed pool of effect parameter blocks in two static arrays, the blocks and their owned
 * flags, which have to change together. Acquiring gives an object a block number counted from 1,
 * which the other calls turn back into an array position. Nothing here locks.
 */
#include "render/effect_param_slots.h"

#include <array>

#include "script/word_operations.h"

namespace emaki {
namespace {

std::array<EffectParamSlot, kEffectParamSlotCount>& Slots() {
  static std::array<EffectParamSlot, kEffectParamSlotCount> slots{};
  return slots;
}

// Which blocks are owned: an owner word of 0 is object 0 as well as none,
// so that object 0 owns a block of its own, not every free one.
std::array<bool, kEffectParamSlotCount>& Taken() {
  static std::array<bool, kEffectParamSlotCount> taken{};
  return taken;
}

}  // namespace

EffectParamSlot* EffectParamSlotAt(int number) {
  if (number < 1 || number > kEffectParamSlotCount) return nullptr;
  return &Slots()[number - 1];
}

int AcquireEffectSlot(int objectIndex) {
  auto& slots = Slots();
  auto& taken = Taken();
  // The whole pool is searched for an owned block before a free one is taken: object 7 owning
  // block 3 gets 3 again even when block 1 is free.
  for (size_t i = 0; i < slots.size(); ++i) {
    if (taken[i] && slots[i].owner == objectIndex) return static_cast<int>(i) + 1;
  }
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!taken[i]) {
      taken[i] = true;
      slots[i].owner = objectIndex;
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

int ReleaseEffectSlot(int number) {
  if (EffectParamSlot* slot = EffectParamSlotAt(number)) {
    slot->owner = 0;
    Taken()[static_cast<size_t>(number - 1)] = false;
  }
  return 0;
}

void SweepEffectSlots(const std::function<bool(int objectIndex)>& objectExists) {
  auto& slots = Slots();
  auto& taken = Taken();
  for (size_t i = 0; i < slots.size(); ++i) {
    // The flag is tested first, so the callback is not asked about the 0 left in free blocks.
    if (taken[i] && !objectExists(slots[i].owner)) {
      slots[i].owner = 0;
      taken[i] = false;
    }
  }
}

int32_t ApplyEffectParamOp(int number, int index, int32_t value, int op) {
  EffectParamSlot* slot = EffectParamSlotAt(number);
  if (!slot || index < 0 || index >= kEffectParamCount) return 0;
  int32_t& p = slot->params[index];
  ApplyWordOperation(op, &p, value, Code35Division::kSigned);
  return p;
}

void ResetEffectParamSlots() {
  Slots() = {};
  Taken() = {};
}

}  // namespace emaki
