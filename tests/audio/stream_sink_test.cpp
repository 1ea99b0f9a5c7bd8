/*
 * Drives DSoundStreamSink on the null platform backend, where nothing plays by itself. A sink
 * turns one sound table entry into a ring of eight 64 KiB blocks, WriteBlock fills the ring, and
 * Pull mixes frames by hand and so moves the play cursor. The tests read results from the sink's
 * own getters and from the shared table entry, whose flags, format and loop fields the sink
 * writes. Freeing a block or stopping after an underrun may come from another thread, so those
 * checks poll with WaitUntil instead of asserting at once.
 */
#include "audio/dsound_stream_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/sound_table.h"
#include "platform/backend.h"
#include "platform/sound_device.h"
#include "sound_fixtures.h"
#include "wait_until.h"

namespace emaki {
namespace {

constexpr int kEntry = 9;
constexpr int kBlock = 65536;
// 65536 bytes at 4 bytes a frame make 16384 frames.
constexpr int kFramesPerBlock = kBlock / 4;  // stereo 16-bit

// Samples are interleaved, two per frame, so index 0 of the result is the first frame's left
// sample.
std::vector<int16_t> Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2);
  platform::MixSoundFrames(out);
  return out;
}

// One block of stereo frames whose left sample is `value`.
std::vector<uint8_t> Block(int16_t value) {
  std::vector<int16_t> samples(kFramesPerBlock * 2, 0);
  for (size_t i = 0; i < samples.size(); i += 2) samples[i] = value;
  return test::Pcm16(samples);
}

class StreamSinkOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
  }
  void TearDown() override { ResetSoundLayer(); }

  int window_ = 1;
  // The fields are channels, bits per sample, sample rate and block size in bytes.
  StreamFormat format_{2, 16, 44100, kBlock};
};

TEST_F(StreamSinkOnDevice, OpenMakesARingOfEightBlocksWithANotificationAtEachEnd) {
  DSoundStreamSink sink(kEntry);
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  EXPECT_EQ(sink.Open(nullptr, format_), 0);  // already open
  SoundEntry& e = SoundTableEntry(kEntry);
  EXPECT_EQ(e.dataSize, 524288u);
  EXPECT_EQ(e.format.blockAlign, 4);
  EXPECT_EQ(e.format.formatTag, 1);
  EXPECT_EQ(e.flags & kSoundStreamOutput, kSoundStreamOutput);
  // Each offset is the start of a block's last 4-byte frame: 65532 for the first block, 524284 for
  // the eighth.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sink.NotificationOffsets()[i], static_cast<uint32_t>((i + 1) * 65536 - 4));
  EXPECT_EQ(sink.GetBlockCount(), 8);
  EXPECT_EQ(sink.FreeBlocks(), 8);
  // The argument is a frame count added to the write place, which is 0 in a fresh ring. The sum
  // wraps at 524288 / 4 = 131072 frames, so 131075 gives 3.
  EXPECT_EQ(sink.GetRingSample(10), 10);
  EXPECT_EQ(sink.GetRingSample(524288 / 4 + 3), 3);
  EXPECT_EQ(sink.Close(), 1);
  EXPECT_EQ(sink.Close(), 0);
  EXPECT_EQ(e.flags & kSoundStreamOutput, 0u);
}

TEST_F(StreamSinkOnDevice, SixChannelRingIsExtensible) {
  DSoundStreamSink sink(kEntry);
  ASSERT_EQ(sink.Open(nullptr, StreamFormat{6, 16, 48000, kBlock}), 1);
  const WaveFormat& f = SoundTableEntry(kEntry).format;
  EXPECT_EQ(f.formatTag, 0xFFFE);
  EXPECT_EQ(f.extensionSize, 22);
  EXPECT_EQ(f.blockAlign, 12);
  // Six channels of 2 bytes make a 12-byte frame, so the notification moves back by 12 instead of
  // 4.
  EXPECT_EQ(sink.NotificationOffsets()[0], 65536u - 12);
}

TEST_F(StreamSinkOnDevice, VolumeIsTheLargerSideAndPanTheDifference) {
  DSoundStreamSink sink(kEntry);
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  struct Case {
    int left;
    int right;
    int32_t millibels;
    int32_t pan;
  };
  // Volume is the larger side times 100 less 10000, and pan is right minus left times 100. For 30
  // and 80 that is -2000 and (80 - 30) * 100 = 5000.
  const Case cases[] = {{30, 80, 80 * 100 - 10000, 5000}, {100, 0, 0, -10000}, {50, 50, -5000, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(sink.SetVolume(c.left, c.right), 0);
    // Both start at 1 so that an expected 0 can only come from the call.
    int32_t v = 1, pan = 1;
    ASSERT_TRUE(platform::GetSoundBufferVolumePan(SoundTableEntry(kEntry).buffer, &v, &pan));
    EXPECT_EQ(v, c.millibels) << c.left << " " << c.right;
    EXPECT_EQ(pan, c.pan) << c.left << " " << c.right;
  }
}

TEST_F(StreamSinkOnDevice, FirstWriteStartsWithTheKeptVolume) {
  DSoundStreamSink sink(kEntry);
  sink.SetVolume(20, 40);  // kept while closed
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  SoundEntry& e = SoundTableEntry(kEntry);
  EXPECT_FALSE(sink.Started());
  std::vector<uint8_t> block = Block(1000);
  ASSERT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 1);
  EXPECT_TRUE(sink.Started());
  EXPECT_EQ(sink.PlayStarts(), 1u);
  EXPECT_EQ(e.flags & kSoundPlaying, kSoundPlaying);
  int32_t v = 0, pan = 0;
  platform::GetSoundBufferVolumePan(e.buffer, &v, &pan);
  EXPECT_EQ(v, 40 * 100 - 10000);
  EXPECT_EQ(pan, 2000);
  // Changing the buffer behind the sink's back shows whether the second write sets the volume
  // again: it would read -6000 instead of 0.
  platform::SetSoundBufferVolume(e.buffer, 0);
  ASSERT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 1);
  platform::GetSoundBufferVolumePan(e.buffer, &v, nullptr);
  EXPECT_EQ(v, 0);  // later writes leave the volume alone
  EXPECT_EQ(sink.FreeBlocks(), 6);
}

