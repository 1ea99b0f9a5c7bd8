// Data tables in the effect slots: creation, element addresses, text loads
// with their padding, and every FreeDBCtrl operation from a script.
#include "sim/free_db.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "effects/effect_slots.h"
#include "platform/log.h"
#include "script/byte_order.h"
#include "script/headless_runner.h"

namespace emaki::test {
namespace {

class DataTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEffectSlots();
    BindDataTableCommands();
    platform::SetLogCapture([this](uint32_t category, const std::string& line) {
      if (category == platform::kLogData) dataLog.push_back(line);
    });
  }
  void TearDown() override {
    platform::SetLogCapture({});
    ResetEffectSlots();
  }

  // Each script has a name of its own: a loaded script stays loaded.
  void Run(const std::string& statements) {
    const std::string name = "t" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
  }
  static std::vector<uint32_t> Words(int slot) {
    const EffectSlotBlock b = EffectSlotData(slot);
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i + 4 <= b.size; i += 4) words.push_back(GetLe32(b.data + i));
    return words;
  }
  static int32_t ElementWord(int slot, std::vector<int32_t> indices, int word) {
    const uint8_t* e = FreeDBElement(slot, indices);
    return e ? static_cast<int32_t>(GetLe32(e + 4 * word)) : INT32_MIN;
  }

  HeadlessRunner runner;
  std::vector<std::string> dataLog;

 private:
  int runs_ = 0;
};

TEST_F(DataTableTest, CreateLaysOutTheHeaderAndZeroElements) {
  Run("FreeDBCtrl 100, 3, 0, -7, 6, 2, 3, 4");
  EXPECT_EQ(runner.Reg(100), 12);
  const std::vector<uint32_t> w = Words(3);
  ASSERT_EQ(w.size(), (12u + 8 + 8 * 12) / 4);  // element size 6 raised to 8
  EXPECT_EQ(w[0], static_cast<uint32_t>(-7));
  EXPECT_EQ(w[1], 8u);
  EXPECT_EQ(w[2], 2u);
  EXPECT_EQ(w[3], 3u);
  EXPECT_EQ(w[4], 4u);
  for (size_t i = 5; i < w.size(); ++i) EXPECT_EQ(w[i], 0u) << i;

  // The first index runs fastest; an index equal to its dimension is outside.
  const uint8_t* base = FreeDBElement(3, {});
  EXPECT_EQ(FreeDBElement(3, std::vector<int32_t>{2, 1}), base + 8 * (2 + 3 * 1));
  EXPECT_EQ(FreeDBElement(3, std::vector<int32_t>{2, 3}), base + 8 * (2 + 3 * 3));
  EXPECT_EQ(FreeDBElement(3, std::vector<int32_t>{3, 0}), nullptr);
  EXPECT_EQ(FreeDBElement(3, std::vector<int32_t>{0, 4}), nullptr);
  EXPECT_EQ(FreeDBElement(3, std::vector<int32_t>{-1, 0}), nullptr);
  EXPECT_EQ(FreeDBElement(4, {}), nullptr);
}

TEST_F(DataTableTest, CreateResults) {
  const struct {
    const char* operands;
    int32_t result;
    uint32_t size;  // the slot's block afterwards, 0 for none
  } cases[] = {
      {"5, 0", 1, 12 + 8},            // no dimensions: one element
      {"5, -3", 1, 12 + 8},           // n below 0 counts as none
      {"5, 1, 0", 0, 12 + 4},         // a zero dimension: no element
      {"0, 2, 10, 10", 100, 12 + 8},  // element size 0
      {"-1, 1, 1", 0, 0},             // negative element size
      {"4, 1, -2", 0, 0},             // negative dimension
      {"4, 2, 65536, 65536", 0, 0},   // 2^32 elements: nothing allocated
      {"4, 1, 40000000", 0, 0},       // 160 MB, past the slot limit
      {"4, 3, 2, 2", 0, 0},           // fewer dimensions than n
  };
  for (const auto& c : cases) {
    ResetEffectSlots();
    Run(std::string("FreeDBCtrl 100, 6, 0, 1, ") + c.operands);
    EXPECT_EQ(runner.Reg(100), c.result) << c.operands;
    EXPECT_EQ(EffectSlotData(6).size, c.size) << c.operands;
  }
}

