// Calendar dates as the plan calendar keeps them: the eight 16-bit fields of
// a Win32 SYSTEMTIME, treated as signed, with the day arithmetic the
// calendar and the event scheduler use.
#pragma once

#include <cstdint>

namespace emaki {

struct Date {
  int16_t year = 0;
  int16_t month = 0;    // 1 to 12
  int16_t weekday = 0;  // 0 Sunday to 6 Saturday
  int16_t day = 0;
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t millisecond = 0;
};

bool IsLeapYear(int year);

// Days of the date's month; month 0 gives 0. Months outside 0 to 12 also
// give 0 rather than reading past the table.
int MonthLength(const Date& date);
int MonthLength(int year, int month);

// Days from 0001-01-01 (day 1), in 64 bits so no field values overflow it.
int64_t DayNumber(const Date& date);
// 0 Sunday to 6 Saturday.
int WeekdayOf(const Date& date);

// Month into 1 to 12, then the time fields carried into the day, the day
// into its month; years before 1 and after 9999 become the first and the
// last moment of the calendar; the weekday set from the day number.
void NormalizeDate(Date* date);

// Moves the day and the weekday by n days, carrying across months and
// years; nothing is clamped.
void AddDays(Date* date, int n);

// Milliseconds since midnight.
int64_t TimeOfDayMs(const Date& date);

}  // namespace emaki
