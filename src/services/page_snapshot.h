// The page snapshot: the restorable engine state as it was when the
// current page began, one byte image of fixed layout that slot saves and
// the rewind ring carry unchanged. The scripts choose the surfaces and
// objects recorded, and those a restore keeps. Restoring re-enters the
// page at its start. Nothing in the image is a pointer or a handle: files
// are registry id words, code positions byte offsets from a script's code.
#pragma once

#include "display/surface/surface_history.h"
#include "platform/hook_table.h"
#include "render/effect_param_slots.h"
#include "script/object_table.h"
#include "script/script_threads.h"
#include "script/statement_place.h"
#include "services/music_channel.h"
#include "text/message_window.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace emaki {

inline constexpr size_t kPageSnapshotSize = 226804;
using PageSnapshotImage = std::array<uint8_t, kPageSnapshotSize>;
using SnapshotView = std::span<const uint8_t, kPageSnapshotSize>;

// Where the blocks lie in the image.
inline constexpr size_t kSnapshotMusic = 0;  // id word, format level, five parameters
inline constexpr size_t kSnapshotPartCounts = 28;
inline constexpr size_t kSnapshotFileIds = 348;
inline constexpr size_t kSnapshotLoadRecords = 1628;
inline constexpr size_t kSnapshotObjects = 9308;
inline constexpr size_t kSnapshotObjectBlockSize = 328;  // record 248, parameter block 80
inline constexpr size_t kSnapshotChip = 35548;
inline constexpr size_t kSnapshotChipSize = 408;
inline constexpr size_t kSnapshotHistory = 35956;
inline constexpr size_t kSnapshotHistoryChoices = 59956;
inline constexpr size_t kSnapshotHistoryCount = 65956;
inline constexpr size_t kSnapshotStatementOffset = 65960;
inline constexpr size_t kSnapshotPageKind = 65964;
inline constexpr size_t kSnapshotCurrentPage = 65968;
inline constexpr size_t kSnapshotWindows = 65972;
inline constexpr size_t kSnapshotHideGroup = 85044;
inline constexpr size_t kSnapshotHideWords = 85300;
inline constexpr size_t kSnapshotPlateWords = 85320;
inline constexpr size_t kSnapshotMenu = 85368;  // to 85899
inline constexpr size_t kSnapshotCursorName = 85900;
inline constexpr size_t kSnapshotCursorShown = 85932;
inline constexpr size_t kSnapshotCursorForced = 85936;
inline constexpr size_t kSnapshotReservedRect = 85940;
inline constexpr size_t kSnapshotOverlayOff = 85956;
inline constexpr size_t kSnapshotFastFlag = 85960;
inline constexpr size_t kSnapshotCallStacks = 85964;
inline constexpr size_t kSnapshotCallFrameSize = 36;
inline constexpr size_t kSnapshotCallDepths = 144716;
inline constexpr size_t kSnapshotRegisters = 144920;
inline constexpr size_t kSnapshotMotion = 152920;
inline constexpr size_t kSnapshotMotionSize = 4320;  // slots 2800, targets 160, definitions 1360
inline constexpr size_t kSnapshotScheduleEvents = 157240;
inline constexpr size_t kSnapshotScheduleCounts = 157560;
inline constexpr size_t kSnapshotScheduleCategories = 157580;
inline constexpr size_t kSnapshotScheduleDays = 158860;
inline constexpr size_t kSnapshotMapSprites = 159180;
inline constexpr size_t kSnapshotMapSpriteCount = 161996;
inline constexpr size_t kSnapshotThumbnailSource = 162000;
inline constexpr size_t kSnapshotScheduleSize = kSnapshotThumbnailSource - kSnapshotScheduleEvents;
inline constexpr size_t kSnapshotPageThumbnail = 162004;
inline constexpr size_t kSnapshotPreviewThumbnail = 194404;
inline constexpr int kSnapshotRegisterCount = 2000;
static_assert(kSnapshotObjects + 80 * kSnapshotObjectBlockSize == kSnapshotChip);
static_assert(kSnapshotCallStacks + 51 * 32 * kSnapshotCallFrameSize == kSnapshotCallDepths);
static_assert(kSnapshotRegisters + 4 * kSnapshotRegisterCount == kSnapshotMotion);
static_assert(kSnapshotMotion + kSnapshotMotionSize == kSnapshotScheduleEvents);
static_assert(kSnapshotPreviewThumbnail + 32400 == kPageSnapshotSize);

// The current page's snapshot and whether a whole one was ever recorded.
PageSnapshotImage& PageSnapshot();
int& SnapshotExists();

