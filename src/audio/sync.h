// The waiting objects of the sound threads. Every wait has a time-out so that
// a waiter can look at its stop or cancel flag again; nothing waits forever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace emaki {

// Signalled by Set, released by the one wait that sees it.
class AutoResetEvent {
 public:
  void Set();
  // True when the event was signalled within `timeoutMs` (and is reset again).
  bool Wait(int timeoutMs);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool signalled_ = false;
};

class CountingSemaphore {
 public:
  CountingSemaphore(int initial, int maximum) : count_(initial), maximum_(maximum) {}
  // Raises the count by one (not past the maximum); returns the count before.
  int Release();
  // True when a unit was taken within `timeoutMs`.
  bool Acquire(int timeoutMs);
  int Count();
  void Reset(int count);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int count_;
  int maximum_;
};

}  // namespace emaki
