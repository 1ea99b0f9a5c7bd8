// Popup menus: 16 small menus of up to six items, drawn as scene objects
// over the game and run every logic tick before the scripts. Scripts fill a
// menu's 512 words and queue requests (open, close, exit, event); the runner
// carries the requests out, lights the item under the mouse, moves between
// items with keys and turns a decision or a cancel into a new request.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace emaki {

inline constexpr int kPopupMenuCount = 16;
inline constexpr int kPopupMenuWords = 512;
inline constexpr int kPopupBlockWords = 32;
inline constexpr int kPopupBlockCount = kPopupMenuWords / kPopupBlockWords;
inline constexpr int kPopupQueueSize = 16;
inline constexpr int kPopupMaxItems = 6;

using PopupMenu = std::array<int32_t, kPopupMenuWords>;

// Word 0, the flags: set by the script...
inline constexpr uint32_t kPopupHandled = 0x80000000u;   // takes part in the per-tick handling
inline constexpr uint32_t kPopupAtMouse = 0x1000;        // open at the mouse, else at the fixed position
inline constexpr uint32_t kPopupWarpToDefault = 0x2000;  // the mouse goes to the default item
inline constexpr uint32_t kPopupOnPress = 0x10000;       // decide and cancel on a press, else on release
inline constexpr uint32_t kPopupSoundOk = 0x100000;      // "SEok" on a decision
inline constexpr uint32_t kPopupSoundCancel = 0x200000;  // "SEcancel" on a cancel
inline constexpr uint32_t kPopupSoundMove = 0x400000;    // "SEcmove" when the lit item changes
inline constexpr uint32_t kPopupOneRequestPerTick = 0x1000000;
inline constexpr uint32_t kPopupModal = 0x2000000;
inline constexpr uint32_t kPopupNoHoverAbove = 0x4000000;  // higher-numbered menus get no hover
inline constexpr uint32_t kPopupHideAbove = 0x8000000;     // higher-numbered menus are hidden
// ... and kept by the runner.
inline constexpr int32_t kPopupOpenBit = 0x40000000;
inline constexpr uint32_t kPopupLitItems = 0xFF;
inline constexpr uint32_t kPopupSavedOverlayOff = 0x200;
inline constexpr uint32_t kPopupSavedCursorForced = 0x800;

// Request words: the operation in the low byte, the menu in the second.
inline constexpr int32_t kPopupOpClose = 0;
inline constexpr int32_t kPopupOpOpen = 1;
inline constexpr int32_t kPopupOpCloseFromHere = 240;
inline constexpr int32_t kPopupOpExitWithVoice = 241;
inline constexpr int32_t kPopupOpEvent = 242;
inline constexpr int32_t kPopupOpExit = 255;
inline constexpr int32_t PopupRequest(int menu, int32_t op) { return menu << 8 | op; }

// PopupQueueOp operations.
inline constexpr int kPopupClearAll = 0;
inline constexpr int kPopupSetBlock = 1;
inline constexpr int kPopupGetWord = 2;
inline constexpr int kPopupRemoveRequests = 16;
inline constexpr int kPopupCountRequests = 17;
inline constexpr int kPopupGetRequest = 18;
inline constexpr int kPopupInsertRequest = 19;
inline constexpr int kPopupReplaceRequest = 20;
inline constexpr int kPopupRemoveRequest = 21;

// Once per logic tick; bit 0 of the result: a modal menu is open, the tick
// stops here.
int RunPopupMenus();
// No request queued and no menu open: a tick of the runner does nothing.
bool PopupMenusIdle();
// The queue and record operations. A negative menu matches every menu's
// requests; the n-th request of a menu counts from 0 among the queued ones
// of that menu. Menus past 15, blocks past 15 and words past 31 are refused
// (nothing happens, the result is 0).
int32_t PopupQueueOp(int operation, int menu, int n, const int32_t* data);

// Whether the game defined the menu: its flags take part in the per-tick
// handling.
bool PopupMenuDefined(int menu);
// Null outside 0 to 15.
const PopupMenu* PopupMenuView(int menu);
// The request words queued, oldest first.
std::span<const int32_t> PopupRequestQueue();

// A voice word: 0 none; 1 to 99 a set whose entry global value 27 chooses
// (1: the weighted pick); 100 or more entry word / 100 of set word % 100; a
// negative word with global value 27 at 1 the last played of any set, from
// set -word. On PCM channel 7.
void PlayPopupVoice(int32_t word);

// The cursor-hide word, OverlayOffFlag and CursorForcedFlag given as they
// stand, replaced by what they were before the first of the open menus
// opened (what closing every menu gives back, in whatever order): the words
// the first-opened menu still open keeps. Unchanged with none open.
void WordsWithoutOpenMenus(int32_t* cursorHideWord, int32_t* overlayOff, int32_t* cursorForced);

// Before a load: every open menu ends, its objects freed and its movie
// state popped, without writing its words back (the loaded page brings its
// own), so a later close of it changes nothing.
void EndMenusForLoad();

// Every menu zero and the queue empty (tests; the objects stay).
void ResetPopupMenus();

// ExCmdCtrl.
void BindPopupCommands();

}  // namespace emaki
