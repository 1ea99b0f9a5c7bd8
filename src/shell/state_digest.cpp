#include "shell/state_digest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "effects/effect_slots.h"
#include "files/file_access.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "render/effect_param_slots.h"
#include "scene/chips.h"
#include "scene/clip_table.h"
#include "scene/cursor_layer.h"
#include "scene/frame_words.h"
#include "script/flow_commands.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "services/page_snapshot.h"
#include "services/pcm_channels.h"
#include "services/rewind_ring.h"
#include "services/save_files.h"
#include "services/sound_config.h"
#include "shell/frame_step.h"
#include "shell/message_loop.h"
#include "shell/mode_switch.h"
#include "shell/shell_state.h"
#include "shell/window_proc.h"
#include "sim/event_scheduler.h"
#include "sim/plan_calendar.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/control_windows.h"
#include "ui/popup_menus.h"
#include "ui/selection_menus.h"
#include "ui/text_input_fields.h"
#include "ui/window_buttons.h"

// What the digest leaves out, because it follows the wall clock and not the
// game's ticks, so that two plays of one game would differ by themselves:
// - whether a sound, voice or music plays, and its play position: the mixer
//   runs on the audio driver's own clock (the channel records, names,
//   format levels and parameters are kept);
// - movie positions and frames, for the same reason;
// - the tick of a record is written but is not part of the state: a load in
//   a new process, or a page run again from the ring, comes to the same page
//   after another count of ticks;
// - the pixels of surface 999, the cursor's save buffer: it holds what lay
//   under the cursor at the last frame drawn, and frames are drawn as the
//   wall clock allows;
// - the pixels of surface 1000, the primary image: it holds the last frame
//   presented with the pointer over it, whose animation follows the wall
//   clock (the drawing pages 1001 and 1002 are written);
// - each object's changed mark: every frame drawn clears it, and a burst
//   of ticks draws one frame;
// - the instruction word of the object whose script runs (at a page start,
//   object 1500): it holds where that script last yielded;
// - the backlog's display cursor and the frame counters of the shell, which
//   follow frames, not ticks.
// The background loader finishes its pictures on its own thread: a record
// waits until it has nothing it may do, so that the queue, grant and
// outcomes it writes do not depend on how fast the disk was (asking a
// slot's outcome takes its finished picture in, as any command reading the
// slot does).

