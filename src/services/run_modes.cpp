#include "services/run_modes.h"

#include "script/interpreter.h"

namespace emaki {

namespace {

int g_fastMode = 0;

constexpr uint32_t kAuto = 0x4000000;
constexpr uint32_t kAutoRunningAndRelease = 0x8000008;
constexpr uint32_t kAutoRunning = 0x8000000;
constexpr uint32_t kSkip = 0x400;
constexpr uint32_t kSkippingAndRelease = 0x808;
constexpr uint32_t kSkipping = 0x800;

}  // namespace

int& FastModeFlag() { return g_fastMode; }

void SetRunModeFlags(uint32_t bits, int operation) {
  uint32_t& word = ScriptRun().runModeFlags;
  if (operation == 1) {
    word |= bits;
  } else if (operation == 2) {
    word &= ~bits;
  } else {
    word = bits;
  }
  word = (word & kAuto) ? word | kAutoRunningAndRelease : word & ~kAutoRunning;
  word = (word & kSkip) ? word | kSkippingAndRelease : word & ~kSkipping;
}

}  // namespace emaki
