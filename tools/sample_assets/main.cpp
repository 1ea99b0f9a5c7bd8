// sample_assets: draws and synthesises the sample game's pictures and sounds,
// so the repository carries no binary data. The same run always writes the
// same bytes (the Vorbis stream has a fixed serial number).
//
//   sample_assets OUTDIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>

#include "../asset_writers/asset_writers.h"
#include "../tool_arguments.h"
#include "day_art.h"

namespace {

namespace fs = std::filesystem;
using asset_writers::Blip;
using asset_writers::Bytes;
using asset_writers::kRate;
using asset_writers::PackedBmp;
using asset_writers::Png;
using asset_writers::PutLe;
using asset_writers::Rgba;
using asset_writers::Wav;

bool Save(const fs::path& path, const Bytes& bytes) { return asset_writers::Save(path, bytes, "sample_assets"); }

Rgba Title(int x, int y) {
  if ((x - 400) * (x - 400) + (y - 300) * (y - 300) <= 100 * 100) return {255, 255, 255};
  return {static_cast<uint8_t>(x * 255 / 799), static_cast<uint8_t>(y * 255 / 599), 160};
}

Rgba Room(int x, int y) {
  if (x >= 520 && x < 700 && y >= 80 && y < 260) {
    if (x < 528 || x >= 692 || y < 88 || y >= 252) return {90, 70, 50};
    return {150, 200, 240};
  }
  if (y < 420) return {static_cast<uint8_t>(180 + y * 40 / 420), static_cast<uint8_t>(160 + y * 30 / 420), 130};
  return {110, static_cast<uint8_t>(80 + ((x / 40) % 2) * 20), 50};
}

Rgba Chara(int x, int y) {
  if ((x - 120) * (x - 120) + (y - 80) * (y - 80) <= 60 * 60) return {240, 200, 170};
  if (x >= 50 && x < 190 && y >= 140 && y < 480) return {200, 60, 90};
  return {0, 0, 0, 0};
}

// Her second picture: turned to the window, a ribbon on a blue dress.
Rgba CharaTurned(int x, int y) {
  if ((x - 120) * (x - 120) + (y - 80) * (y - 80) <= 60 * 60) return {240, 200, 170};
  if ((x - 120) * (x - 120) + (y - 160) * (y - 160) <= 14 * 14) return {250, 230, 80};
  if (x >= 50 && x < 190 && y >= 140 && y < 480) return {70, 110, 200};
  return {0, 0, 0, 0};
}

// A window picture: an opaque border of `border` pixels around a see-through inside.
std::function<Rgba(int, int)> Framed(int width, int height, int border, Rgba edge, Rgba inside) {
  return [=](int x, int y) {
    return x < border || x >= width - border || y < border || y >= height - border ? edge : inside;
  };
}

// The menus' frames: opaque, a light border round a dark blue inside.
std::function<Rgba(int, int)> MenuFrame(int height) { return Framed(200, height, 3, {230, 230, 255}, {30, 40, 90}); }

// The menus' item sheet, 160x40 cells: normal looks on the left, lit on the
// right. Rows 0 and 1 are plain bars the title's labels are typed over; row
// 2 holds a ring (yes) and row 3 a cross (no), white on the bar.
Rgba MenuItems(int x, int y) {
  const bool lit = x >= 160;
  const int cx = x % 160 - 80, cy = y % 40 - 20, row = y / 40;
  const Rgba bar = lit ? Rgba{200, 140, 50} : Rgba{60, 70, 130};
  const int r2 = cx * cx + cy * cy;
  if (row == 2 && r2 >= 10 * 10 && r2 <= 14 * 14) return {255, 255, 255};
  if (row == 3 && std::abs(cx) <= 13 && std::abs(std::abs(cx) - std::abs(cy)) <= 2) return {255, 255, 255};
  return bar;
}

// The message window's button sheet: a row of 60x24 cells per button (0
// backlog, 1 load, 2 save, 3 skip, 4 auto), off (0), off and pointed at
// (1), normal (2), pointed at (3), on (4) and on and pointed at (5). Each
// shows its sign in white on a rounded bar: the backlog three lines of
// text, load an arrow up, save an arrow down, skip two triangles, auto one.
bool ButtonSign(int button, int x, int y) {
  const int dx = x - 30, dy = y - 12;
  switch (button) {
    case 0: return x >= 18 && x < 42 && (y == 6 || y == 7 || y == 11 || y == 12 || y == 16 || y == 17);
    case 1: return (std::abs(dx) <= 1 && dy >= -3 && dy <= 7) || (dy >= -7 && dy <= -2 && std::abs(dx) <= dy + 7);
    case 2: return (std::abs(dx) <= 1 && dy >= -7 && dy <= 3) || (dy >= 2 && dy <= 7 && std::abs(dx) <= 7 - dy);
    case 3: {
      const int ex = dx < 0 ? dx + 6 : dx - 3;
      return dx >= -9 && dx < 9 && ex >= -3 && ex <= 3 && std::abs(dy) <= 3 - ex;
    }
    default: return dx >= -4 && dx <= 4 && std::abs(dy) <= (4 - dx) * 3 / 4;
  }
}

Rgba WindowButtons(int x, int y) {
  const int cell = x / 60, cx = x % 60, button = y / 24, cy = y % 24;
  const bool corner = (cx < 2 || cx >= 58) && (cy < 2 || cy >= 22);
  if (corner) return {0, 0, 0, 0};
  const bool lit = cell % 2 == 1 && cell > 1;
  const Rgba bar = cell < 2    ? Rgba{70, 70, 80}
                   : lit       ? Rgba{210, 150, 60}
                   : cell == 2 ? Rgba{60, 80, 150}
                               : Rgba{60, 140, 90};
  return ButtonSign(button, cx, cy) ? Rgba{255, 255, 255} : bar;
}

// The buttons' hit map, 316x24 from x 444: button k's 60 pixels from
// 256 - 64 k have (pixel >> 2) = k + 1; the gaps name none.
Rgba WindowButtonHits(int x, int) {
  const int k = (316 - x) / 64, from = 256 - 64 * k;
  if (k < 0 || k > 4 || x < from || x >= from + 60) return {0, 0, 0};
  return {0, 0, static_cast<uint8_t>((k + 1) * 4)};
}

// The backlog's parts sheet: the scroll thumb (20x320 at the top left),
// then 24x24 state cells s = 0 to 4 at (30 s, row): the close button's cross
// in row 330, the up and down arrows in rows 360 and 390.
Rgba BacklogParts(int x, int y) {
  if (x < 20 && y < 320) return {200, 200, 230};
  if (y < 330 || x % 30 >= 24 || x / 30 > 4) return {0, 0, 0};
  const int row = (y - 330) / 30, cy = (y - 330) % 30, cx = x % 30, state = x / 30;
  if (row > 2 || cy >= 24) return {0, 0, 0};
  const bool lit = state == 2 || state == 4;
  const Rgba bar = state == 0 ? Rgba{80, 80, 80} : lit ? Rgba{220, 160, 70} : Rgba{70, 90, 160};
  const int dx = cx - 12, dy = cy - 12;
  bool mark = false;
  if (row == 0) mark = std::abs(dx) <= 7 && std::abs(std::abs(dx) - std::abs(dy)) <= 1;
  if (row == 1) mark = dy >= -5 && dy <= 5 && std::abs(dx) <= (dy + 5);
  if (row == 2) mark = dy >= -5 && dy <= 5 && std::abs(dx) <= (5 - dy);
  return mark ? Rgba{255, 255, 255} : bar;
}

// Her faces, 96x96 cells side by side (face01.fbx): a framed portrait,
// smiling (0) and surprised, her mouth open (1).
Rgba Face(int x, int y) {
  const int n = x / 96, cx = x % 96;
  if (cx < 2 || cx >= 94 || y < 2 || y >= 94) return {230, 230, 255};
  const int dx = cx - 48, dy = y - 52;
  if (dx * dx + dy * dy > 30 * 30)
    return dy < 0 && dx * dx + dy * dy <= 34 * 34 ? Rgba{90, 50, 40} : Rgba{120, 90, 140};
  if (dy < -12) return {90, 50, 40};
  const int ex = std::abs(dx) - 10, ey = y - 50;
  if (ex * ex + ey * ey <= 9) return {40, 30, 30};
  const int m2 = dx * dx + (y - 62) * (y - 62), o2 = dx * dx + (y - 68) * (y - 68);
  const bool mouth = n == 0 ? m2 >= 64 && m2 <= 100 && y > 64 : o2 <= 16;
  return mouth ? Rgba{40, 30, 30} : Rgba{240, 200, 170};
}

Bytes FaceSheet() { return PackedBmp(192, 96, false, Face); }

// A spoken line's stand-in: `syllables` hums of 0.18 s each, a voice-like
// pitch (from `hz`, falling a little in each) with two overtones, rising
// and falling in loudness, as a 16-bit mono PCM WAV.
Bytes Hum(double hz, int syllables) {
  const int each = kRate * 18 / 100;
  Bytes samples;
  double phase = 0;
  for (int i = 0; i < each * syllables; ++i) {
    const int syllable = i / each;
    const double t = static_cast<double>(i % each) / each;
    const double pitch = hz * (1.0 + 0.08 * ((syllable * 5) % 3)) * (1.0 - 0.1 * t);
    phase += 2.0 * std::numbers::pi * pitch / kRate;
    const double shape = std::sin(std::numbers::pi * t);
    const double value = 6000.0 * shape * (std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase));
    PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
  return Wav(samples);
}

// 4 s of a quiet C major chord in stereo, Vorbis quality 0.2. The game
// loops it from its end back to 1 s in, so the last 3 s hold whole cycles
// of every tone (C, E and G as 785, 989 and 1176 cycles in 3 s).
Bytes Chord() {
  static constexpr int kCycles[] = {785, 989, 1176};
  return asset_writers::Chord(
      {.cyclesPerLoop = kCycles, .frames = kRate * 4, .loopStart = kRate, .level = 0.1, .serial = 0x656D616B});
}

constexpr char kUsage[] =
    "usage: sample_assets OUTDIR\n"
    "  draws and synthesises the sample game's pictures and sounds into OUTDIR, made when\n"
    "  missing (the build packs them with the sample's scripts)\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const fs::path dir(argv[1]);
  if (!asset_writers::MakeFolder(dir, "sample_assets")) return 1;
  const Bytes chord = Chord();
  if (chord.empty()) {
    std::fprintf(stderr, "sample_assets: the Vorbis encoder refused the settings\n");
    return 1;
  }
  bool ok = Save(dir / "title.png", Png(800, 600, false, Title));
  ok = Save(dir / "room.png", Png(800, 600, false, Room)) && ok;
  ok = Save(dir / "chara.png", Png(240, 480, true, Chara)) && ok;
  ok = Save(dir / "ch01001.png", Png(240, 480, true, CharaTurned)) && ok;
  ok = Save(dir / "msgwin.png", Png(760, 170, true, Framed(760, 170, 4, {230, 230, 255}, {20, 30, 60, 192}))) && ok;
  ok = Save(dir / "plate.png", Png(220, 44, true, Framed(220, 44, 2, {255, 255, 255}, {60, 40, 80, 224}))) && ok;
  ok = Save(dir / "cur.fbx", asset_writers::CursorSheet(true)) && ok;
  ok = Save(dir / "face01.fbx", FaceSheet()) && ok;
  ok = Save(dir / "mwbt.png", Png(360, 120, true, WindowButtons)) && ok;
  ok = Save(dir / "mwbthit.png", Png(316, 24, false, WindowButtonHits)) && ok;
  ok = Save(dir / "blpanel.png", Png(760, 330, true, Framed(760, 330, 3, {230, 230, 255}, {15, 20, 45, 235}))) && ok;
  ok = Save(dir / "blparts.png", Png(200, 420, false, BacklogParts)) && ok;
  ok = Save(dir / "menu.png", Png(200, 120, false, MenuFrame(120))) && ok;
  ok = Save(dir / "menu4.png", Png(200, 220, false, MenuFrame(220))) && ok;
  ok = Save(dir / "menuitem.png", Png(320, 160, false, MenuItems)) && ok;
  ok = Save(dir / "SEok.wav", Blip(880)) && ok;
  ok = Save(dir / "SEcancel.wav", Blip(440)) && ok;
  ok = Save(dir / "SEcmove.wav", Blip(660)) && ok;
  ok = Save(dir / "01_00001.wav", Hum(330, 6)) && ok;
  ok = Save(dir / "01_00002.wav", Hum(360, 4)) && ok;
  ok = Save(dir / "bgm01.ogg", chord) && ok;
  ok = sample_assets::WriteDayArt(dir) && ok;
  return ok ? 0 : 1;
}
