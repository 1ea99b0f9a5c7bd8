// Scene command tests: a headless script runner with the scene commands
// bound, on the null display with its pages.
#pragma once

#include <bit>
#include <optional>
#include <string>

#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "input/buttons.h"
#include "scene/scene_commands.h"
#include "scene_fixture.h"
#include "script/headless_runner.h"
#include "script/script_threads.h"
#include "text/text_box.h"

namespace emaki::test {

class SceneScriptTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ResetLoaderAndCache();
    ResetSceneCommands();
    runner_.emplace();
    BindSceneCommands();
    SetHook(&TextBoxHooks::drawObject, DrawObjectOntoSurface);
  }
  void TearDown() override {
    runner_.reset();
    ResetLoaderAndCache();
    ResetSceneCommands();
    ClearHooks<TextBoxHooks>();
    SetCursorPosValue({});
    SceneTest::TearDown();
  }
  static void ResetLoaderAndCache() {
    ResetPictureLoader();
    ResetPictureCache();
    ResetSurfaceHistory();
  }

  HeadlessRunner& runner() { return *runner_; }
  // Runs `body` as the start script, one tick; the script ends in a long
  // wait so later ticks do nothing more.
  // Each call is a script of its own name: a loaded script stays loaded.
  void RunScript(const std::string& body, int ticks = 1) {
    const std::string name = "s" + std::to_string(scriptCount_++);
    runner().AddScript(name, ":s\n" + body + "\nWait 1000\n");
    ASSERT_TRUE(runner().Start(name));
    runner().RunTicks(ticks);
  }
  ObjectRecord& Object(int index) {
    ObjectRecord* o = GetObject(index);
    EXPECT_NE(o, nullptr) << index;
    static ObjectRecord none;
    return o ? *o : none;
  }
  int32_t Reg(int n) const { return GetRegister(n); }

 private:
  std::optional<HeadlessRunner> runner_;
  int scriptCount_ = 0;
};

inline float AsFloat(int32_t bits) { return std::bit_cast<float>(bits); }

}  // namespace emaki::test
