// The waiting objects of the sound threads: a wake reaches a waiter that
// would otherwise sleep until a unit comes, and is never lost.
#include "audio/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace emaki {
namespace {

TEST(CountingSemaphore, AcquireOrWakeTakesAUnitOrSeesAWake) {
  CountingSemaphore units(1, 2);
  EXPECT_TRUE(units.AcquireOrWake());
  // A wake with no waiter is kept for the next call, once.
  units.Wake();
  EXPECT_FALSE(units.AcquireOrWake());
  EXPECT_EQ(units.Release(), 0);
  EXPECT_TRUE(units.AcquireOrWake());
  EXPECT_EQ(units.Count(), 0);
}

TEST(CountingSemaphore, WakeReachesASleepingWaiter) {
  CountingSemaphore units(0, 8);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = units.AcquireOrWake() ? 1 : 0; });
  units.Wake();
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  std::thread taker([&] { result = units.AcquireOrWake() ? 1 : 0; });
  units.Release();
  taker.join();
  EXPECT_EQ(result.load(), 1);
}

TEST(AutoResetEvent, WaitWithoutTimeoutEndsAtTheSignalAndResets) {
  AutoResetEvent event;
  std::thread setter([&] { event.Set(); });
  event.Wait();
  setter.join();
  EXPECT_FALSE(event.Wait(1));
}

}  // namespace
}  // namespace emaki
