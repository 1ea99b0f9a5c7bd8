// Random sequences of the grid, raster table, axis map and parameter map
// operations on random slot numbers (inside and outside the table), with
// the mesh warp, the line shift and the polyline drawing from whatever the
// slots then hold. The sanitizers catch any read or write outside a block.
#include <climits>
#include <cstdint>
#include <cstring>

#include "display/surface/surface_table.h"
#include "effects/axis_maps.h"
#include "effects/displacement_grids.h"
#include "effects/effect_slots.h"
#include "effects/parameter_maps.h"
#include "effects/raster_tables.h"
#include "render/fx_line.h"
#include "render/fx_line_shift.h"
#include "render/fx_mesh_warp.h"
#include "render/render_table.h"

namespace {

using namespace emaki;

// Surface slot numbers, apart from the effect slots that Step works on. Draw names them in each
// BlitArgs, so SetUpSurfaces has to run first.
constexpr int kSource = 1;
constexpr int kDest = 2;

// Reading cursor over the fuzzer's bytes. Past the end Byte gives 0 instead of failing, so a step
// begun on the last byte still completes with zeros; Done is tested only between steps.
struct Input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool Done() const { return at >= size; }
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Lowest byte first: 01 02 00 00 gives 0x201, 513.
  int32_t Int() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(Byte()) << (8 * i);
    return static_cast<int32_t>(v);
  }
  // Mostly small values, sometimes any 32-bit one.
  int32_t Value() {
    // Of the 256 kinds, 160 give one signed byte (-128..127), 70 a signed 16-bit value and the
    // last 26 a full 32-bit one.
    const uint8_t kind = Byte();
    if (kind < 160) return static_cast<int8_t>(Byte());
    if (kind < 230) return static_cast<int16_t>(Byte() | (Byte() << 8));
    return Int();
  }
  // Slot numbers around the table: -2..33.
  int32_t Slot() { return static_cast<int32_t>(Byte() % 36) - 2; }
};

// Sizes kept small so a run stays fast; now and then a size past every
// limit, which is refused or fails before anything is allocated.
int32_t Extent(Input& in, int32_t limit) {
  // Eight kinds of 256 give a refused size, each of the four twice. Otherwise the result is 0 to
  // limit - 1, so an empty extent is tried too: byte 130 with limit 60 gives 10. The limit is a
  // divisor and must be above 0.
  const uint8_t kind = in.Byte();
  if (kind < 8) {
    static constexpr int32_t kRefused[] = {-1, -300, INT32_MIN, INT32_MAX};
    return kRefused[kind % 4];
  }
  return static_cast<int32_t>(in.Byte() % static_cast<uint32_t>(limit));
}

// The static flag makes the surfaces once per process; later inputs draw on the same two.
void SetUpSurfaces() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  CreateSurfaceSlot(kSource, 40, 30, kSurfaceHeap);
  CreateSurfaceSlot(kDest, 48, 36, kSurfaceHeap);
}

void Draw(Input& in) {
  // Picked before the other reads, so the bytes that follow mean the same for all four effects.
  const uint8_t which = in.Byte() % 4;
  int32_t params[18];
  for (int32_t& p : params) p = in.Value();
  // Replaces the value the loop has just read, so the effect gets a number in or near the slot
  // table.
  params[0] = in.Slot();
  const Rect destRect{in.Value(), in.Value(), in.Value(), in.Value()};
  const Rect sourceRect{in.Value(), in.Value(), in.Value(), in.Value()};
  const Rect destClip{in.Value(), in.Value(), in.Value(), in.Value()};
  const Rect sourceClip{in.Value(), in.Value(), in.Value(), in.Value()};
  DrawObject object{in.Byte() & 2u, in.Value(), in.Value(), in.Value(), 0};
  object.srcX = in.Value();
  object.srcY = in.Value();
  object.srcWidth = in.Value();
  object.srcHeight = in.Value();
  object.posX = in.Value();
  object.posY = in.Value();
  // Sixteenths: 16 gives a scale of 1.0, -8 gives -0.5, and 0 is possible.
  object.scaleX = static_cast<float>(in.Value()) / 16.0f;
  object.scaleY = static_cast<float>(in.Value()) / 16.0f;
  const int32_t add[4] = {in.Value(), in.Value(), in.Value(), in.Value()};
  const int32_t weights[4] = {in.Value(), 0, 0, 0};
  // The global points at a local object, or at nothing when the bit is clear, so it must be
  // cleared before this function returns.
  CurrentDrawObject() = in.Byte() & 1 ? &object : nullptr;
  ActiveRenderPath() = in.Byte() & 1 ? RenderPath::kFast : RenderPath::kScalar;
  const BlitArgs args{kDest,       &destRect,   &destClip, weights, kSource,
                      &sourceRect, &sourceClip, weights,   0,       0,
                      0,           params,      add,       0,       static_cast<uint32_t>(in.Int())};
  switch (which) {
    case 0: FxMeshWarp(args); break;
    case 1: FxLineShift(args); break;
    case 2: FxPolyline(args); break;
    default: FxLine(args); break;
  }
  CurrentDrawObject() = nullptr;
}

