#include "services/page_snapshot.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "display/picture_decode.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "input/ime.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "render/effect_param_slots.h"
#include "scene/chips.h"
#include "scene/clip_table.h"
#include "scene/clip_table_side.h"
#include "scene/cursor_layer.h"
#include "scene/frame_words.h"
#include "scene/image_filters.h"
#include "scene/surface_commands.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/instruction.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"
#include "script/statement_place.h"
#include "seams/fault_switch.h"
#include "services/cursor.h"
#include "services/file_registry.h"
#include "services/history.h"
#include "services/music_channel.h"
#include "services/page_table.h"
#include "services/pcm_channels.h"
#include "services/read_marks.h"
#include "services/run_modes.h"
#include "services/thumbnails.h"
#include "text/message_hooks.h"
#include "text/message_text.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr int kListSize = kSnapshotListSize;
constexpr size_t kObjectRecordBytes = kObjectWordCount * 4;
constexpr size_t kParamBlockBytes = 80;
constexpr size_t kWindowBytes = kMessageWindowWords * 4;
constexpr int kDisplayObjects = 1500;
constexpr int kRebuiltSurfaces = 1000;
constexpr int32_t kEmptySource = -1;
constexpr int32_t kEffectKindFill = 1;
constexpr int32_t kSaveUnderLayer = 3;
constexpr int32_t kNoScript = -1;
constexpr int32_t kNoPage = -1;
constexpr int32_t kContinuationPage = 0x1;
constexpr int32_t kNoHistoryPage = 0x20000;
constexpr int kScheduleRows = 5;
constexpr int32_t kMaxScheduleCount = 15;
constexpr int32_t kMaxMapSprites = 64;
constexpr int kLoopNameRegister = 40;
constexpr size_t kLoopNameBytes = 20;
constexpr int kLoopParamRegister = 45;
constexpr int32_t kPictureCacheHint = 256;

static_assert(sizeof(EffectParamSlot) == kParamBlockBytes);
static_assert(sizeof(CallFrame) == kSnapshotCallFrameSize);
static_assert(sizeof(HideEntry) == 8);
static_assert(kSnapshotWindows + kMessageWindowCount * kWindowBytes == kSnapshotHideGroup);

struct SnapshotState {
  PageSnapshotImage image{};
  int exists = 0;
  SnapshotList keepSurfaces;
  SnapshotList objects;
  SnapshotList keepObjects;
  LoadCallTarget loadCall;
  // The page a restore re-enters (kNoPage: none): its start keeps the
  // thumbnail the restore brought back.
  int32_t reenteredPage = kNoPage;
  PageSnapshotHooks hooks;
};

SnapshotState& State() {
  static SnapshotState* state = new SnapshotState();
  return *state;
}

// ---- little-endian words ----

int32_t Word(const uint8_t* base, size_t offset) { return static_cast<int32_t>(GetLe32(base + offset)); }
void PutWord(uint8_t* base, size_t offset, int32_t value) { PutLe32(base + offset, static_cast<uint32_t>(value)); }

// Records kept as plain arrays of 32-bit words go word by word.
template <typename T>
void PutWords(uint8_t* out, const T& record) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  const auto words = std::bit_cast<std::array<uint32_t, sizeof(T) / 4>>(record);
  for (size_t i = 0; i < words.size(); ++i) PutLe32(out + 4 * i, words[i]);
}
template <typename T>
T GetWords(const uint8_t* in) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0);
  std::array<uint32_t, sizeof(T) / 4> words;
  for (size_t i = 0; i < words.size(); ++i) words[i] = GetLe32(in + 4 * i);
  return std::bit_cast<T>(words);
}

// Fixed-size names: the bytes up to the first zero; false without one.
bool HasTerminator(const uint8_t* p, size_t size) { return std::memchr(p, 0, size) != nullptr; }
std::string NameAt(const uint8_t* p, size_t size) {
  return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), size));
}
void PutName(uint8_t* p, size_t size, std::string_view name) {
  std::memset(p, 0, size);
  std::memcpy(p, name.data(), std::min(name.size(), size - 1));
}

