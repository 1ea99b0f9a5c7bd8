/*
 * Brings the engine back to its start state through one flat run of calls, with no branch and no
 * result. Modules clear themselves in their own reset functions, hook sets are emptied by type
 * through ClearHooks, and a few shared words are assigned directly. Nothing is stored here, so
 * state added to a module must be cleared in that module's reset or get a line in this list, or a
 * second start would see it.
 */
#include "shell/engine_reset.h"

#include "audio/sound_table.h"
#include "display/display.h"
#include "display/display_hooks.h"
#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "movie/movie_hooks.h"
#include "movie/movie_slots.h"
#include "platform/hook_table.h"
#include "platform/message_box.h"
#include "render/effect_param_slots.h"
#include "render/render_table.h"
#include "scene/chips.h"
#include "scene/compose_frame.h"
#include "scene/frame_words.h"
#include "scene/particle_camera.h"
#include "scene/scene_commands.h"
#include "scene/scene_hooks.h"
#include "script/command_table.h"
#include "script/expression_functions.h"
#include "script/interpreter.h"
#include "script/object_table.h"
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
#include "shell/frame_step.h"
#include "shell/message_loop.h"
#include "shell/startup.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "sim/motion_tables.h"
#include "sim/plan_calendar.h"
#include "sim/sim_params.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_box.h"
#include "text/text_colours.h"
#include "text/text_line.h"
#include "ui/backlog_screen.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"
#include "ui/selection_menus.h"
#include "ui/text_input_fields.h"
#include "ui/window_buttons.h"

namespace emaki {

void ResetEngine() {
  ResetShell();
  // FrameStepState starts with catchUpRequest at 1, so the first tick of the next start opens the
  // quiet period again: 1000 / 16 = 62 ticks with the buttons cleared.
  ResetFrameStep();
  // Were the sleep flag left on, the first RunLoopTurn of a second play would enter SleepIdle
  // before pacing any frame.
  ResetIdleWait();
  ResetScriptSystem();
  ResetCommandHandlers();
  // Leftover registers would steer the next play: register 10 at 1 ends the program at its first
  // tick, and a nonzero register 150 vetoes fast mode.
  ResetRegisterFile();
  ResetGlobalSave();
  ResetPcmChannels();
  ResetMusicChannel();
  ResetFileRegistry();
  ResetPageTable();
  ClearHooks<DisplayHooks>();
  ResetSoundConfig();
  ResetPopupMenus();
  HideList() = HideListState{};  // a game ended with a menu open keeps its hide bits
  ResetSystemVoices();
  ResetControlWindows();
  ResetTextInputFields();
  ResetSelectionMenus();
  ResetWindowButtons();
  ResetBacklogScreen();
  ResetCursor();
  ResetRunModes();
  ResetHistory();
  ResetPageCycle();
  ResetMotionTables();
  ResetSimParams();
  ResetEventScheduler();
  ClosePlanCalendar();
  ResetMapScreen();
  ResetReadMarks();
  ResetChoiceMarks();
  // FastModeActive asks for fast mode when either this flag or bit 0x400 of runModeFlags is set,
  // so both words are cleared together; one left over could start the next play at the 8 ms
  // period.
  FastModeFlag() = 0;
  ScriptRun().runModeFlags = 0;
  ResetKeyState();
  ResetButtons();
  ResetIme();
  ResetScene();
  ResetParticleCamera();
  ResetChips();
  ResetFrameWords();
  ClearHooks<SceneHooks>();
  ResetSceneCommands();
  // ClearHooks works on the one hook struct it names, so a new set of hooks needs its own line.
  ClearHooks<MessageHooks>();
  ClearHooks<InputHooks>();
  ClearHooks<ScriptHostHooks>();
  ClearHooks<ScriptInputReaders>();
  ClearHooks<TextBoxHooks>();
  ClearHooks<ChoiceHistoryHooks>();
  ClearHooks<PageCycleHooks>();
  ClearHooks<ConfigHooks>();
  ClearHooks<MovieHooks>();
  ClearHooks<PageSnapshotHooks>();
  ClearHooks<InputCommandHooks>();
  platform::ForgetToldMessageBoxes();
  ResetPageSnapshot();
  ResetSaveFiles();
  ResetRewindRing();
  ResetThumbnails();
  ResetMovieSlots();
  ResetDisplayState();
  ResetMessageWindows();
  ResetFontTables();
  ResetTextColours();
  ResetTextLineState();
  ResetSurfaceTable();
  ResetObjectTable();
  ResetRenderState();
  ResetEffectParamSlots();
  ResetSurfaceHistory();
  ResetPictureLoader();
  ResetPictureCache();
  ResetButtonBindings();
  ResetSoundLayer();
}

}  // namespace emaki
