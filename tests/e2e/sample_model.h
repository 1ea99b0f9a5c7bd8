// The bundled sample as its end-to-end tests see it, computed here apart
// from the engine: the generator's pictures drawn again, the blend that
// lays one over another, the room scene they make and the ink typed on the
// text surfaces; with mouse input as the platform reports it, the lines a
// part game's start script takes from the sample's, and the sample's day
// played to its end.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "game_session.h"
#include "platform/input_events.h"

namespace emaki::test {

// A shown pixel's red, green and blue, and a picture's pixel with its alpha.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
struct Rgba {
  Rgb c;
  int a;
};
// The lanes of a 0xAARRGGBB pixel, and those lanes still packed, alpha cleared.
Rgb ToRgb(uint32_t p);
uint32_t RgbBits(uint32_t p);
std::ostream& operator<<(std::ostream& out, const Rgb& c);

// The pictures the sample's generator draws, written again: the title, the
// room, the girl and her second picture (which the motion program
// cross-fades to), the message window's frame and the name plate.
Rgb Title(int x, int y);
Rgb Room(int x, int y);
Rgba Chara(int x, int y);
Rgba CharaTurned(int x, int y);
Rgba MessageFrame(int x, int y);
Rgba Plate(int x, int y);

// Source over destination by the source's own alpha: each lane weighted by
// (w + 1) / 2 out of 128.
int Weigh(int c, int w);
Rgb Over(const Rgba& s, const Rgb& d);

// What stands over the room: the girl at (girlX, 60) unless `girl` is null,
// the message frame at (20, 420) and the name plate at (40, 392) with
// `window`, and the backlog button at (700, 558) with `backlogButton`.
struct SceneParts {
  Rgba (*girl)(int, int) = Chara;
  int girlX = 280;
  bool window = true;
  bool backlogButton = true;
};
// The room scene without text, point by point.
Rgb RoomScene(int x, int y, const SceneParts& parts = {});

// A whole screen row blurred along itself both ways at decay k (1/2048), as
// the save and load screen shows the page behind it: in each lane a
// running value a = ((k a) >> 11) + (2048 - k) p, started at 2048 times
// the row's end pixel, runs left to right and right to left; each pass
// keeps its value a lead of trunc(trunc(ln(2/3) / ln(k / 2048)) / 2)
// columns beyond the one it stands for (the row's end pixel again past the
// end), and the two are averaged: (forward + backward) >> 12.
std::vector<Rgb> BlurredRow(const std::vector<Rgb>& row, int k);
// The decay the save and load screen blurs with.
constexpr int kSaveScreenBlur = 1920;

// The message window's text and name surfaces and the key they erase to.
constexpr int kTextSurface = 10;
constexpr int kNameSurface = 11;
constexpr uint32_t kTextKey = 0xFF00FF00;
// Text is typed at twice its shown size: 48-pixel cells, the first line's
// pen at y 28, 72 between lines.
constexpr int kCell = 48;
constexpr int kLineTop[2] = {28, 100};
constexpr int kTextWidth = 1440;
constexpr int kTextHeight = 288;

// Pixels of a text surface's box that are not the key: ink.
int Ink(const GameSession& game, int surface, int left, int top, int right, int bottom);
// Pixels of a colour (red, green and blue) in the text surface's box.
int InkOf(const GameSession& game, uint32_t colour, int left, int top, int right, int bottom);
// Ink in one cell of a line of the text surface.
int CellInk(const GameSession& game, int line, int cell);
// How many leading cells of a line have ink: of the text surface's line, or
// of any surface's line of cells whose top is `top`.
int TypedCells(const GameSession& game, int line = 0);
int TypedCellsAt(const GameSession& game, int surface, int top);
// Whether a line of the text surface is empty from a cell on.
bool EmptyFrom(const GameSession& game, int line, int cell);

// Lines of a part game's start script: the fonts the sample's own start
// sets, and a plain screen of 0x806040 on object 0 from surface 9.
extern const char kSampleFonts[];
extern const char kPlainScreen[];

// The sample's step register, which its script moves on at each stage.
constexpr int kStepRegister = 50;
int32_t Step();
// Whether a popup menu stands open.
bool MenuOpen(int menu);
// From the second page's wait to the end: Return, then one day of the
// simulation (its step register 610 reaches 4 as the map's icons rise, a
// click picks a place and its event is told at 5, the next click ends the
// day), and the loop ending; false at the first of these that did not come.
bool PlayTheDayToTheEnd(GameSession& game);

// A mouse event pushed as the platform reports it; the mouse moved there.
void PushMouse(platform::InputEventKind kind, int x, int y, int code = 0);
void MoveMouse(int x, int y);
// The right button pressed at a point for three ticks and let go, then
// `after` ticks more; false when the loop ended.
bool RightClick(GameSession& game, int x, int y, int after = 1);

}  // namespace emaki::test
