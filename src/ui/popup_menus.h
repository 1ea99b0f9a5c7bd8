// Popup menus and their request queue. No menu is defined or open yet, and
// the queue only collects request words (shell/pending_services.h).
#pragma once

#include <cstdint>
#include <vector>

namespace emaki {

// Bit 0x40000000 of a menu's state word: the menu is open.
inline constexpr int32_t kPopupOpenBit = 0x40000000;
// Request word: operation in the low byte, menu number in the second.
inline constexpr int32_t kPopupOpOpen = 1;
inline constexpr int32_t kPopupOpExitWithVoice = 241;
inline constexpr int32_t kPopupGetWord = 2;
inline constexpr int32_t kPopupQueueRequest = 19;

// Bit 0 of the result: a modal popup is open, the tick stops here.
int RunPopupMenus();
int32_t PopupQueueOp(int operation, int menu, int index, int32_t* data);
// Whether the game defined the menu (none can be, yet).
bool PopupMenuDefined(int menu);

// The request words queued and not yet drained (tests).
const std::vector<int32_t>& PopupRequestQueue();
void ResetPopupMenus();

}  // namespace emaki
