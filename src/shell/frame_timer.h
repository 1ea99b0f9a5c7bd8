// FrameTimer: the millisecond clock of the pacer and the frame step, read
// from the platform clock (which tests replace by a manual one).
#pragma once

#include <cstdint>

namespace emaki {

class FrameTimer {
 public:
  FrameTimer();
  ~FrameTimer();
  FrameTimer(const FrameTimer&) = delete;
  FrameTimer& operator=(const FrameTimer&) = delete;

  // Milliseconds; reading does not restart the timer.
  int32_t Now() const;
  // Time since the last reading in seconds divided by `unit`; restarts.
  double ElapsedTime(double unit);

  static int LiveTimers();

 private:
  uint32_t lastTick_;
};

}  // namespace emaki
