// Selection menus: the script waits until the player picks one of up to 32
// items already on screen as objects. An item lights while the mouse is on
// its hit picture, a click on it decides, the keys walk the mouse from item
// to item. Two copies with their own arrays: Menu (with a rectangle, the
// message-hide keys and polling) and SMenu, which forces the cursor on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

inline constexpr int kMenuItemCount = 32;
inline constexpr int kMenuCompanionCount = 16;

// MenuItemState bits.
inline constexpr int32_t kMenuItemDefined = INT32_MIN;  // bit 31
inline constexpr int32_t kMenuItemDisabled = 1 << 30;
inline constexpr int32_t kMenuItemAlwaysLit = 1 << 27;
inline constexpr int32_t kMenuItemNeverLit = 1 << 26;
inline constexpr int32_t kMenuItemUnderMouse = 1 << 13;
inline constexpr int32_t kMenuItemLit = 1 << 11;
inline constexpr int32_t kMenuItemUnlit = 1 << 10;

// Menu flags (third operand).
inline constexpr int32_t kMenuSoundOnLight = 0x01;
inline constexpr int32_t kMenuSoundOnDecide = 0x02;
inline constexpr int32_t kMenuCancelButton = 0x04;
inline constexpr int32_t kMenuCancelButtonSound = 0x08;
inline constexpr int32_t kMenuCancelOutside = 0x10;
inline constexpr int32_t kMenuCancelOutsideSound = 0x20;
inline constexpr int32_t kMenuCancelStrayRelease = 0x40;
inline constexpr int32_t kMenuCancelStrayReleaseSound = 0x80;
inline constexpr int32_t kMenuPolling = 0x8000;

// Results in the register besides an item number.
inline constexpr int32_t kMenuCancelled = -1;
inline constexpr int32_t kMenuUndecided = -2;

struct SelectionMenu {
  std::array<int32_t, kMenuItemCount> itemObjects{};
  std::array<int32_t, kMenuItemCount> itemEnabled{};
  std::array<int32_t, kMenuItemCount> itemStates{};  // MenuItemState
  std::array<int32_t, kMenuCompanionCount> companions{};
  int32_t companionCount = 0;
  Rect rect{};               // x, y, x + width, y + height
  int32_t pressedItem = -1;  // under the mouse when the decide button went down
  int32_t started = 0;       // the wait has had its first tick
};
// The Menu family and the SMenu family.
const SelectionMenu& MainSelectionMenu();
const SelectionMenu& SimpleSelectionMenu();

// The Menu family's block of the page snapshot: item objects, enabled
// words, the companion list (32 words) and its count, item states, the
// rectangle.
inline constexpr size_t kMenuSnapshotSize = 532;
void SaveMenuSnapshot(uint8_t* out);
// A companion count past the list's 16 is refused.
bool CheckMenuSnapshot(const uint8_t* in);
void RestoreMenuSnapshot(const uint8_t* in);
// The block read back as the Menu family's record (not waiting), the menus unchanged.
SelectionMenu ReadMenuSnapshot(const uint8_t* in);

// MenuInit, SetMenu, Menu, MenuCSet, MenuCReset, MenuStsGet, MenuStsSet,
// SetMenuRect and the SMenu rows.
void BindSelectionMenuCommands();
void ResetSelectionMenus();

}  // namespace emaki
