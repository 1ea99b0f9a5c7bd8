#include "shell/startup.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "audio/sound_table.h"
#include "audio/stream_manager.h"
#include "display/display.h"
#include "display/display_hooks.h"
#include "display/picture_loader.h"
#include "display/surface/surface_table.h"
#include "files/file_access.h"
#include "files/game_settings.h"
#include "files/pack_archive.h"
#include "files/path_names.h"
#include "files/scrambler.h"
#include "input/buttons.h"
#include "input/ime.h"
#include "input/input_codes.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "movie/movie_hooks.h"
#include "movie/movie_slots.h"
#include "movie/movie_temp_files.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/font.h"
#include "platform/hook_table.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/movie_decoder.h"
#include "platform/process.h"
#include "render/render_table.h"
#include "scene/chips.h"
#include "scene/frame_words.h"
#include "scene/particle_camera.h"
#include "scene/scene_commands.h"
#include "scene/scene_hooks.h"
#include "script/expression_functions.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "seams/beside_actions.h"
#include "seams/fault_switch.h"
#include "seams/input_actions.h"
#include "seams/seam_steps.h"
#include "seams/state_digest.h"
#include "services/choice_marks.h"
#include "services/config_commands.h"
#include "services/cursor.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/history.h"
#include "services/input_commands.h"
#include "services/movie_commands.h"
#include "services/music_channel.h"
#include "services/page_cycle.h"
#include "services/page_snapshot.h"
#include "services/pcm_channels.h"
#include "services/registry_commands.h"
#include "services/rewind_ring.h"
#include "services/run_modes.h"
#include "services/save_files.h"
#include "services/sound_files.h"
#include "services/system_voice.h"
#include "services/thumbnails.h"
#include "shell/app_info_commands.h"
#include "shell/engine_reset.h"
#include "shell/frame_pacer.h"
#include "shell/frame_step.h"
#include "shell/message_loop.h"
#include "shell/mode_switch.h"
#include "shell/pending_services.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/window_proc.h"
#include "sim/event_commands.h"
#include "sim/event_scheduler.h"
#include "sim/free_db.h"
#include "sim/motion_commands.h"
#include "sim/motion_snapshot.h"
#include "sim/motion_tables.h"
#include "sim/sim_params.h"
#include "text/font_ctrl.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text/text_box.h"
#include "text/text_line.h"
#include "ui/backlog_screen.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"
#include "ui/selection_menus.h"
#include "ui/text_input_fields.h"
#include "ui/window_buttons.h"

