// The platform decoder on its own: opening from memory and from a file,
// the first picture against the pattern, and the sound clock moving only
// as far as the mixer is pulled.
#include "platform/movie_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "movie_fixtures.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "support/damaged_movies.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki {
namespace {

using platform::MovieDecoder;

class MovieDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    ASSERT_TRUE(platform::OpenSoundDevice());
    ASSERT_FALSE(test::PatternMovie().empty()) << "ffmpeg could not make the fixture";
  }
  void TearDown() override { platform::CloseSoundDevice(); }
};

TEST_F(MovieDecoderTest, FirstPictureMatchesThePattern) {
  MovieDecoder d;
  ASSERT_TRUE(d.OpenMemory(test::PatternMovie()));
  EXPECT_EQ(d.Width(), test::kMovieWidth);
  EXPECT_EQ(d.Height(), test::kMovieHeight);
  EXPECT_TRUE(d.HasSound());
  EXPECT_EQ(d.Picture(), nullptr);
  ASSERT_TRUE(d.Pump());
  ASSERT_NE(d.Picture(), nullptr);
  EXPECT_EQ(d.PictureTimeMs(), 0);
  const auto points = test::FlatPatternPoints();
  ASSERT_GE(points.size(), 10u);
  for (auto [x, y] : points) {
    const uint32_t got = d.Picture()[y * test::kMovieWidth + x];
    const uint32_t want = test::PatternPicture()[y * test::kMovieWidth + x];
    EXPECT_LE(test::ChannelDistance(got, want), 24)
        << "at (" << x << ", " << y << "): 0x" << std::hex << got << " against 0x" << want;
    EXPECT_EQ(got >> 24, 0xFFu);
  }
}

TEST_F(MovieDecoderTest, OpensAHostFile) {
  test::TempGameDir dir;
  ASSERT_TRUE(dir.Write("a.mpg", test::PatternMovie()));
  MovieDecoder d;
  ASSERT_TRUE(d.OpenFile(dir / "a.mpg"));
  EXPECT_TRUE(d.Pump());
  EXPECT_FALSE(d.OpenFile(dir / "missing.mpg"));
  EXPECT_FALSE(d.IsOpen());
}

TEST_F(MovieDecoderTest, BytesThatAreNoSystemStreamDoNotOpen) {
  MovieDecoder d;
  EXPECT_FALSE(d.OpenMemory(std::vector<uint8_t>(4096, 0x5A)));
  EXPECT_FALSE(d.OpenMemory({}));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.Width(), 0);
  EXPECT_FALSE(d.Pump());
  EXPECT_EQ(d.SoundBuffer(), -1);
}

// Two streams that once crashed the decoder: one with a picture size but no
// pixel format (the scaler was made for none and aborted), one whose
// pictures shrink after the start (scaled with the first size, reading
// past the smaller pictures).
TEST_F(MovieDecoderTest, DamagedStreamsFailOrPlayWithoutACrash) {
  MovieDecoder d;
  EXPECT_FALSE(d.OpenMemory(test::SizeWithoutPictureMovie()));
  EXPECT_FALSE(d.IsOpen());
  const std::vector<uint8_t> changing = test::SizeChangingMovie();
  ASSERT_FALSE(changing.empty()) << "ffmpeg made no movie";
  ASSERT_TRUE(d.OpenMemory(changing));
  EXPECT_EQ(d.Width(), 160);
  EXPECT_EQ(d.Height(), 120);
  d.Play();
  int pictures = 0;
  for (int i = 0; i < 200 && !d.Finished(); ++i) {
    if (d.Pump()) ++pictures;
    test::PullMixer(20);
  }
  EXPECT_GT(pictures, 10) << "the pictures of both parts";
  EXPECT_NE(d.Picture(), nullptr);
}

// What decoding a whole movie meets: nothing in a good one, the end inside
// a packet in one cut in half, data the decoders cannot read in one whose
// coded pictures are overwritten past the first pack.
TEST_F(MovieDecoderTest, ACutOrDamagedMovieSaysWhatItMetOnTheWay) {
  const std::vector<uint8_t> good = test::PatternMovie();
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> damaged = good;
  for (size_t i = 2048; i + 1 < damaged.size() && i < 6000; i += 7) damaged[i] = static_cast<uint8_t>(0xA5 ^ i);
  struct Row {
    const char* what;
    const std::vector<uint8_t>& movie;
    MovieDecoder::Fault fault;
  };
  for (const Row& row : {Row{"good", good, MovieDecoder::Fault::kNone}, Row{"cut", cut, MovieDecoder::Fault::kCutShort},
                         Row{"damaged", damaged, MovieDecoder::Fault::kDamaged}}) {
    MovieDecoder d;
    ASSERT_TRUE(d.OpenMemory(row.movie)) << row.what;
    EXPECT_EQ(d.FaultMet(), MovieDecoder::Fault::kNone) << row.what << ": nothing is met before decoding";
    d.Play();
    for (int i = 0; i < 200 && !d.Finished(); ++i) {
      d.Pump();
      test::PullMixer(20);
    }
    EXPECT_TRUE(d.Finished()) << row.what;
    EXPECT_EQ(d.FaultMet(), row.fault) << row.what;
  }
}

