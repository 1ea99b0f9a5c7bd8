#include "script/interpreter.h"

#include <atomic>
#include <thread>

#include "platform/log.h"
#include "platform/quit_signal.h"
#include "platform/text_encoding.h"

#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/expression_functions.h"
#include "script/flow_commands.h"
#include "script/jumps.h"
#include "script/object_commands.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_commands.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

ScriptRunState g_run;
ScriptHostHooks g_hooks;
// The thread that runs the scripts: only it may read where they stand.
std::atomic<std::thread::id> g_script_thread;

// A script that never yields would hold the program for good, deaf to the
// close box and to SIGTERM: every so many statements the turn asks whether
// an end is waiting and, if so, yields so that the close is handled.
constexpr uint32_t kStatementsBetweenQuitChecks = 1 << 14;
// At 1 the frame step ends the game.
constexpr int32_t kEndRequestRegister = 10;
// Far beyond any real tick (a few thousand statements): worth one line.
constexpr uint64_t kStatementsOfALongTurn = uint64_t{1} << 26;

bool AppRunning() { return !g_hooks.appRunning || g_hooks.appRunning(); }

bool ReadRegisterInt(int32_t n, int32_t* out) {
  if (!IsRegisterNumber(n)) return false;
  *out = GetRegister(n);
  return true;
}

bool ReadLocalInt(int32_t n, int32_t* out) {
  const int32_t* locals = LocalVariables(g_run.objectIndex);
  if (!locals || n < 0 || n >= kLocalVariableCount) return false;
  *out = locals[n];
  return true;
}

bool SlotRunByAContext(int slot) {
  const ObjectRecord* main = GetObject(kMainContextObject);
  if (main && (*main)[kScriptSlot] == slot) return true;
  const ThreadList& threads = Threads();
  for (int p = 0; p < threads.count; ++p) {
    const ObjectRecord* r = GetObject(threads.objects[p]);
    if (r && (*r)[kScriptSlot] == slot) return true;
  }
  return false;
}

// Of the running handler, of the last turn and of the last tick's turns.
bool g_inputWaitClaim = false;
bool g_turnWaitsForInput = false;
bool g_scriptsWaitForInput = false;

bool TurnWaitedForInput() { return g_turnWaitsForInput; }

void MakeCurrent(int index) {
  g_run.objectIndex = index;
  g_run.object = GetObject(index);
  g_run.scriptSlot = g_run.object ? (*g_run.object)[kScriptSlot] : 0;
}

// Runs one context from its stored position and keeps where it stopped,
// unless the context is gone or its thread has ended. A position is an
// index into the running script: it is never stored into a record that by
// now names another one.
uint32_t RunContext(int index) {
  MakeCurrent(index);
  g_turnWaitsForInput = true;  // no record: nothing runs
  if (!g_run.object) return 0;
  uint32_t flags = 0;
  const int32_t next = RunScript((*g_run.object)[kInstructionPosition] / 8, &flags);
  if (flags & kResultThreadEnded) return flags;
  ObjectRecord* r = GetObject(index);
  if (r && (*r)[kScriptSlot] == g_run.scriptSlot) (*r)[kInstructionPosition] = next * 8;
  return flags;
}

}  // namespace

ScriptRunState& ScriptRun() { return g_run; }

template <>
ScriptHostHooks& HookStorage<ScriptHostHooks>() {
  return g_hooks;
}
const ScriptHostHooks& ScriptHostHooksTable() { return g_hooks; }

const CompiledScript* RunningScript() {
  const ScriptSlot* slot = GetScriptSlot(g_run.scriptSlot);
  return slot ? &slot->script : nullptr;
}

void AddResultFlags(uint32_t flags) { g_run.resultFlags |= flags; }

void ClaimInputWait() { g_inputWaitClaim = true; }
bool ScriptsWaitForInput() { return g_scriptsWaitForInput; }

void StopScriptsForFault() {
  g_run.stoppedByFault = true;
  AddResultFlags(kResultStopAll);
}

bool ScriptsStoppedByFault() { return g_run.stoppedByFault; }