namespace emaki {

namespace {

constexpr uint32_t kDisplayStartFlags = 0x300;
constexpr int kCursorSheetSlot = 998;
constexpr int kCursorSaveSlot = 999;
constexpr int kExitVoiceChannel = 7;
constexpr uint32_t kSleepWhileVoiceMs = 8;
// Register 23 bit 16: keep the page in the rewind ring at exit.
constexpr int kRegisterExitOptions = 23;
constexpr int32_t kExitStoresRewind = 0x10000;
constexpr int kRegisterDefaultFont = 8;
constexpr int kRegisterTextSmoothing = 9;
constexpr int kRegisterStartOptions = 11;
constexpr int kRegisterFastModeVeto = 150;

// The one window stands for the handle the sound layer and streams keep.
const void* WindowHandle() { return &Shell(); }

InputWindowInfo WindowInfoForInput() {
  InputWindowInfo info;
  info.fullScreen = Shell().fullScreenFlag != 0;
  WindowPosition(&info.clientLeft, &info.clientTop);
  info.desktopWidth = Shell().desktopWidth;
  info.desktopHeight = Shell().desktopHeight;
  return info;
}

uint8_t KeyStateByte(int code) {
  if (code < 0 || code >= kInputCodeCount) return 0;
  return GetKeyStateArray().current[static_cast<size_t>(code)];
}

// The two MessageOffsets pairs added up.
void MessageOffsetSum(int32_t* x, int32_t* y) {
  const std::array<int32_t, 4>& offsets = MessagePage().messageOffsets;
  *x = offsets[0] + offsets[2];
  *y = offsets[1] + offsets[3];
}

// The script rows of the scene, of message text, of the application info, of
// the sound channels, system voices and movies, of the registry, page table
// and global flags, of input and the cursor, of the history, choices and run
// modes, of the motion programs and data tables, of the simulation
// parameters, of the configuration, and of the user interface: popup menus,
// text-input fields, control windows, selection menus, window buttons and the
// backlog screen.
void BindCommands() {
  BindSceneCommands();
  BindChipCommands();
  BindTextHandlers();
  BindAppInfoCommands();
  BindPcmCommands();
  BindSystemVoiceCommands();
  BindMovieCommands();
  BindMusicCommands();
  BindRegistryCommands();
  BindInputCommands();
  BindRunModeCommands();
  BindHistoryCommands();
  BindPageCycleCommands();
  BindPageSnapshotCommands();
  BindSaveFileCommands();
  BindRewindCommands();
  BindThumbnailCommands();
  BindMotionCommands();
  BindDataTableCommands();
  BindSimParamCommands();
  BindEventCommands();
  BindConfigCommands();
  BindPopupCommands();
  BindTextInputCommands();
  BindControlWindowCommands();
  BindSelectionMenuCommands();
  BindWindowButtonCommands();
  BindBacklogCommands();
}

// Nothing is left for the main script to run: the window would stay
// without a word. A script whose last statement asks the game to end
// (@10 = 1) has ended as it should.
void ReportMainScriptEnded(const std::string& file, bool startScript, bool threadsRun) {
  if (GetRegister(kRegisterQuitRequest) == 1) return;
  const char* which = startScript ? "start" : "main";
  if (threadsRun) {
    platform::LogError("%s: the %s script ended: only its threads run on", file.c_str(), which);
  } else {
    platform::LogError("%s: the %s script ended: nothing more runs until the game is closed", file.c_str(), which);
  }
}

// Every hook table of the program, field by field; the fields not listed
// here are those of PendingHooks (pending_services.h).
void InstallHooks() {
  SetHook(&InputHooks::windowInfo, WindowInfoForInput);
  SetHook(&InputHooks::warpCursor, platform::WarpPointer);
  SetHook(&InputHooks::runModeFlags, [] { return ScriptRun().runModeFlags; });
  SetHook(&InputHooks::setRunModeFlags, SetRunModeFlags);
  SetHook(&InputHooks::messageKeys, MessageKeysForInput);
  SetHook(&InputHooks::fastModeVeto, [] { return GetRegister(kRegisterFastModeVeto); });
  SetHook(&InputHooks::windowButtonHover, [] { return GetRegister(kRegButtonsHovered); });
  SetHook(&InputHooks::redrawWindow, [] { PostWindowMessage({WindowMessage::kPaint}); });

  SetHook(&ScriptHostHooks::appRunning, [] { return Shell().appRunning != 0; });
  SetHook(&ScriptHostHooks::resetFramePacing, SkipReset);
  SetHook(&ScriptHostHooks::historyReplayStep, HistoryReplayStep);
  SetHook(&ScriptHostHooks::loadRequestedSave, [] { LoadRequestedSave(); });
  SetHook(&ScriptHostHooks::mainScriptEnded, ReportMainScriptEnded);
  SetHook(&ScriptHostHooks::replayLoops, EndLoopingReplay);

  SetHook(&ScriptInputReaders::cursorX, [] { return static_cast<int32_t>(GetCursorPos().x); });
  SetHook(&ScriptInputReaders::cursorY, [] { return static_cast<int32_t>(GetCursorPos().y); });
  SetHook(&ScriptInputReaders::keyState, KeyStateByte);
  SetHook(&ScriptInputReaders::heldButtons, [] { return GetButtonMasks().words.held; });

  SetHook(&MessageHooks::setRunModeFlags, SetRunModeFlags);
  SetHook(&MessageHooks::requestFullRedraw, [] { FullRedrawRequest() = 1; });
  SetHook(&MessageHooks::testGlobalFlag, [](int32_t flag) { return TestGlobalFlag(flag); });
  SetHook(&MessageHooks::setGlobalValue, [](int32_t index, int32_t value) { SetGlobalValue(index, value); });
  SetHook(&MessageHooks::playPcm, PlayPcmForMessage);
  SetHook(&MessageHooks::stopPcm, StopPcmForMessage);
  SetHook(&MessageHooks::pageEndRect, PageEndStepRect);
  SetHook(&MessageHooks::voiceRecord, StepVoiceRecord);
  SetHook(&MessageHooks::startMotion, MotionStartForText);
  SetHook(&MessageHooks::motionStatus, MotionStatusWord);
  SetHook(&MessageHooks::motionProgram, MotionProgramOf);
  SetHook(&MessageHooks::motionStep, MotionStepOf);
  SetHook(&MessageHooks::motionDefFlags, MotionDefFlags);
  SetHook(&MessageHooks::motionAwaitsTarget, MotionSlotAwaitsTarget);
  SetHook(&MessageHooks::standPart, StandPartWord);
  SetHook(&MessageHooks::loadPicture,
          [](int surface, const char* fileName) { DXGLloadSurf(surface, fileName, 0, -1); });

  SetHook(&TextBoxHooks::currentWindowObject, [] { return static_cast<int>(CurrentWindowObject()); });
  SetHook(&TextBoxHooks::messageOffsetSum, MessageOffsetSum);
  SetHook(&TextBoxHooks::drawObject, DrawObjectOntoSurface);

  InstallPageSnapshotHooks();

  SetHook(&ChoiceHistoryHooks::newestPage, HistoryNewestPage);
  SetHook(&ChoiceHistoryHooks::setNewestChoice, SetHistoryNewestChoice);
  SetHook(&ChoiceHistoryHooks::displayedChoice, HistoryDisplayedChoice);

  SetHook(&PageCycleHooks::endTicksEarly, [] { EndTicksEarly() = 1; });
  SetHook(&PageCycleHooks::isVoicePlaying, IsVoicePlaying);
  SetHook(&PageCycleHooks::recordSnapshot, RecordPageSnapshot);
  SetHook(&PageCycleHooks::pageStarted, NotePageStartForSeams);
  SetHook(&PageCycleHooks::fillSurfaceIds, FillSnapshotSurfaceIds);

  SetHook(&ConfigHooks::fullScreenFlag, [] { return Shell().fullScreenFlag; });
  SetHook(&ConfigHooks::setFullScreenFlag, [](int value) { Shell().fullScreenFlag = value; });
  SetHook(&ConfigHooks::switchToFullScreen, [] { SwitchToFullScreen(); });
  SetHook(&ConfigHooks::switchToWindowed, [] { SwitchToWindowed(); });
  SetHook(&ConfigHooks::setFrameSkipCap, [](int cap) { Pacer().skipCap = cap; });
  SetHook(&ConfigHooks::restartFrameClock, [] { Pacer().lastFrameTime = static_cast<int32_t>(platform::NowMs()); });

  SetHook(&SceneHooks::moviePollEvents, MoviePollEvents);
  SetHook(&SceneHooks::movieFindById, MovieFindById);
  SetHook(&SceneHooks::lockMovieSlot, LockMovieSlot);
  SetHook(&SceneHooks::unlockMovieSlot, UnlockMovieSlot);
  SetHook(&SceneHooks::updateCursor, [] { UpdateCursor(0); });
  SetHook(&SceneHooks::firstWaitingMark,
          [](WaitMarkRequest& mark) { return FirstWaitingMark(&mark.x, &mark.y, &mark.kind); });

  SetHook(&DisplayHooks::reapplyCamera, ReapplyCamera);
  SetHook(&DisplayHooks::fileIdOf, RegisteredFileIdOf);
  SetHook(&DisplayHooks::pageMode, &GlobalPageMode());

  SetHook(&MovieHooks::masterVolume, MasterVolumeForMovie);

  SetHook(&InputCommandHooks::retakeControlInput, TakeControlInput);

  SetHook(&platform::MessageBoxHooks::place, RunningStatementPlace);
  // A sound's rest decoded meanwhile is written before a box holds the ticks.
  SetHook(
      &platform::MessageBoxHooks::beforeHold, +[] { HandOverDecodedPcm(true); });
  SetHook(&FileLineHooks::runningStatement, RunningStatementCommand);
}

void MountPacks() { MountGamePacks(); }

void CentreCursor() {
  // Client and logical screen positions are the same point here.
  SetCursorClientPos(platform::kScreenWidth / 2, platform::kScreenHeight / 2);
  SetCursorPosValue({platform::kScreenWidth / 2, platform::kScreenHeight / 2});
}

void ClearImeWishes() {
  ImeWishes& wishes = EditImeWishes();
  wishes = ImeWishes{};
  wishes.compositionLimit = kDefaultCompositionLimit;
}

// The entry played, or 0.
int PlayExitVoice() {
  const int set = ExitVoiceSet();
  if (set == 0) return 0;
  int entry = GetGlobalValue(kValueExitVoiceEntry);
  int playSet = set;
  if (entry == 1) {
    if (set > 0) {
      entry = -1;  // weighted random of the set
    } else {
      entry = -3;  // the last of any set
      playSet = -set;
    }
  }
  return PlaySystemVoice(kExitVoiceChannel, playSet, entry);
}

std::string DeviceFailure() {
  const std::string reason = platform::TakeDeviceError();
  return reason.empty() ? "the device did not open" : reason;
}

// A compile error or a refused file has said why already.
void ReportNoStartScript() {
  if (LastScriptLoadFailure() != ScriptLoadFailure::kNotFound) return;
  const std::string_view script = kStartScript;
  const std::string base(script.substr(0, script.find('.')));
  platform::LogError("no start script: neither Script/%s nor ScrBin/%s.qbx in %s or its packs", kStartScript,
                     base.c_str(), ProgramDirectory().c_str());
}

// A failed InitGame leaves started services behind; the process ends next,
// which on the original let the system clean up.
void ReleaseAfterFailedStart() {
  ShutdownScriptSystem();
  DetachIme();
  MovieShutdown();
  platform::FinishMovieLibraryPreload();
  ShutdownPictureLoader();
  ReleaseDisplay();
  ShutdownStreamPlayers();
  DSLrelease();
  ReleaseInputDevices();
  platform::DestroyGameWindow();
  Shell().mainWindow = false;
}

}  // namespace

void InstallPageSnapshotHooks() {
  SetHook(&PageSnapshotHooks::saveMotion, SaveMotionSnapshot);
  SetHook(&PageSnapshotHooks::checkMotion, CheckMotionSnapshot);
  SetHook(&PageSnapshotHooks::restoreMotion, RestoreMotionSnapshot);
  SetHook(&PageSnapshotHooks::finishMotion, FinishRestoredMotions);
  SetHook(&PageSnapshotHooks::saveSchedule, SaveScheduleSnapshot);
  SetHook(&PageSnapshotHooks::checkSchedule, CheckScheduleSnapshot);
  SetHook(&PageSnapshotHooks::restoreSchedule, RestoreScheduleSnapshot);
  SetHook(&PageSnapshotHooks::saveMenus, SaveMenuSnapshot);
  SetHook(&PageSnapshotHooks::checkMenus, CheckMenuSnapshot);
  SetHook(&PageSnapshotHooks::restoreMenus, RestoreMenuSnapshot);
  SetHook(&PageSnapshotHooks::withoutPopupMenus, WordsWithoutOpenMenus);
  SetHook(&PageSnapshotHooks::endPopupMenus, [] {
    EndMenusForLoad();
    if (platform::FaultIs(platform::Fault::kRestorePopup)) ResetPopupMenus();
    if (platform::FaultIs(platform::Fault::kRestoreControlWindow)) ResetControlWindows();
    if (platform::FaultIs(platform::Fault::kRestoreFieldText)) ResetTextInputFields();
  });
}

namespace {

// Whether the game has movies to play: a Movie folder beside it, or movie
// files in its packs.
bool GameHasMovies() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(ProgramDirectory(), error)) {
    if (EqualsNoCase(entry.path().filename().string(), "Movie") && entry.is_directory(error)) return true;
  }
  for (int slot = 0;; ++slot) {
    const PackSlot* pack = GetPackSlot(slot);
    if (!pack) break;
    for (const PackEntry& e : pack->directory) {
      const std::string name = FoldedNoCase(pack->prefix + std::string(e.Name()));
      if (name.starts_with("movie\\") || name.ends_with(".mpg") || name.ends_with(".mpeg")) return true;
    }
  }
  return false;
}

}  // namespace

