// Message-window buttons (backlog, auto, skip, save ...): objects whose
// pictures are cells of a cell table. The update finds the button under the
// mouse through a hit map whose pixels carry button numbers, shows each
// button's cell for its state and hover, and publishes the hover mask in
// register 94 (which the page wait and Menu read to leave such a click to
// the button).
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

inline constexpr int kWindowButtonCount = 32;

// Registers, bit i for button i.
inline constexpr int32_t kRegButtonsEnabled = 90;
inline constexpr int32_t kRegButtonsHovered = 94;
inline constexpr int32_t kRegButtonsHoveredBefore = 95;
inline constexpr int32_t kRegButtonsDisabled = 96;
inline constexpr int32_t kRegButtonsState2 = 97;
inline constexpr int32_t kRegButtonsState3 = 98;

// MWBTUpdate flag: "SEcmove" when a button becomes hovered.
inline constexpr int32_t kButtonHoverSound = 0x40000;

struct WindowButton {
  int32_t object = 0;
  int32_t baseCell = 0;
  int32_t hitObject = 0;  // the object whose picture is the hit map
};
const std::array<WindowButton, kWindowButtonCount>& WindowButtons();

// The button id a hit-map pixel carries ((pixel >> 2) & 0x3F: button + 1),
// 0 for none.
int32_t HitMapButtonId(uint32_t pixel);

// MWBTSet and MWBTUpdate.
void BindWindowButtonCommands();
void ResetWindowButtons();

}  // namespace emaki
