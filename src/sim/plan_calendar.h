// The plan calendar: today's record and the view day, and for each the plan
// file's entries that fall on it by their recurrence rules (dates, yearly,
// monthly, weekly, every n days, neighbour-day rules, the equinoxes), the
// day flags they give, a mark and the day's six-day index. One calendar;
// EvtCtrl opens, moves and reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/calendar_date.h"
#include "sim/lunisolar.h"
#include "sim/plan_file.h"

namespace emaki {

// Code bits of a plan entry above its recurrence code (bits 0 to 7).
inline constexpr int32_t kPlanMarkBit = 0x100;
inline constexpr int32_t kPlanEveningBeforeBit = 0x400;  // sorts 24 hours earlier
inline constexpr int32_t kPlanDayFlagBits = 0xF00000;
inline constexpr int32_t kPlanNoMarkBit = 0x40000000;

struct DayRecord {
  Date date;
  int sixDay = 0;
  int32_t flags = 0;         // OR of the matching entries' day flags
  std::vector<int> matches;  // entry indices, by time of day
  int mark = 0;
};

struct PlanCalendarState {
  bool open = false;
  std::vector<PlanEntry> entries;  // in file order
  DayRecord today;
  std::vector<DayRecord> range;  // one day; the first is the view day
  LunarDate lunarCache;          // steps the six-day index from day to day
};

PlanCalendarState& PlanCalendar();
// The view range's first record (an empty record while closed).
DayRecord& ViewDay();

// Whether entry's rule puts it on `day`, given the neighbours' records.
bool PlanRuleMatches(const PlanEntry& entry, const DayRecord& day, const DayRecord* previous, const DayRecord* next);
// The sort key: milliseconds of the entry's time, a day earlier with bit 10.
int64_t PlanSortKey(const PlanEntry& entry);

void ClearDayMatches(DayRecord* day);
void MatchPlanEntries(DayRecord* day, const DayRecord* previous, const DayRecord* next);

// Moves the view day by `shift` days and computes the view range and today.
int BuildCalendarRange(int shift);

// Loads the plan file from `directory`, sets today (the local time when
// none) and the view day (from today: back to Sunday, then 15 days more,
// when none) and builds.
void OpenPlanCalendar(const Date* view, const Date* today, std::string_view directory = kPlanDirectory);
void ClosePlanCalendar();

}  // namespace emaki
