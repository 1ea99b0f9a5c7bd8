/*
 * Hands sound-layer lines, plain or formatted, to one capture function under a lock, and drops
 * them while none is set.
 */
#include "audio/sound_debug.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace emaki {

namespace {
std::mutex g_capture_lock;
SoundDebugCapture g_capture;

void Deliver(uint32_t category, const std::string& line) {
  std::lock_guard guard(g_capture_lock);
  // Called with the lock held: a capture that logs or replaces itself would deadlock.
  if (g_capture) g_capture(category, line);
}
}  // namespace

void SoundDebugOutput(const char* line) { Deliver(0, line); }

void SoundDebugLog(uint32_t category, const char* format, ...) {
  // vsnprintf cuts longer text to 511 characters plus the terminator.
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Deliver(category, text);
}

void SetSoundDebugCapture(SoundDebugCapture capture) {
  std::lock_guard guard(g_capture_lock);
  g_capture = std::move(capture);
}

}  // namespace emaki
