#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/cp932_table.h"
#include "platform/log.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"

namespace emaki::platform {
namespace {

// GDI keeps face names in 32 bytes with their zero.
constexpr size_t kFaceNameBytes = 31;
// GDI's synthetic bold starts at semi-bold; IPA faces have no bold of their own.
constexpr int32_t kEmboldenWeight = 600;
// The cell height GDI picks for a height of 0.
constexpr int32_t kDefaultCellHeight = 16;
// Shear of the synthetic italic, as FreeType's own oblique (about 12 degrees).
constexpr FT_Fixed kItalicShear = 0x0366A;

struct FaceKey {
  std::string file;
  int index;
  auto operator<=>(const FaceKey&) const = default;
};

struct FontSystem {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  std::map<FaceKey, FT_Face> faces;
  std::map<std::string, FaceKey> matches;
  std::map<FaceKey, std::vector<std::string>> familyNames;  // Shift-JIS
  // What `config` offers, asked of it once: its Japanese fixed-pitch
  // families and the face it gives for no name. Fontconfig answers these
  // from the same fonts for as long as the configuration stands.
  std::optional<std::vector<FontFaceInfo>> faceList;
  std::optional<std::string> standIn;
  // The system configuration being read on a thread of its own, with its
  // two answers, so that the first text finds them made: the thread writes
  // only `loaded`, read here after the join.
  struct Loaded {
    FcConfig* config = nullptr;
    std::vector<FontFaceInfo> faceList;
    std::string standIn;
  };
  std::thread loader;
  Loaded loaded;
  std::set<FT_Face> toldMissing;  // faces named for a character they lack

  FontSystem() { FT_Init_FreeType(&library); }
  // What the loading thread read, once it is done.
  Loaded TakeLoaded() {
    if (!loader.joinable()) return {};
    loader.join();
    return std::exchange(loaded, Loaded{});
  }
  // The loading thread's configuration becomes the one in use, with its
  // answers.
  void Adopt(Loaded done) {
    if (!done.config) return;
    config = done.config;
    faceList = std::move(done.faceList);
    standIn = std::move(done.standIn);
  }
  // The configuration changes: its answers are asked again.
  void ForgetAnswers() {
    faceList.reset();
    standIn.reset();
  }
  // The system configuration is loaded on first use (or taken from the
  // start's loading thread) and kept here, so a program that never asks for
  // fonts never scans them.
  FcConfig* Config() {
    if (!config) Adopt(TakeLoaded());
    if (!config) config = FcInitLoadConfigAndFonts();
    return config;
  }
};

// Never destroyed: fonts in other modules' tables may outlive any order of
// static destruction, and each holds a size of one of these faces.
FontSystem& System() {
  static FontSystem* system = new FontSystem;
  return *system;
}

FT_Face OpenFace(const FaceKey& key) {
  FontSystem& sys = System();
  if (auto it = sys.faces.find(key); it != sys.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(sys.library, key.file.c_str(), key.index, &face) != 0) return nullptr;
  sys.faces.emplace(key, face);
  return face;
}

std::string CutFaceName(std::string name) {
  name.resize(Cp932CutLength(name, kFaceNameBytes));
  return name;
}

bool IsFixedPitch(FcPattern* p) {
  int spacing = FC_PROPORTIONAL;
  if (FcPatternGetInteger(p, FC_SPACING, 0, &spacing) != FcResultMatch) return false;
  return spacing == FC_MONO || spacing == FC_DUAL;
}

bool IsOutlineFormat(FcPattern* p) {
  FcChar8* format = nullptr;
  if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) != FcResultMatch) return false;
  const std::string_view f(reinterpret_cast<const char*>(format));
  return f == "TrueType" || f == "CFF";
}

// How far a face is from the plain upright style the family is listed by.
int StyleDistance(FcPattern* p) {
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(p, FC_SLANT, 0, &slant);
  return std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN ? 1000 : 0);
}

struct ListedFace {
  FontFaceInfo info;
  int styleDistance;
};