int CommonExit(int status) {
  // Every thread the start began ends before the platform closes: the font
  // configuration's in a game that never drew text, the movie libraries'
  // where the start failed before a shutdown.
  if (platform::CurrentBackend() == platform::BackendKind::kSdl) platform::FinishFontConfigLoad();
  platform::FinishMovieLibraryPreload();
  if ((status >> 8) & 0x20) UnmountAllPacks();
  // COM and the desktop repaint of the original have nothing to do here.
  ReleaseSingleInstance();
  return status;
}

int CheckSystem(const std::string& programDirectory) {
  ShellState& s = Shell();
  s.osVersionCode = kOsVersionCode;
  // Paths are UTF-8 on this system, the form of the wide twin.
  s.unicodePaths = 1;
  UnicodeText() = s.unicodePaths;
  SetProgramDirectory(programDirectory.empty() ? platform::ExecutableDirectory() : programDirectory);
  // The desktop as the player has it now, where the first window is centred.
  const platform::ScreenMode desktop = platform::DesktopScreenMode();
  s.screenDepth = desktop.bitsPerPixel;
  s.desktopWidth = desktop.width;
  s.desktopHeight = desktop.height;
  return 1;
}

void InitAppInfo() {
  ShellState& s = Shell();
  s.appInfoText.clear();
  s.appInfoInt.clear();
  // Free entries for the scripts, and the two data directories of the file
  // layer (1025, 4608), empty as there is no alternate directory.
  for (int key : {512, 513, 768, 769, 1024, 1025, 1792, 4096, 4352, 4608, 4864, 5120}) s.appInfoText[key] = "";
  for (int key : {514, 515, 770, 771, 1026, 1027}) s.appInfoInt[key] = 0;
  s.appInfoText[kAppInfoVersionFormat] = kVersionFormat;
  s.appInfoText[kAppInfoProductTitle] = kBuiltInTitle;
  s.appInfoInt[kAppInfoMajorVersion] = kMajorVersion;
  s.appInfoInt[kAppInfoMinorVersion] = kMinorVersion;
  s.appInfoText[kAppInfoCopyrightFormat] = "%s";
  s.appInfoText[kAppInfoCopyright] = kCopyrightText;
  s.appInfoText[kAppInfoHomePageFormat] = "%s";
  s.appInfoText[kAppInfoHomePage] = kHomePageAddress;
  SetAppInfoText(kAppInfoTitle, kBuiltInTitle);
  s.screenWidth = platform::kScreenWidth;
  s.screenHeight = platform::kScreenHeight;
}

