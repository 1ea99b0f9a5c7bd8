// Plan matching: which entries fall on a day by their recurrence rules,
// the day flags and marks they give, the neighbour-day rules and the
// equinoxes against the published dates of Japan's equinox holidays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/plan_calendar.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::TempGameDir;

Date D(int y, int m, int d, int h = 0, int mi = 0) {
  Date r;
  r.year = static_cast<int16_t>(y);
  r.month = static_cast<int16_t>(m);
  r.day = static_cast<int16_t>(d);
  r.hour = static_cast<int16_t>(h);
  r.minute = static_cast<int16_t>(mi);
  NormalizeDate(&r);  // sets the weekday
  return r;
}

PlanEntry Entry(int32_t code, const Date& date) {
  PlanEntry e;
  e.code = code;
  e.date = date;
  return e;
}

class PlanCalendarTest : public ::testing::Test {
 protected:
  void TearDown() override { ClosePlanCalendar(); }

  static void Use(std::vector<PlanEntry> entries) { PlanCalendar().entries = std::move(entries); }

  // The day as the calendar's view day, built with its neighbours.
  static const DayRecord& Build(const Date& day) {
    ViewDay().date = day;
    BuildCalendarRange(0);
    return ViewDay();
  }
  static bool Matches(const Date& day) { return !Build(day).matches.empty(); }
};

TEST_F(PlanCalendarTest, FixedYearlyMonthlyAndWeeklyRules) {
  struct Case {
    int32_t code;
    Date entry;
    Date day;
    bool matches;
  };
  const Case cases[] = {
      {0, D(2005, 5, 3), D(2005, 5, 3), true},
      {0, D(2005, 5, 3), D(2006, 5, 3), false},
      {16, D(2005, 5, 3), D(2011, 5, 3), true},
      {16, D(2005, 5, 3), D(2011, 5, 4), false},
      // Second Monday of January.
      {18, D(2005, 1, 10), D(2006, 1, 9), true},
      {18, D(2005, 1, 10), D(2006, 1, 16), false},
      {32, D(2005, 1, 20), D(2005, 7, 20), true},
      {34, D(2005, 3, 15), D(2005, 4, 19), true},  // third Tuesday
      {34, D(2005, 3, 15), D(2005, 4, 12), false},
      {48, D(2005, 3, 15), D(2005, 3, 22), true},
      {48, D(2005, 3, 15), D(2005, 3, 23), false},
      {64, D(2005, 3, 15), D(1999, 1, 1), true},
      {66, D(2005, 3, 15), D(2005, 3, 12), true},  // every 3 days, backwards too
      {66, D(2005, 3, 15), D(2005, 3, 19), false},
      {84, D(2005, 3, 15), D(2005, 3, 15), false},  // no such rule
  };
  for (const Case& c : cases) {
    Use({Entry(c.code, c.entry)});
    EXPECT_EQ(Matches(c.day), c.matches) << c.code << " on " << c.day.year << "-" << c.day.month << "-" << c.day.day;
  }
}

TEST_F(PlanCalendarTest, LastDayOfEveryMonthFromThe31st) {
  Use({Entry(33, D(2005, 1, 31))});
  for (int year : {2004, 2005}) {
    for (int month = 1; month <= 12; ++month) {
      const int last = MonthLength(year, month);
      EXPECT_TRUE(Matches(D(year, month, last))) << year << "-" << month;
      EXPECT_FALSE(Matches(D(year, month, last - 1))) << year << "-" << month;
    }
  }
}

TEST_F(PlanCalendarTest, EveryThreeWeeksOnATuesdayBothWays) {
  Use({Entry(50, D(2005, 3, 15))});
  for (int n = -70; n <= 70; ++n) {
    Date day = D(2005, 3, 15);
    AddDays(&day, n);
    EXPECT_EQ(Matches(day), n % 21 == 0) << n;
  }
}