TEST_F(StreamSinkOnDevice, AnUnderrunStopsAndTheNextWriteStartsAtTheRingsBeginning) {
  DSoundStreamSink sink(kEntry);
  sink.SetVolume(100, 100);
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  std::vector<uint8_t> first = Block(111);
  std::vector<uint8_t> second = Block(222);
  ASSERT_EQ(sink.WriteBlock(first.data(), kBlock, -1, -1), 1);
  ASSERT_EQ(sink.WriteBlock(second.data(), kBlock, -1, -1), 1);
  EXPECT_EQ(Pull(1)[0], 111);
  // 1 + 16382 frames have been pulled, so the cursor stands on frame 16383, byte 65532, which is
  // the first notification offset. One block is freed, and the sink goes on because the second is
  // still queued.
  Pull(kFramesPerBlock - 2);  // the cursor reaches the first block's last frame
  ASSERT_TRUE(test::WaitUntil([&] { return sink.FreeBlocks() == 7; }));
  EXPECT_TRUE(sink.Started());
  Pull(1);
  EXPECT_EQ(Pull(1)[0], 222);
  Pull(kFramesPerBlock - 2);  // and the second's: nothing more was written
  ASSERT_TRUE(test::WaitUntil([&] { return !sink.Started(); }));
  EXPECT_EQ(sink.FreeBlocks(), 8);
  // An underrun also sends the write place back to 0, where Stop would leave it.
  EXPECT_EQ(sink.GetRingSample(0), 0);
  EXPECT_EQ(Pull(4), std::vector<int16_t>(8, 0));  // stopped
  std::vector<uint8_t> third = Block(333);
  ASSERT_EQ(sink.WriteBlock(third.data(), kBlock, -1, -1), 1);
  EXPECT_EQ(sink.PlayStarts(), 2u);
  uint32_t play = 1;
  platform::GetSoundBufferCursors(SoundTableEntry(kEntry).buffer, &play, nullptr);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(Pull(1)[0], 333);
}

TEST_F(StreamSinkOnDevice, StopRewindsAndKeepsTheWritePlace) {
  DSoundStreamSink sink(kEntry);
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  std::vector<uint8_t> block = Block(5);
  ASSERT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 1);
  EXPECT_EQ(sink.Stop(), 1);
  EXPECT_FALSE(sink.Started());
  EXPECT_EQ(SoundTableEntry(kEntry).flags & (kSoundPlaying | kSoundStreamOutput), 0u);
  // One block was written, so the write place stays at frame 16384 although playback has stopped.
  EXPECT_EQ(sink.GetRingSample(0), kFramesPerBlock);
}

TEST_F(StreamSinkOnDevice, ClosedSinkRefusesBlocksButWritesLoopFields) {
  DSoundStreamSink sink(kEntry);
  std::vector<uint8_t> block = Block(5);
  EXPECT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 0);
  EXPECT_EQ(sink.Stop(), 0);
  EXPECT_EQ(sink.Close(), 0);
  // The setters need no open ring: they return 1 and write straight into the table entry.
  EXPECT_EQ(sink.SetLength(1234), 1);
  EXPECT_EQ(sink.SetLoopPoints(10, 20), 1);
  EXPECT_EQ(sink.SetEntryLoop(30, 40), 1);
  SoundEntry& e = SoundTableEntry(kEntry);
  EXPECT_EQ(e.wrapLength, 1234);
  EXPECT_EQ(e.wrapTarget, 10);
  EXPECT_EQ(e.wrapLimit, 20);
  EXPECT_EQ(e.loopStart, 30);
  EXPECT_EQ(e.loopEnd, 40);
}

TEST_F(StreamSinkOnDevice, CancelledWriteReturnsWhileTheRingIsFull) {
  DSoundStreamSink sink(kEntry);
  ASSERT_EQ(sink.Open(nullptr, format_), 1);
  std::vector<uint8_t> block = Block(5);
  for (int i = 0; i < 8; ++i) ASSERT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 1);
  // Nothing is pulled, so all eight blocks stay taken and a ninth write has no room. The cancel
  // comes before that write and still makes it return 0 instead of waiting for a free block.
  sink.CancelWrites();
  EXPECT_EQ(sink.WriteBlock(block.data(), kBlock, -1, -1), 0);
}

}  // namespace
}  // namespace emaki
