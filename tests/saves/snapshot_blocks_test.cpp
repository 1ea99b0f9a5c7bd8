// The blocks that modules above the services keep in a page snapshot (the
// selection menu, the motion tables) through IPageStart's recording and a
// restore, as start-up wires them; and the global save written off the
// frame.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "files/file_access.h"
#include "saves/saves_fixture.h"
#include "script/byte_order.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/save_files.h"
#include "sim/motion_tables.h"
#include "ui/selection_menus.h"

namespace emaki::test {
namespace {

int32_t WordAt(const std::vector<uint8_t>& image, size_t offset) {
  return static_cast<int32_t>(GetLe32(image.data() + offset));
}

class SnapshotBlocksTest : public SavesTest {
 protected:
  void SetUp() override {
    SavesTest::SetUp();
    ResetSelectionMenus();
    BindSelectionMenuCommands();
    SetHook(&PageSnapshotHooks::saveMenus, SaveMenuSnapshot);
    SetHook(&PageSnapshotHooks::checkMenus, CheckMenuSnapshot);
    SetHook(&PageSnapshotHooks::restoreMenus, RestoreMenuSnapshot);
  }
  void TearDown() override {
    ResetSelectionMenus();
    SavesTest::TearDown();
  }
};

// Two items, a companion and the rectangle at the page start; the page then
// clears them; the restore brings them back, and the words lie where the
// layout puts them.
TEST_F(SnapshotBlocksTest, TheMenuBlockComesBackWithThePage) {
  StartPage(
      "SetMenu 0, 3, 1\nSetMenu 1, 7, 0\nMenuStsSet 1, 0x800, 1\nMenuCSet 9\nSetMenuRect 10, 20, 300, 200\n"
      "IPageStart 5, 0\nMenuInit\nSetMenuRect 0, 0, 0, 0\nWait 100000");
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  EXPECT_EQ(WordAt(image, kSnapshotMenu + 4), 7);                                     // item 1's object
  EXPECT_EQ(WordAt(image, kSnapshotMenu + 128), 1);                                   // item 0 enabled
  EXPECT_EQ(WordAt(image, kSnapshotMenu + 256), 9);                                   // the companion
  EXPECT_EQ(WordAt(image, kSnapshotMenu + 384), 1);                                   // its count
  EXPECT_EQ(static_cast<uint32_t>(WordAt(image, kSnapshotMenu + 392)), 0x80000800u);  // item 1's state
  EXPECT_EQ(WordAt(image, kSnapshotMenu + 524), 310);                                 // x + width
  EXPECT_EQ(MainSelectionMenu().companionCount, 0);
  EXPECT_EQ(MainSelectionMenu().rect.right, 0);

  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  const SelectionMenu& m = MainSelectionMenu();
  EXPECT_EQ(m.itemObjects[0], 3);
  EXPECT_EQ(m.itemObjects[1], 7);
  EXPECT_EQ(m.itemEnabled[0], 1);
  EXPECT_EQ(m.itemEnabled[1], 0);
  EXPECT_EQ(static_cast<uint32_t>(m.itemStates[1]), 0x80000800u);
  EXPECT_EQ(m.companionCount, 1);
  EXPECT_EQ(m.companions[0], 9);
  EXPECT_EQ((std::array<int32_t, 4>{m.rect.left, m.rect.top, m.rect.right, m.rect.bottom}),
            (std::array<int32_t, 4>{10, 20, 310, 220}));
  // A companion count past 16 is refused before anything changes.
  std::vector<uint8_t> spoilt = image;
  PutLe32(spoilt.data() + kSnapshotMenu + 384, 17);
  EXPECT_EQ(RestorePageSnapshot(SnapshotView(spoilt.data(), kPageSnapshotSize)), 0);
}

// An idle run slot's words, a target and a stand-picture definition at the
// page start; changed after it; back after the restore.
TEST_F(SnapshotBlocksTest, TheMotionBlockComesBackWithThePage) {
  StartPage("IPageStart 5, 0\nWait 100000");
  MotionSlot& slot = MotionSlots()[3];
  slot.counter = 17;
  slot.start = {1, 2, 3, 4};
  slot.current = {5, 6, 7, 8, 9};
  MotionTargets()[2] = {kMotionTargetObject, 42};
  MotionDefs()[4][0] = 0x1;
  MotionDefs()[4][16] = -12;
  runner.Tick();
  const std::vector<uint8_t> image = Snapshot();
  // Slot 3's counter: 35 words a slot, the counter after target, program,
  // step and durations.
  const size_t slotAt = kSnapshotMotion + 3 * 140;
  EXPECT_EQ(WordAt(image, slotAt + 4 * (1 + 8 + 1 + 8)), 17);
  EXPECT_EQ(WordAt(image, kSnapshotMotion + 2800 + 8 * 2 + 4), 42);
  EXPECT_EQ(WordAt(image, kSnapshotMotion + 2960 + 68 * 4 + 64), -12);
  ResetMotionTables();
  ASSERT_EQ(RestorePageSnapshot(SnapshotView(image.data(), kPageSnapshotSize)), 1);
  EXPECT_EQ(MotionSlots()[3].counter, 17);
  EXPECT_EQ(MotionSlots()[3].start, (std::array<int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(MotionSlots()[3].current, (std::array<int32_t, 5>{5, 6, 7, 8, 9}));
  EXPECT_EQ(MotionTargets()[2].kind, kMotionTargetObject);
  EXPECT_EQ(MotionTargets()[2].index, 42);
  EXPECT_EQ(MotionDefs()[4][0], 0x1);
  EXPECT_EQ(MotionDefs()[4][16], -12);
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Many changes in a row: the caller only queues; after the flush the file
// holds the newest values whole, and no temporary file is left.
TEST_F(SavesTest, GlobalSaveWritesOffTheFrameLeaveTheNewestFileWhole) {
  GlobalSaveEnabled() = 1;
  for (int32_t n = 1; n <= 200; ++n) SetGlobalValue(8, n);
  ASSERT_TRUE(FlushGameFileWrites());
  const std::vector<uint8_t> file = ReadHostFile(runner.dir / "KZ7V_gbl.dat");
  ASSERT_EQ(file.size(), kGlobalSaveSize);
  EXPECT_TRUE(DecodeGlobalSave(file, SaveKindNames(kSaveKindGlobal).magic));
  EXPECT_EQ(GetLe32(file.data() + 3680 + 4 * 8), 200u);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(runner.dir.path())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    ++entries;
  }
  EXPECT_GT(entries, 0u);
  // Reading it back waits for what is queued.
  SetGlobalValue(8, 201);
  SetGlobalValue(8, 0);
  EXPECT_EQ(ReadGlobalSave(), 1);
  EXPECT_EQ(GetGlobalValue(8), 0);
}

}  // namespace
}  // namespace emaki::test
