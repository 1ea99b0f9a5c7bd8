#include "display/picture_loader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "display/display_hooks.h"
#include "display/picture_cache.h"
#include "display/picture_decode.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "files/file_access.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "seams/fault_switch.h"

namespace emaki {
namespace {

constexpr int kReadAttempts = 4;
constexpr uint32_t kNoKeyWord = 0xFFFFFF;

// A request answers to its slot's serial at the time it was queued.
struct LoadRequest {
  std::string name;
  uint32_t flags = 0;
  int32_t cacheHint = 0;
  uint32_t serial = 0;
  std::string asker;  // who queued it, for the line of a failure
};

enum class Placed { kLoaded, kBadHeader, kNoSurface, kDecodeFailed, kUnread };

struct RecordFree {
  void operator()(SurfaceRecord* record) const { FreeSurfaceRecord(record); }
};
using OwnedRecord = std::unique_ptr<SurfaceRecord, RecordFree>;

// A picture made away from the table: nobody but its holder can reach the
// record until it is stored into its slot.
struct MadePicture {
  Placed outcome = Placed::kBadHeader;
  OwnedRecord record;    // the picture; blank after a failed decode
  std::string why;       // a failure's cause, for the game's maker
  bool decoded = false;  // read from its file, not copied from the cache
};

// What the thread hands over: the queued slot's picture, or the failure
// of its request, tagged with the request's serial.
struct FinishedLoad {
  int slot = 0;
  uint32_t serial = 0;
  MadePicture made;
  std::string resolved;
  int32_t cacheHint = 0;
};

struct LoaderState {
  std::mutex lock;  // everything here and every wait below
  std::condition_variable changed;
  std::array<LoadRequest, kSurfaceSlotCount> requests{};
  // Per slot, raised by every request and every direct change of the slot:
  // a request or picture with an older serial is stale.
  std::array<uint32_t, kSurfaceSlotCount> serials{};
  // Served by the thread and still current, waiting to be stored.
  std::vector<FinishedLoad> finished;
  // The request the thread is serving; `servingCounted` once a drop has
  // already lowered the counters for it.
  int servingSlot = -1;
  uint32_t servingSerial = 0;
  bool servingCounted = false;
  std::thread thread;
  bool stop = false;
  bool idle = false;
};

LoaderState& Loader() {
  // Never destroyed: a library's exit() (Xlib's on a lost display) must not
  // tear it down under the threads still using it.
  static auto* const state = new LoaderState;
  return *state;
}

std::atomic<int32_t> g_queueCount{0};
std::atomic<int32_t> g_budget{0};
std::atomic<int32_t> g_pauseWord{0};
std::atomic<bool> g_started{false};

// The main thread's own: how the newest queued load of each slot ended.
std::array<QueuedLoad, kSurfaceSlotCount> g_outcomes{};

bool Queued(const LoadRequest& request) { return request.flags & kLoadInBackground; }

bool InSlotRange(int slot) { return slot >= 0 && slot < kSurfaceSlotCount; }

// One request served, or dropped while being served; the lock held. Never
// below 0: a restore may have set both to 0 while the thread was serving.
void LowerCounters() {
  if (g_queueCount > 0) --g_queueCount;
  if (g_budget > 0) --g_budget;
}

// A request dropped before the thread took it: nothing spent the grant on
// it. A grant is a number of loads and may run ahead of the queue, so only
// a grant above what is still queued gives up the one load; a grant short
// of the queue stays whole for the other slots. The lock held.
void LowerCountForUnserved() {
  if (g_queueCount > 0) --g_queueCount;
  if (g_budget > g_queueCount) --g_budget;
}

bool NothingToDo() { return g_pauseWord == 2 || g_queueCount <= 0 || g_budget <= 0; }

uint32_t NormaliseLoadFlags(uint32_t flags) {
  if (flags & kSurfaceDirectDrawRequest) return flags & ~kSurfaceDirectDrawRequest;
  if (!(flags & (kSurfaceHeap | kSurfaceDib))) return flags | kSurfaceDib;
  return flags;
}

bool ResolvePicture(std::string_view name, std::string* resolved) {
  uint32_t where = 0;
  return ResolveResourcePath(resolved, kPathBytes, &where, name, "Graph", kSearchAll);
}

void LogLoadError(std::string_view name) {
  platform::DebugLog(platform::kLogGraphics, "DXGLloadSurf:Surface Load Error:[%.*s]\n", static_cast<int>(name.size()),
                     name.data());
}

// Files already named on stderr; both threads report.
struct RefusedPictures {
  std::mutex lock;
  std::vector<std::string> said;
};

RefusedPictures& Refused() {
  static auto* const refused = new RefusedPictures;  // never destroyed, as the loader state
  return *refused;
}

// Main thread: engine loads in progress, which a missing file leaves quiet.
int g_engineLoads = 0;

// One line a file, however often the game asks for it.
// `asker` null: the main thread's load, asked now.
void SayOnce(const std::string* asker, const std::string& shown, std::string_view why) {
  RefusedPictures& refused = Refused();
  {
    const std::lock_guard lock(refused.lock);
    if (std::find(refused.said.begin(), refused.said.end(), shown) != refused.said.end()) return;
    refused.said.push_back(shown);
  }
  platform::LogError("%s", FileLine(asker ? *asker : FileLineAsker(), shown, why).c_str());
}

// A name that resolves to no file; `name` as the load was given it, named
// with the folder and extensions it was looked for with.
void ReportMissingPicture(std::string_view name, const std::string* asker, bool quiet) {
  LogLoadError(name);
  if (!quiet) SayOnce(asker, ShownRequest(name, "Graph"), "not found in the game folder or its packs");
}

// A file that is there and does not load; `asker` as for SayOnce.
void ReportRefusedPicture(std::string_view name, const std::string* asker, std::string_view file,
                          std::string_view why) {
  LogLoadError(name);
  // A file that is there: a loose one by its name on disk, which may differ
  // in case from the one asked, a packed one as its pack has it.
  SayOnce(asker, ShownGamePath(file, true), why);
}

// Up to four tries of resolving and reading. On failure `resolved` is the
// file the name last resolved to, empty when it never did, and `why` the
// cause the file layer gave for it.
std::optional<FileBuffer> ReadPicture(std::string_view name, std::string* resolved, std::string* why) {
  resolved->clear();
  std::string candidate;
  for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
    if (!ResolvePicture(name, &candidate)) continue;
    *resolved = candidate;
    if (std::optional<FileBuffer> file = ReadGameFileOrCause(*resolved, true, true, why)) return file;
  }
  return std::nullopt;
}

// The name a picture is stamped with: `preferred` when it fits the stamp,
// else `other` when that does, so that the stamp still finds the file; a
// longer one is kept whole beside the stamp.
std::string_view StampFor(std::string_view preferred, std::string_view other) {
  constexpr size_t kStampBytes = sizeof SurfaceRecord{}.name;
  if (preferred.size() < kStampBytes || other.size() >= kStampBytes) return preferred;
  return other;
}

int32_t FileIdOf(std::string_view resolved) {
  const DisplayHooks& hooks = DisplayHooksTable();
  return hooks.fileIdOf ? hooks.fileIdOf(resolved) : 0;
}

// The part of a picture without a registered file: written at the count,
// which stays.
void WriteEmptyPart(SurfaceHistoryEntry& entry) {
  if (entry.partCount < 0 || entry.partCount >= kSurfaceHistoryPartCount) return;
  entry.parts[static_cast<size_t>(entry.partCount)] = kEmptyHistoryPart;
  entry.fileIds[static_cast<size_t>(entry.partCount)] = 0;
}

// `exact`: the slot's pixels are what a rebuild of the history makes once
// this part is in it.
void RecordPart(int slot, SurfaceHistoryEntry& entry, const SurfaceHistoryPart& part, int32_t fileId, bool exact) {
  if (fileId != 0) {
    if (AppendSurfaceHistoryPart(slot, part, fileId) && exact) MarkRebuildExact(slot);
  } else {
    WriteEmptyPart(entry);
  }
}

// The slot's pixels are still what its history rebuilds, so a composite
// recorded onto them is rebuilt exactly as well.
bool RebuildExactNow(int slot, const SurfaceHistoryEntry* entry) {
  const SurfaceRecord* record = SurfaceSlot(slot);
  return entry && record && record->rebuildKnown && SameRebuild(record->rebuildHistory, *entry) &&
         StillRebuildExact(*record);
}

int32_t PlacedWord(int32_t size, int32_t position) {
  return static_cast<int32_t>(static_cast<uint32_t>(size) << 16 | (static_cast<uint32_t>(position) & 0xFFFF));
}

// Makes a record of the picture's size and fills it from the cache entry
// (when `cacheIndex` >= 0: the main thread, the cache lock held) or from
// the file, and stamps it. From a file it touches nothing the surface
// table holds, so the loader thread runs it while the main thread draws.
MadePicture MakePicture(std::string_view /*resolved*/, std::string_view stampName, uint32_t flags, int32_t cacheHint,
                        const FileBuffer* file, int cacheIndex) {
  PictureHeader header;
  if (cacheIndex >= 0) {
    if (!CachedPictureSize(cacheIndex, &header.width, &header.height))
      return {Placed::kBadHeader, nullptr, "its cached copy is gone"};
  } else if (!ProbePicture(std::span<const uint8_t>(*file), &header)) {
    return {Placed::kBadHeader, nullptr, PictureRefusal(std::span<const uint8_t>(*file))};
  }
  OwnedRecord record(CreateSurfaceRecord(header.width, header.height, flags));
  if (!record) {
    return {Placed::kNoSurface, nullptr,
            "no surface of " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " pixels could be made"};
  }
  SurfaceRecord& surface = *record;
  if (cacheIndex >= 0) {
    CopyCachedPictureInto(surface, cacheIndex, cacheHint);
    return {Placed::kLoaded, std::move(record), {}};
  }
  const std::span<const uint8_t> image(*file);
  if (header.png) {
    if (!DecodePng(surface.pixels, surface.bytesPerPixel, surface.pitch, surface.width, surface.height, image)) {
      return {Placed::kDecodeFailed, std::move(record), "its PNG data is damaged (the picture stays blank)"};
    }
  } else {
    // A depth without a converter leaves the surface as made.
    DecodeBmp(image, header, surface.pixels, surface.bitsPerPixel, surface.pitch);
  }
  SetSurfaceRecordName(surface, std::string(stampName).c_str());
  return {Placed::kLoaded, std::move(record), {}, true};
}

// Main thread: the slot's picture again, copied, when it is still what
// decoding `resolved` with `flags` makes: the slot was loaded from that
// registered file alone and nothing has drawn on it since (its pixels hash
// as they did then). A title loads its picture again at every return to it.
std::optional<MadePicture> CopyOfShownPicture(int slot, std::string_view resolved, std::string_view stampName,
                                              uint32_t flags) {
  const SurfaceRecord* shown = SurfaceSlot(slot);
  if (!shown || !shown->pixels || !shown->rebuildKnown) return std::nullopt;
  const SurfaceHistoryEntry& history = shown->rebuildHistory;
  const int32_t fileId = FileIdOf(resolved);
  if (fileId == 0 || history.partCount != 1 || history.fileIds[0] != fileId) return std::nullopt;
  OwnedRecord record(CreateSurfaceRecord(shown->width, shown->height, flags));
  if (!record || record->byteSize != shown->byteSize) return std::nullopt;
  const SurfaceHistoryPart part{
      {record->width & 0xFFFF, record->height & 0xFFFF, static_cast<int32_t>(record->flags), kNoKeyWord, 0, 0}};
  if (!(history.parts[0] == part) || !StillRebuildExact(*shown)) return std::nullopt;
  std::memcpy(record->pixels, shown->pixels, static_cast<size_t>(shown->byteSize));
  SetSurfaceRecordName(*record, std::string(stampName).c_str());
  return MadePicture{Placed::kLoaded, std::move(record), {}, true};
}

// Main thread: a made picture goes into its slot as a load there does. The
// slot's parts start again and the picture's part is recorded; a bad header
// leaves the slot alone, a surface that could not be made leaves it empty.
// `cacheHint` below 0: a slot borrowed for a moment, whose record goes.
Placed StorePicture(int slot, MadePicture made, std::string_view resolved, int32_t cacheHint) {
  if (made.outcome == Placed::kBadHeader || made.outcome == Placed::kUnread) return made.outcome;
  const bool decoded = made.decoded;
  SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  if (entry) entry->partCount = 0;
  if (!StoreSurfaceSlot(slot, made.record.release())) return Placed::kNoSurface;
  if (entry) entry->partCount = 0;
  if (made.outcome != Placed::kLoaded) return made.outcome;
  const SurfaceRecord& surface = *SurfaceSlot(slot);
  if (entry) {
    const SurfaceHistoryPart part{
        {surface.width & 0xFFFF, surface.height & 0xFFFF, static_cast<int32_t>(surface.flags), kNoKeyWord, 0, 0}};
    RecordPart(slot, *entry, part, FileIdOf(resolved), true);
  }
  // The cache names the surface that shows the picture: it holds no copy.
  if (decoded && cacheHint >= 0) CachePicture(slot, resolved, cacheHint);
  return Placed::kLoaded;
}

// IGblPageMode comes back as it was on every way out of a direct load.
class PageModeKept {
 public:
  PageModeKept() : word_(DisplayHooksTable().pageMode), value_(word_ ? *word_ : 0) {}
  ~PageModeKept() {
    if (word_) *word_ = value_;
  }
  PageModeKept(const PageModeKept&) = delete;
  PageModeKept& operator=(const PageModeKept&) = delete;

