#include "script/script_slots.h"

#include <algorithm>
#include <optional>

#include "files/built_in_box.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/interpreter.h"
#include "script/script_compiler.h"
#include "script/script_threads.h"

namespace emaki {
namespace {

struct SlotTable {
  std::array<ScriptSlot, kFixedSlotCount + 1> fixed;    // [0] unused
  std::array<ScriptSlot, kCachedSlotCount + 1> cached;  // [n] is slot -n
  std::array<int, kCachedSlotCount + 1> cacheOrder{};
  SlotInUseQuery inUse = nullptr;
  ScriptLoadFailure lastFailure = ScriptLoadFailure::kNone;
  std::vector<std::string> reported;   // path@time of files already printed
  std::vector<std::string> longNames;  // names already refused as too long
  // The file the last refused load came from, and whether it was a source
  // that did not compile; the jumps into it already told.
  std::string refusedFile;
  bool refusedSource = false;
  int refusedLine = 0;  // the source's first error, 0 when unknown
  std::vector<std::string> toldJumps;
};
SlotTable g_slots;

ScriptSlot* SlotOf(int slot) {
  if (slot >= 1 && slot <= kFixedSlotCount) return &g_slots.fixed[slot];
  if (slot <= -1 && slot >= -kCachedSlotCount) return &g_slots.cached[-slot];
  return nullptr;
}

bool InUse(int slot) { return g_slots.inUse && g_slots.inUse(slot); }

// The name without its script extension (".qbs" or ".qbx", in any case).
// Any other dot belongs to the name: "day1.5" is not "day1", and must not
// share day1's slot, compiled file or saved script name.
std::string_view WithoutExtension(std::string_view name) {
  const size_t ext = FindExtension(name);
  if (ext >= name.size() || ext == 0 || name[ext - 1] != '.') return name;
  const std::string_view extension = name.substr(ext);
  if (!EqualsNoCase(extension, "qbs") && !EqualsNoCase(extension, "qbx")) return name;
  return name.substr(0, ext - 1);
}

// What a slot is found by: the name without its script extension, folder
// and all, '/' and ':' as backslashes. "sub\\intro" is not "intro": each
// has its own code and compiled file.
std::string SlotKeyOf(std::string_view name) {
  std::string key(WithoutExtension(name));
  FixPathSeparators(key);
  return key;
}

void RemoveFromCacheOrder(int n) {
  auto& order = g_slots.cacheOrder;
  auto end = std::find(order.begin(), order.end(), 0);
  auto it = std::find(order.begin(), end, n);
  if (it == end) return;
  std::move(it + 1, end, it);
  *(end - 1) = 0;
}

void MoveToFront(int slot) {
  if (slot >= 0) return;
  const int n = -slot;
  RemoveFromCacheOrder(n);
  auto& order = g_slots.cacheOrder;
  std::move_backward(order.begin(), order.end() - 1, order.end());
  order[0] = n;
  order[kCachedSlotCount] = 0;
}

int ChooseCachedSlot() {
  for (int n = 1; n <= kCachedSlotCount; ++n)
    if (!g_slots.cached[n].loaded) return -n;
  // Full: the least recently used slot no context runs.
  for (int i = kCachedSlotCount - 1; i >= 0; --i) {
    const int n = g_slots.cacheOrder[i];
    if (n == 0 || InUse(-n)) continue;
    FreeScriptSlot(-n);
    return -n;
  }
  return 0;
}

void Install(ScriptSlot& slot, CompiledScript script, std::string shownFile) {
  slot.script = std::move(script);
  slot.shownFile = std::move(shownFile);
  BuildLabelHash(slot.script, &slot.labels);
  slot.loaded = true;
}

std::string Request(std::string_view name, const char* extension) {
  return std::string(WithoutExtension(name)) + extension;
}

// A pack entry keeps the name asked.
std::string ShownPath(std::string_view gamePath, uint32_t where) {
  return ShownGamePath(gamePath, !(where & kFoundInPack));
}

// True the first time a file in this state is to be reported, so that a
// script loaded again and again does not fill the log.
bool FirstReport(const std::string& path) {
  int64_t time = 0;
  GetFileWriteTime(&time, path);
  const std::string key = path + '@' + std::to_string(time);
  if (std::find(g_slots.reported.begin(), g_slots.reported.end(), key) != g_slots.reported.end()) return false;
  g_slots.reported.push_back(key);
  return true;
}

// A loose source edited after its loose compiled file: the compiled file is
// stale. Packed files are never compared.
bool LooseSourceIsNewer(std::string_view name, const std::string& compiledPath) {
  std::string source;
  uint32_t where = 0;
  if (!ResolveResourcePath(&source, kSlotNameSize, &where, Request(name, ".qbs"), "Script", kSearchLoose)) return false;
  // To the nanosecond: an edit within the second of the compile counts.
  int64_t sourceTime = 0;
  int64_t compiledTime = 0;
  return GetLooseFileWriteTimeNs(&sourceTime, source) && GetLooseFileWriteTimeNs(&compiledTime, compiledPath) &&
         sourceTime > compiledTime;
}

enum class Outcome { kLoaded, kMissing, kRefused };

// A refused file's path and why, to print should no source take its place.
struct Refusal {
  std::string path;
  std::string line;
};

Outcome LoadCompiledFile(ScriptSlot& slot, std::string_view name, Refusal* refusal) {
  std::string path;
  uint32_t where = 0;
  if (!ResolveCompiledScript(name, &path, &where)) return Outcome::kMissing;
  if (!(where & kFoundInPack) && LooseSourceIsNewer(name, path)) {
    platform::DebugLog(platform::kLogScript, "%s is older than its source: compiled again\n",
                       ShownPath(path, where).c_str());
    return Outcome::kMissing;
  }
  auto data = ReadGameFile(path, true, true, true);
  int64_t writeTime = 0;
  if (!data || !GetFileWriteTime(&writeTime, path)) return Outcome::kMissing;
  CompiledScript script;
  const ScriptFileError error = DecodeCompiledScript(*data, &script);
  if (error != ScriptFileError::kNone) {
    refusal->path = path;
    refusal->line = ShownPath(path, where) + ": " + ScriptFileErrorText(error);
    platform::DebugLogText(platform::kLogScript, refusal->line);
    return Outcome::kRefused;
  }
  Install(slot, std::move(script), ShownPath(path, where));
  return Outcome::kLoaded;
}

// The compiled file is missing, stale or unusable: compile the source and
// keep the result. A script with errors is neither written nor run.
Outcome CompileFromSource(ScriptSlot& slot, std::string_view name) {
  std::string path;
  uint32_t where = 0;
  if (!ResolveResourcePath(&path, kSlotNameSize, &where, Request(name, ".qbs"), "Script", kSearchAll))
    return Outcome::kMissing;
  auto source = ReadGameFile(path, true, true, true);
  if (!source) return Outcome::kMissing;
  CompileResult compiled =
      CompileScript(std::string_view(reinterpret_cast<const char*>(source->data()), source->size()));
  // Warnings too are said once for the file as it is, however often the
  // game loads it while its compiled file cannot be written.
  const bool said = (!compiled.ok() || !compiled.warnings.empty()) && FirstReport(path);
  if (said)
    for (const std::string& line : CompileReport(ShownPath(path, where), compiled)) platform::LogErrorText(line);
  if (!compiled.ok()) {
    g_slots.refusedFile = ShownPath(path, where);
    g_slots.refusedSource = true;
    g_slots.refusedLine =
        std::min_element(compiled.errors.begin(), compiled.errors.end(),
                         [](const CompileMessage& a, const CompileMessage& b) { return a.line < b.line; })
            ->line;
    return Outcome::kRefused;
  }
  const std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
  CompiledScript script;
  const ScriptFileError error = DecodeCompiledScript(bytes, &script);
  if (error != ScriptFileError::kNone) {
    if (said || FirstReport(path))
      platform::LogError("%s: %s", ShownPath(path, where).c_str(), ScriptFileErrorText(error));
    return Outcome::kRefused;
  }
  // Where the lookup looks: under ScrBin, in the script's own folder.
  if (!slot.baseName.empty()) {
    const std::string out = "ScrBin\\" + slot.baseName + ".qbx";
    if (!CreateDirectoryPath(out) || !WriteGameFile(out, bytes))
      platform::DebugLog(platform::kLogScript, "Cannot write %s\n", ShownPath(out, 0).c_str());
  }
  Install(slot, std::move(script), ShownPath(path, where));
  return Outcome::kLoaded;
}

// Into the slot from a compiled file, else from its source.
ScriptLoadFailure LoadInto(ScriptSlot& slot, std::string_view name) {
  Refusal refusal;
  const Outcome compiled = LoadCompiledFile(slot, name, &refusal);
  if (compiled == Outcome::kLoaded) return ScriptLoadFailure::kNone;
  const Outcome source = CompileFromSource(slot, name);
  if (source == Outcome::kLoaded) return ScriptLoadFailure::kNone;
  if (source == Outcome::kRefused) return ScriptLoadFailure::kRefused;
  if (compiled == Outcome::kMissing) return ScriptLoadFailure::kNotFound;
  // Refused with nothing to compile in its place.
  if (FirstReport(refusal.path)) platform::LogErrorText(refusal.line);
  g_slots.refusedFile = ShownPath(refusal.path, 0);
  g_slots.refusedSource = false;
  g_slots.refusedLine = 0;
  return ScriptLoadFailure::kRefused;
}

// Call frames and objects keep a script's name in 31 bytes and a zero: a
// longer one could never be returned to, nor brought back by a load. Said
// once for each name.
bool NameFits(std::string_view name) {
  if (WithoutExtension(name).size() < static_cast<size_t>(kCallFrameNameSize)) return true;
  const std::string text(name);
  if (std::find(g_slots.longNames.begin(), g_slots.longNames.end(), text) == g_slots.longNames.end()) {
    g_slots.longNames.push_back(text);
    platform::LogError("script %s not loaded: a script name has at most %d bytes before its extension",
                       platform::Cp932ToUtf8(name).c_str(), kCallFrameNameSize - 1);
  }
  return false;
}

}  // namespace

bool ResolveCompiledScript(std::string_view name, std::string* path, uint32_t* where) {
  // Asked for as .qbx, so that a source beside the game is never taken for
  // its compiled file (the kind's own extensions are tried either way).
  return ResolveResourcePath(path, kSlotNameSize, where, Request(name, ".qbx"), "ScrBin", kSearchAll);
}

std::string KeptScriptName(std::string_view name) {
  const size_t most = static_cast<size_t>(kCallFrameNameSize - 1);
  // Separators as the loader makes them: a saved name never holds a ':'.
  std::string kept(name);
  FixPathSeparators(kept);
  if (kept.size() <= most) return kept;
  const std::string_view bare = WithoutExtension(kept);
  if (bare.size() <= most) return std::string(bare);
  return kept.substr(0, platform::Cp932CutLength(kept, most));
}

int FindScriptSlot(int hint, std::string_view name) {
  const std::string wanted = SlotKeyOf(name);
  if (hint >= 1 && hint <= kFixedSlotCount) {
    const ScriptSlot& slot = g_slots.fixed[hint];
    return slot.loaded && EqualsNoCase(slot.baseName, wanted) ? hint : 0;
  }
  if (hint != -1) return 0;
  for (int n : g_slots.cacheOrder) {
    if (n == 0) break;
    const ScriptSlot& slot = g_slots.cached[n];
    if (slot.loaded && EqualsNoCase(slot.baseName, wanted)) return -n;
  }
  return 0;
}

int LoadScript(int hint, std::string_view name) {
  g_slots.lastFailure = ScriptLoadFailure::kNone;
  g_slots.refusedFile.clear();
  if (!NameFits(name)) {
    g_slots.lastFailure = ScriptLoadFailure::kRefused;
    return 0;
  }
  if (const int found = FindScriptSlot(hint, name)) {
    MoveToFront(found);
    return found;
  }
  int number = 0;
  if (hint >= 1 && hint <= kFixedSlotCount) {
    FreeScriptSlot(hint);
    number = hint;
  } else if (hint == -1) {
    number = ChooseCachedSlot();
  }
  if (number == 0) return 0;
  ScriptSlot& slot = *SlotOf(number);
  // Both fit the 31 bytes of a call frame or an object (NameFits).
  slot.baseName = SlotKeyOf(name);
  slot.path = KeptScriptName(name);
  MoveToFront(number);
  g_slots.lastFailure = LoadInto(slot, name);
  if (g_slots.lastFailure == ScriptLoadFailure::kNone) return number;
  FreeScriptSlot(number);
  return 0;
}

int FreeScriptSlot(int number) {
  ScriptSlot* slot = SlotOf(number);
  if (!slot) return 0;
  *slot = ScriptSlot{};
  if (number < 0) RemoveFromCacheOrder(-number);
  return number;
}

const ScriptSlot* GetScriptSlot(int number) {
  const ScriptSlot* slot = SlotOf(number);
  return slot && slot->loaded ? slot : nullptr;
}

int32_t FindLabel(int number, const char* name, bool showErrors) {
  const ScriptSlot* slot = SlotOf(number);
  if (!slot) {
    if (showErrors) ShowBuiltInBox("Label src_buf not found.\n");
    return kNoPosition;
  }
  if (name == nullptr) {
    if (!slot->labels.items.empty()) return slot->labels.items.front().code;
    return slot->loaded ? 0 : kNoPosition;
  }
  const int32_t code = FindLabelInHash(slot->labels, name);
  if (code != kNoPosition) return code;
  if (!showErrors) return kNoPosition;
  // The file the script was run from, so the label can be looked for there.
  const std::string file = slot->shownFile.empty() ? platform::Cp932ToUtf8(slot->path) : slot->shownFile;
  platform::DebugLog(platform::kLogData, "Label not found:[%s] in [%s]\n", platform::Cp932ToUtf8(name).c_str(),
                     file.c_str());
  // Named with the label and the file to look in, box and stderr alike.
  ShowBuiltInBox("Label " + std::string(name) + " not found in " + platform::Utf8ToCp932(file) + ".\n");
  return kNoPosition;
}

std::string StatementPlace(int number, int32_t instruction) {
  const ScriptSlot* slot = GetScriptSlot(number);
  if (!slot) return {};
  const std::vector<Instruction>& code = slot->script.code;
  if (instruction < 0 || instruction >= static_cast<int32_t>(code.size())) return slot->shownFile;
  const Instruction& at = code[static_cast<size_t>(instruction)];
  if (!(at.flags & kInstrSourceLine) || at.value < 0) return slot->shownFile;
  // Code keeps only the byte offset of its statement's line in the source.
  std::string source;
  uint32_t where = 0;
  if (ResolveResourcePath(&source, kSlotNameSize, &where, Request(slot->path, ".qbs"), "Script", kSearchAll)) {
    const std::optional<FileBuffer> text = ReadGameFile(source, true, true, false);
    if (text && static_cast<size_t>(at.value) <= text->size()) {
      const auto line = 1 + std::count(text->begin(), text->begin() + at.value, '\n');
      return ShownPath(source, where) + ':' + std::to_string(line);
    }
  }
  return slot->shownFile + ", source byte " + std::to_string(at.value);
}

std::string StatementSourceLine(int number, int32_t instruction) {
  const ScriptSlot* slot = GetScriptSlot(number);
  if (!slot || instruction < 0 || instruction >= static_cast<int32_t>(slot->script.code.size())) return {};
  const Instruction& at = slot->script.code[static_cast<size_t>(instruction)];
  if (!(at.flags & kInstrSourceLine) || at.value < 0) return {};
  std::string source;
  uint32_t where = 0;
  if (!ResolveResourcePath(&source, kSlotNameSize, &where, Request(slot->path, ".qbs"), "Script", kSearchAll))
    return {};
  const std::optional<FileBuffer> text = ReadGameFile(source, true, true, false);
  if (!text || static_cast<size_t>(at.value) >= text->size()) return {};
  const std::string_view all(reinterpret_cast<const char*>(text->data()), text->size());
  std::string_view line = all.substr(static_cast<size_t>(at.value));
  line = line.substr(0, line.find_first_of("\r\n"));
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return platform::Cp932ToUtf8(line);
}

int32_t FindExtLabel(int* outSlot, int hint, std::string_view scriptName, const char* label, bool showErrors) {
  const int number = LoadScript(hint, scriptName);
  if (number == 0) {
    if (!showErrors) return kNoPosition;
    TellJumpIntoRefusedScript();
    if (LastScriptLoadFailure() == ScriptLoadFailure::kNotFound)
      platform::DebugLog(platform::kLogData, "Script not found:[%s]\n", platform::Cp932ToUtf8(scriptName).c_str());
    ShowBuiltInBox("ExtLabel file not found.\n");
    return kNoPosition;
  }
  const int32_t code = FindLabel(number, label, showErrors);
  if (code != kNoPosition && outSlot) *outSlot = number;
  return code;
}

// A player started from a file manager sees no stderr: the box names the
// chapter, where its first error is and the jump that went nowhere.
void TellJumpIntoRefusedScript() {
  if (g_slots.lastFailure != ScriptLoadFailure::kRefused || g_slots.refusedFile.empty()) return;
  std::string text = platform::Utf8ToCp932(g_slots.refusedFile);
  if (!g_slots.refusedSource) {
    text += " cannot be used";
  } else if (g_slots.refusedLine > 0) {
    text += " did not compile (its first error is on line " + std::to_string(g_slots.refusedLine) + ")";
  } else {
    text += " did not compile";
  }
  const std::string place = RunningStatementPlace();
  std::string command = RunningStatementCommand();
  if (command.size() > place.size() + 2 && command.compare(0, place.size(), place) == 0)
    command = command.substr(place.size() + 2);
  if (command.empty() || command == place) command = "jump";
  text += ", so the " + command + (place.empty() ? "" : " at " + platform::Utf8ToCp932(place)) + " is not made.\n";
  // A game that tries again and again is told once a place.
  if (std::find(g_slots.toldJumps.begin(), g_slots.toldJumps.end(), text) != g_slots.toldJumps.end()) return;
  g_slots.toldJumps.push_back(text);
  ShowBuiltInBox(text);
}

std::span<const int> CacheOrder() { return g_slots.cacheOrder; }

void SetSlotInUseQuery(SlotInUseQuery query) { g_slots.inUse = query; }

ScriptLoadFailure LastScriptLoadFailure() { return g_slots.lastFailure; }

void ResetScriptSlots() {
  const SlotInUseQuery query = g_slots.inUse;
  g_slots = SlotTable{};
  g_slots.inUse = query;
}

}  // namespace emaki
