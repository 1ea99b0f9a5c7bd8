/*
 * Works out which plan entries fall on the viewed day and on today, and from them each day's
 * flags, mark and six-day value. OpenPlanCalendar loads the entries and fixes both dates,
 * BuildCalendarRange shifts the view and matches both days again, and ClosePlanCalendar empties
 * the lists. A day's matches are indexes into the shared entry list, so they hold only until that
 * list changes. Some rules read the flags of the days on either side, which is why neighbours are
 * matched before the day itself.
 */
#include "sim/plan_calendar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/clock.h"

namespace emaki {
namespace {

constexpr int32_t kRuleMask = 0xFF;
constexpr int32_t kHolidayFlag = 0x800000;
constexpr int32_t kSubstituteFlag = 0x400000;
constexpr int32_t kBridgeFlag = 0x200000;
constexpr int32_t kAnyRuleFlag = 0xE00000;
constexpr int64_t kDayMs = 86400000;
constexpr double kVernalAngle = 0;
constexpr double kAutumnalAngle = 180;

// Allocated on first use and not deleted, so no destructor runs at exit while other code may still
// use it.
PlanCalendarState& State() {
  static PlanCalendarState* state = new PlanCalendarState();
  return *state;
}

// Counts from 0 in blocks of seven days from the 1st, whatever the weekday: days 15 to 21 give 2.
int WeekOfMonth(const Date& d) { return (d.day - 1) / 7; }

bool DistanceDivides(const Date& a, const Date& b, int64_t period) {
  return std::llabs(DayNumber(a) - DayNumber(b)) % period == 0;
}

bool SunCrossesOn(const Date& day, double angle) { return SunCrossesAngle(DateToJulianDay(day), angle); }

bool Has(int32_t flags, int32_t bits) { return (flags & bits) == bits; }

int SixDayOf(const Date& date) { return ToLunarDate(DateToJulianDay(date)).sixDay; }

}  // namespace

PlanCalendarState& PlanCalendar() { return State(); }

// The reference points into the range vector and ends when OpenPlanCalendar or ClosePlanCalendar
// replaces or clears it.
DayRecord& ViewDay() {
  PlanCalendarState& c = State();
  if (c.range.empty()) c.range.resize(1);
  return c.range.front();
}

bool PlanRuleMatches(const PlanEntry& entry, const DayRecord& record, const DayRecord* previous,
                     const DayRecord* next) {
  const Date& e = entry.date;
  const Date& d = record.date;
  const int rule = entry.code & kRuleMask;
  // Every two weeks or more: rule 49 gives 14 days, rule 63 gives 112. The distance is absolute,
  // so days before the entry's own date match as well.
  if (rule >= 49 && rule <= 63) return e.weekday == d.weekday && DistanceDivides(e, d, int64_t{7} * (rule - 47));
  // Every so many days: rule 65 gives 2, rule 79 gives 16.
  if (rule >= 65 && rule <= 79) return DistanceDivides(e, d, rule - 63);
  switch (rule) {
    case 0: return e.year == d.year && e.month == d.month && e.day == d.day;
    case 16: return e.month == d.month && e.day == d.day;
    case 18: return e.month == d.month && WeekOfMonth(e) == WeekOfMonth(d) && e.weekday == d.weekday;
    // An entry on the 31st has no match in shorter months; rule 33 counts from the month's end
    // instead, so January 31 matches February 28 in a common year.
    case 32: return e.day == d.day;
    case 33: return MonthLength(e) - e.day == MonthLength(d) - d.day;
    case 34: return WeekOfMonth(e) == WeekOfMonth(d) && e.weekday == d.weekday;
    case 48: return e.weekday == d.weekday;
    case 64: return true;
    // The day before must carry both flags, and this day none of the three so far. record.flags is
    // still filling while MatchPlanEntries runs, so entries earlier in the list decide whether
    // this one applies.
    case 80: return previous && Has(previous->flags, kHolidayFlag | kSubstituteFlag) && !(record.flags & kAnyRuleFlag);
    // The date window keeps the sun calculation to a few days a year.
    case 81: return d.month == 3 && d.day >= 18 && d.day <= 24 && SunCrossesOn(d, kVernalAngle);
    case 82: return d.month == 9 && d.day >= 20 && d.day <= 26 && SunCrossesOn(d, kAutumnalAngle);
    case 83: {
      const auto lone = [](const DayRecord* r) {
        return r && (r->flags & kHolidayFlag) && !(r->flags & (kSubstituteFlag | kBridgeFlag));
      };
      return lone(previous) && lone(next) && !(record.flags & kAnyRuleFlag);
    }
    default: return false;
  }
}

// An evening-before entry sorts ahead of the day's own: 20:00 becomes 72000000 - 86400000 =
// -14400000, below midnight's 0.
int64_t PlanSortKey(const PlanEntry& entry) {
  return TimeOfDayMs(entry.date) - ((entry.code & kPlanEveningBeforeBit) ? kDayMs : 0);
}

void ClearDayMatches(DayRecord* day) {
  day->matches.clear();
  day->matches.shrink_to_fit();
  day->mark = 0;
  day->flags = 0;
}

void MatchPlanEntries(DayRecord* day, const DayRecord* previous, const DayRecord* next) {
  ClearDayMatches(day);
  const std::vector<PlanEntry>& entries = State().entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!PlanRuleMatches(entries[i], *day, previous, next)) continue;
    // Added at once, not after the loop, because rules 80 and 83 of later entries read these
    // flags.
    day->flags |= entries[i].code & kPlanDayFlagBits;
    day->matches.push_back(static_cast<int>(i));
  }
  // Entries with equal keys keep their list order.
  std::stable_sort(day->matches.begin(), day->matches.end(),
                   [&](int a, int b) { return PlanSortKey(entries[a]) < PlanSortKey(entries[b]); });
  for (int i : day->matches) {
    const int32_t code = entries[static_cast<size_t>(i)].code;
    // The no-mark bit silences its own entry only; another match can still mark the day.
    if ((code & kPlanMarkBit) && !(code & kPlanNoMarkBit)) day->mark = 1;
  }
}

