/*
 * Checks the Ogg stream player against a plain decode of the same encoded files. Streaming tests
 * give it a sink that records blocks and calls, start it, wait for a byte count or for the run to
 * end, and compare what arrived. Device tests run on the null backend, where the test itself pulls
 * the mixer, and look at a full ring or at the sound table entry a whole decode fills. The rest
 * cover seek arithmetic, refusals with their log lines and the player pool.
 */
#include "audio/ogg_stream_player.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/dsound_stream_sink.h"
#include "audio/sound_table.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "platform/sound_device.h"
#include "sound_fixtures.h"
#include "support/hostile_fixtures.h"
#include "wait_until.h"

namespace emaki {
namespace {

using test::Bytes;

// Records what the player hands over; never waits for room.
class CaptureSink : public StreamSink {
 public:
  // A second Open without a Close between them fails, and `formats` grows by one per successful
  // open, so its size counts the opens.
  int Open(void*, const StreamFormat& format) override {
    std::lock_guard guard(lock);
    if (open) return 0;
    open = true;
    formats.push_back(format);
    return 1;
  }
  // A Close on a closed sink is not counted, so `closes == 1` means one real close.
  int Close() override {
    std::lock_guard guard(lock);
    if (!open) return 0;
    open = false;
    ++closes;
    return 1;
  }
  // Called while the test polls Total from its own thread, hence the lock. The bytes are copied,
  // so they can be compared after the run is over.
  int WriteBlock(const void* block, int bytes, int jumpOffset, int) override {
    std::lock_guard guard(lock);
    if (!open) return 0;
    const auto* p = static_cast<const uint8_t*>(block);
    blocks.emplace_back(p, p + bytes);
    jumps.push_back(jumpOffset);
    total += static_cast<size_t>(bytes);
    return 1;
  }
  int Stop() override {
    std::lock_guard guard(lock);
    ++stops;
    return 1;
  }
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  int SetVolume(int, int) override { return 0; }
  int GetBlockCount() override { return 8; }
  int GetRingSample(int) override { return 0; }
  int SetLength(int samples) override {
    std::lock_guard guard(lock);
    length = samples;
    return 1;
  }
  int SetLoopPoints(int start, int end) override {
    std::lock_guard guard(lock);
    loopPoints = {start, end};
    return 1;
  }
  int SetEntryLoop(int start, int end) override {
    std::lock_guard guard(lock);
    entryLoop = {start, end};
    return 1;
  }
  void CancelWrites() override {}
  void InterruptWrite() override {}

  // Counts bytes, not samples: a stereo frame of 16 bits adds 4.
  size_t Total() {
    std::lock_guard guard(lock);
    return total;
  }
  // Joins the blocks into one run of interleaved samples, so a comparison does not depend on where
  // blocks were cut. Room is made for size / 2 samples, which counts on blocks of an even number
  // of bytes.
  std::vector<int16_t> Samples() {
    std::lock_guard guard(lock);
    std::vector<int16_t> out;
    for (const Bytes& b : blocks) {
      size_t at = out.size();
      out.resize(at + b.size() / 2);
      std::memcpy(out.data() + at, b.data(), b.size());
    }
    return out;
  }

