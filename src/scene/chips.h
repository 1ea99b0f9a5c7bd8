// The chip particles: emitters spawn particle records at a fixed rate, each
// particle drives display objects as a point in a 3D world of 24.8 fixed
// point, moved every logic tick and projected through the particle camera
// into the objects' screen positions, depths, scales and alphas.
//
// One table of 4097 records of 102 plain words (slot 0 is never used); a
// record is an emitter when its parent word is its own id, a particle of
// emitter e when it is e, and free when it is 0 or less. Scripts address the
// words by number (`ChipPrm`), and a page snapshot keeps one emitter as its
// 408 bytes, so the record is words only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emaki {

inline constexpr int kChipSlotCount = 4097;
inline constexpr int kChipLastId = 4096;
inline constexpr int kChipWordCount = 102;
inline constexpr int kChipKindCount = 10;
// Update kinds n run the kind table's entry 5 + n.
inline constexpr int kChipUpdateKindBase = 5;
inline constexpr int kChipRecordBytes = kChipWordCount * 4;
// A restored emitter's warm-up runs at most this many steps; the presets
// ask for 100 to 400.
inline constexpr int kChipWarmUpCap = 1000;
inline constexpr int32_t kChipNoDepth = INT32_MIN;  // ProjectChipObjects: no object exists

enum ChipWord : int {
  kChipId = 0,
  kChipParent = 1,
  kChipSpawnKind = 2,
  kChipInterval = 3,
  kChipCounter = 4,
  kChipPerSpawn = 5,
  kChipWarmUp = 6,
  kChipInitKind = 7,
  kChipEmitterUpdateKind = 8,
  kChipParticleUpdateKind = 9,
  kChipObject = 10,      // emitter: search cursor; particle: its object (-1 none)
  kChipRangeStart = 11,  // particle: its object
  kChipStride = 12,
  kChipRangeEnd = 13,  // exclusive; particle: its object + stride
  kChipDepthAtZero = 15,
  kChipDepthAtFront = 18,  // projected depth +1
  kChipDepthAtBack = 21,   // projected depth -1
  kChipScreenLeft = 22,    // 22 to 25: x min, x max, y min, y max, inclusive
  kChipKillBox = 26,       // 26 to 31: x min, x max, y min, y max, z min, z max
  kChipSpawnShape = 32,
  kChipSpawnMin = 33,  // 33 to 35
  kChipSpawnMax = 36,  // 36 to 38
  kChipPlaced = 39,    // 39 to 41: what the projection reads
  kChipPlaceFlags = 42,
  kChipPosition = 43,  // 43 to 45
  kChipAngle = 46,     // 46 to 48
  kChipRadius = 49,
  kChipPlaceOffset = 50,  // 50 to 52, the emitter's
  kChipPositionFlags = 55,
  kChipVelocity = 56,         // 56 to 58
  kChipAngularVelocity = 59,  // 59 to 61
  kChipRadialSpeed = 62,
  kChipPositionJitter = 63,  // 63 to 65
  kChipAngleJitter = 66,     // 66 to 68
  kChipRadiusJitter = 69,
  kChipDrift = 70,  // 70 to 72, the emitter's
  kChipVelocityFlags = 75,
  kChipAcceleration = 76,         // 76 to 78
  kChipAngularAcceleration = 79,  // 79 to 81
  kChipRadialAcceleration = 82,
  kChipVelocityJitter = 83,         // 83 to 85
  kChipAngularVelocityJitter = 86,  // 86 to 88
  kChipRadialSpeedJitter = 89,
  kChipForce = 90,  // 90 to 92, the emitter's
  kChipImageSurface = 95,
  kChipImageCell = 96,
  kChipTwinkle = 100,
  kChipImageScale = 101,
};

struct ChipRecord {
  std::array<int32_t, kChipWordCount> words{};

  int32_t& operator[](int w) { return words[static_cast<size_t>(w)]; }
  int32_t operator[](int w) const { return words[static_cast<size_t>(w)]; }
};
static_assert(sizeof(ChipRecord) == kChipRecordBytes);

// ChipAlloc's preset kinds.
enum class ChipPreset : int32_t { kPictures = 0, kLines = 1, kFlutter = 2 };

// The record of an id 0 to 4096 (slot 0 stays zero); read-only.
const ChipRecord& ChipAt(int id);
bool IsChipLive(int id);
int ChipLiveCount();
int ChipFreeHint();
int32_t ChipModeWord();
void SetChipModeWord(int32_t mode);

// A new record under `parent` (0: an emitter of its own), or 0 when full.
int AllocChip(int parent);
// 1 when something was freed; 0 frees every record, an emitter's id frees it
// with its particles.
int FreeChip(int id);
// One step of every emitter and particle; the OR of the kinds' results.
int StepChips();
// The object a new particle of the emitter takes in its range, or -1.
int AllocChipObject(int emitterId);
// Places the record's objects; the projected depth of the first one times
// 65536, or kChipNoDepth when none exists.
int32_t ProjectChipObjects(ChipRecord& record);
// Picture particles fade over projected depths 0.75 to 1.0 and hide beyond.
struct ObjectRecord;
void ChipDepthFade(ObjectRecord& object, int32_t depth);
int IntegrateChip(ChipRecord& record);
int FollowChipCamera(const ChipRecord& record);
int ResetChipCamera();

// ChipAlloc: a new emitter, preset for kinds 0 to 2 (any other kind leaves
// the bare record); its id, 0 when the table is full.
int CreateChipEmitter(int32_t kind, int32_t rangeStart, int32_t stride, int32_t rangeEnd, int32_t surface,
                      int32_t imageScale);
// ChipPrm on a live record: the word after the operation; for a code that is
// no operation, the word is stored into register `value` instead.
void ChangeChipWord(int id, int word, int32_t value, int32_t op);

// The page snapshot's block: the first emitter's 408 bytes, zeros without
// one. The restore (after the snapshot has freed every chip) takes an id for
// the saved record when its parent word is 0 or more, resets the camera and
// runs the emitter's warm-up steps, at most kChipWarmUpCap.
void RecordChipEmitter(uint8_t out[kChipRecordBytes]);
void RestoreChipEmitter(const uint8_t in[kChipRecordBytes]);
// The block read back as a record, the table unchanged.
ChipRecord ReadChipEmitter(const uint8_t in[kChipRecordBytes]);

// ChipMode, ChipAlloc, ChipPrm, ChipDel and ChipUpdate.
void BindChipCommands();

// Every record free, the hint at 1, the mode word 0 (start and tests).
void ResetChips();

}  // namespace emaki