void ApplySettings() {
  SetGlobalFlag(kFlagAniCursors);
  SetGlobalValue(kValueDefaultFont, 0);
  SetGlobalValue(kValueTextSmoothing, 1);
  RemoveSaveWriteLeftovers();
  ReadGlobalSave();
  Shell().fullScreenFlag = TestGlobalFlag(kFlagStartFullScreen);
  SetRegister(kRegisterTextSmoothing, GetGlobalValue(kValueTextSmoothing));
  SmoothTextOffSetting() = GetGlobalValue(kValueTextSmoothing) == 0 ? 1 : 0;
  SmoothTextOff() = SmoothTextOffSetting();
  SetRegister(kRegisterDefaultFont, GetGlobalValue(kValueDefaultFont));
  ConfiguredFontIndex() = GetGlobalValue(kValueDefaultFont);
  SetRegister(kRegisterStartOptions, 0);
}

int InitGame(int skipScripts) {
  ShellState& s = Shell();
  SetStreamWindow(WindowHandle());
  // Without sound the game runs silent.
  if (!DSLcreate(WindowHandle(), kPrimary44100Stereo16)) platform::LogError("no sound: %s", DeviceFailure().c_str());
  InitStreamPlayers();
  const uint32_t flags = kDisplayStartFlags | (s.fullScreenFlag ? kDisplayFullScreen : 0u);
  if (!CreateDisplay(platform::kScreenWidth, platform::kScreenHeight, 32, flags)) {
    platform::LogError("cannot open the display: %s", DeviceFailure().c_str());
    return 0;
  }
  SetViewSize(0.25f);
  const float target[3] = {0.0f, 0.0f, 0.0f};
  const float angles[3] = {3.14159265f / 6.0f, 3.14159265f / 4.0f, 0.0f};
  SetCamera(target, 20.0f, angles);
  InitRenderTable();
  platform::ShowGameWindow(true);
  PlaceMainWindow(0);
  InitInputDevices();
  CentreCursor();
  ResetKeyRepeat();
  RemoveAbandonedMovieCopies();
  MovieInit();
  // FFmpeg's libraries take some 60 ms to open: opened now, beside the
  // first frames, rather than in the first movie's. The window and the
  // sound device are open by now, so nothing waits on the loader for them.
  if (platform::CurrentBackend() == platform::BackendKind::kSdl && GameHasMovies()) {
    platform::PreloadMovieLibraries();
  }
  AttachIme();
  ClearImeWishes();
  // The mode word starts with its stop switches on; the marks the global
  // save brought stay.
  StartRunModes();
  ResetHistory();
  ResetPageCycle();
  if (!skipScripts) {
    InitScriptSystem();
    if (!StartMainScript(kStartScript)) {
      ReportNoStartScript();
      return 0;
    }
    SeedRandom();
    SeedRandom2FromClock();
  }
  {
    const EnginePictureLoad own;  // a game may have no cursor sheet of its own
    DXGLloadSurf(kCursorSheetSlot, "cur.fbx", 0, -1);
    DXGLloadSurf(kCursorSaveSlot, "cur.fbx", 0, -1);
  }
  CreateSurfaceSlot(kWorkSurfaceSlot, platform::kScreenWidth, platform::kScreenHeight, 0);
  LoadPcm("SEcmove", 31);
  LoadPcm("SEok", 30);
  LoadPcm("SEcancel", 29);
  ClearKeyLatches();
  return 1;
}

