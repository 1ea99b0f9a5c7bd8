// Draw flags, scales, tone, alpha, blend mode and colour key.
#include <cmath>

#include "scene/command_support.h"
#include "scene/object_commands.h"
#include "script/command_table.h"

namespace emaki {
namespace {

// 16.16 fixed point: the scale commands' default denominator.
constexpr int32_t kScaleOne = 65536;
// Tone values above this tone toward white, mirrored around it.
constexpr int32_t kToneWhiteBase = 511;
constexpr int32_t kWhite = 0xFFFFFF;
// Alpha runs to 256, not 255, so this is one above the largest byte.
constexpr int32_t kOpaqueAlpha = 256;

enum DrawModeOp : int32_t { kSet = 0, kOr = 1, kAndNot = 2, kAnd = 3, kReadToRegister = 255 };

void CDrawMode(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  // Runs before the switch, so it is handed the object with its old flags. Reads and unknown ops
  // pass through here as well.
  MarkIfShown(o);
  switch (op) {
    case kSet: o[kDrawFlags] = value; break;
    case kOr: o[kDrawFlags] |= value; break;
    // Clears the bits given: flags 7 with value 2 become 5.
    case kAndNot: o[kDrawFlags] &= ~value; break;
    case kAnd: o[kDrawFlags] &= value; break;
    case kReadToRegister:
      // Here `value` is a register number, not a flag mask.
      if (value >= 0) StoreResult(value, o[kDrawFlags]);
      break;
    default: break;
  }
}

// A denominator of 0 would give an infinite scale: the command is dropped.
void CReduct(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  const int32_t num = FetchIntOr(cursor, kScaleOne);
  const int32_t den = FetchIntOr(cursor, kScaleOne);
  if (den == 0) return;
  // One factor for all three axes: 32768 over the default denominator gives 0.5.
  const float scale = static_cast<float>(num) / static_cast<float>(den);
  for (int w : {kScaleX, kScaleY, kScaleZ}) object->SetFloat(w, scale);
  Mark(*object);
}

// Turns a stored scale back into 65536ths, cutting the fraction toward zero: 0.5 gives 32768.
int32_t FixedScale(const ObjectRecord& o, int word) {
  const double scaled = std::trunc(static_cast<double>(o.Float(word)) * kScaleOne);
  // Written as a negated range test so that NaN fails it too; converting such a value to an
  // integer would be undefined.
  if (!(scaled >= INT32_MIN && scaled <= INT32_MAX)) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

void CReductXY(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  constexpr int kWords[3] = {kScaleX, kScaleY, kScaleZ};
  int32_t nums[3];
  // A missing numerator defaults to the current scale in 65536ths, so that axis keeps its size
  // only with the default denominator. With 32768 as the denominator, a scale of 0.5 would become
  // 1.
  for (int i = 0; i < 3; ++i) nums[i] = FetchIntOr(cursor, FixedScale(o, kWords[i]));
  const int32_t den = FetchIntOr(cursor, kScaleOne);
  // Leaves before any axis is written, so a dropped command never changes only part of the scale.
  if (den == 0) return;
  for (int i = 0; i < 3; ++i) o.SetFloat(kWords[i], static_cast<float>(nums[i]) / static_cast<float>(den));
  Mark(o);
}

// 0 black, 255 and 256 untoned, 511 white.
void CTone(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  const int32_t value = FetchIntOr(cursor, 255);
  // Above 255 the level is mirrored and the colour turns white: 256 becomes level 255, 400 becomes
  // 111 and 511 becomes 0. Up to 255 the value is stored unchanged with black.
  const bool towardWhite = value > 255;
  (*object)[kToneLevel] = towardWhite ? kToneWhiteBase - value : value;
  (*object)[kToneColour] = towardWhite ? kWhite : 0;
  Mark(*object);
}

// Stores the colour and the level as given, without the mirroring of CTone; a missing operand
// keeps the current value.
void CToneC(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  (*object)[kToneColour] = FetchIntOr(cursor, (*object)[kToneColour]);
  (*object)[kToneLevel] = FetchIntOr(cursor, (*object)[kToneLevel]);
  Mark(*object);
}

// Selects blend mode 1 even when the alpha operand is missing and the old alpha stays.
void CAlpha(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  (*object)[kAlpha] = FetchIntOr(cursor, (*object)[kAlpha]);
  (*object)[kBlendMode] = 1;
  Mark(*object);
}

// Modes 1 to 3 blend; anything else is an opaque copy.
void CAlphaM(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  const int32_t alpha = FetchIntOr(cursor, (*object)[kAlpha]);
  const int32_t mode = FetchIntOr(cursor, 0);
  // A missing mode counts as 0 and so gives the opaque copy. The alpha operand is then ignored and
  // 256 is stored, so the earlier alpha is lost.
  const bool blends = mode >= 1 && mode <= 3;
  (*object)[kAlpha] = blends ? alpha : kOpaqueAlpha;
  (*object)[kBlendMode] = blends ? mode : 0;
  Mark(*object);
}

void CCKey(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  if (ObjectRecord* o = FetchObject(cursor)) (*o)[kColourKey] = FetchIntOr(cursor, (*o)[kColourKey]);
}

// Accepted for old scripts; they change nothing the renderers read.
void Inert(OperandCursor*) {}

}  // namespace

void BindObjectAppearanceCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"CDrawMode", CDrawMode}, {"CReduct", CReduct}, {"CReductXY", CReductXY}, {"CTone", CTone},
      {"CToneC", CToneC},       {"CAlpha", CAlpha},   {"CAlphaM", CAlphaM},     {"CCKey", CCKey},
      {"CRedraw", Inert},       {"CStencil", Inert},  {"CReductR", Inert},      {"CRotate", Inert},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

}  // namespace emaki
