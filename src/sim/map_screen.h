// The map screen: the events of schedule row 2 as animated category icons
// over a map picture, a mask picture whose colours tell the places apart,
// and two markers that zoom from an icon to its place. Plain scene objects
// in fixed numbers; the script loads the pictures and calls the tick and
// the query once a tick.
#pragma once

#include <array>
#include <cstdint>

namespace emaki {

// Objects and surfaces the screen uses.
inline constexpr int kMapObject = 502;         // surface 502, the map picture
inline constexpr int kMaskObject = 503;        // surface 503, never shown
inline constexpr int kArrivingObject = 515;    // surface 510
inline constexpr int kLeavingObject = 516;     // surface 511
inline constexpr int kFirstIconObject = 520;   // 520 to 529, surface 500
inline constexpr int kIconSheetSurface = 500;  // with a cell table
inline constexpr int kIconMaskSurface = 501;   // the icons' mask blend
inline constexpr int kMapIconLimit = 10;
inline constexpr int kMarkerPictureAtBuild = 999;

// The map state word of the script: code in bits 16 to 31, a tick counter
// in bits 0 to 15.
inline constexpr int32_t MapStateWord(int32_t code, int32_t counter) {
  return static_cast<int32_t>((static_cast<uint32_t>(code) << 16) | (static_cast<uint32_t>(counter) & 0xFFFF));
}
// The ShowFlags of a state code: bit 0 the map, 12 the icons, 14 the markers.
int32_t MapShowFlags(int32_t code);

// Loads "mppos%03d" of the place id into the surface.
void LoadMarkerPicture(int surface, int32_t placeId);

// Operation 240.
void BuildMapScreen();
// Operation 241; `chosenIcon` is a sprite index or -1.
void MapScreenTick(int32_t stateRegister, int32_t chosenIcon);
// Operation 242: results are kind, event, sprite, x, level (registers, a
// negative number skipped).
void MapScreenQuery(int32_t controlRegister, const std::array<int32_t, 5>& resultRegisters);

// The rise delays of state 512, for tests.
std::array<int32_t, 64>& MapRiseDelays();
void ResetMapScreen();

}  // namespace emaki
