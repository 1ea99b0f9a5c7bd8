// Read marks: one bit per page, set when the page's end is reached. They
// belong to the global save's content; every newly set bit rewrites it.
#pragma once

#include <cstdint>
#include <span>

namespace emaki {

inline constexpr int kReadPageBitCount = 26016;
inline constexpr int kReadPageWordCount = kReadPageBitCount / 32;  // 3252 bytes

// Page p is bit (p AND 31) of word p / 32. Pages outside 0 to 26015 read 0
// and are never marked.
int TestReadPage(int32_t page);
void MarkPageRead(int32_t page);

// The words as the global save stores them.
std::span<uint32_t, kReadPageWordCount> ReadPageWords();

void ResetReadMarks();

}  // namespace emaki
