/*
 * Decodes a range of list entries and, for each one not marked skipped, writes its position and
 * scales into a private copy of the current draw object, derives the destination rectangle and
 * calls a core blitter. That copy is the current draw object while the blitters run. Stamps are
 * drawn in list order, so later ones land over earlier ones.
 */
#include "render/fx_stamp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/effect_slots.h"
#include "render/blit_scaled.h"
#include "render/blit_unscaled.h"
#include "render/effect_loops.h"
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// Positions are kept in 1/65536 pixels, as the object's position scale says.
constexpr double kPositionScale = 1.0 / 65536.0;

struct Stamp {
  uint32_t flags;
  float x, y, scaleX, scaleY;
};

Stamp ReadStamp(const uint8_t* entry) {
  Stamp s{};
  std::memcpy(&s.flags, entry, 4);
  std::memcpy(&s.x, entry + 4, 4);
  std::memcpy(&s.y, entry + 8, 4);
  std::memcpy(&s.scaleX, entry + 20, 4);
  std::memcpy(&s.scaleY, entry + 24, 4);
  return s;
}

// Casting a double outside the 32-bit range is undefined, so the value is clamped first and NaN
// becomes 0.
int32_t TruncDouble(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The destination of one stamp with its position and scales in `object`.
Rect StampRect(const DrawObject& object) {
  const double x = object.posX * kPositionScale, y = object.posY * kPositionScale;
  // At scale 1 the position is truncated before the origin comes off, otherwise after: x 2.5 with
  // originX 3 gives left -1 here, but 0 below when only scaleY differs from 1.
  if (object.scaleX == 1.0f && object.scaleY == 1.0f) {
    const int32_t left = WrapSub32(TruncDouble(x), object.originX);
    const int32_t top = WrapSub32(TruncDouble(y), object.originY);
    return {left, top, WrapAdd32(left, object.srcWidth), WrapAdd32(top, object.srcHeight)};
  }
  const int32_t left = TruncDouble(x - static_cast<double>(object.originX) * object.scaleX);
  const int32_t top = TruncDouble(y - static_cast<double>(object.originY) * object.scaleY);
  return {left, top, WrapAdd32(left, TruncDouble(static_cast<double>(object.srcWidth) * object.scaleX)),
          WrapAdd32(top, TruncDouble(static_cast<double>(object.srcHeight) * object.scaleY))};
}

}  // namespace

int FxStampAlongMap(const BlitArgs& args) {
  const DrawObject* object = CurrentDrawObject();
  if (!object || !SurfaceSlot(args.sourceSurface)) return 0;
  if (!args.params) return 1;
  const EffectSlotBlock list = EffectSlotData(args.params[0]);
  if (!list.data) return 1;
  const int64_t entries = list.size / kStampEntryBytes;
  const int64_t first = std::max<int64_t>(args.params[1], 0);
  // Counted from the unclamped P2, so P2 -2 with P3 5 draws entries 0 to 2; the 64-bit sum cannot
  // overflow.
  const int64_t end = std::min<int64_t>(int64_t{args.params[1]} + args.params[2], entries);

  // Each stamp draws from a copy of the record; the caller's stays as it was.
  DrawObject stamp = *object;
  for (int64_t i = first; i < end; ++i) {
    const Stamp s = ReadStamp(list.data + i * kStampEntryBytes);
    if (s.flags & kStampSkipped) continue;
    stamp.posX = TruncToInt32(s.x * 65536.0f);
    stamp.posY = TruncToInt32(s.y * 65536.0f);
    stamp.scaleX = s.scaleX;
    stamp.scaleY = s.scaleY;
    const Rect dest = StampRect(stamp);
    BlitArgs call = args;
    call.destRect = &dest;
    CurrentDrawObject() = &stamp;
    if (stamp.scaleX == 1.0f && stamp.scaleY == 1.0f) {
      BlitUnscaled(call);
    } else {
      BlitScaled(call);
    }
  }
  // `stamp` is a local, so its address must not stay current after the return.
  CurrentDrawObject() = object;
  return 1;
}

}  // namespace emaki
