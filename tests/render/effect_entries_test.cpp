/*
 * Compares function addresses in RenderTable, indexed by kFirstEffectEntry plus the effect's
 * number, so that an effect registered one entry off is caught; only the listed numbers are
 * checked, not the entries between them.
 */
#include <gtest/gtest.h>

#include "render/fx_line.h"
#include "render/fx_line_shift.h"
#include "render/fx_mask_blend.h"
#include "render/fx_mask_range.h"
#include "render/fx_mesh_warp.h"
#include "render/fx_rotate.h"
#include "render/fx_wave.h"
#include "render/render_table.h"

namespace emaki::test {
namespace {

TEST(EffectEntries, EachEffectSitsAtThirtyTwoPlusItsNumber) {
  struct Case {
    int effect;
    Renderer renderer;
  } cases[] = {{1, &FxWave},       {2, &FxMaskBlend},  {3, &FxRotate},
               {6, &FxLine},       {7, &FxPolyline},   {21, &FxMeshWarp},
               {22, &FxLineShift}, {34, &FxMaskRange}, {35, &FxMaskBlendOffset}};
  for (const Case& c : cases) EXPECT_EQ(RenderTable[kFirstEffectEntry + c.effect], c.renderer) << c.effect;
}

}  // namespace
}  // namespace emaki::test
