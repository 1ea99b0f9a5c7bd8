// Palettes: the colour operations, the headerless palette file and the
// palette commands.
#include <gtest/gtest.h>

#include "effdata_fixture.h"
#include "effects/palette_slots.h"
#include "files/fbx_decoder.h"
#include "support/fbx_encoder.h"

namespace emaki::test {
namespace {

using Palettes = EffectDataTest;

TEST(PaletteColour, OperationsCombineEachChannel) {
  struct Case {
    uint32_t old;
    uint32_t colour;
    int32_t operation;
    int32_t level;
    uint32_t want;
  };
  const Case cases[] = {
      {0x11223344, 0xFFAABBCC, 1, 255, 0x00AABBCC},  // mix at full level: the new colour, alpha 0
      {0x7F102030, 0x00FFFFFF, 1, 0, 0x00102030},    // mix at 0: the old colour, alpha 0
      {0x0000FF10, 0x00FF0030, 1, 128, 0x00807F20},  // (n*128 + o*127) / 255 per channel
      {0x00000000, 0x00000020, 1, -1, 0x00000000},   // -32 / 255 rounds toward zero
      {0x00F0F0F0, 0x00202020, 2, 255, 0x00FFFFFF},  // add saturates at 255
      {0x00102030, 0x00404040, 2, 128, 0x00304050},  // 64 * 128 / 255 = 32
      {0x00000010, 0x00000020, 2, 510, 0x00000050},  // the level is not clamped
      {0x00102030, 0x00202020, 3, 255, 0x00000010},  // subtract stops at 0
      {0x00808080, 0x00FF0040, 3, 100, 0x001C8067},  // 128 - 100, 128 - 0, 128 - 25
      {0x12345678, 0xFF123456, 0, 77, 0xFF123456},   // store: all 32 bits as given
      {0x12345678, 0x80ABCDEF, 4, 255, 0x80ABCDEF}, {0x12345678, 0x01020304, -1, 255, 0x01020304},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CombinePaletteColour(c.old, c.colour, c.operation, c.level), c.want)
        << std::hex << c.old << " " << c.colour << " op " << c.operation << " level " << std::dec << c.level;
}

TEST_F(Palettes, PalAllocReplacesAGridWithBlackColours) {
  uint8_t* grid = TakeEffectSlot(5, 64);
  ASSERT_NE(grid, nullptr);
  std::fill(grid, grid + 64, 0xAB);
  RunScript("PalAlloc 5, 3");
  EXPECT_EQ(Words(5), (std::vector<uint32_t>{0, 0, 0}));
  EXPECT_EQ(EffectSlotData(5).size, 12u);
}

TEST_F(Palettes, PalSetCombinesOneEntryAndIgnoresIndexesOutsideThePalette) {
  RunScript(
      "PalAlloc 1, 4\n"
      "PalSet 1, 0, 0x7F112233, 0, 0\n"
      "PalSet 1, 1, 0x7F112233, 0, 0\n"
      "PalSet 1, 0, 0x445566, 1, 255\n"  // mix at 255: the new R, G, B, alpha 0
      "PalSet 1, 1, 0x445566, 1, 0\n"    // mix at 0: the old R, G, B, alpha 0
      "PalSet 1, 2, 0xF0F0F0, 0, 0\n"
      "PalSet 1, 2, 0x202020, 2, 255\n"
      "PalSet 1, 4, 0x123456, 0, 0\n"
      "PalSet 1, -1, 0x123456, 0, 0\n"
      "PalSet 32, 0, 0x123456, 0, 0\n"
      "PalSet -1, 0, 0x123456, 0, 0\n"
      "PalSet 2, 0, 0x123456, 0, 0");
  EXPECT_EQ(Words(1), (std::vector<uint32_t>{0x00445566, 0x00112233, 0x00FFFFFF, 0}));
  EXPECT_EQ(EffectSlotData(2).data, nullptr);
}

TEST_F(Palettes, PalSetGroupVisitsTheEntriesThatMatch) {
  struct Case {
    const char* operands;  // mask, set bits, match
    std::vector<uint32_t> want;
  };
  constexpr uint32_t k = 0x123456;
  const Case cases[] = {
      {"1, 0, 1", {0, k, 0, k, 0, k, 0, k}},  // every odd entry
      {"3, 0, 2", {0, 0, k, 0, 0, 0, k, 0}}, {"0, 4, 4", {k, k, k, k, k, k, k, k}},
      {"1, 1, 0", {0, 0, 0, 0, 0, 0, 0, 0}},  // the set bits can never give the match
      {"6, 1, 5", {0, 0, 0, 0, k, k, 0, 0}},
  };
  for (const Case& c : cases) {
    RunScript(std::string("PalAlloc 0, 8\nPalSetGroup 0, ") + c.operands + ", 0x123456, 0, 0");
    EXPECT_EQ(Words(0), c.want) << c.operands;
  }
  // The blending operations apply to each selected entry.
  RunScript("PalAlloc 0, 4\nPalSetGroup 0, -1, 0, 0, 0x80, 0, 0\nPalSetGroup 0, 0, 0, 0, 0x40, 2, 255");
  EXPECT_EQ(Words(0), (std::vector<uint32_t>{0xC0, 0x40, 0x40, 0x40}));
}

TEST_F(Palettes, PalGetCopiesOnlyEntriesThatExistIntoRegistersThatExist) {
  for (int r : {100, 101, 102, 200, 201, 202, 300, 301, 302, 400, 500, 4998, 4999}) SetRegister(r, -7);
  RunScript(
      "PalAlloc 1, 4\n"
      "PalSet 1, 0, 0x10, 0, 0\nPalSet 1, 1, 0x11, 0, 0\nPalSet 1, 2, 0x12, 0, 0\nPalSet 1, 3, 0xFF000013, 0, 0\n"
      "PalGet 1, 1, 2, 100\n"
      "PalGet 1, 3, 5, 200\n"
      "PalGet 1, -1, 3, 300\n"
      "PalGet 1, 0, 4, 4998\n"
      "PalGet 1, 0, -3, 400\n"
      "PalGet 7, 0, 4, 500");
  EXPECT_EQ(Reg(100), 0x11);
  EXPECT_EQ(Reg(101), 0x12);
  EXPECT_EQ(Reg(102), -7);
  EXPECT_EQ(Reg(200), static_cast<int32_t>(0xFF000013u));
  EXPECT_EQ(Reg(201), -7);
  EXPECT_EQ(Reg(300), -7);
  EXPECT_EQ(Reg(301), 0x10);
  EXPECT_EQ(Reg(302), 0x11);
  EXPECT_EQ(Reg(4998), 0x10);
  EXPECT_EQ(Reg(4999), 0x11);
  EXPECT_EQ(Reg(400), -7);
  EXPECT_EQ(Reg(500), -7);
}

TEST_F(Palettes, PalFreeReleasesWhateverTheSlotHolds) {
  RunScript("LTblAlloc 3, 2\nPalFree 3\nPalFree 4\nPalAlloc 6, 2\nLTblFree 6");
  EXPECT_EQ(EffectSlotSize(3), 0u);
  EXPECT_EQ(EffectSlotData(3).data, nullptr);
  EXPECT_EQ(EffectSlotSize(4), 0u);
  EXPECT_EQ(EffectSlotSize(6), 0u);
}

TEST_F(Palettes, ACountTooLargeIsReportedAndLeavesNoBlock) {
  SetRegister(20, -7);
  RunScript("PalAlloc 3, 0x2000001\nPalSet 3, 0, 1, 0, 0\nPalGet 3, 0, 1, 20\nPalFree 3\nPalAlloc 4, -1");
  EXPECT_EQ(EffectSlotSize(3), 0x8000004u);  // the size stays recorded
  EXPECT_EQ(EffectSlotData(3).data, nullptr);
  EXPECT_EQ(Reg(20), -7);
  EXPECT_EQ(EffectSlotSize(4), 0u);  // a negative count asks for nothing
  ASSERT_EQ(runner.log().size(), 1u);
  EXPECT_EQ(runner.log()[0], "Effect Slot Alloc Error:[3]\n");
}

TEST_F(Palettes, PalLoadTakesWholeColoursAndIgnoresTheBytesLeftOver) {
  runner.dir.Write("Graph/pal.BMP", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  SetRegister(8, -7);
  RunScript("PalAlloc 3, 9\nPalLoad 3, \"pal\", 7\nPalLoad 4, \"pal\", -1");
  EXPECT_EQ(Words(3), (std::vector<uint32_t>{0x04030201, 0x08070605}));
  EXPECT_EQ(Words(4), Words(3));
  EXPECT_EQ(EffectSlotData(3).size, 8u);
  EXPECT_EQ(Reg(7), 2);
  EXPECT_EQ(Reg(8), -7);
  EXPECT_TRUE(runner.log().empty());
  EXPECT_TRUE(runner.boxes.empty());
}

TEST_F(Palettes, PalLoadUnpacksAnFbxFile) {
  const std::vector<uint8_t> plain = LeBytes({0xFF102030, 0x00405060, 0x11111111});
  runner.dir.Write("Graph/packed.FBX", EncodeFbx(plain, "PAL"));
  RunScript("PalLoad 9, \"packed\", 1");
  EXPECT_EQ(Words(9), (std::vector<uint32_t>{0xFF102030, 0x00405060, 0x11111111}));
  EXPECT_EQ(Reg(1), 3);
}

TEST_F(Palettes, AFailedLoadLeavesTheSlotAndLogsTheName) {
  const std::vector<uint8_t> plain = LeBytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  std::vector<uint8_t> truncated = EncodeFbx(plain, "PAL");
  truncated.resize(kFbxHeaderSize + 3);
  // The header claims 40 bytes; the stream holds 8.
  std::vector<uint8_t> lying = EncodeFbx(LeBytes({1, 2}), "PAL");
  lying[12] = 40;
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file at all
    std::vector<uint8_t> contents;
    size_t boxes;
  };
  const Case cases[] = {
      {"missing", nullptr, {}, 1},  // one attempt: the retry box once
      {"empty", "Graph/empty.BMP", {}, 0},
      {"cut", "Graph/cut.FBX", truncated, 0},
      {"lying", "Graph/lying.FBX", lying, 0},
  };
  for (const Case& c : cases) {
    if (c.file) runner.dir.Write(c.file, c.contents);
    runner.boxes.clear();
    ScriptLogLines().clear();
    SetRegister(5, -7);
    RunScript(std::string("PalAlloc 2, 2\nPalSet 2, 1, 0x00ABCDEF, 0, 0\nPalLoad 2, \"") + c.name + "\", 5");
    EXPECT_EQ(Words(2), (std::vector<uint32_t>{0, 0x00ABCDEF})) << c.name;
    EXPECT_EQ(Reg(5), 0) << c.name;
    // A damaged file may also get the file layer's own error line first.
    ASSERT_GE(runner.log().size(), 1u) << c.name;
    EXPECT_EQ(runner.log().back(), std::string("Palette Load Error:[") + c.name + "]\n");
    EXPECT_EQ(runner.boxes.size(), c.boxes) << c.name;
  }
}

}  // namespace
}  // namespace emaki::test
