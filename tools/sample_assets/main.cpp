// sample_assets: draws and synthesises the sample game's pictures and sounds,
// so the repository carries no binary data. The same run always writes the
// same bytes (the Vorbis stream has a fixed serial number).
//
//   sample_assets OUTDIR
#include <png.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "../tool_arguments.h"
#include "day_art.h"
#include "support/fbx_encoder.h"
#include "support/picture_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Rgba {
  uint8_t r, g, b, a = 255;
};

bool Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "sample_assets: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

// An 8-bit RGB or RGBA picture with the colour of each pixel from `pixel`.
Bytes Picture(uint32_t width, uint32_t height, bool alpha, const std::function<Rgba(int, int)>& pixel) {
  emaki::test::PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colourType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      const Rgba c = pixel(static_cast<int>(x), static_cast<int>(y));
      row.insert(row.end(), {c.r, c.g, c.b});
      if (alpha) row.push_back(c.a);
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::test::WritePng(layout);
}

// A packed (FBX) top-down BMP of 24 or 32 bits, each pixel from `pixel`.
Bytes PackedBmp(int width, int height, bool alpha, const std::function<Rgba(int, int)>& pixel) {
  emaki::test::BmpLayout layout;
  layout.width = width;
  layout.height = -height;  // top-down rows
  layout.bitsPerPixel = alpha ? 32 : 24;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      row.insert(row.end(), {c.b, c.g, c.r});
      if (alpha) row.push_back(c.a);
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::EncodeFbx(emaki::test::WriteBmp(layout), "BMP");
}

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

// The cursor sheet: two 32x32 cells on the cursor key green, a pointer
// arrow on the left and the page-wait mark (a downward triangle) on the
// right, white with a black edge.
bool InCursorShape(int x, int y) {
  if (x < 0 || y < 0 || x >= 64 || y >= 32) return false;
  if (x < 32) return x >= 2 && y >= 2 && x - 2 <= y - 2 && (y - 2) + (x - 2) / 2 <= 20;
  const int u = x - 32;
  return y >= 8 && y <= 22 && std::abs(2 * u - 31) <= (22 - y) * 2 + 1;
}

Bytes CursorSheet() {
  return PackedBmp(64, 32, true, [](int x, int y) -> Rgba {
    if (!InCursorShape(x, y)) return {0, 255, 0};
    const bool edge =
        !InCursorShape(x - 1, y) || !InCursorShape(x + 1, y) || !InCursorShape(x, y - 1) || !InCursorShape(x, y + 1);
    const uint8_t v = edge ? 0 : 255;
    return {v, v, v};
  });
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

constexpr int kRate = 44100;

void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// 16-bit mono PCM samples as a WAV file.
Bytes Wav(const Bytes& samples) {
  Bytes wav;
  wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
  PutLe(wav, static_cast<uint32_t>(36 + samples.size()), 4);
  wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(wav, 16, 4);         // fmt body size
  PutLe(wav, 1, 2);          // PCM
  PutLe(wav, 1, 2);          // channels
  PutLe(wav, kRate, 4);      // frames per second
  PutLe(wav, kRate * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);          // bytes per frame
  PutLe(wav, 16, 2);         // bits per sample
  wav.insert(wav.end(), {'d', 'a', 't', 'a'});
  PutLe(wav, static_cast<uint32_t>(samples.size()), 4);
  wav.insert(wav.end(), samples.begin(), samples.end());
  return wav;
}

// 0.12 s of a sine at `hz`, amplitude 8000, faded in and out over 5 ms,
// as a 16-bit mono PCM WAV.
Bytes Blip(double hz) {
  const int frames = kRate * 12 / 100;
  const int fade = kRate * 5 / 1000;
  Bytes samples;
  for (int i = 0; i < frames; ++i) {
    const double ramp = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - 1 - i) / fade});
    const double value = 8000.0 * ramp * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
    PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
  return Wav(samples);
}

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