 private:
  int32_t* word_;
  int32_t value_;
};

// Reads and makes a picture; nullopt when the file cannot be read. A
// picture is stamped with the file its name resolved to (the name asked
// when only that fits), queued or not: a restore loads it again directly,
// and the picture must not change its name with the way it came in. Memory
// that is not there fails the load like an unreadable file instead of
// ending the program. A failure is reported;
// `quietWhenMissing` leaves a missing file unsaid.
std::optional<MadePicture> ReadAndMake(std::string_view name, const std::string* asker, uint32_t flags,
                                       int32_t cacheHint, std::string* resolved, bool quietWhenMissing) {
  try {
    std::string why;
    const std::optional<FileBuffer> file = ReadPicture(name, resolved, &why);
    if (!file) {
      if (resolved->empty()) {
        ReportMissingPicture(name, asker, quietWhenMissing);
      } else {
        ReportRefusedPicture(name, asker, *resolved, why.empty() ? "cannot be read" : why);
      }
      return std::nullopt;
    }
    const std::string_view stamp = StampFor(*resolved, name);
    MadePicture made = MakePicture(*resolved, stamp, flags, cacheHint, &*file, -1);
    if (made.outcome != Placed::kLoaded) ReportRefusedPicture(name, asker, *resolved, made.why);
    return made;
  } catch (const std::bad_alloc&) {
    platform::LogError("out of memory loading the picture %.*s", static_cast<int>(name.size()), name.data());
    return std::nullopt;
  }
}

FinishedLoad ServeRequest(int slot, const LoadRequest& request) {
  const uint32_t flags = NormaliseLoadFlags(request.flags);
  FinishedLoad done;
  done.slot = slot;
  done.serial = request.serial;
  done.cacheHint = request.cacheHint;
  std::optional<MadePicture> made =
      ReadAndMake(request.name, &request.asker, flags, request.cacheHint, &done.resolved, false);
  done.made = made ? std::move(*made) : MadePicture{Placed::kUnread, nullptr, {}};
  return done;
}

// Main thread: the served picture takes its slot, and the slot's state
// tells the script how its newest queued load went. Only a picture that
// was decoded goes in with a flag of its own; a failure before that leaves
// the old record as it was.
void StoreFinished(FinishedLoad& done) {
  // Only the main thread raises the serials, so it reads them unlocked.
  if (done.serial != Loader().serials[static_cast<size_t>(done.slot)]) return;
  const Placed placed = StorePicture(done.slot, std::move(done.made), done.resolved, done.cacheHint);
  g_outcomes[static_cast<size_t>(done.slot)] = placed == Placed::kLoaded ? QueuedLoad::kLoaded : QueuedLoad::kFailed;
  if (placed == Placed::kLoaded) SetSurfaceFlagBits(done.slot, kSurfaceLoaded);
  if (placed == Placed::kDecodeFailed) SetSurfaceFlagBits(done.slot, kSurfaceLoadFailed);
}

// Takes the finished loads of `slot` (every slot for -1) out of the list;
// the lock held. Only current ones are ever in it: a request that goes
// stale takes its finished picture out with it.
std::vector<FinishedLoad> TakeFinished(LoaderState& s, int slot) {
  std::vector<FinishedLoad> taken;
  if (s.finished.empty()) return taken;
  if (slot < 0) {
    taken.swap(s.finished);
    return taken;
  }
  auto moved = std::stable_partition(s.finished.begin(), s.finished.end(),
                                     [slot](const FinishedLoad& done) { return done.slot != slot; });
  taken.assign(std::make_move_iterator(moved), std::make_move_iterator(s.finished.end()));
  s.finished.erase(moved, s.finished.end());
  return taken;
}

void StoreAll(std::vector<FinishedLoad>& taken) {
  for (FinishedLoad& done : taken) StoreFinished(done);
}

// The slot's requests and finished pictures go stale; the lock held. What
// was finished is handed back to be freed outside the lock.
std::vector<FinishedLoad> MakeStale(LoaderState& s, int slot) {
  ++s.serials[static_cast<size_t>(slot)];
  LoadRequest& request = s.requests[static_cast<size_t>(slot)];
  if (Queued(request)) {
    if (s.servingSlot == slot && s.servingSerial == request.serial) {
      // Being served, it has spent its share of the grant; the thread must
      // not lower the counters a second time.
      LowerCounters();
      s.servingCounted = true;
    } else {
      LowerCountForUnserved();
    }
    request = LoadRequest{};
  }
  return TakeFinished(s, slot);
}

int LowestQueuedSlot() {
  const auto& requests = Loader().requests;
  for (int slot = 0; slot < kSurfaceSlotCount; ++slot) {
    if (Queued(requests[static_cast<size_t>(slot)])) return slot;
  }
  return -1;
}

void LoaderThreadMain() {
  LoaderState& s = Loader();
  std::unique_lock lock(s.lock);
  while (!s.stop) {
    if (g_pauseWord == 1) {
      g_pauseWord = 2;
      s.changed.notify_all();
    }
    if (NothingToDo()) {
      s.idle = true;
      s.changed.notify_all();
      s.changed.wait(lock);
      s.idle = false;
      continue;
    }
    const int slot = LowestQueuedSlot();
    if (slot < 0) {
      g_queueCount = 0;
      continue;
    }
    const LoadRequest request = s.requests[static_cast<size_t>(slot)];
    s.servingSlot = slot;
    s.servingSerial = request.serial;
    s.servingCounted = false;
    lock.unlock();
    FinishedLoad done = ServeRequest(slot, request);
    lock.lock();
    if (!s.servingCounted) LowerCounters();
    s.servingSlot = -1;
    LoadRequest& now = s.requests[static_cast<size_t>(slot)];
    // A newer request of the slot, queued while this one was served, stays
    // for the next round; the picture made for the older one is the
    // thread's own and is freed here.
    if (Queued(now) && now.serial == request.serial) {
      now = LoadRequest{};
      s.finished.push_back(std::move(done));
    } else {
      lock.unlock();
      done = FinishedLoad{};
      lock.lock();
    }
  }
  s.idle = true;
  s.changed.notify_all();
}

// The new request replaces a pending one of the slot and makes a picture
// finished for the older one stale. Only a slot without a pending request
// adds to the count: one request a slot is ever served, and a count above
// that would let a later grant of the whole queue load more than it asked.
// The request being served is no longer pending: the thread counts it off.
void QueueRequest(int slot, std::string_view name, uint32_t flags, int32_t cacheHint) {
  LoaderState& s = Loader();
  std::string asker = FileLineAsker();
  std::vector<FinishedLoad> stale;
  {
    const std::lock_guard lock(s.lock);
    const uint32_t serial = ++s.serials[static_cast<size_t>(slot)];
    stale = TakeFinished(s, slot);
    LoadRequest& request = s.requests[static_cast<size_t>(slot)];
    const bool beingServed = s.servingSlot == slot && s.servingSerial == request.serial && !s.servingCounted;
    if (!Queued(request) || beingServed) ++g_queueCount;
    request.name.assign(name.substr(0, kPathBytes - 1));
    request.flags = flags;
    request.cacheHint = cacheHint;
    request.serial = serial;
    request.asker = std::move(asker);
    if (!g_started) {
      s.stop = false;
      s.thread = std::thread(LoaderThreadMain);
      g_started = true;
    }
    s.changed.notify_all();
  }
  g_outcomes[static_cast<size_t>(slot)] = QueuedLoad::kNone;
}

// A queued load that ends before it is queued: a name that resolves to no
// file. It is the slot's newest queued load, so a pending one goes, and it
// has failed: a script waiting for it must see it end.
void FailQueuedLoad(int slot) {
  DropQueuedPicture(slot);
  g_outcomes[static_cast<size_t>(slot)] = QueuedLoad::kFailed;
}

// A queued load the cache served at once, loaded or not.
void RecordServedAtOnce(int slot, Placed placed) {
  const bool loaded = placed == Placed::kLoaded;
  if (loaded) SetSurfaceFlagBits(slot, kSurfaceLoaded);
  g_outcomes[static_cast<size_t>(slot)] = loaded ? QueuedLoad::kLoaded : QueuedLoad::kFailed;
}

// Recording off for a while, as it was afterwards.
class HistoryPaused {
 public:
  HistoryPaused() : was_(SurfaceHistoryOff()) { SurfaceHistoryOff() = 1; }
  ~HistoryPaused() { SurfaceHistoryOff() = was_; }
  HistoryPaused(const HistoryPaused&) = delete;
  HistoryPaused& operator=(const HistoryPaused&) = delete;

