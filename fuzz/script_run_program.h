// The program a whole-engine fuzz input stands for: a main script and up to
// three thread scripts whose statements come from the whole command table,
// or from a dictionary of real statements (the sample's scripts and the
// guide's game, cut into lines), and the input the player gives while it
// runs. The seed writer and the fuzz target read inputs the same way.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace emaki::fuzz {

// What the player does at one tick.
enum class PlayerAction : uint8_t {
  kClick,
  kRightClick,
  kMove,
  kKeyPress,
  kKeyRelease,
  kText,
  kWheel,
  kSave,
  kLoad,
  kCloseRequest,
  kFocus,
  kCount,
};

struct PlayerEvent {
  int tick = 0;
  PlayerAction action = PlayerAction::kMove;
  int32_t a = 0;
  int32_t b = 0;
};

// The engine's state machines a program's scenes drive, each on a page of
// its own: one bit each in ScriptRunProgram::scenes.
enum class Scene : uint8_t {
  kQueuedPictures,  // pictures queued for the background loader, with grants
  kMusic,
  kLoopingSound,  // the register-40 sound a load starts again
  kVoice,
  kMenu,  // a selection menu, polled
  kPopupMenu,
  kControlWindow,
  kTextField,
  kBacklogReplay,
  kThreads,  // threads on objects on and off the snapshot list
  kSaveAndLoad,
  kExtJump,
  kExtCall,
  kMotion,      // a motion program mid-step at a page start, on a listed object
  kSchedule,    // schedule rows and the map screen mid-fade at a page start
  kChips,       // a chip emitter with live chips at a page start
  kPictureAdd,  // pictures composited onto listed surfaces (LoadPicAdd, LoadPicAddA)
  kPageKind,    // a page started under a page kind of \PageKind(
  kVoiceText,   // a voice line of \Voice( in a message
  kCount,
};
const char* SceneName(Scene scene);

struct ScriptRunProgram {
  std::string mainScript;                // Script/_system.qbs (Shift-JIS)
  std::vector<std::string> threadFiles;  // Script/th0.qbs ... (Shift-JIS)
  std::string otherScript;               // Script/ex0.qbs: what ExtJump and ExtCall reach
  // What the scenes set up before the first page, in the main script's
  // start: the tables no page snapshot holds, which a load in a new
  // process has only from its own start.
  std::string startUp;
  uint32_t scenes = 0;  // bit (1 << Scene) for each scene the program has
  // Each scene with the number of the page it starts, in script order.
  std::vector<std::pair<Scene, int>> scenePages;
  int ticks = 0;
  int messageBoxAnswer = 0;  // the button every message box is answered with
  std::vector<PlayerEvent> events;
};

// The dictionary: statements of the sample's scripts and of the guide's
// game, read once from the source tree. Lines that do not compile on their
// own (block commands) are kept; the program is compiled whole in the end.
void LoadStatementDictionary(const std::string& sourceDir);
const std::vector<std::string>& StatementDictionary();

ScriptRunProgram BuildScriptRunProgram(const uint8_t* data, size_t size);

// Input bytes that make, in order, the dictionary lines [first, first +
// count) into the main script, with `threads` threads of the lines after,
// and the `scenes` spread among the main script's lines.
std::vector<uint8_t> DictionarySeed(size_t first, size_t count, int threads, const std::vector<Scene>& scenes = {});

}  // namespace emaki::fuzz
