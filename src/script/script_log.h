// The script system's debug log: compile errors and load failures. Nothing
// is shown to the player; the shell or a tool may attach a sink.
#pragma once

#include <cstdint>
#include <string_view>

namespace emaki {

inline constexpr uint32_t kLogCompile = 0x10;

using ScriptLogSink = void (*)(uint32_t category, std::string_view text);
void SetScriptLogSink(ScriptLogSink sink);  // nullptr: discard
void ScriptLog(uint32_t category, std::string_view text);

}  // namespace emaki
