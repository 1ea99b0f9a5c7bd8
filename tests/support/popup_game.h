// A small game of two popup menus, written by the tests and by the
// popup_game tool: a title menu (menu 2) with two items whose choice lands
// in register 100, and a quit menu (menu 1) whose first item ends the game.
// Everything about where the pictures go is here, so the checks compute the
// expected screen from the same numbers the script uses.
#pragma once

#include <cstdint>
#include <string>

namespace emaki::test::popup_game {

struct Rgb {
  uint8_t r, g, b;
  uint32_t Packed() const { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }
};

inline constexpr Rgb kBackdrop{90, 30, 30};
inline constexpr Rgb kFrame{40, 60, 200};
// Row j of the item sheet, normal and lit.
inline constexpr Rgb kItemNormal[2] = {{200, 200, 40}, {40, 180, 180}};
inline constexpr Rgb kItemLit[2] = {{250, 120, 20}, {240, 40, 240}};

inline constexpr int kFrameWidth = 200;
inline constexpr int kFrameHeight = 120;
inline constexpr int kItemWidth = 160;
inline constexpr int kItemHeight = 40;

// Where a menu's frame stands, and each item's top-left: 20 right of the
// frame, 20 and 70 below its top.
struct Place {
  int x, y;
};
inline constexpr Place kTitleMenu{300, 240};
inline constexpr Place kQuitMenu{150, 100};
inline constexpr Place ItemTopLeft(Place menu, int item) { return {menu.x + 20, menu.y + 20 + 50 * item}; }
inline constexpr Place ItemCentre(Place menu, int item) {
  return {ItemTopLeft(menu, item).x + kItemWidth / 2, ItemTopLeft(menu, item).y + kItemHeight / 2};
}

// Register 100: the chosen item's request word (0x10200 the first, 0x20200
// the second); register 101 counts the choices; setting register 103 opens
// the title menu again.
inline constexpr int kChoiceRegister = 100;
inline constexpr int kChoiceCountRegister = 101;
inline constexpr int kAgainRegister = 103;
inline constexpr int32_t kFirstItemChosen = 0x10200;
inline constexpr int32_t kSecondItemChosen = 0x20200;

// The script and pictures under `dir` (Script/_system.qbs, Graph/*.png);
// false when a file cannot be written.
bool Write(const std::string& dir);

}  // namespace emaki::test::popup_game
