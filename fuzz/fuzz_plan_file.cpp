// Plan files: calendar records of 14 fields in Shift-JIS text.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sim/plan_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<emaki::PlanEntry> entries;
  emaki::ParsePlanText(std::span<const uint8_t>(data, size), 0x100, &entries);
  for (const emaki::PlanEntry& entry : entries) {
    // The 0x100 handed to the parser must show in each entry's code: 0x103 passes, 0x003 aborts.
    // Text that yields no entries passes.
    if (entry.name.size() > emaki::kPlanNameLimit || !(entry.code & 0x100)) std::abort();
  }
  return 0;
}
