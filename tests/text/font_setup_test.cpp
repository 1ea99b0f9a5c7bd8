// Face choice by name lists and fallbacks, and the size search that creates
// each font pair.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "text_test_util.h"

namespace emaki {
namespace {

using test::Face;
using test::RunFontCtrl;

// Follows a font from a slot's name lists to its handles: ChooseFace finds a face and the position
// of the name that matched it, CreateFontPair searches for sizes that fit, and FontCtrl's
// operation 0 fills the handle table using the slots, size rows and attribute words. Fixed faces
// and fake fonts stand in for the system's through the face list and the hooks, so results do not
// depend on what is installed. Expected face numbers are positions in the list returned here, so
// changing its order changes the expected results.
std::vector<FontFace> FixedFaces() {
  return {Face("Alpha Gothic", {"AlphaGothic"}), Face("Alpha Gothic UI"), Face("Beta Mincho", {"BetaMincho"}),
          Face("Gamma Mono")};
}

class FaceChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetTextModule();
    FontFaceList() = FixedFaces();
    // ChooseFace needs a usable size row as well as a slot. Row 0 is filled here so that the names
    // alone decide the outcome.
    FontSizeTable()[0] = {24, 12, {400}};
  }
  void TearDown() override { test::ResetTextModule(); }
  // Enables the slot and writes the lists from position 0 without clearing what lies behind them.
  // A slot used again must be reset first, or names from a longer list would remain.
  void Names(int slot, std::vector<const char*> preferred, std::vector<const char*> excluded = {}) {
    FontSlot& s = FontSlotTable()[slot];
    s.enabled = 1;
    for (size_t i = 0; i < preferred.size(); ++i) StoreFontName(s.preferred[i], preferred[i]);
    for (size_t i = 0; i < excluded.size(); ++i) StoreFontName(s.excluded[i], excluded[i]);
  }
};

TEST_F(FaceChoiceTest, NamesMatchAsSubstringsInListOrder) {
  struct Case {
    const char* why;
    std::vector<const char*> preferred;
    std::vector<const char*> excluded;
    int face;
    // Position in the preferred list of the name that found the face; -1, like the face, when none
    // did.
    int position;
  };
  // With "Delta", "Mincho", "Gothic", the first finds nothing and the second finds face 2, giving
  // position 1; "Gothic" would find face 0 but comes too late. Excluding "Alpha Gothic" also
  // rejects face 1, whose name contains it.
  const std::vector<Case> cases = {
      {"a short name matches the first face containing it", {"Gothic"}, {}, 0, 0},
      {"excluded anywhere in the name rejects the face", {"Gothic"}, {"Alpha Gothic"}, -1, -1},
      {"an excluded fragment skips to the next face", {"Gothic"}, {"UI", "Beta"}, 0, 0},
      {"exclusion picks the longer name's sibling", {"Alpha"}, {"Gothic UI"}, 0, 0},
      {"first name that finds a face wins", {"Delta", "Mincho", "Gothic"}, {}, 2, 1},
      {"another family name of the face matches", {"BetaMin"}, {}, 2, 0},
      {"the list ends at the first empty name", {"Delta", "", "Gothic"}, {}, -1, -1},
      {"the exclusion list ends at its first empty name", {"Gothic"}, {"", "Alpha"}, 0, 0},
      {"no face matches", {"Zeta"}, {}, -1, -1},
  };
  for (const Case& c : cases) {
    FontSlotTable()[3] = FontSlot{};
    Names(3, c.preferred, c.excluded);
    const FaceChoice choice = ChooseFace(3, 0);
    EXPECT_EQ(choice.face, c.face) << c.why;
    EXPECT_EQ(choice.namePosition, c.position) << c.why;
  }
}

TEST_F(FaceChoiceTest, EmptyNameNeverMatches) { EXPECT_FALSE(FaceMatchesName(FixedFaces()[0], "")); }

