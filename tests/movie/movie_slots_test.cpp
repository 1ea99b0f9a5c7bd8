// The slot table on the null backend: the mixer is pulled by the test, so a
// movie moves exactly as far as the test says.
#include "movie/movie_slots.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "files/pack_archive.h"
#include "movie/movie_hooks.h"
#include "movie/movie_temp_files.h"
#include "movie_fixtures.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "platform/movie_decoder.h"
#include "platform/sound_device.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

// Lines caught by RecordLog since SetUp, or since a test last cleared them; tests compare the
// whole list, so order and repeats count.
std::vector<std::string> g_log;
// Master volumes in percent that Volumes hands to the movie module. SetUp puts them back to 100,
// so a test need only set the ones it is about, before it plays.
int32_t g_seLeft = 100, g_seRight = 100, g_musicLeft = 100, g_musicRight = 100;

// Other categories are dropped, since a line from another module would break the exact comparisons
// of g_log.
void RecordLog(uint32_t category, std::string_view line) {
  if (category != platform::kLogMovies && category != platform::kLogError) return;
  g_log.emplace_back(line);
}

// Stands in for the game's volume settings through the masterVolume hook: the flag picks the
// sound-effect pair or the music pair.
void Volumes(bool soundEffect, int32_t* left, int32_t* right) {
  *left = soundEffect ? g_seLeft : g_musicLeft;
  *right = soundEffect ? g_seRight : g_musicRight;
}

class MovieSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    ASSERT_TRUE(platform::OpenSoundDevice());
    ASSERT_FALSE(test::PatternMovie().empty()) << "ffmpeg could not make the fixture";
    ASSERT_EQ(MovieInit(), 1);
    // Cleared before the capture starts, so each test begins with an empty list.
    g_log.clear();
    g_seLeft = g_seRight = g_musicLeft = g_musicRight = 100;
    platform::SetLogCapture(RecordLog);
    SetHook(&MovieHooks::masterVolume, Volumes);
    ASSERT_TRUE(dir_.Write("Movie/op.mpg", test::PatternMovie()));
  }
  void TearDown() override {
    platform::SetLogCapture(nullptr);
    ResetMovieSlots();
    // Set back by hand, so that a test which stops in the middle of a movie cannot leave the flag
    // raised for the next one.
    NoDrawFlag() = 0;
    platform::CloseSoundDevice();
  }

  // Polls with the mixer pulled 20 ms between polls until the slot is free.
  int PollsUntilFree(int slot, int limit = 200) {
    // Reaching the limit returns the limit itself, so callers check for less than 200 to tell a
    // freed slot from one that never ended. Each turn plays 20 ms, which makes polls * 20 the time
    // played.
    int polls = 0;
    while (MovieSlotView(slot).built && polls < limit) {
      MoviePollEvents();
      test::PullMixer(20);
      ++polls;
    }
    return polls;
  }

  test::TempGameDir dir_;
};

TEST_F(MovieSlotsTest, PlayRunsAndShowsTheMovie) {
  ASSERT_EQ(MoviePlay(2, "op", 7, 10, 20, 320, 240, 1, 0, 255, 5, 6), 1);
  const MovieSlot& s = MovieSlotView(2);
  EXPECT_TRUE(s.built);
  EXPECT_EQ(s.slotNumber, 2);
  // The name given was only "op": the folder and an extension in capitals are added, and the file
  // is still found although it was written as op.mpg.
  EXPECT_EQ(s.sources[0].resolvedName, "Movie\\op.MPG");
  EXPECT_EQ(s.sources[0].fileName, "Movie\\op.MPG");
  EXPECT_EQ(s.sourceCount, 1);
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(s.paused, 0);
  EXPECT_EQ(s.valueA, 5);
  EXPECT_EQ(s.valueB, 6);
  EXPECT_EQ(s.displayFlags, 1);
  EXPECT_EQ(NoDrawFlag(), 1);
  // The lookup goes from the id given to MoviePlay (7) to the slot number (2); an id nobody uses
  // gives -1.
  EXPECT_EQ(MovieFindById(7), 2);
  EXPECT_EQ(MovieFindById(8), -1);
  EXPECT_EQ(MovieAnyActive(), 1);
  EXPECT_EQ(MoviePollEvents(), 1);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MovieSlotsTest, ANonLoopingMovieFreesItsSlotAtItsEnd) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  const int polls = PollsUntilFree(0);
  EXPECT_FALSE(MovieSlotView(0).built);
  // The movie lasts 400 ms, so a slot freed in fewer than 20 polls would have cut it short.
  EXPECT_GE(polls * 20, test::kMovieMs);
  EXPECT_LT(polls, 200);
  EXPECT_EQ(NoDrawFlag(), 0);
  EXPECT_EQ(MovieAnyActive(), 0);
  EXPECT_EQ(MoviePollEvents(), 0);
}

