/*
 * Finds the source pixel under the mouse and runs the commands that act on the screen directly.
 * ObjectPixelAtMouse works back from screen to surface: LayerRects gives the drawn rectangle,
 * SourceUnit turns the mouse's distance from its edges into a source column and row, and
 * ReadSourcePixel fetches the value, with 0 returned when a step fails. The clip rectangle lives
 * in one static object that ScreenClip edits, ScreenClipRect exposes and ResetObjectQueries
 * restores.
 */
#include "scene/object_queries.h"

#include <algorithm>
#include <cstdint>

#include "display/display.h"
#include "input/buttons.h"
#include "render/blit_scaled.h"
#include "render/render_table.h"
#include "scene/command_support.h"
#include "scene/draw_layer.h"
#include "scene/frame_words.h"
#include "script/command_table.h"

namespace emaki {
namespace {

constexpr Rect kWholeScreen{0, 0, 800, 600};

Rect& ClipWord() {
  static Rect rect = kWholeScreen;
  return rect;
}

// The source column (or row) shown at `unit` from the drawn edge: one to
// one unscaled, else as the scaled drawing walks it.
bool SourceUnit(bool scaled, int32_t sourceFrom, int32_t sourceTo, int32_t destFrom, int32_t destTo, int64_t unit,
                int32_t* out) {
  // Unscaled, a source edge of 32 and a distance of 5 give column 37. The sum is made in 64 bits
  // and clamped, so an extreme edge cannot wrap round to a valid column.
  if (!scaled) {
    *out = static_cast<int32_t>(std::clamp<int64_t>(int64_t{sourceFrom} + unit, INT32_MIN, INT32_MAX));
    return true;
  }
  return ScaledSourceUnit(sourceFrom, sourceTo, destFrom, destTo, unit, out);
}

// Outside the surface reads as no pixel rather than memory past it.
bool ReadSourcePixel(const SurfaceRecord& s, int32_t u, int32_t v, uint32_t* out) {
  if (!s.pixels || u < 0 || v < 0 || u >= s.width || v >= s.height) return false;
  // The factors are widened before multiplying so large surfaces do not overflow int. Row 2,
  // column 5 with pitch 3200 and 4 bytes per pixel is offset 6420.
  const uint8_t* p = s.pixels + static_cast<ptrdiff_t>(v) * s.pitch + static_cast<ptrdiff_t>(u) * s.bytesPerPixel;
  // Bytes are joined low byte first. A 24-bit pixel has no alpha, so it gets 0xFF and passes the
  // alpha test in ObjectPixelAtMouse; a 16-bit value leaves the top byte 0 and can hit only in the
  // constant-alpha case.
  if (s.bitsPerPixel == 16) {
    *out = uint32_t{p[0]} | uint32_t{p[1]} << 8;
  } else if (s.bitsPerPixel == 24) {
    *out = 0xFF000000u + (uint32_t{p[2]} << 16) + (uint32_t{p[1]} << 8) + p[0];
  } else {
    *out = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  }
  return true;
}

void MChkChr(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t index = FetchIntOr(cursor, -1);
  // The pixel is stored as a signed word, so a hit with high alpha, such as 0xFF102030, reads as
  // negative; only 0 means a miss.
  StoreResult(reg, static_cast<int32_t>(ObjectPixelAtMouse(index)));
}

void Write(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, kDrawPageSlot);
  const int32_t index = FetchIntOr(cursor, -1);
  if (GetObject(index)) DrawLayer(surface, index, nullptr);
}

// The visibility stacks keep their saved values: a later pop shows again.
void DispOff(OperandCursor*) {
  if (ReplayGateClosed()) return;
  // Every live object is hidden and marked, even one already hidden, and the draw page is then
  // filled with 0.
  for (int n = 0; n < kDisplayObjectCount; ++n) {
    if (ObjectRecord* o = GetObject(n)) {
      (*o)[kVisible] = 0;
      Mark(*o);
    }
  }
  FillSurface(kDrawPageSlot, nullptr, 0);
}

void ScreenPos(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ScreenShake& offset = ScreenOffset();
  offset.x = FetchIntOr(cursor, offset.x);
  offset.y = FetchIntOr(cursor, offset.y);
}

void ScreenClip(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  Rect& r = ClipWord();
  // The pointers reach into the kept rectangle, so an omitted edge stays as it was. The edges are
  // not checked against each other.
  for (int32_t* edge : {&r.left, &r.top, &r.right, &r.bottom}) *edge = FetchIntOr(cursor, *edge);
}

// The flag is 1 only in the first tick after a composition.
void RedrawWait(OperandCursor*) {
  if (ReplayGateClosed()) return;
  if (FramePresentedFlag() == 0) AddResultFlags(kResultWaitTick);
}

}  // namespace

uint32_t ObjectPixelAtMouse(int objectIndex) {
  const ObjectRecord* object = GetObject(objectIndex);
  if (!object) return 0;
  const ObjectRecord& o = *object;
  const SurfaceRecord* s = SurfaceSlot(o[kSourceSurface]);
  const CursorPosition mouse = GetCursorPos();
  if (!s || mouse.x < 0 || mouse.x >= 800 || mouse.y < 0 || mouse.y >= 600) return 0;
  // The sign test below is a negated comparison so that a NaN scale is refused along with negative
  // ones.
  const float scaleX = o.Float(kScaleX), scaleY = o.Float(kScaleY);
  // A mirrored object is never hit.
  if (!(scaleX >= 0.0f && scaleY >= 0.0f)) return 0;
  // The rectangle the drawing fills, so the hit test answers on exactly the
  // columns and rows that show.
  Rect sourceRect, screen;
  LayerRects(o, sourceRect, screen);
  // Right and bottom are exclusive: a rectangle from 100 to 132 is hit at 131 but not at 132.
  if (!(screen.left <= mouse.x && mouse.x < screen.right && screen.top <= mouse.y && mouse.y < screen.bottom)) return 0;
  const bool scaled = ObjectIsScaled(o);
  int32_t u = 0, v = 0;
  if (!SourceUnit(scaled, sourceRect.left, sourceRect.right, screen.left, screen.right, int64_t{mouse.x} - screen.left,
                  &u) ||
      !SourceUnit(scaled, sourceRect.top, sourceRect.bottom, screen.top, screen.bottom, int64_t{mouse.y} - screen.top,
                  &v))
    return 0;
  uint32_t pixel = 0;
  if (!ReadSourcePixel(*s, u, v, &pixel)) return 0;
  // Without the constant-alpha flag the pixel's own alpha decides, and an alpha of 0 is a miss.
  if (!(static_cast<uint32_t>(o[kDrawFlags]) & kConstantAlphaFlag)) return (pixel >> 24) != 0 ? pixel : 0;
  const auto key = static_cast<uint32_t>(o[kColourKey]);
  // Subtracting the key makes a pixel equal to it come out as 0, the same answer as a miss.
  return key == kNoColourKey ? pixel : pixel - key;
}

Rect& ScreenClipRect() { return ClipWord(); }

void BindObjectQueryCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"MChkChr", MChkChr},     {"Write", Write},           {"DispOff", DispOff},
      {"ScreenPos", ScreenPos}, {"ScreenClip", ScreenClip}, {"RedrawWait", RedrawWait},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

void ResetObjectQueries() { ClipWord() = kWholeScreen; }

}  // namespace emaki
