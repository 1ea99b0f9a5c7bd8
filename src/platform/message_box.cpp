#include "platform/message_box.h"

#include <SDL.h>

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"
#include "platform/quit_signal.h"
#include "platform/text_encoding.h"

namespace emaki::platform {

namespace {

std::mutex g_responder_lock;
MessageBoxResponder g_responder;
MessageBoxHooks g_hooks;

// The boxes told on stderr, by place and text. Past the bound (a text that
// changes every time) boxes are told without being remembered.
std::mutex g_told_lock;
std::set<std::string> g_told;
constexpr size_t kMaxToldBoxes = 4096;

// False when this box was told before at the same place.
bool FirstTelling(const std::string& place, const std::string& text) {
  if (place.empty()) return true;
  std::string key = place;
  key += '\0';
  key += text;
  std::lock_guard lock(g_told_lock);
  if (g_told.count(key) != 0) return false;
  if (g_told.size() < kMaxToldBoxes) g_told.insert(std::move(key));
  return true;
}

// The box's text as one line of stderr: its own line breaks become blanks.
void SayOnStderr(const MessageBoxRequest& request) {
  std::string text = Cp932ToUtf8(request.text);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  const std::string place = g_hooks.place ? g_hooks.place() : std::string();
  if (!FirstTelling(place, request.text)) return;
  LogErrorText(place.empty() ? text : place + ": " + text);
}

int AnswerWithoutDisplay(unsigned type) {
  switch (type & kBoxButtonMask) {
    case kBoxOk: return kButtonOk;
    case kBoxYesNo: return kButtonNo;
    default: return kButtonCancel;
  }
}

bool IsHeadlessDriver(const char* driver) {
  return driver != nullptr && (SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "offscreen") == 0);
}

bool Named(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// Whether a box would be seen. The dummy and offscreen drivers have no
// screen, and without a display SDL falls back to starting another program
// (zenity) that can only fail and writes into our stderr.
bool BoxCanBeSeen() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
  if (IsHeadlessDriver(SDL_GetHint(SDL_HINT_VIDEODRIVER))) return false;
  return Named("DISPLAY") || Named("WAYLAND_DISPLAY");
}

// The processes started by the thread TID of process PID (0: this one).
std::vector<pid_t> ChildProcesses(pid_t pid, pid_t tid) {
  std::vector<pid_t> found;
  const std::string proc = pid == 0 ? std::string("/proc/self") : "/proc/" + std::to_string(pid);
  std::ifstream in(proc + "/task/" + std::to_string(tid) + "/children");
  pid_t child = 0;
  while (in >> child) found.push_back(child);
  return found;
}

// PID and every process under it, parents before their children. A
// dialog program may start helpers of its own from any of its threads.
void AddProcessTree(pid_t pid, std::vector<pid_t>* tree) {
  if (std::find(tree->begin(), tree->end(), pid) != tree->end()) return;
  tree->push_back(pid);
  std::error_code error;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    const pid_t tid = static_cast<pid_t>(std::atoi(task.path().filename().c_str()));
    for (const pid_t child : ChildProcesses(pid, tid)) AddProcessTree(child, tree);
  }
}

// Each one stopped as it is found, from the top, so that none starts
// another or leaves an orphan behind while the others go; looked over
// until no new one comes, then all killed.
void EndProcessTree(pid_t root) {
  std::vector<pid_t> stopped;
  for (;;) {
    std::vector<pid_t> tree;
    AddProcessTree(root, &tree);
    const size_t known = stopped.size();
    for (const pid_t pid : tree) {
      if (std::find(stopped.begin(), stopped.end(), pid) != stopped.end()) continue;
      kill(pid, SIGSTOP);
      stopped.push_back(pid);
    }
    if (stopped.size() == known) break;
  }
  for (const pid_t pid : stopped) kill(pid, SIGKILL);
}

