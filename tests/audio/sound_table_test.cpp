/*
 * Tests the sound table from loading a WAV to the samples that come out of the mixer. A test
 * writes a file into its game folder, loads it into a numbered entry, plays it, and then moves
 * time on by pulling frames, so playback advances by exact sample counts. Positions are checked
 * after an explicit look, through a reader, or by waiting for the position thread, which the
 * fixture keeps off unless a test restarts the layer with it on. Results are read from the shared
 * entry, the buffer's volume and pan, and the captured log lines.
 */
#include "audio/sound_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "sound_fixtures.h"
#include "wait_until.h"

namespace emaki {
namespace {

using test::Bytes;
using test::Pcm16;

// Its address serves as the window handle, which DSLcreate refuses when null.
const int kWindow = 1;

// Mixing is what moves the play cursors, so this is the tests' clock. The result is interleaved
// stereo: out[0] is left and out[1] right of the first frame.
std::vector<int16_t> Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  platform::MixSoundFrames(out);
  return out;
}

int32_t Volume(int entry) {
  // Starts at 1, which no case expects, so a read that writes nothing cannot pass for a volume of
  // 0.
  int32_t v = 1, pan = 1;
  platform::GetSoundBufferVolumePan(SoundTableEntry(entry).buffer, &v, &pan);
  return v;
}

int32_t Pan(int entry) {
  int32_t v = 1, pan = 1;
  platform::GetSoundBufferVolumePan(SoundTableEntry(entry).buffer, &v, &pan);
  return pan;
}

// Gives each test a fresh layer on the null backend, with the log captured. lines_ and categories_
// are filled in step, so entry i of one belongs to entry i of the other and both must be cleared
// together. With the position thread off, a test decides itself when positions are looked at.
class SoundLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    platform::SetLogCapture([this](uint32_t category, const std::string& line) {
      lines_.push_back(line);
      categories_.push_back(category);
    });
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&kWindow, kPrimary44100Stereo16));
  }
  void TearDown() override {
    // The layer goes down while the capture still stands. The capture holds this fixture's
    // address, so it must be removed before the fixture dies.
    ResetSoundLayer();
    platform::SetLogCapture(nullptr);
  }

  // A mono 16-bit WAV at 44100 Hz of `frames` samples: 1, 2, 3 ...
  void WriteRamp(const std::string& name, int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    // Sample i holds i + 1, so a pulled value tells which sample was heard and 0 can only be
    // silence. Values fit up to 32767 frames; the longer ramps wrap to negative numbers, and the
    // tests using them look at positions only.
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    dir_.Write(name, test::PcmWav(1, 44100, 16, Pcm16(samples)));
  }

  test::SoundGameDir dir_;
  std::vector<std::string> lines_;
  std::vector<uint32_t> categories_;
};

TEST_F(SoundLayer, CreateTakesTheTypeBitsFormat) {
  const WaveFormat& f = PrimarySoundFormat();
  EXPECT_EQ(f.formatTag, 1);
  EXPECT_EQ(f.samplesPerSecond, 44100u);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.bitsPerSample, 16);
  EXPECT_EQ(f.blockAlign, 4);
  EXPECT_EQ(f.averageBytesPerSecond, 176400u);
  EXPECT_TRUE(SoundAvailable());
  struct Case {
    uint32_t type;
    uint32_t rate;
    uint16_t channels;
    uint16_t bits;
  };
  // 0x40000 repeats 0x4000 (48000 Hz mono 16-bit).
  const Case cases[] = {{0x1, 11025, 1, 8}, {0x80, 22050, 2, 16}, {0x40000, 48000, 1, 16}, {0x80000, 96000, 2, 16}};
  // Each create follows the last with no release between, so the new format must replace the old
  // one.
  for (const Case& c : cases) {
    ASSERT_TRUE(DSLcreate(&kWindow, c.type));
    EXPECT_EQ(PrimarySoundFormat().samplesPerSecond, c.rate);
    EXPECT_EQ(PrimarySoundFormat().channels, c.channels);
    EXPECT_EQ(PrimarySoundFormat().bitsPerSample, c.bits);
    // Rounds bits up to whole bytes: 1 channel of 8 bits gives 15 / 8 = 1, and 2 of 16 bits give
    // 39 / 8 = 4.
    EXPECT_EQ(PrimarySoundFormat().blockAlign, (c.channels * c.bits + 7) / 8);
  }
}

