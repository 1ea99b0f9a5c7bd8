// What the scene's run handlers share: the replay gate, the object an
// operand names, the changed marks and the delayed-command wait.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/operand_cursor.h"
#include "script/register_file.h"

namespace emaki {

// 16 ms of game time per logic tick; delayed commands count in milliseconds.
inline constexpr int32_t kTickMilliseconds = 16;
// The display objects; 1500 is the main script context.
inline constexpr int kDisplayObjectCount = 1500;

// The record the next operand names (null: no record, or out of range).
inline ObjectRecord* FetchObject(OperandCursor* cursor, int32_t* index = nullptr) {
  const int32_t n = FetchIntOr(cursor, -1);
  if (index) *index = n;
  return GetObject(n);
}

inline void Mark(ObjectRecord& object) { object[kChanged] = 1; }
// Most placement commands leave a hidden object unmarked; showing it marks it.
inline void MarkIfShown(ObjectRecord& object) {
  if (object[kVisible] > 0) Mark(object);
}
inline void MarkIfVisibleWord(ObjectRecord& object) {
  if (object[kVisible] != 0) Mark(object);
}

inline void StoreResult(int32_t reg, int32_t value) { SetRegister(reg, value); }

// One run of a delayed command on the target's WaitCounter: true when the
// change is due now (the counter has run out), false while it keeps waiting.
inline bool DelayedChangeDue(ObjectRecord& object) {
  if (object[kWaitCounter] <= 0) return true;
  object[kWaitCounter] -= kTickMilliseconds;
  if (object[kWaitCounter] > 0) AddResultFlags(kResultWaitTick);
  return false;
}
// The milliseconds of `frames` ticks; a count past what the counter holds
// waits as long as it can instead of wrapping to no wait.
inline int32_t DelayMilliseconds(int32_t frames) {
  const int64_t ms = int64_t{frames} * kTickMilliseconds;
  return static_cast<int32_t>(
      std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// After the change: the script goes on `frames` ticks later.
inline void ArmDelay(ObjectRecord& object, int32_t frames) {
  object[kWaitCounter] = DelayMilliseconds(frames);
  if (object[kWaitCounter] > 0) AddResultFlags(kResultWaitTick);
}

}  // namespace emaki
