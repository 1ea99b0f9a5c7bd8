// Any bytes as a compiled script: rejected cleanly or decoded into records
// whose every position and text lies inside the script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "script/compiled_script.h"
#include "script/label_hash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emaki::CompiledScript script;
  if (emaki::DecodeCompiledScript(std::span<const uint8_t>(data, size), &script) != emaki::ScriptFileError::kNone)
    return 0;
  const auto inCode = [&](int32_t at) {
    return at == emaki::kNoPosition || (at >= 0 && size_t(at) <= script.code.size());
  };
  for (const auto& label : script.labels)
    if (!inCode(label.code) || (label.name && std::strlen(label.name) >= script.pool.size())) std::abort();
  for (const auto& block : script.blocks)
    if (!inCode(block.code)) std::abort();
  for (const auto& in : script.code)
    if (in.text && std::strlen(in.text) >= script.pool.size()) std::abort();
  emaki::LabelHash hash;
  emaki::BuildLabelHash(script, &hash);
  emaki::FindLabelInHash(hash, "start");
  return 0;
}