namespace emaki {

namespace {

struct DigestState {
  std::FILE* file = nullptr;
  int pageOrdinal = 0;
  int64_t tick = 0;
};
DigestState g_digest;

enum class BesideKind {
  kNone,
  kSave,
  kLoad,
  kRing,
  kFullScreen,
  kAltEnter,
  kDisplayLost,
  kSoundLost,
  kSoundGone,
  kSlowReads
};

struct BesideAction {
  BesideKind kind = BesideKind::kNone;
  int32_t operand = 0;
  bool atTick = false;
  int64_t when = 0;
  bool done = false;
  bool dueAtNextTick = false;
  // What the game's own load screen asks with ILoadCall before its load.
  LoadCallTarget loadCall;
};
BesideAction g_beside;
int64_t g_ticks = 0;
int64_t g_tickLimit = 0;
bool g_altEnterBack = false;
int g_pagesSeen = 0;

// The player's actions of EMAKI_INPUT, in the file's order, which is kept
// sorted by page start and tick.
struct InputAction {
  int64_t page = 0;
  int64_t tick = 0;
  platform::InputEvent event;
};
std::vector<InputAction> g_input;
size_t g_nextInput = 0;
int64_t g_ticksSincePage = 0;
// Restores done beside the game: each enters a page the play had reached.
int g_besideRestores = 0;

constexpr int kCursorSaveSlot = 999;
constexpr int kObjectScriptNameWord = 39;
constexpr int kPictureSlots = 1000;

uint64_t Fnv(std::span<const uint8_t> bytes, uint64_t hash = 1469598103934665603ull) {
  for (uint8_t b : bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

void Line(const std::string& field, const std::string& value) {
  std::fprintf(g_digest.file, "page=%d tick=%" PRId64 " %s=%s\n", g_digest.pageOrdinal, g_digest.tick, field.c_str(),
               value.c_str());
}

std::string Hex(uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, v);
  return text;
}

std::string Words(std::span<const int32_t> words) {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(words[i]);
  }
  return out;
}

// Names are Shift-JIS; a digest line stays one line whatever they hold.
std::string Text(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == '%' || c >= 0x7F) {
      char esc[4];
      std::snprintf(esc, sizeof esc, "%%%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// File names as the engine compares them, without regard to letter case
// (a Shift-JIS character's second byte is left as it is).
std::string FileName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
    } else if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return Text(out);
}

std::string Name(const char* text) { return FileName(text ? std::string_view(text) : std::string_view()); }

void WriteRegisters() {
  for (int n = 0; n < kRegisterCount; ++n) {
    const int32_t v = GetRegister(n);
    if (v != 0) Line("reg." + std::to_string(n), std::to_string(v));
  }
}

void WriteGlobals() {
  // The full-screen start flag on its own: the close sets it after a play
  // that ended in full screen.
  Line("gflag.fullscreen", std::to_string(TestGlobalFlag(kFlagStartFullScreen)));
  const auto flags = GlobalFlagWords();
  for (size_t w = 0; w < flags.size(); ++w) {
    uint32_t word = flags[w];
    if (w == kFlagStartFullScreen / 32) word &= ~(1u << (kFlagStartFullScreen % 32));
    if (word != 0) Line("gflags." + std::to_string(w), Hex(word));
  }
  const auto values = GlobalValues();
  for (size_t n = 0; n < values.size(); ++n) {
    if (values[n] != 0) Line("gvalue." + std::to_string(n), std::to_string(values[n]));
  }
}

void WriteObjects(bool atPageStart) {
  for (int i = 0; i < kObjectCount; ++i) {
    const ObjectRecord* object = GetObject(i);
    if (!object) continue;
    // The script's name on its own line, so a diff names it.
    std::array<int32_t, kObjectWordCount> words = object->words;
    std::fill_n(words.begin() + kObjectScriptNameWord, kObjectScriptNameSize / 4, 0);
    // The running object's position word holds where it last yielded, not
    // the statement that runs (the page start): a restore enters the page
    // without yielding first. At the end every script has yielded, and the
    // last to run in a tick is the last on the thread list, whose order a
    // restore may change.
    if (atPageStart && i == ScriptRun().objectIndex) words[kInstructionPosition] = 0;
    // Cleared by each frame drawn, and frames follow the wall clock.
    words[kChanged] = 0;
    Line("obj." + std::to_string(i), Words(words));
    const std::string script = object->ScriptName();
    if (!script.empty()) Line("obj." + std::to_string(i) + ".script", Text(script));
    const int32_t* locals = LocalVariables(i);
    if (!locals) continue;
    const std::span<const int32_t> localWords(locals, kLocalVariableCount);
    for (int32_t v : localWords) {
      if (v != 0) {
        Line("obj." + std::to_string(i) + ".locals", Words(localWords));
        break;
      }
    }
  }
}

// Four lanes of eight bytes a step: a record hashes every surface's pixels,
// and bytes one at a time made that the slowest part of a page start.
uint64_t Mix(uint64_t lane, uint64_t v) {
  lane ^= v * 0x9E3779B97F4A7C15ull;
  lane = (lane << 31) | (lane >> 33);
  return lane * 0xC2B2AE3D27D4EB4Full;
}

uint64_t RowHash(const uint8_t* row, size_t bytes, uint64_t hash) {
  std::array<uint64_t, 4> lanes = {hash, hash ^ 0x1, hash ^ 0x2, hash ^ 0x3};
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    for (size_t k = 0; k < 4; ++k) {
      uint64_t v;
      std::memcpy(&v, row + i + 8 * k, 8);
      lanes[k] = Mix(lanes[k], v);
    }
  }
  for (; i + 8 <= bytes; i += 8) {
    uint64_t v;
    std::memcpy(&v, row + i, 8);
    lanes[0] = Mix(lanes[0], v);
  }
  for (; i < bytes; ++i) lanes[1] = Mix(lanes[1], row[i]);
  return Mix(Mix(Mix(lanes[0], lanes[1]), lanes[2]), lanes[3]);
}

uint64_t PixelHash(const SurfaceRecord& record) {
  uint64_t hash = 1469598103934665603ull;
  if (!record.pixels || record.width <= 0 || record.height <= 0 || record.bytesPerPixel <= 0) return 0;
  const size_t row = static_cast<size_t>(record.width) * static_cast<size_t>(record.bytesPerPixel);
  for (int32_t y = 0; y < record.height; ++y) {
    hash = RowHash(record.pixels + static_cast<ptrdiff_t>(y) * record.pitch, row, hash);
  }
  return hash;
}

void WriteSurfaces() {
  for (int slot = 0; slot < kSurfaceSlotCount; ++slot) {
    const SurfaceRecord* record = SurfaceSlot(slot);
    if (!record) continue;
    const std::string at = "surf." + std::to_string(slot);
    Line(at + ".name", Name(SurfaceName(slot)));
    Line(at + ".whole", Name(SurfaceWholeName(slot)));
    Line(at + ".size", std::to_string(record->width) + "x" + std::to_string(record->height));
    Line(at + ".mode", std::to_string(SurfaceMode(slot)));
    Line(at + ".key", Hex(record->colourKey));
    if (slot != kCursorSaveSlot && slot != kPrimarySurfaceSlot) Line(at + ".pixels", Hex(PixelHash(*record)));
  }
}

// The numbers once each, sorted: where a list holds a number follows when
// the page set it, which a restore may change.
void WriteNumberSet(const char* field, std::array<int32_t, kSnapshotListSize> numbers, size_t count) {
  std::sort(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(count));
  const auto end = std::unique(numbers.begin(), numbers.begin() + static_cast<ptrdiff_t>(count));
  Line(field, Words(std::span<const int32_t>(numbers.begin(), end)));
}

// What a restore rebuilds and what it leaves as the play before it left
// it, so that a twin can tell a surface or object a restore frees by
// design from one it loses.
void WriteSnapshotLists() {
  for (const auto& [field, list] :
       {std::pair{"keep.surfaces", &KeepSurfaceList()}, std::pair{"keep.objects", &KeepObjectList()},
        std::pair{"snap.objects", &SnapshotObjectList()}}) {
    std::array<int32_t, kSnapshotListSize> numbers{};
    size_t count = 0;
    for (const int32_t entry : list->entries) {
      if (entry > 0) numbers[count++] = entry - 1;
    }
    WriteNumberSet(field, numbers, count);
  }
  std::array<int32_t, kSnapshotListSize> numbers{};
  size_t count = 0;
  for (const SurfaceHistoryEntry& entry : SurfaceHistoryList()) {
    if (entry.surfacePlusOne > 0) numbers[count++] = entry.surfacePlusOne - 1;
  }
  WriteNumberSet("snap.surfaces", numbers, count);
}

void WriteMessageWindow(const std::string& name, size_t index, const MessageWindow& window);

// ---- the page snapshot, block by block ----

// The snapshot the page start has just recorded, read back as the image
// lays it out: what a save carries and what a restore rebuilds from. File
// ids are written as the names they stand for, list positions as the
// numbers they hold (where a list holds a number follows when the page set
// it), and the object records themselves are the object table's lines.
int32_t ImageWord(const uint8_t* image, size_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, image + offset, 4);
  return static_cast<int32_t>(v);
}

