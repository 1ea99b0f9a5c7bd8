#include "services/save_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "files/file_access.h"
#include "files/game_settings.h"
#include "files/path_names.h"
#include "files/scrambler.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "scene/clip_table_side.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_slots.h"
#include "script/script_threads.h"
#include "script/statement_place.h"
#include "services/choice_marks.h"
#include "services/global_save.h"
#include "services/read_marks.h"
#include "services/rewind_ring.h"
#include "services/thumbnails.h"

namespace emaki {

namespace {

constexpr size_t kGlobalHeaderPlain = 20;
constexpr size_t kGlobalHeaderStored = 28;
constexpr size_t kGlobalReadBits = 28;
constexpr size_t kGlobalFlags = 3280;
constexpr size_t kGlobalValues = 3680;
constexpr size_t kGlobalChoices = 5280;
static_assert(ScrambledSize(kGlobalHeaderPlain) == kGlobalHeaderStored);
static_assert(kGlobalReadBits + 4 * kReadPageWordCount == kGlobalFlags);
static_assert(kGlobalFlags + 4 * kGlobalFlagWordCount == kGlobalValues);
static_assert(kGlobalValues + 4 * kGlobalValueCount == kGlobalChoices);
static_assert(kGlobalChoices + 8 * kChoiceEntryCount == kGlobalSaveSize);
static_assert(ScrambledSize(kSlotImageSize) == kSlotSaveSize);

constexpr size_t kSlotChecksum = 0;
constexpr size_t kSlotTime = 4;
constexpr size_t kSlotMagic = 16;
constexpr size_t kSlotSnapshot = 24;
constexpr size_t kNameLimit = 259;
constexpr size_t kExtensionLimit = 3;
constexpr uint32_t kSlotNumberBits = 0xFFFFFF;

struct SaveFileState {
  std::array<SaveKindName, 3> kinds;
  std::array<SaveTime, kSlotCount> times{};
  // The errno of each slot's last failed write and of the global save's
  // queueing, 0 after a success: a cause that lasts is told once per file,
  // so a full disk names every slot it refuses.
  std::array<int, kSlotCount> slotWriteErrors{};
  // The same for the places file beside each slot.
  std::array<int, kSlotCount> placesWriteErrors{};
  int globalQueueError = 0;
  // The lines said of each slot since it was last written: a slot screen
  // reads every slot each time it opens, and a refusal is said once.
  std::array<std::vector<std::string>, kSlotCount> told;
};

SaveMagic MagicOf(std::string_view text) {
  SaveMagic magic{};
  std::memcpy(magic.data(), text.data(), std::min(text.size(), magic.size()));
  return magic;
}

SaveFileState StartState() {
  SaveFileState s;
  s.kinds[kSaveKindGlobal] = {"", std::string(kGamePrefix) + "_gbl", "dat", MagicOf(std::string(kGamePrefix) + "G100")};
  s.kinds[kSaveKindSlot] = {"Save", std::string(kGamePrefix) + "_s", "dat", MagicOf(std::string(kGamePrefix) + "S100")};
  s.kinds[kSaveKindRewind] = {};
  return s;
}

SaveFileState& State() {
  static SaveFileState state = StartState();
  return state;
}

void TellSlotOnce(int32_t slot, const std::string& line) {
  std::vector<std::string>& told = State().told[static_cast<size_t>(slot & 0xFF)];
  if (std::find(told.begin(), told.end(), line) != told.end()) return;
  told.push_back(line);
  platform::LogErrorText(line);
}

// Beside each slot file, what identifies the places its page resumes at:
// a file of its own, so the slot file keeps its layout. It names the slot
// file it belongs to by a hash of its bytes; one that does not match (the
// slot written again without it, or a write cut between the two) is
// ignored, and the slot has the shape check alone. Slots of earlier builds
// have a check of the code before each place there instead (version 01),
// which still refuses any edit before a place.
constexpr std::string_view kPlaceCheckSuffix = ".places";
constexpr std::array<uint8_t, 8> kPlaceCheckMagic = {'E', 'M', 'K', 'P', 'L', 'C', '0', '1'};
constexpr std::array<uint8_t, 8> kPlaceRecordMagic = {'E', 'M', 'K', 'P', 'L', 'C', '0', '2'};
constexpr size_t kPlaceCheckHeader = 8 + 8 + 4;
// Every frame of every call stack and every listed object's thread.
constexpr size_t kMostPlaces = static_cast<size_t>(kCallStackCount) * kCallStackDepth + kSnapshotListSize;
// A place: its script's name, offset, code hash, mark flags (marked, side,
// items before, items after), label, statement, then its items.
constexpr size_t kPlaceNameBytes = kCallFrameNameSize;
constexpr size_t kPlaceItemBytes = 16;
constexpr size_t kPlaceFixedBytes = kPlaceNameBytes + 4 + 8 + 4 + 8 + kPlaceItemBytes;
constexpr size_t kMostPlaceBytes = kPlaceFixedBytes + 2 * kPlaceContext * kPlaceItemBytes;
// No file of either version can be larger: one that is is not read.
constexpr size_t kMostPlaceFileBytes = kPlaceCheckHeader + kMostPlaces * kMostPlaceBytes;
static_assert(kPlaceCheckHeader + 8 * kMostPlaces <= kMostPlaceFileBytes);
static_assert(kObjectScriptNameSize == kCallFrameNameSize);

uint64_t BytesHash(std::span<const uint8_t> bytes) {
  uint64_t h = 14695981039346656037ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 1099511628211ull;
  }
  return h;
}

void PutLe64(uint8_t* p, uint64_t v) {
  PutLe32(p, static_cast<uint32_t>(v));
  PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint64_t GetLe64(const uint8_t* p) { return GetLe32(p) | static_cast<uint64_t>(GetLe32(p + 4)) << 32; }

void PutItem(std::vector<uint8_t>& out, const PlaceItem& item) {
  const size_t at = out.size();
  out.resize(at + kPlaceItemBytes);
  PutLe64(out.data() + at, item.shape);
  PutLe64(out.data() + at + 8, item.texts);
}

std::vector<uint8_t> EncodePlaceMarks(uint64_t slotFileHash, const PlaceMarks& record) {
  std::vector<uint8_t> out(kPlaceCheckHeader);
  std::memcpy(out.data(), kPlaceRecordMagic.data(), kPlaceRecordMagic.size());
  PutLe64(out.data() + 8, slotFileHash);
  PutLe32(out.data() + 16, static_cast<uint32_t>(record.size()));
  for (const PlaceMarkEntry& entry : record) {
    const size_t at = out.size();
    out.resize(at + kPlaceFixedBytes - kPlaceItemBytes, 0);
    uint8_t* p = out.data() + at;
    std::memcpy(p, entry.script.data(), std::min(entry.script.size(), kPlaceNameBytes - 1));
    p += kPlaceNameBytes;
    PutLe32(p, static_cast<uint32_t>(entry.offset));
    PutLe64(p + 4, entry.code);
    if (!entry.mark) {
      PutItem(out, PlaceItem{});
      continue;
    }
    const PlaceMark& mark = *entry.mark;
    p[12] = 1;
    p[13] = static_cast<uint8_t>(mark.side);
    p[14] = static_cast<uint8_t>(std::min(mark.before.size(), kPlaceContext));
    p[15] = static_cast<uint8_t>(std::min(mark.after.size(), kPlaceContext));
    PutLe64(p + 16, mark.label);
    PutItem(out, mark.statement);
    for (size_t i = 0; i < mark.before.size() && i < kPlaceContext; ++i) PutItem(out, mark.before[i]);
    for (size_t i = 0; i < mark.after.size() && i < kPlaceContext; ++i) PutItem(out, mark.after[i]);
  }
  return out;
}

PlaceItem GetItem(const uint8_t* p) { return PlaceItem{GetLe64(p), GetLe64(p + 8)}; }

std::optional<PlaceMarks> DecodePlaceMarks(std::span<const uint8_t> file) {
  const size_t count = GetLe32(file.data() + 16);
  if (count > kMostPlaces) return std::nullopt;
  PlaceMarks record(count);
  size_t at = kPlaceCheckHeader;
  for (PlaceMarkEntry& entry : record) {
    if (file.size() - at < kPlaceFixedBytes) return std::nullopt;
    const uint8_t* p = file.data() + at;
    if (!std::memchr(p, 0, kPlaceNameBytes)) return std::nullopt;
    entry.script = reinterpret_cast<const char*>(p);
    p += kPlaceNameBytes;
    entry.offset = static_cast<int32_t>(GetLe32(p));
    entry.code = GetLe64(p + 4);
    const size_t before = p[14];
    const size_t after = p[15];
    if (p[12] > 1 || p[13] > 1 || before > kPlaceContext || after > kPlaceContext) return std::nullopt;
    const size_t items = p[12] ? before + after : 0;
    if (file.size() - at - kPlaceFixedBytes < items * kPlaceItemBytes) return std::nullopt;
    if (p[12]) {
      PlaceMark mark;
      mark.side = static_cast<PlaceSide>(p[13]);
      mark.label = GetLe64(p + 16);
      mark.statement = GetItem(p + 24);
      const uint8_t* item = p + 24 + kPlaceItemBytes;
      for (size_t i = 0; i < before; ++i, item += kPlaceItemBytes) mark.before.push_back(GetItem(item));
      for (size_t i = 0; i < after; ++i, item += kPlaceItemBytes) mark.after.push_back(GetItem(item));
      entry.mark = std::move(mark);
    }
    at += kPlaceFixedBytes + items * kPlaceItemBytes;
  }
  if (at != file.size()) return std::nullopt;
  return record;
}

// What lies beside a slot file: the record of its places, an earlier
// build's check of them, or neither.
struct SidePlaces {
  std::optional<PlaceMarks> record;
  std::optional<PlaceCheck> check;
};

void TellSlotOnce(int32_t slot, const std::string& line);

// The side file beside the slot file `slotPath` whose bytes hash to
// `slotFileHash`; empty when there is none that belongs to it. A file
// larger than any of them can be is said once and not read.
SidePlaces ReadSidePlaces(int32_t slot, const std::string& slotPath, uint64_t slotFileHash) {
  const std::string path = slotPath + std::string(kPlaceCheckSuffix);
  if (!FileExists(path, false, false)) return {};
  std::optional<GameFile> opened = OpenGameFile(path, false, false, 1, false);
  if (!opened) return {};
  const size_t size = opened->Size();
  if (size > kMostPlaceFileBytes) {
    TellSlotOnce(slot, "Save '" + path + "' ignored: " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(kMostPlaceFileBytes) + " a save's places can take");
    return {};
  }
  std::vector<uint8_t> file(size);
  if (size < kPlaceCheckHeader || !opened->ReadAt(0, file)) return {};
  const uint8_t* p = file.data();
  if (GetLe64(p + 8) != slotFileHash) return {};
  if (std::memcmp(p, kPlaceRecordMagic.data(), kPlaceRecordMagic.size()) == 0) return {DecodePlaceMarks(file), {}};
  if (std::memcmp(p, kPlaceCheckMagic.data(), kPlaceCheckMagic.size()) != 0) return {};
  const size_t count = GetLe32(p + 16);
  if (count > kMostPlaces || file.size() != kPlaceCheckHeader + 8 * count) return {};
  PlaceCheck check(count);
  for (size_t i = 0; i < count; ++i) check[i] = GetLe64(p + kPlaceCheckHeader + 8 * i);
  return {{}, std::move(check)};
}

void RefuseChangedScript(int32_t slot, const std::string& path, const std::string& script) {
  TellSlotOnce(slot,
               "Save '" + path + "' refused: the script " + platform::Cp932ToUtf8(script) + " changed since the save");
}

int SlotIndex(int32_t slot) { return slot & 0xFF; }

void PutTime(uint8_t* p, const SaveTime& t) {
  const uint16_t fields[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (size_t i = 0; i < 6; ++i) PutLe16(p + 2 * i, fields[i]);
}

SaveTime GetTime(const uint8_t* p) {
  SaveTime t{};
  t.year = GetLe16(p);
  t.month = GetLe16(p + 2);
  t.day = GetLe16(p + 4);
  t.hour = GetLe16(p + 6);
  t.minute = GetLe16(p + 8);
  t.second = GetLe16(p + 10);
  return t;
}

void StoreTimeRegisters(int32_t r, const SaveTime& t) {
  const int32_t fields[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
  for (int32_t i = 0; i < 6; ++i) SetRegister(r + i, fields[i]);
}

// The folder part of a save's game path and its file name.
std::pair<std::string, std::string> SplitSavePath(const std::string& path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return {std::string(), path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// One line per cause of failed writes, with the system's words for it.
void NoteWriteOutcome(int* lastError, int error, const char* what, const std::string& path) {
  if (error != 0 && error != *lastError)
    platform::LogError("Cannot write %s '%s': %s", what, path.c_str(), std::strerror(error));
  *lastError = error;
}

int WriteGlobalSaveNow() {
  SaveMagic magic;
  const std::string path = BuildSaveFileName(-1, &magic, true);
  auto file = EncodeGlobalSave(platform::LocalTime(), magic);
  if (!file) return 0;
  // Every read page and changed flag rewrites it, so it is written off the
  // frame: a synced write can take longer than a tick. A failed write is
  // reported when the next one is queued or at the flush.
  int error = 0;
  const bool queued = QueueGameFileWrite(path, std::move(*file), &error, "the global save");
  NoteWriteOutcome(&State().globalQueueError, queued ? 0 : error, "the global save", path);
  return queued ? 1 : 0;
}

// The player's loose file wins over a copy inside a pack.
std::optional<FileBuffer> ReadGlobalSaveBytes(const std::string& path) {
  // What was queued is what the file holds.
  FlushGameFileWrites();
  if (FileExists(path, false, false)) return ReadGameFile(path, false, true, false);
  return ReadGameFile(path, true, true, false);
}

// ---- commands ----

void IFNameSet(OperandCursor* cursor) {
  const int32_t kind = FetchIntOr(cursor, -1);
  const std::string directory = FetchText(cursor, kNameBufferSize);
  const std::string base = FetchText(cursor, kNameBufferSize);
  const std::string extension = FetchText(cursor, kNameBufferSize);
  const std::string magic = FetchText(cursor, kNameBufferSize);
  if (ReplayGateClosed() || kind < 0 || kind > 2) return;
  SaveKindName& names = State().kinds[static_cast<size_t>(kind)];
  names.directory = directory.substr(0, kNameLimit);
  names.baseName = base.substr(0, kNameLimit);
  names.extension = extension.substr(0, kExtensionLimit);
  names.magic = MagicOf(magic);
}

void ISaveGbl(OperandCursor*) {
  if (ReplayGateClosed()) return;
  WriteGlobalSaveNow();
  GlobalSaveEnabled() = 1;
}

void ILoadGbl(OperandCursor*) {
  if (ReplayGateClosed()) return;
  ReadGlobalSave();
  GlobalSaveEnabled() = 1;
}

void ISave(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  if (static_cast<uint32_t>(slot) & kRewindSlotBit) {
    StoreRewindEntry();
  } else {
    WriteSlotSave(slot);
  }
}

void RequestLoad(int32_t slot) {
  ScriptRun().saveLoadRequest = slot >= 0 ? (static_cast<uint32_t>(slot) | kLoadRequestBit) : kEventJumpRequest;
}

void ILoad(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  PendingLoadCall() = LoadCallTarget{};
  RequestLoad(slot);
}

void ILoadCall(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  std::string file = FetchText(cursor, kNameBufferSize);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  if (ReplayGateClosed()) return;
  if (file.empty()) {
    const ScriptSlot* running = GetScriptSlot(ScriptRun().scriptSlot);
    file = running ? running->path : ScriptRun().scriptFile;
  }
  RequestLoad(slot);
  PendingLoadCall() = LoadCallTarget{file, label};
}

void IFileChk(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t r = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  if (static_cast<uint32_t>(slot) & kRewindSlotBit) {
    const std::optional<int> entry = RewindEntryOf(slot);
    if (entry) {
      StoreTimeRegisters(r, RewindEntryTime(*entry));
    } else {
      SetRegister(r + 1, 0);
    }
    return;
  }
  if (ReadSlotFile(slot)) {
    StoreTimeRegisters(r, SlotTimes()[static_cast<size_t>(SlotIndex(slot))]);
  } else {
    SetRegister(r + 1, 0);
  }
}

void CopySavedRegisters(SnapshotView image, int32_t d, int32_t s, int32_t c) {
  for (int64_t k = 0; k < c; ++k) {
    const int64_t from = static_cast<int64_t>(s) + k;
    const int64_t to = static_cast<int64_t>(d) + k;
    if (from < 0 || to < 0) continue;
    if (from >= kSnapshotRegisterCount || to >= kRegisterCount) break;
    SetRegister(static_cast<int32_t>(to), SnapshotRegister(image, static_cast<int>(from)));
  }
  std::memcpy(PreviewThumbnail().data(), image.data() + kSnapshotPageThumbnail, kThumbnailBytes);
}

void ILoadReg(OperandCursor* cursor) {
  const int32_t d = FetchIntOr(cursor, 0);
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t s = FetchIntOr(cursor, 0);
  const int32_t c = FetchIntOr(cursor, 0);
  if (ReplayGateClosed() || slot < 0) return;
  if (static_cast<uint32_t>(slot) & kRewindSlotBit) {
    if (const std::optional<int> entry = RewindEntryOf(slot)) CopySavedRegisters(RewindEntryImage(*entry), d, s, c);
    return;
  }
  if (const auto file = ReadSlotFile(slot))
    CopySavedRegisters(SnapshotView(file->data() + kSlotSnapshot, kPageSnapshotSize), d, s, c);
}

void IChgSaveReg(OperandCursor* cursor) {
  const int32_t f = FetchIntOr(cursor, 0);
  const int32_t c = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  for (int64_t k = 0; k < c; ++k) {
    const int64_t n = static_cast<int64_t>(f) + k;
    if (n < 0) continue;
    if (n >= kSnapshotRegisterCount) break;
    SetSnapshotRegister(PageSnapshot(), static_cast<int>(n), GetRegister(static_cast<int32_t>(n)));
  }
}

}  // namespace

SaveKindName& SaveKindNames(int kind) { return State().kinds[static_cast<size_t>(std::clamp(kind, 0, 2))]; }

std::array<SaveTime, kSlotCount>& SlotTimes() { return State().times; }

std::string BuildSaveFileName(int64_t number, SaveMagic* outMagic, bool createDirectories) {
  const int kind = number < 0 ? kSaveKindGlobal : number <= 0xFFFF ? kSaveKindSlot : kSaveKindRewind;
  const SaveKindName& names = State().kinds[static_cast<size_t>(kind)];
  std::string path = names.directory;
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += names.baseName;
  if (kind != kSaveKindGlobal) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(number & 0xFF));
    path += digits;
  }
  path += '.';
  path += names.extension;
  if (outMagic) *outMagic = names.magic;
  if (createDirectories) CreateDirectoryPath(path);
  return path;
}

std::optional<std::vector<uint8_t>> EncodeGlobalSave(const SaveTime& time, const SaveMagic& magic) {
  std::vector<uint8_t> file(kGlobalSaveSize);
  uint8_t* p = file.data();
  PutTime(p, time);
  std::memcpy(p + 12, magic.data(), magic.size());
  uint32_t length = kGlobalHeaderPlain;
  if (!ScrambleBuffer(std::span<uint8_t>(p, kGlobalHeaderStored), length) || length != kGlobalHeaderStored)
    return std::nullopt;
  const auto read = ReadPageWords();
  for (size_t i = 0; i < read.size(); ++i) PutLe32(p + kGlobalReadBits + 4 * i, read[i]);
  const auto flags = GlobalFlagWordsToStore();
  for (size_t i = 0; i < flags.size(); ++i) PutLe32(p + kGlobalFlags + 4 * i, flags[i]);
  const auto values = GlobalValues();
  for (size_t i = 0; i < values.size(); ++i) PutLe32(p + kGlobalValues + 4 * i, static_cast<uint32_t>(values[i]));
  const ChoiceEntries& choices = ChoiceTable();
  for (size_t i = 0; i < choices.size(); ++i) {
    PutLe32(p + kGlobalChoices + 8 * i, static_cast<uint32_t>(choices[i].page));
    PutLe32(p + kGlobalChoices + 8 * i + 4, choices[i].bits);
  }
  return file;
}

bool DecodeGlobalSave(std::span<const uint8_t> bytes, const SaveMagic& magic) {
  if (bytes.size() != kGlobalSaveSize) return false;
  std::array<uint8_t, kGlobalHeaderStored> header;
  std::memcpy(header.data(), bytes.data(), header.size());
  uint32_t length = kGlobalHeaderStored;
  if (!UnscrambleBuffer(header, length) || length != kGlobalHeaderPlain) return false;
  if (std::memcmp(header.data() + 12, magic.data(), magic.size()) != 0) return false;
  const uint8_t* p = bytes.data();
  const auto read = ReadPageWords();
  for (size_t i = 0; i < read.size(); ++i) read[i] = GetLe32(p + kGlobalReadBits + 4 * i);
  const auto flags = GlobalFlagWords();
  for (size_t i = 0; i < flags.size(); ++i) flags[i] = GetLe32(p + kGlobalFlags + 4 * i);
  const auto values = GlobalValues();
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int32_t>(GetLe32(p + kGlobalValues + 4 * i));
  ChoiceEntries& choices = ChoiceTable();
  for (size_t i = 0; i < choices.size(); ++i) {
    choices[i].page = static_cast<int32_t>(GetLe32(p + kGlobalChoices + 8 * i));
    choices[i].bits = GetLe32(p + kGlobalChoices + 8 * i + 4);
  }
  return true;
}

int WriteGlobalSaveFile() { return WriteGlobalSaveNow(); }

int ReadGlobalSaveFile() {
  SaveMagic magic;
  const std::string path = BuildSaveFileName(-1, &magic, false);
  const auto file = ReadGlobalSaveBytes(path);
  return file && DecodeGlobalSave(std::span<const uint8_t>(file->data(), file->size()), magic) ? 1 : 0;
}

uint32_t SlotChecksum(std::span<const uint8_t, kSlotImageSize> image) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kSlotChecksumWords; ++i) sum += GetLe32(image.data() + kSlotSnapshot + 4 * i);
  return sum;
}

std::optional<std::vector<uint8_t>> EncodeSlotFile(SnapshotView snapshot, const SaveTime& time,
                                                   const SaveMagic& magic) {
  std::vector<uint8_t> file(kSlotSaveSize);
  uint8_t* p = file.data();
  std::memcpy(p + kSlotSnapshot, snapshot.data(), kPageSnapshotSize);
  PutLe32(p + kSlotChecksum, SlotChecksum(std::span<const uint8_t, kSlotImageSize>(p, kSlotImageSize)));
  PutTime(p + kSlotTime, time);
  std::memcpy(p + kSlotMagic, magic.data(), magic.size());
  SetScrambleSalt();
  uint32_t length = kSlotImageSize;
  if (!ScrambleBuffer(std::span<uint8_t>(file), length) || length != kSlotSaveSize) return std::nullopt;
  return file;
}

bool DecodeSlotFile(std::vector<uint8_t>& file, const SaveMagic& magic, SaveTime* time) {
  if (file.size() != kSlotSaveSize) return false;
  uint32_t length = kSlotSaveSize;
  if (!UnscrambleBuffer(std::span<uint8_t>(file), length) || length != kSlotImageSize) return false;
  const uint8_t* p = file.data();
  if (GetLe32(p + kSlotChecksum) != SlotChecksum(std::span<const uint8_t, kSlotImageSize>(p, kSlotImageSize)))
    return false;
  if (std::memcmp(p + kSlotMagic, magic.data(), magic.size()) != 0) return false;
  if (time) *time = GetTime(p + kSlotTime);
  return true;
}

std::optional<std::vector<uint8_t>> ReadSlotFile(int32_t slot) {
  SaveTime& stamp = State().times[static_cast<size_t>(SlotIndex(slot))];
  SaveMagic magic;
  const std::string path = BuildSaveFileName(slot & 0xFFFF, &magic, false);
  std::vector<uint8_t> file(kSlotSaveSize);
  uint32_t got = 0;
  // A longer file does not fit the buffer and fails too.
  if (!ReadGameFileInto(path, false, false, false, file, &got) || got != kSlotSaveSize) {
    if (FileExists(path, false, false))
      TellSlotOnce(slot, "Save '" + path + "' refused: not " + std::to_string(kSlotSaveSize) + " bytes");
    stamp.month = 0;
    return std::nullopt;
  }
  const uint64_t fileHash = BytesHash(file);
  SaveTime time{};
  // A file that checks but holds an image no restore would take is as
  // good as none.
  if (!DecodeSlotFile(file, magic, &time) ||
      !CheckPageSnapshot(SnapshotView(file.data() + kSlotSnapshot, kPageSnapshotSize))) {
    TellSlotOnce(slot, "Save '" + path + "' refused: damaged or not a save of this game");
    stamp.month = 0;
    return std::nullopt;
  }
  std::string script;
  const std::span<uint8_t, kPageSnapshotSize> image(file.data() + kSlotSnapshot, kPageSnapshotSize);
  const SidePlaces side = ReadSidePlaces(slot, path, fileHash);
  // A place an edit moved is found again by what stands around it, and
  // the page resumes there; one that cannot be found for certain refuses
  // the save.
  if (side.record && !MovePlaces(image, *side.record, &script)) {
    RefuseChangedScript(slot, path, script);
    stamp.month = 0;
    return std::nullopt;
  }
  // Without a record, a save from before a script edit would resume
  // wherever its old offset falls now: it reads as no save.
  if (!SavedPlacesStillHold(image, &script)) {
    RefuseChangedScript(slot, path, script);
    stamp.month = 0;
    return std::nullopt;
  }
  // An edit that moved a place by whole statements keeps its shape; an
  // earlier build's check of the code before the place tells it.
  if (side.check && !PlaceCheckHolds(image, *side.check, &script)) {
    RefuseChangedScript(slot, path, script);
    stamp.month = 0;
    return std::nullopt;
  }
  stamp = time;
  return file;
}

int WriteSlotSave(int32_t slot) {
  // Before the first page there is nothing to resume at; a file written
  // then would not load, and would take the place of one that does.
  if (!SnapshotExists()) {
    platform::LogError("Slot %d not saved: a save before a page has begun would not load", slot & 0xFFFF);
    return 0;
  }
  SaveMagic magic;
  const std::string path = BuildSaveFileName(slot & 0xFFFF, &magic, false);
  // A folder that cannot be made is the cause to tell, not the missing
  // folder the write then meets.
  errno = 0;
  const int folderError = CreateDirectoryPath(path) ? 0 : errno;
  const SaveTime now = platform::LocalTime();
  const auto file = EncodeSlotFile(PageSnapshot(), now, magic);
  if (!file) return 0;
  int error = 0;
  const bool written = WriteGameFile(path, *file, &error);
  if (!written && error == ENOENT && folderError != 0) error = folderError;
  NoteWriteOutcome(&State().slotWriteErrors[static_cast<size_t>(SlotIndex(slot))], written ? 0 : error, "the save",
                   path);
  if (!written) return 0;
  State().told[static_cast<size_t>(SlotIndex(slot))].clear();
  // After the slot: a record that failed to be written, or one left from
  // before, names other bytes and is ignored; the slot then has the shape
  // check alone, which the player is told.
  const std::string placesPath = path + std::string(kPlaceCheckSuffix);
  int placesError = 0;
  const bool placesWritten =
      WriteGameFile(placesPath, EncodePlaceMarks(BytesHash(*file), TakePlaceMarks(PageSnapshot())), &placesError);
  if (!placesWritten && placesError == 0) placesError = EIO;
  int& lastPlacesError = State().placesWriteErrors[static_cast<size_t>(SlotIndex(slot))];
  if (!placesWritten && placesError != lastPlacesError)
    platform::LogError("Slot %d saved without its places: cannot write '%s': %s", slot & 0xFFFF, placesPath.c_str(),
                       std::strerror(placesError));
  lastPlacesError = placesWritten ? 0 : placesError;
  WriteClipSideBeside(path, slot & 0xFFFF, PageSnapshot());
  // Only a file that is really on disk gives its slot a time stamp: a
  // failed write leaves the slot as it reads.
  State().times[static_cast<size_t>(SlotIndex(slot))] = now;
  return 1;
}

int LoadRequestedSave() {
  ScriptRunState& run = ScriptRun();
  run.saveLoadRequest &= ~kLoadRequestBit;
  const int32_t slot = static_cast<int32_t>(run.saveLoadRequest & kSlotNumberBits);
  if (static_cast<uint32_t>(slot) & kRewindSlotBit) {
    const std::optional<int> entry = RewindEntryOf(slot);
    return entry ? LoadRewindEntry(*entry) : 0;
  }
  const auto file = ReadSlotFile(slot);
  if (!file) return 0;
  const SnapshotView image(file->data() + kSlotSnapshot, kPageSnapshotSize);
  PendRestoredClipTable(ReadClipSideBeside(BuildSaveFileName(slot & 0xFFFF, nullptr, false), image));
  const int restored = RestorePageSnapshot(image);
  if (restored) EmptyRewindRing();
  return restored;
}

void BindSaveFileCommands() {
  BindRunHandler("IFNameSet", IFNameSet);
  BindRunHandler("ISaveGbl", ISaveGbl);
  BindRunHandler("ILoadGbl", ILoadGbl);
  BindRunHandler("ISave", ISave);
  BindRunHandler("ILoad", ILoad);
  BindRunHandler("ILoadCall", ILoadCall);
  BindRunHandler("IFileChk", IFileChk);
  BindRunHandler("ILoadReg", ILoadReg);
  BindRunHandler("IChgSaveReg", IChgSaveReg);
}

void RemoveSaveWriteLeftovers() {
  const std::pair<std::string, std::string> global = SplitSavePath(BuildSaveFileName(-1, nullptr, false));
  RemoveWriteLeftovers(global.first, [&](std::string_view target) { return EqualsNoCase(target, global.second); });
  // A slot file: the base name, two hex digits, the extension.
  const SaveKindName& slot = State().kinds[kSaveKindSlot];
  const std::string folder = SplitSavePath(BuildSaveFileName(0, nullptr, false)).first;
  const size_t base = slot.baseName.size();
  RemoveWriteLeftovers(folder, [&](std::string_view target) {
    // A slot's place check is the slot's name and a suffix.
    if (target.size() > kPlaceCheckSuffix.size() &&
        EqualsNoCase(target.substr(target.size() - kPlaceCheckSuffix.size()), kPlaceCheckSuffix))
      target.remove_suffix(kPlaceCheckSuffix.size());
    const std::string_view clips(kClipSideSuffix);
    if (target.size() > clips.size() && EqualsNoCase(target.substr(target.size() - clips.size()), clips))
      target.remove_suffix(clips.size());
    return target.size() == base + 3 + slot.extension.size() && EqualsNoCase(target.substr(0, base), slot.baseName) &&
           IsHexDigit(target[base]) && IsHexDigit(target[base + 1]) && target[base + 2] == '.' &&
           EqualsNoCase(target.substr(base + 3), slot.extension);
  });
}

void ResetSaveFiles() {
  FlushGameFileWrites();
  State() = StartState();
}

}  // namespace emaki
