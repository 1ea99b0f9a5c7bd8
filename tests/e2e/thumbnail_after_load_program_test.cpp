// The real program saves a page reached by a load: slot 2, written at the
// page's start again, keeps the picture slot 1 took of that page, whether
// the page came back from slot 1 in a second start of the program or from
// the rewind ring in the same start.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/scrambler.h"
#include "program_run.h"
#include "services/page_snapshot.h"
#include "services/save_files.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// The page's picture and the one over the page after it.
constexpr uint8_t kRoom[3] = {40, 130, 210};  // B, G, R
constexpr uint8_t kOther[3] = {200, 90, 20};  // B, G, R

Bytes Plain(const uint8_t bgr[3]) {
  BmpLayout bmp;
  bmp.width = 800;
  bmp.height = 600;
  Bytes row;
  for (int x = 0; x < 800; ++x) row.insert(row.end(), {bgr[0], bgr[1], bgr[2]});
  bmp.rows.assign(600, row);
  return WriteBmp(bmp);
}

// Page 5 shows room.bmp (surface 5, object 3, both recorded); registers
// 2500 and up are not part of a page, so @2500 tells the page started again
// after the load, which saves it into slot 2 and ends.
constexpr char kPrologue[] =
    ":start\n"
    "ScrSnap 0, 1001\n"
    "IFileSet 0, \"room.bmp\"\n"
    "IFileSet 1, \"other.bmp\"\n"
    "ISurfSet 5\n"
    "IChrSet 3\n";
constexpr char kPageFive[] =
    "LoadPic 5, \"room\"\n"
    "CMake 3, 5, 0, 0, 800, 600, 0, 0, 0, 10\n"
    "CShow 3, 1\n"
    "Wait 1\n"
    "RedrawWait\n"
    "IPageStart 5, 0\n"
    "If @2500 \"again\"\n"
    "ISave 1\n";
constexpr char kAgain[] =
    ":again\n"
    "ISave 2\n"
    "GameEnd 0\n"
    "Wait 100\n";

// First start: page 5 into slot 1, end. Second start: load slot 1.
std::string SecondStartGame() {
  return std::string(kPrologue) +
         "IFileChk 1, 300\n"
         "If @301 \"resume\"\n" +
         kPageFive +
         "IPageEnd 0, 0\n"
         "GameEnd 0\n"
         "Wait 100\n"
         ":resume\n"
         "@2500 = 1\n"
         "ILoad 1\n"
         "Wait 100000\n" +
         kAgain;
}

// One start: page 5 into slot 1 and the ring, page 6 under another
// picture, then back to page 5 from the ring.
std::string RewindGame() {
  return std::string(kPrologue) + kPageFive +
         "ISave 0x800000\n"
         "IPageEnd 0, 0\n"
         "LoadPic 6, \"other\"\n"
         "CMake 4, 6, 0, 0, 800, 600, 0, 0, 0, 20\n"
         "CShow 4, 1\n"
         "Wait 1\n"
         "RedrawWait\n"
         "IPageStart 6, 0\n"
         "@2500 = 1\n"
         "ILoad 0x800000\n"
         "Wait 100000\n" +
         kAgain;
}

// The page thumbnail (120 x 90, B, G, R) of a slot file the program wrote.
std::vector<uint8_t> SlotThumbnail(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (file.size() != kSlotSaveSize || !UnscrambleBuffer(file) || file.size() != kSlotImageSize) return {};
  const auto at = file.begin() + 24 + static_cast<std::ptrdiff_t>(kSnapshotPageThumbnail);
  return {at, at + 120 * 90 * 3};
}

// Plays the game over `starts` starts of the program; slot 2's thumbnail
// then shows the room in its middle as slot 1's does.
void ExpectSlotTwoKeepsSlotOnesPicture(const std::string& script, int starts) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Graph/room.bmp", Plain(kRoom)));
  ASSERT_TRUE(game.Write("Graph/other.bmp", Plain(kOther)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  for (int start = 1; start <= starts; ++start) {
    const ProgramRun run = RunProgram(game.path(), {});
    ASSERT_EQ(run.status, 32) << "start " << start << ": " << run.errors;
    EXPECT_EQ(run.errors, "") << "start " << start;
  }
  const std::vector<uint8_t> first = SlotThumbnail(game / "Save/KZ7V_s01.dat");
  const std::vector<uint8_t> second = SlotThumbnail(game / "Save/KZ7V_s02.dat");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  // The middle of the picture, clear of anything but the room.
  for (int y = 30; y < 60; ++y) {
    for (int x = 40; x < 80; ++x) {
      const size_t i = static_cast<size_t>(y * 120 + x) * 3;
      for (size_t k = 0; k < 3; ++k) {
        ASSERT_EQ(first[i + k], kRoom[k]) << "slot 1 at " << x << ", " << y << " byte " << k;
        ASSERT_EQ(second[i + k], first[i + k]) << "slot 2 at " << x << ", " << y << " byte " << k;
      }
    }
  }
}

TEST(ThumbnailAfterLoadProgram, ASaveOfAPageReachedByALoadKeepsThePagesPicture) {
  InitScrambleKeys();
  const struct {
    const char* why;
    std::string script;
    int starts;
  } kCases[] = {
      {"slot 1 loaded by a second start", SecondStartGame(), 2},
      {"the ring's entry loaded in the same start", RewindGame(), 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    ExpectSlotTwoKeepsSlotOnesPicture(c.script, c.starts);
  }
}

}  // namespace
}  // namespace emaki::test
