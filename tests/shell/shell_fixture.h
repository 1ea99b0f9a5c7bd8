// A started shell on the null backend with the manual clock: the game in a
// temporary folder, its start script compiled from source on load.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "display/display_hooks.h"
#include "files/pack_archive.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "movie/movie_hooks.h"
#include "movie/movie_slots.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/input_events.h"
#include "scene/chips.h"
#include "scene/compose_frame.h"
#include "scene/frame_words.h"
#include "scene/particle_camera.h"
#include "scene/scene_commands.h"
#include "scene/scene_hooks.h"
#include "script/command_table.h"
#include "script/expression_functions.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/choice_marks.h"
#include "services/config_commands.h"
#include "services/cursor.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/history.h"
#include "services/input_commands.h"
#include "services/music_channel.h"
#include "services/page_cycle.h"
#include "services/page_snapshot.h"
#include "services/page_table.h"
#include "services/pcm_channels.h"
#include "services/read_marks.h"
#include "services/rewind_ring.h"
#include "services/run_modes.h"
#include "services/save_files.h"
#include "services/sound_config.h"
#include "services/system_voice.h"
#include "services/thumbnails.h"
#include "shell/engine_reset.h"
#include "shell/frame_pacer.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/window_proc.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "sim/motion_tables.h"
#include "sim/plan_calendar.h"
#include "sim/sim_params.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_box.h"
#include "ui/backlog_screen.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"
#include "ui/selection_menus.h"
#include "ui/text_input_fields.h"
#include "ui/window_buttons.h"

namespace emaki::test {

// Serves SetUp and TearDown, and also tests that start the game several times in one body. The
// window and the queued input are reset by separate calls after the engine, so a key pushed in one
// play cannot reach the next.
inline void ResetEverything() {
  ResetEngine();
  platform::ResetDisplayWindow();
  platform::ClearInputEvents();
}

// A key going down as the platform reports it.
inline void PushKeyDown(int code) {
  // Only queues the event: the press shows in the button masks once a later frame reads input. No
  // key-up follows, so the key stays held.
  platform::InputEvent event;
  event.kind = platform::InputEventKind::kKeyDown;
  event.code = code;
  platform::PushInputEvent(event);
}

// A test calls Start, then drives the game with StepFrame or RunLoopTurn. Some tests call TearDown
// and SetUp by hand to play again, so both must work repeatedly on the same object.
class ShellTest : public ::testing::Test {
 protected:
  // Counts ticks in register 20 and stays alive.
  static constexpr const char* kCountingScript = ":s\n@20 = @20 + 1\nWait 1\nJump \"s\"\n";

  void SetUp() override {
    // Time starts at 1000 ms and moves only when a test advances it or the loop sleeps, which
    // makes tick counts exact.
    platform::UseManualClock(1000, platform::CalendarTime{2024, 5, 3, 17, 12, 30, 45, 0});
    ResetEverything();
  }
  void TearDown() override {
    // A test may have closed the window itself, and a failed start leaves none.
    if (Shell().mainWindow) DestroyMainWindow();
    UnmountAllPacks();
    // A second start in the same folder needs this lock free, or it would end as another instance.
    ReleaseSingleInstance();
    ResetEverything();
    platform::UseRealClock();
  }

  StartOptions Options() const {
    StartOptions options;
    options.programDirectory = dir.path();
    // Inside the temporary folder, where a test can hold the lock itself to play the first copy.
    options.lockPath = dir / "instance.lock";
    return options;
  }
  // Starts up to the message loop with the given start script.
  int Start(const std::string& script = kCountingScript) {
    // Written before the start, which fails with kStatusInitGameFailed when no script is found.
    dir.Write("Script/_system.qbs", script);
    return StartGame(Options());
  }

  TempGameDir dir;
};

}  // namespace emaki::test
