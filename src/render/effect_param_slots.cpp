#include "render/effect_param_slots.h"

#include <array>

#include "script/word_operations.h"

namespace emaki {
namespace {

std::array<EffectParamSlot, kEffectParamSlotCount>& Slots() {
  static std::array<EffectParamSlot, kEffectParamSlotCount> slots{};
  return slots;
}

}  // namespace

EffectParamSlot* EffectParamSlotAt(int number) {
  if (number < 1 || number > kEffectParamSlotCount) return nullptr;
  return &Slots()[number - 1];
}

int AcquireEffectSlot(int objectIndex) {
  auto& slots = Slots();
  for (int i = 0; i < kEffectParamSlotCount; ++i) {
    if (slots[i].owner == objectIndex) return i + 1;
  }
  for (int i = 0; i < kEffectParamSlotCount; ++i) {
    if (slots[i].owner == 0) {
      slots[i].owner = objectIndex;
      return i + 1;
    }
  }
  return 0;
}

int ReleaseEffectSlot(int number) {
  if (EffectParamSlot* slot = EffectParamSlotAt(number)) slot->owner = 0;
  return 0;
}

void SweepEffectSlots(const std::function<bool(int objectIndex)>& objectExists) {
  for (EffectParamSlot& slot : Slots()) {
    if (slot.owner != 0 && !objectExists(slot.owner)) slot.owner = 0;
  }
}

int32_t ApplyEffectParamOp(int number, int index, int32_t value, int op) {
  EffectParamSlot* slot = EffectParamSlotAt(number);
  if (!slot || index < 0 || index >= kEffectParamCount) return 0;
  int32_t& p = slot->params[index];
  ApplyWordOperation(op, &p, value, Code35Division::kSigned);
  return p;
}

void ResetEffectParamSlots() { Slots() = {}; }

}  // namespace emaki