// The scripts' lists: each of 80 entries holds number + 1 (0 free). The
// surface list is the surface history's own (its entries' surface words).
inline constexpr int kSnapshotListSize = 80;
struct SnapshotList {
  std::array<int32_t, kSnapshotListSize> entries{};
  int32_t count = 0;
};
SnapshotList& KeepSurfaceList();
SnapshotList& SnapshotObjectList();
SnapshotList& KeepObjectList();

// ILoadCall's call after the next restore; empty label: none.
struct LoadCallTarget {
  std::string file;
  std::string label;
};
LoadCallTarget& PendingLoadCall();

// IPageStart's recording: everything but the history on a page that is
// not a continuation page, the history part always.
void RecordPageSnapshot(bool historyPartOnly);

// Before a whole recording: listed surface parts without a picture id (or
// with a zero first or second load word) whose surface name is known take
// the id of the first registered ".BMP" or ".FBX" picture of that name.
void FillSnapshotSurfaceIds();

// Registers 0 to 1999 as an image holds them.
int32_t SnapshotRegister(SnapshotView image, int n);
void SetSnapshotRegister(std::span<uint8_t, kPageSnapshotSize> image, int n, int32_t value);

// What a restore refuses before it changes anything: call depths past 32
// or an empty main stack, more than 6000 history entries, a thread tag
// past 50, a music channel outside 0..31, a surface history part count
// past 4, a hide group past 32, schedule counts past 15, more than 64 map
// sprites, a name without its zero, an absolute path or one with "..", and
// what the motion tables refuse, and code offsets that are not whole
// instructions. Whether an offset lies inside its script the restore
// checks, once it has loaded the scripts.
bool CheckPageSnapshot(SnapshotView image);

// Whether the places an image resumes at are still where it says. The page:
// the statement the main stack's top frame names (the page statement
// offset) is an IPageStart, of the image's page when its page operand is
// written as a number, in the compiled script the frame names. Each other
// frame of every call stack returns to just after a statement that pushes
// a frame (Call, ExtCall, CallSub, ExtCallSub, WaitR, IMsgDisp or the page
// start's hook), to the start of a page (a load-call) or to a label
// (CallPush); each recorded thread waits at the start of a statement. A
// script edited since the image was taken so that one of them moved fails;
// `script` then holds the name of the script it is in. Loads the scripts;
// a place whose script does not load is the restore's to refuse.
bool SavedPlacesStillHold(SnapshotView image, std::string* script);

// A check of the code before each place an image resumes at (the page's
// statement, each return point, each recorded thread): a hash of what the
// place's script holds before it, per place, 0 where its script is not
// loaded. The shape check above cannot see an edit that moves a place by
// whole statements; this one refuses any edit before a place, and keeps
// a save that every edit lies after. Kept beside a slot or a ring entry,
// never inside their images. Slots written by earlier builds keep such a
// check beside them; nothing writes it now.
using PlaceCheck = std::vector<uint64_t>;
// From the scripts as loaded now (none is loaded for it).
PlaceCheck TakePlaceCheck(SnapshotView image);
// Whether each checked place still has the code before it that it had;
// `script` names the script of the first that does not. A check that does
// not fit the image's places holds. Loads the scripts.
bool PlaceCheckHolds(SnapshotView image, const PlaceCheck& check, std::string* script);

// What identifies each place an image resumes at, in the code its script
// had when the image was taken (the places in the order above: each frame
// of each call stack, the main stack's top frame being the page's
// statement, then each recorded thread, then the label of each recorded
// thread's Loop in progress): the script's name and the offset
// as the image holds them, a hash of that script's whole code, and the
// place's mark (its label and the statements around it). A place whose
// script was not loaded has no mark and no hash; one with a hash and no
// mark (no statement starts there) refuses an edit of its script. Kept beside a slot or a ring entry,
// never inside their images.
struct PlaceMarkEntry {
  std::string script;
  int32_t offset = 0;
  uint64_t code = 0;  // 0: no mark
  std::optional<PlaceMark> mark;
};
using PlaceMarks = std::vector<PlaceMarkEntry>;
// From the scripts as loaded now (none is loaded for it).
PlaceMarks TakePlaceMarks(SnapshotView image);
// Each marked place whose script's code is no longer what it was moved to
// where its mark finds it in the script as it loads now: the page's
// statement (and the page statement offset with it), a return point, a
// thread's position, a Loop's label (found by its name). False, the image unchanged and `script` naming the
// script, when a place cannot be found for certain, or its script no
// longer loads. A record of another image (other places) changes nothing.
bool MovePlaces(std::span<uint8_t, kPageSnapshotSize> image, const PlaceMarks& record, std::string* script);

