#include "ui/popup_menus.h"

namespace emaki {

namespace {
std::vector<int32_t> g_queue;
}  // namespace

int RunPopupMenus() {
  // No menu exists to take a request.
  g_queue.clear();
  return 0;
}

int32_t PopupQueueOp(int operation, int menu, int index, int32_t* data) {
  if (operation == kPopupQueueRequest && menu == -1 && index == -1 && data != nullptr) {
    g_queue.push_back(*data);
    return 1;
  }
  if (operation == kPopupGetWord && data != nullptr) *data = 0;
  return 0;
}

bool PopupMenuDefined(int /*menu*/) { return false; }

const std::vector<int32_t>& PopupRequestQueue() { return g_queue; }

void ResetPopupMenus() { g_queue.clear(); }

}  // namespace emaki
