// FontCtrl: the script command through which a game declares its fonts and
// custom glyphs.
#pragma once

namespace emaki {

struct OperandCursor;

// FontCtrl(result register, operation, operands...).
void FontCtrl(OperandCursor* cursor);

// Binds this module's command rows; run at start-up after the command
// table's own handlers (and again after a handler reset in tests).
void BindTextHandlers();

}  // namespace emaki
