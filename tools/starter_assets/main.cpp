// starter_assets: draws and synthesises the starter game's pictures and
// sounds, so the repository carries no binary data. A maker who copies the
// starter replaces these files with the game's own under the same names.
// The same run always writes the same bytes (the Vorbis stream has a fixed
// serial number).
//
//   starter_assets OUTDIR
#include <png.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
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
#include "support/fbx_encoder.h"
#include "support/picture_fixtures.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r, g, b;
};

bool Save(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "starter_assets: cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

Bytes Png(uint32_t width, uint32_t height, const std::function<Rgb(int, int)>& pixel) {
  emaki::test::PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colourType = PNG_COLOR_TYPE_RGB;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      const Rgb c = pixel(static_cast<int>(x), static_cast<int>(y));
      row.insert(row.end(), {c.r, c.g, c.b});
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::test::WritePng(layout);
}

// A packed (FBX) top-down 24-bit BMP.
Bytes PackedBmp(int width, int height, const std::function<Rgb(int, int)>& pixel) {
  emaki::test::BmpLayout layout;
  layout.width = width;
  layout.height = -height;
  layout.bitsPerPixel = 24;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const Rgb c = pixel(x, y);
      row.insert(row.end(), {c.b, c.g, c.r});
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::EncodeFbx(emaki::test::WriteBmp(layout), "BMP");
}

uint8_t Mix(int a, int b, int t, int of) { return static_cast<uint8_t>(a + (b - a) * t / of); }

// The title: a night sky over a row of roofs, a lit window in each.
Rgb Title(int x, int y) {
  const int roof = 380 + ((x / 90) % 3) * 40 - ((x / 45) % 2) * 18;
  if (y >= roof) {
    const int wx = x % 90, wy = (y - roof) % 70;
    if (wx >= 30 && wx < 52 && wy >= 24 && wy < 46 && y < 560) return {240, 200, 110};
    return {24, 22, 34};
  }
  if ((x - 640) * (x - 640) + (y - 110) * (y - 110) <= 42 * 42) return {236, 232, 210};
  return {Mix(10, 40, y, 600), Mix(14, 50, y, 600), Mix(40, 96, y, 600)};
}

// The office: panelled wall, a window with rain, a desk.
Rgb Office(int x, int y) {
  if (x >= 500 && x < 720 && y >= 60 && y < 300) {
    if (x < 508 || x >= 712 || y < 68 || y >= 292 || (x >= 606 && x < 614)) return {70, 50, 36};
    const bool drop = ((x * 7 + y * 3) % 53) < 2;
    return drop ? Rgb{170, 180, 200} : Rgb{50, 64, 90};
  }
  if (y >= 400) return {92, 60, 40};
  return {Mix(120, 96, y, 400), Mix(92, 72, y, 400), static_cast<uint8_t>(60 + ((x / 60) % 2) * 8)};
}

// The street: wet cobbles under a lamp.
Rgb Street(int x, int y) {
  if (x >= 146 && x < 154 && y >= 120 && y < 430) return {40, 40, 46};
  if ((x - 150) * (x - 150) + (y - 110) * (y - 110) <= 18 * 18) return {255, 230, 150};
  if (y >= 430) return ((x / 40 + y / 20) % 2) ? Rgb{60, 62, 70} : Rgb{70, 72, 82};
  return {Mix(30, 60, y, 430), Mix(34, 60, y, 430), Mix(52, 80, y, 430)};
}

// The town map: water on the left, streets in a grid, three places (the
// bakery, the harbour, the library) as coloured blocks the map's items
// cover.
Rgb Map(int x, int y) {
  if (x < 120) return {60, 100, 150};
  const bool street = (x % 160) < 14 || (y % 150) < 14;
  if (street) return {200, 190, 160};
  return {150, 170, 120};
}

// A face sheet: two 96x96 cells, the face's colours and its mouth closed
// (cell 0) and open (cell 1).
std::function<Rgb(int, int)> FaceSheet(Rgb hair, Rgb coat) {
  return [=](int x, int y) -> Rgb {
    const int n = x / 96, cx = x % 96;
    if (cx < 2 || cx >= 94 || y < 2 || y >= 94) return {220, 220, 240};
    const int dx = cx - 48, dy = y - 50;
    if (y >= 82) return coat;
    if (dx * dx + dy * dy > 28 * 28) return dy < 0 && dx * dx + dy * dy <= 33 * 33 ? hair : Rgb{70, 80, 110};
    if (dy < -14) return hair;
    const int ex = std::abs(dx) - 10, ey = y - 46;
    if (ex * ex + ey * ey <= 9) return {30, 26, 26};
    const int m2 = dx * dx + (y - 62) * (y - 62);
    const bool mouth = n == 0 ? (std::abs(dx) <= 8 && y == 64) : m2 <= 20;
    return mouth ? Rgb{90, 30, 30} : Rgb{236, 198, 168};
  };
}

// The cursor sheet: a pointer arrow (0, 0) and the page-wait mark, a
// downward triangle (32, 0), white with a black edge, on the key green.
// The edges are hard: a mark drawn with soft edges would keep a fringe of
// the key colour, which only the exact green hides.
bool InCursorShape(int x, int y) {
  if (x < 0 || y < 0 || x >= 64 || y >= 32) return false;
  if (x < 32) return x >= 2 && y >= 2 && x - 2 <= y - 2 && (y - 2) + (x - 2) / 2 <= 20;
  const int u = x - 32;
  return y >= 8 && y <= 22 && std::abs(2 * u - 31) <= (22 - y) * 2 + 1;
}

Bytes CursorSheet() {
  return PackedBmp(64, 32, [](int x, int y) -> Rgb {
    if (!InCursorShape(x, y)) return {0, 255, 0};
    const bool edge =
        !InCursorShape(x - 1, y) || !InCursorShape(x + 1, y) || !InCursorShape(x, y - 1) || !InCursorShape(x, y + 1);
    return edge ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  });
}

// A 5 x 7 letter of the few the quit sheet spells, row by row, bit 4 the
// leftmost column.
const uint8_t* Letter(char c) {
  static const uint8_t kA[] = {14, 17, 17, 31, 17, 17, 17}, kE[] = {31, 16, 16, 30, 16, 16, 31},
                       kG[] = {14, 17, 16, 23, 17, 17, 15}, kH[] = {17, 17, 17, 31, 17, 17, 17},
                       kI[] = {14, 4, 4, 4, 4, 4, 14}, kM[] = {17, 27, 21, 21, 17, 17, 17},
                       kN[] = {17, 25, 21, 19, 17, 17, 17}, kO[] = {14, 17, 17, 17, 17, 17, 14},
                       kQ[] = {14, 17, 17, 17, 21, 18, 13}, kS[] = {15, 16, 16, 14, 1, 1, 30},
                       kT[] = {31, 4, 4, 4, 4, 4, 4}, kU[] = {17, 17, 17, 17, 17, 17, 14},
                       kY[] = {17, 17, 10, 4, 4, 4, 4}, kMark[] = {14, 17, 1, 2, 4, 0, 4};
  switch (c) {
    case 'A': return kA;
    case 'E': return kE;
    case 'G': return kG;
    case 'H': return kH;
    case 'I': return kI;
    case 'M': return kM;
    case 'N': return kN;
    case 'O': return kO;
    case 'Q': return kQ;
    case 'S': return kS;
    case 'T': return kT;
    case 'U': return kU;
    case 'Y': return kY;
    case '?': return kMark;
    default: return nullptr;
  }
}

// Whether (x, y) is ink of `text` written from (left, top) in letters of
// `scale` pixels a dot, a column of space between letters.
bool InWord(const char* text, int left, int top, int scale, int x, int y) {
  const int col = (x - left) / scale, row = (y - top) / scale;
  if (x < left || y < top || row >= 7) return false;
  const int at = col / 6, dot = col % 6;
  for (int i = 0; text[i] != '\0'; ++i) {
    if (i != at) continue;
    const uint8_t* rows = Letter(text[i]);
    return rows != nullptr && dot < 5 && ((rows[row] >> (4 - dot)) & 1);
  }
  return false;
}

// The quit question's sheet, 300 x 220, laid out as the guide's quit menu
// reads it: the frame with the question (0, 0, 300, 140), then "YES" and
// "NO" resting (y 140) and lit (y 180), 110 x 40 each; the rest is the key
// green.
Rgb QuitSheet(int x, int y) {
  if (y < 140) {
    if (x < 3 || x >= 297 || y < 3 || y >= 137) return {230, 230, 255};
    return InWord("QUIT THE GAME?", 24, 24, 3, x, y) ? Rgb{255, 255, 255} : Rgb{20, 30, 60};
  }
  if (x >= 220) return {0, 255, 0};
  const bool lit = y >= 180;
  const int top = lit ? 180 : 140;
  const bool ink = x < 110 ? InWord("YES", 29, top + 10, 3, x, y) : InWord("NO", 148, top + 10, 3, x, y);
  if (ink) return {255, 255, 255};
  return lit ? Rgb{200, 140, 50} : Rgb{60, 70, 130};
}

constexpr int kRate = 44100;

void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// 0.12 s of a sine at `hz`, faded in and out over 5 ms, as 16-bit mono WAV.
Bytes Blip(double hz) {
  const int frames = kRate * 12 / 100;
  const int fade = kRate * 5 / 1000;
  Bytes samples;
  for (int i = 0; i < frames; ++i) {
    const double ramp = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - 1 - i) / fade});
    const double value = 8000.0 * ramp * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
    PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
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