void ShutdownGame(int skipScripts) {
  if (GetRegister(kRegisterExitOptions) & kExitStoresRewind) {
    if (RefreshSnapshotThumbnail()) StoreRewindEntry();
  }
  // Only a voice that started is waited for: what else channel 7 plays may
  // loop for ever.
  const bool exitVoicePlays = PlayExitVoice() != 0;
  if (!skipScripts) ShutdownScriptSystem();
  DetachIme();
  MovieShutdown();
  platform::FinishMovieLibraryPreload();
  ShutdownPictureLoader();
  ReleaseDisplay();
  platform::ShowGameWindow(false);
  while (exitVoicePlays && IsSystemVoicePlaying(kExitVoiceChannel)) platform::SleepMs(kSleepWhileVoiceMs);
  ShutdownStreamPlayers();
  DSLrelease();
  ReleaseInputDevices();
  ReportUnnamedMissingSounds();
  // The global save is on disk before the program ends.
  FlushGameFileWrites();
}

void CloseApplication() {
  WriteEndDigest();
  ShellState& s = Shell();
  s.appRunning = 0;
  s.appClosing = 1;
  if (s.fullScreenFlag) {
    SwitchToWindowed();
    // So that the next start is in full screen again (a small screen's
    // forced full screen, never chosen, stays out of the file).
    SetGlobalFlag(kFlagStartFullScreen);
  }
  SetScreenSaverHooks(1, 0);
  ForgetCursorHandle();
  ShutdownGame(0);
  s.closeSequencePending = 0;
  PostQuitMessage();
}