// Runs one operation. The slot byte is read first even for a drawing, which ignores it and picks
// its own slot in Draw.
void Step(Input& in) {
  const int32_t slot = in.Slot();
  switch (in.Byte() % 13) {
    case 0: AllocDisplacementGrid(slot, Extent(in, 80), Extent(in, 60)); break;
    case 1:
      // The third argument is 0, 16 or 32.
      SetGridEntry(slot, in.Value(), in.Value(), in.Byte() % 3 * 16, in.Value(), in.Value(), in.Value(), in.Value());
      break;
    case 2: {
      int16_t dx = 0, dy = 0;
      GetGridEntry(slot, in.Value(), in.Value(), &dx, &dy);
      break;
    }
    case 3: {
      static constexpr int32_t kModes[] = {0, 1, 16, 17, 18, 19, 20, 128, 7};
      const int32_t mode = kModes[in.Byte() % 9];
      int32_t p[12];
      for (int32_t& v : p) v = in.Value();
      // All twelve parameters are filled whatever the mode, so none is passed unset.
      FillDisplacementGrid(slot, mode, p);
      break;
    }
    case 4: AllocRasterTableOrKeep(slot, Extent(in, 250), in.Byte() % 2); break;
    case 5: {
      int16_t words[3];
      GetRasterLine(slot, in.Value(), words);
      const int32_t set[3] = {in.Value(), in.Value(), in.Value()};
      SetRasterLine(slot, in.Value(), set);
      break;
    }
    case 6: {
      // Int rather than Value, so that any of the 32 bits can be set in any call.
      const int32_t operations = in.Int();
      const int32_t first = in.Value(), end = in.Value();
      int32_t p[6];
      for (int32_t& v : p) v = in.Value();
      // Keeps the low byte with its sign: 300 becomes 44, 200 becomes -56.
      p[4] = static_cast<int8_t>(p[4]);  // bump count: a few, not billions
      ApplyRasterOperations(slot, operations, first, end, p);
      break;
    }
    case 7: {
      static constexpr AxisField kFields[] = {AxisField::kPolar, AxisField::kRotation, AxisField::kLens};
      BuildAxisMap(slot, kFields[in.Byte() % 3], Extent(in, 40), Extent(in, 40), in.Value(), in.Value());
      break;
    }
    case 8: {
      int32_t p[4] = {in.Value(), in.Value(), in.Value(), in.Value()};
      // Operation numbers 256 to 315.
      RunAxisMapOperation(256 + in.Byte() % 60, slot, p);
      break;
    }
    case 9: BuildParameterMap(slot, Extent(in, 6), Extent(in, 6), Extent(in, 6), in.Value()); break;
    case 10: SlotRelease(slot); break;
    // Sizes from 0 to 1020 in steps of 4.
    case 11: TakeEffectSlot(slot, in.Byte() * 4u); break;
    default: Draw(in); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpSurfaces();
  // Reset before the steps, so an input does not depend on slots left by an earlier one, and again
  // after them.
  ResetEffectSlots();
  Input in{data, size};
  // At most 64 steps, which bounds the time a long input can take; an empty input runs none.
  for (int steps = 0; steps < 64 && !in.Done(); ++steps) Step(in);
  ResetEffectSlots();
  return 0;
}