TEST_F(PlanCalendarTest, SubstituteHolidayFollowsAFlaggedDay) {
  // A 0xC00000 day, then rule 80 with flag 0x800000 on the day after it.
  Use({Entry(0xC00000, D(2005, 5, 3)), Entry(0x800050, D(2005, 1, 1))});
  const DayRecord& after = Build(D(2005, 5, 4));
  EXPECT_EQ(after.flags, 0x800000);
  EXPECT_EQ(after.matches, std::vector<int>{1});
  EXPECT_FALSE(Matches(D(2005, 5, 5)));
  // An earlier entry that already flags the day keeps rule 80 off it.
  Use({Entry(0xC00000, D(2005, 5, 3)), Entry(0x200000, D(2005, 5, 4)), Entry(0x800050, D(2005, 1, 1))});
  const DayRecord& flagged = Build(D(2005, 5, 4));
  EXPECT_EQ(flagged.flags, 0x200000);
  EXPECT_EQ(flagged.matches, std::vector<int>{1});
}

TEST_F(PlanCalendarTest, DayBetweenTwoHolidays) {
  Use({Entry(0x800000, D(2005, 5, 3)), Entry(0x800000, D(2005, 5, 5)), Entry(0x200053, D(2005, 1, 1))});
  const DayRecord& between = Build(D(2005, 5, 4));
  EXPECT_EQ(between.flags, 0x200000);
  EXPECT_EQ(between.matches, std::vector<int>{2});
  // A neighbour that is itself a substitute day does not count.
  Use({Entry(0xC00000, D(2005, 5, 3)), Entry(0x800000, D(2005, 5, 5)), Entry(0x200053, D(2005, 1, 1))});
  EXPECT_FALSE(Matches(D(2005, 5, 4)));
}

TEST_F(PlanCalendarTest, EquinoxRulesMatchOneDayEach) {
  Use({Entry(81, D(2000, 1, 1))});
  for (int year = 1990; year <= 2030; ++year) {
    int days = 0;
    for (int d = 15; d <= 27; ++d) days += Matches(D(year, 3, d)) ? 1 : 0;
    EXPECT_EQ(days, 1) << year;
  }
  Use({Entry(82, D(2000, 1, 1))});
  for (int year = 1990; year <= 2030; ++year) {
    int days = 0;
    for (int d = 17; d <= 29; ++d) days += Matches(D(year, 9, d)) ? 1 : 0;
    EXPECT_EQ(days, 1) << year;
  }
}

// The vernal and autumnal equinox days as Japan's calendar of holidays
// published them.
TEST_F(PlanCalendarTest, EquinoxesOnThePublishedHolidays) {
  struct Case {
    int year, march, september;
  };
  const Case cases[] = {{2005, 20, 23}, {2006, 21, 23}, {2007, 21, 23}, {2008, 20, 23},
                        {2009, 20, 23}, {2010, 21, 23}, {2011, 21, 23}, {2012, 20, 22}};
  for (const Case& c : cases) {
    Use({Entry(81, D(2000, 1, 1)), Entry(82, D(2000, 1, 1))});
    EXPECT_TRUE(Matches(D(c.year, 3, c.march))) << c.year;
    EXPECT_TRUE(Matches(D(c.year, 9, c.september))) << c.year;
  }
}

TEST_F(PlanCalendarTest, PlanFileEntryOnTheVernalEquinoxOf2005) {
  TempGameDir dir;
  ASSERT_TRUE(
      dir.Write("Dat/VD_PlanS.CPD", std::string("0x800151, 2005, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, \"shunbun\", \"\"\n")));
  const Date view = D(2005, 3, 20);
  const Date today = D(2005, 3, 21);
  OpenPlanCalendar(&view, &today);
  ASSERT_EQ(PlanCalendar().entries.size(), 1u);
  EXPECT_EQ(ViewDay().matches, std::vector<int>{0});
  EXPECT_EQ(ViewDay().flags, 0x800000);
  EXPECT_EQ(ViewDay().mark, 1);
  EXPECT_TRUE(PlanCalendar().today.matches.empty());
  EXPECT_EQ(PlanCalendar().today.flags, 0);
}

