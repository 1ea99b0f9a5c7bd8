// The backlog screen's controls (HistoryCtrl): the script builds the screen
// from ordinary objects and describes each control once as a part; the
// per-tick update moves the scroll thumb and the range bar, lights the
// buttons under the mouse, changes the scroll position register and reports
// the player's actions in the caller's result word. The text itself the
// script replays with IMsgDisp.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kHistoryPartCount = 16;
inline constexpr int kHistoryPartWords = 16;

// Fixed roles of the first six parts.
inline constexpr int kPartScrollThumb = 0;
inline constexpr int kPartRangeBar = 1;
inline constexpr int kPartClose = 2;
inline constexpr int kPartVoice = 3;
inline constexpr int kPartScrollUp = 4;
inline constexpr int kPartScrollDown = 5;

// w0 flags.
inline constexpr int32_t kPartLaidOut = 0x1;
inline constexpr int32_t kPartShownByOps = 0x10;
inline constexpr int32_t kPartLayoutPicture = 0x20;
inline constexpr int32_t kPartHoverTested = 0x100;
inline constexpr int32_t kPartHoverOnHitPicture = 0x200;
inline constexpr int32_t kPartHoverByPixel = 0x400;
inline constexpr int32_t kPartHoverBySource = 0x800;
inline constexpr int32_t kPartTakesPress = 0x1000;

// Registers.
inline constexpr int32_t kRegHistoryShown = 180;
inline constexpr int32_t kRegHistoryPosition = 181;
inline constexpr int32_t kRegRangeFirst = 182;
inline constexpr int32_t kRegRangeLast = 183;
inline constexpr int32_t kRegVoiceChannel = 196;
inline constexpr int32_t kRegVoiceCharacter = 197;

// HistoryCtrlResult bits.
inline constexpr uint32_t kHistoryResultLaidOut = 0x1;
inline constexpr uint32_t kHistoryResultShown = 0x2;
inline constexpr uint32_t kHistoryResultOpRan = 0x80000000u;
inline constexpr uint32_t kHistoryResultMoved = 0x40000000u;
inline constexpr uint32_t kHistoryResultVoice = 0x20000u;
inline constexpr uint32_t kHistoryResultClose = 0x10000u;

// Operations.
inline constexpr int32_t kHistoryOpClear = 0;
inline constexpr int32_t kHistoryOpDefine = 1;
inline constexpr int32_t kHistoryOpLayout = 15;
inline constexpr int32_t kHistoryOpShow = 16;
inline constexpr int32_t kHistoryOpHide = 32;
inline constexpr int32_t kHistoryOpForget = 48;
inline constexpr int32_t kHistoryOpUpdate = 64;
inline constexpr int32_t kHistoryOpTextOffset = 128;

// Button states.
inline constexpr int32_t kPartDisabled = 0;
inline constexpr int32_t kPartNormal = 1;
inline constexpr int32_t kPartHovered = 2;
inline constexpr int32_t kPartOn = 3;
inline constexpr int32_t kPartOnHovered = 4;

using HistoryPart = std::array<int32_t, kHistoryPartWords>;
struct HistoryPartState {
  int32_t state = 0;
  int32_t shown = 0;
  std::array<int32_t, 3> laidOut{};  // parts 0 and 1: the registers last placed by
};
struct BacklogScreen {
  std::array<HistoryPart, kHistoryPartCount> parts{};
  std::array<HistoryPartState, kHistoryPartCount> states{};
};
const BacklogScreen& Backlog();

// From state s and the hover test: 0 stays 0, on states stay on.
int32_t NextPartState(int32_t state, bool hovered);

// HistoryCtrl.
void BindBacklogCommands();
void ResetBacklogScreen();

}  // namespace emaki
