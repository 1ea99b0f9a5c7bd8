/*
 * Pictures here are pure functions of a point, so an expected colour needs no session and no
 * image. RoomScene starts from Room and lays each part over the result so far through Over, which
 * leaves the arithmetic to Weigh. The ink counters instead read a running session's surfaces as
 * they stand, nearly all of them through Ink, so the caller must first run the session far enough.
 * The input helpers push events or keys and then run the session until it has taken them in.
 */
#include "sample_model.h"

#include <algorithm>
#include <cmath>

#include "input/input_codes.h"
#include "script/register_file.h"
#include "ui/popup_menus.h"

namespace emaki::test {

Rgb ToRgb(uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}
uint32_t RgbBits(uint32_t p) { return p & 0xFFFFFF; }
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb Title(int x, int y) {
  if ((x - 400) * (x - 400) + (y - 300) * (y - 300) <= 100 * 100) return {255, 255, 255};
  return {x * 255 / 799, y * 255 / 599, 160};
}
// The window is tested before the wall, which would otherwise cover it. Below y 420 the floor
// alternates in 40-pixel stripes: x 39 gives green 80, x 40 gives 100.
Rgb Room(int x, int y) {
  if (x >= 520 && x < 700 && y >= 80 && y < 260) {
    if (x < 528 || x >= 692 || y < 88 || y >= 252) return {90, 70, 50};
    return {150, 200, 240};
  }
  if (y < 420) return {180 + y * 40 / 420, 160 + y * 30 / 420, 130};
  return {110, 80 + ((x / 40) % 2) * 20, 50};
}
// Alpha 0 outside the shapes makes Over return the destination unchanged.
Rgba Chara(int x, int y) {
  if ((x - 120) * (x - 120) + (y - 80) * (y - 80) <= 60 * 60) return {{240, 200, 170}, 255};
  if (x >= 50 && x < 190 && y >= 140 && y < 480) return {{200, 60, 90}, 255};
  return {{0, 0, 0}, 0};
}
Rgba CharaTurned(int x, int y) {
  if ((x - 120) * (x - 120) + (y - 80) * (y - 80) <= 60 * 60) return {{240, 200, 170}, 255};
  // This small disc lies wholly inside the body's rectangle, so it must be tested first or the
  // body would hide it.
  if ((x - 120) * (x - 120) + (y - 160) * (y - 160) <= 14 * 14) return {{250, 230, 80}, 255};
  if (x >= 50 && x < 190 && y >= 140 && y < 480) return {{70, 110, 200}, 255};
  return {{0, 0, 0}, 0};
}
// Points outside the picture also get the border colour, so the caller has to clip to 760 x 170
// first, as RoomScene does.
Rgba MessageFrame(int x, int y) {
  if (x < 4 || x >= 756 || y < 4 || y >= 166) return {{230, 230, 255}, 255};
  return {{20, 30, 60}, 192};
}
Rgba Plate(int x, int y) {
  if (x < 2 || x >= 218 || y < 2 || y >= 42) return {{255, 255, 255}, 255};
  return {{60, 40, 80}, 224};
}

// The two weights Over passes, for a and 255 - a, add up to 128 for every alpha from 0 to 255.
// Each product is cut down separately: 20 over 130 at alpha 192 gives 15 + 32 = 47.
int Weigh(int c, int w) { return c * ((w + 1) / 2) / 128; }
Rgb Over(const Rgba& s, const Rgb& d) {
  return {Weigh(s.c.r, s.a) + Weigh(d.r, 255 - s.a), Weigh(s.c.g, s.a) + Weigh(d.g, 255 - s.a),
          Weigh(s.c.b, s.a) + Weigh(d.b, 255 - s.a)};
}

Rgb RoomScene(int x, int y, const SceneParts& parts) {
  Rgb p = Room(x, y);
  const int girlX = parts.girlX;
  if (parts.girl && x >= girlX && x < girlX + 240 && y >= 60 && y < 540) p = Over(parts.girl(x - girlX, y - 60), p);
  if (parts.window) {
    if (x >= 20 && x < 780 && y >= 420 && y < 590) p = Over(MessageFrame(x - 20, y - 420), p);
    // The plate comes after the frame because they share rows 420 to 435, where the plate blends
    // with the frame's result.
    if (x >= 40 && x < 260 && y >= 392 && y < 436) p = Over(Plate(x - 40, y - 392), p);
  }
  if (!parts.backlogButton) return p;
  // A 60 x 24 bar, its 2 x 2 corners clear, three white lines in its middle.
  const int bx = x - 700, by = y - 558;
  if (bx >= 0 && bx < 60 && by >= 0 && by < 24 && !((bx < 2 || bx >= 58) && (by < 2 || by >= 22))) {
    const bool line = bx >= 18 && bx < 42 && (by == 6 || by == 7 || by == 11 || by == 12 || by == 16 || by == 17);
    p = line ? Rgb{255, 255, 255} : Rgb{60, 80, 150};
  }
  return p;
}

std::vector<Rgb> BlurredRow(const std::vector<Rgb>& row, int k) {
  const int w = static_cast<int>(row.size());
  // For k = 1920 the logarithms' ratio is about 6.28, cut to 6 and halved to 3. The row must not
  // be empty, and k must lie strictly between 0 and 2048.
  const int lead =
      std::min(static_cast<int>(std::trunc(std::trunc(std::log(2.0 / 3.0) / std::log(k / 2048.0)) / 2.0)), w - 1);
  std::vector<Rgb> out(row.size());
  for (int lane = 0; lane < 3; ++lane) {
    auto at = [&](int x) {
      const Rgb& c = row[static_cast<size_t>(x)];
      return lane == 0 ? c.r : lane == 1 ? c.g : c.b;
    };
    // The running value is scaled by 2048, so a flat row stays exact: from 2048p the step gives kp
    // + (2048 - k)p = 2048p again.
    auto step = [k](int64_t a, int p) { return ((k * a) >> 11) + int64_t{2048 - k} * p; };
    // forward[i] and backward[i]: each pass's value for column i.
    std::vector<int64_t> forward(row.size()), backward(row.size());
    int64_t a = int64_t{at(0)} * 2048;
    // With 800 columns and a lead of 3, forward[0] is the value after column 3 and forward[799]
    // repeats column 799. Columns 1 and 2 never enter this pass.
    for (int j = lead; j < w + lead; ++j) forward[static_cast<size_t>(j - lead)] = a = step(a, at(std::min(j, w - 1)));
    a = int64_t{at(w - 1)} * 2048;
    for (int j = w - 1 - lead; j >= -lead; --j)
      backward[static_cast<size_t>(j + lead)] = a = step(a, at(std::max(j, 0)));
    for (size_t i = 0; i < row.size(); ++i) {
      // The shift by 12 takes off the 2048 scale and halves the sum in one go.
      const int v = static_cast<int>((forward[i] + backward[i]) >> 12);
      (lane == 0 ? out[i].r : lane == 1 ? out[i].g : out[i].b) = v;
    }
  }
  return out;
}

int Ink(const GameSession& game, int surface, int left, int top, int right, int bottom) {
  int count = 0;
  // Right and bottom are exclusive, and the whole pixel is compared, alpha included.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) count += game.SurfacePixel(surface, x, y) != kTextKey ? 1 : 0;
  return count;
}
int InkOf(const GameSession& game, uint32_t colour, int left, int top, int right, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      count += ((game.SurfacePixel(kTextSurface, x, y) ^ colour) & 0xFFFFFF) == 0 ? 1 : 0;
  return count;
}
int CellInk(const GameSession& game, int line, int cell) {
  return Ink(game, kTextSurface, cell * kCell, kLineTop[line], (cell + 1) * kCell, kLineTop[line] + kCell);
}
int TypedCells(const GameSession& game, int line) { return TypedCellsAt(game, kTextSurface, kLineTop[line]); }
int TypedCellsAt(const GameSession& game, int surface, int top) {
  int n = 0;
  while (n < 30 && Ink(game, surface, n * kCell, top, (n + 1) * kCell, top + kCell) > 0) ++n;
  return n;
}
bool EmptyFrom(const GameSession& game, int line, int cell) {
  return Ink(game, kTextSurface, cell * kCell, kLineTop[line], kTextWidth, kLineTop[line] + kCell) == 0;
}

const char kSampleFonts[] =
    "FontCtrl 0, 273, 0, 1\n"
    "FontCtrl 0, 274, 0, \"IPAゴシック\"\n"
    "FontCtrl 0, 289, 0, 24, 12, 400\n"
    "FontCtrl 0, 305, 18, 0, 0\n"
    "FontCtrl 0, 0\n";
const char kPlainScreen[] =
    "SMake 9, 800, 600, 0\n"
    "SFillR 9, 0, 0, 800, 600, 0xFF806040\n"
    "CMake 0, 9, 0, 0, 800, 600, 0, 0, 0, 0\n"
    "CShow 0, 1\n";

int32_t Step() { return GetRegister(kStepRegister); }
bool MenuOpen(int menu) { return (PopupMenuView(menu)->at(0) & kPopupOpenBit) != 0; }
bool PlayTheDayToTheEnd(GameSession& game) {
  game.PressKey(kKeyReturn);
  // Waiting for the register before each click keeps the click from landing in an earlier stage.
  if (!game.RunUntil([] { return GetRegister(610) == 4; }, 400)) return false;
  game.ClickMouse(400, 300);
  if (!game.RunUntil([] { return GetRegister(610) == 5; }, 400)) return false;
  game.ClickMouse(400, 300);
  return game.RunUntil([&] { return game.ended(); }, 400);
}

void PushMouse(platform::InputEventKind kind, int x, int y, int code) {
  platform::InputEvent event;
  event.kind = kind;
  event.code = code;
  event.x = x;
  event.y = y;
  platform::PushInputEvent(event);
}
void MoveMouse(int x, int y) { PushMouse(platform::InputEventKind::kMouseMotion, x, y); }
bool RightClick(GameSession& game, int x, int y, int after) {
  PushMouse(platform::InputEventKind::kMouseButtonDown, x, y, 1);
  // The ticks between press and release let the session run with the button down.
  const bool held = game.RunTicks(3);
  PushMouse(platform::InputEventKind::kMouseButtonUp, x, y, 1);
  // The ticks after the release run even if the loop ended during the hold, because held is tested
  // last.
  return game.RunTicks(after) && held;
}

}  // namespace emaki::test