TEST_F(FaceChoiceTest, DisabledSlotAndUnusableSizeRowsYieldNoFace) {
  Names(1, {"Gothic"});
  EXPECT_EQ(ChooseFace(1, 0).face, 0);
  FontSlotTable()[1].enabled = 0;
  EXPECT_EQ(ChooseFace(1, 0).face, -1);
  FontSlotTable()[1].enabled = 1;
  // One value is negative in each row, height, width or first weight in turn, and that alone must
  // rule the row out.
  for (FontSizeRow row : {FontSizeRow{-1, 12, {400}}, FontSizeRow{24, -1, {400}}, FontSizeRow{24, 12, {-1}}}) {
    FontSizeTable()[5] = row;
    EXPECT_EQ(ChooseFace(1, 5).face, -1);
  }
}

TEST_F(FaceChoiceTest, FallbackSlotsAreTriedInOrderUpToAZero) {
  // No face contains "Zeta", so what slot 0 yields comes from its fallbacks: slot 4 leads to face
  // 3 and slot 5 to face 2.
  Names(0, {"Zeta"});
  Names(4, {"Mono"});
  Names(5, {"Mincho"});
  FontSlot& s = FontSlotTable()[0];
  struct Case {
    std::vector<int32_t> fallback;
    int face;
  };
  const std::vector<Case> cases = {
      {{4, 5}, 3},  {{5, 4}, 2}, {{-1, 5}, 2},  // a negative entry yields nothing, the next is tried
      {{0, 5}, -1},                             // 0 ends the list
      {{}, -1},
  };
  for (const auto& [fallback, face] : cases) {
    // The unused places must be -1, which is passed over. Since 0 ends the list, slot 0 cannot be
    // named as a fallback.
    std::fill(std::begin(s.fallback), std::end(s.fallback), -1);
    std::copy(fallback.begin(), fallback.end(), s.fallback);
    EXPECT_EQ(ChooseFace(0, 0).face, face);
  }
}

// The request log of a fake font whose widest character is twice the asked
// width and whose cell is one pixel taller than asked, so each step shows.
std::vector<std::pair<int32_t, int32_t>>& Requests() {
  static std::vector<std::pair<int32_t, int32_t>> log;
  return log;
}
std::unique_ptr<platform::Font> RecordingFont(const platform::FontRequest& r) {
  Requests().emplace_back(r.height, r.width);
  return platform::Font::MetricsOnly({r.height + 1, r.height, 1, r.width, 2 * r.width});
}

TEST_F(FaceChoiceTest, SizeSearchRequestsDoubleThenNormal) {
  FontCreateHook() = RecordingFont;
  Requests().clear();
  FontPair pair;
  platform::FontRequest base;
  base.faceName = "Alpha Gothic";
  // Width comes before height here, the reverse of a size row.
  CreateFontPair(pair, base, 12, 24);
  // The first double request is 2 * 12 + 12 = 36 wide; the fake's widest character is then 72,
  // over 48, and the search goes on until width 24 gives exactly 48. The heights climb by one,
  // matching the cell height the fake reported for the request before.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      // Double: 2h x 2w + 12, width down by 2 until the widest fits 4w = 48.
      {48, 36},
      {49, 34},
      {50, 32},
      {51, 30},
      {52, 28},
      {53, 26},
      {54, 24},
      // Normal: h x w + 6, down by 1 until it fits 2w = 24.
      {24, 18},
      {25, 17},
      {26, 16},
      {27, 15},
      {28, 14},
      {29, 13},
      {30, 12},
  };
  EXPECT_EQ(Requests(), expected);
  ASSERT_TRUE(pair.doubled && pair.normal);
  EXPECT_EQ(pair.doubled->Metrics().maxCharWidth, 48);
  EXPECT_EQ(pair.normal->Metrics().maxCharWidth, 24);
}

