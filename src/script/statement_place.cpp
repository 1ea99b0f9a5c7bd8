#include "script/statement_place.h"

#include <string>

#include "platform/log.h"
#include "script/interpreter.h"

namespace emaki {

void ReportUnknownOperation(const char* command, int32_t op) {
  if (!platform::DebugLogEnabled(platform::kLogData)) return;
  std::string place = RunningStatementPlace();
  if (place.empty()) place = "no script";
  platform::DebugLog(platform::kLogData, "%s has no operation %d (%s)", command, static_cast<int>(op), place.c_str());
}

}  // namespace emaki
