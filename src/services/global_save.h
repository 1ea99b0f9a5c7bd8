// Global flags and values: the persistent settings of the global save.
// Still to be built: the save file itself (reading, writing, enabling);
// until then the tables live in memory only and ReadGlobalSave finds no file.
#pragma once

#include <cstdint>

namespace emaki {

inline constexpr int kGlobalFlagCount = 3200;
inline constexpr int kGlobalValueCount = 1024;

// Flag 11: cursor files are "ANI"; flag 21: start in full screen.
inline constexpr int kFlagAniCursors = 11;
inline constexpr int kFlagStartFullScreen = 21;
// Values 11 and 12: window left and top + 0x10000 (0 = none stored).
inline constexpr int kValueWindowLeft = 11;
inline constexpr int kValueWindowTop = 12;
inline constexpr int kValueExitVoiceEntry = 27;
inline constexpr int kValueDefaultFont = 31;
inline constexpr int kValueTextSmoothing = 32;

int TestGlobalFlag(int n);
void SetGlobalFlag(int n);
void ClearGlobalFlag(int n);
int32_t GetGlobalValue(int n);
void SetGlobalValue(int n, int32_t value);
// 1 when the global save was read over the tables; 0 leaves them as they are.
int ReadGlobalSave();

// Every flag and value 0 (tests).
void ResetGlobalSave();

}  // namespace emaki
