// Patches of any bytes over a real page snapshot, saved as a slot file
// (which fixes the checksum) and read back, then checked and restored. A
// refused image must change nothing the restore would have rebuilt; an
// accepted one must leave the call stacks and history inside their tables.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "display/surface/surface_history.h"
#include "files/file_access.h"
#include "files/scrambler.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"
#include "services/file_registry.h"
#include "services/history.h"
#include "services/page_snapshot.h"
#include "services/save_files.h"
#include "shell/startup.h"
#include "text/message_hooks.h"

namespace {

const emaki::SaveMagic kMagic{'K', 'Z', '7', 'V', 'S', '1', '0', '0'};
std::vector<uint8_t> g_base;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace emaki;
  char dir[] = "/tmp/fuzz_snapshotXXXXXX";
  if (!mkdtemp(dir)) std::abort();
  const std::string root = dir;
  mkdir((root + "/Script").c_str(), 0700);
  WriteText(root + "/Script/main.qbs", ":s\n@1 = 1\nIPageStart 5, 0\nWait 1\nJump \"s\"\n");
  WriteText(root + "/Script/th.qbs", ":t\nWait 1\n@2 = @2 + 1\nJump \"t\"\n");
  SetProgramDirectory(root);
  platform::UseManualClock(1000, platform::CalendarTime{2026, 1, 0, 2, 3, 4, 5, 0});
  platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return platform::kButtonOk; });
  InitScrambleKeys();
  InitScriptSystem();
  BindPageSnapshotCommands();
  // The blocks the program's start-up hooks in, so that each one's check
  // and restore meet hostile bytes too.
  InstallPageSnapshotHooks();
  if (!StartMainScript("main.qbs")) std::abort();
  RegisterFile(0, "main.qbs");
  ScriptRun().scriptSlot = (*GetObject(kMainContextObject))[kScriptSlot];
  // Two recorded objects, one with a thread, and a recorded surface.
  SnapshotObjectList().entries[0] = 4;
  SnapshotObjectList().entries[1] = 8;
  (*AllocObject(3))[kSourceSurface] = 2;
  (*AllocObject(7))[kSourceSurface] = 2;
  LoadObjectThread(7, "th", "t", false);
  SurfaceHistoryList()[0].surfacePlusOne = 3;
  MessagePage().currentPage = 5;
  RecordPageSnapshot(false);
  g_base.assign(PageSnapshot().begin(), PageSnapshot().end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace emaki;
  std::vector<uint8_t> image = g_base;
  // Patches: a 24-bit offset, a length, then that many bytes.
  for (size_t at = 0; at + 4 <= size;) {
    const size_t offset = (data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) % kPageSnapshotSize;
    size_t length = data[at + 3];
    at += 4;
    length = std::min({length, size - at, kPageSnapshotSize - offset});
    std::memcpy(image.data() + offset, data + at, length);
    at += length;
  }
  auto file = EncodeSlotFile(SnapshotView(image.data(), kPageSnapshotSize), platform::LocalTime(), kMagic);
  if (!file) std::abort();
  SaveTime time{};
  if (!DecodeSlotFile(*file, kMagic, &time)) std::abort();
  const SnapshotView view(file->data() + 24, kPageSnapshotSize);
  if (std::memcmp(view.data(), image.data(), kPageSnapshotSize) != 0) std::abort();
  const bool checked = CheckPageSnapshot(view);
  const int32_t mainPosition = (*GetObject(kMainContextObject))[kInstructionPosition];
  const int restored = RestorePageSnapshot(view);
  if (!checked && restored) std::abort();
  if (!restored && (*GetObject(kMainContextObject))[kInstructionPosition] != mainPosition) std::abort();
  for (int s = 0; s < kCallStackCount; ++s) {
    const int depth = CallStackAt(s).depth;
    if (depth < 0 || depth > kCallStackDepth) std::abort();
  }
  if (History().count < 0 || History().count > kHistorySize) std::abort();
  return 0;
}