ListedFace DescribeFace(FcPattern* p) {
  ListedFace out;
  FcChar8* file = nullptr;
  FcPatternGetString(p, FC_FILE, 0, &file);
  out.info.file = file ? reinterpret_cast<const char*>(file) : "";
  FcPatternGetInteger(p, FC_INDEX, 0, &out.info.faceIndex);
  out.styleDistance = StyleDistance(p);
  std::string japanese;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    std::string name = Utf8ToCp932(reinterpret_cast<const char*>(family));
    FcChar8* lang = nullptr;
    if (FcPatternGetString(p, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string_view(reinterpret_cast<const char*>(lang)) == "ja" && japanese.empty()) {
      japanese = name;
    }
    out.info.familyNames.push_back(std::move(name));
  }
  if (!out.info.familyNames.empty()) {
    out.info.faceName = CutFaceName(japanese.empty() ? out.info.familyNames.front() : japanese);
  }
  return out;
}

// Touches nothing of the font system: the loading thread runs it too.
std::vector<FontFaceInfo> ListFacesOf(FcConfig* config) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=ja"));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_SPACING, FC_FONTFORMAT, FC_FILE, FC_INDEX,
                                          FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  // One entry per family, the most regular file of it; ties by file name so
  // a symlinked copy never changes the answer.
  std::map<std::string, ListedFace> families;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    if (!IsFixedPitch(p) || !IsOutlineFormat(p)) continue;
    ListedFace face = DescribeFace(p);
    if (face.info.faceName.empty() || face.info.faceName[0] == '@') continue;
    auto [it, inserted] = families.emplace(face.info.faceName, face);
    if (!inserted) {
      const ListedFace& old = it->second;
      if (std::tie(face.styleDistance, face.info.file) < std::tie(old.styleDistance, old.info.file)) it->second = face;
    }
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::vector<FontFaceInfo> out;
  for (auto& [name, face] : families) out.push_back(std::move(face.info));
  return out;
}

// Fontconfig's best Japanese face for a family name (empty: for none);
// null when it has none. The caller destroys the pattern.
FcPattern* MatchJapaneseOf(FcConfig* config, const std::string& faceName) {
  FcPattern* pattern = FcPatternCreate();
  const std::string utf8 = Cp932ToUtf8(faceName);
  if (!utf8.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcLangSet* langs = FcLangSetCreate();
  FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddLangSet(pattern, FC_LANG, langs);
  FcLangSetDestroy(langs);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

FcPattern* MatchJapanese(const std::string& faceName) { return MatchJapaneseOf(System().Config(), faceName); }

std::string StandInOf(FcConfig* config) {
  FcPattern* match = MatchJapaneseOf(config, "");
  if (!match) return {};
  const std::string name = DescribeFace(match).info.faceName;
  FcPatternDestroy(match);
  return name;
}

const std::vector<FontFaceInfo>& ListFaces() {
  FontSystem& sys = System();
  FcConfig* config = sys.Config();
  if (!sys.faceList) sys.faceList = ListFacesOf(config);
  return *sys.faceList;
}

// A face name to a file: a listed family of that name first, else
// fontconfig's best Japanese match for it.
bool FindFaceFile(const std::string& faceName, FaceKey* out) {
  FontSystem& sys = System();
  if (auto it = sys.matches.find(faceName); it != sys.matches.end()) {
    *out = it->second;
    return true;
  }
  for (const FontFaceInfo& face : ListFaces()) {
    if (std::find(face.familyNames.begin(), face.familyNames.end(), faceName) != face.familyNames.end() ||
        face.faceName == faceName) {
      *out = sys.matches[faceName] = FaceKey{face.file, face.faceIndex};
      sys.familyNames[*out] = face.familyNames;
      return true;
    }
  }
  FcPattern* match = MatchJapanese(faceName);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (found) {
    *out = sys.matches[faceName] = FaceKey{reinterpret_cast<const char*>(file), index};
    sys.familyNames[*out] = DescribeFace(match).info.familyNames;
  }
  FcPatternDestroy(match);
  return found;
}

struct VerticalUnits {
  int32_t ascent;
  int32_t descent;
};

// GDI's cell is the Windows ascent plus descent of the OS/2 table.
VerticalUnits CellUnits(FT_Face face) {
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->usWinAscent > 0) {
    return {os2->usWinAscent, os2->usWinDescent};
  }
  return {face->ascender, -face->descender};
}

int32_t AverageUnits(FT_Face face) {
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->xAvgCharWidth > 0) {
    return os2->xAvgCharWidth;
  }
  return face->units_per_EM / 2;
}

