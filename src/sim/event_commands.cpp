/*
 * Runs the EvtCtrl script command, through which scripts fill the event tables, edit the schedule
 * rows, move the calendar dates and drive the map screen. The first operand names the operation;
 * the switch in EvtCtrl reads the others from the cursor in script order, many of them register
 * numbers, and hands them to a helper here or to the scheduler. Results go back to the script
 * through registers. Where a call needs several operands they are first read into locals, because
 * C++ does not fix the order in which call arguments are evaluated.
 */
#include "sim/event_commands.h"

#include <array>
#include <string>
#include <string_view>

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "sim/daily_step.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "sim/plan_calendar.h"

namespace emaki {
namespace {

// These numbers are what scripts pass as the first operand, so a value cannot change without
// changing the scripts. A number not in the list ends in the switch's default branch.
enum EventOperation : int32_t {
  kOpInit = 0,
  kOpIcon = 1,
  kOpIconFrames = 2,
  kOpPlace = 3,
  kOpEvent = 4,
  kOpClearRows = 16,
  kOpRemoveAt = 17,
  kOpRemoveEvent = 18,
  kOpRemoveId = 19,
  kOpReadSlot = 21,
  kOpFindEvent = 22,
  kOpFindId = 23,
  kOpAppendEvent = 24,
  kOpAppendId = 25,
  kOpInsertEvent = 28,
  kOpInsertId = 29,
  kOpCloseCalendar = 31,
  kOpStoreSeed = 32,
  kOpReadEvent = 33,
  kOpWriteEvent = 34,
  kOpPack = 35,
  kOpUnpack = 36,
  kOpPackEnable = 37,
  kOpUnpackEnable = 38,
  kOpIdIndex = 39,
  kOpDailyStep = 48,
  kOpSortRows = 49,
  kOpFirstEntry = 50,
  kOpDropFirst = 51,
  kOpMoveDates = 64,
  kOpSetDates = 65,
  kOpReadDates = 66,
  kOpBuildMap = 240,
  kOpMapTick = 241,
  kOpMapQuery = 242,
  kOpRank = 248,
};

// Register numbers past the file count as none.
bool Given(int32_t reg) { return IsRegisterNumber(reg); }
// The fallback of -1 names no register or event; the clear operation takes it as all rows, and the
// date flags as every bit set.
int32_t Fetch(OperandCursor* cursor) { return FetchIntOr(cursor, -1); }

std::string FetchName(OperandCursor* cursor, std::string_view preset) {
  return FetchText(cursor, kTextBufferSize, preset);
}

// ---- tables ----

// The record with the id, else a new one at the count; nullptr when full.
template <typename Record, size_t N>
Record* RecordFor(std::array<Record, N>& table, int32_t* count, int found) {
  if (found >= 0) return &table[static_cast<size_t>(found)];
  if (*count < 0 || static_cast<size_t>(*count) >= N) return nullptr;
  // The count grows here, so the caller must write the id into the record, or the next lookup
  // would miss it and add another.
  Record* r = &table[static_cast<size_t>((*count)++)];
  *r = Record{};
  return r;
}

void SetIcon(OperandCursor* cursor) {
  const int32_t id = FetchIntOr(cursor, 0);
  EventTables& t = Events();
  CategoryIconRecord* r = RecordFor(t.icons, &t.iconCount, FindIconById(id));
  if (!r) return;
  r->id = id;
  SetRecordName(r->name, FetchName(cursor, r->name));
}

void SetIconFrames(OperandCursor* cursor) {
  const int32_t id = FetchIntOr(cursor, 0);
  EventTables& t = Events();
  CategoryIconRecord* r = RecordFor(t.icons, &t.iconCount, FindIconById(id));
  if (!r) return;
  r->id = id;
  const int32_t set = FetchIntOr(cursor, -1);
  if (set != 0 && set != 1) return;
  for (IconFrame& f : r->frames[set]) {
    FetchInt(cursor, &f.picture);
    FetchInt(cursor, &f.duration);
  }
}

void SetPlace(OperandCursor* cursor) {
  const int32_t id = FetchIntOr(cursor, 0);
  EventTables& t = Events();
  PlaceRecord* r = RecordFor(t.places, &t.placeCount, FindPlaceById(id));
  if (!r) return;
  r->id = id;
  SetRecordName(r->name, FetchName(cursor, r->name));
  // The order of this list is the order of the operands; moving an entry changes what existing
  // scripts mean.
  int32_t* values[kPlaceValueCount] = {&r->iconX,        &r->iconY,      &r->iconZ,       &r->markerX,
                                       &r->markerY,      &r->reserved,   &r->redDivisor,  &r->redValue,
                                       &r->greenDivisor, &r->greenValue, &r->blueDivisor, &r->blueValue};
  for (int32_t* v : values) FetchInt(cursor, v);
}

void SetEvent(OperandCursor* cursor) {
  // The name comes before the id that finds the record.
  const bool named = HasOperand(cursor);
  // HasOperand is asked before this read, which moves the cursor on. The record is still unknown
  // here, so its current name cannot be the preset, and the flag decides later whether the name is
  // written.
  const std::string name = FetchName(cursor, {});
  const int32_t id = FetchIntOr(cursor, 0);
  EventTables& t = Events();
  EventRecord* r = RecordFor(t.events, &t.eventCount, FindEventById(id));
  if (!r) return;
  if (named) SetRecordName(r->name, name);
  r->id = id;
  // Operands follow this order. The category limit, days, chance and icon cap can be set here but
  // not through WriteEvent.
  int32_t* values[kEventValueCount] = {&r->enableRegister, &r->row,        &r->priority,  &r->placeId, &r->category,
                                       &r->categoryLimit,  &r->days,       &r->userValue, &r->chance,  &r->iconCap,
                                       &r->weights[0],     &r->weights[1], &r->weights[2]};
  for (int32_t* v : values) FetchInt(cursor, v);
}

// ---- rows ----

template <typename Matches>
void RemoveMatching(Matches matches) {
  ScheduleRows& rows = Rows();
  for (int32_t row = 0; row < kScheduleRowCount; ++row) {
    for (int32_t i = 0; i < rows.count[row];) {
      // The test gets the event index of the entry. After a removal i stays, because the following
      // entry has moved into its place.
      if (matches(rows.eventIndex[row][i])) {
        RemoveEntry(row, i, true);
        continue;
      }
      ++i;
    }
  }
}

// Continues a search from the place held in the two registers and writes the next match there, so
// a script can call it in a loop: start with -1 in both, stop when -1 comes back.
template <typename Matches>
void FindNext(int32_t rowRegister, int32_t positionRegister, Matches matches) {
  const ScheduleRows& rows = Rows();
  const int32_t rowValue = Given(rowRegister) ? GetRegister(rowRegister) : -1;
  const int32_t positionValue = Given(positionRegister) ? GetRegister(positionRegister) : -1;
  int32_t row = rowValue < 0 ? 0 : rowValue;
  // One past the last match, in 64 bits because the register may hold the largest int.
  int64_t position = positionValue < 0 ? 0 : int64_t{positionValue} + 1;
  // A position past the end moves to the next row: after row 1, position 2 of three entries, the
  // search goes on at row 2, position 0. This also keeps an oversized position from reaching the
  // narrowing cast below.
  if (row < kScheduleRowCount && position >= rows.count[row]) {
    ++row;
    position = 0;
  }
  for (; row < kScheduleRowCount; ++row, position = 0) {
    for (int32_t i = static_cast<int32_t>(position); i < rows.count[row]; ++i) {
      if (!matches(rows.eventIndex[row][i])) continue;
      SetRegister(rowRegister, row);
      SetRegister(positionRegister, i);
      return;
    }
  }
  SetRegister(rowRegister, -1);
  SetRegister(positionRegister, -1);
}

// Index 0 is refused here, while operations that look an event up by id can still reach it.
bool IsEventIndex(int32_t e) { return e >= 1 && e < kEventRecordCount; }

// ---- events through registers ----

void ReadEvent(OperandCursor* cursor) {
  // Operand layout: 0 the name, 1 to 10 the fields, 11 the weighted pick, 12 the index, 13 the
  // seed for the pick.
  std::array<int32_t, 14> reg;
  for (int32_t& r : reg) r = Fetch(cursor);
  const int32_t indexRegister = reg[12];
  int32_t index = Given(indexRegister) ? GetRegister(indexRegister) : 0;
  if (index < 0) index = 0;
  if (index < Events().eventCount) {
    const EventRecord& e = EventAt(index);
    if (Given(reg[0])) StoreRegisterText(reg[0], kRegisterCount, std::string_view(e.name));
    const int32_t fields[10] = {e.id,       e.enableRegister, e.row,        e.priority,   e.placeId,
                                e.category, e.userValue,      e.weights[0], e.weights[1], e.weights[2]};
    for (int k = 0; k < 10; ++k) SetRegister(reg[1 + k], fields[k]);
    // Picking only on request matters, since a pick advances the sequence in the seed register.
    if (Given(reg[11])) SetRegister(reg[11], WeightedPick(e.weights, reg[13]));
  } else {
    // An index past the last event comes back as -1 and leaves the other registers alone, which
    // lets a script count up until the table ends.
    index = -1;
  }
  SetRegister(indexRegister, index);
}

void WriteEvent(OperandCursor* cursor) {
  const int32_t index = Fetch(cursor);
  std::array<int32_t, 11> reg;
  for (int32_t& r : reg) r = Fetch(cursor);
  if (index < 0 || index >= Events().eventCount) return;
  EventRecord& e = Events().events[static_cast<size_t>(index)];
  if (Given(reg[0])) SetRecordName(e.name, RegisterText(reg[0]));
  int32_t* fields[10] = {&e.id,       &e.enableRegister, &e.row,        &e.priority,   &e.placeId,
                         &e.category, &e.userValue,      &e.weights[0], &e.weights[1], &e.weights[2]};
  for (int k = 0; k < 10; ++k)
    if (Given(reg[1 + k])) *fields[k] = GetRegister(reg[1 + k]);
}

int32_t PackBytes(int32_t value, const std::array<int32_t, 4>& bytes) {
  auto v = static_cast<uint32_t>(value);
  for (uint32_t k = 0; k < 4; ++k) {
    if (!Given(bytes[k])) continue;
    // Clears byte k and puts in the low byte of the register: 0x11223344 with 0x5A for byte 1
    // becomes 0x11225A44.
    v = (v & ~(0xFFu << (8 * k))) | ((static_cast<uint32_t>(GetRegister(bytes[k])) & 0xFF) << (8 * k));
  }
  return static_cast<int32_t>(v);
}

void UnpackBytes(int32_t value, const std::array<int32_t, 4>& bytes) {
  // Bytes come out signed, 0xFF as -1, which matches how the daily step reads the enable byte.
  for (uint32_t k = 0; k < 4; ++k)
    SetRegister(bytes[k], static_cast<int8_t>((static_cast<uint32_t>(value) >> (8 * k)) & 0xFF));
}

std::array<int32_t, 4> FetchFour(OperandCursor* cursor) {
  std::array<int32_t, 4> r;
  for (int32_t& v : r) v = Fetch(cursor);
  return r;
}

template <typename Action>
void ForEnabledEventsWithId(int32_t id, Action action) {
  EventTables& t = Events();
  for (int32_t i = 0; i < t.eventCount; ++i) {
    const EventRecord& e = t.events[static_cast<size_t>(i)];
    // The test is that the event names an enable register, not that it is switched on. Several
    // events may share an id; when unpacking, the bytes of the last one remain.
    if (e.id == id && e.enableRegister >= 0) action(e.enableRegister);
  }
}

void IdAndIndex(int32_t idRegister, int32_t indexRegister) {
  int32_t id = Given(idRegister) ? GetRegister(idRegister) : -1;
  int32_t index = Given(indexRegister) ? GetRegister(indexRegister) : -1;
  const int32_t count = Events().eventCount;
  // Fills in whichever of the pair is missing from the other. If both are present they go back
  // unchanged, even if they belong to different events; if the lookup fails the index stays
  // negative.
  if (id < 0 && index >= 0 && index < count) id = EventAt(index).id;
  if (index < 0 && count > 0) {
    const int found = FindEventById(id);
    if (found >= 0) index = found;
  }
  SetRegister(idRegister, id);
  SetRegister(indexRegister, index);
}

// ---- dates ----

constexpr uint32_t kViewDayFlag = 0x80000000u;
// Each marked field takes the next register, in the order of kDateFields. Flags 0x5 from register
// 100 put the year in 100 and the day in 101.
constexpr uint32_t kYearField = 0x1, kMonthField = 0x2, kDayField = 0x4, kWeekdayField = 0x8;
constexpr uint32_t kHourField = 0x10, kMinuteField = 0x20, kSecondField = 0x40, kMillisecondField = 0x80;
constexpr uint32_t kSixDayField = 0x100, kDayFlagsField = 0x200, kWeekdayNameField = 0x400;
constexpr uint32_t kSixDayNameField = 0x800, kDayDistanceField = 0x2000;

// Shift-JIS: 日 月 火 水 木 金 土.
constexpr const char* kWeekdayNames[7] = {"\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85",
                                          "\x96\xD8", "\x8B\xE0", "\x93\x79"};
// Shift-JIS: 先勝 友引 先負 仏滅 大安 赤口.
constexpr const char* kSixDayNames[6] = {"\x90\xE6\x8F\x9F", "\x97\x46\x88\xF8", "\x90\xE6\x95\x89",
                                         "\x95\xA7\x96\xC5", "\x91\xE5\x88\xC0", "\x90\xD4\x8C\xFB"};

DayRecord& SelectedDay(uint32_t flags) { return (flags & kViewDayFlag) ? ViewDay() : PlanCalendar().today; }

struct DateField {
  uint32_t bit;
  int16_t Date::*field;  // settable fields only
  int registers;
};
// Order and register counts here define the layout scripts rely on. A null member marks a field
// that can be read but not set.
constexpr DateField kDateFields[] = {
    {kYearField, &Date::year, 1},     {kMonthField, &Date::month, 1},
    {kDayField, &Date::day, 1},       {kWeekdayField, nullptr, 1},
    {kHourField, &Date::hour, 1},     {kMinuteField, &Date::minute, 1},
    {kSecondField, &Date::second, 1}, {kMillisecondField, &Date::millisecond, 1},
    {kSixDayField, nullptr, 1},       {kDayFlagsField, nullptr, 1},
    {kWeekdayNameField, nullptr, 1},  {kSixDayNameField, nullptr, 2},
    {kDayDistanceField, nullptr, 1},
};

// The marked settable fields from the registers. The walk of registers is
// the same as the store's, so one layout serves both.
Date DateFromRegisters(Date date, int32_t first, uint32_t flags) {
  int32_t reg = first;
  for (const DateField& f : kDateFields) {
    if (!(flags & f.bit)) continue;
    if (reg >= kRegisterCount) break;
    // A read-only field is passed over but still uses its registers, so later fields stay aligned.
    // Only the low 16 bits count: 65535 becomes -1.
    if (f.field) date.*f.field = static_cast<int16_t>(GetRegister(reg) & 0xFFFF);
    reg += f.registers;
  }
  return date;
}

int32_t StoredField(const DayRecord& record, uint32_t bit) {
  const Date& d = record.date;
  switch (bit) {
    // Unsigned, unlike the other date fields; DateFromRegisters takes the low 16 bits, so the
    // value survives the round trip.
    case kYearField: return static_cast<uint16_t>(d.year);
    case kMonthField: return d.month;
    case kDayField: return d.day;
    case kWeekdayField: return d.weekday;
    case kHourField: return d.hour;
    case kMinuteField: return d.minute;
    case kSecondField: return d.second;
    case kMillisecondField: return d.millisecond;
    case kSixDayField: return record.sixDay;
    case kDayFlagsField: return record.flags;
    case kDayDistanceField:
      // Positive when today is later than the viewed day: 15 March against 31 March gives -16. The
      // selected record plays no part.
      return static_cast<int32_t>(DayNumber(PlanCalendar().today.date) - DayNumber(ViewDay().date));
    default: return 0;
  }
}

void StoreDateFields(int32_t first, uint32_t flags) {
  const DayRecord& record = SelectedDay(flags);
  int32_t reg = first;
  for (const DateField& f : kDateFields) {
    if (!(flags & f.bit)) continue;
    if (reg >= kRegisterCount) break;
    if (f.bit == kWeekdayNameField) {
      // The double modulo brings a negative weekday into the table, -1 to 6.
      StoreRegisterText(reg, 1, kWeekdayNames[((record.date.weekday % 7) + 7) % 7]);
    } else if (f.bit == kSixDayNameField) {
      StoreRegisterText(reg, 2, kSixDayNames[((record.sixDay % 6) + 6) % 6]);
    } else {
      SetRegister(reg, StoredField(record, f.bit));
    }
    reg += f.registers;
  }
}

bool DayInCalendar(const Date& d) { return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= MonthLength(d); }
bool TimeOnClock(const Date& d) {
  return d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 && d.second >= 0 && d.second <= 59 &&
         d.millisecond >= 0 && d.millisecond <= 999;
}

void MoveDates(int32_t first, uint32_t flags, int32_t viewDays, int32_t todayDays, int32_t todayMinutes) {
  if (Given(first)) {
    DayRecord& r = SelectedDay(flags);
    // Values need no range check here, since NormalizeDate below carries them: 32 March becomes 1
    // April.
    r.date = DateFromRegisters(r.date, first, flags);
  }
  // The fields are 16 bits: what is added wraps in them.
  Date& view = ViewDay().date;
  view.day = static_cast<int16_t>(int64_t{view.day} + viewDays);
  NormalizeDate(&view);
  Date& today = PlanCalendar().today.date;
  today.day = static_cast<int16_t>(int64_t{today.day} + todayDays);
  // Minute 30 plus 1440 makes 1470, which NormalizeDate turns into minute 30 of the same hour on
  // the next day.
  today.minute = static_cast<int16_t>(int64_t{today.minute} + todayMinutes);
  NormalizeDate(&today);
  // Both dates must be in place before the range is rebuilt, and the registers are written last so
  // that they show the finished record.
  BuildCalendarRange(0);
  if (Given(first)) StoreDateFields(first, flags);
}

// A month, day or time of day outside the calendar and the clock keeps the
// whole record as it was: the calendar's day arithmetic and the lunisolar
// routines expect real dates.
void SetDates(int32_t first, uint32_t flags) {
  DayRecord& r = SelectedDay(flags);
  const Date wanted = DateFromRegisters(r.date, first, flags);
  // When the values are refused, the store below writes the kept ones over them, so the script can
  // see that nothing was taken.
  if (DayInCalendar(wanted) && TimeOnClock(wanted)) r.date = wanted;
  BuildCalendarRange(0);
  StoreDateFields(first, flags);
}

void DateOperation(int32_t operation, OperandCursor* cursor) {
  const int32_t first = Fetch(cursor);
  const auto flags = static_cast<uint32_t>(Fetch(cursor));
  if (operation == kOpMoveDates) {
    const int32_t viewDays = FetchIntOr(cursor, 0);
    const int32_t todayDays = FetchIntOr(cursor, 0);
    const int32_t todayMinutes = FetchIntOr(cursor, 0);
    // Moving needs no register: without one the dates shift and nothing is loaded or stored.
    // Setting and reading do need one.
    if (PlanCalendar().open) MoveDates(first, flags, viewDays, todayDays, todayMinutes);
    return;
  }
  if (!PlanCalendar().open || !Given(first)) return;
  if (operation == kOpSetDates) {
    SetDates(first, flags);
  } else {
    StoreDateFields(first, flags);
  }
}

void OpenCalendarAtStart() {
  ClearEventTables();
  // The fields run year, month, weekday, day, so this is 15 March and the next 31 March 2005, both
  // with weekday 0.
  Date today{2005, 3, 0, 15, 0, 0, 0, 0};
  Date view{2005, 3, 0, 31, 0, 0, 0, 0};
  OpenPlanCalendar(&view, &today, kPlanDirectory);
}

}  // namespace

void EvtCtrl(OperandCursor* cursor) {
  const int32_t operation = Fetch(cursor);
  // The gate is asked after the operation is read; when it is closed the remaining operands stay
  // unread.
  if (ReplayGateClosed()) return;
  switch (operation) {
    case kOpInit: OpenCalendarAtStart(); break;
    case kOpIcon: SetIcon(cursor); break;
    case kOpIconFrames: SetIconFrames(cursor); break;
    case kOpPlace: SetPlace(cursor); break;
    case kOpEvent: SetEvent(cursor); break;
    case kOpClearRows: {
      const int32_t row = Fetch(cursor);
      if (row < 0) {
        for (int32_t r = 0; r < kScheduleRowCount; ++r) ClearRow(r);
      } else {
        ClearRow(row);
      }
      break;
    }
    case kOpRemoveAt: {
      const int32_t row = Fetch(cursor);
      RemoveEntry(row, Fetch(cursor), true);
      break;
    }
    case kOpRemoveEvent: {
      const int32_t e = Fetch(cursor);
      if (e >= 1) RemoveMatching([e](int32_t index) { return index == e; });
      break;
    }
    case kOpRemoveId: {
      const int32_t id = Fetch(cursor);
      if (id >= 1) RemoveMatching([id](int32_t index) { return EventAt(index).id == id; });
      break;
    }
    case kOpReadSlot: {
      const int32_t reg = Fetch(cursor);
      const int32_t row = Fetch(cursor);
      const int32_t position = Fetch(cursor);
      // The bound is the number of slots, not the entries in use. A bad row or position leaves the
      // register unchanged.
      if (IsRow(row) && position >= 0 && position < kRowSlotCount) SetRegister(reg, Rows().eventIndex[row][position]);
      break;
    }
    case kOpFindEvent:
    case kOpFindId: {
      const int32_t rowRegister = Fetch(cursor);
      const int32_t positionRegister = Fetch(cursor);
      const int32_t wanted = Fetch(cursor);
      if (wanted < 1) break;
      if (operation == kOpFindEvent) {
        FindNext(rowRegister, positionRegister, [wanted](int32_t e) { return e == wanted; });
      } else {
        FindNext(rowRegister, positionRegister, [wanted](int32_t e) { return EventAt(e).id == wanted; });
      }
      break;
    }
    case kOpAppendEvent: {
      const int32_t row = Fetch(cursor);
      const int32_t e = Fetch(cursor);
      if (IsEventIndex(e)) AppendEntry(row, e);
      break;
    }
    case kOpAppendId: {
      const int32_t row = Fetch(cursor);
      const int32_t id = Fetch(cursor);
      // Here id 0 counts as valid, unlike in the remove and find operations, which start at 1.
      const int found = id >= 0 ? FindEventById(id) : -1;
      if (found >= 0) AppendEntry(row, found);
      break;
    }
    case kOpInsertEvent:
    case kOpInsertId: {
      const int32_t row = Fetch(cursor);
      const int32_t position = Fetch(cursor);
      const int32_t value = Fetch(cursor);
      const int32_t e =
          operation == kOpInsertEvent ? (IsEventIndex(value) ? value : -1) : (value >= 0 ? FindEventById(value) : -1);
      if (e >= 0) InsertEntry(row, position, e);
      break;
    }
    case kOpCloseCalendar: ClosePlanCalendar(); break;
    case kOpStoreSeed: {
      const int32_t reg = Fetch(cursor);
      // With a nonzero second operand the global generator is seeded afresh first. The stored
      // state is a starting point for a seed register, which SeededRandom then advances on its
      // own.
      if (Fetch(cursor) != 0) SeedRandom();
      SetRegister(reg, static_cast<int32_t>(RandomState()));
      break;
    }
    case kOpReadEvent: ReadEvent(cursor); break;
    case kOpWriteEvent: WriteEvent(cursor); break;
    case kOpPack: {
      const int32_t target = Fetch(cursor);
      const std::array<int32_t, 4> bytes = FetchFour(cursor);
      if (Given(target)) SetRegister(target, PackBytes(GetRegister(target), bytes));
      break;
    }
    case kOpUnpack: {
      const int32_t source = Fetch(cursor);
      const std::array<int32_t, 4> bytes = FetchFour(cursor);
      if (Given(source)) UnpackBytes(GetRegister(source), bytes);
      break;
    }
    case kOpPackEnable: {
      const int32_t id = Fetch(cursor);
      const std::array<int32_t, 4> bytes = FetchFour(cursor);
      ForEnabledEventsWithId(id, [&](int32_t reg) { SetRegister(reg, PackBytes(GetRegister(reg), bytes)); });
      break;
    }
    case kOpUnpackEnable: {
      const int32_t id = Fetch(cursor);
      const std::array<int32_t, 4> bytes = FetchFour(cursor);
      ForEnabledEventsWithId(id, [&](int32_t reg) { UnpackBytes(GetRegister(reg), bytes); });
      break;
    }
    case kOpIdIndex: {
      const int32_t idRegister = Fetch(cursor);
      IdAndIndex(idRegister, Fetch(cursor));
      break;
    }
    case kOpDailyStep: {
      const int32_t seed = Fetch(cursor);
      DailyStep(seed, Fetch(cursor));
      break;
    }
    case kOpSortRows: SortScheduleRows(); break;
    case kOpFirstEntry: {
      const int32_t reg = Fetch(cursor);
      const int32_t row = Fetch(cursor);
      // The -1 tells an empty row apart from event index 0.
      if (IsRow(row)) SetRegister(reg, Rows().count[row] > 0 ? Rows().eventIndex[row][0] : -1);
      break;
    }
    case kOpDropFirst: RemoveEntry(Fetch(cursor), 0, false); break;
    case kOpMoveDates:
    case kOpSetDates:
    case kOpReadDates: DateOperation(operation, cursor); break;
    case kOpBuildMap: BuildMapScreen(); break;
    case kOpMapTick: {
      const int32_t stateRegister = Fetch(cursor);
      // Three operands are read and dropped so that the cursor stands at the one wanted next.
      for (int unused = 0; unused < 3; ++unused) Fetch(cursor);
      MapScreenTick(stateRegister, Fetch(cursor));
      break;
    }
    case kOpMapQuery: {
      const int32_t control = Fetch(cursor);
      std::array<int32_t, 5> results;
      for (int32_t& r : results) r = Fetch(cursor);
      MapScreenQuery(control, results);
      break;
    }
    case kOpRank: {
      const int32_t firstResult = Fetch(cursor);
      const int32_t firstInput = Fetch(cursor);
      const int32_t count = Fetch(cursor);
      // The mask is read last and taken as plain bits. A value of -1 sets them all, which excludes
      // every input and makes each result -1.
      RankValues(firstResult, firstInput, count, static_cast<uint32_t>(Fetch(cursor)));
      break;
    }
    default: ReportUnknownOperation("EvtCtrl", operation); break;
  }
}

void BindEventCommands() { BindRunHandler("EvtCtrl", EvtCtrl); }

}  // namespace emaki