// Names in a snapshot stay below the game's folder.
bool SafeRelativePath(std::string_view path) {
  if (path.empty()) return true;
  if (path[0] == '\\' || path[0] == '/' || path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool ListHolds(const SnapshotList& list, int32_t number) {
  return std::find(list.entries.begin(), list.entries.end(), number + 1) != list.entries.end();
}

size_t ObjectBlock(int position) { return kSnapshotObjects + static_cast<size_t>(position) * kSnapshotObjectBlockSize; }
size_t CallFrameAt(int stack, int frame) {
  return kSnapshotCallStacks +
         (static_cast<size_t>(stack) * kCallStackDepth + static_cast<size_t>(frame)) * kSnapshotCallFrameSize;
}
size_t DepthAt(int stack) { return kSnapshotCallDepths + static_cast<size_t>(stack) * 4; }

// ---- recording ----

void RecordMusic(uint8_t* p) {
  const MusicMemo& m = CurrentMusicMemo();
  const int32_t words[7] = {m.id, m.format, m.channel, m.loopStart, m.loopEnd, m.left, m.right};
  for (size_t i = 0; i < 7; ++i) PutWord(p, kSnapshotMusic + 4 * i, words[i]);
}

void RecordSurfaceHistory(uint8_t* p) {
  const auto& list = SurfaceHistoryList();
  for (size_t i = 0; i < kListSize; ++i) {
    const SurfaceHistoryEntry& e = list[i];
    PutWord(p, kSnapshotPartCounts + 4 * i, e.partCount);
    for (size_t k = 0; k < kSurfaceHistoryPartCount; ++k) {
      PutWord(p, kSnapshotFileIds + 16 * i + 4 * k, e.fileIds[k]);
      for (size_t w = 0; w < 6; ++w) PutWord(p, kSnapshotLoadRecords + 96 * i + 24 * k + 4 * w, e.parts[k].words[w]);
    }
  }
}

void RecordObjects(uint8_t* p) {
  for (int i = 0; i < kListSize; ++i) {
    uint8_t* block = p + ObjectBlock(i);
    std::memset(block, 0, kSnapshotObjectBlockSize);
    const int32_t o = State().objects.entries[static_cast<size_t>(i)] - 1;
    const ObjectRecord* object = o >= 0 && o < kDisplayObjects ? GetObject(o) : nullptr;
    if (!object) {
      PutWord(block, 4 * kSourceSurface, kEmptySource);
      continue;
    }
    ObjectRecord record = *object;
    const int slot = FindScriptSlot(-1, record.ScriptName());
    const bool scripted = !record.ScriptName().empty() && slot != 0;
    if (!scripted) record[kInstructionPosition] = kNoScript;
    // The slot number means nothing in another run; the word carries the
    // thread's list position + 1 instead, so that the restore can hand the
    // thread its own call stack wherever it is attached again (0: none).
    record[kScriptSlot] = scripted ? ThreadPosition(o) + 1 : 0;
    EncodeObjectRecord(record, block);
    if (const EffectParamSlot* params = EffectParamSlotAt(record[kEffectSlotNumber]))
      PutWords(block + kObjectRecordBytes, *params);
  }
}

void RecordWindowsAndMenus(uint8_t* p) {
  const auto& windows = MessageWindowTable();
  for (size_t i = 0; i < kMessageWindowCount; ++i) PutWords(p + kSnapshotWindows + i * kWindowBytes, windows[i]);
  const HideListState& hide = HideList();
  for (size_t i = 0; i < kHideListSize; ++i) PutWords(p + kSnapshotHideGroup + 8 * i, hide.entries[i]);
  int32_t cursorHideWord = hide.cursorHideWord;
  int32_t overlayOff = OverlayOffFlag();
  int32_t cursorForced = CursorForcedFlag();
  if (State().hooks.withoutPopupMenus) State().hooks.withoutPopupMenus(&cursorHideWord, &overlayOff, &cursorForced);
  const int32_t words[5] = {hide.count, hide.hideRequest, hide.showRequest, hide.hiddenState, cursorHideWord};
  for (size_t i = 0; i < 5; ++i) PutWord(p, kSnapshotHideWords + 4 * i, words[i]);
  const auto& plates = NamePlateRecords();
  for (size_t r = 0; r < 2; ++r)
    for (size_t w = 0; w < 6; ++w) PutWord(p, kSnapshotPlateWords + 24 * r + 4 * w, plates[r][w]);
  if (State().hooks.saveMenus) {
    State().hooks.saveMenus(p + kSnapshotMenu);
  } else {
    std::memset(p + kSnapshotMenu, 0, kSnapshotCursorName - kSnapshotMenu);
  }
  PutName(p + kSnapshotCursorName, kCursorFileNameSize, CursorFileName());
  PutWord(p, kSnapshotCursorShown, CursorShownFlag());
  PutWord(p, kSnapshotCursorForced, cursorForced);
  std::memset(p + kSnapshotReservedRect, 0, 16);
  PutWord(p, kSnapshotOverlayOff, overlayOff);
  PutWord(p, kSnapshotFastFlag, FastModeFlag());
}

void RecordCallStacks(uint8_t* p) {
  for (int s = 0; s < kCallStackCount; ++s) {
    const CallStack& stack = CallStackAt(s);
    for (int f = 0; f < kCallStackDepth; ++f) PutWords(p + CallFrameAt(s, f), stack.frames[static_cast<size_t>(f)]);
    PutWord(p, DepthAt(s), stack.depth);
  }
  // The main stack carries the page's own statement on top, which a
  // restore pops to re-enter the page; a full stack gives up its top.
  const CallStack& main = CallStackAt(kMainCallStack);
  const int top = std::clamp(main.depth, 0, kCallStackDepth - 1);
  const ScriptSlot* slot = GetScriptSlot(ScriptRun().scriptSlot);
  const size_t frame = CallFrameAt(kMainCallStack, top);
  PutName(p + frame, kCallFrameNameSize, slot ? slot->path : std::string());
  PutWord(p, frame + kCallFrameNameSize, PageStatementOffset());
  PutWord(p, DepthAt(kMainCallStack), top + 1);
}

void RecordBeforeHistory(uint8_t* p) {
  RecordMusic(p);
  RecordSurfaceHistory(p);
  RecordObjects(p);
  RecordChipEmitter(p + kSnapshotChip);
}

bool ReenteringRestoredPage(int32_t currentPage) {
  const int32_t restored = std::exchange(State().reenteredPage, kNoPage);
  return restored != kNoPage && currentPage != kNoPage &&
         (restored & kHistoryPageMask) == (currentPage & kHistoryPageMask);
}

void RecordAfterHistory(uint8_t* p) {
  const MessagePageWords& page = MessagePage();
  PutWord(p, kSnapshotStatementOffset, PageStatementOffset());
  PutWord(p, kSnapshotPageKind, page.currentPageKind);
  PutWord(p, kSnapshotCurrentPage, page.currentPage);
  RecordWindowsAndMenus(p);
  RecordCallStacks(p);
  const auto registers = Registers();
  for (size_t n = 0; n < kSnapshotRegisterCount; ++n) PutWord(p, kSnapshotRegisters + 4 * n, registers[n]);
  if (State().hooks.saveMotion) {
    State().hooks.saveMotion(p + kSnapshotMotion);
  } else {
    std::memset(p + kSnapshotMotion, 0, kSnapshotMotionSize);
  }
  if (State().hooks.saveSchedule) {
    State().hooks.saveSchedule(p + kSnapshotScheduleEvents);
  } else {
    std::memset(p + kSnapshotScheduleEvents, 0, kSnapshotScheduleSize);
  }
  PutWord(p, kSnapshotThumbnailSource, ThumbnailSource());
  // Nothing of a re-entered page is drawn yet (the restore blanked the back
  // page), so it keeps the picture it was saved with, as the ring does not
  // store it again; the next page takes a new one.
  if (!ReenteringRestoredPage(page.currentPage)) MakePageThumbnail();
  std::memcpy(p + kSnapshotPageThumbnail, ThumbnailWork().data(), kThumbnailBytes);
  std::memset(p + kSnapshotPreviewThumbnail, 0, kThumbnailBytes);
}

void RecordHistory(uint8_t* p) {
  const HistoryList& h = History();
  for (size_t i = 0; i < kHistorySize; ++i) PutWord(p, kSnapshotHistory + 4 * i, h.entries[i]);
  std::memcpy(p + kSnapshotHistoryChoices, h.choices.data(), kHistorySize);
  PutWord(p, kSnapshotHistoryCount, h.count);
}

// ---- checks ----

bool CheckNames(const uint8_t* p) {
  for (int i = 0; i < kListSize; ++i) {
    const uint8_t* name = p + ObjectBlock(i) + 4 * kScriptFileName;
    if (!HasTerminator(name, kObjectScriptNameSize) || !SafeRelativePath(NameAt(name, kObjectScriptNameSize)))
      return false;
  }
  for (int s = 0; s < kCallStackCount; ++s) {
    for (int f = 0; f < Word(p, DepthAt(s)); ++f) {
      const uint8_t* name = p + CallFrameAt(s, f);
      if (!HasTerminator(name, kCallFrameNameSize) || !SafeRelativePath(NameAt(name, kCallFrameNameSize))) return false;
    }
  }
  for (size_t i = 0; i < kMessageWindowCount; ++i) {
    const uint8_t* mark = p + kSnapshotWindows + i * kWindowBytes + offsetof(MessageWindow, rubyMark);
    if (!HasTerminator(mark, sizeof(MessageWindow::rubyMark))) return false;
  }
  const uint8_t* cursor = p + kSnapshotCursorName;
  return HasTerminator(cursor, kCursorFileNameSize) && SafeRelativePath(NameAt(cursor, kCursorFileNameSize));
}

bool WholeOffset(int32_t offset) { return offset >= 0 && offset % static_cast<int32_t>(kInstructionFileSize) == 0; }

// A surface the restore makes anew may be no larger than a picture may: a
// few bytes of a save must not cost gigabytes.
bool MadeSurfacesFit(const uint8_t* p, size_t entry, int parts) {
  for (size_t k = 0; k < static_cast<size_t>(parts); ++k) {
    if (Word(p, kSnapshotFileIds + 16 * entry + 4 * k) > 0) continue;
    const int64_t width = Word(p, kSnapshotLoadRecords + 96 * entry + 24 * k) & 0xFFFF;
    const int64_t height = Word(p, kSnapshotLoadRecords + 96 * entry + 24 * k + 4) & 0xFFFF;
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) return false;
  }
  return true;
}

bool CheckCounts(const uint8_t* p) {
  for (int s = 0; s < kCallStackCount; ++s) {
    const int32_t depth = Word(p, DepthAt(s));
    if (depth < 0 || depth > kCallStackDepth) return false;
  }
  if (Word(p, DepthAt(kMainCallStack)) < 1) return false;
  // Code offsets are whole instructions; whether they lie inside their
  // scripts the restore sees once it has loaded them.
  for (int s = 0; s < kCallStackCount; ++s)
    for (int f = 0; f < Word(p, DepthAt(s)); ++f)
      if (!WholeOffset(Word(p, CallFrameAt(s, f) + kCallFrameNameSize))) return false;
  for (int i = 0; i < kListSize; ++i) {
    const int32_t position = Word(p, ObjectBlock(i) + 4 * kInstructionPosition);
    if (position != kNoScript && !WholeOffset(position)) return false;
  }
  const int32_t history = Word(p, kSnapshotHistoryCount);
  if (history < 0 || history > kHistorySize) return false;
  // A thread tag names the call stack its thread owned: only a thread has
  // one, and no two threads owned the same.
  std::array<bool, kMaxThreads + 1> tagged{};
  for (int i = 0; i < kListSize; ++i) {
    const int32_t thread = Word(p, ObjectBlock(i) + 4 * kScriptSlot);
    if (thread < 0 || thread > kMaxThreads) return false;
    if (thread == 0) continue;
    if (Word(p, ObjectBlock(i) + 4 * kInstructionPosition) == kNoScript || tagged[static_cast<size_t>(thread)])
      return false;
    tagged[static_cast<size_t>(thread)] = true;
  }
  if (Word(p, kSnapshotMusic) != 0) {
    const int32_t channel = Word(p, kSnapshotMusic + 8);
    if (channel < 0 || channel >= kPcmChannelCount) return false;
  }
  for (size_t i = 0; i < kListSize; ++i) {
    const int32_t parts = Word(p, kSnapshotPartCounts + 4 * i);
    if (parts < 0 || parts > kSurfaceHistoryPartCount) return false;
    if (!MadeSurfacesFit(p, i, std::max(parts, 1))) return false;
  }
  const int32_t hidden = Word(p, kSnapshotHideWords);
  if (hidden < 0 || hidden > kHideListSize) return false;
  for (int r = 0; r < kScheduleRows; ++r) {
    const int32_t count = Word(p, kSnapshotScheduleCounts + 4 * static_cast<size_t>(r));
    if (count < 0 || count > kMaxScheduleCount) return false;
  }
  const int32_t sprites = Word(p, kSnapshotMapSpriteCount);
  return sprites >= 0 && sprites <= kMaxMapSprites;
}

// An offset into a loaded script's code: whole instructions, at most one
// past its end.
bool OffsetInside(int slot, int32_t offset) {
  const ScriptSlot* s = GetScriptSlot(slot);
  if (!s || offset < 0 || offset % static_cast<int32_t>(kInstructionFileSize) != 0) return false;
  return offset / static_cast<int32_t>(kInstructionFileSize) <= static_cast<int32_t>(s->script.code.size());
}

bool ScriptOffsetLoads(const std::string& name, int32_t offset) {
  if (name.empty()) return false;
  return OffsetInside(LoadScript(-1, name), offset);
}

bool RestoredObject(const uint8_t* block) {
  return Word(block, 4 * kSourceSurface) != kEmptySource || Word(block, 4 * kEffectKind) == kEffectKindFill;
}

// Every script the image names is loaded and every offset lies in it.
bool LoadNamedScripts(const uint8_t* p) {
  for (int i = 0; i < kListSize; ++i) {
    const int32_t o = State().objects.entries[static_cast<size_t>(i)] - 1;
    const uint8_t* block = p + ObjectBlock(i);
    if (o < 0 || o >= kDisplayObjects || !RestoredObject(block)) continue;
    const int32_t position = Word(block, 4 * kInstructionPosition);
    if (position == kNoScript) continue;
    if (!ScriptOffsetLoads(NameAt(block + 4 * kScriptFileName, kObjectScriptNameSize), position)) return false;
  }
  for (int s = 0; s < kCallStackCount; ++s) {
    for (int f = 0; f < Word(p, DepthAt(s)); ++f) {
      const size_t frame = CallFrameAt(s, f);
      if (!ScriptOffsetLoads(NameAt(p + frame, kCallFrameNameSize), Word(p, frame + kCallFrameNameSize))) return false;
    }
  }
  return true;
}

int RowNamed(std::string_view name) {
  const auto rows = CommandTable();
  for (size_t r = 0; r < rows.size() && rows[r].name; ++r)
    if (std::string_view(rows[r].name) == name) return static_cast<int>(r);
  return -1;
}

int PageStartRow() {
  static const int row = RowNamed("IPageStart");
  return row;
}

// The statements whose frame returns to the instruction after their
// command: the calls, a reserved call that WaitR takes, the backlog's
// replay and the page start's hook.
bool PushesReturnFrame(int row) {
  static const std::array<int, 7> rows = [] {
    std::array<int, 7> found{};
    const char* names[] = {"Call", "ExtCall", "CallSub", "ExtCallSub", "WaitR", "IMsgDisp", "IPageStart"};
    for (size_t i = 0; i < found.size(); ++i) found[i] = RowNamed(names[i]);
    return found;
  }();
  return row >= 0 && std::find(rows.begin(), rows.end(), row) != rows.end();
}

// The page a restore re-enters for `page`: the first of its continuation run.
int32_t FirstPageOfRun(int32_t page) {
  while (page > 0 && (PageFlags(page) & kContinuationPage)) --page;
  return page;
}

// The statement at `offset` (its values, then its command) is an
// IPageStart of `page` or of the first page of its continuation run. A page
// operand worked out at run time is not compared.
bool IsPageStartOf(const std::vector<Instruction>& code, int32_t offset, int32_t page) {
  if (!WholeOffset(offset)) return false;
  const auto size = static_cast<int32_t>(code.size());
  const int32_t start = offset / static_cast<int32_t>(kInstructionFileSize);
  int32_t at = start;
  while (at < size && code[static_cast<size_t>(at)].IsValue()) ++at;
  if (at >= size || code[static_cast<size_t>(at)].index != PageStartRow()) return false;
  const Instruction& command = code[static_cast<size_t>(at)];
  const int32_t first = at - command.count - CommandRow(command.index).s.extraOperands;
  if (page == kNoPage || command.count == 0 || first < start) return true;
  const Instruction& operand = code[static_cast<size_t>(first)];
  if (operand.index != kTagInt) return true;
  const int32_t number = operand.value & kHistoryPageMask;
  return number == (page & kHistoryPageMask) || number == FirstPageOfRun(page & kHistoryPageMask);
}

// A place a saved frame may return to: just after a statement that pushes
// a frame; the start of a page (the return of a load-call into the loaded
// page); a label (CallPush of the offset GetLabel gives). An edit before
// the place leaves it anywhere, mostly elsewhere than these.
bool ReturnPointHolds(const CompiledScript& script, int32_t offset) {
  const std::vector<Instruction>& code = script.code;
  const int32_t at = offset / static_cast<int32_t>(kInstructionFileSize);
  if (!WholeOffset(offset) || at > static_cast<int32_t>(code.size())) return false;
  if (at > 0) {
    const Instruction& before = code[static_cast<size_t>(at - 1)];
    if (!before.IsValue() && PushesReturnFrame(before.index)) return true;
  }
  if (IsPageStartOf(code, offset, kNoPage)) return true;
  return std::any_of(script.labels.begin(), script.labels.end(), [at](const ScriptLabel& l) { return l.code == at; });
}

// A thread waits at the start of a statement (its first value, or its
// command when it has none) or at the end of its script.
bool StartsStatement(const std::vector<Instruction>& code, int32_t offset) {
  const int32_t at = offset / static_cast<int32_t>(kInstructionFileSize);
  if (!WholeOffset(offset) || at > static_cast<int32_t>(code.size())) return false;
  return at == 0 || !code[static_cast<size_t>(at - 1)].IsValue();
}

// The script a saved place is in, loaded; null when it cannot be (the
// restore refuses that on its own).
const CompiledScript* PlaceScript(const std::string& name) {
  const ScriptSlot* slot = name.empty() ? nullptr : GetScriptSlot(LoadScript(-1, name));
  return slot ? &slot->script : nullptr;
}

// The page's own statement, checked beside its page number.
bool PageStartStillHolds(const uint8_t* p, std::string* script) {
  const int32_t depth = Word(p, DepthAt(kMainCallStack));
  if (depth < 1 || depth > kCallStackDepth) return false;
  const size_t frame = CallFrameAt(kMainCallStack, depth - 1);
  if (!HasTerminator(p + frame, kCallFrameNameSize)) return false;
  *script = NameAt(p + frame, kCallFrameNameSize);
  const CompiledScript* code = PlaceScript(*script);
  return code && IsPageStartOf(code->code, Word(p, frame + kCallFrameNameSize), Word(p, kSnapshotCurrentPage));
}

// ---- restoring ----

struct LoadCallPlan {
  bool wanted = false;
  int slot = 0;
  int32_t position = 0;
};

std::string LoadCallFile(std::string file) {
  FixPathSeparators(file);
  return WithScriptExtension(std::move(file));
}

bool PlanLoadCall(LoadCallPlan* plan) {
  LoadCallTarget& target = State().loadCall;
  if (target.label.empty()) return true;
  plan->wanted = true;
  plan->position = FindExtLabel(&plan->slot, -1, LoadCallFile(target.file), target.label.c_str(), true);
  return plan->position != kNoPosition && plan->slot != 0;
}

// Start-up's own surfaces (the work surface, the cursor sheet and its save
// buffer) are made once per run; no page rebuilds them.
bool StartupSurface(int s) { return s == kWorkSurfaceSlot || s == kCursorSheetSlot || s == kCursorSaveSlot; }

// ---- listed surfaces the screen already has ----

// Per list position: the surface stays as it is, its parts not loaded again.
using KeptSurfaces = std::array<bool, kListSize>;

SurfaceHistoryEntry SavedHistory(const uint8_t* p, size_t i) {
  SurfaceHistoryEntry e{};
  e.surfacePlusOne = SurfaceHistoryList()[i].surfacePlusOne;
  e.partCount = Word(p, kSnapshotPartCounts + 4 * i);
  for (size_t k = 0; k < kSurfaceHistoryPartCount; ++k) {
    e.fileIds[k] = Word(p, kSnapshotFileIds + 16 * i + 4 * k);
    for (size_t w = 0; w < 6; ++w) e.parts[k].words[w] = Word(p, kSnapshotLoadRecords + 96 * i + 24 * k + 4 * w);
  }
  return e;
}

bool PlacedPart(const SurfaceHistoryPart& part) {
  return (static_cast<uint32_t>(part.words[0]) >> 16) != 0 || (static_cast<uint32_t>(part.words[1]) >> 16) != 0;
}

bool BlankPart(int32_t fileId, const SurfaceHistoryPart& part) {
  return fileId <= 0 && (part.words[0] & 0xFFFF) != 0 && (part.words[1] & 0xFFFF) != 0;
}

// A history whose rebuild touches only its own surface and reads nothing
// but its pictures: a load or a blank first, then loads, blanks and
// composites of registered pictures. Masks (which also draw into their
// alpha surface) and tone filters are always rebuilt.
bool SelfContainedHistory(const SurfaceHistoryEntry& e) {
  if (e.partCount < 1 || e.partCount > kSurfaceHistoryPartCount) return false;
  for (int k = 0; k < e.partCount; ++k) {
    const int32_t id = e.fileIds[static_cast<size_t>(k)];
    const SurfaceHistoryPart& part = e.parts[static_cast<size_t>(k)];
    if (id > 0) {
      if (!FindRegisteredFileName(id) || part.words[4] != 0 || (k == 0 && PlacedPart(part))) return false;
    } else if (id == kToneFilterFileId || (k == 0 && !BlankPart(id, part))) {
      return false;
    }
  }
  return true;
}

// What a rebuild of the history stamps the surface with and stores as its
// kind: its last load's or blank's.
struct RebuiltRecord {
  std::string name;
  uint32_t flags = 0;
};
RebuiltRecord RebuiltRecordOf(const SurfaceHistoryEntry& e);

// The listed surfaces whose pixels are already exactly what their saved
// history rebuilds: the live history equals the saved one, the pixels have
// not changed since they were last known to be that history's rebuild, and
// no other surface's mask draws into them.
KeptSurfaces FindKeptSurfaces(const uint8_t* p) {
  KeptSurfaces kept{};
  std::array<bool, kListSize> alpha{};
  std::array<int, kRebuiltSurfaces> listings{};
  for (size_t i = 0; i < kListSize; ++i) {
    const SurfaceHistoryEntry saved = SavedHistory(p, i);
    const int s = saved.surfacePlusOne - 1;
    if (s >= 0 && s < kRebuiltSurfaces) ++listings[static_cast<size_t>(s)];
    for (int k = 0; k < std::clamp(saved.partCount, 0, kSurfaceHistoryPartCount); ++k) {
      const int32_t w4 = saved.parts[static_cast<size_t>(k)].words[4];
      if (saved.fileIds[static_cast<size_t>(k)] > 0 && w4 > 0 && w4 < kListSize) alpha[static_cast<size_t>(w4)] = true;
    }
  }
  for (size_t i = 0; i < kListSize; ++i) {
    const SurfaceHistoryEntry saved = SavedHistory(p, i);
    const int s = saved.surfacePlusOne - 1;
    if (s < 0 || s >= kRebuiltSurfaces || listings[static_cast<size_t>(s)] != 1 || alpha[i]) continue;
    const SurfaceRecord* record = SurfaceSlot(s);
    if (!record || !record->rebuildKnown || !SameRebuild(record->rebuildHistory, saved) || !SelfContainedHistory(saved))
      continue;
    // The name tells that the registry still names the file it was loaded
    // from; a rebuild would stamp it again.
    if (RebuiltRecordOf(saved).name != record->wholeName) continue;
    kept[i] = StillRebuildExact(*record);
  }
  return kept;
}

bool KeptSurface(const KeptSurfaces& kept, int s) {
  for (size_t i = 0; i < kListSize; ++i)
    if (kept[i] && SurfaceHistoryList()[i].surfacePlusOne == s + 1) return true;
  return false;
}

void FreeUnkept(const KeptSurfaces& kept) {
  for (int s = 0; s < kRebuiltSurfaces; ++s)
    if (!ListHolds(State().keepSurfaces, s) && !StartupSurface(s) && SurfaceSlot(s) && !KeptSurface(kept, s))
      FreeSurfaceSlot(s);
  for (int o = 0; o < kDisplayObjects; ++o)
    if (!ListHolds(State().keepObjects, o) && GetObject(o)) FreeObject(o);
  FreeChip(0);
}

void RestoreMusic(const uint8_t* p) {
  MusicMemo memo;
  int32_t* words[7] = {&memo.id, &memo.format, &memo.channel, &memo.loopStart, &memo.loopEnd, &memo.left, &memo.right};
  for (size_t i = 0; i < 7; ++i) *words[i] = Word(p, kSnapshotMusic + 4 * i);
  SetMusicMemo(memo);
  const char* name = memo.id != 0 ? FindRegisteredFileName(memo.id) : nullptr;
  if (name && !platform::FaultIs(platform::Fault::kRestoreMusic))
    PlayBgm(name, memo.channel, memo.loopStart, memo.loopEnd, memo.left, memo.right);
}

int ListSurface(int position) {
  if (position < 0 || position >= kListSize) return -1;
  return SurfaceHistoryList()[static_cast<size_t>(position)].surfacePlusOne - 1;
}

// A registered picture name as LoadPic takes a name: "chapter01/sub" is
// loaded, and then stamped, as "chapter01\sub".
std::string PictureNameOf(int32_t fileId, bool* found) {
  const char* registered = FindRegisteredFileName(fileId);
  *found = registered != nullptr;
  std::string name = registered ? registered : "";
  FixPathSeparators(name);
  return name;
}

// Rebuilds one part, or with `kept` only writes the names the rebuild
// writes (the surface already holds what the part makes). False when a
// load the part asks for failed.
bool RebuildPart(int position, int part, bool kept) {
  const SurfaceHistoryEntry& e = SurfaceHistoryList()[static_cast<size_t>(position)];
  const int s = e.surfacePlusOne - 1;
  const int32_t fileId = e.fileIds[static_cast<size_t>(part)];
  const auto& w = e.parts[static_cast<size_t>(part)].words;
  bool loaded = true;
  if (fileId > 0) {
    bool registered = false;
    const std::string name = PictureNameOf(fileId, &registered);
    if (!registered) return false;
    const auto low = [](int32_t v) { return static_cast<int32_t>(static_cast<int16_t>(v & 0xFFFF)); };
    if ((static_cast<uint32_t>(w[0]) >> 16) == 0 && (static_cast<uint32_t>(w[1]) >> 16) == 0) {
      if (!kept) loaded = DXGLloadSurf(s, name, 0, kPictureCacheHint) != 0;
      RecordSurfaceName(s, 0, name);
    } else if (w[4] != 0) {
      const int mask = ListSurface(w[4]);
      if (mask < 0) return false;
      bool maskRegistered = false;
      const std::string maskName = PictureNameOf(w[5], &maskRegistered);
      loaded = LoadPictureAddMask(s, mask, low(w[0]), low(w[1]), name, maskName, 0, kPictureCacheHint) != 0;
      RecordSurfaceName(s, e.partCount - 1, name);
      if (maskRegistered) {
        const SurfaceHistoryEntry& m = SurfaceHistoryList()[static_cast<size_t>(w[4])];
        RecordSurfaceName(mask, m.partCount - 1, maskName);
      }
    } else {
      if (!kept)
        loaded = LoadPictureAdd(s, low(w[0]), low(w[1]), name, 0, static_cast<uint32_t>(w[3]), kPictureCacheHint) != 0;
      RecordSurfaceName(s, e.partCount - 1, name);
    }
    return loaded;
  }
  if ((w[0] & 0xFFFF) != 0 && (w[1] & 0xFFFF) != 0) {
    if (!kept) loaded = CreateSurfaceSlot(s, w[0] & 0xFFFF, w[1] & 0xFFFF, static_cast<uint32_t>(w[2])) != 0;
  } else if (fileId == kToneFilterFileId) {
    ReplayToneFilterPart(s, e.parts[static_cast<size_t>(part)]);
  }
  ClearSurfaceNames(s);
  return loaded;
}

RebuiltRecord RebuiltRecordOf(const SurfaceHistoryEntry& e) {
  RebuiltRecord rebuilt;
  for (int k = 0; k < e.partCount; ++k) {
    const int32_t id = e.fileIds[static_cast<size_t>(k)];
    const SurfaceHistoryPart& part = e.parts[static_cast<size_t>(k)];
    if (id > 0 && !PlacedPart(part)) {
      bool registered = false;
      rebuilt.flags = kSurfaceDib;
      rebuilt.name = PictureStampOf(PictureNameOf(id, &registered));
    } else if (id > 0) {
      rebuilt.name.clear();
    } else if (BlankPart(id, part)) {
      rebuilt.flags = static_cast<uint32_t>(part.words[2]);
      rebuilt.name.clear();
    }
  }
  return rebuilt;
}

// A kept record takes what a rebuilt one holds besides its pixels and name:
// the kind, no key, cells or mode word.
void AsRebuilt(int s, const RebuiltRecord& rebuilt) {
  SurfaceRecord* record = SurfaceSlot(s);
  if (!record) return;
  FreeSurfaceCells(s);
  record->mode = 0;
  record->colourKey = kNoColourKey;
  record->flags = rebuilt.flags;
}

void RestoreSurfaces(const uint8_t* p, const KeptSurfaces& kept) {
  auto& list = SurfaceHistoryList();
  for (size_t i = 0; i < kListSize; ++i) {
    SurfaceHistoryEntry& e = list[i];
    e.partCount = Word(p, kSnapshotPartCounts + 4 * i);
    for (size_t k = 0; k < kSurfaceHistoryPartCount; ++k) {
      e.fileIds[k] = Word(p, kSnapshotFileIds + 16 * i + 4 * k);
      for (size_t w = 0; w < 6; ++w) e.parts[k].words[w] = Word(p, kSnapshotLoadRecords + 96 * i + 24 * k + 4 * w);
    }
  }
  // The loaders would record the rebuilt parts a second time.
  const int wasOff = SurfaceHistoryOff();
  SurfaceHistoryOff() = 1;
  std::array<bool, kListSize> whole{};
  whole.fill(true);
  for (int part = 0; part < kSurfaceHistoryPartCount; ++part) {
    for (int i = 0; i < kListSize; ++i) {
      const int s = ListSurface(i);
      const SurfaceHistoryEntry& e = list[static_cast<size_t>(i)];
      if (s < 0 || s >= kRebuiltSurfaces) continue;
      if (part == 0 ? e.partCount < 0 : part >= e.partCount) continue;
      if (!RebuildPart(i, part, kept[static_cast<size_t>(i)])) whole[static_cast<size_t>(i)] = false;
    }
  }
  SurfaceHistoryOff() = wasOff;
  for (size_t i = 0; i < kListSize; ++i) {
    const int s = ListSurface(static_cast<int>(i));
    if (s < 0 || s >= kRebuiltSurfaces) continue;
    if (kept[i]) {
      AsRebuilt(s, RebuiltRecordOf(list[i]));
      continue;
    }
    // What was just rebuilt is its history's rebuild: the next load may keep it.
    SurfaceRecord* record = SurfaceSlot(s);
    if (record && whole[i] && SelfContainedHistory(list[i])) MarkRebuildExact(*record, list[i]);
  }
}

// Where each thread's call stack comes from once the stacks are back: the
// image's stack the thread had when recorded, the image's stack at its new
// position (an image from before threads were tagged), or its own live
// stack (a kept object's thread the restore never touched).
constexpr int kLiveStack = -1;
struct ThreadStackPlan {
  std::array<int, kMaxThreads> source{};
  std::vector<CallStack> live;
};

// The recorded thread tag (list position + 1, 0 untagged) of each object
// the restore attached again; -1 for the others.
using RestoredThreadTags = std::array<int32_t, kDisplayObjects>;

void RestoreObjects(const uint8_t* p, RestoredThreadTags* tags) {
  tags->fill(-1);
  for (int i = 0; i < kListSize; ++i) {
    const int32_t o = State().objects.entries[static_cast<size_t>(i)] - 1;
    const uint8_t* block = p + ObjectBlock(i);
    if (o < 0 || o >= kDisplayObjects || !RestoredObject(block)) continue;
    ObjectRecord* object = AllocObject(o);
    if (!object) continue;
    *object = DecodeObjectRecord(block);
    if (platform::FaultIs(platform::Fault::kRestoreAlpha)) (*object)[kAlpha] /= 2;
    if (platform::FaultIs(platform::Fault::kRestoreColourKey)) (*object)[kColourKey] = 0;
    const int32_t tag = (*object)[kScriptSlot];
    (*object)[kScriptSlot] = 0;
    const int32_t position = (*object)[kInstructionPosition];
    if (position == kNoScript) {
      (*object)[kInstructionPosition] = 0;
    } else {
      const std::string name = object->ScriptName();
      const int slot = LoadScript(-1, name);
      ScriptRunState& run = ScriptRun();
      const int saved = run.scriptSlot;
      run.scriptSlot = slot;
      if (slot == 0 || !AttachObjectThread(o, name, position / static_cast<int32_t>(kInstructionFileSize))) {
        (*object)[kInstructionPosition] = 0;
      } else {
        (*tags)[static_cast<size_t>(o)] = tag;
        if (platform::FaultIs(platform::Fault::kRestoreWaitCounters)) (*object)[kWaitCounter] += 1600;
      }
      run.scriptSlot = saved;
    }
    if ((*object)[kEffectSlotNumber] != 0) {
      const int number = AcquireEffectSlot(o);
      (*object)[kEffectSlotNumber] = number;
      if (EffectParamSlot* params = EffectParamSlotAt(number)) {
        *params = GetWords<EffectParamSlot>(block + kObjectRecordBytes);
        params->owner = o;
        if (platform::FaultIs(platform::Fault::kRestoreEffectParams))
          std::fill(std::begin(params->params), std::end(params->params), 0);
      }
    }
    if ((*object)[kLayerKind] == kSaveUnderLayer) {
      (*object)[kVisible] = 0;
      (*object)[kChanged] = 0;
    } else {
      (*object)[kChanged] = 1;
    }
  }
}

ThreadStackPlan PlanThreadStacks(const RestoredThreadTags& tags) {
  ThreadStackPlan plan;
  const ThreadList& threads = Threads();
  for (int position = 0; position < threads.count; ++position) {
    const int object = threads.objects[static_cast<size_t>(position)];
    const int32_t tag = object >= 0 && object < kDisplayObjects ? tags[static_cast<size_t>(object)] : -1;
    int& source = plan.source[static_cast<size_t>(position)];
    if (tag > 0) {
      source = tag - 1;
    } else if (tag == 0) {
      source = position;
    } else {
      source = kLiveStack;
      plan.live.push_back(CallStackAt(position));
    }
  }
  return plan;
}

CallStack ImageCallStack(const uint8_t* p, int stack) {
  CallStack out;
  for (int f = 0; f < kCallStackDepth; ++f)
    out.frames[static_cast<size_t>(f)] = GetWords<CallFrame>(p + CallFrameAt(stack, f));
  out.depth = Word(p, DepthAt(stack));
  return out;
}

void PlaceThreadStacks(const uint8_t* p, const ThreadStackPlan& plan) {
  size_t live = 0;
  for (int position = 0; position < Threads().count; ++position) {
    const int source = plan.source[static_cast<size_t>(position)];
    CallStackAt(position) = source == kLiveStack ? plan.live[live++] : ImageCallStack(p, source);
  }
  // A thread the restore freed takes its call stack with it: no later
  // snapshot or save carries frames no thread returns to.
  for (int position = Threads().count; position < kMaxThreads; ++position) CallStackAt(position) = CallStack{};
}

void RestoreHistory(const uint8_t* p) {
  HistoryList& h = History();
  for (size_t i = 0; i < kHistorySize; ++i) h.entries[i] = Word(p, kSnapshotHistory + 4 * i);
  std::memcpy(h.choices.data(), p + kSnapshotHistoryChoices, kHistorySize);
  h.count = Word(p, kSnapshotHistoryCount);
  MessagePageWords& page = MessagePage();
  PageStatementOffset() = Word(p, kSnapshotStatementOffset);
  page.currentPageKind = Word(p, kSnapshotPageKind);
  page.currentPage = Word(p, kSnapshotCurrentPage);
  // The page's IPageStart appends its entry again; a page that made none
  // (page mode 0x20000, a script outside the registry) leaves the newest
  // entry another page's.
  if (page.currentPage != kNoPage && !(PageFlags(page.currentPage & kHistoryPageMask) & kNoHistoryPage) &&
      h.count > 0 && h.entries[static_cast<size_t>(h.count - 1)] == page.currentPage)
    --h.count;
  if (platform::FaultIs(platform::Fault::kRestoreBacklog) && h.count > 0) --h.count;
}

void RestoreBlocks(const uint8_t* p) {
  auto& windows = MessageWindowTable();
  for (size_t i = 0; i < kMessageWindowCount; ++i)
    windows[i] = GetWords<MessageWindow>(p + kSnapshotWindows + i * kWindowBytes);
  if (platform::FaultIs(platform::Fault::kRestoreWindowColour))
    for (MessageWindow& w : windows) w.colours = w.defaultColours = TextColours{};
  HideListState& hide = HideList();
  for (size_t i = 0; i < kHideListSize; ++i) hide.entries[i] = GetWords<HideEntry>(p + kSnapshotHideGroup + 8 * i);
  hide.count = Word(p, kSnapshotHideWords);
  hide.hideRequest = Word(p, kSnapshotHideWords + 4);
  hide.showRequest = Word(p, kSnapshotHideWords + 8);
  hide.hiddenState = Word(p, kSnapshotHideWords + 12);
  hide.cursorHideWord = Word(p, kSnapshotHideWords + 16);
  auto& plates = NamePlateRecords();
  for (size_t r = 0; r < 2; ++r)
    for (size_t w = 0; w < 6; ++w) plates[r][w] = Word(p, kSnapshotPlateWords + 24 * r + 4 * w);
  if (State().hooks.restoreMenus) State().hooks.restoreMenus(p + kSnapshotMenu);
  CursorShownFlag() = Word(p, kSnapshotCursorShown);
  CursorForcedFlag() = Word(p, kSnapshotCursorForced);
  OverlayOffFlag() = Word(p, kSnapshotOverlayOff);
  FastModeFlag() = Word(p, kSnapshotFastFlag);
  MessagePage().fastModeFlag = FastModeFlag();
  for (int s = 0; s < kCallStackCount; ++s) {
    CallStackAt(s) = ImageCallStack(p, s);
    if (platform::FaultIs(platform::Fault::kRestoreCallDepth) && CallStackAt(s).depth >= 2) --CallStackAt(s).depth;
  }
  auto registers = Registers();
  for (size_t n = 0; n < kSnapshotRegisterCount; ++n) registers[n] = Word(p, kSnapshotRegisters + 4 * n);
  if (platform::FaultIs(platform::Fault::kRestoreRegister)) registers[250] = 0;
  if (platform::FaultIs(platform::Fault::kRestoreHighRegisters))
    std::fill(registers.begin() + kSnapshotRegisterCount, registers.end(), 0);
  if (State().hooks.restoreMotion) State().hooks.restoreMotion(p + kSnapshotMotion);
  if (State().hooks.restoreSchedule) State().hooks.restoreSchedule(p + kSnapshotScheduleEvents);
  ThumbnailSource() = Word(p, kSnapshotThumbnailSource);
  std::memcpy(ThumbnailWork().data(), p + kSnapshotPageThumbnail, kThumbnailBytes);
  std::memcpy(PreviewThumbnail().data(), p + kSnapshotPreviewThumbnail, kThumbnailBytes);
}

void RestartLoopingSound() {
  const char* text = RegisterText(kLoopNameRegister);
  const std::string name(text, strnlen(text, kLoopNameBytes));
  if (name.empty()) return;
  const bool fromStart = platform::FaultIs(platform::Fault::kRestoreLoopSoundPlace);
  PlayPcm(name, GetRegister(kLoopParamRegister), fromStart ? 0 : GetRegister(kLoopParamRegister + 1),
          GetRegister(kLoopParamRegister + 2), GetRegister(kLoopParamRegister + 3),
          GetRegister(kLoopParamRegister + 4));
}

// Object 1500 back at the start of the page (the first of its
// continuation run).
void ReenterPage() {
  ObjectRecord* main = GetObject(kMainContextObject);
  if (!main) main = AllocObject(kMainContextObject);
  CallStack& stack = CallStackAt(kMainCallStack);
  const CallFrame frame = stack.frames[static_cast<size_t>(stack.depth - 1)];
  --stack.depth;
  const int slot = LoadScript(-1, std::string(frame.scriptName.data()));
  const ScriptSlot* script = GetScriptSlot(slot);
  (*main)[kScriptSlot] = slot;
  // Named as the start and the jumps name it: by the slot's base name.
  main->SetScriptName(script ? script->baseName : std::string());
  ScriptRun().scriptFile = script ? script->path : std::string();
  int32_t position = frame.returnOffset;
  MessagePageWords& words = MessagePage();
  if (words.currentPage != kNoPage && script) {
    int32_t page = words.currentPage & kHistoryPageMask;
    while (page > 0 && (PageFlags(page) & kContinuationPage)) --page;
    words.currentPage = static_cast<int32_t>((static_cast<uint32_t>(words.currentPage) & ~kHistoryPageMask) |
                                             static_cast<uint32_t>(page));
    // A page the table does not know keeps the statement the snapshot
    // recorded.
    const Instruction* at = PageFileId(page) != 0 ? PageCodePointer(script->script.code, page, nullptr) : nullptr;
    if (at)
      position = static_cast<int32_t>(at - script->script.code.data()) * static_cast<int32_t>(kInstructionFileSize);
  }
  (*main)[kInstructionPosition] = position;
  (*main)[kMessageTextCursor] = 0;
  // The page's first wait is its own, not what is left of the wait of the
  // screen that asked for the load.
  (*main)[kWaitCounter] = 0;
}

void CarryOutLoadCall(const LoadCallPlan& plan) {
  if (!plan.wanted) return;
  ObjectRecord* main = GetObject(kMainContextObject);
  CallStack& stack = CallStackAt(kMainCallStack);
  if (main && stack.depth < kCallStackDepth) {
    CallFrame& frame = stack.frames[static_cast<size_t>(stack.depth++)];
    frame.scriptName.fill(0);
    const std::string name = main->ScriptName();
    std::memcpy(frame.scriptName.data(), name.data(), std::min(name.size(), size_t{kCallFrameNameSize - 1}));
    frame.returnOffset = (*main)[kInstructionPosition];
    const ScriptSlot* script = GetScriptSlot(plan.slot);
    (*main)[kScriptSlot] = plan.slot;
    (*main)[kInstructionPosition] = plan.position * static_cast<int32_t>(kInstructionFileSize);
    main->SetScriptName(script ? script->baseName : std::string());
    ScriptRunState& run = ScriptRun();
    if (run.objectIndex == kMainContextObject) {
      run.scriptFile = script ? script->path : std::string();
      run.scriptSlot = plan.slot;
      run.jumpTarget = plan.position;
    }
  }
}

void MarkAllChanged() {
  for (int o = 0; o < kDisplayObjects; ++o)
    if (ObjectRecord* object = GetObject(o)) (*object)[kChanged] = 1;
}

// ---- the list commands ----

// A page re-entered by a rewind runs its list commands again; a copy of a
// number already there would only take room, and a full list drops
// numbers without a word.
void AddToList(SnapshotList& list, int32_t number) {
  for (const int32_t entry : list.entries)
    if (entry == number + 1 && !platform::FaultIs(platform::Fault::kListTakesRepeats)) return;
  for (int32_t& entry : list.entries) {
    if (entry != 0) continue;
    entry = number + 1;
    ++list.count;
    return;
  }
}

void RemoveFromList(SnapshotList& list, int32_t number) {
  for (int32_t& entry : list.entries) {
    if (entry == 0 || (number != -1 && entry != number + 1)) continue;
    entry = 0;
    --list.count;
  }
}

// As AddToList: a surface listed again keeps its one entry and history.
void ISurfSet(OperandCursor* cursor) {
  const int32_t surface = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  for (const SurfaceHistoryEntry& e : SurfaceHistoryList())
    if (e.surfacePlusOne == surface + 1 && !platform::FaultIs(platform::Fault::kListTakesRepeats)) return;
  for (SurfaceHistoryEntry& e : SurfaceHistoryList()) {
    if (e.surfacePlusOne != 0) continue;
    e.surfacePlusOne = surface + 1;
    return;
  }
}

void ISurfReset(OperandCursor* cursor) {
  const int32_t surface = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  for (SurfaceHistoryEntry& e : SurfaceHistoryList()) {
    if (e.surfacePlusOne == 0 || (surface != -1 && e.surfacePlusOne != surface + 1)) continue;
    e.surfacePlusOne = 0;
    e.partCount = 0;
    e.fileIds[0] = 0;
    e.parts[0] = kEmptyHistoryPart;
  }
}

template <SnapshotList& (*List)()>
void SetCommand(OperandCursor* cursor) {
  const int32_t number = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  AddToList(List(), number);
}

template <SnapshotList& (*List)()>
void ResetCommand(OperandCursor* cursor) {
  const int32_t number = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  RemoveFromList(List(), number);
}

void IMPlay(OperandCursor* cursor) {
  const int32_t channel = FetchIntOr(cursor, 0);
  const std::string file = FetchText(cursor, kNameBufferSize);
  const int32_t loopStart = FetchIntOr(cursor, -2);
  const int32_t loopEnd = FetchIntOr(cursor, -2);
  const int32_t left = FetchIntOr(cursor, 100);
  const int32_t right = FetchIntOr(cursor, 100);
  if (ReplayGateClosed()) return;
  RecordBgm(file, channel, loopStart, loopEnd, left, right);
}

void IMStop(OperandCursor* cursor) {
  FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  SetMusicMemo(MusicMemo{});
}

// The registry's first picture (".BMP" or ".FBX") whose file name, up to
// and including its dot, begins the name.
int32_t PictureIdForName(std::string_view name) {
  for (int i = 0; i < kFileRegistrySize; ++i) {
    const FileRegistryEntry* entry = RegistryEntry(i);
    if (!entry || entry->idWord == 0) continue;
    const std::string_view file = std::string_view(entry->name).substr(FindFileName(entry->name));
    const size_t dot = FindExtension(file);
    if (dot == 0 || dot > file.size() || file[dot - 1] != '.') continue;
    const std::string_view extension = file.substr(dot);
    if (!EqualsNoCase(extension, "BMP") && !EqualsNoCase(extension, "FBX")) continue;
    if (name.size() >= dot && EqualsNoCase(name.substr(0, dot), file.substr(0, dot))) return entry->idWord;
  }
  return 0;
}

}  // namespace