 private:
  int was_;
};

// Loads into a slot that is borrowed for the moment; the old record is
// handed back to the caller. The load records nothing: the borrowed slot's
// history still describes the record set aside, which comes back.
int LoadIntoSlot(int slot, std::string_view name, uint32_t flags, int32_t cacheHint, bool borrowed);

bool LoadBorrowed(int slot, std::string_view name, uint32_t flags, int32_t cacheHint, SurfaceRecord** aside,
                  std::string* resolved) {
  *aside = TakeSurfaceSlot(slot);
  const HistoryPaused quiet;
  if (!ResolvePicture(name, resolved)) {
    ReportMissingPicture(name, nullptr, g_engineLoads > 0);
    return false;
  }
  return LoadIntoSlot(slot, *resolved, flags, cacheHint, true);
}

// A load into a slot borrowed for a moment leaves the slot's own requests
// alone: its record comes back afterwards.
int LoadIntoSlot(int slot, std::string_view name, uint32_t flags, int32_t cacheHint, bool borrowed) {
  const PageModeKept pageMode;
  const bool queued = !borrowed && (flags & kLoadInBackground);
  // A direct load is the script's last word for the slot.
  if (!borrowed && !queued) DropQueuedPicture(slot);
  std::string resolved;
  if (!ResolvePicture(name, &resolved)) {
    ReportMissingPicture(name, nullptr, g_engineLoads > 0);
    if (queued) FailQueuedLoad(slot);
    return 0;
  }
  {
    auto cacheLock = LockPictureCache();
    const int cached = FindCachedPicture(resolved);
    if (cached >= 0) {
      // Served at once even when queueing was asked, with the flags as
      // given; a queued one is done as well, or a script waiting for it
      // would wait for ever.
      MadePicture made = MakePicture(resolved, resolved, flags, cacheHint, nullptr, cached);
      cacheLock.unlock();
      if (made.outcome != Placed::kLoaded) ReportRefusedPicture(name, nullptr, resolved, made.why);
      if (queued) DropQueuedPicture(slot);
      const Placed placed = StorePicture(slot, std::move(made), resolved, borrowed ? -1 : cacheHint);
      if (queued) RecordServedAtOnce(slot, placed);
      PauseLoaderThread(0);
      return placed == Placed::kLoaded ? 1 : 0;
    }
  }
  if (queued) {
    QueueRequest(slot, name, flags, cacheHint);
    return 1;
  }
  PauseLoaderThread(1);
  const uint32_t stored = NormaliseLoadFlags(flags);
  std::optional<MadePicture> made;
  if (!borrowed) made = CopyOfShownPicture(slot, resolved, StampFor(resolved, name), stored);
  if (!made) made = ReadAndMake(name, nullptr, stored, cacheHint, &resolved, g_engineLoads > 0);
  const bool loaded =
      made && StorePicture(slot, std::move(*made), resolved, borrowed ? -1 : cacheHint) == Placed::kLoaded;
  PauseLoaderThread(0);
  return loaded ? 1 : 0;
}

// The part of `target` that a w x h picture at (x, y) covers, as picture
// columns [c0, c1) and rows [r0, r1).
struct Overlap {
  int32_t c0, c1, r0, r1;
};
Overlap OverlapOf(int32_t w, int32_t h, int32_t x, int32_t y, int32_t targetWidth, int32_t targetHeight) {
  const auto clamp = [](int64_t v, int32_t most) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, most)); };
  return {clamp(-int64_t{x}, w), clamp(int64_t{targetWidth} - x, w), clamp(-int64_t{y}, h),
          clamp(int64_t{targetHeight} - y, h)};
}

