// Places in compiled code: the one report of an operation a control command
// lacks, with the place of the statement that asked for it; and the marks by
// which a saved place (a page's statement, a return point, a waiting
// thread) is found again in a script compiled anew, by what stands around
// it rather than by its offset.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "script/compiled_script.h"

namespace emaki {

// One data-log line: "IMMCtrl has no operation 999 (Script/_system.qbs:12)".
void ReportUnknownOperation(const char* command, int32_t op);

// Code is read as a row of items: the start, each label, each command with
// the values before it, the end. An item is told by two hashes: its shape
// (command, operand kinds, register numbers; a label's kind) and its texts
// and numbers (a label's name), so that a message or a number fixed in it
// leaves its shape.
struct PlaceItem {
  uint64_t shape = 0;
  uint64_t texts = 0;
  bool operator==(const PlaceItem&) const = default;
};

// The statement that stands for a place: the one starting there (a page, a
// thread), or the one just before it (a return point after a call).
enum class PlaceSide : uint8_t { kStatement = 0, kAfterStatement = 1 };

inline constexpr size_t kPlaceContext = 24;  // items kept on each side

struct PlaceMark {
  PlaceSide side = PlaceSide::kStatement;
  uint64_t label = 0;  // the nearest label before the statement, its name hash; 0 none
  PlaceItem statement;
  std::vector<PlaceItem> before;  // nearest first, at most kPlaceContext
  std::vector<PlaceItem> after;   // nearest first, at most kPlaceContext
};

// The mark of the place at byte `offset`; nullopt when no item starts (or,
// after a statement, ends) there.
std::optional<PlaceMark> MarkPlace(const CompiledScript& script, int32_t offset, PlaceSide side);

// Where the marked place stands in `script`, in bytes: the one statement of
// the mark's shape whose surroundings match the mark best, as a diff maps
// lines (statements added or removed around it are passed over, a text or a
// number changed keeps it). nullopt when no place matches for certain: two
// match alike, or none matches most of the mark.
std::optional<int32_t> FindMarkedPlace(const CompiledScript& script, const PlaceMark& mark);

// Where the label the mark names (its nearest label before) stands in
// `script`, in bytes; nullopt when no label, or more than one, has its name.
std::optional<int32_t> FindMarkedLabel(const CompiledScript& script, const PlaceMark& mark);

// A hash of everything in the code but its source lines: equal hashes, the
// places stand where they stood.
uint64_t CodeHash(const CompiledScript& script);

}  // namespace emaki
