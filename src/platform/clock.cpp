/*
 * Serves tick and calendar time from the system clocks or from values a test sets, picked on each
 * call by g_manual. Real ticks count from the first use of ClockStart, so changes to the wall
 * clock do not move them. Manual ticks are atomic; the manual calendar, a struct of several
 * fields, needs g_manual_lock.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace emaki::platform {

namespace {

std::atomic<bool> g_manual{false};
std::atomic<uint32_t> g_manual_ms{0};
std::mutex g_manual_lock;
CalendarTime g_manual_time{};

CalendarTime FromTm(const std::tm& tm, uint16_t ms) {
  return CalendarTime{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint16_t>(tm.tm_mon + 1),
                      static_cast<uint16_t>(tm.tm_wday),        static_cast<uint16_t>(tm.tm_mday),
                      static_cast<uint16_t>(tm.tm_hour),        static_cast<uint16_t>(tm.tm_min),
                      static_cast<uint16_t>(tm.tm_sec),         ms};
}

CalendarTime Calendar(bool local) {
  if (g_manual.load()) {
    std::lock_guard lock(g_manual_lock);
    return g_manual_time;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  if (local) {
    localtime_r(&seconds, &tm);
  } else {
    gmtime_r(&seconds, &tm);
  }
  return FromTm(tm, static_cast<uint16_t>(ms));
}

std::chrono::steady_clock::time_point ClockStart() {
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

}  // namespace

uint32_t NowMs() {
  if (g_manual.load()) return g_manual_ms.load();
  auto elapsed = std::chrono::steady_clock::now() - ClockStart();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SleepUntilMs(uint32_t deadlineMs) {
  if (g_manual.load()) {
    uint32_t now = g_manual_ms.load();
    // The signed difference keeps the order across the wrap: from 0xFFFFFFF0 to a deadline of 0x10
    // it is 32, so the clock moves on. A failed exchange reloads now, so a clock another thread
    // has moved past the deadline is not turned back.
    while (static_cast<int32_t>(deadlineMs - now) > 0 && !g_manual_ms.compare_exchange_weak(now, deadlineMs)) {
    }
    return;
  }
  using std::chrono::milliseconds;
  const auto now = std::chrono::steady_clock::now();
  const auto elapsed = std::chrono::duration_cast<milliseconds>(now - ClockStart());
  const auto ahead = static_cast<int32_t>(deadlineMs - static_cast<uint32_t>(elapsed.count()));
  if (ahead <= 0) return;
  // elapsed is cut to whole milliseconds, so the wake-up aims at a tick's start: at 10.7 ms with
  // deadline 15, ahead is 5 and the target 15.0, not 15.7.
  std::this_thread::sleep_until(ClockStart() + elapsed + milliseconds(ahead));
}

void SleepMs(uint32_t ms) {
  if (g_manual.load()) {
    g_manual_ms.fetch_add(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

CalendarTime SystemTimeUtc() { return Calendar(false); }
CalendarTime LocalTime() { return Calendar(true); }

void UseManualClock(uint32_t startMs, const CalendarTime& startTime) {
  std::lock_guard lock(g_manual_lock);
  g_manual_ms.store(startMs);
  g_manual_time = startTime;
  // Stored last, so a reader that sees the flag set also finds the start values in place.
  g_manual.store(true);
}

void AdvanceManualClock(uint32_t ms) { g_manual_ms.fetch_add(ms); }

void UseRealClock() { g_manual.store(false); }

bool ManualClockOn() { return g_manual.load(); }

}  // namespace emaki::platform
