// Clearing a large table in place without making it resident: a page that
// was never written reads as the system's shared zero page, and writing
// zeros into it would give the process a page of its own for nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace emaki::platform {

inline constexpr size_t kMemoryPageSize = 4096;

// Every byte of [data, data + size) zero; only the pages holding another
// byte are written.
inline void ZeroTouchedPages(void* data, size_t size) {
  auto* at = static_cast<uint8_t*>(data);
  uint8_t* const end = at + size;
  while (at < end) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(at);
    uint8_t* const pageEnd = at + (kMemoryPageSize - address % kMemoryPageSize);
    uint8_t* const stop = pageEnd < end ? pageEnd : end;
    for (const uint8_t* p = at; p < stop; ++p) {
      if (*p == 0) continue;
      std::memset(at, 0, static_cast<size_t>(stop - at));
      break;
    }
    at = stop;
  }
}

// A plain table whose fresh value is all zero bytes.
template <typename T>
void ZeroTouchedPages(T& table) {
  static_assert(std::is_trivially_copyable_v<T>);
  ZeroTouchedPages(&table, sizeof(T));
}

}  // namespace emaki::platform
