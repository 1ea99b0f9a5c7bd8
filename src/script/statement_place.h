// The one report of an operation a control command lacks, with the place of
// the statement that asked for it.
#pragma once

#include <cstdint>

namespace emaki {

// One data-log line: "IMMCtrl has no operation 999 (Script/_system.qbs:12)".
void ReportUnknownOperation(const char* command, int32_t op);

}  // namespace emaki