std::string ImageWords(const uint8_t* image, size_t offset, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += std::to_string(ImageWord(image, offset + 4 * i));
  }
  return out;
}

bool ImageZero(const uint8_t* image, size_t offset, size_t bytes) {
  return std::all_of(image + offset, image + offset + bytes, [](uint8_t b) { return b == 0; });
}

std::string ImageName(const uint8_t* image, size_t offset, size_t size) {
  return FileName(std::string_view(reinterpret_cast<const char*>(image + offset),
                                   strnlen(reinterpret_cast<const char*>(image + offset), size)));
}

// A registry id word by the name it stands for (0 and below as numbers).
std::string RegisteredName(int32_t id) {
  if (id <= 0) return std::to_string(id);
  const char* name = FindRegisteredFileName(id);
  return name ? FileName(name) : "unregistered:" + std::to_string(id);
}

constexpr size_t kImageListSize = static_cast<size_t>(kSnapshotListSize);
constexpr size_t kImagePartCount = 4;
constexpr size_t kImageObjectRecordBytes = static_cast<size_t>(kObjectWordCount) * 4;
constexpr size_t kImageMessageWindowBytes = static_cast<size_t>(kMessageWindowWords) * 4;
constexpr int kImageCallStackCount = 51;
constexpr size_t kImageCallDepth = 32;
constexpr size_t kImageMotionSlots = 20;
constexpr size_t kImageMotionSlotBytes = 140;
constexpr size_t kImageMotionTargetBytes = 8;
constexpr size_t kImageMotionDefBytes = 68;
constexpr size_t kImageScheduleRows = 5;
constexpr size_t kImageMapSprites = 64;
constexpr size_t kImageMapSpriteBytes = 44;
constexpr size_t kImageThumbnailBytes = 120 * 90 * 3;

void WriteImageSurfaces(const uint8_t* p) {
  for (size_t i = 0; i < kImageListSize; ++i) {
    const SurfaceHistoryEntry& entry = SurfaceHistoryList()[i];
    const int32_t count = ImageWord(p, kSnapshotPartCounts + 4 * i);
    if (entry.surfacePlusOne <= 0 && count == 0) continue;
    const std::string at = "image.surf." + std::to_string(entry.surfacePlusOne - 1);
    Line(at + ".parts", std::to_string(count));
    for (size_t k = 0; k < kImagePartCount; ++k) {
      const int32_t id = ImageWord(p, kSnapshotFileIds + 16 * i + 4 * k);
      const size_t record = kSnapshotLoadRecords + 96 * i + 24 * k;
      if (id == 0 && ImageZero(p, record, 24)) continue;
      Line(at + ".part." + std::to_string(k), RegisteredName(id) + ";" + ImageWords(p, record, 6));
    }
  }
}

void WriteImageObjects(const uint8_t* p) {
  for (size_t i = 0; i < kImageListSize; ++i) {
    const int32_t object = SnapshotObjectList().entries[i] - 1;
    if (object < 0) continue;
    const uint8_t* block = p + kSnapshotObjects + i * kSnapshotObjectBlockSize;
    const std::string at = "image.obj." + std::to_string(object);
    // Where its thread resumes (relative to its script's code, -1 without
    // one), whether it has one, and its effect parameters.
    Line(at + ".place", std::to_string(ImageWord(block, 4 * kInstructionPosition)) + "," +
                            std::to_string(ImageWord(block, 4 * kScriptSlot) != 0 ? 1 : 0));
    Line(at + ".source", std::to_string(ImageWord(block, 4 * kSourceSurface)));
    Line(at + ".params", ImageWords(block, kImageObjectRecordBytes, 20));
  }
}

void WriteImageMessageBlocks(const uint8_t* p) {
  Line("image.page", ImageWords(p, kSnapshotStatementOffset, 3));
  Line("image.history.count", std::to_string(ImageWord(p, kSnapshotHistoryCount)));
  for (size_t i = 0; i < static_cast<size_t>(kMessageWindowCount); ++i) {
    const size_t at = kSnapshotWindows + i * kImageMessageWindowBytes;
    if (ImageZero(p, at, kImageMessageWindowBytes)) continue;
    MessageWindow window{};
    std::memcpy(&window, p + at, sizeof window);
    WriteMessageWindow("image.msgwin.", i, window);
  }
  Line("image.hide.group", ImageWords(p, kSnapshotHideGroup, 2 * kHideListSize));
  Line("image.hide.words", ImageWords(p, kSnapshotHideWords, 5));
  Line("image.plates", ImageWords(p, kSnapshotPlateWords, 12));
  Line("image.menu.items", ImageWords(p, kSnapshotMenu, 32));
  Line("image.menu.enabled", ImageWords(p, kSnapshotMenu + 128, 32));
  Line("image.menu.companions", ImageWords(p, kSnapshotMenu + 256, 32));
  Line("image.menu.companionCount", std::to_string(ImageWord(p, kSnapshotMenu + 384)));
  Line("image.menu.states", ImageWords(p, kSnapshotMenu + 388, 32));
  Line("image.menu.rect", ImageWords(p, kSnapshotMenu + 516, 4));
  Line("image.cursor.file", ImageName(p, kSnapshotCursorName, 32));
  Line("image.cursor.shown", std::to_string(ImageWord(p, kSnapshotCursorShown)));
  Line("image.cursor.forced", std::to_string(ImageWord(p, kSnapshotCursorForced)));
  Line("image.overlayOff", std::to_string(ImageWord(p, kSnapshotOverlayOff)));
  Line("image.fast", std::to_string(ImageWord(p, kSnapshotFastFlag)));
}

