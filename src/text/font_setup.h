// Choosing a face for each font slot and size, and creating the normal and
// double fonts shrunk until their widest character fits the pitch.
#pragma once

#include <memory>
#include <string_view>

#include "text/font_tables.h"

namespace emaki {

// A face matches a name when the name occurs as a byte substring of one of
// its family names; an empty name never matches.
bool FaceMatchesName(const FontFace& face, std::string_view name);

struct FaceChoice {
  int face = -1;          // into FontFaceList, -1 = none
  int namePosition = -1;  // which preferred name matched: picks weight and attribute
};
// The face for (slot, size) by the slot's names, then its fallback slots.
FaceChoice ChooseFace(int slot, int size);

// Deletes the old pair, then creates both fonts for the face, shrinking the
// width until the widest character fits (4w for the double, 2w for the
// normal font).
void CreateFontPair(FontPair& pair, const platform::FontRequest& base, int32_t width, int32_t height);

void DeleteFonts();
// Deletes all fonts, enumerates the faces again and creates every pair.
void SetupFonts();

// Where fonts are created; tests put a recorder here to see the request
// sequence of the size search. Null: platform::Font::Create.
using FontCreateFn = std::unique_ptr<platform::Font> (*)(const platform::FontRequest&);
FontCreateFn& FontCreateHook();
// Where faces come from; tests give a fixed list. Null: fontconfig.
using FaceEnumerateFn = std::vector<FontFace> (*)();
FaceEnumerateFn& FaceEnumerateHook();

}  // namespace emaki
