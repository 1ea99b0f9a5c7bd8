#include "platform/quit_signal.h"

#include <atomic>
#include <csignal>

namespace emaki::platform {

namespace {

// Counted, so that a second signal that comes before the pump took the
// first (both sent while an engine box holds the game) still ends it.
// Lock-free, so the handler and the box's watcher may both reach it.
std::atomic<int> g_quit_signals{0};
constexpr int kMaxCountedSignals = 2;

extern "C" void OnQuitSignal(int) {
  int seen = g_quit_signals.load(std::memory_order_relaxed);
  while (seen < kMaxCountedSignals && !g_quit_signals.compare_exchange_weak(seen, seen + 1)) {
  }
}

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool QuitSignalled() { return g_quit_signals.load() != 0; }

int PendingQuitSignals() { return g_quit_signals.load(); }

bool TakeQuitSignal() {
  int seen = g_quit_signals.load();
  while (seen > 0) {
    if (g_quit_signals.compare_exchange_weak(seen, seen - 1)) return true;
  }
  return false;
}

}  // namespace emaki::platform
