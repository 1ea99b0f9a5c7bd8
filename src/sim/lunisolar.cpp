/*
 * Turns local dates into day numbers and back, and finds from cosine series when the sun or moon
 * stood at a given angle. SunLongitude and MoonLongitude feed TermBefore and NewMoonBefore, which
 * measure the angle still to go, turn it into days and step until a step is a second or less.
 * ToLunarDate builds on both: it lines up the new moons around the last quarter term, numbers the
 * months from that term and looks the day up among them. Nothing is kept between calls.
 */
#include "sim/lunisolar.h"

#include <cmath>
#include <cstdlib>

namespace emaki {
namespace {

constexpr double kPerCentury = 2.7378507871321012e-05;  // 1 / 36525
constexpr double kOneSecond = 1.0 / 86400;
constexpr double kRadians = 3.14159265358979323846 / 180;

// One wave of a series: height a in degrees, speed b in degrees a century, angle c at t = 0.
struct Term {
  double a, b, c;
};

// Ordered from small to large, so the tiny terms add up before a big one can round them away. The
// sun's largest wave is added in SunLongitude, since its height changes with t.
constexpr Term kSunTerms[] = {
    {0.0004, 31557, 161},  {0.0004, 29930, 48}, {0.0005, 2281, 221}, {0.0005, 155, 118},     {0.0006, 33718, 316},
    {0.0007, 9038, 64},    {0.0007, 3035, 110}, {0.0007, 65929, 45}, {0.0013, 22519, 352},   {0.0015, 45038, 254},
    {0.0018, 445267, 208}, {0.0018, 19, 159},   {0.002, 32964, 158}, {0.02, 71998.1, 265.1},
};

constexpr Term kMoonTerms[] = {
    {0.0003, 2322131, 191},       {0.0003, 4067, 70},          {0.0003, 549197, 220},      {0.0003, 1808933, 58},
    {0.0003, 349472, 337},        {0.0003, 381404, 354},       {0.0003, 958465, 340},      {0.0004, 12006, 187},
    {0.0004, 39871, 223},         {0.0005, 509131, 242},       {0.0005, 1745069, 24},      {0.0005, 1908795, 90},
    {0.0006, 2258267, 156},       {0.0006, 111869, 38},        {0.0007, 27864, 127},       {0.0007, 485333, 186},
    {0.0007, 405201, 50},         {0.0007, 790672, 114},       {0.0008, 1403732, 98},      {0.0009, 858602, 129},
    {0.0011, 1920802, 186},       {0.0012, 1267871, 249},      {0.0016, 1856938, 152},     {0.0018, 401329, 274},
    {0.0021, 341337, 16},         {0.0021, 71998, 85},         {0.0021, 990397, 357},      {0.0022, 818536, 151},
    {0.0023, 922466, 163},        {0.0024, 99863, 122},        {0.0026, 1379739, 17},      {0.0027, 918399, 182},
    {0.0028, 1934, 145},          {0.0037, 541062, 259},       {0.0038, 1781068, 21},      {0.004, 133, 29},
    {0.004, 1844932, 56},         {0.004, 1331734, 283},       {0.005, 481266, 205},       {0.0052, 31932, 107},
    {0.0068, 926533, 323},        {0.0079, 449334, 188},       {0.0085, 826671, 111},      {0.01, 1431597, 315},
    {0.0107, 1303870, 246},       {0.011, 489205, 142},        {0.0125, 1443603, 52},      {0.0154, 75870, 41},
    {0.0304, 513197.9, 222.5},    {0.0347, 445267.1, 27.9},    {0.0409, 441199.8, 47.4},   {0.0458, 854535.2, 148.2},
    {0.0533, 1367733.1, 280.7},   {0.0571, 377336.3, 13.2},    {0.0588, 63863.5, 124.2},   {0.1144, 966404, 276.5},
    {0.1851, 35999.05, 87.53},    {0.2136, 954397.74, 179.93}, {0.6583, 890534.22, 145.7}, {1.274, 413335.35, 10.74},
    {6.2888, 477198.868, 44.963},
};

double Cosine(double degrees) { return std::cos(NormalizeAngle(degrees) * kRadians); }

template <size_t N>
double SeriesSum(const Term (&terms)[N], double t) {
  double sum = 0;
  for (const Term& term : terms) sum += term.a * Cosine(term.b * t + term.c);
  return sum;
}

// The iterations keep the whole day number apart from its fraction, which
// already holds the 9-hour shift.
double Centuries(double i, double f) { return (f + 0.5) * kPerCentury + (i - 2451545) * kPerCentury; }

// One correction step of the iterations: moves (i, f) back by x days.
// Returns the size of the step.
double StepBack(double x, double* i, double* f) {
  // A step of 2.3 from i = 100, f = 0.1 gives i = 98, f = -0.2, and the borrow turns that into i =
  // 97, f = 0.8. A negative x moves forward and may leave f at 1 or more, which is harmless to the
  // sum.
  double d1 = std::trunc(x);
  double d2 = x - d1;
  *i -= d1;
  *f -= d2;
  if (*f < 0) {
    *f += 1;
    *i -= 1;
  }
  return d1 + d2;
}

SolarTerm TermBefore(double julianDay, double step) {
  double i = std::trunc(julianDay);
  double f = julianDay - i - 0.375;
  double target = step * std::trunc(SunLongitude(Centuries(i, f)) / step);
  double moved;
  int passes = 0;  // converges in a few passes; the cap only guards odd input
  do {
    double delta = SunLongitude(Centuries(i, f)) - target;
    // Across the 0 point the difference is off by a full turn: 359.9 against a target of 0 means
    // -0.1, a small move forward.
    if (delta > 180) {
      delta -= 360;
    } else if (delta < -180) {
      delta += 360;
    }
    moved = StepBack(delta * 1.0144444444444445, &i, &f);
  } while (std::fabs(moved) > kOneSecond && ++passes < 100);
  return {i + f + 0.375, target};
}

// Cuts a moment to its local day, since months start with the day of the new moon, whatever the
// hour.
int Day(double julianDay) { return static_cast<int>(std::trunc(julianDay)); }

}  // namespace

double DateToJulianDay(const Date& date) {
  int y = date.year;
  int m = date.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year. 2000-01-01 becomes year 1999, month 13: 730134 + 4 - 19 + 336 +
  // 1721088 + 1 = 2451544.
  if (m < 3) {
    y -= 1;
    m += 12;
  }
  double days = std::trunc(365.25 * y) + std::trunc(0.0025 * y) - std::trunc(0.01 * y) + std::trunc(30.59 * (m - 2)) +
                1721088 + date.day;
  return days + date.hour * 0.041666666666666664 + date.minute * 0.0006944444444444445 +
         date.second * 1.1574074074074073e-05 + date.millisecond * 1.1574074074074074e-08;
}

// Peels off centuries (b), years (c) and months counted from March as 1 (d). 2451544 gives b = 68,
// c = 99 and d = 11; e = 1 then carries January into the next year, 2000.
void JulianDayToDate(double julianDay, Date* out) {
  double a = std::trunc(julianDay + 68570);
  double b = std::trunc(a * 2.7379070069885075e-05);
  a = a - std::trunc(b * 36524.25 + 0.75);
  double c = std::trunc((a + 1) * 0.002737907006988508);
  a = a - std::trunc(c * 365.25) + 31;
  double d = std::trunc(a * 0.032690421706440015);
  double e = std::trunc(d * 0.09090909090909091);
  int day = static_cast<int>(a - std::trunc(d * 30.59));
  int month = static_cast<int>(d - 12 * e + 2);
  int year = static_cast<int>(100 * (b - 49) + c + e);
  if (month == 2 && day > 28) day = IsLeapYear(year) ? 29 : 28;

  double ms = (julianDay - std::trunc(julianDay)) * 86400000;
  double hour = std::trunc(ms * 2.7777777777777776e-07);
  ms -= hour * 3600000;
  double minute = std::trunc(ms * 1.6666666666666667e-05);
  ms -= minute * 60000;
  double second = std::trunc(ms * 0.001);
  ms -= second * 1000;

  out->year = static_cast<int16_t>(year);
  out->month = static_cast<int16_t>(month);
  out->day = static_cast<int16_t>(day);
  out->hour = static_cast<int16_t>(hour);
  out->minute = static_cast<int16_t>(minute);
  out->second = static_cast<int16_t>(second);
  out->millisecond = static_cast<int16_t>(std::trunc(ms));
}

double NormalizeAngle(double degrees) {
  if (degrees >= 0) return degrees - 360 * std::trunc(degrees / 360);
  double y = -degrees;
  return 360 - (y - 360 * std::trunc(y / 360));
}

double SunLongitude(double t) {
  double sum = SeriesSum(kSunTerms, t);
  sum += (1.9147 - 0.0048 * t) * Cosine(35999.05 * t + 267.52);
  return NormalizeAngle(sum + NormalizeAngle(NormalizeAngle(36000.7695 * t) + 280.4659));
}

double MoonLongitude(double t) {
  double sum = SeriesSum(kMoonTerms, t);
  return NormalizeAngle(sum + NormalizeAngle(NormalizeAngle(481267.8809 * t) + 218.3162));
}

bool SunCrossesAngle(double julianDay, double angle) {
  double day = std::trunc(julianDay);
  // The added constant is 0.125 / 36525: the half day of Centuries less the 9 hours.
  double start = SunLongitude((day - 2451545) * kPerCentury + 3.4223134839151265e-06);
  double end = SunLongitude((day + 1 - 2451545) * kPerCentury + 3.4223134839151265e-06);
  double a = NormalizeAngle(angle);
  // The start counts and the end does not, so an angle met exactly at midnight belongs to the day
  // that begins there.
  if (start > end) return a >= start || a < end;  // passed 360 during the day
  return a >= start && a < end;
}

SolarTerm QuarterTermBefore(double julianDay) { return TermBefore(julianDay, 90); }

SolarTerm PrincipalTermBefore(double julianDay) { return TermBefore(julianDay, 30); }

// Steps back by the moon's lead over the sun times 29.53 / 360 days: a lead of 90 degrees means
// about 7.4 days.
double NewMoonBefore(double julianDay) {
  double i = std::trunc(julianDay);
  double f = julianDay - i - 0.375;
  double moved;
  for (int k = 1;; ++k) {
    double sun = SunLongitude(Centuries(i, f));
    double moon = MoonLongitude(Centuries(i, f));
    double delta = moon - sun;
    // The first pass turns a negative lead into a positive one, so the search heads for the new
    // moon before the day and not the one after it.
    if (k == 1 && delta < 0) {
      delta = NormalizeAngle(delta);
    } else if (sun >= 0 && sun <= 20 && moon >= 300) {
      delta = 360 - NormalizeAngle(delta);
    } else if (std::fabs(delta) > 40) {
      delta = NormalizeAngle(delta);
    }
    moved = StepBack(delta * 0.08202941388888889, &i, &f);
    if (std::fabs(moved) <= kOneSecond) break;
    if (k == 15) {
      // No convergence: start again 26 days earlier.
      i = std::trunc(julianDay - 26);
      f = 0;
    } else if (k > 30) {
      i = std::trunc(julianDay);
      f = 0;
      break;
    }
  }
  return i + f + 0.375;
}

LunarDate ToLunarDate(double julianDay) {
  int today = Day(julianDay);

  SolarTerm terms[4];
  terms[0] = QuarterTermBefore(julianDay);
  // 32 days reach past the next principal term, about 30 days on, but not as far as the one after
  // it.
  for (int k = 1; k < 4; ++k) terms[k] = PrincipalTermBefore(terms[k - 1].julianDay + 32);

  double moons[6];
  // The next new moon after `previous`: 30 days on, or 35 when that finds
  // the same one again.
  auto next_moon = [](double previous) {
    double moon = NewMoonBefore(previous + 30);
    if (std::abs(Day(previous) - Day(moon)) <= 26) moon = NewMoonBefore(previous + 35);
    return moon;
  };
  moons[0] = NewMoonBefore(terms[0].julianDay);
  for (int k = 1; k < 5; ++k) moons[k] = next_moon(moons[k - 1]);

  int quarter_day = Day(terms[0].julianDay);
  // Month 0 must be the one that holds the quarter term, judged by whole days. The row moves by
  // one when the term's day is on or after moons[1], or before moons[0].
  if (Day(moons[1]) <= quarter_day) {
    for (int k = 0; k < 4; ++k) moons[k] = moons[k + 1];
    moons[4] = NewMoonBefore(moons[3] + 35);
  } else if (Day(moons[0]) > quarter_day) {
    for (int k = 4; k > 0; --k) moons[k] = moons[k - 1];
    moons[0] = NewMoonBefore(moons[0] - 27);
  }
  // The start of a sixth month, for the length of the fifth.
  moons[5] = next_moon(moons[4]);

  // If the fifth new moon comes no later than the fourth term, the four months before it hold only
  // three terms, so one of them is a leap month.
  bool leap_possible = Day(moons[4]) <= Day(terms[3].julianDay);

  struct Month {
    int number, leap, start;
  } months[6];
  // Longitude 0 gives month 2, 90 gives 5, 180 gives 8 and 270 gives 11.
  int first = 2 + static_cast<int>(std::trunc(terms[0].longitude / 30));
  if (first > 12) first -= 12;
  months[0] = {first, 0, Day(moons[0])};
  for (int k = 1; k < 5; ++k) {
    int term_day = Day(terms[k - 1].julianDay);
    // Month k - 1 was numbered in the pass before and is corrected here, before month k builds on
    // it: in 2, 3, 4 a third month without a term turns from 4 into leap 3, and the next becomes
    // 4. Month 0 holds the quarter term and has no month before it, hence k != 1.
    if (leap_possible && k != 1 && !(Day(moons[k - 1]) < term_day && term_day < Day(moons[k]))) {
      // No principal term inside month k - 1: it repeats the month before.
      months[k - 1] = {months[k - 2].number, 1, Day(moons[k - 1])};
      leap_possible = false;
    }
    int number = months[k - 1].number + 1;
    if (number == 13) number = 1;
    months[k] = {number, 0, Day(moons[k])};
  }
  // Gives months[k + 1] a start when k is 4.
  months[5] = {0, 0, Day(moons[5])};

  int k = 4;
  for (int j = 0; j < 5; ++j) {
    if (today < months[j].start) {
      k = j - 1;
      break;
    }
    if (today == months[j].start) {
      k = j;
      break;
    }
  }
  if (k < 0) k = 0;  // the first month starts on or before the day; kept safe all the same

  LunarDate lunar;
  lunar.leap = months[k].leap;
  lunar.month = months[k].number;
  lunar.day = today - months[k].start + 1;
  lunar.monthLength = months[k + 1].start - months[k].start;
  Date date;
  JulianDayToDate(julianDay, &date);
  lunar.year = date.year;
  // A January day in lunar month 12 still belongs to the lunar year of the calendar year before.
  if (lunar.month >= 10 && date.month < lunar.month) lunar.year -= 1;
  lunar.sixDay = SixDayIndex(lunar.month, lunar.day);
  return lunar;
}

}  // namespace emaki
