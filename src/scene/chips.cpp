/*
 * Runs a particle system in which emitters and particles are records of the same integer words in
 * one table, told apart by the parent word: an emitter names itself, a particle names its emitter.
 * StepChips drives it, first updating the emitters, then walking the table to spawn and to move
 * particles through the functions in kChipKindTable. A new particle copies its emitter's record,
 * claims a display object from the emitter's range, and is projected through the camera onto that
 * object, as it is again after each move. The free hint and live count must agree with the table,
 * so records are claimed with AllocChip and given back with FreeChip.
 */
#include "scene/chips.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/surface/surface_table.h"
#include "platform/log.h"
#include "platform/zero_pages.h"
#include "render/effect_param_slots.h"
#include "scene/object_commands.h"
#include "scene/particle_camera.h"
#include "script/fixed_math.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"
#include "script/word_operations.h"

namespace emaki {
namespace {

// Display objects a chip may drive; 1500 is the main script context.
constexpr int kChipObjectLimit = 1500;
constexpr int kVisibilityDepthLimit = 3;
constexpr int32_t kDepthOne = 65536;
constexpr int32_t kDepthFadeStart = 49152;  // 0.75
constexpr int32_t kAdditiveBlend = 2;
constexpr int32_t kLineEffectKind = 7;  // effect 6, the thick line
constexpr int32_t kLineColour = 0xFFFFF;
constexpr int32_t kSetParamOp = 0;
constexpr int32_t kReadParamOp = 255;
constexpr float kFixedToWorld = 0.00390625f;      // 1/256
constexpr float kAngleToRadians = 0.0000958738f;  // 2 pi / 65536

// freeHint is the lowest free id, or kChipLastId + 1 when the table is full; AllocChip and FreeOne
// keep it so. liveCount counts emitters and particles alike.
struct ChipSystemState {
  int freeHint = 1;
  int liveCount = 0;
  int32_t modeWord = 0;
};
ChipSystemState g_chips;
// Apart from the words above: all zero at load, the table is no data of
// the program file, and its untouched pages are no resident memory.
std::array<ChipRecord, kChipSlotCount> g_chipRecords;

ChipRecord& Rec(int id) { return g_chipRecords[static_cast<size_t>(id)]; }

bool InTable(int32_t id) { return id >= 1 && id <= kChipLastId; }

// Keeps the low 32 bits, so sums overflow by wrapping instead of being undefined: Add(2147483647,
// 1) gives -2147483648.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
int32_t Add(int32_t a, int32_t b) { return Wrap(int64_t{a} + b); }
int32_t Draw(uint32_t n) { return static_cast<int32_t>(Random(n)); }
// A jitter: Random(range), none for a range of 0.
int32_t Jitter(int32_t range) { return range != 0 ? Draw(static_cast<uint32_t>(range)) : 0; }
// A 16.16 product, where 65536 is one: 512 times 32768 gives 256. The shift rounds down, so small
// negative products end at -1 rather than 0.
int32_t FixedProduct(int32_t a, int32_t b) { return Wrap((int64_t{a} * b) >> 16); }

// Truncation toward zero, saturated; NaN gives `nanValue`.
int32_t Saturate(double v, int32_t nanValue) {
  // Tested first because a NaN fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(v)) return nanValue;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The emitter whose words a record reads: its parent, itself for an emitter.
// A parent outside the table reads as an emitter of zeros.
const ChipRecord& EmitterOf(const ChipRecord& r) {
  static const ChipRecord kNone{};
  return InTable(r[kChipParent]) ? Rec(r[kChipParent]) : kNone;
}

// The limit is checked here because the index comes from a record word, which may hold -1 for no
// object or whatever a script wrote.
ObjectRecord* ChipObject(int32_t index) {
  if (index < 0 || index >= kChipObjectLimit) return nullptr;
  return GetObject(index);
}

// The first word holds the depth and the saved values follow it. A full stack, or a negative
// depth, drops the push and leaves the earlier values alone.
void PushVisibility(ObjectRecord& o) {
  int32_t& depth = o[kVisibilityStack];
  if (depth >= 0 && depth < kVisibilityDepthLimit) o[kVisibilityStack + 1 + depth++] = o[kVisible];
}

// ChipMode 1 keeps every placed object hidden, its visibility pushed.
void ModePush(ObjectRecord& o) {
  if (g_chips.modeWord != 1) return;
  PushVisibility(o);
  o[kVisible] = 0;
}

// Bounds lie in minimum, maximum pairs per axis and are inclusive, so a particle exactly on a face
// survives.
bool OutsideKillBox(const ChipRecord& r) {
  for (int i = 0; i < 3; ++i) {
    const int32_t v = r[kChipPosition + i];
    if (v < r[kChipKillBox + 2 * i] || v > r[kChipKillBox + 2 * i + 1]) return true;
  }
  return false;
}

// Leaving the screen bounds only hides the object; the particle lives on, and a later projection
// can show it again. The four words are left, right, top and bottom, all inclusive.
void ScreenTest(const ChipRecord& r, ObjectRecord& o) {
  if (o[kPosX] < r[kChipScreenLeft] || o[kPosX] > r[kChipScreenLeft + 1] || o[kPosY] < r[kChipScreenLeft + 2] ||
      o[kPosY] > r[kChipScreenLeft + 3])
    o[kVisible] = 0;
}

// Modulation of a scalar by a flag byte: one 16.16 factor per set bit 2 to 7
// (cos and sin of each of the three angles).
int32_t Modulate(int32_t scalar, uint32_t flags, const ChipRecord& r, int firstAngle) {
  // With no factor bit set the term vanishes; it does not fall back to the plain scalar. Bits 0
  // and 1 have no effect.
  if ((flags & 0xFC) == 0) return 0;
  int64_t v = scalar;
  // Even bits take the cosine and odd bits the sine, with two bits per angle. Flags 0x48 have bits
  // 3 and 6 set, so the scalar is multiplied by the sine of the first angle and the cosine of the
  // third.
  for (int bit = 2; bit < 8; ++bit) {
    if (!(flags & (1u << bit))) continue;
    const int32_t angle = r[firstAngle + (bit - 2) / 2];
    const int64_t f = (bit & 1) ? SinFixed(angle) : CosFixed(angle);
    v = (v * f) >> 16;
  }
  return Wrap(v);
}

// The lowest byte belongs to x: 0x880048 gives 0x48 for x, 0 for y and 0x88 for z.
uint32_t FlagByte(int32_t flags, int axis) { return (static_cast<uint32_t>(flags) >> (8 * axis)) & 0xFF; }

// r(axis): min + Random(max - min) over the spawn box [min, max).
int32_t SpawnAxis(const ChipRecord& e, int axis) {
  // Subtracting as unsigned keeps a wide box from overflowing: -1536 to 1536 gives a range of
  // 3072.
  const uint32_t min = static_cast<uint32_t>(e[kChipSpawnMin + axis]);
  const uint32_t max = static_cast<uint32_t>(e[kChipSpawnMax + axis]);
  return Wrap(int64_t{static_cast<int32_t>(min)} + Draw(max - min));
}

int32_t RandomAngle() { return Draw(65536); }

// The sphere must be tested before the circles, since 0x111 also passes the x-y test. The presets'
// 0x101 fails the first three tests and lands in the z-x circle. Radii and angles are drawn into
// variables first, which fixes the order in which random numbers are used; inside one argument
// list that order would be unspecified.
void ChooseStartPosition(const ChipRecord& e, ChipRecord& r) {
  const uint32_t shape = static_cast<uint32_t>(e[kChipSpawnShape]);
  int32_t* p = &r[kChipPosition];
  if (shape == 0x111) {  // a sphere
    const int32_t rx = SpawnAxis(e, 0), ry = SpawnAxis(e, 1), rz = SpawnAxis(e, 2);
    const int32_t a = RandomAngle(), b = RandomAngle();
    p[0] = FixedProduct(FixedProduct(rx, CosFixed(a)), CosFixed(b));
    p[1] = FixedProduct(ry, SinFixed(a));
    p[2] = FixedProduct(rz, SinFixed(b));
  } else if ((shape & 0xFF) == 0x11) {  // a circle in the x-y plane
    const int32_t rx = SpawnAxis(e, 0), ry = SpawnAxis(e, 1), a = RandomAngle();
    p[0] = FixedProduct(rx, CosFixed(a));
    p[1] = FixedProduct(ry, SinFixed(a));
    p[2] = SpawnAxis(e, 2);
  } else if ((shape & 0xFF0) == 0x110) {  // y-z
    const int32_t ry = SpawnAxis(e, 1), rz = SpawnAxis(e, 2), a = RandomAngle();
    p[1] = FixedProduct(ry, CosFixed(a));
    p[2] = FixedProduct(rz, SinFixed(a));
    p[0] = SpawnAxis(e, 0);
  } else if ((shape & 0xF0F) == 0x101) {  // z-x
    const int32_t rz = SpawnAxis(e, 2), rx = SpawnAxis(e, 0), a = RandomAngle();
    p[2] = FixedProduct(rz, CosFixed(a));
    p[0] = FixedProduct(rx, SinFixed(a));
    p[1] = SpawnAxis(e, 1);
  } else {  // the box itself
    for (int i = 0; i < 3; ++i) p[i] = SpawnAxis(e, i);
  }
}

// Projection reads the placed words, not the position. An init does not run IntegrateChip, which
// normally fills them, so without this the first picture would appear at the coordinates copied
// from the emitter.
void PlaceAtPosition(ChipRecord& r) {
  for (int i = 0; i < 3; ++i) r[kChipPlaced + i] = r[kChipPosition + i];
}

// Steps 1 and 2 of every init: the particle's object in its emitter's range;
// null when there is none. What it places ends at the range's end.
ObjectRecord* TakeParticleObject(ChipRecord& r) {
  const int32_t object = AllocChipObject(r[kChipParent]);
  r[kChipObject] = object;
  if (object < 0) return nullptr;
  const ChipRecord& e = EmitterOf(r);
  r[kChipRangeStart] = object;
  // Added in 64 bits because the stride is a script's number. With object 10 and stride 4 in a
  // range ending at 12, the particle gets 10 to 12 instead of 10 to 14.
  r[kChipRangeEnd] = static_cast<int32_t>(std::min<int64_t>(int64_t{object} + r[kChipStride], e[kChipRangeEnd]));
  return GetObject(object);
}

// The picture: a cell of the image surface, or the whole of it centred.
void SetParticlePicture(const ChipRecord& r, ObjectRecord& o, int32_t object) {
  // Set even when the slot is empty; in that case the source rectangle and origin stay as they
  // were.
  o[kSourceSurface] = r[kChipImageSurface];
  const SurfaceRecord* s = SurfaceSlot(r[kChipImageSurface]);
  if (!s) return;
  if (s->cells) {
    ApplySurfaceCell(object, r[kChipImageCell], -1);
    return;
  }
  o[kSrcRectX] = 0;
  o[kSrcRectY] = 0;
  o[kSrcRectWidth] = s->width;
  o[kSrcRectHeight] = s->height;
  o[kOriginX] = s->width / 2;
  o[kOriginY] = s->height / 2;
}

using ChipKind = int (*)(int id);
// Declared ahead because spawning runs an init kind through the table, while the table itself
// contains the spawner.
int RunChipKind(int64_t entry, int id);

// Returns 0, which SpawnChipParticle takes as failure, so an emitter whose init kind is 0 keeps no
// particles.
int ChipNoOp(int) { return 0; }

int SpawnChipParticle(int emitterId) {
  const int id = AllocChip(emitterId);
  if (id == 0) return 0;
  ChipRecord& r = Rec(id);
  // Overwrites all that AllocChip wrote, the parent included. An emitter's parent word is its own
  // id, so the copied value already names the right parent; the id and the object have to be set
  // again.
  r = Rec(emitterId);
  r[kChipId] = id;
  // The copy carries the emitter's search cursor; the particle has no
  // object until its init gives it one.
  r[kChipObject] = -1;
  ChooseStartPosition(Rec(emitterId), r);
  // An init fails when the emitter's range has no free object. The record is returned at once, so
  // failed spawns do not fill the table.
  if (RunChipKind(r[kChipInitKind], id) == 0) {
    FreeChip(id);
    return 0;
  }
  return 1;
}

// A picture particle's object: the emitter's picture, added at full alpha.
ObjectRecord* TakePictureObject(ChipRecord& r) {
  ObjectRecord* o = TakeParticleObject(r);
  if (!o) return nullptr;
  SetParticlePicture(r, *o, r[kChipObject]);
  (*o)[kBlendMode] = kAdditiveBlend;
  (*o)[kAlpha] = 255;
  return o;
}

// The magnitude of the particle's speed word (word 57), as unsigned.
uint32_t SpeedMagnitude(const ChipRecord& r) {
  // Negating as unsigned also covers the smallest int32_t. The flutter preset's -8 gives 8.
  const uint32_t n = static_cast<uint32_t>(r[kChipVelocity + 1]);
  return static_cast<int32_t>(n) < 0 ? 0u - n : n;
}

int InitImageParticle(int id) {
  ChipRecord& r = Rec(id);
  ObjectRecord* o = TakePictureObject(r);
  if (!o) return 0;
  r[kChipAngle + 2] = RandomAngle();
  PlaceAtPosition(r);
  // ProjectChipObjects makes the object visible and returns its depth, so the fade has to follow
  // it; the other way round a particle that is too deep would be shown again.
  ChipDepthFade(*o, ProjectChipObjects(r));
  ModePush(*o);
  return 1;
}

// Trail points (P2, P3), (P9, P10), (P11, P12), (P13, P14), (P4, P5): the
// line runs from the oldest to the newest.
constexpr int kTrailX[5] = {2, 9, 11, 13, 4};

int InitTrailParticle(int id) {
  ChipRecord& r = Rec(id);
  ObjectRecord* o = TakeParticleObject(r);
  if (!o) return 0;
  ObjectRecord& object = *o;
  object[kBlendMode] = 0;
  object[kAlpha] = 255;
  const int slot = AcquireEffectSlot(r[kChipObject]);
  object[kEffectSlotNumber] = slot;
  object[kEffectKind] = kLineEffectKind;
  ApplyEffectParamOp(slot, 1, kLineColour, kSetParamOp);
  ApplyEffectParamOp(slot, 6, 1, kSetParamOp);
  ApplyEffectParamOp(slot, 7, 0, kSetParamOp);
  ApplyEffectParamOp(slot, 8, 0, kSetParamOp);
  const int32_t a = RandomAngle();
  r[kChipAngle + 2] = a;
  const uint32_t speed = SpeedMagnitude(r);
  // The x and z speeds are drawn separately and cut to an eighth: a speed word of 64 draws 0 to
  // 63, which leaves 0 to 7 before the cosine or sine. The y speed stays the emitter's.
  r[kChipVelocity] = FixedProduct(Draw(speed) >> 3, CosFixed(a));
  r[kChipVelocity + 2] = FixedProduct(Draw(speed) >> 3, SinFixed(a));
  PlaceAtPosition(r);
  ProjectChipObjects(r);
  // All five points start at the projected position, so the line begins with no length instead of
  // running to coordinates left in the slot.
  for (int x : kTrailX) {
    ApplyEffectParamOp(slot, x, object[kPosX], kSetParamOp);
    ApplyEffectParamOp(slot, x + 1, object[kPosY], kSetParamOp);
  }
  return 1;
}

int InitFlutterParticle(int id) {
  ChipRecord& r = Rec(id);
  if (!TakePictureObject(r)) return 0;
  const int32_t a = RandomAngle();
  r[kChipAngle + 2] = a;
  const uint32_t speed = SpeedMagnitude(r);
  // Doubling before the shift keeps the lowest bit that doubling afterwards would lose. With the
  // preset speed of 8 the draw is 0 to 7, so the result stays within 14 either way.
  r[kChipVelocity] = Wrap((int64_t{Draw(speed)} * CosFixed(a) * 2) >> 16);
  r[kChipVelocity + 2] = Wrap((int64_t{Draw(speed)} * SinFixed(a) * 2) >> 16);
  // Drawn again so that the starting roll does not depend on the heading, which used the first
  // angle.
  r[kChipAngle + 2] = RandomAngle();
  r[kChipTwinkle] = RandomAngle();
  PlaceAtPosition(r);
  ProjectChipObjects(r);
  return 1;
}

// The particle's own object; a particle whose object is gone is freed.
ObjectRecord* LiveParticleObject(int id) {
  ObjectRecord* o = ChipObject(Rec(id)[kChipObject]);
  // FreeChip clears the record, so callers return at once on null and fetch the record only after
  // this check.
  if (!o) FreeChip(id);
  return o;
}

// The end of every update: the kill box, the screen bounds, the mode.
int FinishUpdate(int id, ObjectRecord& o) {
  // Needs the positions the projection has just written, so updates call it last.
  ChipRecord& r = Rec(id);
  if (OutsideKillBox(r)) {
    // This also frees the object behind o and zeroes the record, so neither may be used after it.
    FreeChip(id);
    return 0;
  }
  ScreenTest(r, o);
  ModePush(o);
  return 1;
}

// About one update in a hundred picks a new roll speed; until then the current one carries on.
void MaybeNewRoll(ChipRecord& r) {
  if (Random(100) == 0) r[kChipAngularVelocity + 2] = RandomAngle();
}

int UpdateImageParticle(int id) {
  ObjectRecord* o = LiveParticleObject(id);
  if (!o) return 0;
  ChipRecord& r = Rec(id);
  IntegrateChip(r);
  MaybeNewRoll(r);
  ChipDepthFade(*o, ProjectChipObjects(r));
  ModePush(*o);
  return FinishUpdate(id, *o);
}

int UpdateTrailParticle(int id) {
  ObjectRecord* o = LiveParticleObject(id);
  if (!o) return 0;
  ChipRecord& r = Rec(id);
  IntegrateChip(r);
  ProjectChipObjects(r);
  const int slot = (*o)[kEffectSlotNumber];
  // Works from the oldest point to the newest, so each point is read before it is overwritten: P9
  // moves to P2, P11 to P9, P13 to P11 and P4 to P13. The reverse order would spread the newest
  // point over the whole line.
  for (int k = 0; k < 4; ++k) {
    const int to = kTrailX[k], from = kTrailX[k + 1];
    ApplyEffectParamOp(slot, to, ApplyEffectParamOp(slot, from, 0, kReadParamOp), kSetParamOp);
    ApplyEffectParamOp(slot, to + 1, ApplyEffectParamOp(slot, from + 1, 0, kReadParamOp), kSetParamOp);
  }
  // Outside the depth range the projection leaves the object's position alone, so the newest point
  // then repeats the previous one.
  ApplyEffectParamOp(slot, kTrailX[4], (*o)[kPosX], kSetParamOp);
  ApplyEffectParamOp(slot, kTrailX[4] + 1, (*o)[kPosY], kSetParamOp);
  return FinishUpdate(id, *o);
}

int UpdateFlutterParticle(int id) {
  ObjectRecord* o = LiveParticleObject(id);
  if (!o) return 0;
  ChipRecord& r = Rec(id);
  IntegrateChip(r);
  MaybeNewRoll(r);
  ProjectChipObjects(r);
  // Moves on by 0 to 511 of the 65536 in a full turn, so one cycle takes roughly 256 updates, at
  // an uneven pace that differs between particles.
  r[kChipTwinkle] = Add(r[kChipTwinkle], Draw(512));
  // From -1 to 255: the renderers clamp it.
  (*o)[kAlpha] = static_cast<int32_t>((int64_t{SinFixed(r[kChipTwinkle])} * 128) >> 16) + 127;
  return FinishUpdate(id, *o);
}

int UpdateEmitterCamera(int id) { return FollowChipCamera(Rec(id)); }

// Records store positions in this table, so its order is part of their meaning: init kind 3 is
// InitTrailParticle. The second row is reached by adding kChipUpdateKindBase to the stored update
// kind.
constexpr ChipKind kChipKindTable[kChipKindCount] = {
    ChipNoOp, SpawnChipParticle,   InitImageParticle,   InitTrailParticle,   InitFlutterParticle,
    ChipNoOp, UpdateEmitterCamera, UpdateImageParticle, UpdateTrailParticle, UpdateFlutterParticle,
};

// Emitter spawns are bounded by the table: past 4096 no record is left.
constexpr int32_t kSpawnsPerStepCap = kChipLastId;

void RunEmitterCounter(int id, int* result) {
  ChipRecord& e = Rec(id);
  // With an interval of 3 the counter reads 1, 2, 3 over three steps and the spawn happens on the
  // third. An interval of 0 or 1 spawns on every step.
  if (e[kChipCounter] < e[kChipInterval]) ++e[kChipCounter];
  if (e[kChipCounter] < e[kChipInterval]) return;
  for (int32_t i = 0; i < e[kChipPerSpawn] && i < kSpawnsPerStepCap; ++i) {
    if (g_chips.freeHint > kChipLastId) break;  // full: spawning stops
    *result |= RunChipKind(e[kChipSpawnKind], id);
  }
  // Cleared even if the table filled up or spawns failed, so missed particles are not made up for
  // later.
  e[kChipCounter] = 0;
}

// The object is freed before the record is cleared, because the record holds the only index used
// to find it here. Lowering the hint lets the next AllocChip reuse this id.
void FreeOne(int id) {
  ChipRecord& r = Rec(id);
  // An emitter's word 10 is its search cursor, not an object it owns.
  if (r[kChipParent] != id) {
    if (ChipObject(r[kChipObject])) FreeObject(r[kChipObject]);
  }
  g_chips.freeHint = std::min(g_chips.freeHint, id);
  --g_chips.liveCount;
  r = ChipRecord{};
}

// A stride of at least 1 is what keeps the object search moving and its division valid, so this is
// checked before NextCandidate is ever used.
bool RangeUsable(const ChipRecord& e) { return e[kChipStride] >= 1 && e[kChipRangeStart] < e[kChipRangeEnd]; }

// Indices outside 0..1499 (the main context and beyond, or below 0) are never
// free, so a range may reach past the object table.
bool ObjectSlotFree(int64_t c) { return c >= 0 && c < kChipObjectLimit && !GetObject(static_cast<int>(c)); }

// The search's next candidate after c. Runs of indices that can never be
// free are crossed in one jump, to the first index at or above 0 on the
// stride, or from 1500 on to the range end, so a huge range costs no more
// than the table.
int64_t NextCandidate(int64_t c, int64_t stride, int64_t end) {
  c += stride;
  // Rounds the distance to zero up to whole strides. From -10 with stride 4, c becomes -6, then
  // gains 8 and lands on 2, the same index that single steps would reach.
  if (c < 0) c += (-c + stride - 1) / stride * stride;
  if (c >= kChipObjectLimit && c < end) c = end;
  return c;
}

// Out-of-table kinds are no-ops.
int RunChipKind(int64_t entry, int id) {
  // The entry is 64 bits wide because callers add a base to a record word, a sum that could
  // overflow in 32.
  if (entry < 0 || entry >= kChipKindCount) return 0;
  return kChipKindTable[entry](id);
}

}  // namespace

// An id outside the table reads as a record of zeros, so callers need no check of their own.
const ChipRecord& ChipAt(int id) {
  static const ChipRecord kNone{};
  return id >= 0 && id < kChipSlotCount ? Rec(id) : kNone;
}

// A cleared record has parent 0, which is what marks it free.
bool IsChipLive(int id) { return InTable(id) && Rec(id)[kChipParent] > 0; }
int ChipLiveCount() { return g_chips.liveCount; }
int ChipFreeHint() { return g_chips.freeHint; }
int32_t ChipModeWord() { return g_chips.modeWord; }
void SetChipModeWord(int32_t mode) { g_chips.modeWord = mode; }

// Parent 0 makes the new record its own parent, hence an emitter. Returns 0 when the table is
// full, which is no valid id.
int AllocChip(int parent) {
  const int id = g_chips.freeHint > kChipLastId ? 0 : g_chips.freeHint;
  if (id == 0) return 0;
  ChipRecord& r = Rec(id);
  r = ChipRecord{};
  r[kChipId] = id;
  r[kChipParent] = parent != 0 ? parent : id;
  r[kChipObject] = -1;
  // The scan can start after id because all lower ids are taken.
  int next = id + 1;
  while (next <= kChipLastId && Rec(next)[kChipParent] > 0) ++next;
  g_chips.freeHint = next;
  ++g_chips.liveCount;
  return id;
}

// Id 0 frees every chip, a particle's id just that particle, and an emitter's id the emitter with
// all its particles.
int FreeChip(int id) {
  if (id < 0 || id > kChipLastId) return 0;
  if (id != 0 && !IsChipLive(id)) return 0;
  if (id != 0 && Rec(id)[kChipParent] != id) {
    FreeOne(id);
    return 1;
  }
  int freed = 0;
  // The emitter matches its own test, as its parent is its own id. Comparing with id instead of
  // reading the emitter's record keeps the sweep right after the emitter has been cleared, and
  // starting at 1 catches particles in lower slots.
  for (int k = 1; k <= kChipLastId; ++k) {
    if (!IsChipLive(k) || (id != 0 && Rec(k)[kChipParent] != id)) continue;
    FreeOne(k);
    freed = 1;
  }
  return freed;
}

// Emitter updates get a pass of their own, so a camera they move is in place before any particle
// of this step is projected.
int StepChips() {
  int result = 0;
  if (g_chips.liveCount > 0) {
    for (int id = 1; id <= kChipLastId; ++id)
      if (Rec(id)[kChipParent] == id)
        result |= RunChipKind(int64_t{kChipUpdateKindBase} + Rec(id)[kChipEmitterUpdateKind], id);
  }
  if (g_chips.liveCount <= 0) return result;
  // A particle spawned into a slot above its emitter is updated later in this same pass; one that
  // took a lower slot waits for the next step. Records freed on the way have parent 0 and are
  // passed over.
  for (int id = 1; id <= kChipLastId; ++id) {
    const int32_t parent = Rec(id)[kChipParent];
    if (parent == id) {
      RunEmitterCounter(id, &result);
    } else if (InTable(parent)) {
      result |= RunChipKind(int64_t{kChipUpdateKindBase} + Rec(id)[kChipParticleUpdateKind], id);
    }
  }
  return result;
}

// Searches the emitter's range in a ring, from the object it last handed out. Returns -1 when the
// emitter is not live, its range is unusable or no object can be had.
int AllocChipObject(int emitterId) {
  if (!IsChipLive(emitterId)) return -1;
  ChipRecord& e = Rec(emitterId);
  if (!RangeUsable(e)) return -1;
  const int32_t start = e[kChipRangeStart], stride = e[kChipStride], end = e[kChipRangeEnd];
  // A cursor past the range (set by a script) starts over at its start.
  int32_t c0 = e[kChipObject] < start || e[kChipObject] >= end ? start : e[kChipObject];
  int64_t c = c0;
  bool wrapped = false;
  // Goes from the cursor to the range's end, then from the start back up to the cursor. In a range
  // of 10 to 14 with stride 1, cursor 12 and objects 12 and 13 taken, it tries 12, 13, 10 and 11.
  while (!ObjectSlotFree(c)) {
    c = NextCandidate(c, stride, end);
    if (!wrapped) {
      if (c < end) continue;
      c = start;
      wrapped = true;
      if (c >= c0) break;
    } else {
      if (c >= end) return -1;
      if (c >= c0) break;
    }
  }
  // The loop can also stop at the cursor without having found a free slot, so the candidate is
  // tested once more before it is claimed.
  if (!ObjectSlotFree(c) || !AllocObject(static_cast<int>(c))) return -1;
  e[kChipObject] = static_cast<int32_t>(c);
  return static_cast<int32_t>(c);
}

// Up to 49152 the picture is opaque, then alpha falls in a line: depth 57344 gives 8192 * 255 /
// 16384 = 127. Past 65536 the object is hidden. Nothing here makes it visible again; the
// projection does that.
void ChipDepthFade(ObjectRecord& o, int32_t depth) {
  if (depth > kDepthOne) {
    o[kVisible] = 0;
  } else if (depth > kDepthFadeStart) {
    o[kAlpha] = static_cast<int32_t>((int64_t{kDepthOne} - depth) * 255 / 16384);
  } else {
    o[kAlpha] = 255;
  }
}

// Writes screen position, layer and scale to each existing object in the record's range and
// returns the depth in 16.16, or kChipNoDepth if the range holds no object.
int32_t ProjectChipObjects(ChipRecord& r) {
  const CameraStateRecord& camera = CameraState();
  // Camera space from world units; a point, so w = 1.
  const Vec4 world{static_cast<float>(r[kChipPlaced]) * kFixedToWorld,
                   static_cast<float>(r[kChipPlaced + 1]) * kFixedToWorld,
                   static_cast<float>(r[kChipPlaced + 2]) * kFixedToWorld, 1.0f};
  const Vec4 v = TransformPoint(world, camera.view);
  // One unit to the right at the same depth gives the picture's scale.
  const Vec4 p = TransformNormalize(v, camera.projection);
  const Vec4 s = TransformNormalize(Vec4{1.0f, 0.0f, v.z, v.w}, camera.projection);
  const float originX = static_cast<float>(camera.viewOriginX);
  const float sx = originX + camera.viewScaleX * p.x * 800.0f;
  const float sy = static_cast<float>(camera.viewOriginY) + camera.viewScaleY * p.y * 600.0f;
  // The divisor is 800 * 65536, so with a view origin of 0 and a projected unit of 1.0, an image
  // scale of 65536 gives size 1.0.
  const float size =
      (originX + camera.viewScaleX * s.x * 800.0f) * static_cast<float>(r[kChipImageScale]) / 52428800.0f;
  const bool inDepth = p.z >= -1.0f && p.z <= 1.0f;
  int32_t posZ = 0;
  if (inDepth) {
    // Runs in a line from the value at depth 0 to the front or back value. With the first preset's
    // 70, 45 and 95, depth 0.5 gives 70 - 12 = 58 and depth -0.5 gives 70 + 12 = 82, as the 12.5
    // is cut toward zero.
    const int32_t zero = r[kChipDepthAtZero];
    const int32_t far = p.z >= 0.0f ? r[kChipDepthAtFront] : r[kChipDepthAtBack];
    const int32_t offset = Saturate(static_cast<float>(int64_t{far} - zero) * p.z, 0);
    posZ = p.z >= 0.0f ? Add(zero, offset) : Wrap(int64_t{zero} - offset);
  }
  // Range words may come from a script, so the walk is cut to the indices a chip may drive.
  const int32_t first = std::max(r[kChipRangeStart], 0);
  const int32_t end = std::min(r[kChipRangeEnd], kChipObjectLimit);
  bool any = false;
  for (int32_t i = first; i < end; ++i) {
    ObjectRecord* object = GetObject(i);
    if (!object) continue;
    ObjectRecord& o = *object;
    any = true;
    if (inDepth) {
      o[kPosX] = Saturate(sx + 400.0f, 0);
      o[kPosY] = Saturate(sy + 300.0f, 0);
      o[kPosZ] = posZ;
      o.SetFloat(kScaleX, size);
      o.SetFloat(kScaleY, size);
      o[kVisible] = 1;
    } else {
      o[kVisible] = 0;
    }
    o[kChanged] = 1;
    // Comes after the visibility is written, so the pushed value is the one from this placement.
    ModePush(o);
  }
  if (!any) return kChipNoDepth;
  // Not a number: past every bound, so the depth fade hides it as well.
  return Saturate(static_cast<double>(p.z) * 65536.0, std::numeric_limits<int32_t>::max());
}

// Moves one step in a fixed order: radial speed, velocity and spin, radius, position and angle,
// then the placed point. Each stage reads values the earlier ones have just updated. Force, drift
// and place offset are read from the emitter, so changing them there affects living particles at
// once; the other words are the particle's own copies from its spawn.
int IntegrateChip(ChipRecord& r) {
  const ChipRecord& e = EmitterOf(r);
  r[kChipRadialSpeed] = Add(r[kChipRadialSpeed], Add(r[kChipRadialAcceleration], Jitter(r[kChipRadialSpeedJitter])));
  for (int i = 0; i < 3; ++i) {
    const int32_t velocityJitter = Jitter(r[kChipVelocityJitter + i]);
    r[kChipVelocity + i] =
        Add(Add(r[kChipVelocity + i], r[kChipAcceleration + i]), Add(velocityJitter, e[kChipForce + i]));
    const int32_t spinJitter = Jitter(r[kChipAngularVelocityJitter + i]);
    r[kChipAngularVelocity + i] = Add(r[kChipAngularVelocity + i], Add(r[kChipAngularAcceleration + i], spinJitter));
    // Each stage modulates by the angle words of its own order: angular acceleration here, angular
    // velocity for the position, and the angle itself for the placed point.
    r[kChipVelocity + i] =
        Add(r[kChipVelocity + i],
            Modulate(r[kChipRadialAcceleration], FlagByte(r[kChipVelocityFlags], i), r, kChipAngularAcceleration));
  }
  r[kChipRadius] = Add(r[kChipRadius], Add(r[kChipRadialSpeed], Jitter(r[kChipRadiusJitter])));
  for (int i = 0; i < 3; ++i) {
    const int32_t positionJitter = Jitter(r[kChipPositionJitter + i]);
    r[kChipPosition + i] = Add(Add(r[kChipPosition + i], r[kChipVelocity + i]), Add(positionJitter, e[kChipDrift + i]));
    const int32_t angleJitter = Jitter(r[kChipAngleJitter + i]);
    r[kChipAngle + i] = Add(r[kChipAngle + i], Add(r[kChipAngularVelocity + i], angleJitter));
    r[kChipPosition + i] = Add(r[kChipPosition + i], Modulate(r[kChipRadialSpeed], FlagByte(r[kChipPositionFlags], i),
                                                              r, kChipAngularVelocity));
  }
  // The placed point is worked out afresh from the position on each step, so the offset and the
  // radius term do not build up.
  for (int i = 0; i < 3; ++i) {
    r[kChipPlaced + i] = Add(r[kChipPosition + i], e[kChipPlaceOffset + i]);
    r[kChipPlaced + i] =
        Add(r[kChipPlaced + i], Modulate(r[kChipRadius], FlagByte(r[kChipPlaceFlags], i), r, kChipAngle));
  }
  return 1;
}

int FollowChipCamera(const ChipRecord& r) {
  // Two factors of up to 65536 and a radius near 2^31 multiply to about 2^63, too much for 64
  // bits. The shift by 32 removes both 16.16 factors: with both cosines at 65536, a radius of 768
  // adds 768, or 3 world units.
  const __int128 radius = r[kChipRadius];
  const __int128 cosPitch = CosFixed(r[kChipAngle]);
  const __int128 sinYaw = SinFixed(r[kChipAngle + 1]);
  const __int128 cosYaw = CosFixed(r[kChipAngle + 1]);
  const auto world = [](int64_t v) { return static_cast<float>(v) * kFixedToWorld; };
  const float target[3] = {
      world(r[kChipPosition] + static_cast<int64_t>((sinYaw * cosPitch * radius) >> 32)),
      world(r[kChipPosition + 1] + ((int64_t{SinFixed(r[kChipAngle])} * r[kChipRadius]) >> 16)),
      world(r[kChipPosition + 2] + static_cast<int64_t>((cosYaw * cosPitch * radius) >> 32)),
  };
  const float angles[3] = {static_cast<float>(r[kChipAngle]) * kAngleToRadians,
                           static_cast<float>(r[kChipAngle + 1]) * kAngleToRadians,
                           static_cast<float>(r[kChipAngle + 2]) * kAngleToRadians};
  return SetCamera(target, static_cast<float>(r[kChipRadius]) * kFixedToWorld, angles);
}

int ResetChipCamera() {
  SetViewport(0.0f, 0.0f, 1.0f, 1.0f, 5000.0f);
  SetViewSize(1.0f);
  return 1;
}

namespace {

struct PresetWord {
  int word;
  int32_t value[3];  // pictures, lines, flutter
};
// Applied over a cleared record, so a word not listed here starts at 0. The column is the kind
// number given to CreateChipEmitter.
constexpr PresetWord kPresets[] = {
    {kChipSpawnKind, {1, 1, 1}},
    {kChipInterval, {1, 1, 1}},
    {kChipPerSpawn, {2, 32, 2}},
    {kChipWarmUp, {250, 100, 400}},
    {kChipInitKind, {2, 3, 4}},
    {kChipEmitterUpdateKind, {1, 1, 1}},
    {kChipParticleUpdateKind, {2, 3, 4}},
    {kChipDepthAtZero, {70, 70, 70}},
    {kChipDepthAtFront, {45, 45, 45}},
    {kChipDepthAtBack, {95, 90, 90}},
    {22, {-160, -160, -160}},
    {23, {960, 960, 960}},
    {24, {-120, -120, -120}},
    {25, {720, 720, 720}},
    {26, {-4608, -1536, -4608}},
    {27, {4608, 1536, 4608}},
    {28, {-4608, -4608, -4608}},
    {29, {1536, 1536, 1536}},
    {30, {-4608, -1536, -4608}},
    {31, {4608, 1536, 4608}},
    {kChipSpawnShape, {0x101, 0x101, 0x101}},
    {33, {0, 0, 0}},
    {34, {-1536, -1536, 1536}},
    {35, {0, 0, 0}},
    {36, {3072, 1536, 1536}},
    {37, {-1536, -1536, 1536}},
    {38, {3072, 1536, 1536}},
    {kChipRadius, {768, 0, 768}},
    {kChipPositionFlags, {0x880048, 0, 0x880048}},
    {kChipVelocity + 1, {6, 64, -8}},
    {kChipRadialSpeed, {4, 0, 4}},
    {kChipPositionJitter + 1, {6, 0, 4}},
    {kChipAngularAcceleration, {256, 0, 256}},
    {kChipAngularVelocityJitter, {256, 0, 256}},
};

}  // namespace

int CreateChipEmitter(int32_t kind, int32_t rangeStart, int32_t stride, int32_t rangeEnd, int32_t surface,
                      int32_t imageScale) {
  // A kind outside 0 to 2 still yields a live emitter, but a blank one: the range, surface and
  // scale arguments are not stored, and a script has to set its words one by one.
  const int id = AllocChip(0);
  if (id == 0 || kind < 0 || kind > 2) return id;
  ChipRecord& e = Rec(id);
  for (const PresetWord& p : kPresets) e[p.word] = p.value[kind];
  e[kChipRangeStart] = rangeStart;
  e[kChipStride] = stride;
  e[kChipRangeEnd] = rangeEnd;
  if (kind != static_cast<int32_t>(ChipPreset::kLines)) {
    e[kChipImageSurface] = surface;
    e[kChipImageScale] = imageScale;
  }
  // Only reported. The emitter stays live, and AllocChipObject refuses its range until the words
  // are changed.
  if (!RangeUsable(e))
    platform::LogError("chip emitter %d: objects %d to %d by %d are no range; it places nothing", id, rangeStart,
                       rangeEnd, stride);
  ResetChipCamera();
  return id;
}

void ChangeChipWord(int id, int word, int32_t value, int32_t op) {
  if (!IsChipLive(id) || word < 0 || word >= kChipWordCount) return;
  int32_t& w = Rec(id)[word];
  if (!ApplyWordOperation(op, &w, value, Code35Division::kUnsigned)) SetRegister(value, w);
}

// Saves just the emitter with the lowest id, without its particles; with no emitter the buffer is
// all zeros. Words are written low byte first, whatever the processor's own order.
void RecordChipEmitter(uint8_t out[kChipRecordBytes]) {
  std::fill(out, out + kChipRecordBytes, uint8_t{0});
  for (int k = 1; k <= kChipLastId; ++k) {
    if (Rec(k)[kChipParent] != k) continue;
    for (int w = 0; w < kChipWordCount; ++w) {
      const uint32_t v = static_cast<uint32_t>(Rec(k)[w]);
      for (int b = 0; b < 4; ++b) out[4 * w + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    return;
  }
}

void RestoreChipEmitter(const uint8_t in[kChipRecordBytes]) {
  ChipRecord saved;
  for (int w = 0; w < kChipWordCount; ++w) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t{in[4 * w + b]} << (8 * b);
    saved[w] = static_cast<int32_t>(v);
  }
  if (saved[kChipParent] < 0) return;
  const int id = AllocChip(0);
  if (id == 0) return;
  // The free slot may differ from the saved one, so both id and parent must name the new slot for
  // the record to count as an emitter.
  saved[kChipId] = id;
  saved[kChipParent] = id;
  Rec(id) = saved;
  ResetChipCamera();
  // Particles are not saved, so stepping fills the scene again; the first preset's 250 steps of 2
  // spawns try up to 500 particles. Every live chip is stepped along with the restored one, and
  // the cap bounds the time a saved number can cost.
  const int32_t steps = std::min(saved[kChipWarmUp], kChipWarmUpCap);
  for (int32_t i = 0; i < steps; ++i) StepChips();
}

// Clears records without freeing the display objects their particles hold; FreeChip(0) is the call
// that releases those too.
void ResetChips() {
  // In place: chips a game never made stay off the resident memory.
  platform::ZeroTouchedPages(g_chipRecords);
  g_chips = ChipSystemState{};
}

// Decodes the same bytes as RestoreChipEmitter but takes no slot and changes no state.
ChipRecord ReadChipEmitter(const uint8_t in[kChipRecordBytes]) {
  ChipRecord record{};
  for (int w = 0; w < kChipWordCount; ++w) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(in[4 * w + b]) << (8 * b);
    record[w] = static_cast<int32_t>(v);
  }
  return record;
}

}  // namespace emaki