uint8_t* PixelAt(const SurfaceRecord& s, int32_t column, int32_t row) {
  return s.pixels + static_cast<ptrdiff_t>(row) * s.pitch + static_cast<ptrdiff_t>(column) * 4;
}

// Picture over target by the picture's alpha; the target's alpha becomes
// their union.
void CompositeByAlpha(const SurfaceRecord& picture, SurfaceRecord& target, int32_t x, int32_t y) {
  const Overlap o = OverlapOf(picture.width, picture.height, x, y, target.width, target.height);
  for (int32_t r = o.r0; r < o.r1; ++r) {
    const uint8_t* src = PixelAt(picture, o.c0, r);
    uint8_t* dst = PixelAt(target, x + o.c0, y + r);
    for (int32_t c = o.c0; c < o.c1; ++c, src += 4, dst += 4) {
      const int sa = src[3];
      const int da = dst[3];
      const int a = 255 - ((255 - da) * (255 - sa)) / 255;
      if (a != da) dst[3] = static_cast<uint8_t>(a);
      if (a == 0) continue;
      const int wd = (255 - sa) * da / a;
      const int ws = sa * 255 / a;
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>((wd * dst[k] + ws * src[k]) / 255);
    }
  }
}

// Colour over target by the mask's first byte; the alpha surface keeps the
// coverage as grey. Pixels beyond the mask or the alpha surface are left.
void CompositeByMask(const SurfaceRecord& colour, const SurfaceRecord& mask, SurfaceRecord& target,
                     SurfaceRecord& alpha, int32_t x, int32_t y) {
  const Overlap o = OverlapOf(colour.width, colour.height, x, y, std::min(target.width, alpha.width),
                              std::min(target.height, alpha.height));
  const int32_t rowEnd = std::min(o.r1, mask.height);
  const int32_t columnEnd = std::min(o.c1, mask.width);
  for (int32_t r = o.r0; r < rowEnd; ++r) {
    for (int32_t c = o.c0; c < columnEnd; ++c) {
      const uint8_t* col = PixelAt(colour, c, r);
      uint8_t* dst = PixelAt(target, x + c, y + r);
      uint8_t* cover = PixelAt(alpha, x + c, y + r);
      const int m = *PixelAt(mask, c, r);
      const int d = cover[0];
      const int a = 255 - ((255 - d) * (255 - m)) / 255;
      if (a != d) cover[0] = cover[1] = cover[2] = static_cast<uint8_t>(a);
      if (a == 0) continue;
      const int wd = (255 - m) * d / a;
      const int ws = m * 255 / a;
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<uint8_t>((wd * dst[k] + ws * col[k]) / 255);
    }
  }
}

}  // namespace