void FillSnapshotSurfaceIds() {
  for (SurfaceHistoryEntry& e : SurfaceHistoryList()) {
    const int s = e.surfacePlusOne - 1;
    if (s < 0 || e.partCount <= 0) continue;
    for (int k = 0; k < std::min(e.partCount, kSurfaceHistoryPartCount); ++k) {
      const auto& w = e.parts[static_cast<size_t>(k)].words;
      int32_t& fileId = e.fileIds[static_cast<size_t>(k)];
      // A tone filter (file id -1) loads no file: its zero words are its own.
      if (fileId < 0 || (fileId != 0 && w[0] != 0 && w[1] != 0)) continue;
      const std::string_view name = SurfaceNameAt(s, k);
      if (name.empty()) continue;
      if (const int32_t id = PictureIdForName(name)) fileId = id;
    }
  }
}

PageSnapshotImage& PageSnapshot() { return State().image; }
int& SnapshotExists() { return State().exists; }
SnapshotList& KeepSurfaceList() { return State().keepSurfaces; }
SnapshotList& SnapshotObjectList() { return State().objects; }
SnapshotList& KeepObjectList() { return State().keepObjects; }
LoadCallTarget& PendingLoadCall() { return State().loadCall; }
template <>
PageSnapshotHooks& HookStorage<PageSnapshotHooks>() {
  return State().hooks;
}
const PageSnapshotHooks& PageSnapshotHooksTable() { return State().hooks; }