TEST_F(MovieDecoderTest, TheClockIsTheMixedSound) {
  MovieDecoder d;
  ASSERT_TRUE(d.OpenMemory(test::PatternMovie()));
  d.Play();
  d.Pump();
  EXPECT_EQ(d.PositionMs(), 0);
  test::PullMixer(200);
  d.Pump();
  EXPECT_EQ(d.PositionMs(), 200);
  // 25 pictures a second: the one of 200 ms is due at 200 ms.
  EXPECT_EQ(d.PictureTimeMs(), 200);
  d.Pause();
  test::PullMixer(100);
  d.Pump();
  EXPECT_EQ(d.PositionMs(), 200);
  EXPECT_FALSE(d.Finished());
}

TEST_F(MovieDecoderTest, EndsWhenEverythingIsPlayedAndSeeksBack) {
  MovieDecoder d;
  ASSERT_TRUE(d.OpenMemory(test::PatternMovie()));
  d.Play();
  int pulls = 0;
  while (!d.Finished() && pulls < 200) {
    d.Pump();
    test::PullMixer(20);
    ++pulls;
  }
  ASSERT_TRUE(d.Finished());
  EXPECT_GE(pulls * 20, test::kMovieMs);
  EXPECT_EQ(d.PictureTimeMs(), 360);  // the last picture was shown
  ASSERT_TRUE(d.SeekMs(0));
  EXPECT_FALSE(d.Finished());
  EXPECT_TRUE(d.Pump());
  EXPECT_EQ(d.PictureTimeMs(), 0);
  EXPECT_EQ(d.PositionMs(), 0);
}

TEST_F(MovieDecoderTest, VolumeAndPanGoToItsMixerBuffer) {
  MovieDecoder d;
  ASSERT_TRUE(d.OpenMemory(test::PatternMovie()));
  d.SetVolumePan(-300, -5000);
  int32_t volume = 1;
  int32_t pan = 1;
  ASSERT_TRUE(platform::GetSoundBufferVolumePan(d.SoundBuffer(), &volume, &pan));
  EXPECT_EQ(volume, -300);
  EXPECT_EQ(pan, -5000);
}

// Whether the process has mapped the FFmpeg demuxer library.
bool DemuxerMapped() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("libavformat") != std::string::npos;
}

// In a fresh process each (the libraries stay loaded once opened): nothing
// of FFmpeg is mapped until the first movie opens.
TEST(MovieLibrariesDeathTest, LoadedAtTheFirstMovieOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InitPlatform(platform::BackendKind::kNull);
        if (DemuxerMapped() || platform::MovieLibrariesLoaded()) std::_Exit(2);
        MovieDecoder d;
        if (!d.OpenMemory(test::PatternMovie())) std::_Exit(3);
        std::_Exit(DemuxerMapped() && platform::MovieLibrariesLoaded() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without the libraries every open fails as for an unplayable file, and
// the log says why once.
TEST(MovieLibrariesDeathTest, MissingLibrariesFailEveryOpenWithOneLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::InitPlatform(platform::BackendKind::kNull);
        int lines = 0;
        bool named = false;
        platform::SetLogCapture([&](uint32_t, const std::string& line) {
          ++lines;
          named = line.rfind("movies cannot play: ", 0) == 0 &&
                  line.find("libemaki-no-such-demuxer.so") != std::string::npos;
        });
        platform::SetMovieLibraryNames({"libemaki-no-such-demuxer.so"});
        MovieDecoder d;
        const bool opened = d.OpenMemory(test::PatternMovie());
        const bool openedAgain = d.OpenFile("/nonexistent.mpg");
        platform::SetLogCapture(nullptr);
        std::_Exit(
            !opened && !openedAgain && !d.IsOpen() && !platform::MovieLibrariesLoaded() && lines == 1 && named ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace emaki