int DXGLloadSurf(int slot, std::string_view name, uint32_t flags, int32_t cacheHint) {
  if (!InSlotRange(slot)) return 0;
  return LoadIntoSlot(slot, name, flags, cacheHint, false);
}

int LoadPictureAdd(int slot, int32_t x, int32_t y, std::string_view name, uint32_t flags, uint32_t /*colourKey*/,
                   int32_t cacheHint) {
  HandOverLoadedPicture(slot);
  SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  if (!IsSurfaceValid(slot) || (entry && entry->partCount == 0)) return DXGLloadSurf(slot, name, flags, cacheHint);
  const bool exact = RebuildExactNow(slot, entry);
  SurfaceRecord* aside = nullptr;
  std::string resolved;
  if (!LoadBorrowed(0, name, kSurfaceSystemMemory, cacheHint, &aside, &resolved)) {
    PutSurfaceSlot(0, aside);
    return 0;
  }
  const SurfaceRecord& picture = *SurfaceSlot(0);
  // Slot 0 as the target is the record set aside.
  SurfaceRecord& target = slot == 0 ? *aside : *SurfaceSlot(slot);
  CompositeByAlpha(picture, target, x, y);
  NoteSurfaceWrite(target);
  const int32_t width = picture.width;
  const int32_t height = picture.height;
  PutSurfaceSlot(0, aside);
  StampSurfaceName(slot, "");
  if (entry) {
    const SurfaceHistoryPart part{
        {PlacedWord(width, x), PlacedWord(height, y), static_cast<int32_t>(flags), kNoKeyWord, 0, 0}};
    RecordPart(slot, *entry, part, FileIdOf(resolved), exact);
  }
  return 1;
}

