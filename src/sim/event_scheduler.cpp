/*
 * Holds one shared state of event tables, schedule rows and map sprites, and carries the row edits
 * and page snapshots that work on it. Adding an entry copies the event's days from the tables into
 * the row and raises its category counter; removing one closes the gap and can lower that counter.
 * Rows store event indices, not records, so the tables have to be filled before entries are added.
 * A snapshot block goes through CheckScheduleSnapshot before RestoreScheduleSnapshot, which tests
 * nothing itself. The event tables are not part of the block.
 */
#include "sim/event_scheduler.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/text_encoding.h"
#include "script/byte_order.h"
#include "seams/fault_switch.h"
#include "services/page_snapshot.h"

namespace emaki {
namespace {

struct SchedulerState {
  EventTables tables;
  ScheduleRows rows;
  MapSpriteList sprites;
};

// Allocated on first use and not deleted, so references handed out by the accessors hold until the
// process ends, even while other statics are being destroyed.
SchedulerState& State() {
  static SchedulerState* state = new SchedulerState();
  return *state;
}

template <typename Record, size_t N>
const Record& RecordAt(const std::array<Record, N>& table, int32_t index) {
  // One shared zero record per table type. An event index past the table therefore reads as days 0
  // and category 0, and an entry made from it counts under category 0.
  static const Record kZero{};
  return index >= 0 && static_cast<size_t>(index) < N ? table[static_cast<size_t>(index)] : kZero;
}

// Bounded by both the used count and the array size, so a count larger than the table cannot run
// the search past its end. With duplicate ids the lowest index is found.
template <typename Record, size_t N>
int FindById(const std::array<Record, N>& table, int32_t count, int32_t id) {
  for (int32_t i = 0; i < count && static_cast<size_t>(i) < N; ++i)
    if (table[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

bool IsCategory(int32_t category) { return category >= 0 && category < kCategoryCount; }

// The row is not tested here; the callers have done that. The category is read from the event
// table at the moment of the call, and one outside 0 to 63 is simply not counted.
void CountCategory(int32_t row, int32_t eventIndex, int32_t delta) {
  const int32_t category = EventAt(eventIndex).category;
  if (!IsCategory(category)) return;
  // A saved page may bring any counter; it stays at the end of its range.
  int32_t& counter = State().rows.categoryCount[row][category];
  // The sum is made in 64 bits, because INT32_MAX + 1 would overflow before the clamp could act.
  counter = static_cast<int32_t>(std::clamp<int64_t>(int64_t{counter} + delta, INT32_MIN, INT32_MAX));
}

// Overwrites the slot and raises the count without any test. Callers check the row and the limit
// first, and InsertEntry moves the later entries up before it calls this.
void WriteEntry(int32_t row, int32_t slot, int32_t eventIndex) {
  ScheduleRows& r = State().rows;
  r.eventIndex[row][slot] = eventIndex;
  r.daysLeft[row][slot] = EventAt(eventIndex).days;
  ++r.count[row];
  CountCategory(row, eventIndex, 1);
}

// ---- snapshot words ----

constexpr size_t kEventsAt = 0;
constexpr size_t kCountsAt = kEventsAt + 4 * kScheduleRowCount * kRowSlotCount;
constexpr size_t kCategoriesAt = kCountsAt + 4 * kScheduleRowCount;
constexpr size_t kDaysAt = kCategoriesAt + 4 * kScheduleRowCount * kCategoryCount;
constexpr size_t kSpritesAt = kDaysAt + 4 * kScheduleRowCount * kRowSlotCount;
constexpr size_t kSpriteWords = sizeof(MapSprite) / 4;
constexpr size_t kSpriteCountAt = kSpritesAt + 4 * kSpriteWords * kMapSpriteCapacity;
// Worked offsets: 5 x 16 event words take 320 bytes, 5 counts bring 340, 5 x 64 category words
// 1620, and 5 x 16 days 1940. Then 64 sprites of 44 bytes end at 4756, where the sprite count
// takes the last 4 bytes. Changing any table size breaks these asserts, since it would change the
// layout of saved pages.
static_assert(kCountsAt == 320 && kCategoriesAt == 340 && kDaysAt == 1620 && kSpritesAt == 1940);
static_assert(kSpriteCountAt + 4 == kScheduleSnapshotSize);
static_assert(kScheduleSnapshotSize == kSnapshotScheduleSize);
static_assert(kSnapshotScheduleEvents + kCountsAt == kSnapshotScheduleCounts);
static_assert(kSnapshotScheduleEvents + kSpritesAt == kSnapshotMapSprites);

int32_t Word(const uint8_t* in, size_t offset) { return static_cast<int32_t>(GetLe32(in + offset)); }
void PutWord(uint8_t* out, size_t offset, int32_t v) { PutLe32(out + offset, static_cast<uint32_t>(v)); }

// This list is the order of a sprite's words in the block, so reordering it changes the saved
// layout. It needs one pointer per field of MapSprite; a missing one would be null and
// SaveScheduleSnapshot would read through it.
int32_t* SpriteWord(MapSprite& s, size_t w) {
  int32_t* words[kSpriteWords] = {&s.kind, &s.event,    &s.icon,     &s.place, &s.object,    &s.state,
                                  &s.step, &s.frameSet, &s.shownSet, &s.frame, &s.frameTicks};
  return words[w];
}

}  // namespace

EventTables& Events() { return State().tables; }
// Writes through this reference bypass the counting, so such code has to keep the count, both slot
// arrays and the category counters in step itself.
ScheduleRows& Rows() { return State().rows; }
MapSpriteList& MapSprites() { return State().sprites; }

const CategoryIconRecord& IconAt(int32_t index) { return RecordAt(State().tables.icons, index); }
const PlaceRecord& PlaceAt(int32_t index) { return RecordAt(State().tables.places, index); }
const EventRecord& EventAt(int32_t index) { return RecordAt(State().tables.events, index); }

int FindIconById(int32_t id) { return FindById(State().tables.icons, State().tables.iconCount, id); }
int FindPlaceById(int32_t id) { return FindById(State().tables.places, State().tables.placeCount, id); }
int FindEventById(int32_t id) { return FindById(State().tables.events, State().tables.eventCount, id); }

// Text after an embedded zero is dropped before the cut. The field is cleared first, which ends
// the name and wipes the rest of a longer old one; name must therefore not point into field.
void SetRecordName(char (&field)[kRecordNameSize], std::string_view name) {
  name = name.substr(0, name.find('\0'));
  const size_t length = platform::Cp932CutLength(name, kRecordNameSize - 1);
  std::memset(field, 0, kRecordNameSize);
  std::memcpy(field, name.data(), length);
}

bool IsRow(int32_t row) { return row >= 0 && row < kScheduleRowCount; }

void ClearRow(int32_t row) {
  if (!IsRow(row)) return;
  ScheduleRows& r = State().rows;
  r.count[row] = 0;
  r.eventIndex[row].fill(0);
  r.daysLeft[row].fill(0);
  r.categoryCount[row].fill(0);
}

void RemoveEntry(int32_t row, int32_t position, bool counting) {
  if (!IsRow(row)) return;
  ScheduleRows& r = State().rows;
  const int32_t count = r.count[row];
  if (position < 0 || position >= count) return;
  // Done before the shift, while the slot still holds the entry being removed.
  if (counting) CountCategory(row, r.eventIndex[row][position], -1);
  // Removing position 0 from A, B, C moves B and C down, and the freed third slot is zeroed below.
  // Days move along with their event.
  for (int32_t i = position; i + 1 < count; ++i) {
    r.eventIndex[row][i] = r.eventIndex[row][i + 1];
    r.daysLeft[row][i] = r.daysLeft[row][i + 1];
  }
  r.eventIndex[row][count - 1] = 0;
  r.daysLeft[row][count - 1] = 0;
  r.count[row] = count - 1;
}

// A full row, 15 entries, drops the event without telling the caller.
void AppendEntry(int32_t row, int32_t eventIndex) {
  if (!IsRow(row) || State().rows.count[row] >= kRowEntryLimit) return;
  WriteEntry(row, State().rows.count[row], eventIndex);
}

void InsertEntry(int32_t row, int32_t position, int32_t eventIndex) {
  if (!IsRow(row) || position < 0 || position >= kRowSlotCount) return;
  ScheduleRows& r = State().rows;
  const int32_t count = r.count[row];
  if (count >= kRowEntryLimit) return;
  // A position beyond the last entry becomes an append: 12 in a row of three turns into 3, so no
  // gap of unused slots arises.
  if (position > count) position = count;
  // Runs from the back so that no entry is overwritten before it has been copied. With at most 14
  // entries here, the highest slot written is 14.
  for (int32_t i = count; i > position; --i) {
    r.eventIndex[row][i] = r.eventIndex[row][i - 1];
    r.daysLeft[row][i] = r.daysLeft[row][i - 1];
  }
  WriteEntry(row, position, eventIndex);
}

bool RowHoldsEvent(int32_t row, int32_t eventIndex) {
  if (!IsRow(row)) return false;
  const ScheduleRows& r = State().rows;
  // Looks at used slots only: cleared slots hold 0, which is also a valid event index.
  for (int32_t i = 0; i < r.count[row]; ++i)
    if (r.eventIndex[row][i] == eventIndex) return true;
  return false;
}

// Writes all slots and sprites, used or not, so out needs the full kScheduleSnapshotSize bytes.
void SaveScheduleSnapshot(uint8_t* out) {
  const ScheduleRows& r = State().rows;
  for (size_t row = 0; row < kScheduleRowCount; ++row) {
    PutWord(out, kCountsAt + 4 * row, r.count[row]);
    for (size_t i = 0; i < kRowSlotCount; ++i) {
      PutWord(out, kEventsAt + 4 * (row * kRowSlotCount + i), r.eventIndex[row][i]);
      PutWord(out, kDaysAt + 4 * (row * kRowSlotCount + i), r.daysLeft[row][i]);
    }
    for (size_t c = 0; c < kCategoryCount; ++c)
      PutWord(out, kCategoriesAt + 4 * (row * kCategoryCount + c), r.categoryCount[row][c]);
  }
  MapSpriteList& list = State().sprites;
  for (size_t s = 0; s < kMapSpriteCapacity; ++s)
    for (size_t w = 0; w < kSpriteWords; ++w)
      PutWord(out, kSpritesAt + 4 * (s * kSpriteWords + w), *SpriteWord(list.sprites[s], w));
  PutWord(out, kSpriteCountAt, list.count);
}

bool CheckScheduleSnapshot(const uint8_t* in) {
  for (size_t row = 0; row < kScheduleRowCount; ++row) {
    const int32_t count = Word(in, kCountsAt + 4 * row);
    if (count < 0 || count > kRowEntryLimit) return false;
    // Only used slots are tested; leftovers behind the count may hold any value.
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
      const int32_t e = Word(in, kEventsAt + 4 * (row * kRowSlotCount + i));
      if (e < 0 || e >= kEventRecordCount) return false;
    }
  }
  const int32_t sprites = Word(in, kSpriteCountAt);
  return sprites >= 0 && sprites <= kMapSpriteCapacity;
}

void RestoreScheduleSnapshot(const uint8_t* in) {
  ScheduleRows& r = State().rows;
  for (size_t row = 0; row < kScheduleRowCount; ++row) {
    r.count[row] = Word(in, kCountsAt + 4 * row);
    for (size_t i = 0; i < kRowSlotCount; ++i) {
      r.eventIndex[row][i] = Word(in, kEventsAt + 4 * (row * kRowSlotCount + i));
      r.daysLeft[row][i] = Word(in, kDaysAt + 4 * (row * kRowSlotCount + i));
    }
    for (size_t c = 0; c < kCategoryCount; ++c)
      r.categoryCount[row][c] = Word(in, kCategoriesAt + 4 * (row * kCategoryCount + c));
  }
  // With this fault switched on, row 0 comes back empty although its slots and counters were
  // restored.
  if (platform::FaultIs(platform::Fault::kRestoreScheduleRow)) r.count[0] = 0;
  MapSpriteList& list = State().sprites;
  for (size_t s = 0; s < kMapSpriteCapacity; ++s)
    for (size_t w = 0; w < kSpriteWords; ++w)
      *SpriteWord(list.sprites[s], w) = Word(in, kSpritesAt + 4 * (s * kSpriteWords + w));
  list.count = Word(in, kSpriteCountAt);
  if (platform::FaultIs(platform::Fault::kRestoreMapSprites)) list.count = 0;
}

// In place: the tables are too large for a temporary on the stack.
void ClearEventTables() {
  EventTables& t = State().tables;
  t.icons.fill(CategoryIconRecord{});
  t.places.fill(PlaceRecord{});
  t.events.fill(EventRecord{});
  t.iconCount = t.placeCount = t.eventCount = 0;
}

void ResetEventScheduler() {
  ClearEventTables();
  // Rows and sprites take 1940 and 2820 bytes, small enough for temporaries, unlike the event
  // tables.
  State().rows = ScheduleRows{};
  State().sprites = MapSpriteList{};
}

// Reads the same offsets as RestoreScheduleSnapshot, and a layout change has to reach both. Counts
// are copied unchecked, so run CheckScheduleSnapshot before using them as loop bounds.
ScheduleSnapshotTables ReadScheduleSnapshot(const uint8_t* in) {
  ScheduleSnapshotTables out;
  ScheduleRows& r = out.rows;
  for (size_t row = 0; row < kScheduleRowCount; ++row) {
    r.count[row] = Word(in, kCountsAt + 4 * row);
    for (size_t i = 0; i < kRowSlotCount; ++i) {
      r.eventIndex[row][i] = Word(in, kEventsAt + 4 * (row * kRowSlotCount + i));
      r.daysLeft[row][i] = Word(in, kDaysAt + 4 * (row * kRowSlotCount + i));
    }
    for (size_t c = 0; c < kCategoryCount; ++c)
      r.categoryCount[row][c] = Word(in, kCategoriesAt + 4 * (row * kCategoryCount + c));
  }
  for (size_t s = 0; s < kMapSpriteCapacity; ++s)
    for (size_t w = 0; w < kSpriteWords; ++w)
      *SpriteWord(out.sprites.sprites[s], w) = Word(in, kSpritesAt + 4 * (s * kSpriteWords + w));
  out.sprites.count = Word(in, kSpriteCountAt);
  return out;
}

}  // namespace emaki