void RecordPageSnapshot(bool historyPartOnly) {
  uint8_t* p = State().image.data();
  if (!historyPartOnly) {
    RecordBeforeHistory(p);
    RecordAfterHistory(p);
    State().exists = 1;
  }
  RecordHistory(p);
}

int32_t SnapshotRegister(SnapshotView image, int n) {
  if (n < 0 || n >= kSnapshotRegisterCount) return 0;
  return Word(image.data(), kSnapshotRegisters + 4 * static_cast<size_t>(n));
}

void SetSnapshotRegister(std::span<uint8_t, kPageSnapshotSize> image, int n, int32_t value) {
  if (n < 0 || n >= kSnapshotRegisterCount) return;
  PutWord(image.data(), kSnapshotRegisters + 4 * static_cast<size_t>(n), value);
}

bool CheckPageSnapshot(SnapshotView image) {
  const uint8_t* p = image.data();
  if (!CheckCounts(p) || !CheckNames(p)) return false;
  const PageSnapshotHooks& hooks = State().hooks;
  if (hooks.checkMenus && !hooks.checkMenus(p + kSnapshotMenu)) return false;
  if (hooks.checkMotion && !hooks.checkMotion(p + kSnapshotMotion)) return false;
  return !hooks.checkSchedule || hooks.checkSchedule(p + kSnapshotScheduleEvents);
}