// A thread's call stack by the object whose thread it is: the list closes
// up when a thread ends, and a restore may lay the threads out anew. A
// stack no thread stands at keeps its position's number.
std::string CallStackField(int stack) {
  const ThreadList& threads = Threads();
  if (stack < threads.count && stack < static_cast<int>(threads.objects.size()))
    return "calls.thread." + std::to_string(threads.objects[static_cast<size_t>(stack)]);
  return "calls." + std::to_string(stack);
}

void WriteImageCallStacks(const uint8_t* p) {
  for (int stack = 0; stack < kImageCallStackCount; ++stack) {
    const int32_t depth = ImageWord(p, kSnapshotCallDepths + 4 * static_cast<size_t>(stack));
    if (depth == 0) continue;
    std::string value = std::to_string(depth);
    for (size_t f = 0; f < static_cast<size_t>(std::clamp(depth, 0, 32)) && f < kImageCallDepth; ++f) {
      const size_t at =
          kSnapshotCallStacks + (static_cast<size_t>(stack) * kImageCallDepth + f) * kSnapshotCallFrameSize;
      value.append(";")
          .append(ImageName(p, at, kSnapshotCallFrameSize - 4))
          .append("+")
          .append(std::to_string(ImageWord(p, at + kSnapshotCallFrameSize - 4)));
    }
    Line("image." + CallStackField(stack), value);
  }
}

void WriteImageMotionAndSchedule(const uint8_t* p) {
  const size_t targets = kSnapshotMotion + kImageMotionSlots * kImageMotionSlotBytes;
  const size_t defs = targets + kImageMotionSlots * kImageMotionTargetBytes;
  for (size_t i = 0; i < kImageMotionSlots; ++i) {
    const std::string n = std::to_string(i);
    const size_t slot = kSnapshotMotion + i * kImageMotionSlotBytes;
    if (!ImageZero(p, slot, kImageMotionSlotBytes))
      Line("image.motion.slot." + n, ImageWords(p, slot, kImageMotionSlotBytes / 4));
    const size_t target = targets + i * kImageMotionTargetBytes;
    if (!ImageZero(p, target, kImageMotionTargetBytes))
      Line("image.motion.target." + n, ImageWords(p, target, kImageMotionTargetBytes / 4));
    const size_t def = defs + i * kImageMotionDefBytes;
    if (!ImageZero(p, def, kImageMotionDefBytes))
      Line("image.motion.def." + n, ImageWords(p, def, kImageMotionDefBytes / 4));
  }
  for (size_t row = 0; row < kImageScheduleRows; ++row) {
    const std::string at = "image.schedule." + std::to_string(row);
    Line(at + ".events", ImageWords(p, kSnapshotScheduleEvents + 64 * row, 16));
    Line(at + ".count", std::to_string(ImageWord(p, kSnapshotScheduleCounts + 4 * row)));
    Line(at + ".categories", ImageWords(p, kSnapshotScheduleCategories + 256 * row, 64));
    Line(at + ".days", ImageWords(p, kSnapshotScheduleDays + 64 * row, 16));
  }
  for (size_t i = 0; i < kImageMapSprites; ++i) {
    const size_t at = kSnapshotMapSprites + i * kImageMapSpriteBytes;
    if (!ImageZero(p, at, kImageMapSpriteBytes))
      Line("image.mapsprite." + std::to_string(i), ImageWords(p, at, kImageMapSpriteBytes / 4));
  }
  Line("image.mapsprites", std::to_string(ImageWord(p, kSnapshotMapSpriteCount)));
}

void WritePageImage() {
  const uint8_t* p = PageSnapshot().data();
  Line("image.music", RegisteredName(ImageWord(p, kSnapshotMusic)) + ";" + ImageWords(p, kSnapshotMusic + 4, 6));
  WriteImageSurfaces(p);
  WriteImageObjects(p);
  Line("image.chip", ImageWords(p, kSnapshotChip, kSnapshotChipSize / 4));
  WriteImageMessageBlocks(p);
  WriteImageCallStacks(p);
  WriteImageMotionAndSchedule(p);
  Line("image.thumbnail.source", std::to_string(ImageWord(p, kSnapshotThumbnailSource)));
  Line("image.thumbnail", Hex(Fnv(std::span(p + kSnapshotPageThumbnail, kImageThumbnailBytes))));
}

// The chips that live, each by its words, and the chips' mode word.
void WriteChips() {
  Line("chip.mode", std::to_string(ChipModeWord()));
  for (int id = 1; id <= kChipLastId; ++id) {
    if (IsChipLive(id)) Line("chip." + std::to_string(id), Words(ChipAt(id).words));
  }
}

// The sound settings a script sets and reads back: the format levels and
// the master volumes of the voice, sound-effect and music classes.
void WriteSoundSettings() {
  Line("sound.levels", Words(FormatLevels()));
  Line("sound.masters", Words(MasterVolumes()));
}

const char* QueuedLoadWord(QueuedLoad state) {
  switch (state) {
    case QueuedLoad::kNone: return "none";
    case QueuedLoad::kWaiting: return "waiting";
    case QueuedLoad::kLoaded: return "loaded";
    case QueuedLoad::kFailed: return "failed";
  }
  return "?";
}

void WriteLoader() {
  WaitForLoaderIdle();
  Line("loader.queue", std::to_string(LoadQueueCount()));
  Line("loader.budget", std::to_string(LoadBudget()));
  for (int slot = 0; slot < kPictureSlots; ++slot) {
    const QueuedLoad state = QueuedLoadState(slot);
    if (state == QueuedLoad::kNone) continue;
    Line("loader." + std::to_string(slot),
         std::string(QueuedLoadWord(state)) + "," + FileName(QueuedPictureName(slot)));
  }
}

