// Where the running statement stands, for messages that must say what and
// where, and the one report of an operation a control command lacks.
#pragma once

#include <cstdint>
#include <string>

namespace emaki {

// "Script/_system.qbs line 12": the source the running script was compiled
// from and the line of the running statement. A script whose source is not
// in the game names its compiled file and the byte offset of the
// statement's line in the source: "ScrBin/_system.qbx, source offset 212".
std::string RunningStatementPlace();

// One data-log line: "IMMCtrl has no operation 999 (Script/_system.qbs line 12)".
void ReportUnknownOperation(const char* command, int32_t op);

}  // namespace emaki
