// Any bytes as the global save: refused, or taken whole into the tables.
// Every other input gets a header that unscrambles, so the fuzzer reaches
// the magic test and the tables behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "files/scrambler.h"
#include "platform/clock.h"
#include "services/save_files.h"

namespace {

const emaki::SaveMagic kMagic{'K', 'Z', '7', 'V', 'G', '1', '0', '0'};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  emaki::InitScrambleKeys();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (size > 0 && (data[0] & 1)) {
    bytes.resize(emaki::kGlobalSaveSize);
    const auto valid = emaki::EncodeGlobalSave(emaki::platform::CalendarTime{2026, 1, 0, 2, 3, 4, 5, 0}, kMagic);
    if (!valid) std::abort();
    // Keep the fuzzer's magic now and then, behind a header that unscrambles.
    std::memcpy(bytes.data(), valid->data(), 28);
  }
  const bool taken = emaki::DecodeGlobalSave(std::span<const uint8_t>(bytes.data(), bytes.size()), kMagic);
  if (taken && bytes.size() != emaki::kGlobalSaveSize) std::abort();
  return 0;
}
