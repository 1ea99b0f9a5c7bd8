#include "sim/calendar_date.h"

namespace emaki {

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int MonthLength(const Date& date) {
  static constexpr int kLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.month < 0 || date.month > 12) return 0;
  if (date.month == 2 && IsLeapYear(date.year)) return 29;
  return kLengths[date.month];
}

}  // namespace emaki
