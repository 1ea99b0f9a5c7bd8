// A machine without a Japanese face: each character no face has is drawn
// as the outline of its cell (two cells for a full-width one), and the
// player is told once, in a box, what to install.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ipa_fonts.h"
#include "platform/font.h"
#include "platform/message_box.h"

namespace emaki::test {
namespace {

// Only Debian's DejaVu faces; the IPA-only view the other tests use comes
// back at the end.
class DejaVuOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    UseIpaFontsOnly();
    const std::filesystem::path conf = IpaFontsFolder() / "dejavu.conf";
    std::ofstream out(conf);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        << "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "<cachedir>" << (IpaFontsFolder() / "dejavu_cache").string() << "</cachedir>\n</fontconfig>\n";
    out.close();
    ASSERT_TRUE(platform::UseFontConfigFile(conf.string()));
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& box) {
      boxes.push_back(box.text);
      return platform::kButtonOk;
    });
  }
  void TearDown() override {
    platform::SetMessageBoxResponder({});
    EXPECT_TRUE(platform::UseFontConfigFile((IpaFontsFolder() / "fonts.conf").string()));
  }
  std::vector<std::string> boxes;
};

constexpr int kW = 64, kH = 32;
constexpr uint32_t kInk = 0xFFFFFF;

// The expected outline: cell (x, y, w, h) less one pixel on each side.
bool OnOutline(int px, int py, int x, int y, int w, int h) {
  const int l = x + 1, t = y + 1, r = x + w - 2, b = y + h - 2;
  if (px < l || px > r || py < t || py > b) return false;
  return px == l || px == r || py == t || py == b;
}

TEST_F(DejaVuOnly, ACharacterNoFaceHasIsTheOutlineOfItsCellAndTheBoxSaysSoOnce) {
  platform::FontRequest request;
  request.height = 24;
  request.width = 12;
  request.faceName = kIpaGothicName;
  std::unique_ptr<platform::Font> font = platform::Font::Create(request);
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->Metrics().cellHeight, 24);
  ASSERT_EQ(font->Metrics().averageCharWidth, 12);
  const struct {
    const char* why;
    char32_t ch;
    int cellWidth;
  } cases[] = {
      {"hiragana a", U'\u3042', 24},
      {"kanji", U'\u65e5', 24},
      {"full-width bracket", U'\u300c', 24},
      {"half-width katakana", U'\uff71', 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint32_t> pixels(kW * kH, 0);
    const platform::PixelTarget target{reinterpret_cast<uint8_t*>(pixels.data()), kW, kH, kW * 4};
    EXPECT_EQ(font->DrawChar(target, 5, 3, c.ch, 0xFFFFFFFF, nullptr), c.cellWidth);
    EXPECT_EQ(font->Advance(c.ch), c.cellWidth);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) wrong += pixels[y * kW + x] != (OnOutline(x, y, 5, 3, c.cellWidth, 24) ? kInk : 0);
    EXPECT_EQ(wrong, 0);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("has no glyph for"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("(U+3042) and draws it as an empty box"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("install fonts-ipafont-gothic"), std::string::npos) << boxes[0];

  // Another size of the same face, and a Latin letter the face has: no
  // second box, and the letter is its own glyph, not an outline.
  request.height = 20;
  request.width = 10;
  std::unique_ptr<platform::Font> smaller = platform::Font::Create(request);
  ASSERT_NE(smaller, nullptr);
  std::vector<uint32_t> pixels(kW * kH, 0);
  const platform::PixelTarget target{reinterpret_cast<uint8_t*>(pixels.data()), kW, kH, kW * 4};
  smaller->DrawChar(target, 0, 0, U'\u3044', 0xFFFFFFFF, nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  std::fill(pixels.begin(), pixels.end(), 0);
  font->DrawChar(target, 5, 3, U'I', 0xFFFFFFFF, nullptr);
  int outline = 0, ink = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      ink += pixels[y * kW + x] == kInk;
      outline += pixels[y * kW + x] == kInk && OnOutline(x, y, 5, 3, 12, 24);
    }
  EXPECT_GT(ink, 0);
  EXPECT_LT(outline, ink) << "the letter's own strokes";
}

}  // namespace
}  // namespace emaki::test
