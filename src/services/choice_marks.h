// Choice marks: for up to 200 pages, which choices were ever taken there.
// They belong to the global save's content; every change to the table
// rewrites it. Text of a choice taken before is drawn in its own colours.
#pragma once

#include <array>
#include <cstdint>

#include "platform/hook_table.h"

namespace emaki {

inline constexpr int kChoiceEntryCount = 200;
inline constexpr int kChoiceCount = 16;

// Bits 0 to 15: choice n was taken; bits 16 + n: the second mark, set only
// through IGblSelSet. Page 0 marks a free entry.
struct ChoiceEntry {
  int32_t page = 0;
  uint32_t bits = 0;
};
using ChoiceEntries = std::array<ChoiceEntry, kChoiceEntryCount>;
ChoiceEntries& ChoiceTable();

// ActiveTextPalette columns the choice commands pick (the \FontCol( tables).
inline constexpr int32_t kPaletteNormal = 0;
inline constexpr int32_t kPaletteTakenBefore = 1;
inline constexpr int32_t kPaletteSecondMark = 2;
inline constexpr int32_t kPaletteReplay = 3;
inline constexpr int32_t kPaletteReplayUnchosen = 4;
inline constexpr int32_t kPaletteReplayAtTarget = 5;
inline constexpr int32_t kPaletteReplayAtTargetUnchosen = 6;

// What the choice commands need of the history; the history fills these.
// Without them there is no entry: nothing is recorded and colours stay.
struct ChoiceHistoryHooks {
  // The newest entry's page word (page number in bits 0 to 27); false when
  // the history is empty.
  bool (*newestPage)(int32_t* page) = nullptr;
  // The newest entry's choice byte := choice.
  void (*setNewestChoice)(uint8_t choice) = nullptr;
  // The choice byte of the entry at the display cursor (255: none taken);
  // false when there is no such entry.
  bool (*displayedChoice)(uint8_t* choice) = nullptr;
};
template <>
ChoiceHistoryHooks& HookStorage<ChoiceHistoryHooks>();
const ChoiceHistoryHooks& ChoiceHistoryHooksTable();

// The bits of a page's entry; 0 without one.
uint32_t ChoiceBits(int32_t page);
// ISelSet: choice n (0 to 15) taken on the newest history entry's page.
void RecordChoice(int32_t n);
// IGblSelSet's operation codes: 0 set, 1 or, 2 and-not, 3 and, 4 xor,
// 16 add, 17 subtract, 18 and 34 multiply, 19 and 20 signed divide and
// modulo, 35 unsigned divide. Any other code only reads.
bool IsChoiceOperation(int32_t op);
// The page's bits := op applied to them with value, the page taking the
// first free entry when it has none. Dividing by 0 leaves the bits as they
// were. Page 0 is never stored (it would read as a free entry).
void OperateChoiceBits(int32_t page, int32_t op, int32_t value);
// IGblSelDel.
void DeleteChoiceEntry(int32_t page);

// Every entry free, the history hooks kept.
void ResetChoiceMarks();

// ISelStart, ISelEnd, ISelSet, IGblSelSet and IGblSelDel.
void BindChoiceCommands();

}  // namespace emaki