int LoadPictureAddMask(int slot, int alphaSlot, int32_t x, int32_t y, std::string_view colourName,
                       std::string_view maskName, uint32_t flags, int32_t cacheHint) {
  HandOverLoadedPicture(slot);
  HandOverLoadedPicture(alphaSlot);
  if (!IsSurfaceValid(slot) || !IsSurfaceValid(alphaSlot)) return 0;
  // The borrowed loads happen now, never in the background.
  const uint32_t loadFlags = flags & ~kLoadInBackground;
  SurfaceRecord* primaryAside = nullptr;
  SurfaceRecord* pageAside = nullptr;
  std::string colourResolved;
  std::string maskResolved;
  const bool loaded =
      LoadBorrowed(kPrimarySurfaceSlot, colourName, loadFlags, cacheHint, &primaryAside, &colourResolved) &&
      LoadBorrowed(kDrawPageSlot, maskName, loadFlags, cacheHint, &pageAside, &maskResolved);
  if (!loaded) {
    PutSurfaceSlot(kPrimarySurfaceSlot, primaryAside);
    if (pageAside) PutSurfaceSlot(kDrawPageSlot, pageAside);
    return 0;
  }
  const auto live = [&](int s) -> SurfaceRecord& {
    if (s == kPrimarySurfaceSlot) return *primaryAside;
    if (s == kDrawPageSlot) return *pageAside;
    return *SurfaceSlot(s);
  };
  const SurfaceRecord& colour = *SurfaceSlot(kPrimarySurfaceSlot);
  CompositeByMask(colour, *SurfaceSlot(kDrawPageSlot), live(slot), live(alphaSlot), x, y);
  NoteSurfaceWrite(live(slot));
  NoteSurfaceWrite(live(alphaSlot));
  const int32_t width = colour.width;
  const int32_t height = colour.height;
  PutSurfaceSlot(kPrimarySurfaceSlot, primaryAside);
  PutSurfaceSlot(kDrawPageSlot, pageAside);
  StampSurfaceName(slot, "");

  SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(slot);
  SurfaceHistoryEntry* alphaEntry = FindSurfaceHistoryEntry(alphaSlot);
  if (entry && alphaEntry) {
    const int32_t colourId = FileIdOf(colourResolved);
    const int32_t maskId = FileIdOf(maskResolved);
    const auto alphaIndex = static_cast<int32_t>(alphaEntry - SurfaceHistoryList().data());
    const SurfaceHistoryPart part{
        {PlacedWord(width, x), PlacedWord(height, y), static_cast<int32_t>(flags), kNoKeyWord, alphaIndex, maskId}};
    RecordPart(slot, *entry, part, colourId != 0 && maskId != 0 ? colourId : 0, false);
  }
  // The coverage drawn into the alpha surface is no part of its own history.
  if (SurfaceRecord* alpha = SurfaceSlot(alphaSlot)) alpha->rebuildKnown = false;
  return 1;
}

