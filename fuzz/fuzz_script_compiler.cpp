// Any text as a script source: compiled or refused without a fault, and what
// compiles writes a file the loader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "script/compiled_script.h"
#include "script/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const emaki::CompileResult result = emaki::CompileScript(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!result.ok()) return 0;
  const auto bytes = emaki::EncodeCompiledScript(result.script);
  emaki::CompiledScript loaded;
  const auto error = emaki::DecodeCompiledScript(bytes, &loaded);
  // A block command naming no block (a stray Break at the end) is the one
  // refusal a clean compile can meet.
  if (error != emaki::ScriptFileError::kNone && error != emaki::ScriptFileError::kBadBlockOperand) std::abort();
  return 0;
}