struct CachedGlyph {
  int32_t left = 0;
  int32_t top = 0;  // rows above the baseline
  int32_t width = 0;
  int32_t rows = 0;
  int32_t advance = 0;
  std::vector<uint8_t> mask;  // one byte a pixel, nonzero = ink
  bool missing = false;       // the face has no glyph for it
};

std::string Utf8Of(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
  return out;
}

// A machine without a Japanese face draws a Japanese game's text as boxes;
// the player is told once, in a box, what to install (each face lacking a
// rarer character is named on stderr once).
bool g_toldNoJapaneseFace = false;

void TellMissingGlyph(FT_Face face, char32_t ch) {
  if (!System().toldMissing.insert(face).second) return;
  const char* name = face->family_name ? face->family_name : "?";
  const std::string text = Utf8Of(ch);
  if (FT_Get_Char_Index(face, U'\u3042') != 0) {
    LogError("font: the face \"%s\" has no glyph for \"%s\" (U+%04X) and draws it as an empty box", name, text.c_str(),
             static_cast<unsigned>(ch));
    return;
  }
  if (std::exchange(g_toldNoJapaneseFace, true)) return;
  char line[512];
  std::snprintf(line, sizeof line,
                "font: the face \"%s\" has no glyph for \"%s\" (U+%04X) and draws it as an empty box; this game's "
                "text needs a font with Japanese characters: install fonts-ipafont-gothic and fonts-ipafont-mincho "
                "(Debian, Ubuntu; ipa-gothic-fonts on Fedora)",
                name, text.c_str(), static_cast<unsigned>(ch));
  ShowMessageBox(Utf8ToCp932(line), "", kBoxOk | kBoxIconWarning);
}

// A new font configuration is a new machine: what it lacks is told again.
void ForgetToldMissingGlyphs() {
  System().toldMissing.clear();
  g_toldNoJapaneseFace = false;
}

// Full-width where Shift-JIS gives it two bytes: everything past Latin-1
// but the half-width katakana.
bool TakesTwoCells(char32_t ch) { return ch >= 0x100 && !(ch >= 0xFF61 && ch <= 0xFF9F); }

// What a character no face has is drawn as: the outline of its cell, one
// pixel in from each edge so neighbouring boxes stay apart. A face's own
// missing glyph may be a sliver or nothing.
void MakeMissingBox(CachedGlyph& glyph, int32_t cellWidth, int32_t cellHeight, int32_t ascent) {
  const int32_t w = std::max(cellWidth, 0), h = std::max(cellHeight, 0);
  glyph.left = 0;
  glyph.top = ascent;
  glyph.width = w;
  glyph.rows = h;
  glyph.advance = w;
  glyph.mask.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (w < 3 || h < 3) return;
  for (int32_t y = 1; y < h - 1; ++y) {
    for (int32_t x = 1; x < w - 1; ++x) {
      if (y == 1 || y == h - 2 || x == 1 || x == w - 2) glyph.mask[static_cast<size_t>(y) * w + x] = 1;
    }
  }
}

class FreeTypeFont final : public Font {
 public:
  FreeTypeFont(const FontRequest& request, const FontMetrics& metrics, FT_Face face, FT_Size size, bool embolden,
               std::vector<std::string> familyNames)
      : Font(request, metrics), face_(face), size_(size), embolden_(embolden), familyNames_(std::move(familyNames)) {}
  ~FreeTypeFont() override { FT_Done_Size(size_); }