std::string Params(const PcmParams& p) {
  return Words(std::array<int32_t, 5>{p.channel, p.loopStart, p.loopEnd, p.left, p.right});
}

void WriteSound() {
  const MusicChannel& music = MusicRecord();
  Line("music.path", FileName(music.path));
  Line("music.format", std::to_string(music.format));
  if (music.format >= 0 && static_cast<size_t>(music.format) < music.params.size()) {
    Line("music.params", Params(music.params[static_cast<size_t>(music.format)]));
  }
  const MusicMemo& memo = CurrentMusicMemo();
  Line("music.memo", Words(std::array<int32_t, 7>{memo.id, memo.format, memo.channel, memo.loopStart, memo.loopEnd,
                                                  memo.left, memo.right}));
  for (int channel = 0; channel < kPcmChannelCount; ++channel) {
    const PcmChannel* pcm = PcmChannelRecord(channel);
    if (!pcm || pcm->name.empty()) continue;
    std::string value = FileName(pcm->name) + "," + std::to_string(pcm->format);
    if (pcm->format >= 0 && static_cast<size_t>(pcm->format) < pcm->params.size()) {
      value += "," + Params(pcm->params[static_cast<size_t>(pcm->format)]);
    }
    Line("pcm." + std::to_string(channel), value);
  }
}

// A message window by the parts of its record, so that a difference names
// the part: its defaults, its text settings and colours, its pen, its face
// and plate layouts and its wait mark.
void WriteMessageWindow(const std::string& name, size_t index, const MessageWindow& window) {
  std::array<int32_t, kMessageWindowWords> words{};
  std::memcpy(words.data(), &window, sizeof window);
  bool used = false;
  for (int32_t w : words) used = used || w != 0;
  if (!used) return;
  struct Part {
    const char* name;
    size_t from;
    size_t to;
  };
  constexpr auto at = [](size_t offset) { return offset / 4; };
  const std::array<Part, 10> parts = {{
      {"object", at(offsetof(MessageWindow, textObject)), at(offsetof(MessageWindow, defaultFont))},
      {"defaults", at(offsetof(MessageWindow, defaultFont)), at(offsetof(MessageWindow, defaultColours))},
      {"defaultColours", at(offsetof(MessageWindow, defaultColours)), at(offsetof(MessageWindow, reserved28))},
      {"text", at(offsetof(MessageWindow, reserved28)), at(offsetof(MessageWindow, colours))},
      {"colours", at(offsetof(MessageWindow, colours)), at(offsetof(MessageWindow, reserved43))},
      {"ruby", at(offsetof(MessageWindow, reserved43)), at(offsetof(MessageWindow, rubyColours))},
      {"rubyColours", at(offsetof(MessageWindow, rubyColours)), at(offsetof(MessageWindow, reserved57))},
      {"pen", at(offsetof(MessageWindow, reserved57)), at(offsetof(MessageWindow, faceLayouts))},
      {"faces", at(offsetof(MessageWindow, faceLayouts)), at(offsetof(MessageWindow, noWait))},
      {"wait", at(offsetof(MessageWindow, noWait)), words.size()},
  }};
  const std::string prefix = name + std::to_string(index) + ".";
  for (const Part& part : parts) {
    Line(prefix + part.name, Words(std::span<const int32_t>(words.data() + part.from, words.data() + part.to)));
  }
}

void WriteControlWindows() {
  for (int window = 0; window < kControlWindowCount; ++window) {
    const ControlWindow* control = GetControlWindow(window);
    if (!control) continue;
    bool used = false;
    for (int32_t w : control->words) used = used || w != 0;
    if (!used) continue;
    const std::string prefix = "ctlwin." + std::to_string(window);
    Line(prefix + ".header", Words(std::span<const int32_t>(control->words.data(), kControlHeaderWords)));
    for (int item = 0; item < kControlItemCount; ++item) {
      const std::span<const int32_t> words(control->Item(item), kControlItemWords);
      if (std::any_of(words.begin(), words.end(), [](int32_t w) { return w != 0; }))
        Line(prefix + ".item." + std::to_string(item), Words(words));
    }
  }
}

void WriteWindowsAndMenus() {
  const auto& windows = MessageWindowTable();
  for (size_t i = 0; i < windows.size(); ++i) WriteMessageWindow("msgwin.", i, windows[i]);
  const MessagePageWords& page = MessagePage();
  Line("page.current", std::to_string(page.currentPage));
  Line("page.flags", std::to_string(page.currentPageFlags));
  Line("page.read", std::to_string(page.pageReadState));
  const HistoryList& history = History();
  Line("history.count", std::to_string(history.count));
  if (history.count > 0) {
    const auto count = static_cast<size_t>(std::min<int32_t>(history.count, kHistorySize));
    Line("history.entries",
         Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(history.entries.data()), count * sizeof(int32_t)))));
    Line("history.choices", Hex(Fnv(std::span(history.choices.data(), count))));
  }
  for (const auto& [name, menu] :
       {std::pair{"menu", &MainSelectionMenu()}, std::pair{"smenu", &SimpleSelectionMenu()}}) {
    std::string value =
        Words(menu->itemObjects) + ";" + Words(menu->itemEnabled) + ";" + Words(menu->itemStates) + ";" +
        Words(menu->companions) + ";" + std::to_string(menu->companionCount) + ";" +
        Words(std::array<int32_t, 4>{menu->rect.left, menu->rect.top, menu->rect.right, menu->rect.bottom});
    Line(name, value);
  }
  for (int menu = 0; menu < kPopupMenuCount; ++menu) {
    if (!PopupMenuDefined(menu)) continue;
    Line("popup." + std::to_string(menu), Words(*PopupMenuView(menu)));
  }
  const auto requests = PopupRequestQueue();
  if (!requests.empty()) Line("popup.queue", Words(requests));
  WriteControlWindows();
  const TextInputState& fields = GetTextInputState();
  for (int i = 0; i < kTextInputFieldCount; ++i) {
    const TextInputField& field = fields.fields[static_cast<size_t>(i)];
    if (field.text[0] == 0 && !field.layoutSet) continue;
    Line("field." + std::to_string(i) + ".text", Text(reinterpret_cast<const char*>(field.text.data())));
    Line("field." + std::to_string(i) + ".layout", Words(field.layout));
    Line("field." + std::to_string(i) + ".caret",
         Words(std::array<int32_t, 3>{field.caret.byte, field.caret.line, field.caret.column}));
  }
  Line("field.active", std::to_string(fields.activeField));
}