// The backend waits for a box in a child process (its own fork, or a
// dialog program such as zenity or kdialog), where quit signals only set
// a flag or go nowhere. Two of them while the box is up end the game as
// two closes do: the box's process is taken away with everything it
// started. The backend may then show the box again another way; every
// process it starts until the box call returns goes the same way, so the
// call returns and the pump hears both signals.
class BoxSignalWatch {
 public:
  BoxSignalWatch()
      : tid_(static_cast<pid_t>(syscall(SYS_gettid))), before_(ChildProcesses(0, tid_)), thread_([this] { Watch(); }) {}
  ~BoxSignalWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  BoxSignalWatch(const BoxSignalWatch&) = delete;
  BoxSignalWatch& operator=(const BoxSignalWatch&) = delete;

 private:
  static constexpr auto kLook = std::chrono::milliseconds(25);

  void Watch() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kLook, [this] { return done_; })) {
      if (PendingQuitSignals() < 2) continue;
      for (const pid_t child : ChildProcesses(0, tid_)) {
        if (std::find(before_.begin(), before_.end(), child) == before_.end()) EndProcessTree(child);
      }
    }
  }

  const pid_t tid_;
  const std::vector<pid_t> before_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

int ShowSdlMessageBox(const MessageBoxRequest& request) {
  std::string text = Cp932ToUtf8(request.text);
  std::string caption = Cp932ToUtf8(request.caption);
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (request.type & kBoxIconMask) {
    case kBoxIconError: flags = SDL_MESSAGEBOX_ERROR; break;
    case kBoxIconWarning: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxButtonData buttons[3];
  int count = 0;
  switch (request.type & kBoxButtonMask) {
    case kBoxOkCancel:
      buttons[count++] = {0, kButtonOk, "OK"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"};
      break;
    case kBoxRetryCancel:
      buttons[count++] = {0, kButtonRetry, "Retry"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"};
      break;
    case kBoxYesNo:
      buttons[count++] = {0, kButtonYes, "Yes"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonNo, "No"};
      break;
    case kBoxYesNoCancel:
      buttons[count++] = {0, kButtonYes, "Yes"};
      buttons[count++] = {0, kButtonNo, "No"};
      buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonCancel, "Cancel"};
      break;
    default: buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kButtonOk, "OK"}; break;
  }
  int defaultButton = 0;
  if ((request.type & kBoxDefaultMask) == kBoxDefaultSecond) defaultButton = 1;
  if ((request.type & kBoxDefaultMask) == kBoxDefaultThird) defaultButton = 2;
  // A default past the last button falls back to the first, as the system does.
  if (defaultButton >= count) defaultButton = 0;
  buttons[defaultButton].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = count;
  data.buttons = buttons;
  int pressed = 0;
  int shown = 0;
  shown = WatchedForQuitSignals([&] { return SDL_ShowMessageBox(&data, &pressed); });
  if (shown != 0 || pressed < 0) return AnswerWithoutDisplay(request.type);
  return pressed;
}

}  // namespace

int WatchedForQuitSignals(const std::function<int()>& box) {
  const BoxSignalWatch watch;
  return box();
}

void ForgetToldMessageBoxes() {
  std::lock_guard lock(g_told_lock);
  g_told.clear();
}

void SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard lock(g_responder_lock);
  g_responder = std::move(responder);
}

int ShowMessageBox(std::string_view text, std::string_view caption, unsigned type) {
  MessageBoxRequest request{std::string(text), std::string(caption), type};
  SayOnStderr(request);
  MessageBoxResponder responder;
  {
    std::lock_guard lock(g_responder_lock);
    responder = g_responder;
  }
  if (responder) return responder(request);
  if (CurrentBackend() == BackendKind::kSdl && BoxCanBeSeen()) {
    if (g_hooks.beforeHold) g_hooks.beforeHold();
    return ShowSdlMessageBox(request);
  }
  return AnswerWithoutDisplay(type);
}

}  // namespace emaki::platform

namespace emaki {
template <>
platform::MessageBoxHooks& HookStorage<platform::MessageBoxHooks>() {
  return platform::g_hooks;
}
}  // namespace emaki
