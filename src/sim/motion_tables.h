// The motion programs' tables: targets, step definitions (whose first 20
// double as the stand-picture part records) and the 20 run slots, with the
// operations AutoDBCtrl, message text and the runner use on them. Fixed
// arrays for the whole run, zero at start and when cleared.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "text/message_hooks.h"

namespace emaki {

inline constexpr int kMotionTargetCount = 1000;
inline constexpr int kMotionDefCount = 10000;
inline constexpr int kMotionDefWordCount = 17;
inline constexpr int kMotionDefParamCount = 16;  // words 1 to 16
inline constexpr int kStandCharacterCount = 20;
inline constexpr int kStandPartCount = 16;

// Target kinds (word 0 of a target).
inline constexpr int32_t kMotionTargetRegisters = 0;
inline constexpr int32_t kMotionTargetObject = 16;
inline constexpr int32_t kMotionTargetLocals = 17;

// Flag bits of definition word 1.
inline constexpr uint32_t kMotionDefHold = 0x1;
inline constexpr uint32_t kMotionDefWrap = 0x2;
inline constexpr uint32_t kMotionDefEndOnButton = 0x1000000;
inline constexpr uint32_t kMotionDefEndOnSkip = 0x2000000;
inline constexpr uint32_t kMotionDefEndOnNoAnimation = 0x4000000;
inline constexpr uint32_t kMotionDefEndJumpsToEnd = 0x10000000;

// Slot status bits beyond those message text names.
inline constexpr uint32_t kMotionResolve = 0x1;
inline constexpr uint32_t kMotionCapture = 0x2;
inline constexpr uint32_t kMotionStepFinishRequest = 0x100;
inline constexpr uint32_t kMotionRestartRequest = 0x200;
inline constexpr uint32_t kMotionStepStarted = 0x40000000;
inline constexpr uint32_t kMotionStartStatus = kMotionActive | kMotionResolve | kMotionCapture;

struct MotionTarget {
  int32_t kind;
  int32_t index;
};
static_assert(sizeof(MotionTarget) == 8);

using MotionDef = std::array<int32_t, kMotionDefWordCount>;

// The 35 words of a run slot, in the order snapshots keep them.
struct MotionSlot {
  int32_t target;
  MotionProgram program;  // the first negative entry ends it
  int32_t step;
  MotionProgram durations;  // logic ticks
  int32_t counter;
  std::array<int32_t, 4> start;  // captured X, Y, Z, priority
  std::array<float, 2> startZoom;
  std::array<int32_t, 2> reserved25;
  uint32_t status;
  std::array<int32_t, 5> current;  // focal length, X, Y, Z, priority
  std::array<int32_t, 2> reserved33;
};
static_assert(sizeof(MotionSlot) == 35 * 4);

// What the runner resolved for a slot. The target is kept as its kind and
// index, not as a pointer into an object that may since have been freed.
struct MotionRefs {
  bool resolved;
  MotionTarget target;
  int32_t def;  // the running step's definition
};

std::span<MotionTarget, kMotionTargetCount> MotionTargets();
std::span<MotionDef, kMotionDefCount> MotionDefs();
std::span<MotionSlot, kMotionSlotCount> MotionSlots();
std::span<MotionRefs, kMotionSlotCount> MotionSlotRefs();

// All four tables zero. AutoDBClear is the same, for AutoDBCtrl 0.
int AutoDBReset();
int AutoDBClear();
// Every active slot resolves its target again and takes new start values.
int AutoDBRefresh();
// After a page snapshot is restored, before the runner's call: every
// active slot looks its references up afresh (the restored targets are new
// records, the running step may differ), without taking new start values.
void MarkMotionSlotsForResolve();
// Page snapshots keep targets 0 to 19 only. A restored slot on a later
// target the script has not set since the tables were last zeroed would
// play on whatever that entry holds (zero: registers 0 onward, among them
// the default font and the smoothing): it waits, untouched by the runner,
// until AutoDBSetTarget sets that target.
inline constexpr int kKeptMotionTargets = 20;
void HoldRestoredSlotsForTargets();
bool MotionSlotAwaitsTarget(int slot);
// The lowest free slot takes the program: its index, or -1 when all 20 are
// active. The step word is not written (a free slot holds 0). A target
// outside 0..999, or a program that is empty or names a definition past
// 9999 before its end, is refused with -1 too, so no slot points outside
// the tables.
int AutoDBStartSlot(int32_t target, const MotionProgram& program, const MotionProgram& durations);
// The slot and its references zero; 0 for a slot outside 0..19.
int AutoDBStopSlot(int32_t slot);
// 1, or 0 for an index out of range with nothing changed or read.
int AutoDBSetTarget(int32_t index, int32_t kind, int32_t targetIndex);
int AutoDBGetTarget(MotionTarget* out, int32_t index);
int AutoDBSetDef(int32_t index, int32_t kind, const std::array<int32_t, kMotionDefParamCount>& words);
int AutoDBGetDef(MotionDef* out, int32_t index);

// Bit 0 of the flags of the definition a slot's program names at its
// current step; false for a free slot or anything out of range.
bool MotionSlotHolds(int slot);
// Some definition of the slot's program, up to its first negative entry,
// holds.
bool MotionProgramHolds(int slot);

// Stand pictures: parts 0..15 of characters 0..19 are words 1..16 of
// definitions 0..19.
int32_t StandPart(int32_t character, int32_t part);
// Codes up to the first negative one: part code / 100 gets code % 100, 99
// meaning -1; parts past 15 are skipped. Nothing for a character past 19.
void StoreStandPartCodes(int32_t character, std::span<const int32_t> codes);
// The programs of AutoDBCtrl 1024 and 1025 (\StandS( and \StandM( build
// theirs in message text). `useDefault` lets part 0 = 0 pick definition
// 2000 for the layer steps.
MotionProgram StandPartProgram(int32_t character, int32_t duration, bool useDefault, MotionProgram* durations);
MotionProgram StandPoseProgram(int32_t character, int32_t duration, MotionProgram* durations);
inline constexpr int32_t kStandTargetBase = 50;

// The message-text hooks, in the shapes MessageHooks asks for.
int MotionStartForText(int32_t target, const MotionProgram& program, const MotionProgram& durations);
uint32_t* MotionStatusWord(int slot);
const MotionProgram* MotionProgramOf(int slot);
int32_t MotionStepOf(int slot);  // -1 outside 0..19
uint32_t MotionDefFlags(int32_t def);
int32_t* StandPartWord(int32_t character, int32_t part);

// For tests: the same as AutoDBReset.
void ResetMotionTables();

}  // namespace emaki