  // Guards the records below. The tests read them directly only before a start or after the run
  // has ended; during a run they go through Total.
  std::mutex lock;
  bool open = false;
  int closes = 0;
  int stops = 0;
  size_t total = 0;
  // -2 means the call never came. It has to differ from -1, which the player does send for "no
  // loop".
  int length = -2;
  std::pair<int, int> loopPoints{-2, -2};
  std::pair<int, int> entryLoop{-2, -2};
  std::vector<StreamFormat> formats;
  std::vector<Bytes> blocks;
  std::vector<int> jumps;
};

// The callback is a plain function with no pointer to the fixture, so the events are kept in a
// global that SetUp empties for each test.
std::mutex g_events_lock;
std::vector<int> g_events;

void RecordEvent(int event, int, uint32_t user) {
  // 77 is the user value the tests register, so this checks that it comes back unchanged with the
  // event.
  EXPECT_EQ(user, 77u);
  std::lock_guard guard(g_events_lock);
  g_events.push_back(event);
}

std::vector<int> Events() {
  std::lock_guard guard(g_events_lock);
  return g_events;
}

// The sink belongs to the fixture and so outlives a player declared in a test body, even one still
// running when the body ends.
class OggPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard guard(g_events_lock);
    g_events.clear();
  }
  // Some tests pass a temporary file, so the player cannot depend on the caller's bytes after
  // OpenMemory. The sink is set before any start, as a running player refuses a new one.
  void OpenPlayer(OggStreamPlayer& player, const Bytes& file) {
    ASSERT_EQ(player.OpenMemory(file), 1);
    ASSERT_EQ(player.SetSink(&sink_), 1);
    ASSERT_EQ(player.SetCallback(RecordEvent, 77), 1);
  }
  CaptureSink sink_;
};

TEST(OggMemorySeek, LandsInsideTheFileOrFails) {
  struct Case {
    int64_t current;
    int64_t offset;
    int whence;
    int64_t expected;
  };
  // Worked on 100 bytes: -30 from the end is 70, and 100 itself, just past the last byte, is still
  // a valid position. 101, anything before 0 and the unknown whence 9 give -1.
  const Case cases[] = {
      {5, 10, SEEK_SET, 10},   {5, 3, SEEK_CUR, 8},   {5, 0, SEEK_END, 100},  {5, -30, SEEK_END, 70},
      {5, 1, SEEK_END, -1},    {5, -6, SEEK_CUR, -1}, {5, 101, SEEK_SET, -1}, {5, 100, SEEK_SET, 100},
      {5, -101, SEEK_END, -1}, {5, 0, 9, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemorySeekPosition(100, c.current, c.offset, c.whence), c.expected)
        << c.current << " " << c.offset << " " << c.whence;
  }
}

TEST_F(OggPlayer, LoopPlaysToTheEndThenFromTheStartAgainSampleBySample) {
  Bytes file = test::EncodeOgg(2, 44100, 30000);
  int channels = 0;
  std::vector<int16_t> plain = test::DecodeOggPlain(file, &channels);
  ASSERT_EQ(channels, 2);
  ASSERT_EQ(plain.size(), 30000u * 2);
  // A 64 KB block holds 16384 stereo frames. The end is past the first block and no multiple of
  // it, so the jump back does not line up with the block size.
  const int kStart = 1234;
  const int kEnd = 20011;
  OggStreamPlayer player;
  OpenPlayer(player, file);
  ASSERT_EQ(player.SetLoopStart(kStart), 1);
  ASSERT_EQ(player.SetLoopEnd(kEnd), 1);
  EXPECT_EQ(sink_.loopPoints, std::make_pair(kStart, kEnd));
  ASSERT_EQ(player.Start(), 1);
  const size_t passes = 4;
  // The first pass runs from sample 0 to the end, the later ones from the loop start: 20011 + 4 *
  // 18777 = 95119 frames, or 190238 samples over two channels. The wait below doubles that again
  // for bytes.
  const size_t wantSamples = (kEnd + passes * (kEnd - kStart)) * 2;
  ASSERT_TRUE(test::WaitUntil([&] { return sink_.Total() >= wantSamples * 2; }));
  ASSERT_EQ(player.Stop(), 1);
  EXPECT_FALSE(player.Running());
  std::vector<int16_t> expected(plain.begin(), plain.begin() + kEnd * 2);
  for (size_t i = 0; i < passes; ++i)
    expected.insert(expected.end(), plain.begin() + kStart * 2, plain.begin() + kEnd * 2);
  std::vector<int16_t> got = sink_.Samples();
  // The loop goes on until Stop, so more than the wanted samples may have arrived; only the wanted
  // front part is compared.
  ASSERT_GE(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(got[i], expected[i]) << "sample " << i / 2 << " channel " << i % 2;
  }
  // Stopped from outside: stop and close, no end event.
  EXPECT_EQ(sink_.closes, 1);
  EXPECT_GE(sink_.stops, 1);
  std::vector<int> events = Events();
  EXPECT_EQ(events.front(), kStreamEventProgress);
  EXPECT_EQ(events.back(), kStreamEventProgress);
  for (int e : events) EXPECT_NE(e, kStreamEventEnded);
}

