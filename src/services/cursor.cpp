#include "services/cursor.h"

#include "input/buttons.h"
#include "input/key_state.h"

namespace emaki {

namespace {
std::string g_cursorFile;
}  // namespace

void LoadCursorFile(std::string_view name) { g_cursorFile = std::string(name); }

const std::string& CursorFileName() { return g_cursorFile; }

void UpdateCursor(int /*force*/) {}

void WarpCursor(int x, int y) {
  SetCursorClientPos(x, y);
  SetCursorPosValue({x, y});
}

void ForgetCursorHandle() {}

void ResetCursor() { g_cursorFile.clear(); }

}  // namespace emaki