bool SavedPlacesStillHold(SnapshotView image, std::string* script) {
  const uint8_t* p = image.data();
  if (!PageStartStillHolds(p, script)) return false;
  for (int s = 0; s < kCallStackCount; ++s) {
    const int32_t depth = Word(p, DepthAt(s));
    for (int f = 0; f < depth && f < kCallStackDepth; ++f) {
      const size_t frame = CallFrameAt(s, f);
      if (!HasTerminator(p + frame, kCallFrameNameSize)) continue;
      const std::string name = NameAt(p + frame, kCallFrameNameSize);
      const CompiledScript* code = PlaceScript(name);
      if (code && !ReturnPointHolds(*code, Word(p, frame + kCallFrameNameSize))) {
        *script = name;
        return false;
      }
    }
  }
  for (int i = 0; i < kListSize; ++i) {
    const uint8_t* block = p + ObjectBlock(i);
    const int32_t position = Word(block, 4 * kInstructionPosition);
    if (position == kNoScript || !RestoredObject(block) ||
        !HasTerminator(block + 4 * kScriptFileName, kObjectScriptNameSize))
      continue;
    const std::string name = NameAt(block + 4 * kScriptFileName, kObjectScriptNameSize);
    const CompiledScript* code = PlaceScript(name);
    if (code && !StartsStatement(code->code, position)) {
      *script = name;
      return false;
    }
  }
  return true;
}

