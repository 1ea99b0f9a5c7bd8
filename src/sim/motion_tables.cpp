/*
 * Holds the fixed tables that motions run on and gives range-checked operations on them. Targets
 * and definitions are set by index, and AutoDBStartSlot then puts a program of definition numbers
 * into a free slot, with status bits that ask the runner to resolve the target and capture start
 * values. Two bit sets beside the tables remember which targets were set and which restored slots
 * wait for theirs. The stand-picture functions use the first 20 definitions as part records and
 * build programs from them.
 */
#include "sim/motion_tables.h"

#include <algorithm>
#include <bitset>

#include "sim/motion_runner.h"

namespace emaki {
namespace {

// refs and awaitingTarget go by the same index as slots, so code that frees or refills a slot has
// to look after them too.
struct MotionTables {
  std::array<MotionTarget, kMotionTargetCount> targets;
  std::array<MotionDef, kMotionDefCount> defs;
  std::array<MotionSlot, kMotionSlotCount> slots;
  std::array<MotionRefs, kMotionSlotCount> refs;
  // Targets the script has set since the tables were last zeroed, and
  // restored slots that wait for theirs.
  std::bitset<kMotionTargetCount> targetSet;
  std::bitset<kMotionSlotCount> awaitingTarget;
};
MotionTables g_motion{};

bool InRange(int32_t n, int count) { return n >= 0 && n < count; }

const MotionDef* DefAt(int32_t def) {
  return InRange(def, kMotionDefCount) ? &g_motion.defs[static_cast<size_t>(def)] : nullptr;
}

MotionSlot* SlotAt(int slot) {
  return InRange(slot, kMotionSlotCount) ? &g_motion.slots[static_cast<size_t>(slot)] : nullptr;
}

// A program the runner can play: a first step, and every step up to the
// first negative entry inside the definitions.
bool ProgramFits(const MotionProgram& program) {
  // An empty program is refused, as a slot started on it would have no step to play.
  if (program[0] < 0) return false;
  for (int32_t def : program) {
    if (def < 0) break;
    if (def >= kMotionDefCount) return false;
  }
  return true;
}

}  // namespace

std::span<MotionTarget, kMotionTargetCount> MotionTargets() { return g_motion.targets; }
std::span<MotionDef, kMotionDefCount> MotionDefs() { return g_motion.defs; }
std::span<MotionSlot, kMotionSlotCount> MotionSlots() { return g_motion.slots; }
std::span<MotionRefs, kMotionSlotCount> MotionSlotRefs() { return g_motion.refs; }

namespace {

// In place, as a temporary of the whole tables would not fit a stack.
void ZeroTables() {
  g_motion.targets.fill({});
  for (MotionDef& d : g_motion.defs) d.fill(0);
  g_motion.slots.fill({});
  g_motion.refs.fill({});
  g_motion.targetSet.reset();
  g_motion.awaitingTarget.reset();
}

}  // namespace

// The captures are released before the tables are zeroed; otherwise a captured screen could stay
// over the game with no slot left to end it.
int AutoDBReset() {
  for (int slot = 0; slot < kMotionSlotCount; ++slot) ReleaseCrossFade(slot);
  ZeroTables();
  return 1;
}

int AutoDBClear() { return AutoDBReset(); }

// Unlike MarkMotionSlotsForResolve this also asks for a new capture, so running steps go on from
// the values their targets have now.
int AutoDBRefresh() {
  for (MotionSlot& s : g_motion.slots)
    if (s.status & kMotionActive) s.status |= kMotionResolve | kMotionCapture;
  return 1;
}

// targetSet is not part of a snapshot and survives the restore. An active slot on target 50 waits
// if nothing has set target 50 since the last zeroing; one on target 5 plays at once, because its
// target came back with the block.
void HoldRestoredSlotsForTargets() {
  g_motion.awaitingTarget.reset();
  for (int i = 0; i < kMotionSlotCount; ++i) {
    const MotionSlot& s = g_motion.slots[static_cast<size_t>(i)];
    if (!(s.status & kMotionActive) || s.target < kKeptMotionTargets || !InRange(s.target, kMotionTargetCount))
      continue;
    if (!g_motion.targetSet.test(static_cast<size_t>(s.target))) g_motion.awaitingTarget.set(static_cast<size_t>(i));
  }
}

bool MotionSlotAwaitsTarget(int slot) {
  return InRange(slot, kMotionSlotCount) && g_motion.awaitingTarget.test(static_cast<size_t>(slot));
}

void MarkMotionSlotsForResolve() {
  for (MotionSlot& s : g_motion.slots)
    if (s.status & kMotionActive) s.status |= kMotionResolve;
}

// A slot that waits for its target is still active, so it is not taken here. The references need
// no clearing, as the start status asks for a fresh resolve.
int AutoDBStartSlot(int32_t target, const MotionProgram& program, const MotionProgram& durations) {
  if (!InRange(target, kMotionTargetCount) || !ProgramFits(program)) return -1;
  for (int i = 0; i < kMotionSlotCount; ++i) {
    MotionSlot& s = g_motion.slots[static_cast<size_t>(i)];
    if (s.status & kMotionActive) continue;
    s.target = target;
    s.program = program;
    s.durations = durations;
    s.counter = 0;
    s.status = kMotionStartStatus;
    // A wait mark left on this slot would keep the new program from running.
    g_motion.awaitingTarget.reset(static_cast<size_t>(i));
    return i;
  }
  return -1;
}

// Zeroing the whole slot also puts its step back to 0, which AutoDBStartSlot relies on because it
// does not write that word.
int AutoDBStopSlot(int32_t slot) {
  MotionSlot* s = SlotAt(slot);
  if (!s) return 0;
  ReleaseCrossFade(slot);
  g_motion.awaitingTarget.reset(static_cast<size_t>(slot));
  *s = MotionSlot{};
  g_motion.refs[static_cast<size_t>(slot)] = MotionRefs{};
  return 1;
}

// Running slots are not told to resolve again here; AutoDBRefresh and MarkMotionSlotsForResolve
// raise that bit.
int AutoDBSetTarget(int32_t index, int32_t kind, int32_t targetIndex) {
  if (!InRange(index, kMotionTargetCount)) return 0;
  g_motion.targets[static_cast<size_t>(index)] = {kind, targetIndex};
  g_motion.targetSet.set(static_cast<size_t>(index));
  // Several slots may wait for the same target, so the search does not stop at the first.
  for (int slot = 0; slot < kMotionSlotCount; ++slot)
    if (g_motion.slots[static_cast<size_t>(slot)].target == index)
      g_motion.awaitingTarget.reset(static_cast<size_t>(slot));
  return 1;
}

int AutoDBGetTarget(MotionTarget* out, int32_t index) {
  if (!InRange(index, kMotionTargetCount)) return 0;
  *out = g_motion.targets[static_cast<size_t>(index)];
  return 1;
}

// The parameters land in words 1 to 16, so words[0] becomes the flags that MotionDefFlags reads.
// For an index below 20 this also replaces that character's stand parts.
int AutoDBSetDef(int32_t index, int32_t kind, const std::array<int32_t, kMotionDefParamCount>& words) {
  if (!InRange(index, kMotionDefCount)) return 0;
  MotionDef& d = g_motion.defs[static_cast<size_t>(index)];
  d[0] = kind;
  std::copy(words.begin(), words.end(), d.begin() + 1);
  return 1;
}

int AutoDBGetDef(MotionDef* out, int32_t index) {
  const MotionDef* d = DefAt(index);
  if (!d) return 0;
  *out = *d;
  return 1;
}

uint32_t MotionDefFlags(int32_t def) {
  const MotionDef* d = DefAt(def);
  return d ? static_cast<uint32_t>((*d)[1]) : 0;
}

bool MotionSlotHolds(int slot) {
  const MotionSlot* s = SlotAt(slot);
  // The step is checked before it indexes the program; a negative entry there gives flags 0 and so
  // no hold.
  if (!s || !(s->status & kMotionActive) || !InRange(s->step, kMotionProgramLength)) return false;
  return MotionDefFlags(s->program[static_cast<size_t>(s->step)]) & kMotionDefHold;
}

// Does not test whether the slot is active. A zeroed program is not empty, its entries all name
// definition 0, so a caller has to test kMotionActive itself, as FinishRestoredMotions does.
bool MotionProgramHolds(int slot) {
  const MotionSlot* s = SlotAt(slot);
  if (!s) return false;
  for (int32_t def : s->program) {
    if (def < 0) break;
    if (MotionDefFlags(def) & kMotionDefHold) return true;
  }
  return false;
}

int32_t* StandPartWord(int32_t character, int32_t part) {
  if (!InRange(character, kStandCharacterCount) || !InRange(part, kStandPartCount)) return nullptr;
  // Word 0 is the definition's kind, so part 7 of character 3 is word 8 of definition 3.
  return &g_motion.defs[static_cast<size_t>(character)][static_cast<size_t>(part) + 1];
}

int32_t StandPart(int32_t character, int32_t part) {
  const int32_t* word = StandPartWord(character, part);
  return word ? *word : -1;
}

void StoreStandPartCodes(int32_t character, std::span<const int32_t> codes) {
  for (int32_t code : codes) {
    if (code < 0) break;
    // 712 sets part 7 to 12, and 399 sets part 3 to -1, the value that marks a layer as absent.
    const int32_t value = code % 100 == 99 ? -1 : code % 100;
    if (int32_t* word = StandPartWord(character, code / 100)) *word = value;
  }
}

MotionProgram StandPartProgram(int32_t character, int32_t duration, bool useDefault, MotionProgram* durations) {
  const auto part = [character](int32_t p) { return StandPart(character, p); };
  MotionProgram program;
  program.fill(-1);
  durations->fill(0);
  size_t step = 0;
  // There is no bounds check: four layers, the optional step, the two fixed ones and the timed one
  // make 8, exactly the length of a program. One more step would write past the end.
  const auto add = [&](int32_t def, int32_t ticks) {
    program[step] = def;
    (*durations)[step++] = ticks;
  };
  // Layers stop at the first negative part, so part 4 = -1 drops parts 5 and 6 as well. With part
  // 1 = 0, part 2 = 4 and part 3 = 7, the first layer names 7 + 50 * (4 + 0 + 0 + 2) = 307.
  for (int32_t i = 0; i < 4 && part(3 + i) >= 0; ++i)
    add(useDefault && part(0) == 0 ? 2000 : part(3 + i) + 50 * (part(2) + 20 * part(1) + 2 * i + 2), 0);
  if (part(7) > 0) add(1000 + part(7), 0);
  // Parts 8, 9 and 10 act as decimal digits: 1, 2 and 3 name definition 1123.
  add(1000 + 100 * part(8) + 10 * part(9) + part(10), 0);
  add(1900 + part(11), 0);
  // Only this step takes time; the ones before it are given 0 ticks.
  if (duration > 0) add(1020, duration);
  return program;
}

MotionProgram StandPoseProgram(int32_t character, int32_t duration, MotionProgram* durations) {
  MotionProgram program;
  program.fill(-1);
  durations->fill(0);
  program[0] = 1000 + 100 * StandPart(character, 8) + 10 * StandPart(character, 9) + StandPart(character, 10);
  program[1] = 1900 + StandPart(character, 11);
  (*durations)[1] = duration;
  return program;
}

// Slot 0 is a valid result, hence the test against 0 before the index is turned into 1 or 0.
int MotionStartForText(int32_t target, const MotionProgram& program, const MotionProgram& durations) {
  return AutoDBStartSlot(target, program, durations) >= 0 ? 1 : 0;
}

// Points into the live table, so a write acts on the slot directly, and the pointer follows
// whatever program takes that slot later.
uint32_t* MotionStatusWord(int slot) {
  MotionSlot* s = SlotAt(slot);
  return s ? &s->status : nullptr;
}

const MotionProgram* MotionProgramOf(int slot) {
  const MotionSlot* s = SlotAt(slot);
  return s ? &s->program : nullptr;
}

int32_t MotionStepOf(int slot) {
  const MotionSlot* s = SlotAt(slot);
  return s ? s->step : -1;
}

// Zeroes the tables only; AutoDBReset calls ReleaseCrossFade for the slots first.
void ResetMotionTables() { ZeroTables(); }

}  // namespace emaki
