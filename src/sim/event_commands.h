// EvtCtrl: the event scheduler's one command. Its first operand selects the
// operation: the tables, the rows, the calendar's dates, the daily step,
// the map screen and the ranking.
#pragma once

namespace emaki {

struct OperandCursor;
void EvtCtrl(OperandCursor* cursor);

void BindEventCommands();

}  // namespace emaki
