// The page snapshot's chip block: the first emitter recorded at the page
// start, and rebuilt with its particles by a restore.
#include "saves/saves_fixture.h"
#include "scene/chips.h"
#include "script/byte_order.h"
#include "script/object_table.h"

namespace emaki::test {
namespace {

int32_t ChipWordIn(const std::vector<uint8_t>& image, int word) {
  return static_cast<int32_t>(GetLe32(image.data() + kSnapshotChip + 4 * word));
}

class ChipSnapshot : public SavesTest {
 protected:
  void SetUp() override {
    SavesTest::SetUp();
    BindChipCommands();
    CreateSurfaceSlot(40, 8, 6, 0);
  }
};

TEST_F(ChipSnapshot, ThePageStartRecordsTheFirstEmitter) {
  // Chip 1 is a particle of emitter 2 by the time the page starts.
  AllocChip(0);
  StartPage(
      "ChipAlloc 100, 0, 200, 1, 300, 40, 65536\nChipAlloc 101, 2, 300, 1, 400, 40, 65536\n"
      "ChipPrm 1, 1, 2, 0\nChipPrm 2, 6, 3, 0\nIPageStart 5, 0\nWait 100000");
  runner.Tick();
  ASSERT_EQ(runner.Reg(100), 2);
  const std::vector<uint8_t> image = Snapshot();
  for (int w = 0; w < kChipWordCount; ++w) EXPECT_EQ(ChipWordIn(image, w), ChipAt(2)[w]) << w;
  EXPECT_EQ(ChipWordIn(image, kChipParent), 2);
  EXPECT_EQ(ChipWordIn(image, kChipWarmUp), 3);
  EXPECT_EQ(ChipWordIn(image, kChipImageScale), 65536);
}

TEST_F(ChipSnapshot, ARestoreFreesEveryChipAndWarmsTheSavedEmitterUp) {
  StartPage("ChipAlloc 100, 0, 200, 1, 300, 40, 65536\nChipPrm 1, 6, 10, 0\nIPageStart 5, 0\nWait 100000");
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  ASSERT_EQ(ChipWordIn(image, kChipWarmUp), 10);
  // Later: particles, a second emitter, and an object the chips do not own.
  for (int i = 0; i < 5; ++i) StepChips();
  AllocChip(0);
  ASSERT_EQ(ChipLiveCount(), 12);
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  // Ten warm-up steps of two spawns each under the one emitter, id 1 again.
  EXPECT_EQ(ChipLiveCount(), 21);
  EXPECT_EQ(ChipAt(1)[kChipParent], 1);
  for (int id = 2; id <= 21; ++id) {
    EXPECT_EQ(ChipAt(id)[kChipParent], 1) << id;
    const int32_t object = ChipAt(id)[kChipObject];
    EXPECT_TRUE(object >= 200 && object < 300) << object;
    EXPECT_NE(GetObject(object), nullptr);
  }
  for (int o = 220; o < 300; ++o) EXPECT_EQ(GetObject(o), nullptr) << o;
}

}  // namespace
}  // namespace emaki::test
