/*
 * Keeps the compact list of objects that have threads and, at the same positions, their call
 * stacks. Attaching writes the script name, slot and instruction offset into the object's record,
 * then claims or reuses a list position; detaching clears that binding and closes the gap in the
 * list. List and stacks have to move together, because CallStackOf finds a stack by its object's
 * current position.
 */
#include "script/script_threads.h"

#include "files/path_names.h"
#include "platform/text_encoding.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/object_table.h"
#include "script/script_slots.h"

namespace emaki {
namespace {

struct ThreadState {
  ThreadList list;
  std::array<CallStack, kCallStackCount> stacks{};
};
ThreadState g_threads;

// Moves later objects and their stacks down one place in step. With three threads, removing
// position 1 moves position 2 into it and clears position 2. A position or stack reference taken
// earlier may then belong to another object.
void RemoveFromList(int position) {
  ThreadList& list = g_threads.list;
  for (int p = position; p + 1 < list.count; ++p) {
    list.objects[p] = list.objects[p + 1];
    g_threads.stacks[p] = g_threads.stacks[p + 1];
  }
  --list.count;
  list.objects[list.count] = 0;
  g_threads.stacks[list.count] = CallStack{};
}

void Detach(int object) {
  ObjectRecord* r = GetObject(object);
  if (!r) return;
  r->SetScriptName("");
  (*r)[kScriptSlot] = 0;
  (*r)[kInstructionPosition] = 0;
  const int position = ThreadPosition(object);
  if (position >= 0) RemoveFromList(position);
}

}  // namespace

const ThreadList& Threads() { return g_threads.list; }

int ThreadPosition(int object) {
  for (int p = 0; p < g_threads.list.count; ++p)
    if (g_threads.list.objects[p] == object) return p;
  return -1;
}

CallStack& CallStackAt(int stack) {
  if (stack < 0 || stack >= kCallStackCount) stack = kMainCallStack;
  return g_threads.stacks[stack];
}

CallStack& CallStackOf(int object) {
  const int position = ThreadPosition(object);
  return CallStackAt(position >= 0 ? position : kMainCallStack);
}

bool AttachObjectThread(int object, std::string_view scriptName, int32_t position) {
  ObjectRecord* r = GetObject(object);
  if (!r) return false;
  // The main context runs every tick already: bound again it goes on from
  // the new position, and listed as a thread as well it would run twice.
  if (object == kMainContextObject) {
    r->SetScriptName(KeptScriptName(scriptName));
    (*r)[kScriptSlot] = ScriptRun().scriptSlot;
    (*r)[kInstructionPosition] = position * 8;
    g_threads.stacks[kMainCallStack] = CallStack{};
    return true;
  }
  int p = ThreadPosition(object);
  // A full list is refused before the record is touched, so a failed attach leaves the object's
  // binding as it was. An object already listed keeps its position and needs no room.
  if (p < 0 && g_threads.list.count >= kMaxThreads) return false;
  r->SetScriptName(KeptScriptName(scriptName));
  (*r)[kScriptSlot] = ScriptRun().scriptSlot;
  (*r)[kInstructionPosition] = position * 8;
  if (p < 0) p = g_threads.list.count++;
  g_threads.stacks[p] = CallStack{};
  g_threads.list.objects[p] = object;
  return true;
}

std::string ScriptFileArgument(std::string_view name) {
  std::string s(name.substr(0, platform::Cp932CutLength(name, 259)));
  FixPathSeparators(s);
  return WithQbsExtension(std::move(s));
}

int32_t LoadObjectThread(int object, std::string_view scriptName, const char* label, bool showErrors) {
  const std::string name = ScriptFileArgument(scriptName);
  int slot = 0;
  const int32_t position = FindExtLabel(&slot, -1, name, label, showErrors);
  if (position == kNoPosition) return kNoPosition;
  ScriptRunState& run = ScriptRun();
  const int saved = run.scriptSlot;
  // AttachObjectThread takes the slot from the run state, so the found slot stands in during the
  // call and the running script's own slot is put back afterwards.
  run.scriptSlot = slot;
  AttachObjectThread(object, name, position);
  run.scriptSlot = saved;
  return position;
}

void DetachObjectThread(int object) {
  if (object >= 0) {
    Detach(object);
    return;
  }
  for (int i = 0; i < kMainContextObject; ++i) Detach(i);
}

void ResetScriptThreads() { g_threads = ThreadState{}; }

}  // namespace emaki
