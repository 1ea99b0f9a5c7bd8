/*
 * Holds the global flags and values in memory and asks for a write of the whole save whenever a
 * setter really changes one. The script handlers go through the public getters and setters, so the
 * write rule sits in one place. Full screen forced at start is a mark beside the tables: the table
 * shows flag 21 set while GlobalFlagWordsToStore clears it. ReadGlobalSave loads over the tables
 * and then puts the default font and that flag right. The spans and the enabled switch refer to
 * the same state, and a change through them writes nothing.
 */
#include "services/global_save.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/log.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/save_files.h"
#include "text/font_tables.h"

namespace emaki {

namespace {

struct GlobalSaveState {
  std::array<uint32_t, kGlobalFlagWordCount> flags{};
  std::array<int32_t, kGlobalValueCount> values{};
  int enabled = 0;
  int writes = 0;
  // Flag 21 stands for a forced full screen, not for the player's choice.
  bool fullScreenForced = false;
};

GlobalSaveState g_save;

bool IsFlag(int n) { return n >= 0 && n < kGlobalFlagCount; }
bool IsValue(int n) { return n >= 0 && n < kGlobalValueCount; }

// n must have passed IsFlag, since a negative one would index outside the array. Flag 40 is bit
// 0x100 of word 1.
uint32_t& FlagWord(int n) { return g_save.flags[static_cast<size_t>(n / 32)]; }
uint32_t FlagBit(int n) { return 1u << (n & 31); }

// The k of a run from `first` to `first + count - 1` that land inside a
// table of `size` entries, as a half-open range.
struct Run {
  int64_t begin;
  int64_t end;
};
Run Inside(Run run, int32_t first, int size) {
  // 64-bit arithmetic keeps any 32-bit first from overflowing. The run 0 to 5 with first 398 and
  // size 400 becomes 0 to 2; with first -1 it begins at 1. An end not above the begin is an empty
  // run.
  run.begin = std::max<int64_t>(run.begin, -static_cast<int64_t>(first));
  run.end = std::min<int64_t>(run.end, static_cast<int64_t>(size) - first);
  return run;
}

// ---- script commands ----

void IGblFlgGet(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  const int32_t i = FetchIntOr(cursor, -1);
  // A number outside the table leaves the register alone, where TestGlobalFlag would have given 0.
  if (ReplayGateClosed() || !IsFlag(i)) return;
  SetRegister(r, TestGlobalFlag(i));
}

void IGblFlgSet(OperandCursor* cursor) {
  const int32_t i = FetchIntOr(cursor, -1);
  // Left out, the second operand sets the flag.
  const int32_t on = FetchIntOr(cursor, 1);
  if (ReplayGateClosed()) return;
  if (on != 0) {
    SetGlobalFlag(i);
  } else {
    ClearGlobalFlag(i);
  }
}

// Does the same as IGblFlgSet with a second operand of 0.
void IGblFlgMsk(OperandCursor* cursor) {
  const int32_t i = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  ClearGlobalFlag(i);
}

// Only the k whose register and value both lie inside their tables do
// anything, so a huge count ends with the tables.
void IGblValGet(OperandCursor* cursor) {
  const int32_t r = FetchIntOr(cursor, -1);
  const int32_t f = FetchIntOr(cursor, 0);
  const int32_t n = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  // Clipped against the registers first and the values second; a count of 0 or less leaves an
  // empty run.
  const Run run = Inside(Inside({0, n}, r, kRegisterCount), f, kGlobalValueCount);
  for (int64_t k = run.begin; k < run.end; ++k)
    SetRegister(static_cast<int32_t>(r + k), GetGlobalValue(static_cast<int>(f + k)));
}

void IGblValSet(OperandCursor* cursor) {
  const int32_t f = FetchIntOr(cursor, 0);
  const int32_t r = FetchIntOr(cursor, -1);
  const int32_t n = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  const Run run = Inside(Inside({0, n}, r, kRegisterCount), f, kGlobalValueCount);
  // Each value that differs asks for a write of its own: five changed values mean five writes
  // while saving is enabled.
  for (int64_t k = run.begin; k < run.end; ++k)
    SetGlobalValue(static_cast<int>(f + k), GetRegister(static_cast<int32_t>(r + k)));
}

}  // namespace

int TestGlobalFlag(int n) { return IsFlag(n) && (FlagWord(n) & FlagBit(n)) ? 1 : 0; }

void SetGlobalFlag(int n) {
  // Setting a flag that is already set ends here, so a forced full screen stays marked as forced.
  if (!IsFlag(n) || (FlagWord(n) & FlagBit(n))) return;
  FlagWord(n) |= FlagBit(n);
  if (n == kFlagStartFullScreen) g_save.fullScreenForced = false;
  WriteGlobalSave();
}

void ClearGlobalFlag(int n) {
  if (!IsFlag(n) || !(FlagWord(n) & FlagBit(n))) return;
  FlagWord(n) &= ~FlagBit(n);
  // Once cleared, flag 21 is an ordinary flag again, and setting it afterwards reaches the file.
  if (n == kFlagStartFullScreen) g_save.fullScreenForced = false;
  WriteGlobalSave();
}

int32_t GetGlobalValue(int n) { return IsValue(n) ? g_save.values[static_cast<size_t>(n)] : 0; }

void SetGlobalValue(int n, int32_t value) {
  if (!IsValue(n) || g_save.values[static_cast<size_t>(n)] == value) return;
  g_save.values[static_cast<size_t>(n)] = value;
  WriteGlobalSave();
}

std::span<uint32_t, kGlobalFlagWordCount> GlobalFlagWords() { return g_save.flags; }

std::array<uint32_t, kGlobalFlagWordCount> GlobalFlagWordsToStore() {
  // A copy, so that the table goes on showing full screen while the file gets the flag clear.
  std::array<uint32_t, kGlobalFlagWordCount> words = g_save.flags;
  if (g_save.fullScreenForced) {
    words[static_cast<size_t>(kFlagStartFullScreen / 32)] &= ~FlagBit(kFlagStartFullScreen);
  }
  return words;
}

void SetStartFullScreenForced() {
  // The bit is set directly, because SetGlobalFlag would ask for a write of the file.
  FlagWord(kFlagStartFullScreen) |= FlagBit(kFlagStartFullScreen);
  g_save.fullScreenForced = true;
}

std::span<int32_t, kGlobalValueCount> GlobalValues() { return g_save.values; }

int& GlobalSaveEnabled() { return g_save.enabled; }

int WriteGlobalSave() {
  if (!g_save.enabled) return 0;
  // Counted before the file is handed over, so a write that then fails is counted as well.
  ++g_save.writes;
  return WriteGlobalSaveFile();
}

int GlobalSaveWriteCount() { return g_save.writes; }

// The default font comes from the file into the text settings at start-up:
// a value that names no font index keeps the built-in default.
int ReadGlobalSave() {
  // Taken before the read, which overwrites it.
  const int32_t font = GetGlobalValue(kValueDefaultFont);
  if (!ReadGlobalSaveFile()) return 0;
  const int32_t stored = GetGlobalValue(kValueDefaultFont);
  if (stored < 0 || stored >= kFontIndexCount) {
    platform::LogError("global save: default font %d is no font index (0 to %d): font %d kept",
                       static_cast<int>(stored), kFontIndexCount - 1, static_cast<int>(font));
    // Stored directly, since SetGlobalValue would rewrite the file in the middle of the read when
    // saving is enabled.
    g_save.values[kValueDefaultFont] = font;
  }
  if (g_save.fullScreenForced) {
    // A file that holds full screen holds it as the player's choice.
    if (TestGlobalFlag(kFlagStartFullScreen)) g_save.fullScreenForced = false;
    // This must follow the test above: done earlier, it would make every file look as if it held
    // full screen.
    FlagWord(kFlagStartFullScreen) |= FlagBit(kFlagStartFullScreen);
  }
  return 1;
}

void ResetGlobalSave() { g_save = GlobalSaveState{}; }

void BindGlobalSaveCommands() {
  BindRunHandler("IGblFlgGet", IGblFlgGet);
  BindRunHandler("IGblFlgSet", IGblFlgSet);
  BindRunHandler("IGblFlgMsk", IGblFlgMsk);
  BindRunHandler("IGblValGet", IGblValGet);
  BindRunHandler("IGblValSet", IGblValSet);
}

}  // namespace emaki
