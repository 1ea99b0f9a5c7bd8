// The clip table kept beside a saved page. A page snapshot keeps each
// object's clip index but not the table the index names, so a load in a
// new run would find an empty entry there, or another object's clip once
// the new run has made its own. The table goes beside the slot file (a
// small file of its own, so the slot keeps its layout) and beside each
// rewind entry, and a restore puts it back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "scene/clip_table.h"

namespace emaki {

inline constexpr char kClipSideSuffix[] = ".clips";
// Magic, the hash of the page image it belongs to, the count, 16 rectangles.
inline constexpr size_t kClipSideSize = 8 + 8 + 4 + kClipTableSize * 16;

// `page` is the snapshot image the table was kept with; a side record read
// back must name the same image, else it belongs to an earlier save of
// the slot and is ignored.
std::vector<uint8_t> EncodeClipSide(const ClipTableRecord& table, std::span<const uint8_t> page);
std::optional<ClipTableRecord> DecodeClipSide(std::span<const uint8_t> bytes, std::span<const uint8_t> page);

// Written after the slot file at `slotPath` + ".clips"; a write that fails
// leaves the slot as a save without it, said once with slot number `slot`.
void WriteClipSideBeside(const std::string& slotPath, int slot, std::span<const uint8_t> page);
std::optional<ClipTableRecord> ReadClipSideBeside(const std::string& slotPath, std::span<const uint8_t> page);

// The table the next restore puts back: set just before it by the one who
// asks for the restore; nullopt for a save that kept none.
void PendRestoredClipTable(const std::optional<ClipTableRecord>& table);
// Taken by the restore as it begins, so a refused restore leaves nothing
// for the next one.
std::optional<ClipTableRecord> TakeRestoredClipTable();
// After the restore has freed the objects it does not keep: the saved
// table replaces the live one, and every object still there (a kept one)
// gets the index of its own rectangle in it. Without a saved table the
// live one stays, and an index past its count draws as entry 0 (said once
// per object).
void PutBackClipTable(const std::optional<ClipTableRecord>& table);

}  // namespace emaki
