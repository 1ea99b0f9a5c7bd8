// Date arithmetic of the plan calendar, checked against the proleptic
// Gregorian calendar of the C++ library.
#include <gtest/gtest.h>

#include <chrono>

#include "sim/calendar_date.h"

namespace emaki {
namespace {

// Builds dates from plain numbers, passes them through the calendar's day-number, month-length,
// normalising and day-adding functions, and compares the results with std::chrono. D does not set
// the weekday, so an expected date carries none of its own, and ExpectDate takes it from the
// library instead. The normalising and adding tests change a copy of each table input in place and
// hand it to ExpectDate with a reason text.
Date D(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  Date r;
  r.year = static_cast<int16_t>(y);
  r.month = static_cast<int16_t>(m);
  r.day = static_cast<int16_t>(d);
  r.hour = static_cast<int16_t>(h);
  r.minute = static_cast<int16_t>(mi);
  r.second = static_cast<int16_t>(s);
  r.millisecond = static_cast<int16_t>(ms);
  return r;
}

// Day 1 is 0001-01-01; the library counts from 1970-01-01, day 719163.
int64_t LibraryDayNumber(int y, int m, int d) {
  using namespace std::chrono;
  // sys_days holds whole days, so count() carries no time of day. 2005-03-15 is 12857 days after
  // 1970-01-01, and 12857 + 719163 = 732020, the literal the first test expects.
  const sys_days date = year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)};
  return date.time_since_epoch().count() + 719163;
}

// Counts from Sunday = 0 to Saturday = 6. The month must be 1 to 12, since the library leaves the
// conversion to sys_days unspecified otherwise.
int LibraryWeekday(int y, int m, int d) {
  using namespace std::chrono;
  const sys_days date = year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)};
  return static_cast<int>(weekday{date}.c_encoding());
}

void ExpectDate(const Date& got, const Date& want, const char* why) {
  EXPECT_EQ(got.year, want.year) << why;
  EXPECT_EQ(got.month, want.month) << why;
  EXPECT_EQ(got.day, want.day) << why;
  EXPECT_EQ(got.hour, want.hour) << why;
  EXPECT_EQ(got.minute, want.minute) << why;
  EXPECT_EQ(got.second, want.second) << why;
  EXPECT_EQ(got.millisecond, want.millisecond) << why;
  // The weekday is worked out from the wanted date and not from got, so a wrong day cannot bring
  // its own matching weekday along.
  EXPECT_EQ(got.weekday, LibraryWeekday(want.year, want.month, want.day)) << why;
}

TEST(CalendarDate, DayNumberAndWeekday) {
  EXPECT_EQ(DayNumber(D(2005, 3, 15)), 732020);
  EXPECT_EQ(WeekdayOf(D(2005, 3, 15)), 2);  // Tuesday
  EXPECT_EQ(DayNumber(D(1, 1, 1)), 1);
  // 1600 and 2000 divide by 400 and have a 29 February; 1900 and 2100 do not, so their 1 March
  // follows the 28th. The first and last samples are the ends of the range that NormalizeDate
  // clamps to.
  const Date samples[] = {D(1, 1, 1),      D(1600, 2, 29), D(1900, 3, 1), D(2000, 2, 29),
                          D(2004, 12, 31), D(2005, 3, 31), D(2100, 3, 1), D(9999, 12, 31)};
  for (const Date& d : samples) {
    EXPECT_EQ(DayNumber(d), LibraryDayNumber(d.year, d.month, d.day)) << d.year << "-" << d.month << "-" << d.day;
    EXPECT_EQ(WeekdayOf(d), LibraryWeekday(d.year, d.month, d.day)) << d.year << "-" << d.month << "-" << d.day;
  }
}

TEST(CalendarDate, MonthLengths) {
  EXPECT_EQ(MonthLength(D(2005, 2, 1)), 28);
  EXPECT_EQ(MonthLength(D(2004, 2, 1)), 29);
  EXPECT_EQ(MonthLength(D(1900, 2, 1)), 28);
  EXPECT_EQ(MonthLength(D(2000, 2, 1)), 29);
  // A month outside 1 to 12 has length 0.
  EXPECT_EQ(MonthLength(D(2005, 0, 1)), 0);
  EXPECT_EQ(MonthLength(D(2005, 13, 1)), 0);
}

TEST(CalendarDate, NormalizeCarriesAndClamps) {
  struct Case {
    Date in;
    Date want;
    const char* why;
  };
  // January 400 of 2005 is 400 - 365 = 35 days into 2006, which is 4 February. Day 0 is the last
  // day of the month before, so January -30 lies 30 days before 31 December.
  const Case cases[] = {
      {D(2005, 2, 29), D(2005, 3, 1), "no leap day in 2005"},
      {D(2004, 2, 29), D(2004, 2, 29), "a leap day stays"},
      {D(2005, 13, 1), D(2006, 1, 1), "month 13 is January of the next year"},
      {D(2005, 0, 10), D(2004, 12, 10), "month 0 is December of the year before"},
      {D(2005, 3, 1, -1), D(2005, 2, 28, 23), "hour -1 borrows a day"},
      {D(2005, 3, 1, 0, 0, 0, -1), D(2005, 2, 28, 23, 59, 59, 999), "a millisecond borrows through every field"},
      {D(2005, 12, 31, 24), D(2006, 1, 1), "hour 24 is the next day"},
      {D(2005, 1, 400), D(2006, 2, 4), "days carry across the year"},
      {D(2005, 3, 0), D(2005, 2, 28), "day 0 is the last of the month before"},
      {D(2005, 1, -30), D(2004, 12, 1), "a negative day borrows months"},
      {D(2005, 3, 15, 0, 1500), D(2005, 3, 16, 1), "1500 minutes"},
      {D(10000, 1, 1), D(9999, 12, 31, 23, 59, 59, 999), "past the calendar's end"},
      {D(9999, 12, 31, 24), D(9999, 12, 31, 23, 59, 59, 999), "carried past the end"},
      {D(0, 6, 1), D(1, 1, 1), "before the calendar's start"},
      {D(1, 1, 1, -1), D(1, 1, 1), "borrowed before the start"},
  };
  for (const Case& c : cases) {
    Date d = c.in;
    NormalizeDate(&d);
    ExpectDate(d, c.want, c.why);
  }
}

TEST(CalendarDate, AddDaysMovesTheWeekdayWithTheDay) {
  struct Case {
    Date from;
    int n;
    Date want;
  };
  const Case cases[] = {
      {D(2005, 3, 31), 1, D(2005, 4, 1)},    {D(2005, 1, 1), -1, D(2004, 12, 31)},
      {D(2005, 3, 1), -1, D(2005, 2, 28)},   {D(2004, 3, 1), -1, D(2004, 2, 29)},
      {D(2005, 12, 31), 1, D(2006, 1, 1)},   {D(2005, 3, 15), -15, D(2005, 2, 28)},
      {D(2005, 3, 15), 365, D(2006, 3, 15)}, {D(2005, 3, 15), -7, D(2005, 3, 8)},
  };
  for (const Case& c : cases) {
    Date d = c.from;
    // AddDays has to start from a correct weekday, which D leaves unset.
    d.weekday = static_cast<int16_t>(LibraryWeekday(d.year, d.month, d.day));
    AddDays(&d, c.n);
    ExpectDate(d, c.want, "AddDays");
  }
}

}  // namespace
}  // namespace emaki