TEST_F(OggPlayer, WithoutLoopTheStreamEndsWithNineSilentBlocks) {
  Bytes file = test::EncodeOgg(2, 44100, 10000);  // shorter than one 64 KB block
  std::vector<int16_t> plain = test::DecodeOggPlain(file);
  OggStreamPlayer player;
  OpenPlayer(player, file);
  // A start of -1 means no loop, while an end of -1 is replaced by the stream's total, as the next
  // check shows.
  ASSERT_EQ(player.SetLoopStart(-1), 1);
  ASSERT_EQ(player.SetLoopEnd(-1), 1);
  EXPECT_EQ(player.LoopEnd(), 10000);
  EXPECT_EQ(player.TotalSamples(), 10000);
  ASSERT_EQ(player.Start(), 1);
  ASSERT_TRUE(test::WaitUntil([&] { return !player.Running(); }));
  EXPECT_EQ(player.GetState(), kStreamStopped);
  ASSERT_EQ(sink_.formats.size(), 1u);
  EXPECT_EQ(sink_.formats[0].channels, 2);
  EXPECT_EQ(sink_.formats[0].bitsPerSample, 16);
  EXPECT_EQ(sink_.formats[0].samplesPerSecond, 44100);
  EXPECT_EQ(sink_.formats[0].blockSize, 65536);
  EXPECT_EQ(sink_.length, 10000);
  EXPECT_EQ(sink_.entryLoop, std::make_pair(-1, -1));
  // 10000 stereo frames are 40000 bytes. They come as one short block, not padded to 65536, and
  // the silence follows in nine full blocks of its own.
  ASSERT_EQ(sink_.blocks.size(), 1u + 9u);
  EXPECT_EQ(sink_.blocks[0], test::Pcm16(plain));
  for (size_t i = 1; i < sink_.blocks.size(); ++i) EXPECT_EQ(sink_.blocks[i], Bytes(65536, 0)) << i;
  EXPECT_EQ(sink_.closes, 1);
  EXPECT_EQ(sink_.stops, 0);  // an end by itself closes without a stop
  std::vector<int> events = Events();
  // Checked first because the lines below index from the back; with fewer than two events `size()
  // - 2` would wrap around.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.back(), kStreamEventEnded);
  EXPECT_EQ(events[events.size() - 2], kStreamEventProgress);
  // It can be started again on the same file.
  sink_.blocks.clear();
  ASSERT_EQ(player.Start(), 1);
  ASSERT_TRUE(test::WaitUntil([&] { return !player.Running(); }));
  // The records were emptied before this start, so the ten blocks belong to the second run alone.
  ASSERT_EQ(sink_.blocks.size(), 10u);
  EXPECT_EQ(sink_.blocks[0], test::Pcm16(plain));
}

// An Ogg chain is whole streams laid end to end, so joining the bytes is enough to make one.
Bytes Chained(const Bytes& first, const Bytes& second) {
  Bytes both = first;
  both.insert(both.end(), second.begin(), second.end());
  return both;
}

