// MovieS over the movie slots: each op through a script, the flags read back
// into registers, and slot numbers outside the eight refused.
#include "services/movie_commands.h"
#include "display/display.h"
#include "movie/movie_fixtures.h"
#include "movie/movie_slots.h"
#include "pcm_test_util.h"
#include "script/register_file.h"

namespace emaki {
namespace {

class MovieCommand : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    ASSERT_FALSE(test::PatternMovie().empty()) << "ffmpeg could not make the fixture";
    ASSERT_EQ(MovieInit(), 1);
    BindMovieCommands();
    Put("Movie\\op.mpg", test::PatternMovie());
    Put("Movie\\ed.mpg", test::PatternMovie());
  }
  void TearDown() override {
    ResetMovieSlots();
    NoDrawFlag() = 0;
    PcmFixture::TearDown();
  }
  // Registers 60, 61, 62: running, loop and paused of the slot.
  void ReadFlags(int slot) {
    const std::string s = std::to_string(slot);
    RunScript("MovieS 128, " + s + ", \"\", 60\nMovieS 129, " + s + ", \"\", 61\nMovieS 130, " + s + ", \"\", 62\n");
  }
  static std::array<int32_t, 3> Flags() { return {GetRegister(60), GetRegister(61), GetRegister(62)}; }
};

TEST_F(MovieCommand, PlayPlacesLoopsAndRunsTheNamedMovie) {
  RunScript("MovieS 0, 3, \"op\", 7, 10, 20, 320, 240, 1, 1\n");
  const MovieSlot& s = MovieSlotView(3);
  ASSERT_TRUE(s.built);
  EXPECT_EQ(s.sources[0].resolvedName, "Movie\\op.MPG");
  EXPECT_EQ(s.boundSurface, 7);
  EXPECT_EQ((std::array<int32_t, 4>{s.x, s.y, s.width, s.height}), (std::array<int32_t, 4>{10, 20, 320, 240}));
  EXPECT_EQ(s.displayFlags, 1);
  EXPECT_EQ(s.loop, 1);
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(NoDrawFlag(), 1);
  ReadFlags(3);
  EXPECT_EQ(Flags(), (std::array<int32_t, 3>{1, 1, 0}));

  RunScript("MovieS 4, 3, \"\", 1\n");
  ReadFlags(3);
  EXPECT_EQ(Flags(), (std::array<int32_t, 3>{1, 1, 1}));
  RunScript("MovieS 4, -1, \"\", 0\nMovieS 3, 3, \"\", 0\n");
  ReadFlags(3);
  EXPECT_EQ(Flags(), (std::array<int32_t, 3>{1, 0, 0}));

  RunScript("MovieS 2, 3, \"\", 9, 1, 2, 30, 40, 0\n");
  EXPECT_EQ((std::array<int32_t, 6>{s.boundSurface, s.x, s.y, s.width, s.height, s.displayFlags}),
            (std::array<int32_t, 6>{9, 1, 2, 30, 40, 0}));

  RunScript("MovieS 1, 3\n");
  EXPECT_FALSE(MovieSlotView(3).built);
  ReadFlags(3);
  EXPECT_EQ(Flags(), (std::array<int32_t, 3>{0, 0, 0}));
}

// The first added source builds the slot without running it; op 32 runs
// it; a second source is mixed in.
TEST_F(MovieCommand, AddSourceBuildsThenRunStartsAndAFurtherSourceMixes) {
  RunScript("MovieS 16, 5, \"op\", 0, 0, 0, 400, 300, 1, 0\n");
  const MovieSlot& s = MovieSlotView(5);
  ASSERT_TRUE(s.built);
  EXPECT_EQ(s.running, 0);
  RunScript("MovieS 32, 5\n");
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(s.valueA, -1);
  EXPECT_EQ(s.valueB, -1);
  RunScript("MovieS 16, 5, \"ed\", 0, 200, 150, 200, 150, 1, 0\n");
  EXPECT_EQ(s.sourceCount, 2);
  EXPECT_FLOAT_EQ(s.sources[1].rect.left, 0.5f);
  EXPECT_FLOAT_EQ(s.sources[1].alpha, 1.0f);
}

TEST_F(MovieCommand, CloseAndPauseTakeEverySlotOthersOnlyTheEight) {
  RunScript("MovieS 0, 0, \"op\", 0, 0, 0, -1, -1, 0, 0\nMovieS 0, 7, \"ed\", 0, 0, 0, -1, -1, 0, 0\n");
  ASSERT_TRUE(MovieSlotView(0).built);
  ASSERT_TRUE(MovieSlotView(7).built);
  // Slot numbers past the table, and -1 where only one slot is meant, do
  // nothing: nothing is built or read, no other slot is touched.
  SetRegister(60, 77);
  RunScript(
      "MovieS 0, 8, \"op\", 0, 0, 0, -1, -1, 0, 0\n"
      "MovieS 1, 8\nMovieS 1, -2\nMovieS 4, 9, \"\", 1\nMovieS 3, -1, \"\", 1\n"
      "MovieS 128, 8, \"\", 60\nMovieS 128, -1, \"\", 60\n");
  EXPECT_EQ(GetRegister(60), 77);
  EXPECT_TRUE(MovieSlotView(0).built);
  EXPECT_EQ(MovieSlotView(0).paused, 0);
  EXPECT_EQ(MovieSlotView(7).loop, 0);
  RunScript("MovieS 4, -1, \"\", 1\n");
  EXPECT_EQ(MovieSlotView(0).paused, 1);
  EXPECT_EQ(MovieSlotView(7).paused, 1);
  RunScript("MovieS 1, -1\n");
  EXPECT_FALSE(MovieSlotView(0).built);
  EXPECT_FALSE(MovieSlotView(7).built);
  EXPECT_EQ(NoDrawFlag(), 0);
}

TEST_F(MovieCommand, AnUnknownOpOrMissingMovieDoesNothing) {
  RunScript("MovieS 5, 1, \"op\", 0, 0, 0, -1, -1, 1, 0\nMovieS 0, 2, \"nosuch\", 0, 0, 0, -1, -1, 1, 0\n");
  EXPECT_FALSE(MovieSlotView(1).built);
  EXPECT_FALSE(MovieSlotView(2).built);
}

}  // namespace
}  // namespace emaki
