// Waiting on another thread's progress in tests: the condition decides, the
// generous limit only keeps a broken build from hanging.
#pragma once

#include <chrono>
#include <thread>

namespace emaki::test {

template <typename Condition>
bool WaitUntil(Condition condition, int limitMs = 20000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace emaki::test
