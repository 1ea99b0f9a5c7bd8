/*
 * Does day arithmetic on calendar dates, including dates whose fields have run out of range. Month
 * walks run in 64-bit locals, so the 16-bit fields cannot overflow halfway. NormalizeDate carries
 * from milliseconds up to days, walks month by month until the day fits, and takes the weekday
 * from the day number. AddDays uses the same month steps but shifts the stored weekday, so it
 * needs a correct one to start from.
 */
#include "sim/calendar_date.h"

#include <algorithm>

namespace emaki {
namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Rounds down where plain division rounds toward zero: -1 by 60 gives -1, not 0. Carry then turns
// minute -1 into 59 and takes one hour away.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Moves `low` into 0 to base - 1, carrying whole units into `high`.
void Carry(int64_t* low, int64_t* high, int64_t base) {
  const int64_t units = FloorDiv(*low, base);
  *low -= units * base;
  *high += units;
}

void StepMonthBack(int64_t* year, int64_t* month) {
  if (--*month < 1) {
    *month = 12;
    --*year;
  }
}

void StepMonthOn(int64_t* year, int64_t* month) {
  if (++*month > 12) {
    *month = 1;
    ++*year;
  }
}

int LengthOf(int64_t year, int64_t month) {
  // The clamp keeps the narrowing to int in range; a month outside 1 to 12 has length 0.
  return MonthLength(static_cast<int>(std::clamp<int64_t>(year, -40000, 40000)), static_cast<int>(month));
}

Date MakeDate(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  Date d;
  d.year = static_cast<int16_t>(year);
  d.month = static_cast<int16_t>(month);
  d.day = static_cast<int16_t>(day);
  d.hour = static_cast<int16_t>(hour);
  d.minute = static_cast<int16_t>(minute);
  d.second = static_cast<int16_t>(second);
  d.millisecond = static_cast<int16_t>(millisecond);
  return d;
}

}  // namespace

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int MonthLength(int year, int month) {
  static constexpr int kLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kLengths[month];
}

int MonthLength(const Date& date) { return MonthLength(date.year, date.month); }

int64_t DayNumber(const Date& date) {
  // Whole years before this one with their leap days, then whole months, then the day. 2005-03-15
  // gives 731946 + 59 + 15 = 732020, and 732020 % 7 = 2, a Tuesday.
  const int64_t y = int64_t{date.year} - 1;
  int64_t days = 365 * y + y / 4 - y / 100 + y / 400;
  const int lastMonth = std::min<int>(date.month - 1, 12);
  for (int m = 1; m <= lastMonth; ++m) days += MonthLength(date.year, m);
  return days + date.day;
}

int WeekdayOf(const Date& date) {
  const int64_t w = DayNumber(date) % 7;
  return static_cast<int>(w < 0 ? w + 7 : w);
}

void NormalizeDate(Date* date) {
  int64_t year = date->year;
  int64_t month = int64_t{date->month} - 1;
  // Months count from 0 for the carry: month 13 becomes 12, then month 0 of the next year, and
  // ends as 1.
  Carry(&month, &year, 12);
  ++month;
  int64_t millisecond = date->millisecond, second = date->second, minute = date->minute;
  int64_t hour = date->hour, day = date->day;
  Carry(&millisecond, &second, 1000);
  Carry(&second, &minute, 60);
  Carry(&minute, &hour, 60);
  Carry(&hour, &day, 24);
  // At most some 34000 days of carry from 16-bit fields: a short walk. The
  // walk stops once the year has left the calendar, which clamps below.
  while (day < 1 && year >= kFirstYear) {
    StepMonthBack(&year, &month);
    day += LengthOf(year, month);
  }
  while (day > LengthOf(year, month) && year <= kLastYear) {
    day -= LengthOf(year, month);
    StepMonthOn(&year, &month);
  }
  Date d;
  // The year is judged after both walks, so day 0 of January 10000 becomes 9999-12-31 with its
  // time kept, not the clamped last moment.
  if (year < kFirstYear) {
    d = MakeDate(1, 1, 1, 0, 0, 0, 0);
  } else if (year > kLastYear) {
    d = MakeDate(9999, 12, 31, 23, 59, 59, 999);
  } else {
    day = std::min<int64_t>(day, LengthOf(year, month));
    d = MakeDate(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                 static_cast<int>(minute), static_cast<int>(second), static_cast<int>(millisecond));
  }
  d.weekday = static_cast<int16_t>(WeekdayOf(d));
  *date = d;
}

void AddDays(Date* date, int n) {
  // A negative n becomes a forward shift: -1 gives 6, and Sunday 0 turns into Saturday 6.
  const int shift = n >= 0 ? n % 7 : 7 - (-(n % 7));
  date->weekday = static_cast<int16_t>((date->weekday + shift) % 7);
  int64_t year = date->year, month = date->month;
  int64_t day = int64_t{date->day} + n;
  while (day <= 0) {
    StepMonthBack(&year, &month);
    day += LengthOf(year, month);
  }
  // A month outside the table has no length; it stays where it is.
  while (LengthOf(year, month) > 0 && day > LengthOf(year, month)) {
    day -= LengthOf(year, month);
    StepMonthOn(&year, &month);
  }
  date->year = static_cast<int16_t>(year);
  date->month = static_cast<int16_t>(month);
  date->day = static_cast<int16_t>(day);
}

int64_t TimeOfDayMs(const Date& date) {
  return ((int64_t{date.hour} * 60 + date.minute) * 60 + date.second) * 1000 + date.millisecond;
}

}  // namespace emaki
