/*
 * Keeps, by page, a word of bits telling which choices were taken there, and colours choice text
 * by it. The script handlers bound at the end drive it: ISelStart picks the palette from the bits,
 * ISelEnd puts the plain one back, and ISelSet records a choice against the newest history page.
 * The bits live in one table, and changes made by recording, operating or deleting are written to
 * the global save. While the replay gate is closed the handlers leave the table alone and the
 * palette follows the replay instead.
 */
#include "services/choice_marks.h"

#include <algorithm>

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/word_operations.h"
#include "services/global_save.h"
#include "services/page_table.h"
#include "services/run_modes.h"
#include "text/message_hooks.h"
#include "text/text_colours.h"

namespace emaki {

namespace {

constexpr uint32_t kSecondMarks = 0xFFFF0000;
constexpr int32_t kPageNumberMask = 0x0FFFFFFF;
constexpr int32_t kNoChoiceColours = 0x20000;  // page flag: no taken-before colours
constexpr int32_t kNoPage = -1;

ChoiceEntries g_table;
ChoiceHistoryHooks g_history;

bool IsChoice(int32_t n) { return n >= 0 && n < kChoiceCount; }
// The low half of an entry's word holds the taken bits and the high half the second marks: choice
// 3 has 0x8 and 0x80000.
uint32_t TakenBit(int32_t n) { return 1u << n; }
uint32_t SecondMarkBit(int32_t n) { return 1u << (16 + n); }

// Free entries hold page 0, so page 0 never has an entry of its own.
ChoiceEntry* FindEntry(int32_t page) {
  if (page == 0) return nullptr;
  auto it = std::find_if(g_table.begin(), g_table.end(), [page](const ChoiceEntry& e) { return e.page == page; });
  return it == g_table.end() ? nullptr : &*it;
}

// Null when the page is 0 or the table is full; callers then drop the change without saving.
ChoiceEntry* TakeFreeEntry(int32_t page) {
  if (page == 0) return nullptr;
  auto it = std::find_if(g_table.begin(), g_table.end(), [](const ChoiceEntry& e) { return e.page == 0; });
  if (it == g_table.end()) return nullptr;
  *it = ChoiceEntry{page, 0};
  return &*it;
}

bool NewestHistoryPage(int32_t* page) {
  if (!g_history.newestPage || !g_history.newestPage(page)) return false;
  *page &= kPageNumberMask;
  return true;
}

// ---- script commands ----

void ISelStart(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, 0);
  FetchIntOr(cursor, 0);  // the window's text object: the palette is shared
  if (ReplayGateClosed()) {
    uint8_t taken = 0;
    // The choice the replay shows as taken keeps the current palette; the others get an unchosen
    // one.
    if (g_history.displayedChoice && g_history.displayedChoice(&taken) && n != taken)
      ActiveTextPalette() = IsReplayAtTarget() ? kPaletteReplayAtTargetUnchosen : kPaletteReplayUnchosen;
    return;
  }
  const int32_t current = MessagePage().currentPage;
  int32_t page = 0;
  // kNoPage is tested before the mask, as -1 would turn into 0x0FFFFFFF and pass for a page.
  if (current == kNoPage || !IsChoice(n) || (PageFlags(current & kPageNumberMask) & kNoChoiceColours) ||
      !NewestHistoryPage(&page))
    return;
  const uint32_t bits = ChoiceBits(page);
  // A second mark wins when both bits are set.
  if (bits & SecondMarkBit(n)) {
    ActiveTextPalette() = kPaletteSecondMark;
  } else if (bits & TakenBit(n)) {
    ActiveTextPalette() = kPaletteTakenBefore;
  }
}

void ISelEnd(OperandCursor*) {
  if (ReplayGateClosed()) {
    ActiveTextPalette() = IsReplayAtTarget() ? kPaletteReplayAtTarget : kPaletteReplay;
  } else {
    ActiveTextPalette() = kPaletteNormal;
  }
}

void ISelSet(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  RecordChoice(n);
}

void IGblSelSet(OperandCursor* cursor) {
  const int32_t page = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  // With a word operation, value is its operand; otherwise it names the register that receives the
  // bits, and a negative one stores nothing.
  if (IsChoiceOperation(op)) {
    OperateChoiceBits(page, op, value);
  } else if (value >= 0) {
    SetRegister(value, static_cast<int32_t>(ChoiceBits(page)));
  }
}

void IGblSelDel(OperandCursor* cursor) {
  const int32_t page = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  DeleteChoiceEntry(page);
}

}  // namespace

ChoiceEntries& ChoiceTable() { return g_table; }

ChoiceHistoryHooks& ChoiceHistoryHooksTable() { return g_history; }

uint32_t ChoiceBits(int32_t page) {
  const ChoiceEntry* entry = FindEntry(page);
  return entry ? entry->bits : 0;
}

void RecordChoice(int32_t n) {
  int32_t page = 0;
  if (IsChoice(n) && NewestHistoryPage(&page)) {
    if (g_history.setNewestChoice) g_history.setNewestChoice(static_cast<uint8_t>(n));
    bool changed = false;
    ChoiceEntry* entry = FindEntry(page);
    if (!entry) {
      entry = TakeFreeEntry(page);
      changed = entry != nullptr;
    }
    if (entry) {
      // Recording any choice drops all the page's second marks, not just n's: 0x00050001 with n =
      // 1 becomes 0x00000003.
      if (entry->bits & kSecondMarks) {
        entry->bits &= ~kSecondMarks;
        changed = true;
      }
      if (!(entry->bits & TakenBit(n))) {
        entry->bits |= TakenBit(n);
        changed = true;
      }
      // Repeating a choice on a page without second marks changes nothing and skips the write.
      if (changed) WriteGlobalSave();
    }
  }
  // A choice was made: pending key swallows no longer apply.
  ScriptRun().runModeFlags &= ~(kRunModeSwallowAutoKeys | kRunModeSwallowSkipKeys);
}

bool IsChoiceOperation(int32_t op) { return IsWordOperation(op); }

void OperateChoiceBits(int32_t page, int32_t op, int32_t value) {
  ChoiceEntry* entry = FindEntry(page);
  auto result = static_cast<int32_t>(entry ? entry->bits : 0);
  ApplyWordOperation(op, &result, value);
  // A page without an entry starts from 0 and takes one here, even if the result is 0.
  if (!entry) entry = TakeFreeEntry(page);
  if (!entry) return;
  entry->bits = static_cast<uint32_t>(result);
  WriteGlobalSave();
}

void DeleteChoiceEntry(int32_t page) {
  ChoiceEntry* entry = FindEntry(page);
  if (!entry) return;
  *entry = ChoiceEntry{};
  WriteGlobalSave();
}

// Clears the table in memory only; unlike a deletion it writes no save.
void ResetChoiceMarks() { g_table.fill(ChoiceEntry{}); }

void BindChoiceCommands() {
  BindRunHandler("ISelStart", ISelStart);
  BindRunHandler("ISelEnd", ISelEnd);
  BindRunHandler("ISelSet", ISelSet);
  BindRunHandler("IGblSelSet", IGblSelSet);
  BindRunHandler("IGblSelDel", IGblSelDel);
}

}  // namespace emaki