TEST_F(FaceChoiceTest, SizeSearchLimitsAndEmptyRequests) {
  FontCreateHook() = RecordingFont;
  struct Case {
    int32_t width, height;
    const char* face;
    bool made;
  };
  // Width 511 is still accepted and 512 is not. A zero width, a zero height or an empty face name
  // also leaves both fonts of the pair unset.
  for (const Case& c : {Case{512, 24, "F", false}, Case{511, 24, "F", true}, Case{0, 24, "F", false},
                        Case{12, 0, "F", false}, Case{12, 24, "", false}}) {
    FontPair pair;
    platform::FontRequest base;
    base.faceName = c.face;
    CreateFontPair(pair, base, c.width, c.height);
    EXPECT_EQ(pair.doubled != nullptr, c.made) << c.width;
    EXPECT_EQ(pair.normal != nullptr, c.made) << c.width;
  }
}

std::vector<platform::FontRequest>& Created() {
  static std::vector<platform::FontRequest> log;
  return log;
}
std::unique_ptr<platform::Font> KeepRequest(const platform::FontRequest& r) {
  Created().push_back(r);
  // A widest character of 0 fits at once, so the size search stops at its first request and the
  // log holds one entry per font.
  return platform::Font::MetricsOnly({r.height, r.height, 0, r.width, 0});
}

TEST_F(FaceChoiceTest, SetupTakesWeightAndAttributeByMatchedNamePosition) {
  FaceEnumerateHook() = FixedFaces;
  FontCreateHook() = KeepRequest;
  Created().clear();
  RunFontCtrl({256});
  RunFontCtrl({273, 2, 1});
  RunFontCtrl({274, 2, "Delta", "Mincho"});
  // The attribute word and the weight are looked up by the matched name's position, not by the
  // slot: slot 2 matches "Mincho" at position 1, so it takes word 1 and the second weight, 700.
  RunFontCtrl({276, 1, 0x1000002});  // position 1: italic, 1800
  RunFontCtrl({289, 7, 24, 12, 400, 700});
  RunFontCtrl({0});
  // The other slots name no face: one stand-in pair for the row, at the
  // row's first weight and attribute word 0.
  int named = 0;
  for (const platform::FontRequest& r : Created()) {
    if (r.faceName != "Beta Mincho") {
      EXPECT_EQ(r.weight, 400);
      EXPECT_FALSE(r.italic);
      continue;
    }
    ++named;
    EXPECT_EQ(r.weight, 700);
    EXPECT_TRUE(r.italic);
    EXPECT_EQ(r.orientation, 1800);
  }
  EXPECT_EQ(named, 2);
  EXPECT_EQ(Created().size(), 4u);
  ASSERT_NE(FontHandleTable()[5][7].normal, nullptr);
  EXPECT_EQ(FontHandleTable()[5][7].normal, FontHandleTable()[15][7].normal);
  EXPECT_NE(FontHandleTable()[2][7].normal, nullptr);
  EXPECT_NE(FontHandleTable()[2][7].doubled, nullptr);
  EXPECT_EQ(FontHandleTable()[2][6].normal, nullptr);  // a zero row makes nothing
  // Operation 65535 empties the handles that operation 0 filled.
  RunFontCtrl({65535});
  EXPECT_EQ(FontHandleTable()[2][7].normal, nullptr);
}

TEST(FontAttributeWord, OrientationAndItalic) {
  // Low bytes 0 to 3 turn the text in steps of 900, and 4 gives 0 again. Italic is a separate bit,
  // 0x1000000, so 0x1000003 is both 2700 and italic.
  const std::vector<std::tuple<int32_t, int32_t, bool>> cases = {
      {0, 0, false},        {1, 900, false},         {2, 1800, false},    {3, 2700, false},
      {4, 0, false},        {0x104, 0, false},       {0x201, 900, false},  // only the low byte counts
      {0x1000000, 0, true}, {0x1000003, 2700, true},
  };
  for (auto [word, orientation, italic] : cases) {
    EXPECT_EQ(OrientationOf(word), orientation) << word;
    EXPECT_EQ(IsItalic(word), italic) << word;
  }
}

}  // namespace
}  // namespace emaki
