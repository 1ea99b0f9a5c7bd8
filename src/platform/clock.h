// Milliseconds and calendar time. A test can switch to a manual clock that
// moves only when told, so timed behaviour is exact.
#pragma once

#include <cstdint>

namespace emaki::platform {

// Calendar fields in the order the engine stores them.
struct CalendarTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;        // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t millisecond;
};

// Milliseconds since an arbitrary start; wraps like a 32-bit tick count.
uint32_t NowMs();
void SleepMs(uint32_t ms);
// Sleeps until NowMs() reaches `deadlineMs` (at once when it has), waking at
// the start of that millisecond rather than up to one late.
void SleepUntilMs(uint32_t deadlineMs);

CalendarTime SystemTimeUtc();
CalendarTime LocalTime();

// Manual clock: NowMs() stands still until advanced and SleepMs and
// SleepUntilMs advance it instead of sleeping; the calendar reads `startTime` throughout.
void UseManualClock(uint32_t startMs, const CalendarTime& startTime);
void AdvanceManualClock(uint32_t ms);
void UseRealClock();
bool ManualClockOn();

}  // namespace emaki::platform
