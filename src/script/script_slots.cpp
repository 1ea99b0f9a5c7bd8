#include "script/script_slots.h"

#include <algorithm>

#include "files/file_access.h"
#include "files/game_settings.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/message_box.h"
#include "script/script_compiler.h"
#include "script/script_log.h"

namespace emaki {
namespace {

struct SlotTable {
  std::array<ScriptSlot, kFixedSlotCount + 1> fixed;    // [0] unused
  std::array<ScriptSlot, kCachedSlotCount + 1> cached;  // [n] is slot -n
  std::array<int, kCachedSlotCount + 1> cacheOrder{};
  SlotInUseQuery inUse = nullptr;
};
SlotTable g_slots;

ScriptSlot* SlotOf(int slot) {
  if (slot >= 1 && slot <= kFixedSlotCount) return &g_slots.fixed[slot];
  if (slot <= -1 && slot >= -kCachedSlotCount) return &g_slots.cached[-slot];
  return nullptr;
}

bool InUse(int slot) { return g_slots.inUse && g_slots.inUse(slot); }

// The name without the extension of its file-name part.
std::string_view WithoutExtension(std::string_view name) {
  const size_t ext = FindExtension(name);
  if (ext < name.size() && ext > 0 && name[ext - 1] == '.') return name.substr(0, ext - 1);
  return name;
}

std::string BaseNameOf(std::string_view name) {
  std::string_view base = name.substr(FindFileName(name));
  return std::string(base.substr(0, base.find('.')));
}

void ShowScriptBox(const char* text) { platform::ShowMessageBox(text, kBuiltInTitle, platform::kBoxOk); }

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

void Install(ScriptSlot& slot, CompiledScript script) {
  slot.script = std::move(script);
  BuildLabelHash(slot.script, &slot.labels);
  slot.loaded = true;
}

bool LoadCompiledFile(ScriptSlot& slot, std::string_view name) {
  std::string path;
  uint32_t where = 0;
  // Asked for as .qbx, so that a source beside the game is never taken for
  // its compiled file (the kind's own extensions are tried either way).
  const std::string request = std::string(WithoutExtension(name)) + ".qbx";
  if (!ResolveResourcePath(&path, kSlotNameSize, &where, request, "ScrBin", kSearchAll)) return false;
  auto data = ReadGameFile(path, true, true, true);
  int64_t writeTime = 0;
  if (!data || !GetFileWriteTime(&writeTime, path)) return false;
  CompiledScript script;
  const ScriptFileError error = DecodeCompiledScript(*data, &script);
  if (error != ScriptFileError::kNone) {
    ScriptLog(kLogCompile, "Compiled script " + path + " rejected: " + ScriptFileErrorText(error) + "\n");
    return false;
  }
  Install(slot, std::move(script));
  return true;
}

// The compiled file is missing or unusable: compile the source and keep the
// result. A script with errors is neither written nor run.
bool CompileFromSource(ScriptSlot& slot, std::string_view name) {
  std::string path;
  uint32_t where = 0;
  const std::string request = std::string(WithoutExtension(name)) + ".qbs";
  if (!ResolveResourcePath(&path, kSlotNameSize, &where, request, "Script", kSearchAll)) return false;
  auto source = ReadGameFile(path, true, true, true);
  if (!source) return false;
  CompileResult compiled =
      CompileScript(std::string_view(reinterpret_cast<const char*>(source->data()), source->size()));
  for (const CompileMessage& m : compiled.errors) ScriptLog(kLogCompile, m.text);
  if (!compiled.ok()) return false;
  const std::vector<uint8_t> bytes = EncodeCompiledScript(compiled.script);
  CompiledScript script;
  const ScriptFileError error = DecodeCompiledScript(bytes, &script);
  if (error != ScriptFileError::kNone) {
    ScriptLog(kLogCompile, std::string("Script Compile Error:") + ScriptFileErrorText(error) + ".\n");
    return false;
  }
  // Only a bare base name is ever written, always under ScrBin.
  if (!slot.baseName.empty()) {
    const std::string out = "ScrBin\\" + slot.baseName + ".qbx";
    if (!CreateDirectoryPath(out) || !WriteGameFile(out, bytes)) ScriptLog(kLogCompile, "Cannot write " + out + "\n");
  }
  Install(slot, std::move(script));
  return true;
}

}  // namespace

int FindScriptSlot(int hint, std::string_view name) {
  const std::string_view wanted = WithoutExtension(name);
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
  slot.baseName = BaseNameOf(name).substr(0, kSlotNameSize - 1);
  slot.path = std::string(name.substr(0, kSlotNameSize - 1));
  MoveToFront(number);
  if (LoadCompiledFile(slot, name) || CompileFromSource(slot, name)) return number;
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
    if (showErrors) ShowScriptBox("Label src_buf not found.\n");
    return kNoPosition;
  }
  if (name == nullptr) {
    if (!slot->labels.items.empty()) return slot->labels.items.front().code;
    return slot->loaded ? 0 : kNoPosition;
  }
  const int32_t code = FindLabelInHash(slot->labels, name);
  if (code != kNoPosition) return code;
  if (showErrors) ShowScriptBox("Label label not found.\n");
  return kNoPosition;
}

int32_t FindExtLabel(int* outSlot, int hint, std::string_view scriptName, const char* label, bool showErrors) {
  const int number = LoadScript(hint, scriptName);
  if (number == 0) {
    if (showErrors) ShowScriptBox("ExtLabel file not found.\n");
    return kNoPosition;
  }
  const int32_t code = FindLabel(number, label, showErrors);
  if (code != kNoPosition && outSlot) *outSlot = number;
  return code;
}

std::span<const int> CacheOrder() { return g_slots.cacheOrder; }

void SetSlotInUseQuery(SlotInUseQuery query) { g_slots.inUse = query; }

void ResetScriptSlots() {
  const SlotInUseQuery query = g_slots.inUse;
  g_slots = SlotTable{};
  g_slots.inUse = query;
}

}  // namespace emaki
