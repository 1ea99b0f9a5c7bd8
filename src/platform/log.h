// The program's one output funnel. Errors always reach stderr; the debug
// categories only when EMAKI_LOG names them. Otherwise the program is quiet.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace emaki::platform {

// Category masks of the engine's debug-log call sites.
inline constexpr uint32_t kLogScript = 0x10;
inline constexpr uint32_t kLogGraphics = 0x100;
inline constexpr uint32_t kLogData = 0x1000;
inline constexpr uint32_t kLogSoundEffects = 0x1000000;
inline constexpr uint32_t kLogMusic = 0x2000000;
inline constexpr uint32_t kLogVoices = 0x4000000;
inline constexpr uint32_t kLogAnySound = 0x7000000;
inline constexpr uint32_t kLogMovies = 0x10000000;
inline constexpr uint32_t kLogAll = 0xFFFFFFFF;

// Category 0 marks an error line.
inline constexpr uint32_t kLogError = 0;

// One line on stderr, whatever EMAKI_LOG says. A missing final newline is added.
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogErrorText(std::string_view text);

// Written only when one of the mask's categories is enabled.
void DebugLog(uint32_t categories, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DebugLogText(uint32_t categories, std::string_view text);
bool DebugLogEnabled(uint32_t categories);

// "compile,data,sound,movie,all" (comma or space separated; also
// graphics, script, se, music, voice, or a number). Unknown words are ignored.
uint32_t ParseLogCategories(std::string_view spec);
// Reads EMAKI_LOG; the program calls it once at start.
void ConfigureLogFromEnvironment();
void SetEnabledLogCategories(uint32_t mask);
uint32_t EnabledLogCategories();

// Fuzz targets: no line reaches stderr, so that a finding stands out in
// the fuzzer's own output (a capture still sees every line).
void SetLogSilenced(bool silenced);

// Tests: sees every line (errors with category 0 and every debug line,
// enabled or not) instead of stderr. Empty to restore stderr.
using LogCapture = std::function<void(uint32_t category, const std::string& line)>;
void SetLogCapture(LogCapture capture);

}  // namespace emaki::platform