int StartGame(const StartOptions& options) {
  const std::string folder =
      options.programDirectory.empty() ? platform::ExecutableDirectory() : options.programDirectory;
  const std::string lock = options.lockPath.empty() ? DefaultInstanceLockPath(folder) : options.lockPath;
  if (!AcquireSingleInstance(lock)) return kStatusAnotherInstance;
  ConfigureStateDigest(options.digestPath);
  ConfigureBesideAction(options.besideAction);
  ConfigureInputActions(options.inputActions);
  if (!CheckSystem(options.programDirectory)) return CommonExit(kStatusSystemSetupFailed);
  // Read while SDL opens the window and the screen: the first text needs
  // it. Not before SDL's video is up: its start may fork a D-Bus launcher,
  // and a child forked while this thread holds a lock of the allocator
  // waits for it for ever.
  if (platform::CurrentBackend() == platform::BackendKind::kSdl) platform::StartFontConfigLoad();
  InitScrambleKeys();
  MountPacks();
  InitAppInfo();
  ApplySettings();
  BindCommands();
  InstallHooks();
  InstallWindowEventHook();
  if (!CreateGameWindow()) {
    platform::LogError("cannot open the game window: %s", DeviceFailure().c_str());
    return CommonExit(kStatusWindowFailed);
  }
  StartFullScreenWhereWindowDoesNotFit();
  if (!InitGame(0)) {
    ReleaseAfterFailedStart();
    return CommonExit(kStatusInitGameFailed);
  }
  Shell().closeSequencePending = 1;
  Shell().appRunning = 1;
  return 0;
}