// A chained file whose second stream is mono after a stereo first: the
// stream hands over the first stream's samples exactly, then only the
// silent tail; the length is the first stream's.
TEST_F(OggPlayer, AChainStreamsUpToTheFirstStreamOfAnotherFormat) {
  const Bytes first = test::EncodeOgg(2, 44100, 10000, 1);
  const std::vector<int16_t> plain = test::DecodeOggPlain(first);
  ASSERT_EQ(plain.size(), 10000u * 2);
  OggStreamPlayer player;
  OpenPlayer(player, Chained(first, test::EncodeOgg(1, 44100, 10000, 2)));
  EXPECT_EQ(player.TotalSamples(), 10000);
  ASSERT_EQ(player.SetLoopStart(-1), 1);
  ASSERT_EQ(player.SetLoopEnd(-1), 1);
  ASSERT_EQ(player.Start(), 1);
  ASSERT_TRUE(test::WaitUntil([&] { return !player.Running(); }));
  EXPECT_EQ(sink_.length, 10000);
  // The same count as for the first stream alone: the mono stream adds no block, not even a partly
  // filled one.
  ASSERT_EQ(sink_.blocks.size(), 1u + 9u);
  EXPECT_EQ(sink_.blocks[0], test::Pcm16(plain));
  for (size_t i = 1; i < sink_.blocks.size(); ++i) EXPECT_EQ(sink_.blocks[i], Bytes(65536, 0)) << i;
}

TEST_F(OggPlayer, LoopPointsAreClampedAndKeptInOrder) {
  OggStreamPlayer player;
  OpenPlayer(player, test::EncodeOgg(1, 22050, 8000));
  struct Step {
    bool start;  // SetLoopStart, else SetLoopEnd
    int value;
    int loopStart;
    int loopEnd;
  };
  // The steps share one player, so their order matters. With the end at 5000, a start of 6000
  // lifts the end to 6000; 9999 then clamps to 8000 and lifts it again. In the last step an end of
  // 50 lies before the start 100 and becomes 100.
  const Step steps[] = {
      {false, -1, -1, 8000},                               // the stream's total
      {false, 5000, -1, 5000},  {true, 6000, 6000, 6000},  // a start past the end raises the end
      {true, 9999, 8000, 8000},                            // clamped to the total
      {true, -7, -1, 8000},     {false, 100000, -1, 8000},
      {true, 100, 100, 8000},   {false, 50, 100, 100},  // an end before the start becomes the start
  };
  for (const Step& s : steps) {
    if (s.start) {
      player.SetLoopStart(s.value);
    } else {
      player.SetLoopEnd(s.value);
    }
    EXPECT_EQ(player.LoopStart(), s.loopStart) << s.value;
    EXPECT_EQ(player.LoopEnd(), s.loopEnd) << s.value;
    // The sink hears of both points after every step, though the player was never started.
    EXPECT_EQ(sink_.loopPoints, std::make_pair(s.loopStart, s.loopEnd)) << s.value;
  }
}

TEST_F(OggPlayer, PauseResumeAndStopDuringPause) {
  OggStreamPlayer player;
  OpenPlayer(player, test::EncodeOgg(2, 44100, 20000));
  EXPECT_EQ(player.Pause(), 1);  // stopped: nothing happens
  EXPECT_EQ(player.GetState(), kStreamStopped);
  EXPECT_EQ(player.Tell(), -1);
  EXPECT_EQ(player.Seek(10), 0);
  // Looping the whole stream keeps it from ending by itself, so the states checked below change
  // only through the calls made here.
  player.SetLoopStart(0);
  player.SetLoopEnd(-1);
  ASSERT_EQ(player.Start(), 1);
  EXPECT_EQ(player.Start(), 0);  // already running
  EXPECT_EQ(player.SetSink(&sink_), 0);
  EXPECT_EQ(player.Resume(), 1);  // playing: nothing happens
  EXPECT_EQ(player.GetState(), kStreamPlaying);
  EXPECT_EQ(player.Pause(), 1);
  EXPECT_EQ(player.GetState(), kStreamPaused);
  EXPECT_GE(player.Tell(), 0);
  // Any growth past this total shows that the thread writes again after Resume, which the state
  // alone would not prove.
  size_t before = sink_.Total();
  EXPECT_EQ(player.Resume(), 1);
  EXPECT_EQ(player.GetState(), kStreamPlaying);
  ASSERT_TRUE(test::WaitUntil([&] { return sink_.Total() > before; }));
  EXPECT_EQ(player.Pause(), 1);
  EXPECT_EQ(player.Stop(), 1);  // the paused thread still takes messages
  EXPECT_FALSE(player.Running());
  EXPECT_EQ(player.GetState(), kStreamStopped);
  EXPECT_EQ(player.Close(), 1);
  // The first Close let go of the file, so a second has nothing to close and fails.
  EXPECT_EQ(player.Close(), 0);
}