TEST_F(PlanCalendarTest, EveningBeforeSortsFirstThenFileOrder) {
  Use({Entry(64, D(2005, 3, 15, 8)), Entry(64 | 0x400, D(2005, 3, 15, 23)), Entry(64, D(2005, 3, 15, 8))});
  EXPECT_EQ(Build(D(2005, 4, 1)).matches, (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(PlanSortKey(PlanCalendar().entries[1]), int64_t{23} * 3600000 - 86400000);
}

TEST_F(PlanCalendarTest, MarkNeedsBit8WithoutBit30) {
  Use({Entry(64 | 0x40000100, D(2005, 3, 15))});
  EXPECT_EQ(Build(D(2005, 3, 15)).mark, 0);
  Use({Entry(64 | 0x40000100, D(2005, 3, 15)), Entry(64 | 0x100, D(2005, 3, 15))});
  EXPECT_EQ(Build(D(2005, 3, 15)).mark, 1);
}

TEST_F(PlanCalendarTest, OpenWithoutDatesAndWithoutAFile) {
  TempGameDir dir;
  const Date today = D(2005, 3, 15);
  OpenPlanCalendar(nullptr, &today);
  EXPECT_TRUE(PlanCalendar().open);
  EXPECT_TRUE(PlanCalendar().entries.empty());
  // Back to Sunday the 13th, then 15 days: Saturday 2005-02-26.
  const Date& view = ViewDay().date;
  EXPECT_EQ(view.year, 2005);
  EXPECT_EQ(view.month, 2);
  EXPECT_EQ(view.day, 26);
  EXPECT_EQ(view.weekday, 6);
  // Lunar 2005-02-06 (the new moon of 2005-03-10 began the second month).
  EXPECT_EQ(PlanCalendar().today.sixDay, 0);
  ClosePlanCalendar();
  EXPECT_FALSE(PlanCalendar().open);
}

// The local date by the C library, for a time zone given as a POSIX TZ
// string; the previous zone comes back at the end.
class LocalZone {
 public:
  explicit LocalZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~LocalZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  LocalZone(const LocalZone&) = delete;
  LocalZone& operator=(const LocalZone&) = delete;

  static std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
  }

 private:
  std::optional<std::string> old_;
};

bool SameDay(const Date& d, const std::tm& tm) {
  return d.year == tm.tm_year + 1900 && d.month == tm.tm_mon + 1 && d.day == tm.tm_mday;
}

// Zones 14 hours east and 12 hours west of UTC: at any hour at least one of
// them is on another date than UTC, so a calendar that took UTC would fail.
TEST_F(PlanCalendarTest, OpenWithoutTodayTakesTheLocalDate) {
  TempGameDir dir;
  platform::UseRealClock();
  for (const char* zone : {"EMK-14", "EMK+12"}) {
    const LocalZone zoneSet(zone);
    const std::tm before = LocalZone::Now();
    OpenPlanCalendar(nullptr, nullptr);
    const std::tm after = LocalZone::Now();
    ASSERT_TRUE(PlanCalendar().open) << zone;
    const Date& today = PlanCalendar().today.date;
    // Midnight may pass between the two readings: either date will do.
    const bool onBefore = SameDay(today, before);
    ASSERT_TRUE(onBefore || SameDay(today, after))
        << zone << ": " << today.year << "-" << today.month << "-" << today.day;
    std::tm local = onBefore ? before : after;
    EXPECT_EQ(today.weekday, local.tm_wday) << zone;
    // The view day: back to that week's Sunday, then 15 days more.
    local.tm_mday -= local.tm_wday + 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    std::mktime(&local);
    const Date& view = ViewDay().date;
    EXPECT_TRUE(SameDay(view, local)) << zone << ": " << view.year << "-" << view.month << "-" << view.day;
    EXPECT_EQ(view.weekday, 6) << zone;
    ClosePlanCalendar();
  }
}

// On the manual clock the platform's local time is the set one, to the millisecond.
TEST_F(PlanCalendarTest, OpenWithoutTodayReadsThePlatformsLocalTime) {
  TempGameDir dir;
  platform::UseManualClock(0, platform::CalendarTime{2031, 7, 2, 15, 9, 30, 5, 250});
  OpenPlanCalendar(nullptr, nullptr);
  platform::UseRealClock();
  const Date& today = PlanCalendar().today.date;
  const int want[] = {2031, 7, 2, 15, 9, 30, 5, 250};  // 2031-07-15 is a Tuesday
  const int got[] = {today.year, today.month,  today.weekday, today.day,
                     today.hour, today.minute, today.second,  today.millisecond};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], want[i]) << i;
  // Sunday 2031-07-13, then 15 days back: Saturday 2031-06-28.
  const Date& view = ViewDay().date;
  EXPECT_EQ(view.year, 2031);
  EXPECT_EQ(view.month, 6);
  EXPECT_EQ(view.day, 28);
}

}  // namespace
}  // namespace emaki