// SetUp has already made a working layer, so a failed create must also take that one away. The
// calls after it must then fail without a crash.
TEST_F(SoundLayer, CreateFailuresWriteTheirLineAndLeaveTheGameSilent) {
  EXPECT_FALSE(DSLcreate(nullptr, kPrimary44100Stereo16));
  EXPECT_EQ(lines_.back(), "DSLcreate : Windows Handle error\n");
  // 0x3 joins the bit 0x1, accepted alone as a type, with a second one.
  EXPECT_FALSE(DSLcreate(&kWindow, 0x3));
  EXPECT_EQ(lines_.back(), "DSLcreate : SetFormat play format error\n");
  EXPECT_FALSE(SoundAvailable());
  // The file itself is good, so only the missing sound can make the load fail.
  WriteRamp("Sound\\a.wav", 4);
  EXPECT_FALSE(DSLloadTable(0, "Sound\\a.wav"));
  EXPECT_FALSE(DSLplay(0, 0));
  EXPECT_FALSE(DSLstop(0));
  // Starts at 7 to show that a failing status call still writes 0.
  uint32_t flags = 7;
  EXPECT_FALSE(DSLgetStatus(0, &flags));
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(DSLsetVolume(0, 50));
  EXPECT_EQ(DSLgetPos(0), -1);
  EXPECT_FALSE(PrepareSoundBuffer(0));
}

TEST_F(SoundLayer, LoadedWavPlaysItsSamples) {
  // Rate, channels and bits match the primary format, so the samples come out unchanged: 12 bytes
  // make 3 stereo frames.
  dir_.Write("Sound\\tone.WAV", test::PcmWav(2, 44100, 16, Pcm16({1, 2, 3, 4, 5, 6})));
  ASSERT_TRUE(DSLloadTable(3, "Sound\\tone.WAV"));
  SoundEntry& e = SoundTableEntry(3);
  EXPECT_STREQ(e.name, "Sound\\tone.WAV");
  EXPECT_EQ(e.dataSize, 12u);
  EXPECT_EQ(e.format.blockAlign, 4);
  ASSERT_TRUE(DSLplay(3, 0));
  EXPECT_EQ(e.flags & kSoundPlaying, kSoundPlaying);
  EXPECT_EQ(Pull(3), (std::vector<int16_t>{1, 2, 3, 4, 5, 6}));
  // Finished by itself: the status look clears the playing flag.
  uint32_t flags = 1;
  ASSERT_TRUE(DSLgetStatus(3, &flags));
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(e.flags & kSoundPlaying, 0u);
}

TEST_F(SoundLayer, LoadFailures) {
  EXPECT_FALSE(DSLloadTable(0, "Sound\\missing.wav"));
  EXPECT_EQ(lines_.back(), "Sound Load Error:[Sound\\missing.wav]\n");
  EXPECT_EQ(categories_.back(), platform::kLogAnySound);
  EXPECT_FALSE(DSLloadTable(0, ""));
  dir_.Write("Sound\\bad.wav",
             test::RiffWave({test::Chunk("data", {1, 2}), test::Chunk("fmt ", test::FmtBody(1, 1, 44100, 16))}));
  EXPECT_FALSE(DSLloadTable(0, "Sound\\bad.wav"));
  EXPECT_EQ(SoundTableEntry(0).buffer, -1);
  // 24-bit samples are not mixed.
  dir_.Write("Sound\\deep.wav", test::PcmWav(1, 44100, 24, Bytes(6)));
  // Its 6 bytes are two whole 24-bit frames, so the format alone is the cause. The chunks read
  // well and the failure comes at buffer creation, as the line shows.
  EXPECT_FALSE(DSLloadTable(0, "Sound\\deep.wav"));
  EXPECT_EQ(lines_.back(), "DSLloadTable : CreateSoundBuffer  error\n");
  EXPECT_FALSE(DSLloadTable(32, "Sound\\bad.wav"));
  EXPECT_FALSE(DSLloadTable(-1, "Sound\\bad.wav"));
}

