#include "render/effect_param_slots.h"

#include <array>
#include <climits>

namespace emaki {
namespace {

std::array<EffectParamSlot, kEffectParamSlotCount>& Slots() {
  static std::array<EffectParamSlot, kEffectParamSlotCount> slots{};
  return slots;
}

// Arithmetic wraps in 32 bits, as the script's does.
int32_t Wrap(uint32_t value) { return static_cast<int32_t>(value); }

// A divisor of 0, and INT_MIN by -1, leave the parameter as it was.
bool DivisionDefined(int32_t p, int32_t v) { return v != 0 && !(p == INT32_MIN && v == -1); }

int32_t ApplyOp(int32_t p, int32_t v, int op) {
  const auto up = static_cast<uint32_t>(p);
  const auto uv = static_cast<uint32_t>(v);
  switch (op) {
    case 0: return v;
    case 1: return p | v;
    case 2: return p & ~v;
    case 3: return p & v;
    case 4: return p ^ v;
    case 16: return Wrap(up + uv);
    case 17: return Wrap(up - uv);
    case 18:
    case 34: return Wrap(up * uv);
    case 19:
    case 35: return DivisionDefined(p, v) ? p / v : p;
    case 20: return DivisionDefined(p, v) ? p % v : p;
    default: return p;
  }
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
  p = ApplyOp(p, value, op);
  return p;
}

void ResetEffectParamSlots() { Slots() = {}; }

}  // namespace emaki