std::string RunningStatementPlace() {
  // The thread first: the picture loader asks too, and must not read g_run.
  if (g_script_thread.load() != std::this_thread::get_id() || g_run.statement < 0) return {};
  return StatementPlace(g_run.statementSlot, g_run.statement);
}

std::string RunningStatementCommand() {
  if (g_script_thread.load() != std::this_thread::get_id() || g_run.statement < 0) return {};
  const ScriptSlot* slot = GetScriptSlot(g_run.statementSlot);
  if (!slot || g_run.statement >= static_cast<int32_t>(slot->script.code.size())) return RunningStatementPlace();
  // The place counts the source's lines: a loop that queues a hundred
  // loads asks for the same statement a hundred times.
  static struct {
    const Instruction* at = nullptr;
    std::string path;
    std::string said;
  } last;
  const Instruction* at = &slot->script.code[static_cast<size_t>(g_run.statement)];
  if (at == last.at && slot->path == last.path) return last.said;
  std::string said = RunningStatementPlace();
  if (const char* name = CommandRow(at->index).name) {
    std::string command = platform::Cp932ToUtf8(name);
    // A sequence that takes a list is written "\Voice(".
    if (!command.empty() && command.back() == '(') command.pop_back();
    said += ": " + command;
  }
  last = {at, slot->path, said};
  return said;
}

namespace {

// `@10 = 1` and GameEnd end a game on purpose; anything else that leaves
// register 10 at 1 is most likely the game's own value in it.
bool MeansToEnd(const CompiledScript& script, int32_t at) {
  const Instruction& command = script.code[static_cast<size_t>(at)];
  const std::string_view name = CommandRow(command.index).name;
  if (name == "GameEnd") return true;
  if (name != "=" || at < 2) return false;
  const Instruction& target = script.code[static_cast<size_t>(at - 2)];
  const Instruction& value = script.code[static_cast<size_t>(at - 1)];
  return target.index == kTagRegister && target.value == kEndRequestRegister && value.index == kTagInt &&
         value.value == 1;
}

void NoteEndRequest(int slot, int32_t at) {
  const ScriptSlot* s = GetScriptSlot(slot);
  if (!s || at < 0 || at >= static_cast<int32_t>(s->script.code.size()) || MeansToEnd(s->script, at)) return;
  g_run.endStatement = at;
  g_run.endStatementSlot = slot;
}

}  // namespace

std::string UnmeantEndLine() {
  if (g_run.endStatement < 0 || GetRegister(kEndRequestRegister) != 1) return {};
  const ScriptSlot* slot = GetScriptSlot(g_run.endStatementSlot);
  if (!slot || g_run.endStatement >= static_cast<int32_t>(slot->script.code.size())) return {};
  std::string statement = StatementSourceLine(g_run.endStatementSlot, g_run.endStatement);
  // Without the source at hand, the statement's command.
  if (statement.empty())
    statement =
        "a " + platform::Cp932ToUtf8(CommandRow(slot->script.code[g_run.endStatement].index).name) + " statement";
  return StatementPlace(g_run.endStatementSlot, g_run.endStatement) + ": the game ends: " + statement +
         " set register 10 to 1, and register 10 at 1 asks the engine to end the game; keep the game's own values "
         "out of the engine's registers";
}

void JumpTo(int32_t position) {
  g_run.jumpTarget = position;
  g_run.resultFlags |= kResultJump;
}

namespace {

// Called every kStatementsBetweenQuitChecks statements of one turn; true
// when the turn should yield to let an asked end happen.
bool TurnShouldYield(uint64_t statements) {
  if (statements >= kStatementsOfALongTurn && !g_run.longTurnReported) {
    g_run.longTurnReported = true;
    const ScriptSlot* slot = GetScriptSlot(g_run.scriptSlot);
    platform::LogError("script %s (object %d) ran %llu statements in one tick without waiting",
                       slot ? slot->baseName.c_str() : "?", g_run.objectIndex,
                       static_cast<unsigned long long>(statements));
  }
  return platform::QuitAsked();
}

// Object 1500 past the last statement of its script: it waits there for
// good, which a game maker should hear of once (until it runs again).
void ReportMainScriptEnded(const CompiledScript* script) {
  if (g_run.objectIndex != kMainContextObject || !script || g_run.mainEndReported) return;
  g_run.mainEndReported = true;
  if (!g_hooks.mainScriptEnded) return;
  const ScriptSlot* slot = GetScriptSlot(g_run.scriptSlot);
  g_hooks.mainScriptEnded(slot ? slot->shownFile : std::string("?"),
                          slot && EqualsNoCase(slot->baseName, g_run.startScript), Threads().count > 0);
}

}  // namespace