  int32_t DrawChar(const PixelTarget& target, int32_t x, int32_t y, char32_t ch, uint32_t colour,
                   const uint32_t* background) override {
    const CachedGlyph& glyph = Glyph(ch);
    if (glyph.missing) TellMissing(ch);
    if (background) Fill(target, x, y, glyph.advance, metrics_.cellHeight, *background & 0xFFFFFF);
    DrawMask(target, x, y, glyph, colour);
    return glyph.advance;
  }

  int32_t DrawCharSpread(const PixelTarget& target, int32_t x, int32_t y, char32_t ch, uint32_t colour,
                         std::span<const Offset> offsets) override {
    if (!std::equal(offsets.begin(), offsets.end(), spreadOffsets_.begin(), spreadOffsets_.end(),
                    [](const Offset& a, const Offset& b) { return a.dx == b.dx && a.dy == b.dy; })) {
      spreadOffsets_.assign(offsets.begin(), offsets.end());
      spread_.clear();
    }
    auto it = spread_.find(ch);
    if (it == spread_.end()) it = spread_.emplace(ch, Spread(Glyph(ch), offsets)).first;
    if (it->second.missing) TellMissing(ch);
    DrawMask(target, x, y, it->second, colour);
    return it->second.advance;
  }
  int32_t Advance(char32_t ch) override { return Glyph(ch).advance; }
  std::string FamilyName() const override { return face_->family_name ? face_->family_name : ""; }
  const std::vector<std::string>& FamilyNames() const override { return familyNames_; }

 private:
  void TellMissing(char32_t ch) {
    if (toldMissing_) return;
    toldMissing_ = true;
    TellMissingGlyph(face_, ch);
  }

  void DrawMask(const PixelTarget& target, int32_t x, int32_t y, const CachedGlyph& glyph, uint32_t colour) const {
    const uint32_t ink = colour & 0xFFFFFF;  // GDI leaves the alpha byte 0
    const int32_t originX = x + glyph.left;
    const int32_t originY = y + metrics_.ascent - glyph.top;
    for (int32_t row = 0; row < glyph.rows; ++row) {
      const int32_t py = originY + row;
      if (py < 0 || py >= target.height) continue;
      auto* line = reinterpret_cast<uint32_t*>(target.pixels + static_cast<ptrdiff_t>(py) * target.pitch);
      const uint8_t* bits = glyph.mask.data() + static_cast<size_t>(row) * glyph.width;
      const int32_t first = std::max(0, -originX);
      const int32_t last = std::min(glyph.width, target.width - originX);
      for (int32_t col = first; col < last; ++col) {
        if (bits[col]) line[originX + col] = ink;
      }
    }
  }

