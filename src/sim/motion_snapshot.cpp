/*
 * Packs the run slots, targets 0 to 19 and definitions 0 to 19 into one flat byte block and brings
 * them back. Both directions go through 32-bit words, so the block does not depend on the
 * machine's byte order. A load has a fixed order: CheckMotionSnapshot on the block,
 * RestoreMotionSnapshot to overwrite the live tables, then, once the objects are rebuilt,
 * FinishRestoredMotions to resolve the slots and run them once. ReadMotionSnapshot only decodes
 * and leaves the live tables alone.
 */
#include "sim/motion_snapshot.h"

#include <array>
#include <bit>

#include "seams/fault_switch.h"
#include "sim/motion_runner.h"
#include "sim/motion_tables.h"

namespace emaki {

namespace {

constexpr size_t kSlotBytes = sizeof(MotionSlot);
// 20 slots of 140 bytes put the targets at 2800, 20 targets of 8 bytes put the definitions at
// 2960, and 20 definitions of 68 bytes end the block at 4320.
constexpr size_t kTargets = kMotionSlotCount * kSlotBytes;
constexpr size_t kDefs = kTargets + kStandCharacterCount * sizeof(MotionTarget);
static_assert(kDefs + kStandCharacterCount * kMotionDefWordCount * 4 == kMotionSnapshotSize);

uint32_t GetLe(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The record is taken as raw words, so floats travel as their bit pattern. bit_cast does not
// compile for a type whose size is no multiple of 4.
template <typename T>
void PutWords(uint8_t* out, const T& record) {
  const auto words = std::bit_cast<std::array<uint32_t, sizeof(T) / 4>>(record);
  for (size_t i = 0; i < words.size(); ++i) PutLe(out + 4 * i, words[i]);
}
template <typename T>
T GetWords(const uint8_t* in) {
  std::array<uint32_t, sizeof(T) / 4> words;
  for (size_t i = 0; i < words.size(); ++i) words[i] = GetLe(in + 4 * i);
  return std::bit_cast<T>(words);
}

}  // namespace

void SaveMotionSnapshot(uint8_t* out) {
  const auto slots = MotionSlots();
  for (size_t i = 0; i < kMotionSlotCount; ++i) PutWords(out + i * kSlotBytes, slots[i]);
  const auto targets = MotionTargets();
  for (size_t i = 0; i < kStandCharacterCount; ++i) PutWords(out + kTargets + i * sizeof(MotionTarget), targets[i]);
  const auto defs = MotionDefs();
  for (size_t i = 0; i < kStandCharacterCount; ++i) PutWords(out + kDefs + i * kMotionDefWordCount * 4, defs[i]);
}

bool CheckMotionSnapshot(const uint8_t* in) {
  for (size_t i = 0; i < kMotionSlotCount; ++i) {
    const MotionSlot slot = GetWords<MotionSlot>(in + i * kSlotBytes);
    // Free slots are passed over, whatever their other words hold.
    if (!(slot.status & kMotionActive)) continue;
    if (slot.target < 0 || slot.target >= kMotionTargetCount) return false;
    if (slot.step < 0 || slot.step >= kMotionProgramLength) return false;
    // Entries behind the first negative one are not part of the program and may be out of range.
    for (int32_t def : slot.program) {
      if (def < 0) break;
      if (def >= kMotionDefCount) return false;
    }
  }
  return true;
}

void RestoreMotionSnapshot(const uint8_t* in) {
  const auto slots = MotionSlots();
  for (size_t i = 0; i < kMotionSlotCount; ++i) slots[i] = GetWords<MotionSlot>(in + i * kSlotBytes);
  if (platform::FaultIs(platform::Fault::kRestoreMotionSlot)) slots[0] = MotionSlot{};
  const auto targets = MotionTargets();
  for (size_t i = 0; i < kStandCharacterCount; ++i)
    targets[i] = GetWords<MotionTarget>(in + kTargets + i * sizeof(MotionTarget));
  const auto defs = MotionDefs();
  for (size_t i = 0; i < kStandCharacterCount; ++i)
    defs[i] = GetWords<MotionDef>(in + kDefs + i * kMotionDefWordCount * 4);
  // References are not in the block, and those of the replaced slots must not outlive them.
  for (MotionRefs& refs : MotionSlotRefs()) refs = MotionRefs{};
  ForgetCrossFadeOwner();
  // Reads the status and target of the restored slots, so it has to follow their copy.
  HoldRestoredSlotsForTargets();
}

void FinishRestoredMotions() {
  const auto slots = MotionSlots();
  // A fade that had captured the screen before the page began holds no
  // picture now (object 1493 and surface 993 are not kept): it ends its
  // hold on the screen as its end would, and counts on without one.
  for (int i = 0; i < kMotionSlotCount; ++i) ReleaseCrossFade(i);
  // The whole program counts here, not just the current step. Definitions from 20 up come from the
  // live tables, as the block does not carry them.
  for (int i = 0; i < kMotionSlotCount; ++i) {
    MotionSlot& slot = slots[static_cast<size_t>(i)];
    if ((slot.status & kMotionActive) && MotionProgramHolds(i)) slot.status |= kMotionStepDone;
  }
  // Targets are found again: the objects they named were rebuilt.
  MarkMotionSlotsForResolve();
  AutoDBRunFrame(1, -1);
}

MotionSnapshotTables ReadMotionSnapshot(const uint8_t* in) {
  MotionSnapshotTables tables;
  for (size_t i = 0; i < kMotionSlotCount; ++i) tables.slots[i] = GetWords<MotionSlot>(in + i * kSlotBytes);
  for (size_t i = 0; i < kStandCharacterCount; ++i)
    tables.targets[i] = GetWords<MotionTarget>(in + kTargets + i * sizeof(MotionTarget));
  for (size_t i = 0; i < kStandCharacterCount; ++i)
    tables.defs[i] = GetWords<MotionDef>(in + kDefs + i * kMotionDefWordCount * 4);
  return tables;
}

}  // namespace emaki
