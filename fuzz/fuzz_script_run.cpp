// The whole engine under generated scripts: the input chooses a main script
// and up to three thread scripts (script_run_program.h), which the program's
// own start-up compiles and runs on the null backend, beside the sample's
// pictures and sounds, for a few hundred ticks of the real frame loop while
// a player clicks, types, saves, loads and asks to close. Every input starts
// from an engine reset by the function the start-up itself calls.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/pack_archive.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/font.h"
#include "platform/input_events.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "script/interpreter.h"
#include "script/script_compiler.h"
#include "script_run_program.h"
#include "services/save_files.h"
#include "shell/engine_reset.h"
#include "shell/message_loop.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/window_proc.h"

namespace {

namespace fs = std::filesystem;
using emaki::fuzz::PlayerAction;
using emaki::fuzz::PlayerEvent;

constexpr int kTickMs = 16;
constexpr int kHoldTicks = 3;
constexpr int kSaveSlots = 4;

fs::path g_game;
// The message box responder is installed once and reads this at each box, so an input changes the
// answer by assigning here before the game starts.
int g_answer = emaki::platform::kButtonOk;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The sample's data, without its scripts: its packs but the script pack,
// and its loose folders but Script/.
void CopySampleData(const fs::path& sample) {
  for (const auto& entry : fs::directory_iterator(sample)) {
    const std::string name = entry.path().filename().string();
    if (name == "Script" || name == "ScrBin" || name == "Save" || name == "KZ7V_Sys.fpk") continue;
    // The length test comes first because size() - 4 would wrap on a shorter name and make substr
    // throw. Only top-level names are filtered; a .dat inside a copied folder is copied with it.
    if (name.size() > 4 && name.substr(name.size() - 4) == ".dat") continue;
    fs::copy(entry.path(), g_game / name, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

// What the previous input wrote: scripts, their compiled cache, saves.
void ClearGameFolder() {
  for (const char* dir : {"Script", "ScrBin", "Save"}) fs::remove_all(g_game / dir);
  for (const auto& entry : fs::directory_iterator(g_game)) {
    // The .lock match takes in instance.lock, the path each run hands to StartGame.
    if (entry.path().extension() == ".dat" || entry.path().extension() == ".lock") fs::remove(entry.path());
  }
}

void Push(emaki::platform::InputEventKind kind, int32_t code, int32_t x = 0, int32_t y = 0, std::string text = {}) {
  emaki::platform::PushInputEvent({.kind = kind, .code = code, .x = x, .y = y, .text = std::move(text)});
}

// The mix covers one and several characters, multi-byte UTF-8, and two bytes that can't occur in
// valid UTF-8.
const char* const kTypedTexts[] = {"a", "abc", "\xe3\x81\x82", "\xe6\xbc\xa2\xe5\xad\x97", "\xff\xfe", "0123456789"};

struct Releases {
  // The number is the tick the release is due, not the tick of the press: a click at tick 10 is
  // stored with 13.
  std::vector<std::pair<int, PlayerEvent>> pending;  // tick, the press
};

void Act(const PlayerEvent& e, int tick, Releases* releases) {
  using Kind = emaki::platform::InputEventKind;
  // Multiplying before dividing keeps the precision: 128 lands at half the width, while 128 / 256
  // alone would be 0.
  const int x = e.a * emaki::platform::kScreenWidth / 256;
  const int y = e.b * emaki::platform::kScreenHeight / 256;
  switch (e.action) {
    case PlayerAction::kClick:
    case PlayerAction::kRightClick:
      Push(Kind::kMouseMotion, 0, x, y);
      Push(Kind::kMouseButtonDown, e.action == PlayerAction::kClick ? 0 : 1, x, y);
      releases->pending.push_back({tick + kHoldTicks, e});
      break;
    case PlayerAction::kMove: Push(Kind::kMouseMotion, 0, x, y); break;
    case PlayerAction::kKeyPress:
      // Codes run from 1 to 255 and skip 0: 0 gives 1, 254 gives 255, and 255 wraps to 1.
      // Release() repeats the same formula, so the key that goes up is the one that went down.
      Push(Kind::kKeyDown, 1 + e.a % 255);
      releases->pending.push_back({tick + kHoldTicks, e});
      break;
    // Sent whether or not the key is down, so a key-up without a press can occur.
    case PlayerAction::kKeyRelease: Push(Kind::kKeyUp, 1 + e.a % 255); break;
    case PlayerAction::kText:
      if (e.b & 1) {
        // Odd b sends unfinished composition text, with b % 3 in the x field: b = 5 gives 2.
        Push(Kind::kTextEditing, 0, e.b % 3, 0, kTypedTexts[e.a % std::size(kTypedTexts)]);
      } else {
        // The value 255 is set apart for a 300-byte text, far longer than the table's entries.
        Push(Kind::kTextInput, 0, 0, 0, e.a == 255 ? std::string(300, 'x') : kTypedTexts[e.a % std::size(kTypedTexts)]);
      }
      break;
    case PlayerAction::kWheel: Push(Kind::kMouseWheel, 0, 0, e.a & 1 ? 1 : -1); break;
    case PlayerAction::kSave: emaki::WriteSlotSave(e.a % kSaveSlots); break;
    case PlayerAction::kLoad:
      // A save is written on the spot, but a load is only requested here: a = 6 asks for slot 2
      // with the request bit added. A second request made before the first is served replaces it.
      emaki::ScriptRun().saveLoadRequest = static_cast<uint32_t>(e.a % kSaveSlots) | emaki::kLoadRequestBit;
      break;
    case PlayerAction::kCloseRequest:
      emaki::PostWindowMessage({emaki::WindowMessage::kSysCommand, emaki::kScClose});
      break;
    case PlayerAction::kFocus:
      emaki::PostWindowMessage({emaki::WindowMessage::kActivate, e.a & 1});
      emaki::PostWindowMessage({emaki::WindowMessage::kActivateApp, e.a & 1});
      break;
    case PlayerAction::kCount: break;
  }
}

// Act() queues only clicks and key presses, so whatever isn't a key press is a mouse button. The
// position is worked out again from the press, so the button goes up where it went down.
void Release(const PlayerEvent& e) {
  using Kind = emaki::platform::InputEventKind;
  if (e.action == PlayerAction::kKeyPress) {
    Push(Kind::kKeyUp, 1 + e.a % 255);
    return;
  }
  Push(Kind::kMouseButtonUp, e.action == PlayerAction::kClick ? 0 : 1, e.a * emaki::platform::kScreenWidth / 256,
       e.b * emaki::platform::kScreenHeight / 256);
}

// One tick's worth of the message loop; false when the loop ended.
bool RunTick() {
  using emaki::platform::NowMs;
  const uint32_t until = NowMs() + kTickMs;
  // The signed difference keeps the comparison right when the 32-bit clock wraps: until = 5 and
  // now = 0xFFFFFFFB still leave 10 ms.
  while (static_cast<int32_t>(until - NowMs()) > 0) {
    const uint32_t before = NowMs();
    if (!emaki::RunLoopTurn()) return false;
    // A turn that leaves the manual clock standing is charged 1 ms; without this a loop with
    // nothing to wait for would never reach the end of the tick.
    if (NowMs() == before) emaki::platform::AdvanceManualClock(1);
  }
  return true;
}

// Each tick first delivers the events that are due, then the releases, then runs the loop. Events
// are taken in list order, so one placed behind a later tick waits for it. Releases still pending
// after the last tick are not sent.
void Play(const emaki::fuzz::ScriptRunProgram& program) {
  Releases releases;
  size_t next = 0;
  for (int tick = 0; tick < program.ticks; ++tick) {
    while (next < program.events.size() && program.events[next].tick <= tick)
      Act(program.events[next++], tick, &releases);
    for (auto it = releases.pending.begin(); it != releases.pending.end();) {
      if (it->first > tick) {
        ++it;
        continue;
      }
      Release(it->second);
      // erase() returns the following element, so the iterator moves on without an increment.
      it = releases.pending.erase(it);
    }
    if (!RunTick()) {
      // The loop has already ended by itself, so the window is not closed a second time below.
      emaki::CommonExit(emaki::kStatusNormalEnd);
      return;
    }
  }
  // The player closes the window.
  if (emaki::Shell().mainWindow) emaki::DestroyMainWindow();
  emaki::CommonExit(emaki::kStatusNormalEnd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace emaki;
  platform::InitPlatform(platform::BackendKind::kNull);
  std::string dir = (fs::temp_directory_path() / "fuzz_script_runXXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  // The exit handler reads this global, which was constructed before main and so is still alive
  // when the handler runs.
  g_game = dir;
  // The game folder, its font configuration and cache go when the run ends.
  std::atexit([] {
    std::error_code ignored;
    for (const std::string suffix : {"", "-fonts.conf", "-fontcache"})
      fs::remove_all(g_game.parent_path() / (g_game.filename().string() + suffix), ignored);
  });
  // Only Debian's IPA fonts, as the tests see them.
  const fs::path conf = g_game.parent_path() / (g_game.filename().string() + "-fonts.conf");
  WriteFile(conf,
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
            "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n<cachedir>" +
                (g_game.string() + "-fontcache") + "</cachedir>\n</fontconfig>\n");
  // The run stops here on failure, since with other fonts the same input could behave differently.
  if (!platform::UseFontConfigFile(conf.string())) std::abort();
  CopySampleData(EMAKI_SAMPLE_DIR);
  fuzz::LoadStatementDictionary(EMAKI_SOURCE_DIR);
  platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return g_answer; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace emaki;
  const fuzz::ScriptRunProgram program = fuzz::BuildScriptRunProgram(data, size);
  // EMAKI_FUZZ_PRINT=1 shows the program an input stands for.
  static const bool print = std::getenv("EMAKI_FUZZ_PRINT") != nullptr;
  if (print)
    std::fprintf(stderr, "---- _system.qbs\n%s---- %d ticks, %zu player events\n", program.mainScript.c_str(),
                 program.ticks, program.events.size());
  // Compiling first saves the file writes and engine start for a main script that is refused.
  // Thread files and ex0.qbs are not checked, so the engine may meet ones that don't compile.
  if (!CompileScript(program.mainScript).ok()) {
    if (print) std::fprintf(stderr, "(does not compile)\n");
    return 0;
  }
  // Must come before the writes: an input with one thread file would otherwise still find th1.qbs
  // from an earlier one.
  ClearGameFolder();
  WriteFile(g_game / "Script" / "_system.qbs", program.mainScript);
  for (size_t i = 0; i < program.threadFiles.size(); ++i)
    WriteFile(g_game / "Script" / ("th" + std::to_string(i) + ".qbs"), program.threadFiles[i]);
  WriteFile(g_game / "Script" / "ex0.qbs", program.otherScript);
  static constexpr int kAnswers[] = {platform::kButtonOk, platform::kButtonCancel, platform::kButtonYes,
                                     platform::kButtonNo};
  // The modulo matches the four answers above: 6 picks index 2, kButtonYes.
  g_answer = kAnswers[program.messageBoxAnswer % 4];

  // The same start time and date for each input, so a run that depends on the clock can be
  // repeated.
  platform::UseManualClock(1000, platform::CalendarTime{2026, 12, 2, 15, 9, 0, 0, 0});
  StartOptions options;
  options.programDirectory = g_game.string();
  options.lockPath = (g_game / "instance.lock").string();
  // As the program's own start-up does.
  ResetEngine();
  // Play() runs only when the start-up returns 0; the clean-up below runs in both cases.
  if (StartGame(options) == 0) Play(program);

  UnmountAllPacks();
  ReleaseSingleInstance();
  ResetEngine();
  platform::ResetDisplayWindow();
  // Play() can stop with presses still queued, and these must not reach the next input's game.
  platform::ClearInputEvents();
  return 0;
}