// Rebuilds the engine from an image. Start-up's surfaces 997 to 999 are
// kept whatever the lists say; each thread attached again gets the call
// stack it had, a kept object's thread keeps its own. Everything the image names is checked
// and every script it names loaded before the first change, so 0 leaves
// the engine as it was; 1 when restored. A pending load-call is carried
// out (or dropped with the refusal). An accepted image first drops every
// queued picture load: the page describes its own surfaces.
// With `record`, the places are first moved as MovePlaces moves them (a
// place not found refuses the image with the line of a changed script).
int RestorePageSnapshot(SnapshotView image, const PlaceMarks* record = nullptr);

// The blocks of modules above the services; each left empty records zeros
// and restores nothing.
struct PageSnapshotHooks {
  // The 4320 bytes of the motion tables: record, check, restore.
  void (*saveMotion)(uint8_t* out) = nullptr;
  bool (*checkMotion)(const uint8_t* in) = nullptr;
  void (*restoreMotion)(const uint8_t* in) = nullptr;
  // The end of a restore: holding programs done, then one runner pass.
  void (*finishMotion)() = nullptr;
  // The 4760 bytes of the schedule rows and the map sprites: record,
  // check, restore.
  void (*saveSchedule)(uint8_t* out) = nullptr;
  bool (*checkSchedule)(const uint8_t* in) = nullptr;
  void (*restoreSchedule)(const uint8_t* in) = nullptr;
  // The 532 bytes of the Menu family (selection menus): record, check, restore.
  void (*saveMenus)(uint8_t* out) = nullptr;
  bool (*checkMenus)(const uint8_t* in) = nullptr;
  void (*restoreMenus)(const uint8_t* in) = nullptr;
  // The cursor-hide word, OverlayOffFlag and CursorForcedFlag without what
  // open popup menus added to them: a page taken under a menu is loaded
  // where no menu is open, and nothing would give their bits back.
  void (*withoutPopupMenus)(int32_t* cursorHideWord, int32_t* overlayOff, int32_t* cursorForced) = nullptr;
  // Every open popup menu ended before a restore, its words not written
  // back: the loaded page brings its own.
  void (*endPopupMenus)() = nullptr;
};
template <>
PageSnapshotHooks& HookStorage<PageSnapshotHooks>();
const PageSnapshotHooks& PageSnapshotHooksTable();

// ISurfSet, ISSurfSet, IChrSet, ISChrSet, ISurfReset, ISSurfReset,
// IChrReset, ISChrReset, IMPlay and IMStop.
void BindPageSnapshotCommands();

// An all-zero snapshot, no lists, no load-call (start and tests).
void ResetPageSnapshot();

// The image read back block by block as the owners' records, as a restore
// reads it, without changing the engine (the state digest writes a page's
// image through these).
MusicMemo SnapshotMusic(SnapshotView image);
// List position 0 to 79: its part count, file ids and load records (the
// surface word is the live list's; the image does not hold it).
SurfaceHistoryEntry SnapshotSurfaceHistory(SnapshotView image, int position);
// List position 0 to 79: the record (its instruction position relative to
// its script's code, -1 without one; its script-slot word the thread's
// list position + 1, 0 without one) and its effect parameter block.
struct SnapshotObjectBlock {
  ObjectRecord record;
  EffectParamSlot params;
};
SnapshotObjectBlock SnapshotObject(SnapshotView image, int position);
std::span<const uint8_t> SnapshotChipBlock(SnapshotView image);
// The page the image re-enters and the backlog's length then.
struct SnapshotPageWords {
  int32_t statementOffset = 0;
  int32_t pageKind = 0;
  int32_t currentPage = 0;
  int32_t historyCount = 0;
};
SnapshotPageWords SnapshotPage(SnapshotView image);
MessageWindow SnapshotMessageWindow(SnapshotView image, int window);
// The hide group with its count, requests, hidden state and cursor-hide word.
HideListState SnapshotHideList(SnapshotView image);
std::array<std::array<int32_t, 6>, 2> SnapshotNamePlates(SnapshotView image);
std::span<const uint8_t> SnapshotMenuBlock(SnapshotView image);
struct SnapshotCursorWords {
  std::string file;
  int32_t shown = 0;
  int32_t forced = 0;
};
SnapshotCursorWords SnapshotCursor(SnapshotView image);
int32_t SnapshotOverlayOff(SnapshotView image);
int32_t SnapshotFastFlag(SnapshotView image);
// Stack 0 to 50 as recorded (the main stack 50 with the page's frame on top).
CallStack SnapshotCallStack(SnapshotView image, int stack);
std::span<const uint8_t> SnapshotMotionBlock(SnapshotView image);
std::span<const uint8_t> SnapshotScheduleBlock(SnapshotView image);
int32_t SnapshotThumbnailSource(SnapshotView image);
std::span<const uint8_t> SnapshotPageThumbnail(SnapshotView image);

}  // namespace emaki
