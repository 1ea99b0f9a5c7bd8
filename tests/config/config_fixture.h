// Scripts run headless with the configuration and system commands bound;
// the shell's side is a set of recording hooks, and message boxes are
// answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "render/fx_half_size.h"
#include "script/headless_runner.h"
#include "services/config_commands.h"
#include "services/music_channel.h"
#include "services/page_cycle.h"
#include "services/run_modes.h"
#include "services/sound_config.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"

namespace emaki::test {

// What the hooks saw of the shell: the full screen flag, how often each switch was made, the last
// frame skip cap and the number of clock restarts. The cap starts at -100 so that "never set" can
// be told from a real cap.
struct ShellRecord {
  int fullScreenFlag = 0;
  int toFullScreen = 0;
  int toWindowed = 0;
  int skipCap = -100;
  int clockRestarts = 0;
};

// One record serves the whole process, which lets the hooks reach it without capturing anything.
// It outlives each test, so Clear has to reset it.
inline ShellRecord& Recorded() {
  static ShellRecord record;
  return record;
}

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global, so they are cleared before the test as well as after it.
    Clear();
    BindConfigCommands();
    SetHook(&ConfigHooks::fullScreenFlag, [] { return Recorded().fullScreenFlag; });
    SetHook(&ConfigHooks::setFullScreenFlag, [](int v) { Recorded().fullScreenFlag = v; });
    SetHook(&ConfigHooks::switchToFullScreen, [] {
      ++Recorded().toFullScreen;
      // The hook moves the flag itself, as a real switch would, so the next command sees the new
      // mode.
      Recorded().fullScreenFlag = 1;
    });
    SetHook(&ConfigHooks::switchToWindowed, [] {
      ++Recorded().toWindowed;
      Recorded().fullScreenFlag = 0;
    });
    SetHook(&ConfigHooks::setFrameSkipCap, [](int cap) { Recorded().skipCap = cap; });
    SetHook(&ConfigHooks::restartFrameClock, [] { ++Recorded().clockRestarts; });
    // The answer is read when a box opens, so a test may change it between runs.
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& r) {
      boxes.push_back(r);
      return answer;
    });
  }
  void TearDown() override { Clear(); }
  static void Clear() {
    ResetConfigCommands();
    ResetPageCycle();
    ResetRunModes();
    ResetSoundConfig();
    ResetMusicChannel();
    ResetFontTables();
    TextSmoothingOff() = 0;
    MessagePage() = MessagePageWords{};
    Recorded() = ShellRecord{};
  }

  // Starts a new start script with the statements and runs `ticks` ticks;
  // `before` runs between the start and the first tick.
  template <typename Before>
  void Run(const std::string& statements, Before before, int ticks = 1) {
    // The counter gives every run a script name of its own, cfg0, cfg1 and so on, within one test.
    const std::string name = "cfg" + std::to_string(runs_++);
    // The long wait at the end keeps the script from running off its last statement during the
    // ticks.
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    before();
    for (int i = 0; i < ticks; ++i) runner.Tick();
  }
  void Run(const std::string& statements, int ticks = 1) {
    Run(
        statements, [] {}, ticks);
  }

  static void CloseReplayGate() {
    // Both parts are set together: the replay flag, added to the other mode bits, and the main
    // context as the replayed object.
    ScriptRun().runModeFlags |= kRunModeReplay;
    ScriptRun().replayObject = kMainContextObject;
  }

  HeadlessRunner runner;
  std::vector<platform::MessageBoxRequest> boxes;
  int answer = platform::kButtonOk;

 private:
  int runs_ = 0;
};

}  // namespace emaki::test