int PauseLoaderThread(int pause) {
  LoaderState& s = Loader();
  std::unique_lock lock(s.lock);
  if (!pause) {
    g_pauseWord = 0;
    s.changed.notify_all();
    return 1;
  }
  if (!g_started || g_pauseWord == 2) return 1;
  g_pauseWord = 1;
  s.changed.notify_all();
  s.changed.wait(lock, [&] { return g_pauseWord != 1 || s.stop; });
  return 1;
}

std::string PictureStampOf(std::string_view name) {
  std::string resolved;
  if (!ResolvePicture(name, &resolved)) return {};
  return std::string(StampFor(resolved, name));
}

int StampSurfaceName(int slot, std::string_view name) {
  SetSurfaceName(slot, std::string(name).c_str());
  return 1;
}

void HandOverLoadedPictures() {
  LoaderState& s = Loader();
  std::vector<FinishedLoad> taken;
  {
    const std::lock_guard lock(s.lock);
    taken = TakeFinished(s, -1);
  }
  StoreAll(taken);
}

void HandOverLoadedPicture(int slot) {
  if (!InSlotRange(slot)) return;
  LoaderState& s = Loader();
  std::vector<FinishedLoad> taken;
  {
    const std::lock_guard lock(s.lock);
    taken = TakeFinished(s, slot);
  }
  StoreAll(taken);
}

