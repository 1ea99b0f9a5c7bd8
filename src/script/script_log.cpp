/*
 * Forwards script log text straight to one replaceable sink, dropping it while none is set.
 */
#include "script/script_log.h"

namespace emaki {
namespace {
ScriptLogSink g_sink = nullptr;
}  // namespace

void SetScriptLogSink(ScriptLogSink sink) { g_sink = sink; }

void ScriptLog(uint32_t category, std::string_view text) {
  if (g_sink) g_sink(category, text);
}

}  // namespace emaki
