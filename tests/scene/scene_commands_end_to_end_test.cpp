// A script places a background and a standing picture from PNG files, then
// moves, fades, tones and scales the standing picture; after each step the
// shown image is checked against a composite computed here.
#include <png.h>

#include "scene/compose_frame.h"
#include "scene_script_fixture.h"
#include "script/command_table.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

// The script's CMake 10 line repeats these two numbers as literals, so a change here must be made
// there as well. At this size no colour byte of StandPixel wraps: the largest are 2 * 99 = 198 and
// 3 * 79 = 237.
constexpr int kStandWidth = 100;
constexpr int kStandHeight = 80;

// Blue follows the column and green the row plus a third of the column, both cut to a byte, so
// (300, 10) gives blue 44 and green 110.
uint32_t BackgroundPixel(int x, int y) {
  return Bgra(static_cast<uint8_t>(x), static_cast<uint8_t>(y + x / 3), 90, 255);
}
uint32_t StandPixel(int x, int y) { return Bgra(200, static_cast<uint8_t>(2 * x), static_cast<uint8_t>(3 * y), 255); }

// Alpha is dropped because the file has only three channels; both pixel functions return 255
// there, so the expected page still matches what is loaded.
Bytes RgbPng(int width, int height, uint32_t (*pixel)(int, int)) {
  PngLayout layout;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);
  layout.colourType = PNG_COLOR_TYPE_RGB;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      row.insert(row.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
    }
    layout.rows.push_back(row);
  }
  return WritePng(layout);
}

// The stand at (x, y), `scale` times its size (each screen pixel reads
// source pixel offset / scale), through the pixel model.
std::vector<uint32_t> Composite(int x, int y, int scale, const PixelModel& model) {
  std::vector<uint32_t> page(800 * 600);
  for (int py = 0; py < 600; ++py)
    for (int px = 0; px < 800; ++px) page[py * 800 + px] = BackgroundPixel(px, py);
  for (int dy = 0; dy < kStandHeight * scale; ++dy) {
    for (int dx = 0; dx < kStandWidth * scale; ++dx) {
      // Nothing is clipped here, so the scaled stand must lie inside the page. The largest step,
      // scale 2 at (300, 200), ends at column 500 and row 360.
      uint32_t& d = page[(y + dy) * 800 + x + dx];
      // The background already in d is the model's destination, which is what a half-transparent
      // stand mixes with. At scale 2, dx 198 and 199 both read source column 99.
      d = ModelPixel(StandPixel(dx / scale, dy / scale), d, model);
    }
  }
  return page;
}

using SceneCommandsEndToEnd = SceneScriptTest;

TEST_F(SceneCommandsEndToEnd, ShownImagesFollowTheScript) {
  ASSERT_TRUE(runner().dir.Write("Graph/bg.png", RgbPng(800, 600, BackgroundPixel)));
  ASSERT_TRUE(runner().dir.Write("Graph/stand.png", RgbPng(kStandWidth, kStandHeight, StandPixel)));
  // Each @9 = n comes after the commands of its phase, and a Wait holds back the next ones, so
  // when register 9 reads n that phase has been applied and no later one. The tick count passed is
  // 0; the loop below does the ticking.
  RunScript(
      "LoadPic 1, \"bg\"\nLoadPic 2, \"stand\"\n"
      "CMake 0, 1, 0, 0, 800, 600\nCShow 0, 1\n"
      "CMake 10, 2, 0, 0, 100, 80, 200, 150, 0, 10\nCShow 10, 1\n@9 = 1\nWait 2\n"
      "CPos 10, 300, 200\nCAlpha 10, 128\n@9 = 2\nWait 2\n"
      "CAlphaM 10, 0, 0\nCTone 10, 100\n@9 = 3\nWait 2\n"
      "CReduct 10, 131072\n@9 = 4",
      0);
  PixelModel opaque;
  PixelModel half;
  half.blendMode = 1;
  half.alpha = 128;
  // CAlphaM 10, 0, 0 comes before CTone in the script, so the toned steps expect no blending left
  // over from CAlpha.
  PixelModel toned;
  toned.toneLevel = 100;
  const struct {
    int x, y, scale;
    PixelModel model;
  } steps[] = {{200, 150, 1, opaque}, {300, 200, 1, half}, {300, 200, 1, toned}, {300, 200, 2, toned}};
  for (int phase = 1; phase <= 4; ++phase) {
    // Ten ticks are allowed for each phase, so a stalled script fails the assertion below instead
    // of looping for ever.
    for (int tick = 0; tick < 10 && runner().Reg(9) < phase; ++tick) runner().Tick();
    ASSERT_EQ(runner().Reg(9), phase);
    ComposeFrame();
    const auto& s = steps[phase - 1];
    std::vector<uint32_t> shown(platform::ShownScreen(), platform::ShownScreen() + 800 * 600);
    EXPECT_TRUE(SamePixels(Composite(s.x, s.y, s.scale, s.model), shown, 800)) << "phase " << phase;
  }
}

// Every row these commands own is bound once the scene binds its commands.
TEST_F(SceneCommandsEndToEnd, EverySceneRowIsBound) {
  for (const char* name :
       {"CMake",     "CMakeZ",    "CErase",    "ChangeZ",    "CPos",        "CPosZ",      "CPosM",       "CMove",
        "CDrawSurf", "CSurf",     "CSrc",      "CSrcC",      "CGroup",      "CUpdate",    "CShow",       "CShowGroup",
        "CDrawMode", "CReduct",   "CReductXY", "CTone",      "CToneC",      "CAlpha",     "CAlphaM",     "CCKey",
        "CRedraw",   "CSrcA",     "CSrcAC",    "CStencil",   "CReductR",    "CRotate",    "CClip",       "CExtDraw",
        "CExtPrm",   "COvl",      "CCell",     "CCellA",     "CCopy",       "CCopyReg",   "CWrk",        "CLWrk",
        "CAdjMsg",   "MChkChr",   "Write",     "DispOff",    "ScreenPos",   "ScreenClip", "RedrawWait",  "SInit",
        "SChk",      "SMake",     "LoadPic",   "SAsyncCtrl", "SSize",       "LoadPicAdd", "LoadPicAddA", "SMode",
        "SErase",    "SFillR",    "SCopy",     "SCopyR",     "SCopyRL",     "SPrintf",    "CellTSet",    "CellTReset",
        "CellI",     "SCashCtrl", "OvlCtrl",   "RedrawAll",  "ForceNoDraw", "PartsBuilt"}) {
    // Still -1 after the search means no row has the name; the assertion stops the test before -1
    // is used as a row number.
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
}

// The effect data commands come with the scene's.
TEST_F(SceneCommandsEndToEnd, EveryEffectDataRowIsBound) {
  for (const char* name :
       {"PalAlloc",  "PalLoad",    "PalFree",    "PalGet",      "PalSet",     "PalSetGroup", "LTblAlloc",  "LTblLoad",
        "LTblFree",  "LTblSet",    "LTblSet2",   "AxisMapCtrl", "PrmMapCtrl", "PDiv16Alloc", "PDiv16Free", "PDiv16Get",
        "PDiv16Set", "PDiv16Auto", "RstExAlloc", "RstExFree",   "RstExGet",   "RstExSet",    "RstExAuto"}) {
    // Null replaces the handler bound in SetUp, so the checks below rest on the BindSceneCommands
    // call that follows.
    ASSERT_TRUE(BindRunHandler(name, nullptr)) << name;  // the one row of that name
    BindSceneCommands();
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
}

}  // namespace
}  // namespace emaki::test
