// The waiting objects of the sound threads. A waiter that must also see a
// stop or cancel flag either waits with a time-out, or is woken by whoever
// sets the flag (Wake), so that an idle thread costs nothing.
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
  // Until the event is signalled.
  void Wait();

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
  // Waits for a unit or a Wake; true when a unit was taken. A Wake with no
  // waiter is kept for the next call.
  bool AcquireOrWake();
  void Wake();
  int Count();
  void Reset(int count);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  int count_;
  int maximum_;
  bool woken_ = false;
};

}  // namespace emaki
