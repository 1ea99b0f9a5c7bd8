/*
 * Maps each draw to a renderer through one table of function pointers and keeps the state those
 * renderers share. A caller turns an object's attributes into an entry number with
 * SelectRenderEntry, makes the object current, then draws with CallRenderEntry, which also reports
 * the write to the destination surface. Plain copies call UseDefaultDrawObject first, so that
 * attributes of an earlier object do not leak into them. The current object, the default object
 * and the chosen path live in one static record that ResetRenderState puts back.
 */
#include "render/render_table.h"

#include <cpuid.h>

#include "render/blit_scaled.h"
#include "render/blit_unscaled.h"
#include "render/fx_blur.h"
#include "render/fx_displace.h"
#include "render/fx_fill.h"
#include "render/fx_half_size.h"
#include "render/fx_line.h"
#include "render/fx_line_shift.h"
#include "render/fx_mask_blend.h"
#include "render/fx_mask_range.h"
#include "render/fx_mesh_warp.h"
#include "render/fx_mosaic.h"
#include "render/fx_number.h"
#include "render/fx_palette_remap.h"
#include "render/fx_rotate.h"
#include "render/fx_stamp.h"
#include "render/fx_wave.h"

namespace emaki {
namespace {

struct RenderState {
  const DrawObject* current = nullptr;
  DrawObject defaultObject{};
  RenderPath path = RenderPath::kFast;
};

// Built on first use, so code that runs during static initialisation elsewhere can already ask for
// it.
RenderState& State() {
  static RenderState state;
  return state;
}

// The order of the fills matters: the whole table gets BlitUnscaled first, then the scaled range
// and the effects overwrite their places. An effect number with no renderer of its own therefore
// still has a callable entry, never a null pointer.
constexpr std::array<Renderer, kRenderEntryCount> BuildRenderTable() {
  std::array<Renderer, kRenderEntryCount> table{};
  for (int entry = 0; entry < kRenderEntryCount; ++entry) table[entry] = &BlitUnscaled;
  for (int entry = 8; entry < 16; ++entry) table[entry] = &BlitScaled;
  table[kFirstEffectEntry + 0] = &FxFill;
  // Effects with renderers of their own: wave, mask blend, rotate, line,
  // polyline, stamp along map, half size, displace, palette remap, mosaic,
  // mesh warp, line shift, blur, number, mask range, mask blend with offset.
  table[kFirstEffectEntry + 1] = &FxWave;
  table[kFirstEffectEntry + 2] = &FxMaskBlend;
  table[kFirstEffectEntry + 3] = &FxRotate;
  table[kFirstEffectEntry + 6] = &FxLine;
  table[kFirstEffectEntry + 7] = &FxPolyline;
  table[kFirstEffectEntry + 15] = &FxStampAlongMap;
  table[kFirstEffectEntry + 17] = &FxHalfSize;
  table[kFirstEffectEntry + 18] = &FxDisplace;
  table[kFirstEffectEntry + 19] = &FxPaletteRemap;
  table[kFirstEffectEntry + 20] = &FxMosaic;
  table[kFirstEffectEntry + 21] = &FxMeshWarp;
  table[kFirstEffectEntry + 22] = &FxLineShift;
  table[kFirstEffectEntry + 23] = &FxBlur;
  table[kFirstEffectEntry + 29] = &FxNumber;
  table[kFirstEffectEntry + 34] = &FxMaskRange;
  table[kFirstEffectEntry + 35] = &FxMaskBlendOffset;
  return table;
}

int CpuidEdxBit(int bit) {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
  return (edx >> bit) & 1 ? 1 : 0;
}

}  // namespace

const std::array<Renderer, kRenderEntryCount> RenderTable = BuildRenderTable();

// A rejected entry returns before the surface is marked as written; otherwise the write is noted
// whatever the renderer returned.
int CallRenderEntry(int entry, const BlitArgs& args) {
  if (entry < 0 || entry >= kRenderEntryCount) return 0;
  const int result = RenderTable[entry](args);
  NoteSurfaceWrite(args.destSurface);
  return result;
}

// An effect overrides all other attributes: effectKind 7 gives 32 - 1 + 7 = 38, the FxLine entry.
// Otherwise bits are collected: a scaled, keyed object in blend mode 0 with tone level 128 gives 8
// | 4 | 1 = 13.
int SelectRenderEntry(const RenderEntryChoice& choice) {
  if (choice.effectKind != 0) return kFirstEffectEntry - 1 + choice.effectKind;
  int entry = choice.scaled ? kScaledEntryBit : 0;
  switch (choice.blendMode) {
    case 1:
      if (choice.alpha < 255 || choice.scaled) entry |= 6;
      break;
    case 2:
    case 3:
      if (choice.alpha < 1) return -1;
      entry |= 6;
      break;
    default: break;
  }
  if (choice.toneLevel != 255) entry |= 4;
  if (choice.colourKey != kNoColourKey) entry |= 1;
  return entry;
}

const DrawObject*& CurrentDrawObject() { return State().current; }

DrawObject& DefaultDrawObject() { return State().defaultObject; }

void UseDefaultDrawObject() {
  DrawObject& object = State().defaultObject;
  object.drawFlags = kDefaultDrawFlags;
  object.toneLevel = 255;
  object.alpha = 255;
  object.blendMode = 0;
  object.toneColour = 0;
  object.scaleX = object.scaleY = 1.0f;
  State().current = &object;
}

// Splits source per destination pixel into a whole step and a 16.16 fraction rounded up: 5 over 3
// gives whole 1 and fraction (2 * 65536 + 2) / 3 = 43691. A mirrored extent negates the whole step
// only; the fraction stays positive and sign tells the direction. Empty extents leave all zeros.
void SetupDdaStep(DdaStep& step, int32_t sourceExtent, int32_t destExtent) {
  step = {};
  if (destExtent <= 0 || sourceExtent == 0) return;
  step.sign = sourceExtent < 0 ? -1 : 1;
  // Negated as unsigned, because the smallest int32_t has no positive counterpart.
  const uint32_t magnitude =
      sourceExtent < 0 ? 0u - static_cast<uint32_t>(sourceExtent) : static_cast<uint32_t>(sourceExtent);
  const auto dest = static_cast<uint32_t>(destExtent);
  const uint32_t whole = magnitude / dest;
  step.whole = static_cast<int32_t>(step.sign < 0 ? 0u - whole : whole);
  step.fraction = static_cast<int32_t>(((magnitude % dest) * 65536u + dest - 1) / dest);
}

int HasMmx() { return CpuidEdxBit(23); }
int HasSse2() { return CpuidEdxBit(26); }

int InitRenderTable() { return HasMmx(); }

RenderPath& ActiveRenderPath() { return State().path; }

void ResetRenderState() {
  State() = RenderState{};
  TextSmoothingOff() = 0;
}

}  // namespace emaki