int RunGame(const StartOptions& options) {
  // A play begins from nothing of an earlier one in the process. The first
  // finds every table as the program was loaded: resetting them would only
  // make megabytes of zeros resident.
  static bool played = false;
  if (played) ResetEngine();
  played = true;
  const int status = StartGame(options);
  if (status != 0) return status;
  return CommonExit(RunMessageLoop());
}

std::string GetAppInfoText(int key) {
  auto it = Shell().appInfoText.find(key);
  return it == Shell().appInfoText.end() ? std::string() : it->second;
}

int32_t GetAppInfoInt(int key) {
  auto it = Shell().appInfoInt.find(key);
  return it == Shell().appInfoInt.end() ? 0 : it->second;
}

void SetAppInfoText(int key, const std::string& textSjis) {
  Shell().appInfoText[key] = textSjis;
  if (key != kAppInfoTitle) return;
  Shell().appTitle = textSjis;
  SetFileOpenBoxCaption(textSjis);
  if (Shell().mainWindow) platform::SetGameWindowCaption(textSjis);
}

void SetAppInfoInt(int key, int32_t value) { Shell().appInfoInt[key] = value; }

void ResetShell() {
  ResetShellState();
  ResetFramePacer();
  ResetWindowProc();
  ResetModeSwitch();
  ResetConfigCommands();
  ResetSeams();
}

}  // namespace emaki
