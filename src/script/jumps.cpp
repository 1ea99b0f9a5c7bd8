/*
 * Moves script contexts from place to place: direct jumps, calls that push a return frame,
 * returns, and jumps stored for later. A handler reads its operands, resolves script and label to
 * a slot and an instruction index, then updates the shared ScriptRunState and the context's object
 * record; RunScript follows jumpTarget once kResultJump is set. Records and call frames hold a
 * position as the index times 8, while jumpTarget is the plain index. Deferred jumps wait in
 * g_jumps: FirePendingEventJumps fires events at the start of a tick, before the contexts run, and
 * TakeReservedJump uses up the running object's reservation.
 */
#include "script/jumps.h"

#include <cstring>
#include <utility>

#include "files/built_in_box.h"
#include "files/path_names.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

// Event jumps are addressed by the entry number a script gives, reserved ones are searched by
// object; both stay from tick to tick until fired, replaced or cleared.
struct JumpTables {
  std::array<PendingEventJump, kPendingEventJumpCount> events{};
  std::array<ReservedJump, kReservedJumpCount> reserved{};
};
JumpTables g_jumps;

// At most `bytes` bytes, never half of a double-byte character.
std::string CutText(std::string_view text, size_t bytes) {
  return std::string(text.substr(0, platform::Cp932CutLength(text, bytes)));
}

// ':' and '/' made backslashes, ".qbs" appended unless the name ends in
// it: a dot of the name's own ("day1.5") is no extension.
std::string WithSourceExtension(std::string name) {
  FixPathSeparators(name);
  return WithQbsExtension(std::move(name));
}

std::string SlotPath(int slot) {
  const ScriptSlot* s = GetScriptSlot(slot);
  return s ? s->path : std::string();
}

void FillFrame(CallFrame& frame, std::string_view path, int32_t returnOffset) {
  frame.scriptName.fill(0);
  // One byte less than the field at most, so a zero from the fill remains behind the name: Return
  // and CallPop read it as a C string.
  std::memcpy(frame.scriptName.data(), path.data(), platform::Cp932CutLength(path, kCallFrameNameSize - 1));
  frame.returnOffset = returnOffset;
}

// The running script's return point onto the running context's stack.
bool PushFrame() {
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  if (stack.depth >= kCallStackDepth) return false;
  // RunScript has already set nextInstruction to the statement after the call. A call at index 11
  // stores 12 * 8 = 96, and Return divides that back to 12.
  FillFrame(stack.frames[stack.depth++], SlotPath(ScriptRun().scriptSlot), ScriptRun().nextInstruction * 8);
  return true;
}

// Into another script: the running context follows `slot` at `position`.
void JumpIntoScript(int slot, int32_t position) {
  // The run state and the record must name the same slot: RunContext stores the stopping position
  // only while the two agree.
  ScriptRun().scriptSlot = slot;
  StoreRunningScript(slot);
  JumpTo(position);
}

bool ExtJumpTo(const std::string& script, const std::string& label) {
  ScriptRunState& run = ScriptRun();
  run.scriptFile = CutText(script, kScriptFileNameSize - 1);
  int slot = 0;
  const int32_t position = FindExtLabel(&slot, -1, script, label.c_str(), true);
  if (position == kNoPosition) return false;
  JumpIntoScript(slot, position);
  return true;
}

// A call that goes nowhere takes back its frame, so that the caller's next
// Return is its own.
void PopFrame() {
  // Dropping the depth is enough, as PushFrame overwrites the frame at that index.
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  if (stack.depth > 0) --stack.depth;
}

void CallStackOver() {
  ShowBuiltInBox("Call stack over.\n");
  // Raises kResultStopAll, which ends this turn and makes RunScriptsFrame return 1 before any
  // further thread runs.
  StopScriptsForFault();
}

void StoreArguments(OperandCursor* cursor, int32_t base) {
  for (int32_t n = base; HasOperand(cursor); ++n) {
    // Starts from the register's present value, so an operand that yields no integer leaves the
    // register as it was. With base 2100, the operands 5 and 7 go to registers 2100 and 2101.
    int32_t value = GetRegister(n);
    FetchInt(cursor, &value);
    SetRegister(n, value);
  }
}

