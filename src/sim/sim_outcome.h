// Availability, outcome and application of a simulation parameter entry.
#pragma once

#include <cstdint>

namespace emaki {

// Availability reasons.
inline constexpr uint32_t kSimNoPhase = 0x1;
inline constexpr uint32_t kSimMissingFlags = 0x2;
inline constexpr uint32_t kSimForbiddenFlag = 0x4;
inline constexpr uint32_t kSimDone = 0x8;
inline constexpr uint32_t kSimSlotRefused = 0x10;
inline constexpr uint32_t kSimPartnerFailed = 0x20;
inline constexpr uint32_t kSimPrerequisites = 0x40;
inline constexpr uint32_t kSimRequiredBits = 0x80;
inline constexpr uint32_t kSimOutsideDays = 0x100;
inline constexpr uint32_t kSimSumOutside = 0x200;
inline constexpr uint32_t kSimPreviousOutcome = 0x1000;
inline constexpr uint32_t kSimValueTest0 = 0x8000;  // << k for value test k
inline constexpr uint32_t kSimUnavailable = 0x80000000;
inline constexpr uint32_t kSimNoEntry = 0x10000000;

// The availability word of entry `index` for slot `slot`; *cls goes in as
// the caller's class and comes out as the entry's.
uint32_t SimParamStatus(int32_t index, int32_t slot, int32_t* cls);
// Writes the result block of `row`; nothing for a row or index outside the
// table. The rolls draw twenty random numbers even without a block.
void SimParamResult(int32_t row, int32_t index, int32_t cls, uint32_t word, int32_t rollSwitch);

// Apply flags beyond the sixteen gain bits.
inline constexpr uint32_t kSimApplyDone = 0x10000;
inline constexpr uint32_t kSimApplyExclude = 0x20000;
inline constexpr uint32_t kSimApplyMergePhase = 0x40000;
inline constexpr uint32_t kSimApplyMergeBits = 0x80000;
inline constexpr uint32_t kSimApplyUseRolls = 0x80000000;

// Applies the gains of the result in `row` (operation 80).
void ApplySimOutcome(int32_t row, uint32_t flags);

}  // namespace emaki