namespace {

enum class PlaceKind { kPage, kReturn, kThread, kLoop };

struct SavedPlace {
  std::string script;  // empty when the image holds no whole name
  int32_t offset = 0;
  PlaceKind kind = PlaceKind::kReturn;
  size_t word = 0;  // where the image keeps the offset
};

// Every place an image resumes at, always in this order: each frame of each
// call stack (the main stack's top frame is the page's statement), then
// each recorded thread; `withLoops`, then the label of each recorded
// thread's Loop in progress (a label moved would restart its count).
std::vector<SavedPlace> SavedPlaces(const uint8_t* p, bool withLoops = false) {
  std::vector<SavedPlace> places;
  const auto name = [](const uint8_t* at, size_t size) {
    return HasTerminator(at, size) ? NameAt(at, size) : std::string();
  };
  for (int s = 0; s < kCallStackCount; ++s) {
    const int32_t depth = Word(p, DepthAt(s));
    for (int f = 0; f < depth && f < kCallStackDepth; ++f) {
      const size_t frame = CallFrameAt(s, f);
      const PlaceKind kind = s == kMainCallStack && f == depth - 1 ? PlaceKind::kPage : PlaceKind::kReturn;
      places.push_back(
          {name(p + frame, kCallFrameNameSize), Word(p, frame + kCallFrameNameSize), kind, frame + kCallFrameNameSize});
    }
  }
  for (int i = 0; i < kListSize; ++i) {
    const uint8_t* block = p + ObjectBlock(i);
    const int32_t position = Word(block, 4 * kInstructionPosition);
    if (position == kNoScript || !RestoredObject(block)) continue;
    places.push_back({name(block + 4 * kScriptFileName, kObjectScriptNameSize), position, PlaceKind::kThread,
                      ObjectBlock(i) + 4 * kInstructionPosition});
  }
  for (int i = 0; withLoops && i < kListSize; ++i) {
    const uint8_t* block = p + ObjectBlock(i);
    const int32_t label = Word(block, 4 * kLoopPosition);
    if (Word(block, 4 * kInstructionPosition) == kNoScript || !RestoredObject(block)) continue;
    // 0 with no count left is a cleared loop, not a label at the start.
    if (label == 0 && Word(block, 4 * kLoopCount) <= 0) continue;
    places.push_back({name(block + 4 * kScriptFileName, kObjectScriptNameSize), label, PlaceKind::kLoop,
                      ObjectBlock(i) + 4 * kLoopPosition});
  }
  return places;
}

constexpr uint64_t kHashStart = 14695981039346656037ull;
constexpr uint64_t kHashPrime = 1099511628211ull;

void MixByte(uint64_t& h, uint8_t b) {
  h ^= b;
  h *= kHashPrime;
}

void MixWord(uint64_t& h, uint32_t w) {
  for (int k = 0; k < 4; ++k) MixByte(h, static_cast<uint8_t>(w >> (8 * k)));
}

// What an instruction does, not where its source line lies or where its
// text sits in the pool: a comment or a text edited after it changes
// nothing of it.
void MixInstruction(uint64_t& h, const Instruction& in) {
  MixWord(h, static_cast<uint32_t>(in.flags) | static_cast<uint32_t>(in.count) << 8 |
                 static_cast<uint32_t>(static_cast<uint16_t>(in.index)) << 16);
  if (in.flags & kInstrSourceLine) return;
  if ((in.flags & kInstrPoolText) && in.text) {
    for (const char* c = in.text; *c; ++c) MixByte(h, static_cast<uint8_t>(*c));
    MixByte(h, 0);
    return;
  }
  MixWord(h, static_cast<uint32_t>(in.value));
}

// For each offset, the hash of the script's code before it (0 for an
// offset that is not a whole instruction inside the code): one pass.
std::vector<uint64_t> CodeBefore(const CompiledScript& script, const std::vector<int32_t>& offsets) {
  std::vector<size_t> order(offsets.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return offsets[a] < offsets[b]; });
  std::vector<uint64_t> hashes(offsets.size(), 0);
  uint64_t h = kHashStart;
  size_t done = 0;
  for (size_t i : order) {
    const int32_t offset = offsets[i];
    const auto end = static_cast<size_t>(offset / static_cast<int32_t>(kInstructionFileSize));
    if (!WholeOffset(offset) || end > script.code.size()) continue;
    for (; done < end; ++done) MixInstruction(h, script.code[done]);
    hashes[i] = h == 0 ? 1 : h;
  }
  return hashes;
}

