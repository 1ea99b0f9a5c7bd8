/*
 * Writes the recorded page snapshot as digest lines whose fields begin with "image.", which keeps
 * them apart from the live state's lines. WritePageImage makes one view of the snapshot and passes
 * it to a writer for each block; a writer reads its values through the block's accessor and hands
 * them to Line as text. Many tables leave out their unused entries, so a missing line there means
 * an empty entry. The writers pass nothing to each other, and the order of the calls is the order
 * of the lines.
 */
#include "seams/snapshot_digest.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "scene/chips.h"
#include "script/object_table.h"
#include "script/script_threads.h"
#include "seams/digest_lines.h"
#include "services/page_snapshot.h"
#include "sim/event_scheduler.h"
#include "sim/motion_snapshot.h"
#include "ui/selection_menus.h"

// File ids are written as the names they stand for, list positions as the
// numbers they hold (where a list holds a number follows when the page set
// it), and the object records themselves are the object table's lines.

namespace emaki {

namespace {

// Tests the record's raw bytes, so padding counts as well as fields. T must be trivially copyable
// for the memcpy to be valid.
template <typename T>
bool AllZero(const T& record) {
  std::array<uint8_t, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &record, sizeof(T));
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Writes a record as 32-bit words in memory order, without naming its fields: a 16-byte record
// gives four words. Copying with memcpy avoids reading the record through a pointer of another
// type.
template <typename T>
std::string RecordWords(const T& record) {
  // The division below rounds down: a record of 18 bytes would get four words, 16 bytes, and the
  // copy would run past them.
  static_assert(sizeof(T) % 4 == 0);
  std::array<int32_t, sizeof(T) / 4> words;
  std::memcpy(words.data(), &record, sizeof(T));
  return Words(words);
}

void WriteImageMusic(SnapshotView image) {
  const MusicMemo memo = SnapshotMusic(image);
  Line("image.music", RegisteredName(memo.id) + ";" +
                          Words(std::array<int32_t, 6>{memo.format, memo.channel, memo.loopStart, memo.loopEnd,
                                                       memo.left, memo.right}));
}

void WriteImageSurfaces(SnapshotView image) {
  for (int i = 0; i < kSnapshotListSize; ++i) {
    const SurfaceHistoryEntry entry = SnapshotSurfaceHistory(image, i);
    // The word is the surface's number plus one, so 0 means no surface and 6 is written as
    // image.surf.5. An entry is skipped only if its part count is 0 as well.
    if (entry.surfacePlusOne <= 0 && entry.partCount == 0) continue;
    const std::string at = "image.surf." + std::to_string(entry.surfacePlusOne - 1);
    Line(at + ".parts", std::to_string(entry.partCount));
    // Walks every part place and not just the first partCount, so that a part lying beyond the
    // count shows up too.
    for (size_t k = 0; k < kSurfaceHistoryPartCount; ++k) {
      const int32_t id = entry.fileIds[k];
      const SurfaceHistoryPart& part = entry.parts[k];
      if (id == 0 && AllZero(part)) continue;
      Line(at + ".part." + std::to_string(k), RegisteredName(id) + ";" + Words(part.words));
    }
  }
}

void WriteImageObjects(SnapshotView image) {
  for (int i = 0; i < kSnapshotListSize; ++i) {
    // Entries are object numbers plus one, so an empty entry's 0 becomes -1 and is skipped. The
    // list comes from SnapshotObjectList() and not from the image, and its entry i must belong to
    // the image's object block i.
    const int32_t object = SnapshotObjectList().entries[static_cast<size_t>(i)] - 1;
    if (object < 0) continue;
    const SnapshotObjectBlock block = SnapshotObject(image, i);
    const std::string at = "image.obj." + std::to_string(object);
    // Where its thread resumes (relative to its script's code, -1 without
    // one), whether it has one, and its effect parameters.
    Line(at + ".place", std::to_string(block.record[kInstructionPosition]) + "," +
                            std::to_string(block.record[kScriptSlot] != 0 ? 1 : 0));
    Line(at + ".source", std::to_string(block.record[kSourceSurface]));
    Line(at + ".params", RecordWords(block.params));
  }
}

void WriteImageChip(SnapshotView image) {
  Line("image.chip", Words(ReadChipEmitter(SnapshotChipBlock(image).data()).words));
}

void WriteImagePage(SnapshotView image) {
  const SnapshotPageWords page = SnapshotPage(image);
  Line("image.page", Words(std::array<int32_t, 3>{page.statementOffset, page.pageKind, page.currentPage}));
  Line("image.history.count", std::to_string(page.historyCount));
}

void WriteImageMessageWindows(SnapshotView image) {
  for (int i = 0; i < kMessageWindowCount; ++i)
    WriteMessageWindow("image.msgwin.", static_cast<size_t>(i), SnapshotMessageWindow(image, i));
}

void WriteImageHideGroup(SnapshotView image) {
  const HideListState hide = SnapshotHideList(image);
  Line("image.hide.group", RecordWords(hide.entries));
  Line("image.hide.words", Words(std::array<int32_t, 5>{hide.count, hide.hideRequest, hide.showRequest,
                                                        hide.hiddenState, hide.cursorHideWord}));
}

void WriteImageNamePlates(SnapshotView image) { Line("image.plates", RecordWords(SnapshotNamePlates(image))); }

// The same parts as the live "menu" line holds, but each on a line of its own, so that a
// difference names the part.
void WriteImageMenu(SnapshotView image) {
  const SelectionMenu menu = ReadMenuSnapshot(SnapshotMenuBlock(image).data());
  Line("image.menu.items", Words(menu.itemObjects));
  Line("image.menu.enabled", Words(menu.itemEnabled));
  Line("image.menu.companions", Words(menu.companions));
  Line("image.menu.companionCount", std::to_string(menu.companionCount));
  Line("image.menu.states", Words(menu.itemStates));
  Line("image.menu.rect",
       Words(std::array<int32_t, 4>{menu.rect.left, menu.rect.top, menu.rect.right, menu.rect.bottom}));
}

void WriteImageCursor(SnapshotView image) {
  const SnapshotCursorWords cursor = SnapshotCursor(image);
  Line("image.cursor.file", FileName(cursor.file));
  Line("image.cursor.shown", std::to_string(cursor.shown));
  Line("image.cursor.forced", std::to_string(cursor.forced));
}

void WriteImageFrameWords(SnapshotView image) {
  Line("image.overlayOff", std::to_string(SnapshotOverlayOff(image)));
  Line("image.fast", std::to_string(SnapshotFastFlag(image)));
}

void WriteImageCallStacks(SnapshotView image) {
  for (int stack = 0; stack < kCallStackCount; ++stack) {
    const CallStack calls = SnapshotCallStack(image, stack);
    if (calls.depth == 0) continue;
    std::string value = std::to_string(calls.depth);
    // The depth is written as stored, but the loop is held between 0 and kCallStackDepth, so that
    // a depth out of range cannot index past the frames.
    for (int f = 0; f < std::clamp(calls.depth, 0, kCallStackDepth); ++f) {
      const CallFrame& frame = calls.frames[static_cast<size_t>(f)];
      // A name that fills its whole field has no ending zero, so strnlen bounds the read. Two
      // frames give a value of the form "2;first+16;second+40", frame 0 first.
      value.append(";")
          .append(
              FileName(std::string_view(frame.scriptName.data(), strnlen(frame.scriptName.data(), kCallFrameNameSize))))
          .append("+")
          .append(std::to_string(frame.returnOffset));
    }
    // The live stack's line has the same field without the prefix, so the two can be matched.
    Line("image." + CallStackField(stack), value);
  }
}

void WriteImageMotion(SnapshotView image) {
  const MotionSnapshotTables tables = ReadMotionSnapshot(SnapshotMotionBlock(image).data());
  // One index walks all three tables, so targets and defs must have at least as many entries as
  // slots. Each is tested on its own, and a target is written even where its slot is empty.
  for (size_t i = 0; i < tables.slots.size(); ++i) {
    const std::string n = std::to_string(i);
    if (!AllZero(tables.slots[i])) Line("image.motion.slot." + n, RecordWords(tables.slots[i]));
    if (!AllZero(tables.targets[i])) Line("image.motion.target." + n, RecordWords(tables.targets[i]));
    if (!AllZero(tables.defs[i])) Line("image.motion.def." + n, Words(tables.defs[i]));
  }
}

void WriteImageSchedule(SnapshotView image) {
  const ScheduleSnapshotTables tables = ReadScheduleSnapshot(SnapshotScheduleBlock(image).data());
  const ScheduleRows& rows = tables.rows;
  // Rows are written even when they are all zero, unlike the map sprites below.
  for (size_t row = 0; row < kScheduleRowCount; ++row) {
    const std::string at = "image.schedule." + std::to_string(row);
    Line(at + ".events", Words(rows.eventIndex[row]));
    Line(at + ".count", std::to_string(rows.count[row]));
    Line(at + ".categories", Words(rows.categoryCount[row]));
    Line(at + ".days", Words(rows.daysLeft[row]));
  }
  // Goes through the whole sprite table whatever its count says; the count follows on its own
  // line, image.mapsprites.
  for (size_t i = 0; i < tables.sprites.sprites.size(); ++i) {
    const MapSprite& sprite = tables.sprites.sprites[i];
    if (!AllZero(sprite)) Line("image.mapsprite." + std::to_string(i), RecordWords(sprite));
  }
  Line("image.mapsprites", std::to_string(tables.sprites.count));
}

void WriteImageThumbnail(SnapshotView image) {
  Line("image.thumbnail.source", std::to_string(SnapshotThumbnailSource(image)));
  // The pixels are reduced to one 64-bit hash, so a difference tells that the thumbnail changed
  // but not where.
  Line("image.thumbnail", Hex(Fnv(SnapshotPageThumbnail(image))));
}

}  // namespace

// A new block's writer must be added here to reach the digest. Moving a call shifts its lines
// within the record, which matters when digests are compared line by line.
void WritePageImage() {
  const SnapshotView image(PageSnapshot());
  WriteImageMusic(image);
  WriteImageSurfaces(image);
  WriteImageObjects(image);
  WriteImageChip(image);
  WriteImagePage(image);
  WriteImageMessageWindows(image);
  WriteImageHideGroup(image);
  WriteImageNamePlates(image);
  WriteImageMenu(image);
  WriteImageCursor(image);
  WriteImageFrameWords(image);
  WriteImageCallStacks(image);
  WriteImageMotion(image);
  WriteImageSchedule(image);
  WriteImageThumbnail(image);
}

}  // namespace emaki
