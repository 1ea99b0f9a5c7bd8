// The page table: for every page number (0 to 25999, the first operand of
// its IPageStart) the registered script it lies in, where its IPageStart
// statement starts in that script's code, and its page flags. Taken from
// ScrBin\PageInfo when that file has the right size, else built by a scan of
// every registered script.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "script/instruction.h"

namespace emaki {

inline constexpr int kPageCount = 26000;
inline constexpr size_t kPageInfoFileSize = 312008;

struct PageTableArrays {
  std::array<int32_t, kPageCount> fileIds{};      // FileRegistry id words
  std::array<int32_t, kPageCount> codeOffsets{};  // bytes from the code start
  std::array<int32_t, kPageCount> flags{};        // PageFlags
};
const PageTableArrays& PageTable();

// Fills the table; returns 1.
int BuildPageTable();

// 0 for a page number outside the table.
int32_t PageFileId(int32_t page);
int32_t PageCodeOffset(int32_t page);
int32_t PageFlags(int32_t page);

// The page's IPageStart statement in `code`, its flags into `outFlags` when
// given. nullptr for a page outside the table or an offset that is not an
// instruction of `code` (a PageInfo of another game, say).
const Instruction* PageCodePointer(std::span<const Instruction> code, int32_t page, int32_t* outFlags);

// PreviousReadState of the page cycle; ReadState itself is the message
// text's page read state.
int32_t& PreviousReadState();

// IPageReset: the page state of the message text and the read states back
// to a fresh start; skip and auto mode end.
void ResetPageState();

// All zero, as before IPageInit (tests).
void ResetPageTable();

// IPageInit and IPageReset.
void BindPageTableCommands();

}  // namespace emaki