// The loaded script a place names, looked up without loading anything and
// found as the slots find it: "day1.qbs" is the slot loaded as "day1".
const CompiledScript* LoadedScript(const std::string& name) {
  if (name.empty()) return nullptr;
  if (const ScriptSlot* slot = GetScriptSlot(FindScriptSlot(-1, name))) return &slot->script;
  for (int n = 1; n <= kFixedSlotCount; ++n)
    if (FindScriptSlot(n, name) == n) return &GetScriptSlot(n)->script;
  return nullptr;
}

// The checks of `places`, each script hashed once; a place whose script
// `find` does not give gets 0.
template <typename Find>
PlaceCheck CheckPlaces(const std::vector<SavedPlace>& places, Find find) {
  PlaceCheck check(places.size(), 0);
  std::vector<bool> done(places.size(), false);
  for (size_t i = 0; i < places.size(); ++i) {
    if (done[i]) continue;
    std::vector<size_t> same;
    std::vector<int32_t> offsets;
    for (size_t j = i; j < places.size(); ++j) {
      if (done[j] || places[j].script != places[i].script) continue;
      done[j] = true;
      same.push_back(j);
      offsets.push_back(places[j].offset);
    }
    const CompiledScript* code = find(places[i].script);
    if (!code) continue;
    const std::vector<uint64_t> hashes = CodeBefore(*code, offsets);
    for (size_t k = 0; k < same.size(); ++k) check[same[k]] = hashes[k];
  }
  return check;
}

// A return point stands for the call just before it; any other place for
// the statement it starts.
PlaceSide SideOf(const SavedPlace& place, const CompiledScript& script) {
  const int32_t at = place.offset / static_cast<int32_t>(kInstructionFileSize);
  if (place.kind != PlaceKind::kReturn || !WholeOffset(place.offset) || at < 1 ||
      at > static_cast<int32_t>(script.code.size()))
    return PlaceSide::kStatement;
  const Instruction& before = script.code[static_cast<size_t>(at - 1)];
  return before.IsCommand() && PushesReturnFrame(before.index) ? PlaceSide::kAfterStatement : PlaceSide::kStatement;
}

// Each script's code hash once.
template <typename Find>
class ScriptHashes {
 public:
  explicit ScriptHashes(Find find) : find_(find) {}
  // The script and its hash; null and 0 when `find` has none.
  const CompiledScript* Get(const std::string& name, uint64_t* hash) {
    for (const Known& k : known_) {
      if (k.name != name) continue;
      *hash = k.hash;
      return k.script;
    }
    const CompiledScript* script = find_(name);
    *hash = script ? CodeHash(*script) : 0;
    known_.push_back({name, script, *hash});
    return script;
  }

 private:
  struct Known {
    std::string name;
    const CompiledScript* script;
    uint64_t hash;
  };
  Find find_;
  std::vector<Known> known_;
};

// Whether a label of `script` stands at byte `offset`.
bool LabelAt(const CompiledScript& script, int32_t offset) {
  for (const ScriptLabel& l : script.labels)
    if (static_cast<int64_t>(l.code) * static_cast<int64_t>(kInstructionFileSize) == offset) return true;
  return false;
}

}  // namespace

PlaceMarks TakePlaceMarks(SnapshotView image) {
  const std::vector<SavedPlace> places = SavedPlaces(image.data(), true);
  ScriptHashes hashes(LoadedScript);
  PlaceMarks record;
  record.reserve(places.size());
  for (const SavedPlace& place : places) {
    PlaceMarkEntry entry;
    entry.script = place.script;
    entry.offset = place.offset;
    // A place with no mark keeps its script's code: an edit then refuses it.
    if (const CompiledScript* script = place.script.empty() ? nullptr : hashes.Get(place.script, &entry.code))
      if (place.kind != PlaceKind::kLoop || LabelAt(*script, place.offset))
        entry.mark = MarkPlace(*script, place.offset, SideOf(place, *script));
    record.push_back(std::move(entry));
  }
  return record;
}

bool MovePlaces(std::span<uint8_t, kPageSnapshotSize> image, const PlaceMarks& record, std::string* script) {
  uint8_t* p = image.data();
  const std::vector<SavedPlace> places = SavedPlaces(p, true);
  // A record of another image says nothing.
  if (places.size() != record.size()) return true;
  for (size_t i = 0; i < places.size(); ++i)
    if (places[i].script != record[i].script || places[i].offset != record[i].offset) return true;
  ScriptHashes hashes(PlaceScript);
  std::vector<int32_t> moved(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    const PlaceMarkEntry& entry = record[i];
    moved[i] = places[i].offset;
    if (entry.code == 0) continue;
    uint64_t now = 0;
    const CompiledScript* code = hashes.Get(entry.script, &now);
    // The same code: every place stands where it stood.
    if (code && now == entry.code) continue;
    if (!entry.mark) {
      *script = entry.script;
      return false;
    }
    // A Loop's label is found by its name: the statement after it may move
    // apart from it.
    const std::optional<int32_t> found = !code                                ? std::nullopt
                                         : places[i].kind == PlaceKind::kLoop ? FindMarkedLabel(*code, *entry.mark)
                                                                              : FindMarkedPlace(*code, *entry.mark);
    if (!found) {
      *script = entry.script;
      return false;
    }
    moved[i] = *found;
  }
  // Written only once every place is found: a refused image stays as it was.
  for (size_t i = 0; i < places.size(); ++i) {
    if (moved[i] == places[i].offset) continue;
    if (places[i].kind == PlaceKind::kPage && Word(p, kSnapshotStatementOffset) == places[i].offset)
      PutWord(p, kSnapshotStatementOffset, moved[i]);
    PutWord(p, places[i].word, moved[i]);
  }
  return true;
}

PlaceCheck TakePlaceCheck(SnapshotView image) { return CheckPlaces(SavedPlaces(image.data()), LoadedScript); }

bool PlaceCheckHolds(SnapshotView image, const PlaceCheck& check, std::string* script) {
  const std::vector<SavedPlace> places = SavedPlaces(image.data());
  // A check of another image (a slot written again without it) says nothing.
  if (check.size() != places.size()) return true;
  const PlaceCheck now = CheckPlaces(places, PlaceScript);
  for (size_t i = 0; i < places.size(); ++i) {
    if (check[i] == 0 || now[i] == 0 || check[i] == now[i]) continue;
    *script = places[i].script;
    return false;
  }
  return true;
}

