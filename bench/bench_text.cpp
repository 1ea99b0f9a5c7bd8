// Characters drawn per second for one 40-character line of message text in
// IPA Gothic at 24 pixels, plain and with a one-pixel outline (the glyph at the
// eight offsets of the ring, then the text).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/surface/surface_table.h"
#include "platform/font.h"
#include "script/object_table.h"
#include "text/font_setup.h"
#include "text/font_tables.h"
#include "text/text_colours.h"
#include "text/text_line.h"

namespace {

using namespace emaki;

constexpr int kTextObject = 5;
constexpr int kTextSurface = 10;

// Only the IPA fonts, so the figure does not depend on the machine's fonts.
void SetUpFonts() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  static const auto dir = std::filesystem::temp_directory_path() / ("emaki_bench_fonts_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                    << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                                    << "<cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  platform::UseFontConfigFile((dir / "fonts.conf").string());
  FontSlotTable()[0].enabled = 1;
  StoreFontName(FontSlotTable()[0].preferred[0], "IPAGothic");
  FontSizeTable()[0] = {24, 12, {400}};
  FontIndexTable()[18] = {0, 0};
  SetupFonts();
  TextColourTables()[0][1] = 0xFFFFFFFF;
  TextColourTables()[0][2] = 0xFF000000;
  CreateSurfaceSlot(kTextSurface, 1024, 64, 0);
  (*AllocObject(kTextObject))[kSourceSurface] = kTextSurface;
}

// 40 characters: 30 full-width kana and kanji, 10 half-width.
std::string FortyCharacters() {
  std::string line;
  const char* kana[] = {"\x82\xa0", "\x82\xa2", "\x82\xa4", "\x8a\xbf", "\x8e\x9a", "\x82\xa9"};
  for (int i = 0; i < 30; ++i) line += kana[i % 6];
  line += "ABCDE12345";
  return line;
}

void DrawLine(benchmark::State& state, bool outlined) {
  SetUpFonts();
  const std::string line = FortyCharacters();
  TextWindow w;
  w.textObject = kTextObject;
  w.font = 18;
  w.pitch = 24;
  w.lineHeight = 24;
  w.colours = {1, -1, 2, -1, -1, 0, outlined ? 7 : 0};
  w.flags = outlined ? kTextFlagOutline : 0;
  for (auto _ : state) {
    w.penX = 4;
    w.penY = 20;
    w.lineChars = 0;
    DrawTextLine(w, line);
    benchmark::DoNotOptimize(SurfaceSlot(kTextSurface)->pixels);
  }
  state.SetItemsProcessed(state.iterations() * 40);
}

void BM_Line40(benchmark::State& state) { DrawLine(state, false); }
void BM_Line40Outlined(benchmark::State& state) { DrawLine(state, true); }

BENCHMARK(BM_Line40);
BENCHMARK(BM_Line40Outlined);

}  // namespace