void WriteScripts() {
  const ScriptRunState& run = ScriptRun();
  Line("run.script", Text(run.scriptFile));
  Line("run.modes", Hex(run.runModeFlags));
  for (int stack = 0; stack < kCallStackCount; ++stack) {
    const CallStack& calls = CallStackAt(stack);
    if (calls.depth == 0) continue;
    std::string value = std::to_string(calls.depth);
    for (int i = 0; i < calls.depth && i < kCallStackDepth; ++i) {
      const CallFrame& frame = calls.frames[static_cast<size_t>(i)];
      value.append(";")
          .append(Text(std::string_view(frame.scriptName.data(), strnlen(frame.scriptName.data(), kCallFrameNameSize))))
          .append("+")
          .append(std::to_string(frame.returnOffset));
    }
    Line(CallStackField(stack), value);
  }
  const ThreadList& threads = Threads();
  std::string list;
  for (int i = 0; i < threads.count; ++i) {
    const int object = threads.objects[static_cast<size_t>(i)];
    if (i) list += ';';
    list += std::to_string(object) + "@" + std::to_string(ThreadPosition(object));
  }
  Line("threads", list);
}

// What a script reads back beside the object table: the clip rectangles,
// both random sources, the live overlay-off flag, the last Switch value.
void WriteSceneWords() {
  const ClipTableRecord& clips = ClipTable();
  std::string value = std::to_string(clips.count);
  for (int i = 0; i < std::clamp(clips.count, 0, kClipTableSize); ++i) {
    const Rect& r = clips.rects[static_cast<size_t>(i)];
    value += ";" + Words(std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom});
  }
  Line("clips", value);
  // Seeded from the clock, unless the frame clock fixes the seed.
  if (FrameClockOn()) {
    Line("random.state", std::to_string(RandomState()));
    Line("random2.state", Hex(Random2Fingerprint()));
  }
  Line("overlayOff", std::to_string(OverlayOffFlag()));
  Line("switch.value", std::to_string(SwitchValue()));
}

// The jumps a later tick takes: the pending event jumps and the reserved
// jumps and calls.
void WriteJumpTables() {
  for (int i = 0; i < kPendingEventJumpCount; ++i) {
    const PendingEventJump& e = PendingEventJumpAt(i);
    if (e.eventBits == 0 && e.script.empty() && e.label.empty()) continue;
    Line("jump.event." + std::to_string(i), std::to_string(e.object) + "," + Hex(e.eventBits) + "," +
                                                FileName(e.script) + "," + Text(e.label) + "," + Words(e.values));
  }
  for (int i = 0; i < kReservedJumpCount; ++i) {
    const ReservedJump& j = ReservedJumpAt(i);
    if (j.kind == 0 && j.script.empty() && j.label.empty()) continue;
    Line("jump.reserved." + std::to_string(i),
         std::to_string(j.kind) + "," + std::to_string(j.object) + "," + FileName(j.script) + "," + Text(j.label));
  }
}

// The effect data slots by size and bytes, and the effect parameter blocks
// by the object that owns each (a restore gives an object another number).
void WriteEffectSlots() {
  for (int slot = 0; slot < kEffectSlotCount; ++slot) {
    const EffectSlotBlock block = EffectSlotData(slot);
    const uint32_t size = EffectSlotSize(slot);
    if (size == 0 && !block.data) continue;
    const uint64_t hash = block.data ? Fnv(std::span<const uint8_t>(block.data, block.size)) : 0;
    Line("effslot." + std::to_string(slot), std::to_string(size) + "," + Hex(hash));
  }
  for (int n = 1; n <= kEffectParamSlotCount; ++n) {
    const EffectParamSlot* slot = EffectParamSlotAt(n);
    if (!slot || slot->owner == 0) continue;
    // Only the block its object reads: a freed object leaves its block's
    // owner word behind.
    const ObjectRecord* owner = GetObject(slot->owner);
    if (!owner || (*owner)[kEffectSlotNumber] != n) continue;
    Line("effparams.obj." + std::to_string(slot->owner), Words(slot->params));
  }
}

