/*
 * Loads cursor files into platform cursors and decides which one the system draws. LoadCursorFile
 * finds a file, has it decoded, and swaps the result in through ReplaceHandle, which destroys the
 * cursor it replaces. UpdateCursor then weighs the shown and forced flags, the message windows'
 * hide words and the pointer's place, and calls the platform when the outcome changes or the
 * caller forces it. The software cursor pass gets its own copy of the same words through
 * FillCursorPassInputs, so it must be refilled after they change.
 */
#include "services/cursor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "files/file_access.h"
#include "files/path_names.h"
#include "input/buttons.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "platform/display_window.h"
#include "platform/system_cursor.h"
#include "scene/cursor_layer.h"
#include "services/cursor_file.h"
#include "services/global_save.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr std::string_view kArrowName = "_arrow_";
// Cursor files are a few kilobytes; a larger file is not read at all.
constexpr uint32_t kMaxCursorFileBytes = 1u << 20;

// A handle of 0 with a name set means that the file was asked for but could not be used. The two
// last fields are what UpdateCursor chose before and serve only to detect a change.
struct CursorServiceState {
  int32_t handle = 0;
  std::string fileName;
  int32_t shown = 0;
  int32_t forced = 0;
  bool lastShown = false;
  bool lastOverFrame = false;
};

CursorServiceState& State() {
  static CursorServiceState state;
  return state;
}

// The name up to and with its dot; a dot is added when it has none.
std::string StemWithDot(std::string_view name) {
  // FindExtension's position lies just past the dot, so "hand.cur" and "hand" both become "hand.".
  const size_t extension = FindExtension(name);
  if (extension < name.size()) return std::string(name.substr(0, extension));
  return std::string(name) + (name.ends_with('.') ? "" : ".");
}

// LoadCursorFromFile: 0 when the file cannot be read as a cursor.
int32_t LoadPointerFromFile(const std::string& path) {
  std::optional<GameFile> file = OpenGameFile(path, false, false, 0, false);
  // The size is tested before the buffer is allocated, so a huge file costs no memory.
  if (!file || file->Size() > kMaxCursorFileBytes) return 0;
  std::vector<uint8_t> bytes(file->Size());
  if (!file->ReadAt(0, bytes)) return 0;
  // With animated cursors asked for, the system plays every frame at the
  // file's rates (jiffies of 1/60 s).
  if (TestGlobalFlag(kFlagAniCursors)) {
    // A plain cursor file yields nothing here and goes on to the still decoder below, so the flag
    // does not shut such files out.
    if (std::optional<CursorFileAnimation> animation = DecodeAnimatedCursorFile(bytes)) {
      std::vector<platform::PointerCursorImage> frames;
      for (CursorFileImage& f : animation->frames) {
        frames.push_back({f.width, f.height, f.hotX, f.hotY, false, std::move(f.pixels)});
      }
      std::vector<platform::PointerAnimationStep> steps;
      for (size_t i = 0; i < animation->stepFrames.size(); ++i) {
        // Needs 64 bits, since a large jiffy count times 1000 overflows 32. Ten jiffies give 10000
        // / 60 = 166 ms, rounded down, and the result is capped at what an int holds.
        const int64_t ms = int64_t{animation->stepJiffies[i]} * 1000 / 60;
        steps.push_back({animation->stepFrames[i], static_cast<int>(std::min<int64_t>(ms, INT32_MAX))});
      }
      return platform::CreateAnimatedPointerCursor(frames, steps);
    }
  }
  const std::optional<CursorFileImage> image = DecodeCursorFile(bytes);
  if (!image) return 0;
  return platform::CreatePointerCursor(image->pixels.data(), image->width, image->height, image->hotX, image->hotY);
}

// The one place where the held cursor changes. It destroys the old handle, so code that stores a
// handle directly would leak it. Passing the handle already held does nothing.
void ReplaceHandle(int32_t handle) {
  CursorServiceState& s = State();
  if (s.handle != handle) {
    // A new file while the old one is on show: the system shows the new
    // one at once (UpdateCursor acts only on changes of whether it shows).
    const bool onShow = s.handle != 0 && platform::ShownPointerCursor() == s.handle;
    platform::DestroyPointerCursor(s.handle);
    if (onShow) platform::ShowPointerCursor(handle);
  }
  s.handle = handle;
}

void SetFileName(std::string_view path) { State().fileName = path.substr(0, kCursorFileNameSize - 1); }