void LogSubOverflow(const char* command) {
  platform::DebugLogText(platform::kLogScript,
                         std::string(command) + " stack overflow in [" + ScriptRun().scriptFile + "].\n");
}

// Reserved call: a frame for the object's own return point, then into the label.
void PushCallFrameFor(int object, const std::string& script, const std::string& label) {
  ScriptRunState& run = ScriptRun();
  ObjectRecord* r = GetObject(object);
  CallStack& stack = CallStackOf(object);
  if (!r || stack.depth >= kCallStackDepth) return;
  // For the running object the live slot and position are in the run state; its record gets a
  // position only when the turn ends.
  const bool running = object == run.objectIndex;
  const int fromSlot = running ? run.scriptSlot : (*r)[kScriptSlot];
  const int32_t returnOffset = running ? run.nextInstruction * 8 : (*r)[kInstructionPosition];
  const std::string name = ScriptFileArgument(script);
  if (running) run.scriptFile = name;
  int slot = 0;
  // The label is looked up before the frame is pushed, so a missing one leaves the call stack as
  // it was.
  const int32_t position = FindExtLabel(&slot, -1, name, label.c_str(), true);
  if (position == kNoPosition) return;
  FillFrame(stack.frames[stack.depth++], SlotPath(fromSlot), returnOffset);
  r->SetScriptName(GetScriptSlot(slot)->baseName);
  (*r)[kScriptSlot] = slot;
  if (running) {
    JumpIntoScript(slot, position);
  } else {
    (*r)[kInstructionPosition] = position * 8;
  }
}

// --- handlers ---

void Connect(OperandCursor* cursor) {
  ScriptRunState& run = ScriptRun();
  std::string name = FetchText(cursor, kNameBufferSize);
  FixPathSeparators(name);
  run.scriptFile = name;
  const int slot = LoadScript(-1, WithQbsExtension(name));
  if (slot == 0) {
    TellJumpIntoRefusedScript();
    return;
  }
  // With no label name given, this is the script's first label, as in StartMainScript.
  const int32_t position = FindLabel(slot, nullptr, false);
  if (run.objectIndex == kMainContextObject) {
    JumpIntoScript(slot, position);
    return;
  }
  // A thread moves the main context and goes on itself.
  ObjectRecord* main = GetObject(kMainContextObject);
  // RunScriptsFrame runs the main context before the threads, so what a thread writes into its
  // record here takes effect on the next tick.
  if (!main) return;
  (*main)[kInstructionPosition] = position * 8;
  main->SetScriptName(GetScriptSlot(slot)->baseName);
  (*main)[kScriptSlot] = slot;
  (*main)[kMessageTextCursor] = 0;
}

// When the label is not found no jump flag is raised, and the script goes on with the next
// statement.
void Jump(OperandCursor* cursor) { JumpToRunningLabel(FetchText(cursor, kLabelBufferSize)); }

void ExtJump(OperandCursor* cursor) {
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  // FireJump sets the target but not the flag; without kResultJump, RunScript would go on at
  // nextInstruction instead.
  if (FireJump(ScriptRun().objectIndex, script, label.c_str())) AddResultFlags(kResultJump);
}

void ForceJump(OperandCursor* cursor) {
  const int32_t mode = FetchIntOr(cursor, 0);
  const int32_t entry = FetchIntOr(cursor, -1);
  if (entry < 0 || entry >= kPendingEventJumpCount) return;
  PendingEventJump& e = g_jumps.events[entry];
  if (mode == 0) {
    // Nothing moves yet: the entry's bits are only raised, and FirePendingEventJumps makes the
    // jump at the start of a later tick, once no load is requested.
    ScriptRun().saveLoadRequest |= e.eventBits;
    return;
  }
  // Mode 1 fills the entry below; a mode other than 0 and 1 clears it.
  if (mode != 1) {
    e = PendingEventJump{};
    return;
  }
  FetchIntOr(cursor, 0);  // the object operand: every event jump moves the main context
  e.object = kMainContextObject;
  e.script = FetchText(cursor, kNameBufferSize);
  e.label = FetchText(cursor, kLabelBufferSize);
  e.eventBits = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  for (int32_t& v : e.values) v = FetchIntOr(cursor, 0);
}