// The map screen's tables and the plan calendar, the window buttons and
// the cursor's animation frames and choices (their progress follows frames).
void WriteTablesAndButtons() {
  const EventTables& events = Events();
  Line("events.counts", Words(std::array<int32_t, 3>{events.iconCount, events.placeCount, events.eventCount}));
  const auto bytes = [](const auto& table, int32_t count) {
    const auto n = static_cast<size_t>(std::clamp<int32_t>(count, 0, static_cast<int32_t>(table.size())));
    return Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(table.data()), n * sizeof(table[0]))));
  };
  Line("events.icons", bytes(events.icons, events.iconCount));
  Line("events.places", bytes(events.places, events.placeCount));
  Line("events.events", bytes(events.events, events.eventCount));
  const PlanCalendarState& plan = PlanCalendar();
  if (plan.open) {
    const DayRecord& view = plan.range.empty() ? plan.today : plan.range.front();
    Line("calendar", std::to_string(plan.entries.size()) + ";" + std::to_string(plan.range.size()) + ";" +
                         Words(std::array<int32_t, 3>{view.date.year, view.date.month, view.date.day}) + ";" +
                         std::to_string(view.flags) + ";" + std::to_string(view.mark));
  }
  std::string buttons;
  for (const WindowButton& b : WindowButtons()) {
    if (!buttons.empty()) buttons += ';';
    buttons += Words(std::array<int32_t, 3>{b.object, b.baseCell, b.hitObject});
  }
  Line("winbuttons", buttons);
  const CursorAnimTableRecord& anims = CursorAnimTable();
  Line("cursor.anims", Hex(Fnv(std::span(reinterpret_cast<const uint8_t*>(anims.data()), sizeof anims))));
  Line("cursor.select", Words(CursorAnimSelect()));
}

void WriteRecord(const char* at) {
  if (!g_digest.file) return;
  g_digest.tick = g_ticks;
  Line("at", at);
  WriteRegisters();
  WriteGlobals();
  WriteObjects(std::strcmp(at, "page") == 0);
  WriteSurfaces();
  WriteSnapshotLists();
  WriteLoader();
  WriteSound();
  WriteSoundSettings();
  WriteChips();
  WriteWindowsAndMenus();
  WriteSceneWords();
  WriteJumpTables();
  WriteEffectSlots();
  WriteTablesAndButtons();
  // The image is the last page start's, written with that page's record.
  if (std::strcmp(at, "page") == 0) WritePageImage();
  WriteScripts();
  std::fflush(g_digest.file);
}

bool ParseInt(std::string_view text, int64_t* out) {
  int base = 10;
  if (text.rfind("0x", 0) == 0) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *out, base);
  return result.ec == std::errc() && result.ptr == end;
}

const char* ActionName(BesideKind kind) {
  switch (kind) {
    case BesideKind::kSave: return "save";
    case BesideKind::kLoad: return "load";
    case BesideKind::kRing: return "ring";
    case BesideKind::kFullScreen: return "fullscreen";
    case BesideKind::kAltEnter: return "alt-enter";
    case BesideKind::kDisplayLost: return "display-lost";
    case BesideKind::kSoundLost: return "sound-lost";
    case BesideKind::kSoundGone: return "sound-gone";
    case BesideKind::kSlowReads: return "slow-reads";
    case BesideKind::kNone: break;
  }
  return "none";
}

void CarryOut(BesideAction& action) {
  action.done = true;
  const char* name = ActionName(action.kind);
  // What a restore finds, for what it leaves as it was.
  if (action.kind == BesideKind::kLoad || action.kind == BesideKind::kRing) WriteRecord("before");
  switch (action.kind) {
    case BesideKind::kSave:
      WriteSlotSave(action.operand);
      // As a player who saves and quits: the next process loads the slot.
      FlushGameFileWrites();
      SetRegister(kRegisterQuitRequest, 1);
      break;
    case BesideKind::kLoad:
      ++g_besideRestores;
      if (!action.loadCall.label.empty()) PendingLoadCall() = action.loadCall;
      ScriptRun().saveLoadRequest = static_cast<uint32_t>(action.operand) | kLoadRequestBit;
      break;
    case BesideKind::kRing:
      ++g_besideRestores;
      StoreRewindEntry();
      if (!action.loadCall.label.empty()) PendingLoadCall() = action.loadCall;
      ScriptRun().saveLoadRequest = kRewindSlotBit | kLoadRequestBit;
      break;
    case BesideKind::kFullScreen: SwitchToFullScreen(); break;
    case BesideKind::kAltEnter:
      // Twice, as the player presses it: the way back once the first
      // switch has been handled by the window procedure.
      SwitchToFullScreen();
      FrameStep().catchUpRequest = 1;
      g_altEnterBack = true;
      break;
    case BesideKind::kDisplayLost: DisplayLost() = 1; break;
    case BesideKind::kSoundLost: platform::NoteSoundDeviceLost(); break;
    case BesideKind::kSoundGone:
      // A sound server that never comes back: every later open of the
      // output asks for a driver that is not there.
      setenv("SDL_AUDIODRIVER", "emaki-gone", 1);
      platform::NoteSoundDeviceLost();
      break;
    case BesideKind::kSlowReads:
    case BesideKind::kNone: break;
  }
  if (g_digest.file) {
    std::fprintf(g_digest.file, "page=%d tick=%" PRId64 " beside=%s\n", g_digest.pageOrdinal, g_ticks, name);
    std::fflush(g_digest.file);
  }
}

}  // namespace

void ConfigureStateDigest(const std::string& path) {
  if (g_digest.file) std::fclose(g_digest.file);
  g_digest = DigestState{};
  if (path.empty()) return;
  g_digest.file = std::fopen(path.c_str(), "a");
  if (!g_digest.file) platform::LogError("EMAKI_DIGEST: cannot write %s", path.c_str());
}

bool StateDigestOn() { return g_digest.file != nullptr; }

