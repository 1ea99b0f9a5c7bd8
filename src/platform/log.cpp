/*
 * Turns formatted or ready-made text into single lines and sends each to an installed capture or
 * to stderr. The public log calls all end in Deliver, which holds one lock so that lines from
 * several threads do not mix. The enabled mask and the silence switch are atomics, so they can be
 * read without that lock.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace emaki::platform {

namespace {

std::atomic<uint32_t> g_enabled{0};
std::atomic<bool> g_silenced{false};
std::mutex g_lock;
LogCapture g_capture;

struct CategoryName {
  std::string_view name;
  uint32_t mask;
};

constexpr CategoryName kCategoryNames[] = {
    {"compile", kLogScript},  {"script", kLogScript}, {"graphics", kLogGraphics}, {"data", kLogData},
    {"se", kLogSoundEffects}, {"music", kLogMusic},   {"voice", kLogVoices},      {"sound", kLogAnySound},
    {"movie", kLogMovies},    {"all", kLogAll},
};

void Deliver(uint32_t category, std::string line) {
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard guard(g_lock);
  if (g_capture) {
    // Runs with g_lock held, so a capture must not log or replace itself: the mutex is not
    // recursive.
    g_capture(category, line);
    return;
  }
  if (g_silenced.load()) return;
  // Errors carry category 0, which shares no bit with any mask, so they need their own exemption
  // here.
  if (category != kLogError && (g_enabled.load() & category) == 0) return;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

std::string Format(const char* format, va_list args) {
  // Longer messages are cut to 1023 bytes; the Text variants have no such limit.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

uint32_t ParseWord(std::string_view word) {
  for (const CategoryName& c : kCategoryNames)
    if (c.name == word) return c.mask;
  char* end = nullptr;
  const std::string text(word);
  // Base 0 accepts decimal, 0x hex and leading-zero octal; trailing characters make the word
  // unknown.
  const unsigned long value = std::strtoul(text.c_str(), &end, 0);
  if (!text.empty() && end && *end == '\0') return static_cast<uint32_t>(value);
  return 0;
}

}  // namespace

void LogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Deliver(kLogError, std::move(text));
}

void LogErrorText(std::string_view text) { Deliver(kLogError, std::string(text)); }

void DebugLog(uint32_t categories, const char* format, ...) {
  // Skips the formatting when nobody would receive the line.
  if (!g_capture && !DebugLogEnabled(categories)) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Deliver(categories, std::move(text));
}

void DebugLogText(uint32_t categories, std::string_view text) {
  if (!g_capture && !DebugLogEnabled(categories)) return;
  Deliver(categories, std::string(text));
}

bool DebugLogEnabled(uint32_t categories) { return (g_enabled.load() & categories) != 0; }

uint32_t ParseLogCategories(std::string_view spec) {
  uint32_t mask = 0;
  size_t start = 0;
  while (start <= spec.size()) {
    size_t end = spec.find_first_of(", ", start);
    if (end == std::string_view::npos) end = spec.size();
    // Empty pieces are skipped: "se, 0x10" gives 0x1000000, nothing between comma and blank, then
    // 0x10, together 0x1000010.
    if (end > start) mask |= ParseWord(spec.substr(start, end - start));
    start = end + 1;
  }
  return mask;
}

void ConfigureLogFromEnvironment() {
  const char* spec = std::getenv("EMAKI_LOG");
  SetEnabledLogCategories(spec ? ParseLogCategories(spec) : 0);
}

void SetEnabledLogCategories(uint32_t mask) { g_enabled.store(mask); }

uint32_t EnabledLogCategories() { return g_enabled.load(); }

void SetLogSilenced(bool silenced) { g_silenced.store(silenced); }

void SetLogCapture(LogCapture capture) {
  std::lock_guard guard(g_lock);
  g_capture = std::move(capture);
}

}  // namespace emaki::platform