void Call(OperandCursor* cursor) {
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (!PushFrame()) return CallStackOver();
  if (!JumpToRunningLabel(label)) PopFrame();
}

void ExtCall(OperandCursor* cursor) {
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  // The frame has to be pushed first, while scriptSlot still names the caller: ExtJumpTo changes
  // it to the target script.
  if (!PushFrame()) return CallStackOver();
  if (!ExtJumpTo(WithSourceExtension(script), label)) PopFrame();
}

void Return(OperandCursor*) {
  ScriptRunState& run = ScriptRun();
  CallStack& stack = CallStackOf(run.objectIndex);
  if (stack.depth <= 0) {
    ShowBuiltInBox("Call stack under.\n");
    StopScriptsForFault();
    return;
  }
  // Lowering the depth does not clear the frame, so the reference can still be read below.
  const CallFrame& frame = stack.frames[--stack.depth];
  const std::string name(frame.scriptName.data());
  // A frame keeps the script's path and no slot number, so the script is asked for by name and may
  // come back in a different slot.
  const int slot = LoadScript(-1, name);
  if (slot == 0) return;
  run.scriptFile = name;
  JumpIntoScript(slot, frame.returnOffset / 8);
}

void ClrRet(OperandCursor*) {
  // Empties the stacks of all contexts, not just that of the running one.
  for (int s = 0; s < kCallStackCount; ++s) CallStackAt(s).depth = 0;
}

void GetLabel(OperandCursor* cursor) {
  const std::string label = FetchText(cursor, kLabelBufferSize);
  const int32_t nameRegister = FetchIntOr(cursor, -1);
  const int32_t offsetRegister = FetchIntOr(cursor, -1);
  const int slot = ScriptRun().scriptSlot;
  const int32_t position = FindLabel(slot, label.c_str(), false);
  // On a miss the offset register gets -1 and the name register is left alone.
  if (position == kNoPosition) return SetRegister(offsetRegister, -1);
  StoreRegisterText(nameRegister, kRegisterCount, SlotPath(slot));
  SetRegister(offsetRegister, position * 8);
}

void GetExtLabel(OperandCursor* cursor) {
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  const int32_t offsetRegister = FetchIntOr(cursor, -1);
  // A pure lookup: with no slot asked for and no JumpTo, the running context stays where it is.
  const int32_t position = FindExtLabel(nullptr, -1, script, label.c_str(), false);
  SetRegister(offsetRegister, position == kNoPosition ? -1 : position * 8);
}

void CallSub(OperandCursor* cursor) {
  const std::string label = FetchText(cursor, kLabelBufferSize);
  // The arguments are stored before the push and the lookup, so they remain in the registers even
  // when the call then goes nowhere.
  StoreArguments(cursor, FetchIntOr(cursor, 2100));
  // Unlike Call, a full stack is only logged here, and the script continues after the statement.
  if (!PushFrame()) return LogSubOverflow("CallSub");
  if (!JumpToRunningLabel(label)) PopFrame();
}

void ExtCallSub(OperandCursor* cursor) {
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  StoreArguments(cursor, FetchIntOr(cursor, 2100));
  if (!PushFrame()) return LogSubOverflow("ExtCallSub");
  if (!ExtJumpTo(WithSourceExtension(script), label)) PopFrame();
}