TEST_F(OggPlayer, SeekRestartsFromTheSample) {
  Bytes file = test::EncodeOgg(1, 44100, 40000);
  std::vector<int16_t> plain = test::DecodeOggPlain(file);
  OggStreamPlayer player;
  OpenPlayer(player, file);
  player.SetLoopStart(0);
  player.SetLoopEnd(-1);
  ASSERT_EQ(player.Start(), 1);
  // Paused before the seek, so no decoding moves the position on and Tell can be held to exactly
  // 30000.
  ASSERT_EQ(player.Pause(), 1);
  ASSERT_EQ(player.Seek(30000), 1);
  EXPECT_EQ(player.Tell(), 30000);
  ASSERT_EQ(player.Stop(), 1);
}

TEST_F(OggPlayer, UndecodableFilesDoNotOpen) {
  OggStreamPlayer player;
  // Starts with the mark of an Ogg page but breaks off inside the page header.
  EXPECT_EQ(player.OpenMemory(Bytes{'O', 'g', 'g', 'S', 0, 1, 2}), 0);
  EXPECT_EQ(player.OpenMemory(Bytes{}), 0);
  // Neither open succeeded, so there is no file to start.
  EXPECT_EQ(player.Start(), 0);
  Bytes file = test::EncodeOgg(1, 44100, 100);
  file.resize(file.size() / 2);
  OggStreamPlayer cut;
  // A cut file may open (its headers are whole) but never hangs a run.
  if (cut.OpenMemory(file) == 1) {
    ASSERT_EQ(cut.SetSink(&sink_), 1);
    ASSERT_EQ(cut.SetCallback(RecordEvent, 77), 1);
    // Without a loop the run has to end by itself, which is what the wait below checks.
    cut.SetLoopStart(-1);
    cut.SetLoopEnd(-1);
    ASSERT_EQ(cut.Start(), 1);
    ASSERT_TRUE(test::WaitUntil([&] { return !cut.Running(); }));
  }
}

// Adds a sound device on the null backend to the recording fixture. Tests here write to the real
// sound layer, and TearDown resets it so that no entry or device carries over to the next test.
class OggPlayerOnDevice : public OggPlayer {
 protected:
  void SetUp() override {
    // The base SetUp is hidden by this one and must be called by name, or events of an earlier
    // test would remain. The platform has to be up before DSLcreate makes the device.
    OggPlayer::SetUp();
    platform::InitPlatform(platform::BackendKind::kNull);
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
  }
  void TearDown() override { ResetSoundLayer(); }
  int window_ = 1;
};

TEST_F(OggPlayerOnDevice, StopReturnsWhileTheRingIsFullAndNotPlayed) {
  // Declared before the player so that it is destroyed after it; the player keeps a pointer to the
  // sink.
  DSoundStreamSink sink(5);
  OggStreamPlayer player;
  ASSERT_EQ(player.OpenMemory(test::EncodeOgg(2, 44100, 44100)), 1);
  player.SetSink(&sink);
  player.SetCallback(RecordEvent, 77);
  // With the whole stream looping, the decoder cannot run out of samples before the ring is full.
  player.SetLoopStart(0);
  player.SetLoopEnd(-1);
  ASSERT_EQ(player.Start(), 1);
  // Nothing pulls the mixer, so the ring fills and the decoder waits.
  ASSERT_TRUE(test::WaitUntil([&] { return sink.IsOpen() && sink.FreeBlocks() == 0; }));
  // The decoder is waiting for a free block that will never come, so Stop has to break that wait;
  // one that merely waited for the thread would hang here.
  EXPECT_EQ(player.Stop(), 1);
  EXPECT_FALSE(player.Running());
  EXPECT_FALSE(sink.IsOpen());
}

