#include "shell/frame_timer.h"

#include "platform/clock.h"

namespace emaki {

namespace {
// Windows raised the timer resolution while any timer lived; the platform
// clock is always fine-grained, so only the count is kept.
int g_liveTimers = 0;
}  // namespace

FrameTimer::FrameTimer() : lastTick_(platform::NowMs()) { ++g_liveTimers; }

FrameTimer::~FrameTimer() { --g_liveTimers; }

int32_t FrameTimer::Now() const { return static_cast<int32_t>(platform::NowMs()); }

double FrameTimer::ElapsedTime(double unit) {
  const uint32_t now = platform::NowMs();
  const uint32_t difference = now - lastTick_;
  lastTick_ = now;
  return static_cast<double>(difference) / (unit * 1000.0);
}

int FrameTimer::LiveTimers() { return g_liveTimers; }

}  // namespace emaki