TEST_F(DataTableTest, WordCopiesStopAtTheRegistersAndTheElementEnd) {
  Run("FreeDBCtrl -1, 2, 0, 0, 32, 1, 3");
  for (int w = 0; w < 8; ++w) PutLe32(FreeDBElement(2, std::vector<int32_t>{1}) + 4 * w, 100 + w);
  const struct {
    const char* operands;
    int32_t result;
    std::vector<std::pair<int, int32_t>> registers;
  } cases[] = {
      {"4998, 0, 5, 1", 2, {{4998, 100}, {4999, 101}}},
      {"100, 6, 5, 1", 2, {{100, 106}, {101, 107}}},
      {"200, -2, 4, 1", 2, {{200, 0}, {202, 100}, {203, 101}}},  // pairs with a negative number passed over
      {"-3, 0, 5, 1", 2, {{0, 103}, {1, 104}}},
      {"300, 0, 2147483647, 1", 8, {{300, 100}, {307, 107}, {308, 0}}},
      {"400, 0, 3, 3", 0, {{400, 0}}},  // index equal to the dimension
  };
  for (const auto& c : cases) {
    Registers()[0] = Registers()[1] = 0;
    Run(std::string("FreeDBCtrl 10, 2, 256, ") + c.operands);
    EXPECT_EQ(runner.Reg(10), c.result) << c.operands;
    for (auto [reg, value] : c.registers) EXPECT_EQ(runner.Reg(reg), value) << c.operands << " @" << reg;
  }
  Run("@500 = 7\n@501 = 8\nFreeDBCtrl 10, 2, 257, 500, 6, 9, 2");
  EXPECT_EQ(runner.Reg(10), 2);
  EXPECT_EQ(ElementWord(2, {2}, 6), 7);
  EXPECT_EQ(ElementWord(2, {2}, 7), 8);
  Run("FreeDBCtrl 10, 9, 256, 0, 0, 1, 0");
  EXPECT_EQ(runner.Reg(10), 0);  // no table in the slot
}

TEST_F(DataTableTest, LoadPadsToTheGivenDimensionsAndWritesTheLastBack) {
  ASSERT_TRUE(runner.dir.Write("Dat/five.txt", "// x, y\n1,10\n2,20\n3,30\n4,40\n5,50\n"));
  Run("FreeDBCtrl 100, 4, 1, \"five\", 9, \"%d%d\", 2, 2, 0");
  EXPECT_EQ(runner.Reg(100), 6);
  const std::vector<uint32_t> w = Words(4);
  ASSERT_EQ(w.size(), 5u + 6 * 2);
  EXPECT_EQ(w[0], 9u);
  EXPECT_EQ(w[1], 8u);
  EXPECT_EQ(w[2], 2u);
  EXPECT_EQ(w[3], 2u);
  EXPECT_EQ(w[4], 3u);  // 6 rows / 2
  EXPECT_EQ(ElementWord(4, {0, 2}, 0), 5);
  EXPECT_EQ(ElementWord(4, {1, 2}, 1), 50);  // the last row again
  EXPECT_EQ(ElementWord(4, {1, 1}, 1), 40);

  // One dimension, left out: the row count.
  Run("FreeDBCtrl 100, 5, 1, \"five\", 0, \"%d%d\", 1");
  EXPECT_EQ(runner.Reg(100), 5);
  EXPECT_EQ(FreeDBDimensionCount(5), 1u);
  EXPECT_EQ(ElementWord(5, {4}, 1), 50);
  EXPECT_TRUE(dataLog.empty());
}