int32_t RunScript(int32_t position, uint32_t* outFlags) {
  g_turnWaitsForInput = false;
  g_script_thread.store(std::this_thread::get_id());
  g_run.resultFlags = 0;
  // While an asked end waits to be handled (catch-up ticks may come first),
  // every turn yields before its first statement.
  if (g_run.yieldedForQuit) {
    if (platform::QuitAsked()) {
      *outFlags = kResultYield;
      return position;
    }
    g_run.yieldedForQuit = false;
  }
  // A handler may free or remake the running object (CInit, CMake on
  // itself): the record is looked up again after each one.
  const int running = g_run.objectIndex;
  uint32_t record = ObjectRecordSerial(running);
  uint64_t statements = 0;
  int handlersRun = 0;
  // Register 10 watched per statement: the one that sets it is named at the end.
  bool endAsked = GetRegister(kEndRequestRegister) == 1;
  if (!endAsked) g_run.endStatement = -1;
  for (;;) {
    if (!AppRunning()) {
      *outFlags = kResultStopAll;
      return position;
    }
    if (++statements % kStatementsBetweenQuitChecks == 0 && TurnShouldYield(statements)) {
      g_run.yieldedForQuit = true;
      *outFlags = kResultYield;
      return position;
    }
    // The slot is looked up per statement: a handler may have moved the
    // context into another script.
    const CompiledScript* script = RunningScript();
    const int32_t size = script ? static_cast<int32_t>(script->code.size()) : 0;
    // Nothing to run here (no script, or past the end of the code): the
    // context waits in place.
    if (position < 0 || position >= size) {
      if (position >= size) ReportMainScriptEnded(script);
      g_turnWaitsForInput = handlersRun == 0;
      *outFlags = kResultYield;
      return position;
    }
    const int32_t start = position;
    g_run.jumpTarget = start;
    while (position < size && script->code[position].IsValue()) g_run.stack.Push(script->code[position++]);
    if (position >= size) {
      ReportMainScriptEnded(script);
      g_turnWaitsForInput = handlersRun == 0;
      *outFlags = kResultYield;
      return start;
    }
    const Instruction command = script->code[position];
    g_run.resultFlags = 0;
    g_run.nextInstruction = position + 1;
    if (running == kMainContextObject) g_run.mainEndReported = false;
    if (const RunHandler handler = RunHandlerOf(command.index)) {
      const int count = command.count + CommandRow(command.index).s.extraOperands;
      OperandCursor cursor = TakeOperands(g_run.stack, command, count);
      g_run.statement = position;
      g_run.statementSlot = g_run.scriptSlot;
      g_inputWaitClaim = false;
      ++handlersRun;
      handler(&cursor);
      g_run.statement = -1;
      if (!endAsked && GetRegister(kEndRequestRegister) == 1) {
        endAsked = true;
        NoteEndRequest(g_run.statementSlot, position);
      }
    }
    uint32_t flags = g_run.resultFlags;
    if (ObjectRecordSerial(running) != record) {
      record = ObjectRecordSerial(running);
      g_run.object = GetObject(running);
      // A thread whose object is gone or another record ends as CErase
      // ends it; the main context goes on with whatever record it has.
      if (running < kMainContextObject) flags |= kResultThreadEnded;
    }
    position = g_run.nextInstruction;
    if (flags & kResultJump)
      position = g_run.jumpTarget;
    else if (flags & kResultRerun)
      position = start;
    if (flags & kResultEndsTurn) {
      // The turn was the waiting statement alone, which said it waits for input.
      g_turnWaitsForInput = handlersRun == 1 && g_inputWaitClaim && flags == kResultWaitTick;
      *outFlags = flags;
      return position;
    }
  }
}

