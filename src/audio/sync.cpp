/*
 * Builds an event and a semaphore, each on its own mutex and condition variable. Every wait tests
 * the stored state, so a signal sent before the wait still counts and a spurious wake-up does not.
 */
#include "audio/sync.h"

namespace emaki {

// Notified under the lock: a waiter that sees the signal may destroy the
// event as soon as it can take the lock.
void AutoResetEvent::Set() {
  std::lock_guard guard(lock_);
  // Signals do not add up: two Sets before a Wait release one wait.
  signalled_ = true;
  cv_.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
  std::unique_lock guard(lock_);
  if (!cv_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return signalled_; })) return false;
  signalled_ = false;
  return true;
}

void AutoResetEvent::Wait() {
  std::unique_lock guard(lock_);
  cv_.wait(guard, [&] { return signalled_; });
  signalled_ = false;
}

int CountingSemaphore::Release() {
  std::lock_guard guard(lock_);
  int before = count_;
  // With maximum 2 and count 2, the count stays 2 and 2 is returned.
  if (count_ < maximum_) ++count_;
  cv_.notify_one();
  return before;
}

bool CountingSemaphore::Acquire(int timeoutMs) {
  std::unique_lock guard(lock_);
  if (!cv_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return count_ > 0; })) return false;
  --count_;
  return true;
}

bool CountingSemaphore::AcquireOrWake() {
  std::unique_lock guard(lock_);
  cv_.wait(guard, [&] { return count_ > 0 || woken_; });
  // A unit wins over a Wake, which then stays pending for the next call.
  if (count_ > 0) {
    --count_;
    return true;
  }
  woken_ = false;
  return false;
}

void CountingSemaphore::Wake() {
  std::lock_guard guard(lock_);
  woken_ = true;
  // Wakes all, since a lone notification could land on an Acquire, which ignores woken_.
  cv_.notify_all();
}

int CountingSemaphore::Count() {
  std::lock_guard guard(lock_);
  return count_;
}

void CountingSemaphore::Reset(int count) {
  std::lock_guard guard(lock_);
  count_ = count;
}

}  // namespace emaki
