// starter_assets: draws and synthesises the starter game's pictures and
// sounds, so the repository carries no binary data. A maker who copies the
// starter replaces these files with the game's own under the same names.
// The same run always writes the same bytes (the Vorbis stream has a fixed
// serial number).
//
//   starter_assets OUTDIR [en|ja]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string_view>
#include <vector>

#include "../asset_writers/asset_writers.h"
#include "../tool_arguments.h"
#include "platform/font.h"

namespace {

namespace fs = std::filesystem;
using asset_writers::Bytes;
using asset_writers::kRate;
using asset_writers::PutLe;
using asset_writers::Rgba;

bool Save(const fs::path& path, const Bytes& bytes) { return asset_writers::Save(path, bytes, "starter_assets"); }
// The starter's pictures are all opaque.
Bytes Png(uint32_t width, uint32_t height, const std::function<Rgba(int, int)>& pixel) {
  return asset_writers::Png(width, height, false, pixel);
}
Bytes PackedBmp(int width, int height, const std::function<Rgba(int, int)>& pixel) {
  return asset_writers::PackedBmp(width, height, false, pixel);
}

uint8_t Mix(int a, int b, int t, int of) { return static_cast<uint8_t>(a + (b - a) * t / of); }

// The title: a night sky over a row of roofs, a lit window in each.
Rgba Title(int x, int y) {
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
Rgba Office(int x, int y) {
  if (x >= 500 && x < 720 && y >= 60 && y < 300) {
    if (x < 508 || x >= 712 || y < 68 || y >= 292 || (x >= 606 && x < 614)) return {70, 50, 36};
    const bool drop = ((x * 7 + y * 3) % 53) < 2;
    return drop ? Rgba{170, 180, 200} : Rgba{50, 64, 90};
  }
  if (y >= 400) return {92, 60, 40};
  return {Mix(120, 96, y, 400), Mix(92, 72, y, 400), static_cast<uint8_t>(60 + ((x / 60) % 2) * 8)};
}

// The street: wet cobbles under a lamp.
Rgba Street(int x, int y) {
  if (x >= 146 && x < 154 && y >= 120 && y < 430) return {40, 40, 46};
  if ((x - 150) * (x - 150) + (y - 110) * (y - 110) <= 18 * 18) return {255, 230, 150};
  if (y >= 430) return ((x / 40 + y / 20) % 2) ? Rgba{60, 62, 70} : Rgba{70, 72, 82};
  return {Mix(30, 60, y, 430), Mix(34, 60, y, 430), Mix(52, 80, y, 430)};
}

// The town map: water on the left, streets in a grid, three places (the
// bakery, the harbour, the library) as coloured blocks the map's items
// cover.
Rgba Map(int x, int y) {
  if (x < 120) return {60, 100, 150};
  const bool street = (x % 160) < 14 || (y % 150) < 14;
  if (street) return {200, 190, 160};
  return {150, 170, 120};
}

// A face sheet: two 96x96 cells, the face's colours and its mouth closed
// (cell 0) and open (cell 1).
std::function<Rgba(int, int)> FaceSheet(Rgba hair, Rgba coat) {
  return [=](int x, int y) -> Rgba {
    const int n = x / 96, cx = x % 96;
    if (cx < 2 || cx >= 94 || y < 2 || y >= 94) return {220, 220, 240};
    const int dx = cx - 48, dy = y - 50;
    if (y >= 82) return coat;
    if (dx * dx + dy * dy > 28 * 28) return dy < 0 && dx * dx + dy * dy <= 33 * 33 ? hair : Rgba{70, 80, 110};
    if (dy < -14) return hair;
    const int ex = std::abs(dx) - 10, ey = y - 46;
    if (ex * ex + ey * ey <= 9) return {30, 26, 26};
    const int m2 = dx * dx + (y - 62) * (y - 62);
    const bool mouth = n == 0 ? (std::abs(dx) <= 8 && y == 64) : m2 <= 20;
    return mouth ? Rgba{90, 30, 30} : Rgba{236, 198, 168};
  };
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
Rgba QuitSheet(int x, int y) {
  if (y < 140) {
    if (x < 3 || x >= 297 || y < 3 || y >= 137) return {230, 230, 255};
    return InWord("QUIT THE GAME?", 24, 24, 3, x, y) ? Rgba{255, 255, 255} : Rgba{20, 30, 60};
  }
  if (x >= 220) return {0, 255, 0};
  const bool lit = y >= 180;
  const int top = lit ? 180 : 140;
  const bool ink = x < 110 ? InWord("YES", 29, top + 10, 3, x, y) : InWord("NO", 148, top + 10, 3, x, y);
  if (ink) return {255, 255, 255};
  return lit ? Rgba{200, 140, 50} : Rgba{60, 70, 130};
}

// The Japanese quit sheet: the same layout, its words typed with the
// engine's own font code in IPA Gothic, the face the game's text uses.
class JapaneseSheet {
 public:
  JapaneseSheet() : ink_(300 * 220, 0) {
    emaki::platform::FontRequest request;
    request.height = 24;
    request.faceName = "IPAGothic";
    font_ = emaki::platform::Font::Create(request);
    if (!font_) return;
    Type(U"ゲームを終了しますか？", 18, 56);
    for (int top : {140, 180}) {
      Type(U"はい", 31, top + 8);
      Type(U"いいえ", 129, top + 8);
    }
  }
  bool ok() const { return font_ != nullptr; }
  Rgba operator()(int x, int y) const {
    const bool ink = (ink_[static_cast<size_t>(y * 300 + x)] & 0xFFFFFF) != 0;
    if (y < 140) {
      if (x < 3 || x >= 297 || y < 3 || y >= 137) return {230, 230, 255};
      return ink ? Rgba{255, 255, 255} : Rgba{20, 30, 60};
    }
    if (x >= 220) return {0, 255, 0};
    if (ink) return {255, 255, 255};
    return y >= 180 ? Rgba{200, 140, 50} : Rgba{60, 70, 130};
  }

 private:
  void Type(std::u32string_view text, int x, int y) {
    const emaki::platform::PixelTarget target{reinterpret_cast<uint8_t*>(ink_.data()), 300, 220, 300 * 4};
    for (const char32_t c : text) x += font_->DrawChar(target, x, y, c, 0xFFFFFF, nullptr);
  }
  std::vector<uint32_t> ink_;
  std::unique_ptr<emaki::platform::Font> font_;
};

// Mara's first voice line (character 1, line 1: Sound/01_00001.wav): 0.8 s
// of a voiced vowel, a rising pitch whose harmonics are weighted round two
// formants, so it is heard as speech-like and not as one of the beeps.
Bytes VoiceLine() {
  const int frames = kRate * 8 / 10;
  Bytes samples;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double pitch = 210.0 + 40.0 * t;
    const double phase = 2.0 * std::numbers::pi * (210.0 * t + 20.0 * t * t);
    double value = 0;
    for (int h = 1; h <= 12; ++h) {
      const double f = pitch * h;
      const double weight =
          std::exp(-std::pow((f - 800.0) / 300.0, 2)) + 0.6 * std::exp(-std::pow((f - 1250.0) / 300.0, 2));
      value += (weight + 0.05) * std::sin(phase * h);
    }
    const double envelope = std::min({1.0, t / 0.04, (0.8 - t) / 0.1});
    PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(5000.0 * envelope * value))), 2);
  }
  return asset_writers::Wav(samples);
}

