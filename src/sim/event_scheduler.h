// The event scheduler's tables: category icons, places and events that the
// script fills, the five schedule rows of events in play with their days
// left and per-category counts, and the map screen's sprite list. All fixed
// arrays, zero at start; records are only added or replaced.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace emaki {

inline constexpr int kIconRecordCount = 16;
inline constexpr int kPlaceRecordCount = 128;
inline constexpr int kEventRecordCount = 1024;
inline constexpr int kScheduleRowCount = 5;
inline constexpr int kRowSlotCount = 16;
inline constexpr int kRowEntryLimit = 15;  // the sixteenth slot stays free
inline constexpr int kCategoryCount = 64;
inline constexpr int kMapSpriteCapacity = 64;
inline constexpr int kIconFrameCount = 16;
inline constexpr size_t kRecordNameSize = 32;  // 31 bytes and the zero

struct IconFrame {
  int32_t picture;   // a cell of the icon sheet; negative: jump back by that much
  int32_t duration;  // ticks, its absolute value
};

struct CategoryIconRecord {
  int32_t id;
  char name[kRecordNameSize];
  IconFrame frames[2][kIconFrameCount];  // set 0 normal, set 1 hovered
};

struct PlaceRecord {
  int32_t id;
  char name[kRecordNameSize];
  int32_t iconX, iconY, iconZ;
  int32_t markerX, markerY;
  int32_t reserved;
  // The place's region in the mask picture: byte / divisor == value, by
  // channel (a negative value skips the channel).
  int32_t redDivisor, redValue;
  int32_t greenDivisor, greenValue;
  int32_t blueDivisor, blueValue;
};
inline constexpr int kPlaceValueCount = 12;  // iconX to blueValue

struct EventRecord {
  char name[kRecordNameSize];
  int32_t id;
  int32_t enableRegister;  // takes part while that register's low byte is above 0
  int32_t row;             // low byte 0 to 4
  int32_t priority;
  int32_t placeId;
  int32_t category;  // 0 to 63 counts
  int32_t categoryLimit;
  int32_t days;  // 0 or less: until removed
  int32_t userValue;
  int32_t chance;  // percent per daily step
  int32_t iconCap;
  int32_t weights[3];
};
inline constexpr int kEventValueCount = 13;  // enableRegister to the third weight

struct ScheduleRows {
  std::array<int32_t, kScheduleRowCount> count{};
  std::array<std::array<int32_t, kRowSlotCount>, kScheduleRowCount> eventIndex{};
  std::array<std::array<int32_t, kRowSlotCount>, kScheduleRowCount> daysLeft{};
  std::array<std::array<int32_t, kCategoryCount>, kScheduleRowCount> categoryCount{};
};

// Kinds and marker states compare by bits 8 to 15 only.
inline constexpr int32_t kSpriteMap = 0x1100;
inline constexpr int32_t kSpriteMask = 0x1200;
inline constexpr int32_t kSpriteArriving = 0x1300;
inline constexpr int32_t kSpriteLeaving = 0x1400;
inline constexpr int32_t kSpriteIcon = 0x2100;  // + icon number
inline constexpr int32_t KindClass(int32_t kind) { return kind & 0xFF00; }

struct MapSprite {
  int32_t kind;
  int32_t event;  // event index
  int32_t icon;   // category icon index
  int32_t place;  // place index, -1 none
  int32_t object;
  int32_t state;  // marker: 0, 0x100 arriving, 0x200 shown, 0x300 leaving
  int32_t step;
  int32_t frameSet;
  int32_t shownSet;
  int32_t frame;
  int32_t frameTicks;
};
static_assert(sizeof(MapSprite) == 44);

struct MapSpriteList {
  std::array<MapSprite, kMapSpriteCapacity> sprites{};
  int32_t count = 0;
};

struct EventTables {
  std::array<CategoryIconRecord, kIconRecordCount> icons{};
  int32_t iconCount = 0;
  std::array<PlaceRecord, kPlaceRecordCount> places{};
  int32_t placeCount = 0;
  std::array<EventRecord, kEventRecordCount> events{};
  int32_t eventCount = 0;
};

EventTables& Events();
ScheduleRows& Rows();
MapSpriteList& MapSprites();

// Records by table index; an index past the table reads a zero record.
const CategoryIconRecord& IconAt(int32_t index);
const PlaceRecord& PlaceAt(int32_t index);
const EventRecord& EventAt(int32_t index);

// Lowest index with the id among the used records, -1 when none has it.
int FindIconById(int32_t id);
int FindPlaceById(int32_t id);
int FindEventById(int32_t id);

// The name as a record keeps it: at most 31 bytes, cut on a character.
void SetRecordName(char (&field)[kRecordNameSize], std::string_view name);

// Row operations; a row outside 0 to 4 or a position out of range does
// nothing. The counting removal lowers the entry's category counter.
bool IsRow(int32_t row);
void ClearRow(int32_t row);
void RemoveEntry(int32_t row, int32_t position, bool counting);
void AppendEntry(int32_t row, int32_t eventIndex);
void InsertEntry(int32_t row, int32_t position, int32_t eventIndex);
bool RowHoldsEvent(int32_t row, int32_t eventIndex);

// The schedule block of a page snapshot: event indices 5 x 16, counts 5,
// category counts 5 x 64, days left 5 x 16, then 64 sprites of 11 words and
// their count; little-endian words.
inline constexpr size_t kScheduleSnapshotSize = 4760;
void SaveScheduleSnapshot(uint8_t* out);
// False for counts outside 0 to 15 or 0 to 64 and event indices outside
// the event table.
bool CheckScheduleSnapshot(const uint8_t* in);
void RestoreScheduleSnapshot(const uint8_t* in);
// The block read back as the rows and sprites, the scheduler unchanged.
struct ScheduleSnapshotTables {
  ScheduleRows rows;
  MapSpriteList sprites;
};
ScheduleSnapshotTables ReadScheduleSnapshot(const uint8_t* in);

// The three tables emptied (operation 0); rows and sprites stay.
void ClearEventTables();
// Everything zero, for tests.
void ResetEventScheduler();

}  // namespace emaki
