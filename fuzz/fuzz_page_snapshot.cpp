// Patches of any bytes over a real page snapshot, saved as a slot file
// (which fixes the checksum) and read back, then checked and restored. A
// refused image must change nothing the restore would have rebuilt; an
// accepted one must leave the call stacks and history inside their tables,
// must survive a few ticks of the schedule, the map screen and a selection
// menu working on what it brought, and must record a snapshot that passes
// its own check. Half the patches land in the menu and schedule blocks,
// whose words the base page fills.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/surface/surface_history.h"
#include "files/file_access.h"
#include "files/scrambler.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "script/byte_order.h"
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
#include "sim/event_commands.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "text/message_hooks.h"
#include "ui/selection_menus.h"

namespace {

const emaki::SaveMagic kMagic{'K', 'Z', '7', 'V', 'S', '1', '0', '0'};
std::vector<uint8_t> g_base;

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The map tick's state word, its query's control and results, and the
// schedule's seed: registers the snapshot carries.
constexpr int kMapState = 10;
constexpr int kMapControl = 11;

// Schedule rows holding events of several categories, all four kinds of
// map sprite mid-way, and a menu of two items with a companion.
void FillScheduleAndMenu() {
  using namespace emaki;
  EventTables& tables = Events();
  tables.eventCount = 6;
  for (int i = 0; i < tables.eventCount; ++i) {
    EventRecord& e = tables.events[static_cast<size_t>(i)];
    e.category = i % 3;
    e.categoryLimit = 4;
    e.days = 1 + i % 2;
    e.row = i % kScheduleRowCount;
    e.chance = 50;
    e.enableRegister = 30;
  }
  SetRegister(30, 1);
  for (int i = 0; i < tables.eventCount; ++i) AppendEntry(i % 3, i);
  MapSpriteList& sprites = MapSprites();
  const int32_t kinds[5] = {kSpriteMap, kSpriteArriving, kSpriteLeaving, kSpriteIcon + 1, kSpriteIcon};
  for (int i = 0; i < 5; ++i) {
    MapSprite& m = sprites.sprites[static_cast<size_t>(i)];
    m = MapSprite{kinds[i], i, 0, 0, i == 0 ? 3 : 7, 0x100 * (1 + i % 3), 3, 0, 0, 0, 0};
  }
  sprites.count = 5;
  SetRegister(kMapState, MapStateWord(512, 1));
  SetRegister(kMapControl, 0);
  uint8_t menu[kMenuSnapshotSize] = {};
  const auto put = [&](size_t at, int32_t v) { PutLe32(menu + at, static_cast<uint32_t>(v)); };
  put(0, 3);
  put(4, 7);
  put(128, 1);
  put(132, 1);
  put(256, 3);
  put(384, 1);
  put(388, kMenuItemDefined);
  put(392, kMenuItemDefined | kMenuItemAlwaysLit);
  for (size_t i = 0; i < 4; ++i) put(516 + 4 * i, i < 2 ? 0 : 800);
  RestoreMenuSnapshot(menu);
}

// What the restored page does next: the fixed scripts from their labels
// (the fuzzed thread positions are the interpreter's own fuzz), so that the
// schedule, map and menu code meets the restored words.
void RunRestoredPage() {
  using namespace emaki;
  DetachObjectThread(-1);
  if (!GetObject(7)) (*AllocObject(7))[kSourceSurface] = 2;
  LoadObjectThread(7, "th", "t", false);
  ObjectRecord& main = *GetObject(kMainContextObject);
  main[kInstructionPosition] = 0;
  main[kWaitCounter] = 0;
  for (int tick = 0; tick < 3; ++tick) RunScriptsFrame();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace emaki;
  static std::string dir = (std::filesystem::temp_directory_path() / "fuzz_snapshotXXXXXX").string();
  if (!mkdtemp(dir.data())) std::abort();
  const std::string root = dir;
  // The game folder goes when the run ends.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  mkdir((root + "/Script").c_str(), 0700);
  WriteText(root + "/Script/main.qbs", ":s\n@1 = 1\nIPageStart 5, 0\nWait 1\nJump \"s\"\n");
  WriteText(root + "/Script/th.qbs",
            ":t\nEvtCtrl 48, -1, 1\nEvtCtrl 241, 10, 0, 0, 0, -1\nEvtCtrl 242, 11, 20, 21, 22, 23, 24\n"
            "EvtCtrl 49\nMenu 2, 25, 0xFF, -1, -1\nWait 1\n@2 = @2 + 1\nJump \"t\"\n");
  SetProgramDirectory(root);
  platform::UseManualClock(1000, platform::CalendarTime{2026, 1, 0, 2, 3, 4, 5, 0});
  platform::SetMessageBoxResponder([](const platform::MessageBoxRequest&) { return platform::kButtonOk; });
  InitScrambleKeys();
  InitScriptSystem();
  BindPageSnapshotCommands();
  BindInterpreterHandlers();
  BindEventCommands();
  BindSelectionMenuCommands();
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
  FillScheduleAndMenu();
  RecordPageSnapshot(false);
  g_base.assign(PageSnapshot().begin(), PageSnapshot().end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace emaki;
  std::vector<uint8_t> image = g_base;
  // Patches: a 24-bit offset, a length, then that many bytes. An offset
  // with its top bit set lands in the menu block or the schedule block.
  for (size_t at = 0; at + 4 <= size;) {
    const size_t raw = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16);
    size_t offset = raw % kPageSnapshotSize;
    if (raw & 0x800000) {
      offset = (raw & 1) ? kSnapshotMenu + (raw >> 1) % kMenuSnapshotSize
                         : kSnapshotScheduleEvents + (raw >> 1) % kScheduleSnapshotSize;
    }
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
  if (!restored) return 0;
  RunRestoredPage();
  // What the engine records it must take back. Only IPageStart records,
  // and it names the statement it runs first.
  PageStatementOffset() = (*GetObject(kMainContextObject))[kInstructionPosition];
  RecordPageSnapshot(false);
  if (!CheckPageSnapshot(PageSnapshot())) std::abort();
  return 0;
}
