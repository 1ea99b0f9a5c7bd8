// The lunisolar routines behind the plan calendar: the sun's and the moon's
// apparent longitude from short periodic series, the principal terms, the new
// moons, the lunar month and day with leap months, and the six-day names.
// Pure functions in double precision (on x86-64 every double operation is
// already rounded to 53 bits, so there is no precision mode to set).
//
// A Julian day here is local (Japan) time: integer values fall at midnight of
// the calendar's dates, so the series are evaluated 9 hours earlier.
#pragma once

#include "sim/calendar_date.h"

namespace emaki {

struct SolarTerm {
  double julianDay = 0;  // the moment the sun reached the longitude
  double longitude = 0;  // a multiple of 90 or 30 degrees
};

struct LunarDate {
  int year = 0;
  int leap = 0;         // 1 in a leap month
  int month = 0;        // 1 to 12
  int day = 0;          // 1 to 30
  int monthLength = 0;  // days from this month's new moon day to the next one's
  int sixDay = 0;       // 0 先勝, 1 友引, 2 先負, 3 仏滅, 4 大安, 5 赤口
};

double DateToJulianDay(const Date& date);
// Sets year, month, day and the time of day; the weekday is left alone.
void JulianDayToDate(double julianDay, Date* out);

// Degrees into 0 to 360 (a negative multiple of 360 gives 360).
double NormalizeAngle(double degrees);

// T is Julian centuries of 36525 days from 2451545.
double SunLongitude(double t);
double MoonLongitude(double t);

// True when the sun passes `angle` during the day of the Julian day.
bool SunCrossesAngle(double julianDay, double angle);

// The last moment at or before the Julian day when the sun's longitude was a
// multiple of 90 (quarter) or 30 (principal) degrees.
SolarTerm QuarterTermBefore(double julianDay);
SolarTerm PrincipalTermBefore(double julianDay);

// The new moon at or before the Julian day.
double NewMoonBefore(double julianDay);

LunarDate ToLunarDate(double julianDay);

inline int SixDayIndex(int lunarMonth, int lunarDay) { return (lunarMonth + lunarDay - 2) % 6; }

}  // namespace emaki
