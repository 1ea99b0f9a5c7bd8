// English quotes in the guide's Latin face: `"` and `'` typed by the
// guide's recipe for English text come out straight (each stroke the same
// columns from top to bottom), where the Japanese default face draws them
// as closing quotes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../text/ipa_fonts.h"
#include "guide_blocks.h"
#include "script/register_file.h"

namespace emaki::test {
namespace {

constexpr uint32_t kKey = 0xFF00FF00;

// The columns of each inked row of one doubled cell (24 x 72) of surface 10.
std::vector<std::set<int>> Rows(const GameSession& game, int cell, int top) {
  std::vector<std::set<int>> rows;
  for (int y = top; y < top + 72; ++y) {
    std::set<int> row;
    for (int x = 0; x < 24; ++x)
      if ((game.SurfacePixel(10, cell * 24 + x, y) | 0xFF000000) != kKey) row.insert(x);
    if (!row.empty()) rows.push_back(row);
  }
  return rows;
}

bool Straight(const std::vector<std::set<int>>& rows) {
  if (rows.size() < 4) return false;
  for (const std::set<int>& row : rows)
    if (row != rows[0]) return false;
  return true;
}

// Debian's IPA and DejaVu faces only, while it lives.
class IpaAndDejaVu {
 public:
  IpaAndDejaVu() {
    UseIpaFontsOnly();
    const std::string conf = dir_.path() + "/fonts.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
        << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "<cachedir>" << dir_.path() << "/cache</cachedir>\n</fontconfig>\n";
    out.close();
    loaded_ = platform::UseFontConfigFile(conf);
  }
  ~IpaAndDejaVu() { platform::UseFontConfigFile((IpaFontsFolder() / "fonts.conf").string()); }
  bool loaded() const { return loaded_; }

 private:
  TempGameDir dir_;
  bool loaded_ = false;
};

TEST(LatinQuotes, TheGuidesLatinFaceDrawsQuotesStraight) {
  const std::vector<std::string> blocks = Blocks("## Text in English and other Latin scripts");
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_NE(blocks[0].find("\"DejaVu Sans Mono\""), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"))
      << "scripts/setup installs fonts-dejavu-core";
  const IpaAndDejaVu faces;
  ASSERT_TRUE(faces.loaded());
  // Font 19 is the recipe's Latin face, 18 the guide's Japanese one.
  for (int font : {19, 18}) {
    SCOPED_TRACE(font);
    TempGameDir dir;
    auto game =
        Play(dir, blocks[0],
             "{30 \\m 1 " + std::to_string(font) + ";\\ms 1 " + std::to_string(font) + " 24 36 24 36;\\v 0 40;\"'}\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
    ASSERT_TRUE(game->RunTicks(2));
    const bool latin = font == 19;
    for (int cell : {0, 1}) {
      const std::vector<std::set<int>> rows = Rows(*game, cell, 80);
      EXPECT_GE(rows.size(), 4u) << "quote " << cell << " is drawn";
      EXPECT_EQ(Straight(rows), latin) << (cell == 0 ? "the double quote" : "the single quote");
    }
  }
}

}  // namespace
}  // namespace emaki::test