  // The glyph's mask ORed in at every offset, on a box grown to hold them.
  static CachedGlyph Spread(const CachedGlyph& glyph, std::span<const Offset> offsets) {
    CachedGlyph out;
    out.advance = glyph.advance;
    out.missing = glyph.missing;
    if (offsets.empty() || glyph.rows == 0 || glyph.width == 0) return out;
    int32_t minX = offsets[0].dx, maxX = offsets[0].dx, minY = offsets[0].dy, maxY = offsets[0].dy;
    for (const Offset& o : offsets) {
      minX = std::min(minX, o.dx);
      maxX = std::max(maxX, o.dx);
      minY = std::min(minY, o.dy);
      maxY = std::max(maxY, o.dy);
    }
    out.left = glyph.left + minX;
    out.top = glyph.top - minY;
    out.width = glyph.width + (maxX - minX);
    out.rows = glyph.rows + (maxY - minY);
    out.mask.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.rows), 0);
    for (const Offset& o : offsets) {
      for (int32_t row = 0; row < glyph.rows; ++row) {
        const uint8_t* from = glyph.mask.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width);
        uint8_t* to = out.mask.data() + static_cast<size_t>(row + o.dy - minY) * static_cast<size_t>(out.width) +
                      static_cast<size_t>(o.dx - minX);
        for (int32_t col = 0; col < glyph.width; ++col) to[col] |= from[col];
      }
    }
    return out;
  }

  static void Fill(const PixelTarget& target, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t value) {
    const int32_t x0 = std::max(0, x), x1 = std::min(target.width, x + w);
    const int32_t y0 = std::max(0, y), y1 = std::min(target.height, y + h);
    for (int32_t py = y0; py < y1; ++py) {
      auto* line = reinterpret_cast<uint32_t*>(target.pixels + static_cast<ptrdiff_t>(py) * target.pitch);
      std::fill(line + x0, line + std::max(x0, x1), value);
    }
  }

  const CachedGlyph& Glyph(char32_t ch) {
    if (auto it = glyphs_.find(ch); it != glyphs_.end()) return it->second;
    CachedGlyph& glyph = glyphs_[ch];
    FT_Activate_Size(size_);
    FT_Matrix shear{0x10000, kItalicShear, 0, 0x10000};
    FT_Set_Transform(face_, request_.italic ? &shear : nullptr, nullptr);
    // Control characters draw nothing in any face.
    glyph.missing = ch >= 0x20 && FT_Get_Char_Index(face_, ch) == 0;
    if (glyph.missing) {
      MakeMissingBox(glyph, metrics_.averageCharWidth * (TakesTwoCells(ch) ? 2 : 1), metrics_.cellHeight,
                     metrics_.ascent);
      return glyph;
    }
    if (FT_Load_Char(face_, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return glyph;
    const FT_GlyphSlot slot = face_->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int32_t extra = embolden_ ? 1 : 0;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.rows = static_cast<int32_t>(bitmap.rows);
    glyph.width = static_cast<int32_t>(bitmap.width) + extra;
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6) + extra;
    glyph.mask.assign(static_cast<size_t>(glyph.rows) * glyph.width, 0);
    for (int32_t row = 0; row < glyph.rows; ++row) {
      const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
      uint8_t* dst = glyph.mask.data() + static_cast<size_t>(row) * glyph.width;
      for (int32_t col = 0; col < static_cast<int32_t>(bitmap.width); ++col) {
        const bool on =
            bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (src[col >> 3] >> (7 - (col & 7))) & 1 : src[col] >= 128;
        // GDI's synthetic bold strikes the glyph twice, one pixel apart.
        if (on) dst[col] = dst[col + extra] = 1;
      }
    }
    return glyph;
  }

  FT_Face face_;
  FT_Size size_;
  bool embolden_;
  std::vector<std::string> familyNames_;
  bool toldMissing_ = false;  // the face is named once anyway; this spares the lookup
  std::unordered_map<char32_t, CachedGlyph> glyphs_;
  // Outlines of the offset list last asked for.
  std::vector<Offset> spreadOffsets_;
  std::unordered_map<char32_t, CachedGlyph> spread_;
};

class MetricsOnlyFont final : public Font {
 public:
  explicit MetricsOnlyFont(const FontMetrics& metrics) : Font(FontRequest{}, metrics) {}
  int32_t DrawChar(const PixelTarget&, int32_t, int32_t, char32_t, uint32_t, const uint32_t*) override {
    return metrics_.averageCharWidth;
  }
  int32_t DrawCharSpread(const PixelTarget&, int32_t, int32_t, char32_t, uint32_t, std::span<const Offset>) override {
    return metrics_.averageCharWidth;
  }
  int32_t Advance(char32_t) override { return metrics_.averageCharWidth; }
};

}  // namespace

void StartFontConfigLoad() {
  FontSystem& sys = System();
  if (sys.config || sys.loader.joinable()) return;
  sys.loader = std::thread([&sys] {
    FontSystem::Loaded done;
    done.config = FcInitLoadConfigAndFonts();
    if (done.config) {
      done.faceList = ListFacesOf(done.config);
      done.standIn = StandInOf(done.config);
    }
    sys.loaded = std::move(done);
  });
}