TEST_F(DataTableTest, LoadFailures) {
  ASSERT_TRUE(runner.dir.Write("Dat/empty.txt", "// nothing but a comment\n\n"));
  ASSERT_TRUE(runner.dir.Write("Dat/one.txt", "1\n"));
  Run("FreeDBCtrl -1, 4, 0, 0, 4, 1, 2");
  const uint8_t* before = EffectSlotData(4).data;

  // Missing: the data log line, the slot unchanged.
  Run("FreeDBCtrl 100, 4, 1, \"nofile\", 0, \"%d\", 1");
  EXPECT_EQ(runner.Reg(100), 0);
  EXPECT_EQ(dataLog, std::vector<std::string>{"GLine Load Error:[nofile]\n"});
  EXPECT_EQ(EffectSlotData(4).data, before);

  // A given dimension below 1 loads nothing.
  Run("FreeDBCtrl 100, 4, 1, \"one\", 0, \"%d\", 2, 0");
  EXPECT_EQ(runner.Reg(100), 0);
  EXPECT_EQ(EffectSlotData(4).data, before);

  // No row: the old table is released.
  Run("FreeDBCtrl 100, 4, 1, \"empty\", 0, \"%d\", 1");
  EXPECT_EQ(runner.Reg(100), 0);
  EXPECT_EQ(EffectSlotData(4).data, nullptr);
  EXPECT_EQ(dataLog.size(), 1u);
}

// Reading stops at the rows that fit the slot limit with the header and
// the padding to the given dimensions: rows that alone would fill the limit
// load as the rows that fit beside the header.
TEST_F(DataTableTest, LoadStopsAtTheRowsThatFitWithTheHeader) {
  std::string lines;
  for (int i = 0; i < 178490; ++i) lines += "a\n";
  ASSERT_TRUE(runner.dir.Write("Dat/many.txt", lines));
  // 128 text columns of 4096 bytes: rows of 512 KiB, 256 of them the whole
  // 128 MiB limit.
  std::string wide;
  for (int i = 0; i < 128; ++i) wide += "%4096s";
  constexpr uint64_t kWideRow = 128 * 4096;
  const struct {
    std::string operands;
    int32_t result;
    uint64_t size;
  } cases[] = {
      {"\"" + wide + "\", 1", 255, 16 + 255 * kWideRow},
      // Steps of 2: 255 rows fit, 254 make whole steps.
      {"\"" + wide + "\", 2, 2", 254, 20 + 254 * kWideRow},
      // 752-byte rows: 178481 of them and the header are the limit exactly.
      {"\"%752s\", 1", 178481, 134217728},
  };
  for (const auto& c : cases) {
    ResetEffectSlots();
    Run("FreeDBCtrl 100, 6, 1, \"many\", 0, " + c.operands);
    EXPECT_EQ(runner.Reg(100), c.result) << c.operands.substr(0, 20);
    EXPECT_EQ(EffectSlotData(6).size, c.size) << c.operands.substr(0, 20);
  }
}

TEST_F(DataTableTest, FreeAndUnknownOperationsStoreMinusOne) {
  Run("FreeDBCtrl -1, 7, 0, 0, 4, 1, 2\nFreeDBCtrl 100, 7, 0xFFFF\nFreeDBCtrl 101, 7, 2\nFreeDBCtrl 5000, 7, 0, 0, 4, "
      "0");
  EXPECT_EQ(runner.Reg(100), -1);
  EXPECT_EQ(runner.Reg(101), -1);
  // The last stored nothing (register 5000 is outside) but made its table.
  ASSERT_NE(EffectSlotData(7).data, nullptr);
  EXPECT_EQ(EffectSlotData(7).size, 16u);
}