int RestorePageSnapshot(SnapshotView image, const PlaceMarks* record) {
  const FileLineCause restoring("a restored page");
  const std::optional<ClipTableRecord> clips = TakeRestoredClipTable();
  // A restore works on its own copy: the image may be the live snapshot,
  // and its places may move to where an edit put them.
  const auto owned = std::make_unique<PageSnapshotImage>();
  PageSnapshotImage& copy = *owned;
  std::memcpy(copy.data(), image.data(), kPageSnapshotSize);
  const uint8_t* p = copy.data();
  const SnapshotView moved(copy);
  std::string script;
  const bool placesFound = !CheckPageSnapshot(image) || !record || MovePlaces(copy, *record, &script);
  LoadCallPlan loadCall;
  const bool ok = placesFound && CheckPageSnapshot(image) && LoadNamedScripts(p) && PlanLoadCall(&loadCall);
  State().loadCall = LoadCallTarget{};
  if (!placesFound) {
    platform::LogError("Saved page refused: the script %s changed since the page was kept",
                       platform::Cp932ToUtf8(script).c_str());
    return 0;
  }
  if (!ok) {
    platform::LogError("Saved page refused: it names scripts, offsets or counts this game does not have");
    return 0;
  }
  if (!SavedPlacesStillHold(moved, &script)) {
    platform::LogError("Saved page refused: the script %s changed since the page was kept",
                       platform::Cp932ToUtf8(script).c_str());
    return 0;
  }

  // A menu open at the load stands over a page that is gone.
  if (State().hooks.endPopupMenus) State().hooks.endPopupMenus();
  // The page describes its own surfaces: nothing queued before it may land.
  DropAllQueuedPictures();
  StopBgm(0);
  const KeptSurfaces kept = FindKeptSurfaces(p);
  FreeUnkept(kept);
  PutBackClipTable(clips);
  RestoreMusic(p);
  RestoreSurfaces(p, kept);
  auto tags = std::make_unique<RestoredThreadTags>();
  RestoreObjects(p, tags.get());
  const ThreadStackPlan stacks = PlanThreadStacks(*tags);
  if (!platform::FaultIs(platform::Fault::kRestoreChipEmitter)) RestoreChipEmitter(p + kSnapshotChip);
  RestoreHistory(p);
  RestoreBlocks(p);
  PlaceThreadStacks(p, stacks);
  if (!platform::FaultIs(platform::Fault::kRestoreLoopSound)) RestartLoopingSound();
  ReenterPage();
  CarryOutLoadCall(loadCall);
  EndSkipAndAuto();
  if (platform::FaultIs(platform::Fault::kRestoreRunModes)) ScriptRun().runModeFlags = 0;
  if (platform::FaultIs(platform::Fault::kRestoreMarksRead) && MessagePage().currentPage != kNoPage)
    MarkPageRead(MessagePage().currentPage & kHistoryPageMask);
  if (platform::FaultIs(platform::Fault::kRestoreClipTable)) ResetClipTable();
  if (platform::FaultIs(platform::Fault::kRestoreMenuSounds))
    for (int channel = 29; channel <= 31; ++channel) StopPcm(channel);
  if (platform::FaultIs(platform::Fault::kRestoreSnapshotList)) State().objects = SnapshotList{};
  // The page is entered at its start: a field edited before is no more.
  EndFieldEditing();
  MarkAllChanged();
  if (!platform::FaultIs(platform::Fault::kRestoreCursorFile))
    LoadCursorFile(NameAt(p + kSnapshotCursorName, kCursorFileNameSize));
  UpdateCursor(1);
  if (State().hooks.finishMotion) State().hooks.finishMotion();
  State().reenteredPage = MessagePage().currentPage;
  return 1;
}

void BindPageSnapshotCommands() {
  BindRunHandler("ISurfSet", ISurfSet);
  BindRunHandler("ISSurfSet", SetCommand<KeepSurfaceList>);
  BindRunHandler("IChrSet", SetCommand<SnapshotObjectList>);
  BindRunHandler("ISChrSet", SetCommand<KeepObjectList>);
  BindRunHandler("ISurfReset", ISurfReset);
  BindRunHandler("ISSurfReset", ResetCommand<KeepSurfaceList>);
  BindRunHandler("IChrReset", ResetCommand<SnapshotObjectList>);
  BindRunHandler("ISChrReset", ResetCommand<KeepObjectList>);
  BindRunHandler("IMPlay", IMPlay);
  BindRunHandler("IMStop", IMStop);
}

void ResetPageSnapshot() {
  const PageSnapshotHooks hooks = State().hooks;
  State() = SnapshotState{};
  State().hooks = hooks;
}

MusicMemo SnapshotMusic(SnapshotView image) {
  const uint8_t* p = image.data();
  MusicMemo memo;
  int32_t* words[7] = {&memo.id, &memo.format, &memo.channel, &memo.loopStart, &memo.loopEnd, &memo.left, &memo.right};
  for (size_t i = 0; i < 7; ++i) *words[i] = Word(p, kSnapshotMusic + 4 * i);
  return memo;
}

SurfaceHistoryEntry SnapshotSurfaceHistory(SnapshotView image, int position) {
  const uint8_t* p = image.data();
  const auto i = static_cast<size_t>(std::clamp(position, 0, kListSize - 1));
  SurfaceHistoryEntry e{};
  e.surfacePlusOne = SurfaceHistoryList()[i].surfacePlusOne;
  e.partCount = Word(p, kSnapshotPartCounts + 4 * i);
  for (size_t k = 0; k < kSurfaceHistoryPartCount; ++k) {
    e.fileIds[k] = Word(p, kSnapshotFileIds + 16 * i + 4 * k);
    for (size_t w = 0; w < 6; ++w) e.parts[k].words[w] = Word(p, kSnapshotLoadRecords + 96 * i + 24 * k + 4 * w);
  }
  return e;
}

SnapshotObjectBlock SnapshotObject(SnapshotView image, int position) {
  const uint8_t* block = image.data() + ObjectBlock(std::clamp(position, 0, kListSize - 1));
  return {DecodeObjectRecord(block), GetWords<EffectParamSlot>(block + kObjectRecordBytes)};
}

std::span<const uint8_t> SnapshotChipBlock(SnapshotView image) {
  return image.subspan(kSnapshotChip, kSnapshotChipSize);
}

SnapshotPageWords SnapshotPage(SnapshotView image) {
  const uint8_t* p = image.data();
  return {Word(p, kSnapshotStatementOffset), Word(p, kSnapshotPageKind), Word(p, kSnapshotCurrentPage),
          Word(p, kSnapshotHistoryCount)};
}

MessageWindow SnapshotMessageWindow(SnapshotView image, int window) {
  const auto i = static_cast<size_t>(std::clamp(window, 0, static_cast<int>(kMessageWindowCount) - 1));
  return GetWords<MessageWindow>(image.data() + kSnapshotWindows + i * kWindowBytes);
}

HideListState SnapshotHideList(SnapshotView image) {
  const uint8_t* p = image.data();
  HideListState hide{};
  for (size_t i = 0; i < kHideListSize; ++i) hide.entries[i] = GetWords<HideEntry>(p + kSnapshotHideGroup + 8 * i);
  hide.count = Word(p, kSnapshotHideWords);
  hide.hideRequest = Word(p, kSnapshotHideWords + 4);
  hide.showRequest = Word(p, kSnapshotHideWords + 8);
  hide.hiddenState = Word(p, kSnapshotHideWords + 12);
  hide.cursorHideWord = Word(p, kSnapshotHideWords + 16);
  return hide;
}

std::array<std::array<int32_t, 6>, 2> SnapshotNamePlates(SnapshotView image) {
  std::array<std::array<int32_t, 6>, 2> plates{};
  for (size_t r = 0; r < 2; ++r)
    for (size_t w = 0; w < 6; ++w) plates[r][w] = Word(image.data(), kSnapshotPlateWords + 24 * r + 4 * w);
  return plates;
}

std::span<const uint8_t> SnapshotMenuBlock(SnapshotView image) {
  return image.subspan(kSnapshotMenu, kSnapshotCursorName - kSnapshotMenu);
}

SnapshotCursorWords SnapshotCursor(SnapshotView image) {
  const uint8_t* p = image.data();
  return {NameAt(p + kSnapshotCursorName, kCursorFileNameSize), Word(p, kSnapshotCursorShown),
          Word(p, kSnapshotCursorForced)};
}

int32_t SnapshotOverlayOff(SnapshotView image) { return Word(image.data(), kSnapshotOverlayOff); }
int32_t SnapshotFastFlag(SnapshotView image) { return Word(image.data(), kSnapshotFastFlag); }

CallStack SnapshotCallStack(SnapshotView image, int stack) {
  return ImageCallStack(image.data(), std::clamp(stack, 0, kCallStackCount - 1));
}

std::span<const uint8_t> SnapshotMotionBlock(SnapshotView image) {
  return image.subspan(kSnapshotMotion, kSnapshotMotionSize);
}
std::span<const uint8_t> SnapshotScheduleBlock(SnapshotView image) {
  return image.subspan(kSnapshotScheduleEvents, kSnapshotScheduleSize);
}

int32_t SnapshotThumbnailSource(SnapshotView image) { return Word(image.data(), kSnapshotThumbnailSource); }
std::span<const uint8_t> SnapshotPageThumbnail(SnapshotView image) {
  return image.subspan(kSnapshotPageThumbnail, kThumbnailBytes);
}

}  // namespace emaki