TEST_F(OggPlayerOnDevice, DecodeAllFillsTheEntryWithTheWholeStream) {
  struct Case {
    int channels;
    uint16_t tag;
  };
  // Mono and stereo are expected with format tag 1, six channels with 0xFFFE.
  const Case cases[] = {{1, 1}, {2, 1}, {6, 0xFFFE}};
  for (const Case& c : cases) {
    Bytes file = test::EncodeOgg(c.channels, 44100, 5000);
    std::vector<int16_t> plain = test::DecodeOggPlain(file);
    OggStreamPlayer player;
    ASSERT_EQ(player.OpenMemory(file), 1);
    // The loop points go into the entry but do not shorten the decode: all 5000 frames are stored,
    // for six channels 5000 * 6 * 2 = 60000 bytes.
    player.SetLoopStart(100);
    player.SetLoopEnd(4000);
    ASSERT_EQ(player.DecodeAll(7), 1);
    SoundEntry& e = SoundTableEntry(7);
    EXPECT_EQ(e.format.formatTag, c.tag);
    EXPECT_EQ(e.format.channels, c.channels);
    EXPECT_EQ(e.dataSize, 5000u * c.channels * 2);
    EXPECT_EQ(e.wrapLength, 5000);
    EXPECT_EQ(e.wrapTarget, -1);
    EXPECT_EQ(e.wrapLimit, -1);
    EXPECT_EQ(e.loopStart, 100);
    EXPECT_EQ(e.loopEnd, 4000);
    EXPECT_EQ(e.flags & kSoundStreamOutput, kSoundStreamOutput);
    // The mixer's output is stereo, so six channels cannot be compared with it sample for sample.
    if (c.channels > 2) continue;
    // At the device rate the mixer gives the samples back unchanged.
    e.loopEnd = 0;
    ASSERT_TRUE(DSLplay(7, 0));
    std::vector<int16_t> out(5000 * 2);
    platform::MixSoundFrames(out);
    for (size_t i = 0; i < 5000; ++i) {
      int16_t left = plain[i * static_cast<size_t>(c.channels)];
      // For mono, channels - 1 is 0, so left and right are both expected to be the one sample; for
      // stereo this is the second of the pair.
      int16_t right = plain[i * static_cast<size_t>(c.channels) + static_cast<size_t>(c.channels - 1)];
      ASSERT_EQ(out[2 * i], left) << i;
      ASSERT_EQ(out[2 * i + 1], right) << i;
    }
    // The next case decodes into the same entry, so it must not be playing by then.
    DSLstop(7);
  }
}

// A 10 KB file whose last page claims 2^31 - 1 samples once took a 4 GiB
// buffer: the buffer now holds what the stream really decodes to.
TEST_F(OggPlayerOnDevice, DecodeAllTakesTheSamplesTheStreamHoldsNotItsClaim) {
  const Bytes real = test::EncodeOgg(1, 44100, 176400);
  const std::vector<int16_t> plain = test::DecodeOggPlain(real);
  OggStreamPlayer player;
  ASSERT_EQ(player.OpenMemory(test::WithLastGranule(real, 0x7FFFFFFF)), 1);
  // Makes sure the false length reached the player; otherwise the size checks below would pass
  // without testing anything.
  ASSERT_GT(player.TotalSamples(), 1 << 30) << "the claim is read";
  ASSERT_EQ(player.DecodeAll(7), 1);
  const SoundEntry& e = SoundTableEntry(7);
  // Without its true end the last block is no longer cut: up to one
  // Vorbis block more than the plain decode.
  EXPECT_GE(e.dataSize, plain.size() * 2);
  // For 176400 mono samples the size may lie between 352800 and 356896 bytes.
  EXPECT_LE(e.dataSize, (plain.size() + 2048) * 2);
  // wrapLength counts frames, and a mono frame of 16 bits is 2 bytes. It has to follow the decoded
  // size, not the claimed length.
  EXPECT_EQ(static_cast<uint32_t>(e.wrapLength) * 2, e.dataSize);
}

