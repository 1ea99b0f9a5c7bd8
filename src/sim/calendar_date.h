// Calendar dates as the plan calendar keeps them: the eight 16-bit fields of
// a Win32 SYSTEMTIME, treated as signed.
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

}  // namespace emaki