TEST_F(MovieSlotsTest, ALoopingMovieStartsAgainAtItsEnd) {
  ASSERT_EQ(MoviePlay(1, "op", 0, 0, 0, -1, -1, 1, 1, 255, 0, 0), 1);
  int64_t latest = 0;
  bool wrapped = false;
  for (int i = 0; i < 60; ++i) {  // 1.2 s: three times the movie
    MoviePollEvents();
    const int64_t now = MoviePositionMs(1);
    // The position only falls when the movie goes back to its start, so a single drop proves the
    // loop.
    if (now < latest) wrapped = true;
    latest = now;
    test::PullMixer(20);
  }
  EXPECT_TRUE(wrapped);
  EXPECT_TRUE(MovieSlotView(1).built);
  EXPECT_EQ(MovieSlotView(1).running, 1);
  EXPECT_EQ(NoDrawFlag(), 1);
}

TEST_F(MovieSlotsTest, ANameThatDoesNotResolveLogsAndFails) {
  // Both entry points fail on the same missing name. The first call logs two lines and the second
  // only one, which gives the three lines expected below.
  EXPECT_EQ(MoviePlay(0, "nosuch", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 0);
  EXPECT_EQ(MovieAddSource(0, "nosuch", 0, 0, 0, -1, -1, 1, 0, 255), 0);
  // The error line once, the debug line at each try.
  EXPECT_EQ(g_log, (std::vector<std::string>{
                       "Movie Load Error:[nosuch]\n",
                       "the engine's own load: Movie/nosuch (.mpg, .mpe, .mpa, .mpeg, .avi, .wmv): not found in the "
                       "game folder or its packs\n",
                       "Movie Load Error:[nosuch]\n",
                   }));
  EXPECT_FALSE(MovieSlotView(0).built);
  EXPECT_EQ(NoDrawFlag(), 0);
}

TEST_F(MovieSlotsTest, AnUndecodableMovieEndsAtTheNextPoll) {
  ASSERT_TRUE(dir_.Write("Movie/bad.mpg", std::vector<uint8_t>(8192, 0x33)));
  // The looping turn matters because a movie that can never reach its end must still free its slot
  // and not be started again for ever.
  for (int loop : {0, 1}) {
    g_log.clear();
    // The play itself succeeds and even raises the no-draw flag; the failure takes effect at the
    // poll, which frees the slot and lowers the flag.
    ASSERT_EQ(MoviePlay(3, "bad", 0, 0, 0, -1, -1, 1, loop, 255, 0, 0), 1);
    std::vector<std::string> said = {"Movie Load Error:[bad]\n"};
    // Named once, at the first play.
    if (loop == 0)
      said.push_back(
          "the engine's own load: Movie/bad.mpg: not a movie this build can play (an MPEG-1 system "
          "stream)\n");
    EXPECT_EQ(g_log, said);
    EXPECT_EQ(NoDrawFlag(), 1);
    EXPECT_EQ(MoviePollEvents(), 1);
    EXPECT_FALSE(MovieSlotView(3).built) << "loop " << loop;
    EXPECT_EQ(NoDrawFlag(), 0);
  }
}

TEST_F(MovieSlotsTest, APackedMovieCopiedForPlayingLeavesNoFile) {
  test::PackWriter pack("Movie\\");
  pack.Add("op2.mpg", test::PatternMovie());
  ASSERT_TRUE(pack.WriteTo(dir_ / "KZ7V_Sys.fpk"));
  // Mounting comes after the pack is written, since only then is there an archive in the game
  // folder to find.
  ASSERT_GT(MountGamePacks(), 0);
  ASSERT_EQ(MoviePlay(0, "op2", 0, 0, 0, -1, -1, kMoviePlayTempCopy | 1, 0, 255, 0, 0), 1);
  const MovieSlot& s = MovieSlotView(0);
  EXPECT_EQ(s.sources[0].resolvedName, "Movie\\op2.MPG");
  EXPECT_EQ(s.sources[0].flags, kMovieSourceTempFile);
  // Copied out of the slot, because s refers to the live slot and the path is still needed after
  // MovieClose.
  const std::string copy = s.sources[0].fileName;
  const std::filesystem::path path(copy);
  EXPECT_EQ(path.filename().string(), "KZ7V1.MPG");
  EXPECT_EQ(path.parent_path().string(), TempMovieDirectory());
  struct stat st {};
  // lstat does not follow links, so the modes are those of the file and folder themselves:
  // readable and writable by the owner alone.
  ASSERT_EQ(lstat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(lstat(TempMovieDirectory().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(TempMovieFiles(), std::vector<std::string>{copy});
  EXPECT_EQ(std::filesystem::file_size(path), test::PatternMovie().size());
  MoviePollEvents();
  ASSERT_NE(s.sources[0].decoder, nullptr);

  // A second copy while the first is listed takes the next number.
  ASSERT_EQ(MoviePlay(1, "op2", 0, 0, 0, -1, -1, kMoviePlayTempCopy | 1, 0, 255, 0, 0), 1);
  // KZ7V1 is still in use by slot 0, so the number moves on to 2.
  EXPECT_EQ(std::filesystem::path(MovieSlotView(1).sources[0].fileName).filename().string(), "KZ7V2.MPG");

  EXPECT_EQ(MovieClose(0), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
  // Closing slot 0 removes its own copy only; the one left belongs to slot 1 and goes at the
  // shutdown.
  EXPECT_EQ(TempMovieFiles().size(), 1u);
  // Read before the shutdown, so that the check afterwards looks at the folder that was really
  // used.
  const std::string directory = TempMovieDirectory();
  EXPECT_EQ(MovieShutdown(), 1);
  EXPECT_TRUE(TempMovieFiles().empty());
  EXPECT_FALSE(std::filesystem::exists(directory));
}

TEST_F(MovieSlotsTest, APackedMovieWithoutTheCopyFlagPlaysFromMemory) {
  test::PackWriter pack("Movie\\");
  pack.Add("op3.mpg", test::PatternMovie());
  ASSERT_TRUE(pack.WriteTo(dir_ / "KZ7V_Sys.fpk"));
  ASSERT_GT(MountGamePacks(), 0);
  // Both the explicit memory flag and no source flag at all must play the packed movie without
  // writing a host file.
  for (uint32_t flags : {kMoviePlayFromMemory | 1, 1u}) {
    ASSERT_EQ(MoviePlay(0, "op3", 0, 0, 0, -1, -1, flags, 0, 255, 0, 0), 1);
    EXPECT_EQ(MovieSlotView(0).sources[0].fileName, "Movie\\op3.MPG");
    EXPECT_TRUE(TempMovieFiles().empty());
    MoviePollEvents();
    ASSERT_NE(MovieSlotView(0).sources[0].decoder, nullptr);
    EXPECT_TRUE(MovieSlotView(0).sources[0].decoder->Picture() != nullptr) << "flags " << flags;
    // Playing to the end also frees slot 0 for the next turn.
    EXPECT_LT(PollsUntilFree(0), 200);
  }
  EXPECT_TRUE(g_log.empty());
}

TEST_F(MovieSlotsTest, MasterVolumesOfTheSoundClassSetVolumeAndBalance) {
  ASSERT_TRUE(dir_.Write("Movie/EFboom.mpg", test::PatternMovie()));
  g_musicLeft = 100;
  g_musicRight = 50;
  g_seLeft = 30;
  g_seRight = 80;
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  // Each side becomes (percent - 100) * 100: left 100 gives 0, right 50 gives -5000. The volume is
  // the louder side, 0, and the balance is right minus left, -5000, which leans to the left.
  EXPECT_EQ(MovieSlotView(0).volumeMillibels, 0);
  EXPECT_EQ(MovieSlotView(0).balance, -5000);
  int32_t volume = 1, pan = 1;
  ASSERT_TRUE(platform::GetSoundBufferVolumePan(MovieSlotView(0).sources[0].decoder->SoundBuffer(), &volume, &pan));
  EXPECT_EQ(volume, 0);
  EXPECT_EQ(pan, -5000);
  // "ef" in any case: the sound-effect pair. L = -7000, R = -2000.
  ASSERT_EQ(MoviePlay(1, "EFboom", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  // The louder side is the right at -2000, and -2000 - (-7000) = 5000 leans to the right.
  EXPECT_EQ(MovieSlotView(1).volumeMillibels, -2000);
  EXPECT_EQ(MovieSlotView(1).balance, 5000);
}

TEST_F(MovieSlotsTest, AShiftJisNameIsNotCutAtItsTrailByte) {
  // "ef表": 表 is 0x95 0x5C, a trail byte that is a backslash; cut there the
  // name would lose its "ef" and play at the music's volumes.
  ASSERT_TRUE(dir_.Write("Movie/ef\u8868.mpg", test::PatternMovie()));
  g_seLeft = 30;
  g_seRight = 80;
  // The request is in Shift-JIS while the file on disk has a UTF-8 name, so this also needs the
  // name converted on the way to the host.
  ASSERT_EQ(MoviePlay(0, "ef\x95\x5C", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  EXPECT_EQ(MovieSlotView(0).sources[0].resolvedName, "Movie\\ef\x95\x5C.MPG");  // the kind's extension
  // The music pair is still 100 and 100, which would give 0 and 0; these values can only come from
  // the sound-effect pair.
  EXPECT_EQ(MovieSlotView(0).volumeMillibels, -2000);
  EXPECT_EQ(MovieSlotView(0).balance, 5000);
}

TEST_F(MovieSlotsTest, NegativeSizesMeanTheVideosOwn) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 30, 40, -1, -1, 1, 0, 255, 0, 0), 1);
  MovieWindow w = MovieWindowOf(0);
  EXPECT_EQ(w.x, 30);
  EXPECT_EQ(w.y, 40);
  EXPECT_EQ(w.width, test::kMovieWidth);
  EXPECT_EQ(w.height, test::kMovieHeight);
  ASSERT_EQ(MovieSetRect(0, 0, 0, 0, 400, -1, 1), 1);
  w = MovieWindowOf(0);
  // Each side is decided on its own: the width of 400 is kept while the -1 falls back to the
  // video's 120.
  EXPECT_EQ(w.width, 400);
  EXPECT_EQ(w.height, test::kMovieHeight);
}

TEST_F(MovieSlotsTest, OperationsOnASlotWithoutAGraph) {
  EXPECT_EQ(MovieClose(4), 0);
  EXPECT_EQ(MovieSetRect(4, 0, 0, 0, 1, 1, 1), 0);
  EXPECT_EQ(MovieSetLoop(4, 1), 0);
  EXPECT_EQ(MovieRun(4, 0, 0), 0);
  EXPECT_EQ(MovieStop(4), 0);
  EXPECT_EQ(MoviePause(4, 1), 0);
  // Slot -1 is accepted and reports success even though no slot is built, unlike a real slot
  // number with nothing in it.
  EXPECT_EQ(MovieClose(-1), 1);
  EXPECT_EQ(MovieStop(-1), 1);
}

TEST_F(MovieSlotsTest, StopPauseAndResume) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 1, 255, 3, 4), 1);
  EXPECT_EQ(MoviePause(0, 1), 1);
  EXPECT_EQ(MovieSlotView(0).paused, 1);
  EXPECT_EQ(MoviePollEvents(), 0);  // paused slots are not polled
  test::PullMixer(100);
  // The 100 ms mixed during the pause do not count, and the position stays at the start.
  EXPECT_EQ(MoviePositionMs(0), 0);
  EXPECT_EQ(MoviePause(0, 0), 1);
  EXPECT_EQ(MovieSlotView(0).paused, 0);
  MoviePollEvents();
  test::PullMixer(100);
  MoviePollEvents();
  // 200 ms have been mixed in all, but only the 100 after the resume moved the movie.
  EXPECT_EQ(MoviePositionMs(0), 100);
  EXPECT_EQ(MovieStop(0), 1);
  EXPECT_EQ(MovieSlotView(0).running, 0);
  // Stopping also clears the caller's value, which was 3.
  EXPECT_EQ(MovieSlotView(0).valueA, 0);
  EXPECT_EQ(MovieStop(0), 0);  // no longer running
  EXPECT_EQ(MovieAnyActive(), 0);
  // The movie was played with id 0, and a stopped slot is no longer found by it.
  EXPECT_EQ(MovieFindById(0), -1);
}

TEST_F(MovieSlotsTest, AddedSourcesTakeTheirPartOfThePlacement) {
  // The first source sets the slot's placement of 400 x 300, and later sources are measured
  // against it.
  ASSERT_EQ(MovieAddSource(0, "op", 0, 0, 0, 400, 300, 1, 0, 255), 1);
  EXPECT_TRUE(MovieSlotView(0).built);
  EXPECT_EQ(MovieSlotView(0).running, 0);  // built, not run
  ASSERT_EQ(MovieAddSource(0, "op", 0, 200, 150, 200, 75, 0, 0, 51), 1);
  const MovieSlot& s = MovieSlotView(0);
  ASSERT_EQ(s.sourceCount, 2);
  // Fractions of the placement: left 200 / 400, top 150 / 300, right (200 + 200) / 400 and bottom
  // (150 + 75) / 300. The alpha is 51 / 255 = 0.2.
  EXPECT_FLOAT_EQ(s.sources[1].rect.left, 0.5f);
  EXPECT_FLOAT_EQ(s.sources[1].rect.top, 0.5f);
  EXPECT_FLOAT_EQ(s.sources[1].rect.right, 1.0f);
  EXPECT_FLOAT_EQ(s.sources[1].rect.bottom, 0.75f);
  EXPECT_FLOAT_EQ(s.sources[1].alpha, 0.2f);
  // Adding sources only builds the slot; it starts, and holds back the game's drawing, with this
  // call.
  ASSERT_EQ(MovieRun(0, 0, 0), 1);
  EXPECT_EQ(NoDrawFlag(), 1);
  EXPECT_LT(PollsUntilFree(0), 200);
}

TEST_F(MovieSlotsTest, TheFifthPushDoesNothingAndPopsComeBackInReverse) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  for (int push = 0; push < 5; ++push) {
    // The loop value serves as a marker: pushes 0 to 4 see 10 to 14, so each pop tells which state
    // came back.
    MovieSetLoop(0, push + 10);
    // The fifth push reports success like the others, so only the depth shows that it stored
    // nothing.
    EXPECT_EQ(MoviePushState(), 1);
  }
  EXPECT_EQ(MovieStackDepth(), 4);
  EXPECT_EQ(MovieSlotView(0).paused, 1);
  for (int pop = 3; pop >= 0; --pop) {
    EXPECT_EQ(MoviePopState(), 1);
    // The first pop brings back 13, the fourth push's value; 14 was set after it and is lost.
    EXPECT_EQ(MovieSlotView(0).loop, pop + 10) << "pop " << pop;
    EXPECT_EQ(MovieStackDepth(), pop);
  }
  // A pop on an empty stack also reports success and leaves the depth at 0.
  EXPECT_EQ(MoviePopState(), 1);
  EXPECT_EQ(MovieStackDepth(), 0);
  EXPECT_EQ(MovieSlotView(0).paused, 0);
  EXPECT_EQ(MovieSlotView(0).pushed, 0);
}

TEST_F(MovieSlotsTest, AModeSwitchKeepsPausedMoviesPausedAndResumesPlayingOnes) {
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  ASSERT_EQ(MoviePlay(1, "op", 0, 0, 0, -1, -1, 1, 0, 255, 0, 0), 1);
  MoviePollEvents();
  test::PullMixer(120);
  MoviePollEvents();
  // Slot 1 is paused by the caller before the switch, and slot 0 only by the push; the pop has to
  // tell the two apart.
  ASSERT_EQ(MoviePause(1, 1), 1);
  const int64_t at = MoviePositionMs(0);
  EXPECT_EQ(at, 120);

  ASSERT_EQ(MoviePushState(), 1);
  // The push keeps the position reached, 120 ms, so that the movie can go on from there.
  EXPECT_EQ(MovieSlotView(0).savedPositionMs, 120);
  EXPECT_EQ(MovieSlotView(0).paused, 1);
  test::PullMixer(100);  // the switch takes its time: nothing plays
  ASSERT_EQ(MoviePopState(), 1);

  EXPECT_EQ(MovieSlotView(0).paused, 0);
  EXPECT_EQ(MovieSlotView(0).running, 1);
  EXPECT_EQ(MoviePositionMs(0), at);
  EXPECT_EQ(MovieSlotView(1).paused, 1);
  // A paused movie still counts as running: the two fields are independent, and the pop must leave
  // both set.
  EXPECT_EQ(MovieSlotView(1).running, 1);
  EXPECT_EQ(NoDrawFlag(), 1);
  test::PullMixer(40);
  MoviePollEvents();
  // Slot 0 moves from 120 to 160 ms, without the 100 ms mixed during the switch, while slot 1
  // stays at 120.
  EXPECT_EQ(MoviePositionMs(0), at + 40);
  EXPECT_EQ(MoviePositionMs(1), 120);
}

TEST_F(MovieSlotsTest, ShutdownClosesEverySlotAndClearsTheStack) {
  // Both movies loop, so neither would free its slot by itself; only the shutdown can.
  ASSERT_EQ(MoviePlay(0, "op", 0, 0, 0, -1, -1, 1, 1, 255, 0, 0), 1);
  ASSERT_EQ(MoviePlay(5, "op", 0, 0, 0, -1, -1, 1, 1, 255, 0, 0), 1);
  // Pushed so that there is a saved state for the shutdown to clear.
  MoviePushState();
  EXPECT_EQ(MovieShutdown(), 1);
  EXPECT_FALSE(MovieSlotView(0).built);
  EXPECT_FALSE(MovieSlotView(5).built);
  EXPECT_EQ(MovieStackDepth(), 0);
  EXPECT_EQ(NoDrawFlag(), 0);
}

}  // namespace
}  // namespace emaki

namespace emaki {
namespace {

TEST(MovieSlotLocks, EachSlotHasItsOwnLock) {
  LockMovieSlot(3);
  // Both start with the opposite of the expected result, so a thread that tried nothing would fail
  // the test.
  bool third = true;
  bool fourth = false;
  // Tried from another thread: the holder may not try its own lock.
  std::thread other([&] {
    third = MovieSlotLock(3).try_lock();
    fourth = MovieSlotLock(4).try_lock();
    // A lock must be released by the thread that took it, so this cannot wait until after the
    // join.
    if (fourth) MovieSlotLock(4).unlock();
  });
  // Joined before slot 3 is unlocked; otherwise the other thread could find that lock already
  // free.
  other.join();
  UnlockMovieSlot(3);
  EXPECT_FALSE(third);
  EXPECT_TRUE(fourth);
}

}  // namespace
}  // namespace emaki
