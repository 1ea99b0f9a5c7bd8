#include "services/global_save.h"

#include <array>
#include <cstddef>

namespace emaki {

namespace {

struct GlobalSaveState {
  std::array<uint8_t, kGlobalFlagCount> flags{};
  std::array<int32_t, kGlobalValueCount> values{};
};

GlobalSaveState g_save;

bool IsFlag(int n) { return n >= 0 && n < kGlobalFlagCount; }
bool IsValue(int n) { return n >= 0 && n < kGlobalValueCount; }

}  // namespace

int TestGlobalFlag(int n) { return IsFlag(n) && g_save.flags[static_cast<size_t>(n)] ? 1 : 0; }

void SetGlobalFlag(int n) {
  if (IsFlag(n)) g_save.flags[static_cast<size_t>(n)] = 1;
}

void ClearGlobalFlag(int n) {
  if (IsFlag(n)) g_save.flags[static_cast<size_t>(n)] = 0;
}

int32_t GetGlobalValue(int n) { return IsValue(n) ? g_save.values[static_cast<size_t>(n)] : 0; }

void SetGlobalValue(int n, int32_t value) {
  if (IsValue(n)) g_save.values[static_cast<size_t>(n)] = value;
}

int ReadGlobalSave() { return 0; }

void ResetGlobalSave() { g_save = GlobalSaveState{}; }

}  // namespace emaki
