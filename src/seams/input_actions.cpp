#include "seams/input_actions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/input_events.h"
#include "platform/log.h"
#include "seams/play_position.h"
#include "seams/seam_parse.h"
#include "shell/window_proc.h"

namespace emaki {

namespace {

// In the file's order, which is kept sorted by page start and tick.
struct InputAction {
  int64_t page = 0;
  int64_t tick = 0;
  platform::InputEvent event;
};
std::vector<InputAction> g_input;
size_t g_nextInput = 0;

// One line of the input file; false when it is not understood.
bool ParseInputLine(std::string_view line, InputAction* out) {
  std::array<std::string_view, 6> words;
  size_t count = 0;
  while (!line.empty()) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const size_t end = line.find_first_of(" \t\r");
    if (count == words.size()) return false;
    words[count++] = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
  }
  if (count < 3) return false;
  std::array<int64_t, 3> numbers{};
  const std::string_view what = words[2];
  const size_t wanted = what == "key-down" || what == "key-up"         ? 1
                        : what == "move"                               ? 2
                        : what == "button-down" || what == "button-up" ? 3
                                                                       : 0;
  if (wanted == 0 || count != 3 + wanted) return false;
  if (!ParseSeamInt(words[0], &out->page) || !ParseSeamInt(words[1], &out->tick) || out->page < 0 || out->tick < 0)
    return false;
  for (size_t i = 0; i < wanted; ++i) {
    if (!ParseSeamInt(words[3 + i], &numbers[i]) || numbers[i] < -100000 || numbers[i] > 100000) return false;
  }
  platform::InputEvent& e = out->event;
  if (what == "key-down" || what == "key-up") {
    if (numbers[0] < 1 || numbers[0] > 255) return false;
    e.kind = what == "key-down" ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
    e.code = static_cast<int32_t>(numbers[0]);
  } else if (what == "move") {
    e.kind = platform::InputEventKind::kMouseMotion;
    e.x = static_cast<int32_t>(numbers[0]);
    e.y = static_cast<int32_t>(numbers[1]);
  } else {
    if (numbers[0] < 0 || numbers[0] > 4) return false;
    e.kind =
        what == "button-down" ? platform::InputEventKind::kMouseButtonDown : platform::InputEventKind::kMouseButtonUp;
    e.code = static_cast<int32_t>(numbers[0]);
    e.x = static_cast<int32_t>(numbers[1]);
    e.y = static_cast<int32_t>(numbers[2]);
  }
  return true;
}

}  // namespace

bool ConfigureInputActions(const std::string& path) {
  g_input.clear();
  g_nextInput = 0;
  if (path.empty()) return true;
  std::ifstream in(path);
  if (!in) {
    platform::LogError("EMAKI_INPUT: cannot read %s", path.c_str());
    return false;
  }
  bool whole = true;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    InputAction action;
    if (!ParseInputLine(line, &action)) {
      platform::LogError("EMAKI_INPUT: %s line %d is not an action: %s", path.c_str(), lineNumber, line.c_str());
      whole = false;
      continue;
    }
    g_input.push_back(std::move(action));
  }
  // Fed in order of page start and tick, the file's order kept within one tick.
  std::stable_sort(g_input.begin(), g_input.end(), [](const InputAction& a, const InputAction& b) {
    return a.page != b.page ? a.page < b.page : a.tick < b.tick;
  });
  // The player's window has the focus, as the window system gives it to a
  // window clicked; without it the game takes no input. Handled before the
  // first frame, so that it falls within the start's quiet period: posted
  // in a tick of that period's burst, it would start a second one when the
  // burst ends and lose the actions of its ticks.
  if (!g_input.empty()) {
    PostWindowMessage({WindowMessage::kActivate, 1});
    PostWindowMessage({WindowMessage::kActivateApp, 1});
  }
  return whole;
}

void NoteInputPageStart() {
  // A page entered again by a restore plays its actions again from its start.
  const int64_t page = InputPage();
  g_nextInput = static_cast<size_t>(std::lower_bound(g_input.begin(), g_input.end(), page,
                                                     [](const InputAction& a, int64_t p) { return a.page < p; }) -
                                    g_input.begin());
}

void FeedInputActions() {
  const int64_t page = InputPage();
  while (g_nextInput < g_input.size() && g_input[g_nextInput].page == page &&
         g_input[g_nextInput].tick <= Play().ticksSincePage) {
    platform::PushInputEvent(g_input[g_nextInput].event);
    ++g_nextInput;
  }
}

bool InputActionsPending() { return g_nextInput < g_input.size(); }

void ResetInputActions() {
  g_input.clear();
  g_nextInput = 0;
}

}  // namespace emaki