// The curve operation's pairs as floats: 4 runs of count / 4, second halves 0.
class DataTableCurve : public DataTableTest {
 protected:
  void SetUp() override {
    DataTableTest::SetUp();
    ObjectRecord& o = *AllocObject(40);
    o[kOriginX] = 30;
    o[kOriginY] = 100;
    o[kSrcRectWidth] = 200;
    o[kSrcRectHeight] = 150;  // extents 30, 100, 170, 50
  }
  std::vector<float> Pairs(int first, int count) {
    std::vector<float> x;
    const uint8_t* e = FreeDBElement(1, {});
    for (int i = first; i < first + count; ++i) {
      EXPECT_EQ(GetLe32(e + 8 * i + 4), 0u) << i;
      x.push_back(std::bit_cast<float>(GetLe32(e + 8 * i)));
    }
    return x;
  }
};

TEST_F(DataTableCurve, FlatWithEasedEnds) {
  Run("FreeDBCtrl -1, 1, 0, 0, 8, 1, 40\nFreeDBCtrl 100, 1, 0x8000, 16, 2, 32, 40, 150, 3");
  EXPECT_EQ(runner.Reg(100), -1);
  const double a = 1.5;
  const double k = 1 / (a + std::sqrt(2.0));
  std::vector<float> run(8);
  for (int i = 0; i < 8; ++i) {
    const int t = i < 3 ? i : i >= 5 ? 8 - i : -1;
    run[i] = static_cast<float>(t < 0 ? a : a * (k + (1 - k) * std::sin(t * std::numbers::pi / 6)));
  }
  const std::vector<float> got = Pairs(2, 32);
  for (int i = 0; i < 32; ++i) EXPECT_NEAR(got[i], run[i % 8], 1e-6) << i;
  EXPECT_EQ(Pairs(0, 2), (std::vector<float>{0, 0}));
  EXPECT_EQ(Pairs(34, 6), std::vector<float>(6, 0.0f));
}

TEST_F(DataTableCurve, Mode32AndTheFittedScale) {
  Run("FreeDBCtrl -1, 1, 0, 0, 8, 1, 40\nFreeDBCtrl 100, 1, 0x8000, 32, 0, 16, 40, 50, 20");
  for (int i = 0; i < 4; ++i) {
    const double angle = i * (std::numbers::pi / 2) / 4;
    const double x = static_cast<double>(std::sqrt(2.0f)) * 1.5 * std::cos(angle - std::numbers::pi / 4) *
                         (1 + 0.2 * (1 - std::cos(4 * angle)) / 2) -
                     1;
    for (int run = 0; run < 4; ++run) EXPECT_NEAR(Pairs(run * 4 + i, 1)[0], x, 1e-5) << i;
  }
  // A = 2: 2 * 170 > 300, so s = 300 / 170; then A = 0.2: 0.2 * 30 < 10, so s = 10 / 30.
  const struct {
    const char* operands;
    float scale;
  } fits[] = {{"200, 5, 300", 300.0f / 170}, {"20, 10, 300", 10.0f / 30}, {"100, 10, 300", 1.0f}};
  for (const auto& f : fits) {
    Run(std::string("FreeDBCtrl 100, 1, 0x8000, 0, 0, 40, 40, ") + f.operands);
    EXPECT_EQ(Pairs(0, 40), std::vector<float>(40, f.scale)) << f.operands;
  }
}

TEST_F(DataTableCurve, PairsOutsideTheTableAreCutAndAMissingObjectWritesNothing) {
  Run("FreeDBCtrl -1, 1, 0, 0, 8, 1, 10\nFreeDBCtrl 100, 1, 0x8000, 0, 6, 16, 40, 100, 0, 999");
  const std::vector<float> got = Pairs(0, 10);
  EXPECT_EQ(got, (std::vector<float>{0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
  Run("FreeDBCtrl -1, 1, 0, 0, 8, 1, 10\nFreeDBCtrl 100, 1, 0x8000, 0, -2, 16, 41, 100, 0, 999");
  EXPECT_EQ(Pairs(0, 10), std::vector<float>(10, 0.0f));
}

}  // namespace
}  // namespace emaki::test
