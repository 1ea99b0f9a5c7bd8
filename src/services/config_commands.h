// The configuration screens' engine settings and page store (CfgCtrl), the
// copy of the text, auto and voice-wait settings to and from registers 15
// to 22, and the system commands GameEnd, MsgBox and WinMenu.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/hook_table.h"

namespace emaki {

inline constexpr int kCfgPageCount = 4;
inline constexpr int kCfgPageEntries = 16;
inline constexpr size_t kCfgTextSize = 256;

struct CfgPageRecord {
  std::array<int32_t, kCfgPageEntries> a{};
  std::array<std::string, kCfgPageEntries> texts;  // at most 255 bytes each
  std::array<int32_t, kCfgPageEntries> b{};
};
// CfgPage: the scripts' own four pages, zero at start.
std::array<CfgPageRecord, kCfgPageCount>& CfgPages();

// What the shell does for these commands; each hook left empty does nothing.
struct ConfigHooks {
  int (*fullScreenFlag)() = nullptr;  // FullScreenFlag
  void (*setFullScreenFlag)(int value) = nullptr;
  void (*switchToFullScreen)() = nullptr;
  void (*switchToWindowed)() = nullptr;
  void (*setFrameSkipCap)(int cap) = nullptr;  // FrameSkipCap
  void (*restartFrameClock)() = nullptr;       // the pacer's last frame time := now
};
template <>
ConfigHooks& HookStorage<ConfigHooks>();
const ConfigHooks& ConfigHooksTable();

// The hook-classes copy of IQSaveCtrl 144 that CfgCtrl 0xFF00/48 sets (64
// sets the page cycle's skip interval).
int32_t& PageHookClasses();

// Direction 0: the eight settings into the registers (flags as 0 or 1);
// 1: the registers into the settings. A register outside the file skips its
// setting; any other direction does nothing.
void CopySettingRegisters(int32_t direction, const std::array<int32_t, 8>& registers);

// The master-volume percentage of a volume step; steps outside 0 to 100 are
// taken as the nearer end.
int32_t VolumeStepPercent(int32_t step);

// Font slots 0 to 2 as bytes 0 to 2, the font base's low byte as byte 3.
uint32_t PackedFontSelection();

// MsgBox's escapes: "\n" and "\N" a line break, "\\" a backslash, any other
// escaped character kept; at most 1023 bytes.
std::string UnescapeBoxText(const char* text);

void BindConfigCommands();
// The pages, words and hooks back to their start state.
void ResetConfigCommands();

}  // namespace emaki