// Decoded whole, a chain takes its streams while they agree with the first
// in channels and rate: two stereo streams whole, a stereo one before a
// 22050 Hz one alone.
TEST_F(OggPlayerOnDevice, DecodeAllOfAChainTakesTheStreamsThatAgreeWithTheFirst) {
  const Bytes first = test::EncodeOgg(2, 44100, 10000, 1);
  const Bytes second = test::EncodeOgg(2, 44100, 6000, 2);
  // Each stream decoded on its own, one after the other.
  std::vector<int16_t> both = test::DecodeOggPlain(first);
  const std::vector<int16_t> secondPlain = test::DecodeOggPlain(second);
  both.insert(both.end(), secondPlain.begin(), secondPlain.end());
  struct Case {
    const char* why;
    Bytes file;
    std::vector<int16_t> expected;
  };
  const Case cases[] = {
      {"agreeing", Chained(first, second), both},
      {"another rate", Chained(first, test::EncodeOgg(2, 22050, 6000, 2)), test::DecodeOggPlain(first)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    OggStreamPlayer player;
    ASSERT_EQ(player.OpenMemory(c.file), 1);
    // `expected` holds interleaved stereo, so half its size is the frame count: 16000 for the
    // agreeing pair, 10000 for the first stream alone.
    EXPECT_EQ(player.TotalSamples(), static_cast<int64_t>(c.expected.size() / 2));
    ASSERT_EQ(player.DecodeAll(7), 1);
    SoundEntry& e = SoundTableEntry(7);
    ASSERT_EQ(e.dataSize, c.expected.size() * 2);
    // Cleared before playing, as the output is compared with one straight pass from the first
    // sample to the last.
    e.loopEnd = 0;
    ASSERT_TRUE(DSLplay(7, 0));
    std::vector<int16_t> out(c.expected.size());
    platform::MixSoundFrames(out);
    EXPECT_EQ(out, c.expected);
    DSLstop(7);
  }
}

TEST_F(OggPlayerOnDevice, DecodeAllRefusesMoreThanEightChannels) {
  OggStreamPlayer player;
  // Opening from memory accepts nine channels, so the refusal has to come from DecodeAll itself.
  // Opening by name refuses such a file at once, as the next test shows.
  ASSERT_EQ(player.OpenMemory(test::EncodeOgg(9, 44100, 1000)), 1);
  EXPECT_EQ(player.DecodeAll(7), 0);
}

// Open takes the mixer's bounds, 1 to 8 channels at 100 to 200000 Hz, and
// refuses a stream past them with one line naming the file, however often
// it is opened; so too a file in which no audio decodes. A chain opens
// and names the streams it leaves out.
TEST_F(OggPlayer, OpenRefusesAStreamPastTheMixersBoundsWithALine) {
  std::vector<std::string> errors;
  // The capture refers to the local `errors`, so it has to be taken off before this test returns.
  platform::SetLogCapture([&](uint32_t category, const std::string& line) {
    if (category == platform::kLogError) errors.push_back(line);
  });
  const std::string plays = "; an Ogg sound plays when it is Vorbis of 1 to 8 channels, 100 to 200000 Hz\n";
  const Bytes voice = test::EncodeOgg(1, 22050, 30000, 1);
  struct Case {
    const char* name;
    Bytes file;
    std::string line;  // empty: it opens
    bool opens = false;
  };
  // Both sides of the bounds are tried: 100 and 200000 Hz open, 99 and 200001 do not; eight
  // channels open, nine do not. The head file is cut where its headers end, so it is well formed
  // up to there but holds no audio. Lines name the file with forward slashes though it is opened
  // with a backslash.
  const Case cases[] = {
      {"Sound\\low.ogg", test::EncodeOgg(1, 100, 100), ""},
      {"Sound\\eight.ogg", test::EncodeOgg(8, 200000, 1000), ""},
      {"Sound\\top.ogg", test::WithVorbisRate(test::EncodeOgg(2, 44100, 1000), 200000), ""},
      {"Sound\\nine.ogg", test::EncodeOgg(9, 44100, 1000),
       "the engine's own load: Sound/nine.ogg: refused: Vorbis, 9 channels, 44100 Hz" + plays},
      {"Sound\\slow.ogg", test::EncodeOgg(1, 99, 100),
       "the engine's own load: Sound/slow.ogg: refused: Vorbis, 1 channel, 99 Hz" + plays},
      {"Sound\\fast.ogg", test::WithVorbisRate(test::EncodeOgg(2, 44100, 1000), 200001),
       "the engine's own load: Sound/fast.ogg: refused: Vorbis, 2 channels, 200001 Hz" + plays},
      {"Sound\\head.ogg", Bytes(voice.begin(), voice.begin() + static_cast<long>(test::OggHeaderEnd(voice))),
       "the engine's own load: Sound/head.ogg: refused: a damaged Ogg Vorbis file (no audio decodes)\n"},
      {"Sound\\chain.ogg", Chained(voice, test::EncodeOgg(2, 22050, 1000, 2)),
       "the engine's own load: Sound/chain.ogg: refused from its stream 2 on: Vorbis, 2 channels, 22050 Hz after 1 "
       "channel, 22050 Hz; "
       "the streams before it play\n",
       true},
  };
  test::SoundGameDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(c.name, c.file);
    errors.clear();
    // Opened twice with the errors cleared only before the first, so a line logged per open would
    // show up as two.
    for (int i = 0; i < 2; ++i) {
      OggStreamPlayer player;
      // The chain is the case that logs a line and still opens, so an expected line alone does not
      // mean a refusal.
      const int opens = c.line.empty() || c.opens ? 1 : 0;
      EXPECT_EQ(player.Open(c.name, nullptr), opens);
      EXPECT_EQ(player.Close(), opens) << "a refused file is not kept";
    }
    EXPECT_EQ(errors, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
  }
  // Ends the capture while `errors` still exists.
  platform::SetLogCapture(nullptr);
  ResetSoundLayer();
}

TEST(OggPlayerPool, ThirtyThreeSlots) {
  InitOggPlayerPool();
  std::vector<OggStreamPlayer*> made;
  // Slots are handed out from 0 upwards, so the index of a new player equals the number made
  // before it.
  for (int i = 0; i < kStreamPlayerPoolSize; ++i) {
    made.push_back(CreateOggPlayer());
    ASSERT_NE(made.back(), nullptr);
    EXPECT_EQ(made.back()->PoolIndex(), i);
  }
  // A full pool gives null and takes no slot from a player in use.
  EXPECT_EQ(CreateOggPlayer(), nullptr);
  DestroyOggPlayer(made[4]);
  OggStreamPlayer* again = CreateOggPlayer();
  ASSERT_NE(again, nullptr);
  // Slot 4 is the one free slot, so the new player must land there: a destroyed player's slot is
  // used again.
  EXPECT_EQ(again->PoolIndex(), 4);
  DestroyAllOggPlayers();
  EXPECT_NE(CreateOggPlayer(), nullptr);
  // Leaves the pool empty for whatever test runs next in this process.
  DestroyAllOggPlayers();
}

}  // namespace
}  // namespace emaki
