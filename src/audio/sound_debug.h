// Debugger output of the sound layer and the debug log. Both write nothing
// in this build; the texts are kept so that a test (or a later debug build)
// can see them through a capture function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace emaki {

// Debug-log categories of sounds.
inline constexpr uint32_t kLogSoundEffects = 0x1000000;
inline constexpr uint32_t kLogMusic = 0x2000000;
inline constexpr uint32_t kLogVoices = 0x4000000;
inline constexpr uint32_t kLogAnySound = 0x7000000;

// One line of a failing device call, e.g. "DSLcreate : DirectSoundCreate error\n".
void SoundDebugOutput(const char* line);
// printf-style debug log under a category mask.
void SoundDebugLog(uint32_t category, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Receives every line of both (tests); empty to stop.
using SoundDebugCapture = std::function<void(uint32_t category, const std::string& line)>;
void SetSoundDebugCapture(SoundDebugCapture capture);

}  // namespace emaki
