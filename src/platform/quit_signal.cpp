#include "platform/quit_signal.h"

#include <csignal>

namespace emaki::platform {

namespace {

volatile std::sig_atomic_t g_quit_signalled = 0;

extern "C" void OnQuitSignal(int) { g_quit_signalled = 1; }

}  // namespace

void InstallQuitSignals() {
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool QuitSignalled() { return g_quit_signalled != 0; }

bool TakeQuitSignal() {
  if (!g_quit_signalled) return false;
  g_quit_signalled = 0;
  return true;
}

}  // namespace emaki::platform