// In a window, over its frame: inside the window's rectangle but outside
// the client area.
bool OverFrame() {
  if (CurrentWindowInfo().fullScreen) return false;
  // The frame gives border widths, and the pointer is in client coordinates. With a left border of
  // 8, x = -5 is in the window but not in the client area, so it is over the frame; x = -9 is
  // outside both.
  const platform::ScreenRect frame = platform::GameWindowFrame();
  const CursorPosition p = GetCursorPos();
  const bool inWindow = p.x >= -frame.left && p.y >= -frame.top && p.x < platform::kScreenWidth + frame.right &&
                        p.y < platform::kScreenHeight + frame.bottom;
  const bool inClient = p.x >= 0 && p.y >= 0 && p.x < platform::kScreenWidth && p.y < platform::kScreenHeight;
  return inWindow && !inClient;
}

}  // namespace

void LoadCursorFile(std::string_view name) {
  CursorServiceState& s = State();
  if (name.empty()) {
    ReplaceHandle(0);
    s.fileName.clear();
    return;
  }
  static constexpr std::array<std::string_view, 3> kExtensions = {"ANI", "CUR", "OVL"};
  // The given extension is dropped, so a remembered name such as hand.OVL can be loaded again and
  // find hand.ANI once animated cursors are turned on.
  const std::string stem = StemWithDot(name);
  std::string path;
  std::string withExtension;
  // The file layer has no alternate data directory: two places per extension.
  for (size_t e = TestGlobalFlag(kFlagAniCursors) ? 0 : 2; e < kExtensions.size(); ++e) {
    withExtension = stem + std::string(kExtensions[e]);
    bool found = false;
    for (const std::string& place : {withExtension, "Cursor\\" + withExtension}) {
      path = place;
      if (FileExists(path, false, false)) {
        found = true;
        break;
      }
    }
    if (found) break;
  }
  // The file already in use is not decoded again, which also keeps a running animation from
  // restarting.
  if (EqualsNoCase(path, s.fileName)) return;
  int32_t handle = LoadPointerFromFile(path);
  if (handle == 0) {
    // The system arrow is a fallback: a readable cursor file with this name is used first. Any
    // other failure keeps the name without the folder, and the handle stays 0.
    if (EqualsNoCase(name, kArrowName)) {
      handle = platform::ArrowPointerCursor();
      path = kArrowName;
    } else {
      path = withExtension;
    }
  }
  ReplaceHandle(handle);
  SetFileName(path);
}

const std::string& CursorFileName() { return State().fileName; }

int32_t CursorFileHandle() { return State().handle; }

int32_t& CursorShownFlag() { return State().shown; }

int32_t& CursorForcedFlag() { return State().forced; }

void UpdateCursor(int force) {
  CursorServiceState& s = State();
  const HideListState& hide = HideList();
  const bool overFrame = OverFrame();
  // Forcing overrides the shown flag and both hide words, but not a missing handle.
  const bool shown =
      (s.forced != 0 || (s.shown != 0 && (hide.cursorHideWord & 0xFF) == 0 && hide.hiddenState == 0)) && s.handle != 0;
  if (!force && shown == s.lastShown && overFrame == s.lastOverFrame) return;
  s.lastShown = shown;
  s.lastOverFrame = overFrame;
  // Over the frame the arrow wins even when the game's cursor is hidden, so the borders can still
  // be used; 0 draws nothing.
  platform::ShowPointerCursor(overFrame ? platform::ArrowPointerCursor() : shown ? s.handle : 0);
}

int WarpCursor(int x, int y) {
  SetCursorClientPos(x, y);
  platform::WarpPointer(x, y);
  // The stored position is set at once, so code reading it in the same frame does not see the old
  // place.
  SetCursorPosValue({x, y});
  return 1;
}

void MouseReset() {
  CursorServiceState& s = State();
  ReplaceHandle(0);
  s.fileName.clear();
  s.shown = 0;
  s.forced = 0;
  // Called outright because ReplaceHandle changes the display only while the old handle is on
  // show, and over the frame the arrow is.
  platform::ShowPointerCursor(0);
  platform::SetWindowClassCursor(0);
}

// Unlike MouseReset this keeps the file name and both flags.
void ForgetCursorHandle() { ReplaceHandle(0); }

void FillCursorPassInputs() {
  CursorInputs& in = CursorPassInputs();
  const CursorServiceState& s = State();
  in.cursorFileHandle = s.handle;
  in.cursorShown = s.shown;
  in.cursorForced = s.forced;
  in.cursorHideWord = static_cast<uint32_t>(HideList().cursorHideWord);
  in.messageHideState = static_cast<uint32_t>(HideList().hiddenState);
}

void ResetCursor() {
  // Must come first: overwriting the state would lose the handle before it is destroyed.
  ReplaceHandle(0);
  State() = CursorServiceState{};
}

}  // namespace emaki
