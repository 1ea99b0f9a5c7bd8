/*
 * Turns the current object's settings into the constants that choose and feed a blend loop, and
 * admits only 32-bit surfaces to drawing, locking them on the way.
 */
#include "render/pixel_pipeline.h"

namespace emaki {
namespace {

// What a renderer sees when no object is current: a plain opaque copy.
constexpr DrawObject kPlainCopy{kDefaultDrawFlags, 255, 255, kBlendOpaque, 0};

}  // namespace

PixelConstants MakePixelConstants(const DrawObject* object, const int32_t* colourAdd, uint32_t colourKey) {
  if (!object) object = &kPlainCopy;
  PixelConstants c{};
  c.alpha = ClampByte(object->alpha);
  const int tone = ClampByte(object->toneLevel);
  c.mode = object->blendMode;
  // With per-pixel opacity this also changes the rounding: source alpha 200 weighs as 200 in
  // opaque mode, but as 199 in alpha mode.
  if (c.mode == kBlendAlpha && c.alpha == 255) c.mode = kBlendOpaque;
  if (c.mode != kBlendAlpha && c.mode != kBlendAdd && c.mode != kBlendSubtract) {
    c.mode = kBlendOpaque;
    c.alpha = 255;
  }
  c.constantAlpha = (object->drawFlags & kConstantAlphaFlag) != 0;
  // Loops without tone skip the colour add as well, so it has no effect at tone 255.
  c.toneOn = tone < 255;
  c.keyed = colourKey != kNoColourKey;
  c.key = colourKey;
  for (int lane = 0; lane < 3; ++lane) c.toneFactor[lane] = (tone + 1) >> 1;
  c.toneFactor[3] = 128;
  for (int lane = 0; lane < 4; ++lane) {
    // Keeps the low 16 bits as a signed value, so 65535 becomes -1.
    c.colourAdd[lane] = colourAdd ? static_cast<int16_t>(static_cast<uint32_t>(colourAdd[lane]) & 0xFFFF) : 0;
  }
  return c;
}

SurfaceRecord* DrawableSurface(int slot) {
  SurfaceRecord* surface = SurfaceSlot(slot);
  if (!surface || !surface->pixels || surface->bytesPerPixel != 4 || surface->width <= 0 || surface->height <= 0) {
    return nullptr;
  }
  if (surface->pitch < surface->width * 4) return nullptr;
  LockSurfaceRecord(surface, 1);
  return surface;
}

}  // namespace emaki
