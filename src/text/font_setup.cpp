#include "text/font_setup.h"

#include <array>
#include <string>
#include <vector>

#include "files/path_names.h"
#include "platform/log.h"
#include "platform/text_encoding.h"

namespace emaki {
namespace {

// Output precision 7 and quality 2 (TrueType only, proof) need no
// counterpart: only outline faces are listed and glyphs are drawn 1-bit.
constexpr int32_t kDoubleWidthLimit = 2048;
constexpr int32_t kNormalWidthLimit = 1024;
constexpr int32_t kDoubleWidthSlack = 12;
constexpr int32_t kNormalWidthSlack = 6;

FontCreateFn g_createHook = nullptr;
FaceEnumerateFn g_enumerateHook = nullptr;

std::unique_ptr<platform::Font> CreateFont(const platform::FontRequest& request) {
  return g_createHook ? g_createHook(request) : platform::Font::Create(request);
}

std::vector<FontFace> EnumerateFaces() {
  if (g_enumerateHook) return g_enumerateHook();
  std::vector<FontFace> faces;
  for (platform::FontFaceInfo& info : platform::EnumerateJapaneseFixedFaces()) {
    FontFace face;
    face.faceName = std::move(info.faceName);
    face.familyNames = std::move(info.familyNames);
    faces.push_back(std::move(face));
  }
  return faces;
}

bool SizeRowUsable(const FontSizeRow& row) { return row.height >= 0 && row.width >= 0 && row.weights[0] >= 0; }

// The face a slot asks for: its own first name, else that of the first of
// its fallback slots with one, walked as ChooseFace walks them; null when
// the slot names no face at all.
const char* WantedFaceName(int slot) {
  const FontSlot& own = FontSlotTable()[slot];
  if (own.enabled && own.preferred[0][0]) return own.preferred[0];
  for (int32_t fallback : own.fallback) {
    if (fallback == 0) break;
    if (fallback < 0 || fallback >= kFontSlotCount) continue;
    const FontSlot& s = FontSlotTable()[fallback];
    if (s.enabled && s.preferred[0][0]) return s.preferred[0];
  }
  return nullptr;
}

// Whether the face that draws is the one named: a face outside the
// listed ones (proportional, or not Japanese) is still drawn by its name.
bool DrawsWithNamedFace(const platform::Font& font, std::string_view wanted) {
  for (const std::string& family : font.FamilyNames())
    if (EqualsNoCase(family, wanted)) return true;
  return false;
}

// Said once a set-up for each name: games written on Windows name faces
// this machine does not have, and the text then looks other than planned.
void ReportStandIn(const char* wanted, const FontPair& pair, std::vector<std::string>& reported) {
  for (const std::string& name : reported)
    if (name == wanted) return;
  reported.emplace_back(wanted);
  const platform::Font* font = pair.normal ? pair.normal.get() : pair.doubled.get();
  if (font && DrawsWithNamedFace(*font, wanted)) return;
  const std::string family = font ? font->FamilyName() : std::string();
  platform::DebugLog(platform::kLogData | platform::kLogGraphics,
                     "Font '%s' is not installed; text drawn with it uses '%s'", platform::Cp932ToUtf8(wanted).c_str(),
                     font ? (family.empty() ? "a default face" : family.c_str()) : "no face (none found)");
}

bool IsExcluded(const FontSlot& slot, const FontFace& face) {
  for (const auto& name : slot.excluded) {
    if (!name[0]) break;
    if (FaceMatchesName(face, name)) return true;
  }
  return false;
}

FaceChoice ChooseByNames(const FontSlot& slot) {
  const std::vector<FontFace>& faces = FontFaceList();
  if (!slot.enabled) return {};
  for (int i = 0; i < kFontNameCount && slot.preferred[i][0]; ++i) {
    for (size_t j = 0; j < faces.size(); ++j) {
      if (FaceMatchesName(faces[j], slot.preferred[i]) && !IsExcluded(slot, faces[j])) {
        return {static_cast<int>(j), i};
      }
    }
  }
  return {};
}

// One shrink search: request `height` x `width`, then keep asking with the
// measured cell height and the width less `step` while the widest character
// exceeds `fit`.
std::unique_ptr<platform::Font> CreateFitted(platform::FontRequest request, int32_t height, int32_t width, int32_t step,
                                             int32_t fit) {
  request.height = height;
  request.width = width;
  std::unique_ptr<platform::Font> font = CreateFont(request);
  while (font && font->Metrics().maxCharWidth > fit) {
    request.height = font->Metrics().cellHeight;
    request.width -= step;
    // A width of 0 or less would ask for the face's own proportions.
    if (request.width <= 0) break;
    std::unique_ptr<platform::Font> next = CreateFont(request);
    if (!next) break;
    font = std::move(next);
  }
  return font;
}

}  // namespace

FontCreateFn& FontCreateHook() { return g_createHook; }
FaceEnumerateFn& FaceEnumerateHook() { return g_enumerateHook; }

bool FaceMatchesName(const FontFace& face, std::string_view name) {
  if (name.empty()) return false;
  if (face.faceName.find(name) != std::string::npos) return true;
  for (const std::string& family : face.familyNames)
    if (family.find(name) != std::string::npos) return true;
  return false;
}

FaceChoice ChooseFace(int slot, int size) {
  if (slot < 0 || slot >= kFontSlotCount || size < 0 || size >= kFontSizeCount) return {};
  const FontSizeRow& row = FontSizeTable()[size];
  if (!SizeRowUsable(row)) return {};
  const FontSlot& own = FontSlotTable()[slot];
  FaceChoice choice = ChooseByNames(own);
  if (choice.face >= 0) return choice;
  for (int32_t fallback : own.fallback) {
    if (fallback == 0) break;
    if (fallback < 0 || fallback >= kFontSlotCount) continue;
    choice = ChooseByNames(FontSlotTable()[fallback]);
    if (choice.face >= 0) return choice;
  }
  return {};
}

void CreateFontPair(FontPair& pair, const platform::FontRequest& base, int32_t width, int32_t height) {
  pair = FontPair{};
  if (height <= 0 || width <= 0 || base.faceName.empty()) return;
  if (4 * width < kDoubleWidthLimit) {
    pair.doubled = CreateFitted(base, 2 * height, 2 * width + kDoubleWidthSlack, 2, 4 * width);
  }
  if (2 * width < kNormalWidthLimit) {
    pair.normal = CreateFitted(base, height, width + kNormalWidthSlack, 1, 2 * width);
  }
}

void DeleteFonts() {
  for (auto& sizes : FontHandleTable())
    for (FontPair& pair : sizes) pair = FontPair{};
}

void SetupFonts() {
  DeleteFonts();
  FontFaceList() = EnumerateFaces();
  std::vector<std::string> reported;
  // Slots that name no usable face draw with the stand-in at their size
  // row, one pair for each row shared by all of them (GDI would draw them
  // with the device context's own font).
  std::array<FontPair, kFontSizeCount> standIns;
  std::array<bool, kFontSizeCount> standInMade{};
  std::string standInName;
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    for (int size = 0; size < kFontSizeCount; ++size) {
      const FaceChoice choice = ChooseFace(slot, size);
      const FontSizeRow& row = FontSizeTable()[size];
      if (choice.face < 0 && !SizeRowUsable(row)) continue;
      // A slot whose faces are all missing still draws: the platform gives
      // a Japanese face in place of the name it asks for, at this size.
      const char* wanted = choice.face < 0 ? WantedFaceName(slot) : nullptr;
      FontPair& pair = FontHandleTable()[slot][size];
      const int position = choice.face < 0 ? 0 : choice.namePosition;
      const int32_t attribute = FontAttributeWords()[position];
      platform::FontRequest request;
      request.orientation = OrientationOf(attribute);
      request.weight = row.weights[position];
      request.italic = IsItalic(attribute);
      if (choice.face < 0 && !wanted) {
        if (!standInMade[size] && row.height > 0 && row.width > 0) {
          if (standInName.empty()) standInName = platform::StandInFaceName();
          request.faceName = standInName;
          CreateFontPair(standIns[size], request, row.width, row.height);
          standInMade[size] = true;
        }
        pair = standIns[size];
        continue;
      }
      request.faceName = wanted ? std::string(wanted) : FontFaceList()[choice.face].faceName;
      CreateFontPair(pair, request, row.width, row.height);
      if (wanted && row.height > 0 && row.width > 0) ReportStandIn(wanted, pair, reported);
    }
  }
}

}  // namespace emaki