QueuedLoad QueuedLoadState(int slot) {
  if (!InSlotRange(slot)) return QueuedLoad::kNone;
  LoaderState& s = Loader();
  std::vector<FinishedLoad> taken;
  {
    // One look: the thread clears a request and lists its picture at once.
    const std::lock_guard lock(s.lock);
    if (Queued(s.requests[static_cast<size_t>(slot)])) return QueuedLoad::kWaiting;
    taken = TakeFinished(s, slot);
  }
  StoreAll(taken);
  return g_outcomes[static_cast<size_t>(slot)];
}

void DropQueuedPicture(int slot) {
  if (!InSlotRange(slot)) return;
  LoaderState& s = Loader();
  std::vector<FinishedLoad> stale;
  {
    const std::lock_guard lock(s.lock);
    stale = MakeStale(s, slot);
  }
  g_outcomes[static_cast<size_t>(slot)] = QueuedLoad::kNone;
}

void DropAllQueuedPictures() {
  LoaderState& s = Loader();
  std::vector<FinishedLoad> stale;
  {
    const std::lock_guard lock(s.lock);
    // Each request goes as a direct change of its slot drops it: the grant
    // gives up only what those requests would have had, and what was
    // granted ahead of the queue stays for what the next page queues.
    for (int slot = 0; slot < kSurfaceSlotCount; ++slot) {
      std::vector<FinishedLoad> taken = MakeStale(s, slot);
      std::move(taken.begin(), taken.end(), std::back_inserter(stale));
    }
    // A request being served that a newer one of its slot had replaced
    // has spent its share all the same.
    if (s.servingSlot >= 0 && !s.servingCounted) {
      LowerCounters();
      s.servingCounted = true;
    }
    g_queueCount = 0;
    if (platform::FaultIs(platform::Fault::kDropTakesGrant)) g_budget = 0;
  }
  g_outcomes.fill(QueuedLoad::kNone);
}

int32_t LoadQueueCount() { return g_queueCount; }

bool PictureLoaderIdle() {
  if (g_queueCount.load() > 0) return false;
  LoaderState& s = Loader();
  const std::lock_guard lock(s.lock);
  return s.finished.empty() && s.servingSlot < 0;
}

int32_t LoadBudget() { return g_budget; }

void GrantLoadBudget(int32_t loads) {
  LoaderState& s = Loader();
  const std::lock_guard lock(s.lock);
  g_budget = loads < 0 ? g_queueCount.load() : loads;
  s.changed.notify_all();
}

int32_t LoaderPauseWord() { return g_pauseWord; }

bool LoaderThreadStarted() { return g_started; }

std::string QueuedPictureName(int slot) {
  if (!InSlotRange(slot)) return {};
  LoaderState& s = Loader();
  const std::lock_guard lock(s.lock);
  const LoadRequest& request = s.requests[static_cast<size_t>(slot)];
  return Queued(request) ? request.name : std::string{};
}

void WaitForLoaderIdle() {
  LoaderState& s = Loader();
  std::unique_lock lock(s.lock);
  if (!g_started) return;
  s.changed.wait(lock, [&] { return s.stop || (s.idle && NothingToDo()); });
}

void ShutdownPictureLoader() {
  LoaderState& s = Loader();
  {
    const std::lock_guard lock(s.lock);
    if (!g_started) return;
    s.stop = true;
    s.changed.notify_all();
  }
  s.thread.join();
  const std::lock_guard lock(s.lock);
  s.finished.clear();
  g_started = false;
  s.stop = false;
  s.idle = false;
}

EnginePictureLoad::EnginePictureLoad() { ++g_engineLoads; }

EnginePictureLoad::~EnginePictureLoad() { --g_engineLoads; }

void ResetPictureLoader() {
  ShutdownPictureLoader();
  {
    RefusedPictures& refused = Refused();
    const std::lock_guard lock(refused.lock);
    refused.said.clear();
  }
  LoaderState& s = Loader();
  const std::lock_guard lock(s.lock);
  for (LoadRequest& request : s.requests) request = LoadRequest{};
  s.serials.fill(0);
  s.finished.clear();
  g_queueCount = 0;
  g_budget = 0;
  g_pauseWord = 0;
  g_outcomes.fill(QueuedLoad::kNone);
}

}  // namespace emaki
