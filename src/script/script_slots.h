// Script slots: the compiled scripts in memory, found by base name. 31 fixed
// slots (1 to 31) and a cache of 63 (-1 to -63) replaced least recently used
// first, never while object 1500 or a script thread runs the slot.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/path_names.h"
#include "script/compiled_script.h"
#include "script/label_hash.h"

namespace emaki {

inline constexpr int kFixedSlotCount = 31;
inline constexpr int kCachedSlotCount = 63;
inline constexpr size_t kSlotNameSize = kPathBytes;

struct ScriptSlot {
  bool loaded = false;
  std::string baseName;   // the name without its .qbs or .qbx, with its folder: what it is found by
  std::string path;       // the name as it was loaded, as call frames keep it (KeptScriptName)
  std::string shownFile;  // the file it came from, as messages name it (UTF-8, '/')
  CompiledScript script;
  LabelHash labels;
};

// The slot holding `name` (loading it when needed), or 0. Hint -1 uses the
// cache; 1 to 31 loads into that fixed slot. A loose compiled file older
// than its loose source is compiled again; a compile error or a refused
// compiled file is printed once as an error with its file and line.
int LoadScript(int hint, std::string_view name);

// The compiled file LoadScript reads for `name` (a .qbs or a bare name):
// its base under ScrBin, in the packs or loose. False when there is none.
bool ResolveCompiledScript(std::string_view name, std::string* path, uint32_t* where);

// Why the last LoadScript that went to the files gave 0: neither a compiled
// file nor a source was found, or one was found and refused (already printed).
enum class ScriptLoadFailure { kNone, kNotFound, kRefused };
ScriptLoadFailure LastScriptLoadFailure();
// After a LoadScript for a jump gave 0 because the script was refused (it
// did not compile, or its compiled file is unusable): the engine's box,
// once a place, naming the script, its first error's line and the jump
// (on stderr after the running statement's place, as every box); nothing
// for any other failure.
void TellJumpIntoRefusedScript();
int FindScriptSlot(int hint, std::string_view name);

// A script name as the 32-byte fields keep it (call frames, an object's
// script, reserved jumps, and so the snapshot): as given, ':' and '/' made
// backslashes, when it fits in 31 bytes, else without its .qbs, so that it
// is found again ("name.qb" would name another script).
std::string KeptScriptName(std::string_view name);

// Returns the slot, or 0 for a number that names no slot.
int FreeScriptSlot(int slot);
const ScriptSlot* GetScriptSlot(int slot);

// Code position (instruction index) of a label, kNoPosition when not found.
// A null name gives the first label, or the start of the code without one.
int32_t FindLabel(int slot, const char* name, bool showErrors);
int32_t FindExtLabel(int* outSlot, int hint, std::string_view scriptName, const char* label, bool showErrors);

// Where a statement of a loaded script stands, as messages name it:
// "Script/a.qbs:12" when the script's source is at hand to count its lines,
// else the file it came from with the statement's source byte. Empty for a
// slot that holds nothing.
std::string StatementPlace(int slot, int32_t instruction);

// The source line of that statement as UTF-8, without its line end;
// empty when the source is not at hand.
std::string StatementSourceLine(int slot, int32_t instruction);

// Cached slot numbers n (for slot -n), most recently used first, 0 after the last.
std::span<const int> CacheOrder();

// Whether a context (object 1500 or a thread) runs the slot; set by the
// object table. Until then no slot is in use.
using SlotInUseQuery = bool (*)(int slot);
void SetSlotInUseQuery(SlotInUseQuery query);

// Empty slots and cache, for tests.
void ResetScriptSlots();

}  // namespace emaki
