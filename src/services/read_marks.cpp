/*
 * Keeps the read bits in one fixed array, 32 pages to a word. Testing and marking share the same
 * range check, and marking saves only on a change.
 */
#include "services/read_marks.h"

#include <array>
#include <cstddef>

#include "services/global_save.h"

namespace emaki {

namespace {

std::array<uint32_t, kReadPageWordCount> g_readBits{};

bool IsMarkable(int32_t page) { return page >= 0 && page < kReadPageBitCount; }
uint32_t& Word(int32_t page) { return g_readBits[static_cast<size_t>(page / 32)]; }
// Page 37 is bit 5 of word 1.
uint32_t Bit(int32_t page) { return 1u << (page & 31); }

}  // namespace

int TestReadPage(int32_t page) { return IsMarkable(page) && (Word(page) & Bit(page)) ? 1 : 0; }

void MarkPageRead(int32_t page) {
  if (!IsMarkable(page) || (Word(page) & Bit(page))) return;
  Word(page) |= Bit(page);
  WriteGlobalSave();
}

std::span<uint32_t, kReadPageWordCount> ReadPageWords() { return g_readBits; }

void ResetReadMarks() { g_readBits.fill(0); }

}  // namespace emaki
