/*
 * Looks names up in a temporary folder while files come and go, checking that remembered listings
 * ignore case, notice changes and stay fixed during a FolderListingPass. The listings are shared
 * beyond one test, so the fixture forgets them before and after each one.
 */
#include "files/folder_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using test::TempGameDir;

class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetFolderListings(); }
  void TearDown() override { ForgetFolderListings(); }

  // The folder's times an hour back, so its listing counts as settled.
  void AgeFolder() const {
    // utimensat takes the access time first and the modification time second. Adding or removing a
    // file renews the folder's modification time, so this has to run after the last such change.
    struct timespec old[2];
    clock_gettime(CLOCK_REALTIME, &old[0]);
    old[0].tv_sec -= 3600;
    old[1] = old[0];
    ASSERT_EQ(utimensat(AT_FDCWD, dir.path().c_str(), old, 0), 0);
  }

  TempGameDir dir;
};

// Needs a case-sensitive host file system, where Title.PNG and title.png are two files. Each exact
// spelling has to find its own file; ROOM.BMP has no exact match and falls back to room.bmp. Names
// one letter shorter or longer do not match.
TEST_F(FolderListingTest, NamesMatchWithoutRegardToCaseExactFirst) {
  dir.Write("Title.PNG", "a");
  dir.Write("title.png", "b");
  dir.Write("room.bmp", "c");
  struct Case {
    const char* asked;
    const char* found;  // null: none
  };
  for (const Case& c : {Case{"Title.PNG", "Title.PNG"}, Case{"title.png", "title.png"}, Case{"ROOM.BMP", "room.bmp"},
                        Case{"room.bm", nullptr}, Case{"room.bmpx", nullptr}}) {
    const auto found = FindFolderEntry(dir.path(), c.asked);
    if (!c.found) {
      EXPECT_FALSE(found) << c.asked;
      continue;
    }
    ASSERT_TRUE(found) << c.asked;
    EXPECT_EQ(*found, c.found) << c.asked;
  }
  EXPECT_FALSE(FindFolderEntry(dir / "missing", "x"));
  // Host paths already carry the folder's own spelling.
  EXPECT_TRUE(FolderListsEntry(dir / "room.bmp"));
  EXPECT_FALSE(FolderListsEntry(dir / "ROOM.BMP"));
  EXPECT_FALSE(FolderListsEntry(dir / "nothing.png"));
  EXPECT_FALSE(FolderListsEntry(dir / "missing/room.bmp"));
}

TEST_F(FolderListingTest, ListingFollowsTheFolder) {
  for (bool settled : {false, true}) {
    ForgetFolderListings();
    // Has to come before AgeFolder, since a removal would make the folder's time fresh again.
    std::remove((dir / "New.txt").c_str());
    if (settled) AgeFolder();
    EXPECT_FALSE(FindFolderEntry(dir.path(), "new.txt")) << settled;
    // Made right after the look, within the same tick of the folder's time.
    dir.Write("New.txt", "x");
    const auto found = FindFolderEntry(dir.path(), "new.txt");
    ASSERT_TRUE(found) << settled;
    EXPECT_EQ(*found, "New.txt");
    // The file may be made and removed within one tick, leaving the folder's time as it was at the
    // lookup between, so an equal time alone must not keep that listing alive.
    ASSERT_EQ(std::remove((dir / "New.txt").c_str()), 0);
    EXPECT_FALSE(FindFolderEntry(dir.path(), "new.txt")) << settled;
  }
}

TEST_F(FolderListingTest, APassLooksAtEachFolderOnce) {
  AgeFolder();
  {
    // The pass lasts as long as this object, so it needs a name: an unnamed temporary would end at
    // the semicolon.
    const FolderListingPass pass;
    EXPECT_FALSE(FindFolderEntry(dir.path(), "late.txt"));
    dir.Write("late.txt", "x");
    // Still the listing this pass began with.
    EXPECT_FALSE(FindFolderEntry(dir.path(), "late.txt"));
  }
  // With the pass over, the new file is found without a call to ForgetFolderListings.
  EXPECT_TRUE(FindFolderEntry(dir.path(), "LATE.TXT"));
}

}  // namespace
}  // namespace emaki