// 4 s of a quiet A minor chord in stereo, Vorbis quality 0.2, made to loop
// from its end back to 1 s in: the last 3 s hold whole cycles of each tone
// (A, C and E as 660, 785 and 989 cycles in 3 s). It is quiet in the file,
// so the game plays it at channel volume 100 and the volume steps stay even.
Bytes Chord() {
  static constexpr int kCycles[] = {660, 785, 989};
  return asset_writers::Chord(
      {.cyclesPerLoop = kCycles, .frames = kRate * 4, .loopStart = kRate, .level = 0.06, .serial = 0x73746172});
}

constexpr char kUsage[] =
    "usage: starter_assets OUTDIR [en|ja]\n"
    "  draws and synthesises the starter game's pictures and sounds into OUTDIR, made when\n"
    "  missing (the build packs them with the starter's scripts); ja writes the Japanese\n"
    "  starter's quit sheet\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view language = argc == 3 ? argv[2] : "en";
  if (language != "en" && language != "ja") return tools::UsageError(kUsage);
  if (const int status = tools::CheckFolderArgument(std::min(argc, 2), argv, kUsage); status >= 0) return status;
  const fs::path dir(argv[1]);
  if (!asset_writers::MakeFolder(dir, "starter_assets")) return 1;
  const Bytes chord = Chord();
  if (chord.empty()) {
    std::fprintf(stderr, "starter_assets: the Vorbis encoder refused the settings\n");
    return 1;
  }
  bool ok = Save(dir / "title.png", Png(800, 600, Title));
  ok = Save(dir / "office.png", Png(800, 600, Office)) && ok;
  ok = Save(dir / "street.png", Png(800, 600, Street)) && ok;
  ok = Save(dir / "map.png", Png(800, 600, Map)) && ok;
  if (language == "ja") {
    const JapaneseSheet sheet;
    if (!sheet.ok()) {
      std::fprintf(stderr, "starter_assets: no IPA Gothic font for the Japanese quit sheet (install fonts-ipafont)\n");
      return 1;
    }
    ok = Save(dir / "quit.png", Png(300, 220, [&sheet](int x, int y) { return sheet(x, y); })) && ok;
  } else {
    ok = Save(dir / "quit.png", Png(300, 220, QuitSheet)) && ok;
  }
  // With its alpha written opaque: the mark's key is the opaque green, which a
  // sheet without alpha never matches, so its green would show round the mark.
  ok = Save(dir / "cur.fbx", asset_writers::CursorSheet(true)) && ok;
  ok = Save(dir / "face01.fbx", PackedBmp(192, 96, FaceSheet({150, 60, 40}, {90, 40, 60}))) && ok;
  ok = Save(dir / "face02.fbx", PackedBmp(192, 96, FaceSheet({60, 60, 66}, {50, 60, 50}))) && ok;
  ok = Save(dir / "SEok.wav", asset_writers::Blip(880)) && ok;
  ok = Save(dir / "SEcancel.wav", asset_writers::Blip(440)) && ok;
  ok = Save(dir / "SEcmove.wav", asset_writers::Blip(660)) && ok;
  ok = Save(dir / "bgm01.ogg", chord) && ok;
  ok = Save(dir / "01_00001.wav", VoiceLine()) && ok;
  return ok ? 0 : 1;
}
