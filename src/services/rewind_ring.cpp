/*
 * Keeps page snapshots in one heap block, with a time, place marks and a clip table beside each
 * under the same index. A store copies the current snapshot to the cursor's entry and ends the
 * ring there; a load restores an entry and puts the cursor behind it. The stored flag links the
 * two, since a store happens only while it is 0. A file image can replace the ring once its
 * checksum, magic and counters pass, and IQSaveCtrl gives scripts the counters.
 */
#include "services/rewind_ring.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "files/file_access.h"
#include "files/path_names.h"
#include "files/scrambler.h"
#include "scene/clip_table_side.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/jumps.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "services/config_commands.h"
#include "services/page_cycle.h"

namespace emaki {

namespace {

// The rewind file's image.
constexpr size_t kFileChecksum = 0;
constexpr size_t kFileMagic = 4;
constexpr size_t kFileEntries = 12;
constexpr size_t kFileTimes = kFileEntries + kRewindEntryCount * kPageSnapshotSize;
// With 226804 bytes a snapshot, the times start at 12 + 48 * 226804 = 10886604 and the count at
// 10886604 + 768 = 10887372.
constexpr size_t kFileCount = kFileTimes + kRewindEntryCount * 16;
constexpr size_t kFileCursor = kFileCount + 4;
constexpr size_t kFileStoredFlag = kFileCursor + 4;
static_assert(kFileStoredFlag + 4 == kRewindImageSize);
static_assert(ScrambledSize(kRewindImageSize) == kRewindFileSize);
// Any number above 0xFFFF makes BuildSaveFileName choose the rewind kind; its low byte gives the
// digits 00.
constexpr int64_t kRewindFileNumber = 0x10000;

struct RingStore {
  RewindRingState state;
  // 48 snapshots: taken from the heap on the first store, not at start.
  std::vector<uint8_t> entries;
  std::array<SaveTime, kRewindEntryCount> times{};
  // Beside each entry, what identifies its places in the code (empty for
  // an entry from the rewind file: its places have the shape check alone).
  std::array<PlaceMarks, kRewindEntryCount> records{};
  // Beside each entry, the clip table its objects' indices name (none for
  // an entry from the rewind file).
  std::array<std::optional<ClipTableRecord>, kRewindEntryCount> clips{};
};

RingStore& Ring() {
  static RingStore ring;
  return ring;
}

uint8_t* EntryData(int entry) {
  RingStore& r = Ring();
  if (r.entries.empty()) r.entries.assign(static_cast<size_t>(kRewindEntryCount) * kPageSnapshotSize, 0);
  return r.entries.data() + static_cast<size_t>(entry) * kPageSnapshotSize;
}

SaveTime GetTime16(const uint8_t* p) {
  return SaveTime{GetLe16(p),     GetLe16(p + 2),  GetLe16(p + 4),  GetLe16(p + 6),
                  GetLe16(p + 8), GetLe16(p + 10), GetLe16(p + 12), GetLe16(p + 14)};
}

// The ring from a rewind file's unscrambled image, when it is one.
bool TakeRewindImage(const std::vector<uint8_t>& image, const SaveMagic& magic) {
  const uint8_t* p = image.data();
  uint32_t sum = 0;
  // The sum wraps at 32 bits and starts at byte 12, behind the magic, so a wrong magic is caught
  // only by the comparison below.
  for (size_t i = 0; i < kRewindChecksumWords; ++i) sum += GetLe32(p + kFileMagic + 8 + 4 * i);
  if (GetLe32(p + kFileChecksum) != sum) return false;
  if (std::memcmp(p + kFileMagic, magic.data(), magic.size()) != 0) return false;
  const int32_t count = static_cast<int32_t>(GetLe32(p + kFileCount));
  const int32_t cursor = static_cast<int32_t>(GetLe32(p + kFileCursor));
  // Counts the ring cannot hold would address entries past its end.
  if (count < 0 || count > kRewindEntryCount || cursor < 0 || cursor > count) return false;
  RingStore& r = Ring();
  std::memcpy(EntryData(0), p + kFileEntries, static_cast<size_t>(kRewindEntryCount) * kPageSnapshotSize);
  for (size_t i = 0; i < kRewindEntryCount; ++i) r.times[i] = GetTime16(p + kFileTimes + 16 * i);
  // Marks and clip tables left from earlier entries describe other pages; an empty record makes
  // LoadRewindEntry pass null instead.
  for (PlaceMarks& record : r.records) record.clear();
  r.clips.fill(std::nullopt);
  r.state.count = count;
  r.state.cursor = cursor;
  r.state.storedFlag = static_cast<int32_t>(GetLe32(p + kFileStoredFlag));
  return true;
}

// ---- IQSaveCtrl ----

void IQSaveCtrl(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  RewindRingState& s = Ring().state;
  // This operation takes two texts where the others take a number, so it must branch off before
  // the number is fetched.
  if (op == 128) {
    const std::string file = FetchText(cursor, kNameBufferSize);
    const std::string label = FetchText(cursor, kLabelBufferSize);
    PageCycle().hookFile = WithScriptExtension(file);
    PageCycle().hookLabel = label;
    return;
  }
  const int32_t value = FetchIntOr(cursor, -1);
  switch (op) {
    case 0: EmptyRewindRing(); break;
    case 1: LoadRewindFile(); break;
    case 16:
      if (value >= 0) SetRegister(value, s.count);
      break;
    case 17:
      // The cursor must not pass the count: with 10 entries and the cursor at 8, a value of 5
      // leaves both at 5.
      s.count = value < 0 ? 0 : std::min(s.count, value);
      s.cursor = std::min(s.cursor, s.count);
      break;
    case 32:
      if (value >= 0) SetRegister(value, s.cursor);
      break;
    case 33:
      if (value < 0) {
        s.cursor = 0;
      } else if (value <= s.count) {
        // A value equal to the count is allowed and makes the next store append; a larger one
        // changes nothing.
        s.cursor = value;
      }
      break;
    case 48:
      if (value >= 0) SetRegister(value, s.storedFlag);
      break;
    case 49: s.storedFlag = value; break;
    case 144:
      if (value >= 0) SetRegister(value, PageHookClasses());
      break;
    case 145: PageHookClasses() = value; break;
    default: ReportUnknownOperation("IQSaveCtrl", op); break;
  }
}

}  // namespace

RewindRingState& RewindRing() { return Ring().state; }
int32_t& RewindStoredFlag() { return Ring().state.storedFlag; }

std::optional<int> RewindEntryOf(int32_t slot) {
  // Slots count back from the newest entry: with 5 entries, 0x800000 gives 4, 0x800004 gives 0,
  // and 0x800005 gives -1, which is refused.
  const int32_t entry = Ring().state.count - (slot & 0xFFFF) - 1;
  if (entry < 0 || entry >= Ring().state.count) return std::nullopt;
  return entry;
}

SnapshotView RewindEntryImage(int entry) { return SnapshotView(EntryData(entry), kPageSnapshotSize); }

const SaveTime& RewindEntryTime(int entry) { return Ring().times[static_cast<size_t>(entry)]; }

int StoreRewindEntry() {
  RingStore& r = Ring();
  RewindRingState& s = r.state;
  // No page yet: an entry of nothing would not load.
  if (s.storedFlag != 0 || !SnapshotExists()) return -1;
  // A full ring drops its oldest entry by moving everything down one place. The four stores must
  // move together, as one index joins them. Count goes from 48 to 47 here and back to 48 below.
  if (s.cursor >= kRewindEntryCount) {
    uint8_t* base = EntryData(0);
    std::memmove(base, base + kPageSnapshotSize, static_cast<size_t>(kRewindEntryCount - 1) * kPageSnapshotSize);
    std::move(r.times.begin() + 1, r.times.end(), r.times.begin());
    std::move(r.records.begin() + 1, r.records.end(), r.records.begin());
    std::move(r.clips.begin() + 1, r.clips.end(), r.clips.begin());
    s.cursor = kRewindEntryCount - 1;
    s.count = std::max(s.count - 1, 0);
  }
  const int entry = s.cursor;
  r.times[static_cast<size_t>(entry)] = platform::LocalTime();
  s.storedFlag = 1;
  std::memcpy(EntryData(entry), PageSnapshot().data(), kPageSnapshotSize);
  r.records[static_cast<size_t>(entry)] = TakePlaceMarks(PageSnapshot());
  r.clips[static_cast<size_t>(entry)] = ClipTable();
  // This is what cuts off the pages stepped back over: with 10 entries and the cursor at 4, entry
  // 4 is overwritten and the count becomes 5.
  s.count = entry + 1;
  s.cursor = entry + 1;
  return entry;
}

int LoadRewindEntry(int entry) {
  RewindRingState& s = Ring().state;
  if (entry < 0 || entry >= s.count) return 0;
  // The restore may record over nothing of the ring, but works on a copy
  // all the same.
  const PlaceMarks& record = Ring().records[static_cast<size_t>(entry)];
  PendRestoredClipTable(Ring().clips[static_cast<size_t>(entry)]);
  if (!RestorePageSnapshot(RewindEntryImage(entry), record.empty() ? nullptr : &record)) return 0;
  // The next store goes behind this entry, and the nonzero flag keeps the restored page from being
  // stored again. A failed restore leaves both as they were.
  s.cursor = entry + 1;
  s.storedFlag = -1;
  return 1;
}

int LoadRewindFile() {
  SaveMagic magic;
  const std::string path = BuildSaveFileName(kRewindFileNumber, &magic, false);
  // Without a base name the path would be "00." here; it is never deleted.
  bool taken = false;
  if (!SaveKindNames(kSaveKindRewind).baseName.empty() && FileExists(path, false, false)) {
    auto file = ReadGameFile(path, false, false, false);
    // Deleted before its content is checked, so a file that proves unusable is gone too and cannot
    // be tried again.
    DeleteGameFile(path);
    if (file && file->size() == kRewindFileSize && UnscrambleBuffer(*file) && file->size() == kRewindImageSize)
      taken = TakeRewindImage(*file, magic);
  }
  if (!taken) EmptyRewindRing();
  return taken ? 1 : 0;
}

// Only the counters are cleared; the old snapshots stay in memory, but with a count of 0 neither
// RewindEntryOf nor LoadRewindEntry accepts an entry.
void EmptyRewindRing() { Ring().state = RewindRingState{}; }

void BindRewindCommands() { BindRunHandler("IQSaveCtrl", IQSaveCtrl); }

void ResetRewindRing() {
  RingStore& r = Ring();
  r.state = RewindRingState{};
  // Swapping with an empty vector gives the block back; clear() would keep its capacity.
  std::vector<uint8_t>().swap(r.entries);
  r.times = {};
  for (PlaceMarks& record : r.records) PlaceMarks().swap(record);
  r.clips.fill(std::nullopt);
}

}  // namespace emaki
