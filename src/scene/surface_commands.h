// The surface commands: scripts make, load, fill, copy and free surfaces,
// read their sizes and load states, steer the background loader and the
// picture cache, print text into a surface and give it pattern cells. The
// surface layer does the work; these choose arguments and keep the names
// of the pictures each surface holds for the page snapshot.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace emaki {

inline constexpr int kNamedSurfaceCount = 1000;  // surfaces 0..999
inline constexpr int kSurfaceNameSlots = 8;
inline constexpr int kSurfaceNameBytes = 16;

// Per surface, the file-name part of the p-th picture placed on it.
using SurfaceNameTableRecord = std::array<std::array<char, kSurfaceNameSlots * kSurfaceNameBytes>, kNamedSurfaceCount>;
SurfaceNameTableRecord& SurfaceNameTable();
// The file-name part of `file`, cut to 15 bytes on a character boundary,
// into name slot `slot` of the surface. false (nothing stored) for a surface
// outside 0..999 or a slot outside 0..7.
bool RecordSurfaceName(int surface, int slot, std::string_view file);
// Name slot `slot` of the surface, "" outside the table.
std::string_view SurfaceNameAt(int surface, int slot);
void ClearSurfaceNames(int surface);

void BindSurfaceCommands();
// The name table and the cell list under construction emptied.
void ResetSurfaceCommands();

}  // namespace emaki
