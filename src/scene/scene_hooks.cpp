#include "scene/scene_hooks.h"

namespace emaki {
namespace {

struct HookState {
  SceneHooks hooks;
  PresentHook present = nullptr;
  int noDraw = 0;
};

HookState& State() {
  static HookState state;
  return state;
}

}  // namespace

SceneHooks& SceneHooksTable() { return State().hooks; }
PresentHook& ScenePresentHook() { return State().present; }
int& SceneNoDrawFlag() { return State().noDraw; }

int PresentComposedFrame(const Rect* rects, int count) {
  if (SceneNoDrawFlag()) return 0;
  return State().present ? State().present(0, rects, count) : 1;
}

void ResetSceneHooks() { State() = HookState{}; }

}  // namespace emaki
