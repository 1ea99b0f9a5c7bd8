// The screen commands: overlay switch, redraw request, no-draw and the
// framed box from a parts sheet.
#include "display/display.h"
#include "scene/frame_words.h"
#include "scene_script_fixture.h"

namespace emaki::test {
namespace {

using ScreenCommands = SceneScriptTest;

constexpr int kPartSize = 4;

// Sheet pixel colour of the i-th part on the sheet.
uint32_t PartColour(int i) { return 0xFF000000u | static_cast<uint32_t>(i + 1) * 0x010203u; }

void MakeSheet() {
  ASSERT_EQ(CreateSurfaceSlot(5, 16 * kPartSize, kPartSize, 0), 1);
  for (int i = 0; i < 16; ++i) {
    const Rect r{i * kPartSize, 0, (i + 1) * kPartSize, kPartSize};
    FillSurface(5, &r, PartColour(i));
  }
  ASSERT_EQ(CreateSurfaceSlot(6, 100, 100, 0), 1);
  FillSurface(6, nullptr, 0);
}

// The sheet index drawn at each part cell of the box, -1 where nothing is.
std::vector<std::vector<int>> BoxCells(int x, int y, int columns, int rows) {
  std::vector<std::vector<int>> cells(rows, std::vector<int>(columns, -1));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      for (int i = 0; i < 16; ++i)
        if (PixelOf(6, x + c * kPartSize, y + r * kPartSize) == PartColour(i)) cells[r][c] = i;
  return cells;
}

TEST_F(ScreenCommands, PartsBuiltLaysOutTheFrame) {
  struct Case {
    const char* operands;  // mask, n, m
    std::vector<std::vector<int>> want;
  };
  const Case cases[] = {
      // Rows 1 and the middles have no parts: two rows of five.
      {"0xF00F, 2, 1", {{0, 1, 2, 2, 3, -1}, {4, 5, 6, 6, 7, -1}, {-1, -1, -1, -1, -1, -1}}},
      // n 0, m 0: the first, second and fourth of each drawn group.
      {"0xFFFF, 0, 0", {{0, 1, 3, -1, -1, -1}, {4, 5, 7, -1, -1, -1}, {12, 13, 15, -1, -1, -1}}},
      // Absent columns take no width: corners and middles only.
      {"0xA000, 2, 0", {{0, 1, 1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}}},
      // Parts 0, 6 and 12: row 1's only part is its third, which n 0 never
      // places; the row still takes its height, so part 12 lands a row
      // lower.
      {"0x8208, 0, 0", {{0, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}, {2, -1, -1, -1, -1, -1}}},
  };
  for (const Case& c : cases) {
    MakeSheet();
    RunScript(std::string("PartsBuilt 6, 8, 12, 5, 0, 0, 4, 4, ") + c.operands);
    EXPECT_EQ(BoxCells(8, 12, 6, 3), c.want) << c.operands;
  }
}

TEST_F(ScreenCommands, PartsBuiltNeedsBothSurfaces) {
  MakeSheet();
  RunScript("PartsBuilt 7, 0, 0, 5, 0, 0, 4, 4, 0xFFFF, 1, 1\nPartsBuilt 6, 0, 0, 8, 0, 0, 4, 4, 0xFFFF, 1, 1\n@1 = 1");
  EXPECT_EQ(Reg(1), 1);
  EXPECT_EQ(PixelOf(6, 0, 0), 0u);
}

TEST_F(ScreenCommands, PartsBuiltPastTheEdgeIsCutThere) {
  MakeSheet();
  RunScript("PartsBuilt 6, 94, 94, 5, 0, 0, 4, 4, 0xFFFF, 3, 3");
  EXPECT_EQ(PixelOf(6, 99, 99), PartColour(5));
  EXPECT_EQ(PixelOf(6, 94, 94), PartColour(0));
}

// Middle counts of two thousand million: the rows and columns past the
// surface's edges are not walked, so the box is built at once; one placed
// far to the upper left reaches the surface with its middle part.
TEST_F(ScreenCommands, PartsBuiltWithHugeMiddleCountsStopsAtTheEdges) {
  const struct {
    const char* operands;                                   // x, y ... n, m
    std::vector<std::pair<std::pair<int, int>, int>> want;  // pixel, sheet index
  } cases[] = {
      {"8, 12, 5, 0, 0, 4, 4, 0xFFFF, 2000000000, 2000000000",
       {{{8, 12}, 0},
        {{12, 12}, 1},
        {{99, 12}, 2},
        {{8, 16}, 4},
        {{12, 19}, 5},
        {{16, 16}, 6},
        {{8, 99}, 8},
        {{12, 99}, 9},
        {{99, 99}, 10},
        {{7, 50}, -1},
        {{50, 11}, -1}}},
      {"-2000000000, -2000000000, 5, 0, 0, 4, 4, 0xFFFF, 2000000000, 2000000000",
       {{{0, 0}, 10}, {{99, 99}, 10}, {{50, 3}, 10}}},
      // Past the right and lower edges from the start: nothing drawn.
      {"100, 0, 5, 0, 0, 4, 4, 0xFFFF, 2000000000, 2000000000", {{{99, 0}, -1}, {{0, 99}, -1}}},
      {"0, 100, 5, 0, 0, 4, 4, 0xFFFF, 2000000000, 2000000000", {{{0, 99}, -1}, {{99, 99}, -1}}},
      // A part of a huge size at the origin: the copy is the whole sheet
      // (64 x 4), and no later column or row reaches the surface.
      {"0, 0, 5, 0, 0, 2000000000, 2000000000, 0x8000, 2000000000, 2000000000",
       {{{0, 0}, 0}, {{63, 3}, 15}, {{64, 0}, -1}, {{0, 4}, -1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operands);
    MakeSheet();
    RunScript(std::string("PartsBuilt 6, ") + c.operands + "\n@1 = 1");
    ASSERT_EQ(Reg(1), 1);
    for (const auto& [at, index] : c.want)
      EXPECT_EQ(PixelOf(6, at.first, at.second), index < 0 ? 0u : PartColour(index)) << at.first << ", " << at.second;
  }
}

TEST_F(ScreenCommands, OverlayRedrawAndNoDrawWords) {
  struct Case {
    std::string command;
    int overlayOff, redraw, noDraw;
  };
  const Case cases[] = {
      {"OvlCtrl 0", 1, 1, 0},     {"OvlCtrl 3", 0, 1, 0},     {"RedrawAll", 0, 1, 0},
      {"ForceNoDraw 1", 0, 0, 1}, {"ForceNoDraw 0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    OverlayOffFlag() = 0;
    FullRedrawRequest() = 0;
    NoDrawFlag() = 0;
    RunScript(c.command);
    EXPECT_EQ(OverlayOffFlag(), c.overlayOff) << c.command;
    EXPECT_EQ(FullRedrawRequest(), c.redraw) << c.command;
    EXPECT_EQ(NoDrawFlag(), c.noDraw) << c.command;
  }
  NoDrawFlag() = 0;
}

// Not gated: they act while a past page replays.
TEST_F(ScreenCommands, RunDuringReplay) {
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  FullRedrawRequest() = 0;
  RunScript("RedrawAll");
  EXPECT_EQ(FullRedrawRequest(), 1);
  ScriptRun().runModeFlags = 0;
}

}  // namespace
}  // namespace emaki::test