void AppendPage(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// 4 s of a quiet C major chord in stereo, Vorbis quality 0.2. The game
// loops it from its end back to 1 s in, so the last 3 s hold whole cycles
// of every tone (C, E and G as 785, 989 and 1176 cycles in 3 s) and only
// the first 0.1 s, played once, fades in: the loop has no seam.
Bytes Chord() {
  constexpr int kFrames = kRate * 4;
  constexpr int kFade = kRate / 10;
  constexpr int kLoopFrames = kRate * 3;
  constexpr int kCycles[] = {785, 989, 1176};
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kRate, 0.2f) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x656D616B);

  Bytes out;
  ogg_packet id, comments, books;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &books);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &books);
  ogg_page page;
  // The audio starts on a page of its own.
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  int done = 0;
  bool ended = false;
  while (!ended) {
    const int count = std::min(1024, kFrames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, count);
      for (int i = 0; i < count; ++i) {
        const int n = done + i;
        const double ramp = std::min(1.0, static_cast<double>(n) / kFade);
        double value = 0;
        for (int cycles : kCycles) value += std::sin(2.0 * std::numbers::pi * cycles * (n % kLoopFrames) / kLoopFrames);
        buffer[0][i] = buffer[1][i] = static_cast<float>(0.1 * ramp * value);
      }
      vorbis_analysis_wrote(&dsp, count);
      done += count;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

constexpr char kUsage[] =
    "usage: sample_assets OUTDIR\n"
    "  draws and synthesises the sample game's pictures and sounds into OUTDIR, made when\n"
    "  missing (the build packs them with the sample's scripts)\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const fs::path dir(argv[1]);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "sample_assets: cannot make %s\n", dir.c_str());
    return 1;
  }
  const Bytes chord = Chord();
  if (chord.empty()) {
    std::fprintf(stderr, "sample_assets: the Vorbis encoder refused the settings\n");
    return 1;
  }
  bool ok = Save(dir / "title.png", Picture(800, 600, false, Title));
  ok = Save(dir / "room.png", Picture(800, 600, false, Room)) && ok;
  ok = Save(dir / "chara.png", Picture(240, 480, true, Chara)) && ok;
  ok = Save(dir / "ch01001.png", Picture(240, 480, true, CharaTurned)) && ok;
  ok = Save(dir / "msgwin.png", Picture(760, 170, true, Framed(760, 170, 4, {230, 230, 255}, {20, 30, 60, 192}))) && ok;
  ok = Save(dir / "plate.png", Picture(220, 44, true, Framed(220, 44, 2, {255, 255, 255}, {60, 40, 80, 224}))) && ok;
  ok = Save(dir / "cur.fbx", CursorSheet()) && ok;
  ok = Save(dir / "face01.fbx", FaceSheet()) && ok;
  ok = Save(dir / "mwbt.png", Picture(360, 120, true, WindowButtons)) && ok;
  ok = Save(dir / "mwbthit.png", Picture(316, 24, false, WindowButtonHits)) && ok;
  ok =
      Save(dir / "blpanel.png", Picture(760, 330, true, Framed(760, 330, 3, {230, 230, 255}, {15, 20, 45, 235}))) && ok;
  ok = Save(dir / "blparts.png", Picture(200, 420, false, BacklogParts)) && ok;
  ok = Save(dir / "menu.png", Picture(200, 120, false, MenuFrame(120))) && ok;
  ok = Save(dir / "menu4.png", Picture(200, 220, false, MenuFrame(220))) && ok;
  ok = Save(dir / "menuitem.png", Picture(320, 160, false, MenuItems)) && ok;
  ok = Save(dir / "SEok.wav", Blip(880)) && ok;
  ok = Save(dir / "SEcancel.wav", Blip(440)) && ok;
  ok = Save(dir / "SEcmove.wav", Blip(660)) && ok;
  ok = Save(dir / "01_00001.wav", Hum(330, 6)) && ok;
  ok = Save(dir / "01_00002.wav", Hum(360, 4)) && ok;
  ok = Save(dir / "bgm01.ogg", chord) && ok;
  ok = sample_assets::WriteDayArt(dir) && ok;
  return ok ? 0 : 1;
}
