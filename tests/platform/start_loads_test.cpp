// What the start reads ahead on threads of its own: FFmpeg's libraries for a
// game with movies and the font configuration. Each thread ends once its
// work is done, and what it did is there for the main thread's first use.
#include <dlfcn.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/macros.h>
}

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/font.h"
#include "platform/movie_decoder.h"

namespace emaki::platform {
namespace {

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return -1;
}

// Waits up to ten seconds for the condition.
template <typename Condition>
bool Within10s(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(StartLoads, MovieLibrariesOpenOnAThreadThatEnds) {
  const std::string name = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
  if (void* early = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
    dlclose(early);
    GTEST_SKIP() << name << " is already in this process";
  }
  const int before = ThreadCount();
  PreloadMovieLibraries();
  EXPECT_TRUE(Within10s([&] {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
  })) << name
      << " was not opened";
  EXPECT_TRUE(Within10s([&] { return ThreadCount() == before; }))
      << "the loading thread still runs: " << ThreadCount() << " threads, " << before << " before";
  // Bound by no movie yet: the first open checks them.
  EXPECT_FALSE(MovieLibrariesLoaded());
}

TEST(StartLoads, FontConfigurationReadAheadIsTakenByTheFirstText) {
  ASSERT_TRUE(UseFontConfigFile(""));
  const std::string alone = StandInFaceName();
  ASSERT_TRUE(UseFontConfigFile(""));
  const int before = ThreadCount();
  StartFontConfigLoad();
  EXPECT_EQ(StandInFaceName(), alone);
  // Joined by that first use (the kernel lets the thread go a moment later).
  EXPECT_TRUE(Within10s([&] { return ThreadCount() == before; }));
  // Started again with a configuration in use: nothing to read.
  StartFontConfigLoad();
  EXPECT_EQ(ThreadCount(), before);
  // A private configuration asked for meanwhile replaces what was read.
  ASSERT_TRUE(UseFontConfigFile(""));
  StartFontConfigLoad();
  ASSERT_TRUE(UseFontConfigFile(""));
  EXPECT_TRUE(Within10s([&] { return ThreadCount() == before; }));
  EXPECT_EQ(StandInFaceName(), alone);
}

}  // namespace
}  // namespace emaki::platform
