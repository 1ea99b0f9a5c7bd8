// Global flags and values: the scripts' memory across plays and the
// engine's own persistent settings, kept in the global save. Every actual
// change rewrites that file while global saving is enabled.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace emaki {

inline constexpr int kGlobalFlagCount = 3200;
inline constexpr int kGlobalFlagWordCount = kGlobalFlagCount / 32;
inline constexpr int kGlobalValueCount = 400;

// Flag 11: cursor files are "ANI"; flag 21: start in full screen.
inline constexpr int kFlagAniCursors = 11;
inline constexpr int kFlagStartFullScreen = 21;
// Values 11 and 12: window left and top + 0x10000 (0 = none stored).
inline constexpr int kValueWindowLeft = 11;
inline constexpr int kValueWindowTop = 12;
inline constexpr int kValueAnimationLevel = 25;
inline constexpr int kValueExitVoiceEntry = 27;
inline constexpr int kValueDefaultFont = 31;
inline constexpr int kValueTextSmoothing = 32;

// Numbers outside the tables read 0 and change nothing.
int TestGlobalFlag(int n);
void SetGlobalFlag(int n);
void ClearGlobalFlag(int n);
int32_t GetGlobalValue(int n);
void SetGlobalValue(int n, int32_t value);

// Flag n is bit n AND 31 of word n / 32, as the file stores them.
std::span<uint32_t, kGlobalFlagWordCount> GlobalFlagWords();
// The flag words as a write of the file stores them (see below).
std::array<uint32_t, kGlobalFlagWordCount> GlobalFlagWordsToStore();

// A small screen's start in full screen is no choice of the player's: flag
// 21 is set in the table, so that the settings show the mode in force, but
// until the flag next changes the file keeps it clear, and a read of the
// file leaves it set in the table.
void SetStartFullScreenForced();

std::span<int32_t, kGlobalValueCount> GlobalValues();

// GlobalSaveEnabled: 0 at start; ISaveGbl and ILoadGbl set it.
int& GlobalSaveEnabled();
// The whole file rewritten while saving is enabled: 1 when it was handed
// to the writer thread, 0 when saving is not enabled or the file cannot be
// written there (a write that fails later is reported then).
int WriteGlobalSave();
// Writes that saving being enabled let through since the last reset (tests).
int GlobalSaveWriteCount();

// 1 when the global save was read over the read marks, flags, values and
// choice marks; 0 leaves them as they are.
int ReadGlobalSave();

// Every flag and value 0, saving disabled, no writes counted (tests).
void ResetGlobalSave();

// IGblFlgGet, IGblFlgSet, IGblFlgMsk, IGblValGet and IGblValSet.
void BindGlobalSaveCommands();

}  // namespace emaki
