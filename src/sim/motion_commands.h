// AutoDBCtrl: fills the motion tables and starts, stops, waits for and
// finishes programs.
#pragma once

namespace emaki {

struct OperandCursor;
void AutoDBCtrl(OperandCursor* cursor);

void BindMotionCommands();

}  // namespace emaki
