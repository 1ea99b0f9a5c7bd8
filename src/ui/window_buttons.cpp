/*
 * Turns the mouse position into at most one hovered button and picks the cells of the first
 * buttons in a table. Scripts fill the table entry by entry, then call the update, which saves the
 * old hover mask, reads the hit maps, cuts the new bit by the enabled, disabled and state masks
 * and writes it back. The previous hover lives in a register, so nothing but the table is kept
 * here.
 */
#include "ui/window_buttons.h"

#include <algorithm>

#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/system_sounds.h"

namespace emaki {
namespace {

constexpr uint32_t kHitMapIdBits = 0xFC;
constexpr int kButtonStateCount = 4;

std::array<WindowButton, kWindowButtonCount> g_buttons;

bool IsButton(int32_t button) { return button >= 0 && button < kWindowButtonCount; }

uint32_t Reg(int32_t n) { return static_cast<uint32_t>(GetRegister(n)); }

// The hover bit of the first hit map that shows a button under the mouse;
// each hit object is read once for a run of buttons sharing it.
uint32_t HoverCandidate(int count) {
  // A hit object may be number 0, so `first` keeps a run that starts with it from being taken for
  // a repeat.
  bool first = true;
  int32_t previous = 0;
  for (int i = 0; i < count; ++i) {
    const int32_t hit = g_buttons[static_cast<size_t>(i)].hitObject;
    if (!first && hit == previous) continue;
    first = false;
    previous = hit;
    const uint32_t pixel = ObjectPixelAtMouse(hit);
    // A map with no id here passes the search on to the next. Pixel 0x0C has id 3, which gives bit
    // 2.
    if ((pixel & kHitMapIdBits) == 0) continue;
    const int32_t id = HitMapButtonId(pixel);
    // An id past the 32 buttons lights none.
    return id <= kWindowButtonCount ? 1u << (id - 1) : 0u;
  }
  return 0;
}

// State 3 wins over 2, and both win over the enabled mask, so a disabled button can still show
// either.
int ButtonState(uint32_t bit, uint32_t enabled) {
  if (Reg(kRegButtonsState3) & bit) return 3;
  if (Reg(kRegButtonsState2) & bit) return 2;
  return (enabled & bit) ? 1 : 0;
}

void MWBTSet(OperandCursor* cursor) {
  const int32_t button = FetchIntOr(cursor, -1);
  WindowButton entry;
  entry.object = FetchIntOr(cursor, 0);
  entry.baseCell = FetchIntOr(cursor, 0);
  entry.hitObject = FetchIntOr(cursor, 0);
  if (ReplayGateClosed() || !IsButton(button)) return;
  g_buttons[static_cast<size_t>(button)] = entry;
}

void MWBTUpdate(OperandCursor* cursor) {
  int32_t count = FetchIntOr(cursor, 0);
  std::array<uint32_t, kButtonStateCount> stateMasks{};
  for (uint32_t& mask : stateMasks) mask = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  const int32_t flags = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  // Buttons past the table take no part.
  count = std::clamp(count, 0, kWindowButtonCount);

  const uint32_t before = Reg(kRegButtonsHovered);
  SetRegister(kRegButtonsHoveredBefore, static_cast<int32_t>(before));
  SetRegister(kRegButtonsHovered, 0);
  const uint32_t enabled = Reg(kRegButtonsEnabled) & ~Reg(kRegButtonsDisabled);
  uint32_t hover = HoverCandidate(count) & enabled;
  SetRegister(kRegButtonsHovered, static_cast<int32_t>(hover));

  for (int i = 0; i < count; ++i) {
    const WindowButton& b = g_buttons[static_cast<size_t>(i)];
    if (!GetObject(b.object)) continue;
    const uint32_t bit = 1u << i;
    const int state = ButtonState(bit, enabled);
    // The mask for the button's state says who may show hover in it: button 5 in state 2 needs bit
    // 5 of the third mask.
    if (!(stateMasks[static_cast<size_t>(state)] & bit)) hover &= ~bit;
    SetRegister(kRegButtonsHovered, static_cast<int32_t>(hover));
    const bool hovered = (hover & bit) != 0;
    if (hovered && (flags & kButtonHoverSound) && !(before & bit)) PlayCursorMoveSound();
    // Cells come in pairs per state, plain then hovered: base 10, state 2, hovered gives 10 + 4 +
    // 1 = 15.
    ApplySurfaceCell(b.object, b.baseCell + 2 * state + (hovered ? 1 : 0), -1);
  }
}

}  // namespace

const std::array<WindowButton, kWindowButtonCount>& WindowButtons() { return g_buttons; }

int32_t HitMapButtonId(uint32_t pixel) { return static_cast<int32_t>((pixel >> 2) & 0x3F); }

void BindWindowButtonCommands() {
  BindRunHandler("MWBTSet", MWBTSet);
  BindRunHandler("MWBTUpdate", MWBTUpdate);
}

void ResetWindowButtons() { g_buttons = {}; }

}  // namespace emaki