void FinishFontConfigLoad() {
  FontSystem& sys = System();
  if (!sys.config) sys.Adopt(sys.TakeLoaded());
}

bool UseFontConfigFile(const std::string& path) {
  FontSystem& sys = System();
  if (FcConfig* early = sys.TakeLoaded().config) FcConfigDestroy(early);
  sys.ForgetAnswers();
  sys.matches.clear();
  ForgetToldMissingGlyphs();
  if (path.empty()) {
    if (sys.config) FcConfigDestroy(sys.config);
    sys.config = nullptr;
    return true;
  }
  FcConfig* config = FcConfigCreate();
  if (!FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  if (sys.config) FcConfigDestroy(sys.config);
  sys.config = config;
  return true;
}

std::vector<FontFaceInfo> EnumerateJapaneseFixedFaces() { return ListFaces(); }

std::string StandInFaceName() {
  FontSystem& sys = System();
  FcConfig* config = sys.Config();
  if (!sys.standIn) sys.standIn = StandInOf(config);
  return *sys.standIn;
}

std::unique_ptr<Font> Font::Create(const FontRequest& request) {
  FaceKey key;
  if (!FindFaceFile(request.faceName, &key)) return nullptr;
  FT_Face face = OpenFace(key);
  if (!face || face->units_per_EM == 0) return nullptr;
  const VerticalUnits cell = CellUnits(face);
  const double upem = face->units_per_EM;
  FontMetrics m;
  double yppem;
  if (request.height >= 0) {
    const int32_t height = request.height > 0 ? request.height : kDefaultCellHeight;
    const double scale = static_cast<double>(height) / (cell.ascent + cell.descent);
    yppem = scale * upem;
    m.ascent = static_cast<int32_t>(std::lround(cell.ascent * scale));
    m.descent = height - m.ascent;
  } else {
    yppem = -static_cast<double>(request.height);
    m.ascent = static_cast<int32_t>(std::lround(cell.ascent * yppem / upem));
    m.descent = static_cast<int32_t>(std::lround(cell.descent * yppem / upem));
  }
  m.cellHeight = m.ascent + m.descent;
  const double xppem = request.width > 0 ? request.width * upem / AverageUnits(face) : yppem;
  const bool embolden = request.weight >= kEmboldenWeight;
  m.averageCharWidth =
      request.width > 0 ? request.width : static_cast<int32_t>(std::lround(AverageUnits(face) * xppem / upem));
  m.maxCharWidth = static_cast<int32_t>(std::lround(face->max_advance_width * xppem / upem)) + (embolden ? 1 : 0);
  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return nullptr;
  FT_Activate_Size(size);
  if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(xppem * 64)),
                       static_cast<FT_F26Dot6>(std::lround(yppem * 64)), 72, 72) != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  // Orientation is kept but not drawn: with escapement 0 GDI's compatible
  // graphics mode ignores it too.
  return std::unique_ptr<Font>(new FreeTypeFont(request, m, face, size, embolden, System().familyNames[key]));
}

const std::vector<std::string>& Font::FamilyNames() const {
  static const std::vector<std::string> none;
  return none;
}

std::unique_ptr<Font> Font::MetricsOnly(const FontMetrics& metrics) {
  return std::unique_ptr<Font>(new MetricsOnlyFont(metrics));
}

char32_t Cp932CharToUnicode(uint16_t code) { return Cp932TableLookup(code); }

}  // namespace emaki::platform

// Fontconfig keeps a block of its first configuration load that nothing
// frees; a sanitized run that checks for leaks would end in a report of it
// every time. This file is linked wherever fonts are used, so every such
// program carries the suppression.
#if defined(__SANITIZE_ADDRESS__)
#define EMAKI_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EMAKI_LEAK_CHECKED 1
#endif
#endif
#ifdef EMAKI_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Without the table of the suppressions used that would follow every run.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
