// What the control-window files share among themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/surface/surface_table.h"
#include "ui/control_windows.h"

namespace emaki {

inline bool IsControlWindowNumber(int32_t n) { return n >= 0 && n < kControlWindowCount; }
inline bool IsControlItemNumber(int32_t n) { return n >= 0 && n < kControlItemCount; }

inline uint32_t Bits(int32_t word) { return static_cast<uint32_t>(word); }
inline bool HasBits(int32_t word, uint32_t bits) { return (Bits(word) & bits) == bits; }
inline void SetBits(int32_t& word, uint32_t bits) { word = static_cast<int32_t>(Bits(word) | bits); }
inline void ClearBits(int32_t& word, uint32_t bits) { word = static_cast<int32_t>(Bits(word) & ~bits); }

// Active and not disabled.
inline bool TakesInput(int32_t flags) { return HasBits(flags, kCtlActive) && !HasBits(flags, kCtlDisabled); }

// The item whose record an item borrows (flags bit 27: the whole record;
// bit 30: the looks), itself when it borrows nothing or names no item.
int32_t* ValuesRecord(ControlWindow& window, int item);
int32_t* LooksRecord(ControlWindow& window, int item);

// Cell `cell` of the surface's cell table, null when there is none.
const SurfaceCell* SurfaceCellAt(int32_t surface, int32_t cell);
// The cell an item's hit test reads on its hit surface.
int32_t HitCellOf(const int32_t* item);

// Per tick, before the windows: the cursor move, the scripted channels
// counted on, then the input copy.
void StepCursorMove();
void CountScriptedChannels();
// Neither a cursor move nor a scripted input is on.
bool ControlInputIdle();

// Texts kept in words as zero-terminated bytes, cut to fit.
void StoreWordText(int32_t* words, int bytes, const char* text, size_t length);
std::string WordText(const int32_t* words, int bytes);

// Every window and item back to zero (op 0xFFFF and the tests).
void ResetControlWindowRecords();

}  // namespace emaki