namespace {

int64_t InputPage() { return g_pagesSeen - g_besideRestores; }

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
  if (!ParseInt(words[0], &out->page) || !ParseInt(words[1], &out->tick) || out->page < 0 || out->tick < 0)
    return false;
  for (size_t i = 0; i < wanted; ++i) {
    if (!ParseInt(words[3 + i], &numbers[i]) || numbers[i] < -100000 || numbers[i] > 100000) return false;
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

// The actions due by now, queued where the platform queues device events.
void FeedInputActions() {
  const int64_t page = InputPage();
  while (g_nextInput < g_input.size() && g_input[g_nextInput].page == page &&
         g_input[g_nextInput].tick <= g_ticksSincePage) {
    platform::PushInputEvent(g_input[g_nextInput].event);
    ++g_nextInput;
  }
}

}  // namespace

void NotePageStartForDigest() {
  ++g_pagesSeen;
  g_ticksSincePage = 0;
  // A page entered again by a restore plays its actions again from its start.
  const int64_t page = InputPage();
  g_nextInput = static_cast<size_t>(std::lower_bound(g_input.begin(), g_input.end(), page,
                                                     [](const InputAction& a, int64_t p) { return a.page < p; }) -
                                    g_input.begin());
  if (g_digest.file) {
    g_digest.pageOrdinal = g_pagesSeen;
    WriteRecord("page");
  }
  // Carried out between ticks, not inside the page's own statement.
  if (g_beside.kind != BesideKind::kNone && !g_beside.done && !g_beside.atTick && g_pagesSeen == g_beside.when) {
    g_beside.dueAtNextTick = true;
  }
}

void WriteEndDigest() {
  if (!g_digest.file) return;
  WriteRecord("end");
  std::fclose(g_digest.file);
  g_digest.file = nullptr;
}

bool ConfigureBesideAction(const std::string& spec) {
  g_beside = BesideAction{};
  if (spec.empty()) return true;
  std::string_view text = spec;
  LoadCallTarget loadCall;
  const size_t call = text.find("+call:");
  if (call != std::string_view::npos) {
    const std::string_view target = text.substr(call + 6);
    const size_t colon = target.find(':');
    if (colon != std::string_view::npos)
      loadCall = {std::string(target.substr(0, colon)), std::string(target.substr(colon + 1))};
    text = text.substr(0, call);
  }
  const size_t at = text.find('@');
  const std::string_view what = text.substr(0, at);
  const size_t colon = what.find(':');
  const std::string_view word = what.substr(0, colon);
  int64_t operand = 0;
  if (colon != std::string_view::npos && !ParseInt(what.substr(colon + 1), &operand)) operand = -1;
  BesideAction action;
  action.operand = static_cast<int32_t>(operand);
  action.loadCall = loadCall;
  if (word == "save") action.kind = BesideKind::kSave;
  if (word == "load") action.kind = BesideKind::kLoad;
  if (word == "ring") action.kind = BesideKind::kRing;
  if (word == "fullscreen") action.kind = BesideKind::kFullScreen;
  if (word == "alt-enter") action.kind = BesideKind::kAltEnter;
  if (word == "display-lost") action.kind = BesideKind::kDisplayLost;
  if (word == "sound-lost") action.kind = BesideKind::kSoundLost;
  if (word == "sound-gone") action.kind = BesideKind::kSoundGone;
  if (word == "slow-reads") action.kind = BesideKind::kSlowReads;
  bool good = action.kind != BesideKind::kNone && operand >= 0;
  // Only a load or a rewind goes through a load screen.
  if (call != std::string_view::npos &&
      (loadCall.label.empty() || (action.kind != BesideKind::kLoad && action.kind != BesideKind::kRing)))
    good = false;
  if (action.kind == BesideKind::kSlowReads) {
    good = good && at == std::string_view::npos;
    if (good) {
      SetSlowFileReads(static_cast<uint32_t>(operand));
      if (g_digest.file) std::fprintf(g_digest.file, "page=0 tick=0 beside=slow-reads\n");
    }
    action.done = true;
  } else if (good) {
    const std::string_view when = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    int64_t n = 0;
    if (when.rfind("page:", 0) == 0 && ParseInt(when.substr(5), &n) && n > 0) {
      action.when = n;
    } else if (when.rfind("tick:", 0) == 0 && ParseInt(when.substr(5), &n) && n >= 0) {
      action.when = n;
      action.atTick = true;
    } else {
      good = false;
    }
  }
  if (!good) {
    platform::LogError("EMAKI_BESIDE: not an action: %s", spec.c_str());
    return false;
  }
  g_beside = action;
  return true;
}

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

void LimitTicks(int64_t ticks) { g_tickLimit = ticks; }

void StepBesideActions() {
  ++g_ticks;
  ++g_ticksSincePage;
  if (g_tickLimit > 0 && g_ticks > g_tickLimit) {
    platform::LogError("EMAKI_TICK_LIMIT: the play ran past %" PRId64 " ticks (page start %d)", g_tickLimit,
                       g_pagesSeen);
    if (g_digest.file) std::fflush(g_digest.file);
    std::fflush(stderr);
    std::_Exit(kTickLimitStatus);
  }
  FeedInputActions();
  if (g_altEnterBack && !Shell().modeSwitching) {
    g_altEnterBack = false;
    SwitchToWindowed();
    FrameStep().catchUpRequest = 1;
  }
  if (g_beside.kind == BesideKind::kNone || g_beside.done) return;
  const bool due = g_beside.atTick ? g_ticks >= g_beside.when : g_beside.dueAtNextTick;
  if (due) CarryOut(g_beside);
}

bool TickBoundWorkOn() {
  return g_tickLimit > 0 || g_nextInput < g_input.size() || g_altEnterBack ||
         (g_beside.kind != BesideKind::kNone && !g_beside.done);
}

void CountPassedTicks(int64_t ticks) {
  g_ticks += ticks;
  g_ticksSincePage += ticks;
}

void ResetStateDigest() {
  ConfigureStateDigest("");
  g_beside = BesideAction{};
  g_ticks = 0;
  g_pagesSeen = 0;
  g_altEnterBack = false;
  g_input.clear();
  g_nextInput = 0;
  g_ticksSincePage = 0;
  g_besideRestores = 0;
  SetSlowFileReads(0);
}

}  // namespace emaki
