/*
 * Checks the calendar arithmetic from day numbers up to lunar dates. Day and Jd turn a civil date
 * into a day number whose whole part is the local day and whose fraction is the time, so
 * truncating a computed moment gives a value that can be compared exactly with Jd. The sun and
 * moon series, the searches for solar terms and new moons, and the lunar dates are held against
 * known days in Japan. Sweeps over long spans then look for missed or doubled days between those
 * known dates.
 */
#include "sim/lunisolar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace emaki {
namespace {

// Minute, second and millisecond stay as a default Date has them; the tests that need them set
// them afterwards.
Date Day(int year, int month, int day, int hour = 0) {
  Date date;
  date.year = static_cast<int16_t>(year);
  date.month = static_cast<int16_t>(month);
  date.day = static_cast<int16_t>(day);
  date.hour = static_cast<int16_t>(hour);
  return date;
}

// Local midnight as a whole number, so adding 14 moves 14 days on and equality means the same day.
double Jd(int year, int month, int day) { return DateToJulianDay(Day(year, month, day)); }

// The result can be 360 itself: -360 gives 360, while 360 gives 0. Other negative angles count
// back from 360, so -725 leaves 5 and gives 355. Code that compares angles near 0 has to allow for
// both ends.
TEST(Lunisolar, NormalizesAngles) {
  struct Case {
    double in, out;
  } cases[] = {{-30, 330}, {-360, 360}, {725, 5}, {0, 0}, {359.5, 359.5}, {360, 0}, {-725, 355}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NormalizeAngle(c.in), c.out) << c.in;
}

TEST(Lunisolar, JulianDaysFallOnLocalMidnight) {
  // Integer values at midnight: the astronomical Julian date at 0h less 0.5.
  struct Case {
    Date date;
    double jd;
  } cases[] = {
      {Day(2000, 1, 1), 2451544},   {Day(2000, 1, 1, 12), 2451544.5}, {Day(1970, 1, 1), 2440587},
      {Day(1858, 11, 17), 2400000}, {Day(2000, 3, 1), 2451604},       {Day(1582, 10, 15), 2299160},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DateToJulianDay(c.date), c.jd) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
  Date time = Day(2005, 3, 15, 18);
  time.minute = 30;
  time.second = 45;
  time.millisecond = 500;
  // 18:30:45.5 is 66645.5 seconds, or about 0.77136 of a day. Doubles of this size lie about
  // 4.7e-10 apart, so the tolerance is only some two steps wide.
  EXPECT_NEAR(DateToJulianDay(time) - std::trunc(DateToJulianDay(time)), (18 * 3600 + 30 * 60 + 45.5) / 86400, 1e-9);
}

TEST(Lunisolar, JulianDaysTurnBackIntoDates) {
  Date out;
  JulianDayToDate(2451544, &out);
  EXPECT_EQ(out.year, 2000);
  EXPECT_EQ(out.month, 1);
  EXPECT_EQ(out.day, 1);
  EXPECT_EQ(out.hour, 0);

  // Every day of four centuries, across leap days and century years.
  Date date = Day(1900, 1, 1);
  // 400 Gregorian years are 146097 days. The expected date is stepped on separately with
  // MonthLength, so an error in JulianDayToDate cannot carry over into it. Of the century years
  // passed, 2000 is a leap year and 2100 and 2200 are not.
  for (double jd = Jd(1900, 1, 1); jd < Jd(2300, 1, 1); ++jd) {
    JulianDayToDate(jd, &out);
    ASSERT_EQ(out.year, date.year) << jd;
    ASSERT_EQ(out.month, date.month) << jd;
    ASSERT_EQ(out.day, date.day) << jd;
    if (++date.day > MonthLength(date)) {
      date.day = 1;
      if (++date.month > 12) {
        date.month = 1;
        ++date.year;
      }
    }
  }
  // 0.75 is exact in binary, so the hour cannot round down to 17:59.
  JulianDayToDate(Jd(2005, 3, 15) + 0.75, &out);
  EXPECT_EQ(out.hour, 18);
  EXPECT_EQ(out.minute, 0);
}

// The series take T from the local day moved back 9 hours and on half a day.
double Centuries(double julianDay) { return (julianDay + 0.125 - 2451545) / 36525; }

// T = 0 corresponds to day number 2451544.875 in Centuries: 21:00 on 1 January in Japan, which is
// noon in universal time.
TEST(Lunisolar, TheSunsLongitudeAtTheEpoch) {
  // Apparent longitude at 2000-01-01 12:00 TT: 280.46 mean, less 0.08 for the
  // equation of centre and 0.01 for aberration and nutation.
  EXPECT_NEAR(SunLongitude(0), 280.37, 0.02);
}

// The values fit (month + day - 2) mod 6: 12 + 30 - 2 = 40 leaves 4, and 7 + 1 - 2 = 6 wraps to 0.
TEST(Lunisolar, SixDayIndexFollowsMonthAndDay) {
  EXPECT_EQ(SixDayIndex(1, 1), 0);    // 先勝
  EXPECT_EQ(SixDayIndex(12, 30), 4);  // 大安
  EXPECT_EQ(SixDayIndex(1, 2), 1);    // 友引
  EXPECT_EQ(SixDayIndex(2, 1), 1);    // each month starts one name later
  EXPECT_EQ(SixDayIndex(7, 1), 0);
}

// Equinox days in Japan (JST), taken where the moment lies well away from
// midnight so that the short series cannot tip the day.
struct Equinox {
  int year, month, day;
};
constexpr Equinox kMarchEquinoxes[] = {
    {2000, 3, 20}, {2001, 3, 20}, {2004, 3, 20}, {2005, 3, 20}, {2006, 3, 21}, {2007, 3, 21},
    {2009, 3, 20}, {2010, 3, 21}, {2012, 3, 20}, {2013, 3, 20}, {2014, 3, 21}, {2015, 3, 21},
    {2016, 3, 20}, {2017, 3, 20}, {2018, 3, 21}, {2020, 3, 20}, {2021, 3, 20}, {2024, 3, 20},
};
constexpr Equinox kSeptemberEquinoxes[] = {
    {2000, 9, 23}, {2005, 9, 23}, {2010, 9, 23}, {2014, 9, 23}, {2015, 9, 23}, {2017, 9, 23},
    {2018, 9, 23}, {2019, 9, 23}, {2020, 9, 22}, {2021, 9, 23}, {2023, 9, 23}, {2024, 9, 22},
};

TEST(Lunisolar, TheSunCrossesTheEquinoxOnExactlyOneDay) {
  for (const Equinox& e : kMarchEquinoxes) {
    int crossings = 0;
    for (int day = 18; day <= 24; ++day) {
      // The argument is the day's midnight, and the answer covers that whole local day.
      bool crosses = SunCrossesAngle(Jd(e.year, 3, day), 0);
      crossings += crosses;
      EXPECT_EQ(crosses, day == e.day) << e.year << "-03-" << day;
    }
    EXPECT_EQ(crossings, 1) << e.year;
    EXPECT_TRUE(SunCrossesAngle(Jd(e.year, 3, e.day), 360)) << e.year;  // the angle is normalised
  }
  for (const Equinox& e : kSeptemberEquinoxes) {
    for (int day = 20; day <= 26; ++day) {
      EXPECT_EQ(SunCrossesAngle(Jd(e.year, 9, day), 180), day == e.day) << e.year << "-09-" << day;
    }
  }
  // Over every year of a long span the window holds exactly one crossing.
  for (int year = 1900; year <= 2100; ++year) {
    int march = 0, september = 0;
    // A sum of 1 rules out both a crossing lost between two days and one claimed by both, which
    // matters when the moment lies close to midnight.
    for (int day = 18; day <= 24; ++day) march += SunCrossesAngle(Jd(year, 3, day), 0);
    for (int day = 20; day <= 26; ++day) september += SunCrossesAngle(Jd(year, 9, day), 180);
    EXPECT_EQ(march, 1) << year;
    EXPECT_EQ(september, 1) << year;
  }
}

TEST(Lunisolar, TermsBeforeADayFindTheEquinoxes) {
  for (const Equinox& e : kMarchEquinoxes) {
    // The start must lie before the next term of its kind. The sun reaches 30 degrees around 20
    // April and 270 around 21 December, so 15 April, 1 April and 1 December all still look back to
    // an equinox.
    SolarTerm quarter = QuarterTermBefore(Jd(e.year, 4, 15));
    EXPECT_EQ(std::trunc(quarter.julianDay), Jd(e.year, 3, e.day)) << e.year;
    EXPECT_EQ(quarter.longitude, 0) << e.year;
    SolarTerm principal = PrincipalTermBefore(Jd(e.year, 4, 1));
    EXPECT_EQ(std::trunc(principal.julianDay), Jd(e.year, 3, e.day)) << e.year;
    EXPECT_EQ(principal.longitude, 0) << e.year;
    // Feeds the moment found back into the series. Adding 180 keeps a longitude such as 359.9995
    // from looking far from 0. The sun moves about 1 degree a day, so 1e-3 is roughly a minute and
    // a half.
    EXPECT_NEAR(NormalizeAngle(SunLongitude(Centuries(quarter.julianDay)) + 180), 180, 1e-3) << e.year;
  }
  for (const Equinox& e : kSeptemberEquinoxes) {
    SolarTerm quarter = QuarterTermBefore(Jd(e.year, 12, 1));
    EXPECT_EQ(std::trunc(quarter.julianDay), Jd(e.year, 9, e.day)) << e.year;
    EXPECT_EQ(quarter.longitude, 180) << e.year;
  }
}

// Solar eclipses fall on new moons; the dates are those in Japan.
struct NewMoonDay {
  int year, month, day;
};
constexpr NewMoonDay kEclipseNewMoons[] = {
    {2009, 7, 22}, {2012, 5, 21}, {2016, 3, 9}, {2019, 12, 26}, {2020, 6, 21},
};

TEST(Lunisolar, NewMoonsFallOnEclipseDays) {
  for (const NewMoonDay& n : kEclipseNewMoons) {
    double day = Jd(n.year, n.month, n.day);
    // Late on the same day the new moon has already happened, and 20 days on the next is still to
    // come, since a lunation lasts about 29.5 days. Both searches must land on the same day.
    EXPECT_EQ(std::trunc(NewMoonBefore(day + 0.99)), day) << n.year;
    EXPECT_EQ(std::trunc(NewMoonBefore(day + 20)), day) << n.year;
    double moment = NewMoonBefore(day + 10);
    double t = Centuries(moment);
    // At new moon the two longitudes agree; the shift by 180 again avoids the wrap at 0. The moon
    // gains about 12 degrees a day on the sun, so 1e-2 is a little over a minute.
    EXPECT_NEAR(NormalizeAngle(MoonLongitude(t) - SunLongitude(t) + 180), 180, 1e-2) << n.year;
    LunarDate lunar = ToLunarDate(day);
    EXPECT_EQ(lunar.day, 1) << n.year;
    EXPECT_EQ(lunar.sixDay, SixDayIndex(lunar.month, 1)) << n.year;
    // The month begins on the day that holds the new moon, whatever the hour, so the day before
    // closes a month of 29 or 30 days.
    EXPECT_GE(ToLunarDate(day - 1).day, 29) << n.year;
  }
}

// Lunar new year in Japan, 2000 to 2025.
constexpr NewMoonDay kLunarNewYears[] = {
    {2000, 2, 5},  {2001, 1, 24}, {2002, 2, 12}, {2003, 2, 1},  {2004, 1, 22}, {2005, 2, 9},  {2006, 1, 29},
    {2007, 2, 18}, {2008, 2, 7},  {2009, 1, 26}, {2010, 2, 14}, {2011, 2, 3},  {2012, 1, 23}, {2013, 2, 10},
    {2014, 1, 31}, {2015, 2, 19}, {2016, 2, 8},  {2017, 1, 28}, {2018, 2, 16}, {2019, 2, 5},  {2020, 1, 25},
    {2021, 2, 12}, {2022, 2, 1},  {2023, 1, 22}, {2024, 2, 10}, {2025, 1, 29},
};

// The lunar year changes here and not on 1 January: 9 February 2005 is day 1 of month 1 of 2005,
// and 8 February still belongs to month 12 of 2004.
TEST(Lunisolar, LunarNewYearIsTheFirstDayOfTheFirstMonth) {
  for (const NewMoonDay& n : kLunarNewYears) {
    LunarDate lunar = ToLunarDate(Jd(n.year, n.month, n.day));
    EXPECT_EQ(lunar.year, n.year) << n.year;
    EXPECT_EQ(lunar.month, 1) << n.year;
    EXPECT_EQ(lunar.day, 1) << n.year;
    EXPECT_EQ(lunar.leap, 0) << n.year;
    EXPECT_EQ(lunar.sixDay, 0) << n.year;  // 先勝
    EXPECT_TRUE(lunar.monthLength == 29 || lunar.monthLength == 30) << n.year;

    LunarDate eve = ToLunarDate(Jd(n.year, n.month, n.day) - 1);
    EXPECT_EQ(eve.year, n.year - 1) << n.year;
    EXPECT_EQ(eve.month, 12) << n.year;
    EXPECT_EQ(eve.day, eve.monthLength) << n.year;

    // The days of the first month count on from the new year's day.
    LunarDate later = ToLunarDate(Jd(n.year, n.month, n.day) + 14);
    EXPECT_EQ(later.month, 1) << n.year;
    EXPECT_EQ(later.day, 15) << n.year;
    // The length belongs to the month and must not depend on which of its days is asked for.
    EXPECT_EQ(later.monthLength, lunar.monthLength) << n.year;
    EXPECT_EQ(later.sixDay, SixDayIndex(1, 15)) << n.year;
  }
}

TEST(Lunisolar, LeapMonthsRepeatTheMonthBefore) {
  // A day well inside each leap month, and one a month earlier.
  struct Case {
    int year, month, day, lunarMonth;
  } cases[] = {
      {2001, 6, 5, 4},  {2004, 4, 5, 2}, {2006, 9, 5, 7}, {2009, 7, 5, 5},
      {2014, 11, 5, 9}, {2020, 6, 5, 4}, {2023, 4, 5, 2},
  };
  for (const Case& c : cases) {
    double day = Jd(c.year, c.month, c.day);
    LunarDate leap = ToLunarDate(day);
    EXPECT_EQ(leap.leap, 1) << c.year;
    EXPECT_EQ(leap.month, c.lunarMonth) << c.year;
    EXPECT_EQ(leap.year, c.year) << c.year;
    // From mid-month, 30 days either way reach the neighbouring months. For 5 April 2023, 6 March
    // is in the ordinary second month and 5 May in the third.
    LunarDate before = ToLunarDate(day - 30);
    EXPECT_EQ(before.leap, 0) << c.year;
    EXPECT_EQ(before.month, c.lunarMonth) << c.year;
    LunarDate after = ToLunarDate(day + 30);
    EXPECT_EQ(after.leap, 0) << c.year;
    EXPECT_EQ(after.month, c.lunarMonth % 12 + 1) << c.year;
  }
}

TEST(Lunisolar, DaysStepThroughMonthsWithoutGaps) {
  // 2005, 2007 and 2008 hold no leap month; lunar dates advance one a day.
  for (int year : {2005, 2007, 2008}) {
    // The last day of the year before gives the first pass something to compare with.
    LunarDate previous = ToLunarDate(Jd(year, 1, 1) - 1);
    for (double jd = Jd(year, 1, 1); jd < Jd(year + 1, 1, 1); ++jd) {
      LunarDate lunar = ToLunarDate(jd);
      ASSERT_EQ(lunar.leap, 0) << jd;
      // This ties monthLength to the real change of month. If a 29-day month reported 30, the next
      // day would come out as 1 where the other branch expects 30.
      if (previous.day == previous.monthLength) {
        ASSERT_EQ(lunar.day, 1) << jd;
        ASSERT_EQ(lunar.month, previous.month % 12 + 1) << jd;
      } else {
        ASSERT_EQ(lunar.day, previous.day + 1) << jd;
        ASSERT_EQ(lunar.month, previous.month) << jd;
        ASSERT_EQ(lunar.monthLength, previous.monthLength) << jd;
      }
      ASSERT_TRUE(lunar.monthLength == 29 || lunar.monthLength == 30) << jd;
      ASSERT_EQ(lunar.sixDay, SixDayIndex(lunar.month, lunar.day)) << jd;
      previous = lunar;
    }
  }
  // Mid-January lies in the twelfth month of the year before.
  LunarDate january = ToLunarDate(Jd(2005, 1, 15));
  EXPECT_EQ(january.year, 2004);
  EXPECT_EQ(january.month, 12);
}

}  // namespace
}  // namespace emaki