void CallPop(OperandCursor* cursor) {
  const int32_t count = FetchIntOr(cursor, 1);
  const int32_t depthRegister = FetchIntOr(cursor, -1);
  const int32_t nameRegister = FetchIntOr(cursor, -1);
  const int32_t offsetRegister = FetchIntOr(cursor, -1);
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  // A count of 0 only asks for the depth; the name and offset registers are not written.
  if (count == 0) return SetRegister(depthRegister, stack.depth);
  int frame = 0;
  if (count > 0) {
    // A positive count pops and reports the deepest frame removed: from depth 3, a count of 1
    // leaves depth 2 and reads frames[2], and a count of 5 leaves depth 0 and reads frames[0].
    stack.depth = count >= stack.depth ? 0 : stack.depth - count;
    frame = stack.depth;
  } else {
    // A negative count looks without popping: at depth 3, -1 reads frames[2], and -5 is held at
    // frames[0].
    frame = std::max(0, stack.depth + count);
  }
  SetRegister(depthRegister, stack.depth);
  const CallFrame& f = stack.frames[std::min(frame, kCallStackDepth - 1)];
  StoreRegisterText(nameRegister, kRegisterCount, f.scriptName.data());
  SetRegister(offsetRegister, f.returnOffset);
}

void CallPush(OperandCursor* cursor) {
  const std::string script = FetchText(cursor, kNameBufferSize);
  const int32_t offset = FetchIntOr(cursor, 0);
  const int slot = LoadScript(-1, WithSourceExtension(script));
  if (slot == 0) return;
  CallStack& stack = CallStackOf(ScriptRun().objectIndex);
  if (stack.depth >= kCallStackDepth) return;
  // Pushes a return point without jumping. The offset is in the units GetLabel hands out, so 96
  // makes a later Return continue at instruction 12.
  FillFrame(stack.frames[stack.depth++], SlotPath(slot), offset);
}

ReservedJump* ReservedEntryOf(int32_t object) {
  // Kind 0 marks a free entry. ReserveJump reuses the entry an object already has, so an object
  // holds one reservation at most.
  for (ReservedJump& e : g_jumps.reserved)
    if (e.kind != 0 && e.object == object) return &e;
  return nullptr;
}

void ReserveJump(OperandCursor* cursor) {
  const int32_t kind = FetchIntOr(cursor, 0);
  int32_t object = FetchIntOr(cursor, -1);
  const std::string script = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  // Kind 0 cancels: object -2 clears the whole table, -1 stands for the main context, and another
  // number clears that object's entry.
  if (kind == 0) {
    if (object == -2) {
      g_jumps.reserved.fill(ReservedJump{});
      return;
    }
    if (object == -1) object = kMainContextObject;
    if (ReservedJump* e = ReservedEntryOf(object)) *e = ReservedJump{};
    return;
  }
  if (kind != 1 && kind != 2) return;
  if (object == -1) object = kMainContextObject;
  // A new reservation replaces the object's earlier one, otherwise it takes the first free entry;
  // with the table full it is dropped.
  ReservedJump* e = ReservedEntryOf(object);
  for (ReservedJump& free : g_jumps.reserved) {
    if (e) break;
    if (free.kind == 0) e = &free;
  }
  if (!e) return;
  e->kind = kind;
  e->object = object;
  // An empty script name is resolved now, so jumps made between the reservation and its use do not
  // change the target.
  e->script = KeptScriptName(script.empty() ? ScriptRun().scriptFile : script);
  e->label = label;
}

}  // namespace

// Updates name and slot only; it does not zero the words up to kLoopCount as FireJump does.
void StoreRunningScript(int slot) {
  ObjectRecord* r = ScriptRun().object;
  const ScriptSlot* s = GetScriptSlot(slot);
  if (!r || !s) return;
  r->SetScriptName(s->baseName);
  (*r)[kScriptSlot] = slot;
}

// Returns false with nothing changed when the label is missing, which tells Call and CallSub to
// take back their frame.
bool JumpToRunningLabel(const std::string& label) {
  ScriptRunState& run = ScriptRun();
  const int32_t position = FindLabel(run.scriptSlot, label.c_str(), true);
  if (position == kNoPosition) return false;
  StoreRunningScript(run.scriptSlot);
  JumpTo(position);
  return true;
}

std::string WithScriptExtension(std::string name) {
  if (FindExtension(name) >= name.size()) name += ".qbs";
  return name;
}

