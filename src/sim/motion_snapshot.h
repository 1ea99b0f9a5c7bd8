// The motion tables as a page snapshot keeps them: the 20 run slots, then
// targets 0 to 19, then definitions 0 to 19 (the stand-picture parts), all
// as little-endian 32-bit words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/motion_tables.h"

namespace emaki {

inline constexpr size_t kMotionSnapshotSize = 4320;

void SaveMotionSnapshot(uint8_t* out);
// False when an active slot's target or a definition its program names
// lies outside the tables, or its step outside its program.
bool CheckMotionSnapshot(const uint8_t* in);
// The blocks copied back; every slot resolves its target afresh.
void RestoreMotionSnapshot(const uint8_t* in);
// The end of a restore: each active slot whose program holds is marked
// done once, every active slot resolves its target again, then the runner
// passes over every slot.
void FinishRestoredMotions();

// The block read back as the tables' records, the tables unchanged.
struct MotionSnapshotTables {
  std::array<MotionSlot, kMotionSlotCount> slots{};
  std::array<MotionTarget, kStandCharacterCount> targets{};
  std::array<MotionDef, kStandCharacterCount> defs{};
};
MotionSnapshotTables ReadMotionSnapshot(const uint8_t* in);

}  // namespace emaki
