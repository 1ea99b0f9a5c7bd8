#include "script/statement_place.h"

#include <algorithm>

#include "files/file_access.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/instruction.h"
#include "script/interpreter.h"
#include "script/script_slots.h"

namespace emaki {
namespace {

// The source offset of the running statement's line; -1 when unknown.
int32_t RunningLineOffset(const ScriptSlot& slot) {
  const int32_t at = ScriptRun().nextInstruction - 1;
  if (at < 0 || at >= static_cast<int32_t>(slot.script.code.size())) return -1;
  const Instruction& command = slot.script.code[static_cast<size_t>(at)];
  if (!command.IsCommand() || !(command.flags & kInstrSourceLine)) return -1;
  return command.value;
}

// Where a slot's script would be compiled from: its name with ".qbs".
std::string SourceRequest(std::string_view path) {
  const size_t ext = FindExtension(path);
  const bool dotted = ext < path.size() && ext > 0 && path[ext - 1] == '.';
  return std::string(dotted ? path.substr(0, ext - 1) : path) + ".qbs";
}

}  // namespace

std::string RunningStatementPlace() {
  const ScriptSlot* slot = GetScriptSlot(ScriptRun().scriptSlot);
  if (!slot || !slot->loaded) return "no script";
  const int32_t offset = RunningLineOffset(*slot);
  std::string source;
  uint32_t where = 0;
  const std::string request = SourceRequest(slot->path);
  if (offset >= 0 && ResolveResourcePath(&source, kSlotNameSize, &where, request, "Script", kSearchAll)) {
    if (const auto text = ReadGameFile(source, true, true, false);
        text && static_cast<size_t>(offset) <= text->size()) {
      const auto end = text->begin() + offset;
      const long line = 1 + std::count(text->begin(), end, static_cast<uint8_t>('\n'));
      std::string shown = platform::Cp932ToUtf8(source);
      std::replace(shown.begin(), shown.end(), '\\', '/');
      return shown + " line " + std::to_string(line);
    }
  }
  if (offset < 0) return slot->shownFile;
  return slot->shownFile + ", source offset " + std::to_string(offset);
}

void ReportUnknownOperation(const char* command, int32_t op) {
  if (!platform::DebugLogEnabled(platform::kLogData)) return;
  platform::DebugLog(platform::kLogData, "%s has no operation %d (%s)", command, static_cast<int>(op),
                     RunningStatementPlace().c_str());
}

}  // namespace emaki