std::string WithQbsExtension(std::string name) {
  constexpr std::string_view kQbs = ".qbs";
  // The size test comes first because a shorter name would make the subtraction wrap and substr
  // throw. "day1.5" becomes "day1.5.qbs", while "A.QBS" stays as it is.
  if (name.size() < kQbs.size() || !EqualsNoCase(std::string_view(name).substr(name.size() - kQbs.size()), kQbs))
    name += kQbs;
  return name;
}

// The entry must lie in 0 to kPendingEventJumpCount - 1; the index is used as given.
const PendingEventJump& PendingEventJumpAt(int entry) { return g_jumps.events[entry]; }
const ReservedJump& ReservedJumpAt(int entry) { return g_jumps.reserved[entry]; }

// Sends any object to a label through its record. The record stays untouched unless both script
// and label are found, and raising kResultJump is left to the caller.
bool FireJump(int object, std::string_view script, const char* label) {
  ObjectRecord* r = GetObject(object);
  if (!r) return false;
  const int slot = LoadScript(-1, script);
  if (slot == 0) {
    TellJumpIntoRefusedScript();
    return false;
  }
  const int32_t position = FindLabel(slot, label, true);
  if (position == kNoPosition) return false;
  // Cleared before the new name, slot and position are written, so that none of them is wiped
  // again.
  for (int w = kScriptFileName; w <= kLoopCount; ++w) (*r)[w] = 0;
  r->SetScriptName(GetScriptSlot(slot)->baseName);
  (*r)[kScriptSlot] = slot;
  (*r)[kInstructionPosition] = position * 8;
  ScriptRunState& run = ScriptRun();
  if (object == kMainContextObject || object == run.objectIndex)
    run.scriptFile = CutText(script, kScriptFileNameSize - 1);
  // A context that is not running picks its place up from the record at its next turn; the running
  // one needs the run state changed too, or RunScript would go on in the old script.
  if (object == run.objectIndex) {
    run.scriptSlot = slot;
    run.jumpTarget = position;
  }
  return true;
}

void FirePendingEventJumps() {
  ScriptRunState& run = ScriptRun();
  for (PendingEventJump& e : g_jumps.events) {
    // While a load is requested no event fires, and the bits stay raised for a later tick.
    if (!(e.eventBits & run.saveLoadRequest) || (run.saveLoadRequest & kLoadRequestBit)) continue;
    FireJump(e.object, e.script, e.label.c_str());
    // The bits are dropped even if the jump failed. Later entries see the reduced request: of two
    // entries that both have just bit 0x1, only the first fires.
    run.saveLoadRequest &= ~e.eventBits;
  }
}

bool TakeReservedJump() {
  ScriptRunState& run = ScriptRun();
  ReservedJump* e = ReservedEntryOf(run.objectIndex);
  if (!e) return false;
  // Copied out and freed before the jump is tried, so a reservation is used once, even when its
  // script or label is not found; the result is true in that case as well.
  const ReservedJump taken = *e;
  *e = ReservedJump{};
  if (taken.kind == 1) {
    if (FireJump(run.objectIndex, taken.script, taken.label.c_str())) AddResultFlags(kResultJump);
  } else if (taken.kind == 2) {
    PushCallFrameFor(run.objectIndex, taken.script, taken.label);
  }
  return true;
}

void BindJumpHandlers() {
  // RunScript looks a handler up by the instruction's command index, so each number here must
  // match that command's row in the command table.
  BindRunHandler(106, Connect);
  BindRunHandler(107, Jump);
  BindRunHandler(108, ExtJump);
  BindRunHandler(109, ForceJump);
  BindRunHandler(110, Call);
  BindRunHandler(111, ExtCall);
  BindRunHandler(112, Return);
  BindRunHandler(113, ClrRet);
  BindRunHandler(114, GetLabel);
  BindRunHandler(115, GetExtLabel);
  BindRunHandler(116, CallSub);
  BindRunHandler(117, ExtCallSub);
  BindRunHandler(118, CallPop);
  BindRunHandler(119, CallPush);
  BindRunHandler(120, ReserveJump);
}

void ResetJumpTables() { g_jumps = JumpTables{}; }

}  // namespace emaki
