// Save files: the global save (read marks, global flags and values, choice
// marks) and 256 slot saves each holding one page snapshot with its time
// stamp, their names, checks and the script commands that save, load and
// inspect slots. Every file is written whole through a temporary file that
// is renamed over it, so a crash leaves the old file or the new one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "services/page_snapshot.h"

namespace emaki {

inline constexpr size_t kGlobalSaveSize = 6880;
inline constexpr size_t kSlotSaveSize = 226836;
inline constexpr size_t kSlotImageSize = 226828;  // before the scrambler's trailer
inline constexpr size_t kSlotChecksumWords = 56701;
inline constexpr int kSlotCount = 256;
inline constexpr uint32_t kRewindSlotBit = 0x800000;
inline constexpr uint32_t kEventJumpRequest = 0x2000000;
static_assert(24 + kPageSnapshotSize == kSlotImageSize);
static_assert(24 + 4 * kSlotChecksumWords == kSlotImageSize);

// Kind 0 global, 1 slots, 2 the rewind file.
inline constexpr int kSaveKindGlobal = 0;
inline constexpr int kSaveKindSlot = 1;
inline constexpr int kSaveKindRewind = 2;
using SaveMagic = std::array<uint8_t, 8>;
struct SaveKindName {
  std::string directory;
  std::string baseName;
  std::string extension;
  SaveMagic magic{};
};
SaveKindName& SaveKindNames(int kind);

// The path of a file: number -1 the global save, 0 to 0xFFFF a slot, above
// a rewind file (the low byte numbers both), as "dir\base%02X.ext".
// `createDirectories` makes every folder of it first.
std::string BuildSaveFileName(int64_t number, SaveMagic* outMagic, bool createDirectories);

// SYSTEMTIME-like stamps; month 0 marks an empty or bad slot.
using SaveTime = platform::CalendarTime;
std::array<SaveTime, kSlotCount>& SlotTimes();

// A whole global file from the current tables, stamped `time`; nullopt when
// the header does not scramble.
std::optional<std::vector<uint8_t>> EncodeGlobalSave(const SaveTime& time, const SaveMagic& magic);
// True, and the tables taken over, when the bytes are a global file of the
// right size whose header unscrambles and holds `magic`; false changes
// nothing.
bool DecodeGlobalSave(std::span<const uint8_t> bytes, const SaveMagic& magic);

// The file itself, for WriteGlobalSave and ReadGlobalSave: written whatever
// GlobalSaveEnabled says, by the background writer (1 once queued); read,
// after the queued writes are on disk, from the loose file, or from a pack
// only when there is no loose file.
int WriteGlobalSaveFile();
int ReadGlobalSaveFile();

// The checksum of a slot image: the sum of its words from offset 24.
uint32_t SlotChecksum(std::span<const uint8_t, kSlotImageSize> image);
// A slot file of a snapshot: checksum, stamp, magic, scrambled with a
// fresh per-write word. nullopt when the scrambler refuses.
std::optional<std::vector<uint8_t>> EncodeSlotFile(SnapshotView snapshot, const SaveTime& time, const SaveMagic& magic);
// Unscrambles `file` in place and checks size, trailer, checksum and magic;
// on success the stamp goes to `time` and the snapshot starts at offset 24.
bool DecodeSlotFile(std::vector<uint8_t>& file, const SaveMagic& magic, SaveTime* time);
// A slot's file read and checked, its snapshot too (CheckPageSnapshot);
// nullopt for a missing or bad file (its stamp in SlotTimes then has month
// 0). The snapshot starts at offset 24.
std::optional<std::vector<uint8_t>> ReadSlotFile(int32_t slot);
// ISave of a slot: 1 when the whole file was written.
int WriteSlotSave(int32_t slot);

// The pending load of SaveLoadRequest, at the start of a tick.
int LoadRequestedSave();

// IFNameSet, ISaveGbl, ILoadGbl, ISave, ILoad, ILoadCall, IFileChk,
// ILoadReg and IChgSaveReg.
void BindSaveFileCommands();

// At start, before anything is written: the temporary files that writes of
// the global save and of slot saves, killed before their rename, left
// beside them (the names as they stand).
void RemoveSaveWriteLeftovers();

// Names back to their start values, stamps empty (start and tests).
void ResetSaveFiles();

}  // namespace emaki
