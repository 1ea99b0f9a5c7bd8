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

}  // namespace

uint32_t NowMs() {
  if (g_manual.load()) return g_manual_ms.load();
  static const auto start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - start;
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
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
  g_manual.store(true);
}

void AdvanceManualClock(uint32_t ms) { g_manual_ms.fetch_add(ms); }

void UseRealClock() { g_manual.store(false); }

}  // namespace emaki::platform
