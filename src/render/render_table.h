// The renderer table: every object the composition draws, and every plain
// surface copy, goes through one of its 80 entries with one argument list.
#pragma once

#include <array>
#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

inline constexpr int kRenderEntryCount = 80;
inline constexpr int kFirstEffectEntry = 32;
inline constexpr int kScaledEntryBit = 8;
inline constexpr uint32_t kConstantAlphaFlag = 0x2;  // DrawFlags bit 1
inline constexpr uint32_t kDefaultDrawFlags = 0x10003;

// The drawing fields of an object that renderers read through
// CurrentDrawObject. The composition fills one from the object's record, so
// the renderer needs nothing of the object table itself.
struct DrawObject {
  uint32_t drawFlags;
  int32_t toneLevel;
  int32_t alpha;
  int32_t blendMode;
  uint32_t toneColour;  // 0x00RRGGBB
  // Placement, for the effects that draw by geometry of their own (the
  // polyline and the mesh warp).
  int32_t posX = 0;
  int32_t posY = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  int32_t srcX = 0;
  int32_t srcY = 0;
  int32_t srcWidth = 0;
  int32_t srcHeight = 0;
  // For the effects that place cells or stamps by the object's origin.
  int32_t originX = 0;
  int32_t originY = 0;
};

// The 15 arguments of every renderer. The reserved words stay 0.
struct BlitArgs {
  int32_t destSurface;
  const Rect* destRect;
  const Rect* destClip;        // may be null
  const int32_t* destWeights;  // B, G, R, A
  int32_t sourceSurface;
  const Rect* sourceRect;        // reversed on a mirrored axis
  const Rect* sourceClip;        // may be null
  const int32_t* sourceWeights;  // B, G, R, A
  int32_t param0;
  int32_t reserved10;
  int32_t reserved11;
  int32_t* params;           // P1..P18; may be null
  const int32_t* colourAdd;  // B, G, R, A; null reads as zeros
  int32_t reserved14;
  uint32_t colourKey;  // kNoColourKey = none
};

using Renderer = int (*)(const BlitArgs&);

// Entries 0-7 and 16-31 unscaled, 8-15 scaled, 32 + n extended-draw effect n.
extern const std::array<Renderer, kRenderEntryCount> RenderTable;

// Calls entry `entry`; an entry outside 0..79 draws nothing and gives 0.
int CallRenderEntry(int entry, const BlitArgs& args);

// What picks an entry for an object (the composition's side).
struct RenderEntryChoice {
  uint32_t colourKey;
  int32_t blendMode;
  int32_t alpha;
  int32_t toneLevel;
  bool scaled;
  int32_t effectKind;  // effect number + 1, 0 = none
};
// The entry to draw through, or -1 when the object draws nothing (additive
// or subtractive at alpha 0 or below).
int SelectRenderEntry(const RenderEntryChoice& choice);

// The object whose attributes the running renderer call uses. Null between
// the composition's calls; a null seen by a renderer reads as the default.
const DrawObject*& CurrentDrawObject();
// The record the plain copies draw with.
DrawObject& DefaultDrawObject();
// Sets DefaultDrawObject up for a plain copy and makes it current.
void UseDefaultDrawObject();

// One walk axis in 16.16 steps: sign, whole step, fraction, accumulator.
struct DdaStep {
  int32_t sign;
  int32_t whole;
  int32_t fraction;
  int32_t accumulator;
  bool operator==(const DdaStep&) const = default;
};
void SetupDdaStep(DdaStep& step, int32_t sourceExtent, int32_t destExtent);

// CPU features, reported once at start-up and not acted on: the SSE2 fast
// path is the x86-64 baseline.
int HasMmx();
int HasSse2();
// Returns HasMmx(); the table is in force either way.
int InitRenderTable();

// Which loops the blitters run: the SSE2 loops, or the plain scalar
// reference they must match bit for bit.
enum class RenderPath { kFast, kScalar };
RenderPath& ActiveRenderPath();

// CurrentDrawObject null, DefaultDrawObject zero, the fast path and
// TextSmoothingOff 0 (tests).
void ResetRenderState();

}  // namespace emaki