// A WAV that will not be heard names its file and the cause (its format,
// or what is wrong with its chunks) in one error line, however often it is
// asked for; the debug line stays as it was.
TEST_F(SoundLayer, ARefusedWavSaysItsFileAndFormatOnce) {
  // The extension of a 0xFFFE format is 2 bytes of valid bits, 4 of channel mask and a 16-byte
  // sub-format GUID. The GUID starts at byte 6 with the real format tag, here 3 for IEEE float.
  Bytes floatGuid(22);
  floatGuid[6] = 3;
  // Game paths are given with '\' while the log shows '/'. The expected lines lack the closing
  // newline, which the comparison adds. Bodies hold whole frames unless the data chunk is the
  // fault, as in half.wav: 2 bytes where a stereo frame takes 4.
  const struct {
    const char* name;
    Bytes file;
    const char* line;
  } kCases[] = {
      {"Sound\\deep32.wav", test::PcmWav(2, 44100, 32, Bytes(16)),
       "the engine's own load: Sound/deep32.wav: refused: PCM, 32 bits, 2 channels, 44100 Hz; a WAV plays when it is "
       "PCM of 8 or 16 bits, 1 "
       "to 8 channels, 100 to 200000 Hz"},
      {"Sound\\float.wav",
       test::RiffWave({test::Chunk("fmt ", test::FmtBody(3, 1, 48000, 32)), test::Chunk("data", Bytes(8))}),
       "the engine's own load: Sound/float.wav: refused: IEEE float, 32 bits, 1 channel, 48000 Hz; a WAV plays when it "
       "is PCM of 8 or 16 "
       "bits, 1 to 8 channels, 100 to 200000 Hz"},
      {"Sound\\extfloat.wav",
       test::RiffWave(
           {test::Chunk("fmt ", test::FmtBody(0xFFFE, 2, 44100, 32, &floatGuid, 22)), test::Chunk("data", Bytes(16))}),
       "the engine's own load: Sound/extfloat.wav: refused: extensible IEEE float, 32 bits, 2 channels, 44100 Hz; a "
       "WAV plays when it is PCM "
       "of 8 or 16 bits, 1 to 8 channels, 100 to 200000 Hz"},
      {"Sound\\mp3.wav",
       test::RiffWave({test::Chunk("fmt ", test::FmtBody(0x55, 2, 44100, 0)), test::Chunk("data", Bytes(16))}),
       "the engine's own load: Sound/mp3.wav: refused: format 0x55, 0 bits, 2 channels, 44100 Hz; a WAV plays when it "
       "is PCM of 8 or 16 "
       "bits, 1 to 8 channels, 100 to 200000 Hz"},
      {"Sound\\nine.wav", test::PcmWav(9, 44100, 16, Bytes(18)),
       "the engine's own load: Sound/nine.wav: refused: PCM, 16 bits, 9 channels, 44100 Hz; a WAV plays when it is PCM "
       "of 8 or 16 bits, 1 to "
       "8 channels, 100 to 200000 Hz"},
      {"Sound\\slow.wav", test::PcmWav(1, 50, 16, Bytes(2)),
       "the engine's own load: Sound/slow.wav: refused: PCM, 16 bits, 1 channel, 50 Hz; a WAV plays when it is PCM of "
       "8 or 16 bits, 1 to 8 "
       "channels, 100 to 200000 Hz"},
      {"Sound\\datafirst.wav",
       test::RiffWave({test::Chunk("data", {1, 2}), test::Chunk("fmt ", test::FmtBody(1, 1, 44100, 16))}),
       "the engine's own load: Sound/datafirst.wav: refused: it has no \"data\" chunk after its \"fmt \" chunk"},
      {"Sound\\cut.wav",
       test::RiffWave({test::Chunk("fmt ", test::FmtBody(1, 1, 44100, 16)), test::Chunk("data", Bytes(4), 100)}),
       "the engine's own load: Sound/cut.wav: refused: its data chunk passes the end of the file (100 bytes said, 4 "
       "there)"},
      {"Sound\\empty.wav", test::PcmWav(1, 44100, 16, Bytes{}),
       "the engine's own load: Sound/empty.wav: refused: its data chunk is empty"},
      {"Sound\\half.wav", test::PcmWav(2, 44100, 16, Bytes(2)),
       "the engine's own load: Sound/half.wav: refused: its data chunk of 2 bytes holds no whole sample frame"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    dir_.Write(c.name, c.file);
    lines_.clear();
    categories_.clear();
    // Three tries must leave one error line. Every case has a file name of its own, so an earlier
    // report cannot stand for a later one.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(DSLloadTable(0, c.name));
    EXPECT_EQ(SoundTableEntry(0).buffer, -1);
    std::vector<std::string> errors;
    // The debug line is captured too, under another category, so only error lines are counted.
    for (size_t i = 0; i < lines_.size(); ++i)
      if (categories_[i] == platform::kLogError) errors.push_back(lines_[i]);
    // Must stop the test here on a mismatch, because errors[0] is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], std::string(c.line) + "\n");
  }
}

TEST_F(SoundLayer, EightBitAndSixChannelWavsLoad) {
  // 8-bit WAV samples are unsigned, with silence at 128.
  dir_.Write("Sound\\e.wav", test::PcmWav(1, 11025, 8, Bytes{128, 200}));
  ASSERT_TRUE(DSLloadTable(1, "Sound\\e.wav"));
  EXPECT_EQ(SoundTableEntry(1).format.bitsPerSample, 8);
  // The extension is all zeros, sub-format included, and the file must still load. Six 16-bit
  // channels make 12 bytes a frame, so 4 frames give the 48 bytes checked below.
  Bytes ext(22);
  dir_.Write("Sound\\six.wav", test::RiffWave({test::Chunk("fmt ", test::FmtBody(0xFFFE, 6, 48000, 16, &ext, 22)),
                                               test::Chunk("data", Bytes(12 * 4))}));
  ASSERT_TRUE(DSLloadTable(2, "Sound\\six.wav"));
  EXPECT_EQ(SoundTableEntry(2).format.channels, 6);
  EXPECT_EQ(SoundTableEntry(2).dataSize, 48u);
}

TEST_F(SoundLayer, VolumeAndPanMapping) {
  WriteRamp("a.wav", 4);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  struct Case {
    int in;
    int32_t millibels;
  };
  // Input is held to 0..100 and then mapped as (v - 100) * 100 hundredths of a decibel: 50 gives
  // -5000, and 150 counts as 100 and gives 0.
  const Case volumes[] = {{150, 0}, {100, 0}, {50, -5000}, {1, -9900}, {0, -10000}, {-5, -10000}};
  for (const Case& c : volumes) {
    ASSERT_TRUE(DSLsetVolume(0, c.in));
    EXPECT_EQ(Volume(0), c.millibels) << c.in;
  }
  // Pan is held to -100..100 and multiplied by 100, so 101 gives the same 10000 as 100 would.
  const Case pans[] = {{-100, -10000}, {-150, -10000}, {50, 5000}, {0, 0}, {101, 10000}};
  for (const Case& c : pans) {
    ASSERT_TRUE(DSLsetPan(0, c.in));
    EXPECT_EQ(Pan(0), c.millibels) << c.in;
  }
  EXPECT_FALSE(DSLsetVolume(5, 50));  // no buffer
}

TEST_F(SoundLayer, LoopEndZeroStartsNoLoopThread) {
  WriteRamp("a.wav", 8000);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  // Zero means no loop point: the whole buffer repeats by itself and needs no thread to move the
  // cursor.
  SoundTableEntry(0).loopEnd = 0;
  ASSERT_TRUE(DSLplay(0, 1));
  EXPECT_FALSE(HasLoopPointThread(0));
}

// Walks the cursor up to the notification, one sample before loopEnd, and checks where the jump
// lands. The jump starts from the last recorded look and not from the cursor, so the moment of
// UpdateSoundPositions decides the result.
TEST_F(SoundLayer, LoopPointJumpsAtTheSampleBeforeTheLoopEnd) {
  WriteRamp("a.wav", 8000);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundEntry& e = SoundTableEntry(0);
  e.loopStart = 1000;
  e.loopEnd = 5000;
  ASSERT_TRUE(DSLplay(0, 1));
  ASSERT_TRUE(HasLoopPointThread(0));
  Pull(4990);
  // This look records 4990, the base of the jump. Without it the expected 990 would not hold.
  UpdateSoundPositions();
  EXPECT_EQ(e.played, 4990);
  Pull(8);
  EXPECT_EQ(LoopPointJumps(0), 0);
  EXPECT_EQ(DSLgetPos(0), 4998);
  Pull(1);  // the cursor reaches sample 4999, where the notification sits
  // The loop thread jumps in its own time, so the test waits before it pulls more. A jump counted
  // from the cursor would land on 999, not 990.
  ASSERT_TRUE(test::WaitUntil([] { return LoopPointJumps(0) == 1; }));
  // Back by the loop's length from the position thread's last look.
  EXPECT_EQ(DSLgetPos(0), 4990 + 1000 - 5000);
  EXPECT_EQ(e.played, 990);
  EXPECT_EQ(e.lastPosition, 990);
  std::vector<int16_t> out = Pull(1);
  EXPECT_EQ(out[0], 991);  // sample 990 holds the value 991
  ASSERT_TRUE(DSLstop(0));
  EXPECT_FALSE(HasLoopPointThread(0));
  EXPECT_EQ(e.flags & kSoundPlaying, 0u);
}

TEST_F(SoundLayer, StatusOfAFinishedLoopingEntryEndsItsThread) {
  WriteRamp("a.wav", 100);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundTableEntry(0).loopEnd = 50;
  ASSERT_TRUE(DSLplay(0, 0));  // not looped: ends at the buffer's end
  ASSERT_TRUE(HasLoopPointThread(0));
  // The position is in bytes, 2 for each mono sample. Sample 60 lies past the notification at 49,
  // so the loop thread has nothing to jump for and the 50 pulled frames run over the buffer's end
  // at 100.
  platform::SetSoundBufferPosition(SoundTableEntry(0).buffer, 60 * 2);
  Pull(50);
  uint32_t flags = 1;
  // The status look both clears the playing flag and ends the loop thread, which would otherwise
  // outlive the sound.
  ASSERT_TRUE(DSLgetStatus(0, &flags));
  EXPECT_EQ(flags, 0u);
  EXPECT_FALSE(HasLoopPointThread(0));
}

// Each pull is shorter than the 100-sample buffer, so a look has at most one wrap to account for.
// The settings change between looks and take effect at the next one.
TEST_F(SoundLayer, PositionsCountPlayedSamplesAcrossWrapsAndLimits) {
  WriteRamp("a.wav", 100);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundEntry& e = SoundTableEntry(0);
  e.wrapLength = 0;
  e.wrapLimit = -1;
  ASSERT_TRUE(DSLplay(0, 1));
  Pull(70);
  UpdateSoundPositions();
  EXPECT_EQ(e.played, 70);
  Pull(60);  // round the 100-sample buffer to 30
  UpdateSoundPositions();
  // The cursor fell from 70 to 30, which counts as 30 - 70 + 100 = 60 samples and brings the total
  // from 70 to 130.
  EXPECT_EQ(e.lastPosition, 30);
  EXPECT_EQ(e.played, 130);
  e.wrapLength = 120;
  Pull(10);
  UpdateSoundPositions();
  // With a wrap length the total is taken modulo it: 130 + 10 = 140 leaves 20.
  EXPECT_EQ(e.played, 140 % 120);
  e.wrapLength = 0;
  e.wrapTarget = 5;
  e.wrapLimit = 25;
  Pull(5);
  UpdateSoundPositions();
  // Reaching the limit is enough: 20 + 5 = 25 goes back by limit minus target and leaves 5.
  EXPECT_EQ(e.played, 25 + 5 - 25);
}

TEST_F(SoundLayer, PositionThreadCountsOnItsOwn) {
  // SetUp made the layer with the thread off, so it is taken down, the setting changed, and the
  // layer made again.
  ResetSoundLayer();
  SetSoundPositionThreadEnabled(true);
  ASSERT_TRUE(DSLcreate(&kWindow, kPrimary44100Stereo16));
  WriteRamp("a.wav", 1000);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundTableEntry(0).wrapLimit = -1;
  ASSERT_TRUE(DSLplay(0, 1));
  Pull(300);
  // Reads the counter directly, since a reader such as SoundPlayedSamples would look for itself
  // and hide a thread that does nothing.
  ASSERT_TRUE(test::WaitUntil([] { return SoundTableEntry(0).played.load() == 300; }));
}

// The thread sleeps with nothing to track; with a one-second looping buffer
// whose cursor stands still it needs a look only every half round, where it
// once looked every 8 ms (25 times in 200 ms).
TEST_F(SoundLayer, PositionThreadWakesOnlyWhenALookIsNeeded) {
  ResetSoundLayer();
  SetSoundPositionThreadEnabled(true);
  ASSERT_TRUE(DSLcreate(&kWindow, kPrimary44100Stereo16));
  WriteRamp("a.wav", 44100);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundTableEntry(0).wrapLimit = -1;
  // Loaded but not playing, the entry gives the thread nothing to track, so no look may happen.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(SoundPositionLooks(), 0);
  ASSERT_TRUE(DSLplay(0, 1));
  // DSLplay wakes it for one look at once.
  ASSERT_TRUE(test::WaitUntil([] { return SoundPositionLooks() >= 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Half a round of 44100 samples is 500 ms, longer than this sleep, so one look is expected and
  // the bound leaves room for a second.
  EXPECT_LE(SoundPositionLooks(), 2);
  Pull(1000);
  EXPECT_EQ(SoundPlayedSamples(0), 1000);  // a reader looks for itself
}

// A wrap limit a few samples ahead: the thread looks as soon as it is due,
// without a reader asking.
TEST_F(SoundLayer, PositionThreadLooksWhenTheWrapLimitIsDue) {
  ResetSoundLayer();
  SetSoundPositionThreadEnabled(true);
  ASSERT_TRUE(DSLcreate(&kWindow, kPrimary44100Stereo16));
  WriteRamp("a.wav", 44100);
  ASSERT_TRUE(DSLloadTable(0, "a.wav"));
  SoundEntry& e = SoundTableEntry(0);
  e.wrapTarget = 100;
  e.wrapLimit = 400;
  ASSERT_TRUE(DSLplay(0, 1));
  Pull(450);
  // 450 passes the limit of 400 by 50, and the count goes on from the target: 450 + 100 - 400 =
  // 150.
  ASSERT_TRUE(test::WaitUntil([&] { return e.played.load() == 150; }));
}

TEST_F(SoundLayer, PreparedBufferTakesWrites) {
  SetSoundEntryFormat(4, MakePcmWaveFormat(2, 44100, 16), 16);
  ASSERT_TRUE(PrepareSoundBuffer(4));
  // A prepared buffer comes from no file, so its entry has an empty name.
  EXPECT_EQ(SoundTableEntry(4).name[0], 0);
  Bytes data = Pcm16({1, 2, 3, 4, 5, 6});
  // The buffer has 16 bytes. Samples 1 and 2 fill bytes 12 to 15, then 3 to 6 go to bytes 0 to 7.
  // Bytes 8 to 11 are not written and play as the two zeros.
  EXPECT_EQ(WriteSoundBuffer(4, 12, data.data(), 12), 12u);  // wraps after 4 bytes
  ASSERT_TRUE(DSLplay(4, 0));
  EXPECT_EQ(Pull(4), (std::vector<int16_t>{3, 4, 5, 6, 0, 0, 1, 2}));
}

TEST_F(SoundLayer, AWavSoundIsHeard) {
  // A tenth of a second is 4410 samples and holds 44 whole periods of 440 Hz, so the mean square
  // is that of a full sine.
  std::vector<int16_t> tone(44100 / 10);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
  dir_.Write("Sound\\SEok.wav", test::PcmWav(1, 44100, 16, Pcm16(tone)));
  ASSERT_TRUE(DSLloadTable(30, "Sound\\SEok.wav"));
  ASSERT_TRUE(DSLsetVolume(30, 100));
  ASSERT_TRUE(DSLplay(30, 0));
  std::vector<int16_t> out = Pull(tone.size());
  double sum = 0;
  for (int16_t s : out) sum += static_cast<double>(s) * s;
  double rms = std::sqrt(sum / static_cast<double>(out.size()));
  // A sine of peak 8000 has an RMS of about 5657. The sum runs over both output channels, so the
  // mono sound must reach each at full level.
  EXPECT_NEAR(rms, 8000 / std::sqrt(2.0), 50.0);
}

}  // namespace
}  // namespace emaki
