// What the composition needs from modules above it: the movie slots, the
// cursor file and the message windows' page-wait marks.
// Each hook left empty does nothing.
#pragma once

#include <cstdint>

#include "platform/hook_table.h"

namespace emaki {

// The page-wait mark of the first message window that waits for a key.
struct WaitMarkRequest {
  int32_t x;
  int32_t y;
  int32_t kind;
};

struct SceneHooks {
  // Nonzero when the screen must be redrawn (a running movie).
  int (*moviePollEvents)() = nullptr;
  // The open movie slot bound to the surface, or -1.
  int (*movieFindById)(int surface) = nullptr;
  // The slot's own lock, held around one renderer call.
  void (*lockMovieSlot)(int slot) = nullptr;
  void (*unlockMovieSlot)(int slot) = nullptr;
  // The system cursor of a loaded cursor file, not forced.
  void (*updateCursor)() = nullptr;
  // 1 and the mark of the first window whose page-wait flag is set, else 0.
  int (*firstWaitingMark)(WaitMarkRequest& mark) = nullptr;
};

template <>
SceneHooks& HookStorage<SceneHooks>();
const SceneHooks& SceneHooksTable();

}  // namespace emaki