// The shift counts from the date now in view, so calls add up: 7 twice moves 14 days, and 0
// rebuilds in place.
int BuildCalendarRange(int shift) {
  PlanCalendarState& c = State();
  const int n = 1;
  if (c.range.size() != static_cast<size_t>(n)) c.range.resize(n);
  Date d = c.range.front().date;
  for (DayRecord& r : c.range) ClearDayMatches(&r);
  AddDays(&d, shift);

  // One extra day on each side. This pass runs forward, so a day's predecessor is already matched
  // but its successor is not; the second pass below has both, which rule 83 needs.
  std::vector<DayRecord> scratch(n + 2);
  Date e = d;
  AddDays(&e, -1);
  for (int i = 0; i < n + 2; ++i) {
    scratch[i].date = e;
    MatchPlanEntries(&scratch[i], i > 0 ? &scratch[i - 1] : nullptr, i + 1 < n + 2 ? &scratch[i + 1] : nullptr);
    AddDays(&e, 1);
  }
  c.lunarCache = LunarDate{};
  // A length of -1 is below the day, which forces a conversion for the first day of the loop.
  c.lunarCache.monthLength = -1;
  for (int j = 0; j < n; ++j) {
    DayRecord& r = c.range[j];
    r.date = d;
    MatchPlanEntries(&r, &scratch[j], &scratch[j + 2]);
    if (c.lunarCache.day > c.lunarCache.monthLength) c.lunarCache = ToLunarDate(DateToJulianDay(d));
    r.sixDay = c.lunarCache.sixDay;
    // Later days would step the cached lunar day on, and convert again only once it passes the
    // month's length.
    ++c.lunarCache.day;
    c.lunarCache.sixDay = (c.lunarCache.sixDay + 1) % 6;
    AddDays(&d, 1);
  }

  // Today may lie far from the view, so it gets its own neighbours: yesterday, today and tomorrow.
  DayRecord around[3];
  for (int i = 0; i < 3; ++i) {
    around[i].date = c.today.date;
    AddDays(&around[i].date, i - 1);
  }
  for (int i = 0; i < 3; ++i)
    MatchPlanEntries(&around[i], i > 0 ? &around[i - 1] : nullptr, i < 2 ? &around[i + 1] : nullptr);
  MatchPlanEntries(&c.today, &around[0], &around[2]);
  c.lunarCache = ToLunarDate(DateToJulianDay(c.today.date));
  c.today.sixDay = c.lunarCache.sixDay;
  return 1;
}

void OpenPlanCalendar(const Date* view, const Date* today, std::string_view directory) {
  PlanCalendarState& c = State();
  c.range.assign(1, DayRecord{});
  c.entries.clear();
  LoadPlanFile(&c.entries, directory, kPlanBaseName, kPlanFileCodeBit);
  ClearDayMatches(&c.today);
  if (today) {
    c.today.date = *today;
  } else {
    const platform::CalendarTime t = platform::LocalTime();
    // The weekday comes third in Date, ahead of the day, so the order of these values matters.
    c.today.date =
        Date{static_cast<int16_t>(t.year),   static_cast<int16_t>(t.month),      static_cast<int16_t>(t.dayOfWeek),
             static_cast<int16_t>(t.day),    static_cast<int16_t>(t.hour),       static_cast<int16_t>(t.minute),
             static_cast<int16_t>(t.second), static_cast<int16_t>(t.millisecond)};
  }
  NormalizeDate(&c.today.date);
  c.today.sixDay = SixDayOf(c.today.date);
  Date v;
  if (view) {
    v = *view;
    NormalizeDate(&v);
  } else {
    // Without a given view, goes back to the latest weekday 0 and then 15 days more, which lands
    // on weekday 6.
    v = c.today.date;
    while (v.weekday != 0) AddDays(&v, -1);
    AddDays(&v, -15);
  }
  c.range.front().date = v;
  // Needs the entries, today's date and the first range record, all set above.
  BuildCalendarRange(0);
  c.open = true;
}

void ClosePlanCalendar() {
  PlanCalendarState& c = State();
  c.range.clear();
  ClearDayMatches(&c.today);
  c.entries.clear();
  c.entries.shrink_to_fit();
  c.open = false;
}

}  // namespace emaki
