// Script threads and their call stacks. The ThreadList names the objects
// whose scripts run after the main context each tick, compact and in attach
// order; list position p owns call stack p, and stack 50 belongs to object
// 1500 and to any running object without a thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace emaki {

inline constexpr int kMaxThreads = 50;
inline constexpr int kCallStackCount = 51;
inline constexpr int kMainCallStack = 50;
inline constexpr int kCallStackDepth = 32;
inline constexpr int kCallFrameNameSize = 32;

struct CallFrame {
  std::array<char, kCallFrameNameSize> scriptName{};  // the slot path of the caller
  int32_t returnOffset = 0;                           // bytes from the start of that script's code
};

struct CallStack {
  std::array<CallFrame, kCallStackDepth> frames{};
  int depth = 0;
};

struct ThreadList {
  std::array<int, kMaxThreads> objects{};
  int count = 0;
};

const ThreadList& Threads();
// List position of the object, -1 when it has no thread.
int ThreadPosition(int object);
CallStack& CallStackAt(int stack);
// The stack an object's calls use.
CallStack& CallStackOf(int object);

// Binds an existing object to a script position (instruction index) of the
// running script slot and gives it a thread; false when the object does not
// exist or the list is full (a 51st thread has no call stack of its own).
bool AttachObjectThread(int object, std::string_view scriptName, int32_t position);
// Loads the script and attaches the label; the position, or -1.
int32_t LoadObjectThread(int object, std::string_view scriptName, const char* label, bool showErrors);
// Clears the binding and removes the thread; -1 for every object 0 to 1499.
void DetachObjectThread(int object);

// The name as CExtAnime, a reserved call and a control window's thread
// give it to LoadScript, as ExtCall does: ':' and '/' made backslashes,
// ".qbs" appended unless it ends in it. A dot of the name's own ("day1.5")
// is no extension.
std::string ScriptFileArgument(std::string_view name);

// Empty list and stacks, for tests.
void ResetScriptThreads();

}  // namespace emaki
