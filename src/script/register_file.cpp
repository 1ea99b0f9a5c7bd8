#include "script/register_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text_encoding.h"
#include "script/compiled_script.h"

namespace emaki {
namespace {

// One zero word past register 4999, never written, so every text read from
// the file ends inside it.
struct RegisterFile {
  std::array<int32_t, kRegisterCount + 1> words{};
};
RegisterFile g_registers;

char* BytesOf(int32_t n) { return reinterpret_cast<char*>(g_registers.words.data() + n); }

}  // namespace

int32_t GetRegister(int32_t n) { return IsRegisterNumber(n) ? g_registers.words[n] : 0; }

void SetRegister(int32_t n, int32_t value) {
  if (IsRegisterNumber(n)) g_registers.words[n] = value;
}

std::span<int32_t, kRegisterCount> Registers() {
  return std::span<int32_t, kRegisterCount>(g_registers.words.data(), kRegisterCount);
}

const char* RegisterText(int32_t n) { return IsRegisterNumber(n) ? BytesOf(n) : nullptr; }

void StoreRegisterText(int32_t n, int32_t m, std::string_view text) {
  if (!IsRegisterNumber(n) || m <= 0) return;
  m = std::min(m, kRegisterCount - n);
  const size_t capacity = static_cast<size_t>(m) * 4 - 1;
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  // Whole characters only: a lead byte whose trail byte is cut goes too.
  size_t length = 0;
  while (length < text.size()) {
    const size_t width =
        platform::IsCp932LeadByte(static_cast<uint8_t>(text[length])) && length + 1 < text.size() ? 2 : 1;
    if (length + width > capacity) break;
    length += width;
  }
  char* out = BytesOf(n);
  // An empty name may have no bytes at all behind it.
  if (length > 0) std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

void StoreRegisterBytes(int32_t n, std::span<const uint8_t> bytes, size_t maxBytes) {
  if (!IsRegisterNumber(n)) return;
  const size_t room = static_cast<size_t>(kRegisterCount - n) * 4;
  const size_t count = std::min({bytes.size(), maxBytes, room});
  if (count > 0) std::memcpy(BytesOf(n), bytes.data(), count);
}

void ResetRegisterFile() { g_registers.words.fill(0); }

}  // namespace emaki