void AppendPage(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// 4 s of a quiet A minor chord in stereo, Vorbis quality 0.2, made to loop
// from its end back to 1 s in: the last 3 s hold whole cycles of each tone
// (A, C and E as 660, 785 and 989 cycles in 3 s) and only the first 0.1 s
// fades in. It is quiet in the file, so the game plays it at channel
// volume 100 and the volume steps stay even.
Bytes Chord() {
  constexpr int kFrames = kRate * 4;
  constexpr int kFade = kRate / 10;
  constexpr int kLoopFrames = kRate * 3;
  constexpr int kCycles[] = {660, 785, 989};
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
  ogg_stream_init(&stream, 0x73746172);

  Bytes out;
  ogg_packet id, comments, books;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &books);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &books);
  ogg_page page;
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
        buffer[0][i] = buffer[1][i] = static_cast<float>(0.06 * ramp * value);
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
    "usage: starter_assets OUTDIR\n"
    "  draws and synthesises the starter game's pictures and sounds into OUTDIR, made when\n"
    "  missing (the build packs them with the starter's scripts)\n";

}  // namespace

int main(int argc, char** argv) {
  if (const int status = tools::CheckFolderArgument(argc, argv, kUsage); status >= 0) return status;
  const fs::path dir(argv[1]);
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "starter_assets: cannot make %s\n", dir.c_str());
    return 1;
  }
  const Bytes chord = Chord();
  if (chord.empty()) {
    std::fprintf(stderr, "starter_assets: the Vorbis encoder refused the settings\n");
    return 1;
  }
  bool ok = Save(dir / "title.png", Png(800, 600, Title));
  ok = Save(dir / "office.png", Png(800, 600, Office)) && ok;
  ok = Save(dir / "street.png", Png(800, 600, Street)) && ok;
  ok = Save(dir / "map.png", Png(800, 600, Map)) && ok;
  ok = Save(dir / "quit.png", Png(300, 220, QuitSheet)) && ok;
  ok = Save(dir / "cur.fbx", CursorSheet()) && ok;
  ok = Save(dir / "face01.fbx", PackedBmp(192, 96, FaceSheet({150, 60, 40}, {90, 40, 60}))) && ok;
  ok = Save(dir / "face02.fbx", PackedBmp(192, 96, FaceSheet({60, 60, 66}, {50, 60, 50}))) && ok;
  ok = Save(dir / "SEok.wav", Blip(880)) && ok;
  ok = Save(dir / "SEcancel.wav", Blip(440)) && ok;
  ok = Save(dir / "SEcmove.wav", Blip(660)) && ok;
  ok = Save(dir / "bgm01.ogg", chord) && ok;
  return ok ? 0 : 1;
}