int RunScriptsFrame() {
  g_scriptsWaitForInput = false;
  // An end asked while a turn ran without waiting holds every context until
  // it is answered, and through the tick of the answer, whose frame the
  // frame step then draws: it shows the answer (the quit menu gone, or the
  // game ending at the next tick) before a loop that never waits takes the
  // game again from where it stood.
  if (g_run.yieldedForQuit) {
    if (!platform::QuitAsked()) {
      g_run.yieldedForQuit = false;
      g_run.quitAnswered = true;
    }
    return 0;
  }
  bool waiting = (g_run.saveLoadRequest & kLoadRequestBit) == 0;
  if ((g_run.saveLoadRequest & kLoadRequestBit) && g_hooks.loadRequestedSave) g_hooks.loadRequestedSave();
  FirePendingEventJumps();

  uint32_t flags = RunContext(kMainContextObject);
  if (!AppRunning() || (flags & (kResultStopAll | kResultThreadEnded))) return 1;
  waiting = waiting && TurnWaitedForInput();

  // The count is read again before each thread: a thread may end or start others.
  const int threadsBefore = Threads().count;
  for (int i = 0; i < Threads().count;) {
    flags = RunContext(Threads().objects[i]);
    if (!AppRunning() || (flags & kResultStopAll)) return 1;
    if (!(flags & kResultThreadEnded)) ++i;
    waiting = waiting && TurnWaitedForInput() && !(flags & kResultThreadEnded);
  }
  g_scriptsWaitForInput = waiting && Threads().count == threadsBefore;
  return 0;
}

bool TakeQuitAnswered() {
  const bool answered = g_run.quitAnswered;
  g_run.quitAnswered = false;
  return answered;
}

int StartMainScript(std::string_view name) {
  const int slot = LoadScript(-1, name);
  if (slot == 0) return 0;
  ObjectRecord* main = GetObject(kMainContextObject);
  if (!main) main = AllocObject(kMainContextObject);
  const int32_t position = FindLabel(slot, nullptr, false);
  (*main)[kInstructionPosition] = (position == kNoPosition ? 0 : position) * 8;
  (*main)[kMessageTextCursor] = 0;
  g_run.scriptSlot = slot;
  g_run.startScript = GetScriptSlot(slot)->baseName;
  // The running script's file name as LoadScript took it, as every jump and
  // a restore of the page leave it.
  g_run.scriptFile = GetScriptSlot(slot)->path;
  main->SetScriptName(GetScriptSlot(slot)->baseName);
  (*main)[kScriptSlot] = slot;
  return 1;
}

void BindInterpreterHandlers() {
  BindExpressionHandlers();
  BindJumpHandlers();
  BindFlowHandlers();
  BindObjectThreadHandlers();
  BindRegisterHandlers();
}

void InitScriptSystem() {
  SetReferenceReaders(ReferenceReaders{ReadRegisterInt, ReadLocalInt, RegisterText});
  SetSlotInUseQuery(SlotRunByAContext);
  AllocObject(kMainContextObject);
}

void ShutdownScriptSystem() { FreeObject(kMainContextObject); }

void ResetScriptSystem() {
  ResetObjectTable();
  ResetScriptThreads();
  ResetRegisterFile();
  ResetJumpTables();
  ResetFlowState();
  ResetRandom();
  ResetScriptSlots();
  const ScriptHostHooks hooks = g_hooks;
  g_run = ScriptRunState{};
  g_hooks = hooks;
}

namespace {
bool ReplayRunsHere() { return (g_run.runModeFlags & kRunModeReplay) && g_run.objectIndex == g_run.replayObject; }
}  // namespace

bool ReplayGateClosed() {
  if (!ReplayRunsHere()) return false;
  if (++g_run.replayGatePasses == kReplayGatePassLimit && g_hooks.replayLoops) g_hooks.replayLoops();
  return true;
}

int IsReplayAtTarget() {
  if (!ReplayRunsHere() || g_run.replayTargetPage < 0 || !g_hooks.historyReplayStep) return 0;
  return g_run.replayTargetPage == g_hooks.historyReplayStep() ? 1 : 0;
}

}  // namespace emaki
