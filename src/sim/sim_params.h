// The simulation parameter table: up to 1024 entries the script fills with
// SLGPrmCtrl and then asks which are available, which to take, what outcome
// one gives and how to apply it. Every input and output is a script
// register; the table keeps only its entries and a few configuration words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emaki {

inline constexpr int kSimParamCapacity = 1024;

// One entry, laid out as scripts and the planners see it.
struct SimParamRecord {
  int32_t id;
  int32_t subId;
  char text1[64];
  char text2[256];
  char text3[1024];
  char text4[1024];
  int32_t phaseMask;
  int32_t entryFlags;
  int32_t requiredFlags;
  int32_t forbiddenFlags;
  int32_t slotMask;
  int32_t classCode;
  int32_t partner;
  int32_t words[8];  // words[2] bits 0 and 1: half gain on failure
  int32_t prerequisites[8];
  int32_t requiredBitNumbers[8];
  int32_t weights[8];  // in 1/10000
  int32_t thresholds[4];
  int32_t firstDay;
  int32_t minimums[16];
  int32_t endDay;
  int32_t maximums[16];
  int32_t gains[16];  // gains[15] is also the entry's cost
};
static_assert(sizeof(SimParamRecord) == 2748);
static_assert(offsetof(SimParamRecord, phaseMask) == 2376);
static_assert(offsetof(SimParamRecord, words) == 2404);
static_assert(offsetof(SimParamRecord, firstDay) == 2548);
static_assert(offsetof(SimParamRecord, endDay) == 2616);
static_assert(offsetof(SimParamRecord, gains) == 2684);

// Entry flags.
inline constexpr uint32_t kSimFlagRatio13 = 0x1;
inline constexpr uint32_t kSimFlagRatio14 = 0x2;
inline constexpr uint32_t kSimFlagAffordability = 0x4;
inline constexpr uint32_t kSimFlagFifthWord = 0x8;
inline constexpr uint32_t kSimFlagKeepId = 0x100;
inline constexpr uint32_t kSimFlagRepeatable = 0x400;
inline constexpr uint32_t kSimFlagPartnersEqual = 0x10000;
inline constexpr uint32_t kSimFlagPartnersDifferSecond = 0x20000;
inline constexpr uint32_t kSimFlagPartnersDifferFirst = 0x40000;
inline constexpr uint32_t kSimFlagHighSecond = 0x100000;
inline constexpr uint32_t kSimFlagLowSecond = 0x200000;
inline constexpr uint32_t kSimFlagHighFirstExists = 0x400000;
inline constexpr uint32_t kSimFlagLowFirstExists = 0x800000;
inline constexpr uint32_t kSimFlagAnyRequired = 0x10000000;
inline constexpr uint32_t kSimFlagInverted = 0x80000000;

// Configuration register words (operation 1).
enum SimConfigRegister : int {
  kSimRegResult = 0,
  kSimRegFlags = 1,
  kSimRegDone = 2,
  kSimRegExclusion = 3,
  kSimRegPhase = 4,
  kSimRegPick = 5,
  kSimRegPlanned = 6,
  kSimRegSlots = 7,
};
// Configuration value words (operation 2).
enum SimConfigValue : int {
  kSimValDate = 0,
  kSimValMoney = 1,
  kSimValRule = 2,
};

struct SimParamTable {
  std::array<SimParamRecord, kSimParamCapacity> entries{};
  int32_t count = 0;
  std::array<int32_t, 8> configRegisters{};
  std::array<int32_t, 8> configValues{};
  std::array<std::array<int32_t, 8>, 8> rows{};  // ResultRow: word 0 result block, word 1 actor block
};

SimParamTable& SimParams();

// Everything back to zero, records included.
void ResetSimParams();
// Binds SLGPrmCtrl.
void BindSimParamCommands();

// day + 30 * (month + 12 * year), wrapping in 32 bits.
int32_t SimDayCounter(int32_t year, int32_t month, int32_t day);

// Register base + k, 0 when the base is 0 or less or the sum is outside the
// file; a base of 0 or less names no block.
int32_t SimRead(int32_t base, int64_t k = 0);
// Stores nothing for a base of 0 or less or a sum outside the file.
void SimWrite(int32_t base, int64_t k, int32_t value);
// Bit i of the bitmap from register base on; false without one.
bool SimBit(int32_t base, int64_t i);
void SimSetBit(int32_t base, int64_t i);

// The current day counter from the date block, 0 without one.
int32_t SimCurrentDay();

// First entry in use with that key, or -1.
int SimParamFind(int32_t id, int32_t subId);

}  // namespace emaki
