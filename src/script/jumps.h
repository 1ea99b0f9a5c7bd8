// Labels, jumps and calls: jumps within and between scripts, calls with a
// return stack per context, and the two kinds of deferred jump (event jumps
// the main context takes at the start of a later tick, reserved jumps a
// context takes at its next WaitR).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

inline constexpr int kPendingEventJumpCount = 8;
inline constexpr int kReservedJumpCount = 51;

struct PendingEventJump {
  int32_t object = 0;  // always 1500
  uint32_t eventBits = 0;
  std::array<int32_t, 9> values{};  // kept with the entry, never read
  std::string script;               // up to 259 bytes
  std::string label;                // up to 255 bytes
};

struct ReservedJump {
  int32_t kind = 0;  // 0 none, 1 jump, 2 call
  int32_t object = 0;
  std::string script;  // up to 31 bytes
  std::string label;
};

// A script name as the page-start hook and a load's call give it to the
// loader: ".qbs" appended only when the name has no extension, so "day1" and "day1.qbs"
// name the same script.
std::string WithScriptExtension(std::string name);
// The name as ExtCall, ExtCallSub, Connect and CallPush give it to the
// loader: ".qbs" appended unless it already ends in ".qbs" (any case), so
// a script named "day1.5" is found as "day1.5.qbs".
std::string WithQbsExtension(std::string name);

const PendingEventJump& PendingEventJumpAt(int entry);
const ReservedJump& ReservedJumpAt(int entry);

// Moves an object into a script at a label. When the script or label is not
// found nothing changes and false is returned (the running context then
// simply goes on with its next statement).
bool FireJump(int object, std::string_view script, const char* label);
// Fires every entry whose bits are requested, unless a load is pending.
void FirePendingEventJumps();
// The running object's reserved jump or call, if any: taken, and the entry
// cleared. True when an entry was found.
bool TakeReservedJump();

void BindJumpHandlers();
// Empty event, reserved-jump tables, for tests.
void ResetJumpTables();

}  // namespace emaki
