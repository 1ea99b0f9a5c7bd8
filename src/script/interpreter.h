// The interpreter and the script runner: one context at a time (object 1500,
// then each script thread), statement by statement, until a run handler asks
// to end the turn. Waits never block: a handler that waits asks for the same
// statement again next tick (kResultWaitTick).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "files/path_names.h"
#include "platform/hook_table.h"
#include "script/operand_cursor.h"

namespace emaki {

struct ObjectRecord;

// ResultFlags: a run handler's report to the interpreter.
inline constexpr uint32_t kResultYield = 0x01;
inline constexpr uint32_t kResultThreadEnded = 0x40;
inline constexpr uint32_t kResultStopAll = 0x80;
inline constexpr uint32_t kResultJump = 0x100;
inline constexpr uint32_t kResultRerun = 0x200;
inline constexpr uint32_t kResultWaitTick = kResultRerun | kResultYield;
// Bits that end a context's turn (0x02 and the jump bits do not).
inline constexpr uint32_t kResultEndsTurn = 0xFD;

// RunModeFlags bit 1: a past page is being replayed.
inline constexpr uint32_t kRunModeReplay = 0x2;
// SaveLoadRequest: a save waits to be loaded; the other bits fire event jumps.
inline constexpr uint32_t kLoadRequestBit = 0x1000000;

inline constexpr size_t kScriptFileNameSize = kPathBytes;

// The running context and the words the page services share with it.
struct ScriptRunState {
  int objectIndex = 0;  // CurrentObjectIndex
  ObjectRecord* object = nullptr;
  int scriptSlot = 0;      // CurrentScriptSlot
  std::string scriptFile;  // CurrentScriptFile: what the main context last entered
  int32_t jumpTarget = 0;  // instruction index
  int32_t nextInstruction = 0;
  uint32_t resultFlags = 0;
  ValueStack stack;

  uint32_t runModeFlags = 0;  // RunModeFlags, written by the page services
  int replayObject = -1;      // ReplayObject
  int32_t replayTargetPage = -1;
  uint32_t replayGatePasses = 0;  // commands the running replay has gone past; IMsgDisp zeroes it
  uint32_t saveLoadRequest = 0;   // SaveLoadRequest
  bool longTurnReported = false;  // a turn ran on without yielding, said once
  bool yieldedForQuit = false;    // an end is waiting: the scripts hold till it is answered
  bool quitAnswered = false;      // and this tick it was: its frame is drawn next

  // The command whose handler runs (instruction index and slot), -1 between.
  int32_t statement = -1;
  int statementSlot = 0;
  bool stoppedByFault = false;   // StopScriptsForFault ended the scripts
  bool mainEndReported = false;  // object 1500 ran past its script's end, said
  std::string startScript;       // base name of the script StartMainScript ran
  // The statement that set register 10, the end request, to 1 (slot and
  // instruction; -1 none), unless it plainly meant to end the game.
  int32_t endStatement = -1;
  int endStatementSlot = 0;
};
ScriptRunState& ScriptRun();

// What the runner needs from the layers above; each may stay empty.
struct ScriptHostHooks {
  bool (*appRunning)() = nullptr;         // AppRunning; running when empty
  void (*loadRequestedSave)() = nullptr;  // LoadRequestedSave
  int32_t (*historyReplayStep)() = nullptr;
  void (*resetFramePacing)() = nullptr;  // SkipReset
  // Object 1500 ran past the last statement of its script (once, until it
  // runs again): the file as messages name it, whether it is the start
  // script, whether threads still run.
  void (*mainScriptEnded)(const std::string& file, bool startScript, bool threadsRun) = nullptr;
  // A replay has gone past kReplayGatePassLimit commands: it waits in a
  // loop that no replay ends (time does not pass in one), and is ended.
  void (*replayLoops)() = nullptr;
};
inline constexpr uint32_t kReplayGatePassLimit = 100000;
template <>
ScriptHostHooks& HookStorage<ScriptHostHooks>();
const ScriptHostHooks& ScriptHostHooksTable();

// Runs the current context from an instruction index; returns where it
// continues and the flags that ended the turn.
int32_t RunScript(int32_t position, uint32_t* outFlags);
// One tick of every context; 1 when scripts must stop.
int RunScriptsFrame();
// True once after the tick in which an end that held the scripts was
// answered: that tick's frame is to be drawn before the scripts run again.
bool TakeQuitAnswered();
// Loads the start script and points object 1500 at its first label.
int StartMainScript(std::string_view name);

// Binds the interpreter's own rows (flow, calls, threads, registers,
// assignment and the run-time functions); part of ResetCommandHandlers.
void BindInterpreterHandlers();

// Object 1500, the command handlers and the hooks into the reference reads
// and slot cache. ShutdownScriptSystem frees object 1500.
void InitScriptSystem();
void ShutdownScriptSystem();
// Everything back to the state before InitScriptSystem, for tests.
void ResetScriptSystem();

// The replay gate: a gated handler does nothing for the replayed object.
// Each closed gate counts; at kReplayGatePassLimit the replayLoops hook
// ends the replay.
bool ReplayGateClosed();
int IsReplayAtTarget();

void AddResultFlags(uint32_t flags);
// Said by a waiting handler whose statement, run again with the input as it
// is, changes nothing (a page waiting for a click): a context whose turn was
// that statement alone waits for input.
void ClaimInputWait();
// After RunScriptsFrame: every context of that tick waited for input (or
// stood past the end of its script), so the next tick runs them to no effect
// unless the input changes.
bool ScriptsWaitForInput();
// A fault the player was shown (a call stack broken): every script stops,
// and the game ends with the status of a script fault.
void StopScriptsForFault();
bool ScriptsStoppedByFault();
// Where the running statement stands ("Script/a.qbs:12"); empty when no
// handler runs or when asked off the thread that runs the scripts.
std::string RunningStatementPlace();
// The same with the statement's command: "Script/a.qbs:12: LoadPic".
std::string RunningStatementCommand();
// When register 10 reached 1 through a statement that does not plainly end
// the game (a count, a copy; not @10 = 1 nor GameEnd): the line that says
// so at the game's end, with that statement's place. Empty otherwise.
std::string UnmeantEndLine();
// Continue at an instruction index of the running script.
void JumpTo(int32_t position);
// The code of the running script (nullptr when its slot holds none).
struct CompiledScript;
const CompiledScript* RunningScript();

}  // namespace emaki
