// The input and cursor commands run from scripts: a headless runner with
// them bound, the null display and window, the input layer on the null
// backend's event queue, and a game folder for the cursor files.
#pragma once

#include <optional>
#include <string>

#include "cursor_fixtures.h"
#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "input/buttons.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "platform/system_cursor.h"
#include "scene/cursor_layer.h"
#include "scene/scene_fixture.h"
#include "script/headless_runner.h"
#include "services/cursor.h"
#include "services/global_save.h"
#include "services/input_commands.h"
#include "text/message_window.h"

namespace emaki::test {

inline bool g_fullScreen = false;

class CursorCommandTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ResetAll();
    SetHook(&InputHooks::windowInfo, [] {
      InputWindowInfo info;
      info.fullScreen = g_fullScreen;
      return info;
    });
    InitInputDevices();
    runner_.emplace();
    BindInputCommands();
  }
  void TearDown() override {
    runner_.reset();
    ResetAll();
    SceneTest::TearDown();
  }
  static void ResetAll() {
    g_fullScreen = false;
    ResetCursor();
    platform::ResetPointerCursors();
    ResetGlobalSave();
    ClearHooks<InputHooks>();
    ResetKeyState();
    ResetButtons();
    platform::ClearInputEvents();
    HideList() = HideListState{};
    ResetPictureLoader();
    ResetPictureCache();
    ResetSurfaceHistory();
  }

  HeadlessRunner& runner() { return *runner_; }
  // `body` as a start script of its own name, then a long wait.
  void RunScript(const std::string& body, int ticks = 1) {
    const std::string name = "s" + std::to_string(scriptCount_++);
    runner().AddScript(name, ":s\n" + body + "\nWait 1000\n");
    ASSERT_TRUE(runner().Start(name));
    runner().RunTicks(ticks);
  }
  // One logic tick as the frame step runs it: input first, then scripts.
  void Tick() {
    UpdateInput();
    runner().Tick();
  }
  static void Key(int code, bool down) {
    platform::InputEvent e;
    e.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
    e.code = code;
    platform::PushInputEvent(e);
  }
  int32_t Reg(int n) const { return GetRegister(n); }

 private:
  std::optional<HeadlessRunner> runner_;
  int scriptCount_ = 0;
};

}  // namespace emaki::test
