// The PCM channels as scripts drive them: play, load and play loaded, stop,
// volume, position and the sound system's re-creation, on the null backend.
#include "services/pcm_channels.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "pcm_test_util.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "text/message_hooks.h"

namespace emaki {
namespace {

using test::Bytes;

// Fixture for the channel tests, built on four small sound files whose lengths the tests rely on.
// The volume and pan pairs they expect follow one rule: volume is (louder side - 100) x 100 and
// pan is (right - left) x 100, taken after the masters have scaled each side. So 90 left and 45
// right give -1000 and -4500.
class PcmChannels : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    PutWav("Sound\\v1.wav", 500);  // 2000 bytes of 4-byte frames
    PutWav("Sound\\SEok.wav", 800);
    // At 6000 frames this is longer than the 4096 a play decodes at once, so tests that use it
    // also cover a sound whose rest arrives later.
    PutOgg("Sound\\v2.ogg", 6000);
    // Four bytes are enough here: the tests need the MIDI file to be found, not to sound.
    Put("Sound\\m1.mid", Bytes{'M', 'T', 'h', 'd'});
  }
};

// Follows one play through its three results: the channel's record, the sound table entry and the
// buffer's volume. The slot of params that gets filled is the one numbered by the format, here 3.
TEST_F(PcmChannels, PcmPlayLoadsAWavAndPlaysItUnderTheMasters) {
  MasterVolumes()[0] = 50;  // voice left
  RunScript("PcmPlay 2, \"v1\", -1, -1, 80, 60\n");
  const PcmChannel& c = Record(2);
  EXPECT_EQ(c.name, "Sound\\v1.WAV");
  EXPECT_EQ(c.format, 3);
  // The record keeps the volumes as the script gave them, 80 and 60. The master of 50 shows only
  // in the buffer's volume, so a later master change can start from unscaled values.
  EXPECT_EQ(c.params[3], (PcmParams{2, -1, -1, 80, 60}));
  SoundEntry& e = SoundTableEntry(2);
  EXPECT_EQ(e.wrapLength, 500);
  EXPECT_EQ(e.wrapTarget, -1);
  EXPECT_EQ(e.wrapLimit, -1);
  EXPECT_EQ(e.loopStart, -1);
  EXPECT_EQ(e.loopEnd, -1);
  EXPECT_TRUE(Playing(2));
  // Left 80 x 50 / 100 = 40, right 60: volume 60, pan 60 - 40 = 20.
  EXPECT_EQ(VolumePan(2), std::make_pair(-4000, 2000));
  // Played once: it ends by itself and keeps its record.
  Pull(600);
  // The 600 frames pulled are more than the sound's 500, so a play with loop start -1 has run out
  // by now.
  EXPECT_FALSE(Playing(2));
  EXPECT_EQ(Record(2).format, 3);
}

// Loop points 100 and 400 need a thread to watch them, while 0 and 0 loop the whole buffer without
// one.
TEST_F(PcmChannels, LoopStartAndEndReachTheEntry) {
  RunScript("PcmPlay 0, \"SEok\", 100, 400, 100, 100\nPcmPlay 1, \"v1\", 0, 0, 100, 100\n");
  EXPECT_EQ(SoundTableEntry(0).loopStart, 100);
  EXPECT_EQ(SoundTableEntry(0).loopEnd, 400);
  EXPECT_TRUE(HasLoopPointThread(0));
  EXPECT_FALSE(HasLoopPointThread(1));
  EXPECT_EQ(Record(0).params[3], (PcmParams{0, 100, 400, 100, 100}));
  // Loop start 0 loops the whole buffer.
  Pull(1600);
  // 1600 frames are more than three passes of the 500-frame sound, so it can still be playing only
  // because it loops.
  EXPECT_TRUE(Playing(1));
}

// An Ogg ends up with the same format number, 3, as a WAV, so position, stop and volume treat both
// alike.
TEST_F(PcmChannels, OggIsDecodedWholeAndHandledAsABuffer) {
  RunScript("PcmPlay 5, \"v2\", -1, -1, 100, 100\n");
  EXPECT_EQ(Record(5).name, "Sound\\v2.ogg");
  EXPECT_EQ(Record(5).format, 3);
  EXPECT_EQ(Record(5).params[3], (PcmParams{5, -1, -1, 100, 100}));
  EXPECT_EQ(StreamChannelPlayer(5), nullptr);  // closed after the decode
  // The entry has its full size from the start, 24000 bytes, even though the play decodes only the
  // head at once.
  EXPECT_EQ(SoundTableEntry(5).dataSize, 6000u * 4);
  EXPECT_TRUE(Playing(5));
  EXPECT_EQ(VolumePan(5), std::make_pair(0, 0));
  Pull(1000);
  RunScript("PcmGetPos 5, 10\n");
  // Positions count frames, not samples or bytes: 1000 frames pulled read back as 1000.
  EXPECT_EQ(runner_.Reg(10), 1000);
  RunScript("PcmStop 5\nPcmGetPos 5, 11\n");
  EXPECT_FALSE(Playing(5));
  EXPECT_EQ(Record(5).format, 0);
  EXPECT_EQ(Record(5).name, "");
  EXPECT_EQ(Record(5).params[3], PcmParams{});
  // The stop has set the format to 0, and a free channel answers -1 rather than leaving the
  // register alone.
  EXPECT_EQ(runner_.Reg(11), -1);
}

// A file that exists but can't be decoded is not the end of the search: the broken v3.ogg gives
// way to v3.wav. When no lower format is left, the channel is stopped and the call returns 0.
TEST_F(PcmChannels, FailedFormatsFallThroughToTheNextLowerOne) {
  Put("Sound\\v3.ogg", Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'});
  PutWav("Sound\\v3.wav", 300);
  Put("Sound\\bad.wav", Bytes{'R', 'I', 'F', 'F'});
  EXPECT_EQ(PlayPcm("v3", 0, -1, -1, 100, 100), 3);
  EXPECT_EQ(Record(0).name, "Sound\\v3.WAV");
  EXPECT_TRUE(Playing(0));
  // No WAV to fall to: stopped, and recorded with the extension cut off.
  EXPECT_EQ(PlayPcm("bad", 0, 1, 2, 30, 40), 0);
  EXPECT_FALSE(Playing(0));
  EXPECT_EQ(Record(0).name, "Sound\\bad.");
  EXPECT_EQ(Record(0).format, 0);
  // With format 0 the parameters go to slot 0, following the same rule that puts those of a buffer
  // in slot 3.
  EXPECT_EQ(Record(0).params[0], (PcmParams{0, 1, 2, 30, 40}));
  // The v3 play above filled this slot on the same channel, so the failed play must also clear it.
  EXPECT_EQ(Record(0).params[3], PcmParams{});
}

// At the normal level a MIDI name resolves but gives 0, and the looping sound already on the
// channel is stopped.
TEST_F(PcmChannels, MidiIsFoundButStopsTheChannel) {
  EXPECT_EQ(PlayPcm("v1", 4, 0, 0, 100, 100), 3);
  ASSERT_TRUE(Playing(4));
  EXPECT_EQ(PlayPcm("m1", 4, -1, -1, 70, 70), 0);
  EXPECT_FALSE(Playing(4));
  EXPECT_EQ(Record(4).name, "Sound\\m1.");
  EXPECT_EQ(Record(4).format, 0);
  EXPECT_EQ(Record(4).params[0], (PcmParams{4, -1, -1, 70, 70}));
}

// With its level at 0 a sound is looked up and recorded but not played. Record and entry then
// disagree on purpose: the record names v1 while the entry still holds and plays SEok.
TEST_F(PcmChannels, LevelZeroRecordsWhatItFindsWithoutTouchingTheChannel) {
  EXPECT_EQ(PlayPcm("SEok", 3, 0, 0, 100, 100), 3);
  FormatLevels()[0] = 0;  // voices
  EXPECT_EQ(PlayPcm("v1", 3, 5, 6, 7, 8), 3);
  EXPECT_TRUE(Playing(3));
  EXPECT_STREQ(SoundTableEntry(3).name, "Sound\\SEok.WAV");
  EXPECT_EQ(Record(3).name, "Sound\\v1.WAV");
  EXPECT_EQ(Record(3).params[3], (PcmParams{3, 5, 6, 7, 8}));
  // The level set above covers m1 too, so the MIDI format number 2 is returned and recorded, where
  // a normal play gives 0 and stops the channel.
  EXPECT_EQ(PlayPcm("m1", 3, 1, 1, 1, 1), 2);
  EXPECT_EQ(Record(3).format, 2);
  EXPECT_TRUE(Playing(3));
}

TEST_F(PcmChannels, LoadThenPlayLoaded) {
  RunScript("PcmLoad 8, \"SEok\"\nPcmLoad 9, \"v2\"\n");
  EXPECT_EQ(Record(8).name, "Sound\\SEok.WAV");
  EXPECT_EQ(Record(8).format, 3);
  // A load has no loop points or volumes yet, so those fields are zero until PcmLPlay fills them
  // in.
  EXPECT_EQ(Record(8).params[3], (PcmParams{8, 0, 0, 0, 0}));
  EXPECT_EQ(Record(9).name, "Sound\\v2.ogg");
  EXPECT_EQ(Record(9).format, 3);
  EXPECT_GE(SoundTableEntry(8).buffer, 0);
  EXPECT_FALSE(Playing(8));
  EXPECT_FALSE(Playing(9));
  // This touches the right side of sound effects alone, so SEok on channel 8 is scaled while the
  // voice v2 on channel 9 keeps its 100 and 40.
  MasterVolumes()[3] = 50;  // sound-effect right
  RunScript("PcmLPlay 8, \"SEok\", 0, 300, 90, 90\nPcmLPlay 9, \"v2\", -1, -1, 100, 40\n");
  EXPECT_TRUE(Playing(8));
  EXPECT_EQ(Record(8).params[3], (PcmParams{8, 0, 300, 90, 90}));
  EXPECT_EQ(SoundTableEntry(8).wrapLength, 800);
  EXPECT_EQ(SoundTableEntry(8).loopEnd, 300);
  EXPECT_TRUE(HasLoopPointThread(8));
  // Left 90, right 90 x 50 / 100 = 45.
  EXPECT_EQ(VolumePan(8), std::make_pair(-1000, -4500));
  EXPECT_TRUE(Playing(9));
  EXPECT_EQ(Record(9).name, "Sound\\v2.ogg");
  EXPECT_EQ(Record(9).format, 3);
  EXPECT_EQ(SoundTableEntry(9).wrapLength, 6000);
  EXPECT_EQ(VolumePan(9), std::make_pair(0, -6000));
}

// SEok exists on disk, but PcmLPlay does not load it. The channel is recorded as a failure, with
// the extension cut off and format 0.
TEST_F(PcmChannels, PlayLoadedWithNothingLoadedPlaysNothing) {
  RunScript("PcmLPlay 10, \"SEok\", 0, 0, 100, 100\n");
  EXPECT_FALSE(Playing(10));
  EXPECT_EQ(Record(10).name, "Sound\\SEok.");
  EXPECT_EQ(Record(10).format, 0);
}

TEST_F(PcmChannels, SystemSoundsPreloadAtStartUp) {
  PutWav("Sound\\SEcmove.wav", 100);
  PutWav("Sound\\SEcancel.wav", 100);
  EXPECT_EQ(LoadPcm("SEcmove", 31), 3);
  EXPECT_EQ(LoadPcm("SEok", 30), 3);
  EXPECT_EQ(LoadPcm("SEcancel", 29), 3);
  EXPECT_EQ(PlayLoadedPcm("SEok", 30, -1, -1, 100, 100), 3);
  EXPECT_TRUE(Playing(30));
  EXPECT_STREQ(SoundTableEntry(31).name, "Sound\\SEcmove.WAV");
}

// The return value tells what was stopped: 3 for a buffer, 0 for a free channel or for a MIDI
// record.
TEST_F(PcmChannels, StopReturnsTheOldBufferOrStreamLevel) {
  EXPECT_EQ(StopPcm(0), 0);
  PlayPcm("v1", 0, -1, -1, 100, 100);
  EXPECT_EQ(StopPcm(0), 3);
  EXPECT_EQ(StopPcm(0), 0);
  // The samples stay for a later PlayLoadedPcm.
  EXPECT_GE(SoundTableEntry(0).buffer, 0);
  // Without level 0 the MIDI play would be recorded as format 0, and the stop below would have no
  // format 2 to meet.
  FormatLevels()[0] = 0;
  PlayPcm("m1", 1, 1, 2, 3, 4);
  EXPECT_EQ(StopPcm(1), 0);
  // Record 0 is the one cleared for a format that is neither 3 nor 4.
  EXPECT_EQ(Record(1).params[2], (PcmParams{1, 1, 2, 3, 4}));
}

// A negative operand stops every channel except number -operand - 2. So -5 keeps channel 3, -33
// keeps the last one, 31, and both -1 and -34 name a channel outside the table and keep none.
TEST_F(PcmChannels, NegativePcmStopSkipsOneChannel) {
  struct Case {
    int operand;
    int kept;  // -1: none
  };
  const Case cases[] = {{-1, -1}, {-2, 0}, {-5, 3}, {-33, 31}, {-34, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operand);
    // Each case empties the channels, so all of them are started again before the next operand is
    // tried.
    for (int n = 0; n < kPcmChannelCount; ++n) ASSERT_EQ(PlayPcm("SEok", n, 0, 0, 100, 100), 3);
    RunScript("PcmStop " + std::to_string(c.operand) + "\n");
    for (int n = 0; n < kPcmChannelCount; ++n) {
      EXPECT_EQ(Playing(n), n == c.kept) << n;
      EXPECT_EQ(Record(n).format, n == c.kept ? 3 : 0) << n;
    }
  }
  PlayPcm("SEok", 6, 0, 0, 100, 100);
  RunScript("PcmStop 6\n");
  EXPECT_FALSE(Playing(6));
}

// The last operand holds two separate choices: the low bits make the volumes a percentage of the
// stored ones, and the top bit stores the result. The steps share one channel, so their order
// matters: the second stores 40 and 30, which is why the third, the same half again, gives 20 and
// 15.
TEST_F(PcmChannels, PcmVolRelativeAndStored) {
  RunScript("PcmPlay 6, \"v1\", 0, 0, 80, 60\n");
  struct Step {
    const char* statement;
    int32_t volume, pan;  // of the buffer afterwards
    // Stored values change only in the steps with the top bit set; the others affect the buffer
    // alone.
    int32_t left, right;  // stored
  };
  const Step steps[] = {
      // Half of 80 / 60 for this call: 40 / 30.
      {"PcmVol 6, 50, 50, 1", -6000, -1000, 80, 60},
      {"PcmVol 6, 50, 50, 0x80000001", -6000, -1000, 40, 30},
      {"PcmVol 6, 50, 50, 1", -8000, -500, 40, 30},
      {"PcmVol 6, 70, 90, 0", -1000, 2000, 40, 30},
      {"PcmVol 6, 70, 90, 0x80000000", -1000, 2000, 70, 90},
      // Only the low four bits choose relative.
      {"PcmVol 6, 50, 50, 0x11", -5500, 1000, 70, 90},
  };
  for (const Step& s : steps) {
    RunScript(std::string(s.statement) + "\n");
    EXPECT_EQ(VolumePan(6), std::make_pair(s.volume, s.pan)) << s.statement;
    EXPECT_EQ(Record(6).params[3].left, s.left) << s.statement;
    EXPECT_EQ(Record(6).params[3].right, s.right) << s.statement;
  }
}

TEST_F(PcmChannels, PcmVolUsesTheMastersOfTheStoredNamesClass) {
  PlayPcm("SEok", 7, 0, 0, 100, 100);
  PlayPcm("v1", 8, 0, 0, 100, 100);
  // Voice right and effect left are the two lowered, so mixing up the classes or the sides would
  // give other numbers.
  MasterVolumes() = {100, 20, 50, 100, 100, 100};
  RunScript("PcmVol 7, 80, 80, 0\nPcmVol 8, 80, 80, 0\n");
  // Sound effect: left 80 x 50 / 100 = 40, right 80.
  EXPECT_EQ(VolumePan(7), std::make_pair(-2000, 4000));
  // Voice: left 80, right 80 x 20 / 100 = 16.
  EXPECT_EQ(VolumePan(8), std::make_pair(-2000, -6400));
}

TEST_F(PcmChannels, PcmGetPosByFormat) {
  PlayPcm("v1", 1, 0, 0, 100, 100);
  // Level 0 lets the MIDI play leave a format 2 record, which PcmGetPos must skip.
  FormatLevels()[0] = 0;
  PlayPcm("m1", 2, 0, 0, 100, 100);
  // The value 55 marks a register that was not written, which neither -1 nor a position of 123
  // could be mistaken for.
  for (int r = 20; r < 24; ++r) SetRegister(r, 55);
  Pull(123);
  RunScript(
      "PcmGetPos 0, 20\n"  // free
      "PcmGetPos 1, 21\n"  // buffer
      "PcmGetPos 2, 22\n"  // MIDI: unchanged
      "PcmGetPos 1, -1\n"  // nowhere
      "PcmGetPos 1, 5000\n"
      "PcmGetPos 40, 23\n");
  EXPECT_EQ(runner_.Reg(20), -1);
  EXPECT_EQ(runner_.Reg(21), 123);
  EXPECT_EQ(runner_.Reg(22), 55);
  EXPECT_EQ(runner_.Reg(23), 55);
}

// A sound the script asks for and the game does not have: the debug line,
// and one error line naming it, once however often it is asked for. The
// engine's own calls (the start-up's system sounds, the menus') say nothing
// but the debug line.
TEST_F(PcmChannels, MissingSoundsChangeNothingAndAreLogged) {
  PlayPcm("v1", 0, 0, 0, 100, 100);
  // The log is compared from its first line, so anything written by the play above has to go.
  log_.clear();
  RunScript(
      "PcmPlay 0, \"SEnone\", -1, -1, 100, 100\n"
      "PcmPlay 0, \"Sound\\seNone\", -1, -1, 100, 100\n"
      "PcmLoad 0, \"vnone\"\n"
      "PcmLPlay 0, \"Sound\\vnone\", -1, -1, 100, 100\n"
      "PcmPlay 1, \"SEnone\", -1, -1, 100, 100\n");
  EXPECT_EQ(LoadPcm("SEgone", 30), 0);
  EXPECT_EQ(PlayLoadedPcm("SEgone", 30, -1, -1, 100, 100), 0);
  // The first four script calls give a debug line and an error line each. The repeated SEnone and
  // the two engine calls add a debug line apiece, which makes eleven.
  const test::LogLine expected[] = {
      {0x1000000, "Sound Load Error:[SEnone]\n"},
      {0, "the engine's own load: Sound/SEnone (.ogg, .wav, .mid): not found in the game folder or its packs\n"},
      {0x1000000, "Sound Load Error:[Sound\\seNone]\n"},
      {0, "the engine's own load: Sound/seNone (.ogg, .wav, .mid): not found in the game folder or its packs\n"},
      {0x4000000, "Sound Load Error:[vnone]\n"},
      {0, "the engine's own load: Sound/vnone (.ogg, .wav, .mid): not found in the game folder or its packs\n"},
      {0x4000000, "Sound Load Error:[Sound\\vnone]\n"},
      {0, "the engine's own load: Sound/vnone (.ogg, .wav, .mid): not found in the game folder or its packs\n"},
      {0x1000000, "Sound Load Error:[SEnone]\n"},
      {0x1000000, "Sound Load Error:[SEgone]\n"},
      {0x1000000, "Sound Load Error:[SEgone]\n"}};
  // This has to stop the test on a mismatch, since the loop below uses the log's length to index
  // the expected lines.
  ASSERT_EQ(log_.size(), std::size(expected));
  for (size_t i = 0; i < log_.size(); ++i) {
    EXPECT_EQ(log_[i].category, expected[i].category) << i;
    EXPECT_EQ(log_[i].text, expected[i].text) << i;
  }
  // A missing sound leaves the channel playing, unlike a file that is found but can't be decoded,
  // which stops it.
  EXPECT_TRUE(Playing(0));
  EXPECT_EQ(Record(0).name, "Sound\\v1.WAV");
  EXPECT_EQ(PlayPcm("SEnone", 0, -1, -1, 100, 100), 0);
}

TEST_F(PcmChannels, ReplayedPageRunsNoneOfTheCommands) {
  PlayPcm("v1", 2, 0, 0, 100, 100);
  SetRegister(10, 77);
  ScriptRunState& run = ScriptRun();
  // Both the flag and the replayed object are set, with the object being the main context that
  // RunScript's commands are expected to run in.
  run.runModeFlags = kRunModeReplay;
  run.replayObject = kMainContextObject;
  RunScript(
      "PcmPlay 0, \"v1\", -1, -1, 100, 100\n"
      "PcmLoad 1, \"v1\"\n"
      "PcmLPlay 2, \"v1\", -1, -1, 10, 10\n"
      "PcmVol 2, 10, 10, 0x80000000\n"
      "PcmGetPos 2, 10\n"
      "PcmStop -1\n"
      "SndInit\n");
  run.runModeFlags = 0;
  run.replayObject = -1;
  EXPECT_EQ(Record(0).format, 0);
  EXPECT_EQ(Record(1).format, 0);
  // Had they run, PcmLPlay or PcmVol would have stored 10 and 10 here, and PcmStop would have
  // cleared the slot.
  EXPECT_EQ(Record(2).params[3], (PcmParams{2, 0, 0, 100, 100}));
  EXPECT_TRUE(Playing(2));
  EXPECT_EQ(VolumePan(2), std::make_pair(0, 0));
  EXPECT_EQ(runner_.Reg(10), 77);
}

TEST_F(PcmChannels, NumbersOutsideTheTablesDoNothing) {
  // These lie just outside both ends of the 32 channels and far beyond them. The last is the
  // smallest int, written as a subtraction because its magnitude does not fit in an int literal.
  for (int channel : {-1, 32, 1000, -2147483647 - 1}) {
    EXPECT_EQ(PlayPcm("v1", channel, 0, 0, 100, 100), 0);
    EXPECT_EQ(LoadPcm("v1", channel), 0);
    EXPECT_EQ(PlayLoadedPcm("v1", channel, 0, 0, 100, 100), 0);
    EXPECT_EQ(StopPcm(channel), 0);
    EXPECT_EQ(SetPcmVolume(channel, 1, 1, 0x80000001u, kSoundClassEffect), 0);
    EXPECT_EQ(SetChannelVolume(channel, 1, 1, 0x80000001u), 0);
    EXPECT_EQ(PcmChannelRecord(channel), nullptr);
  }
  RunScript(
      "PcmPlay 32, \"v1\", 0, 0, 100, 100\n"
      "PcmLoad -3, \"v1\"\n"
      "PcmLPlay 99, \"v1\", 0, 0, 100, 100\n"
      "PcmStop 32\n"
      "PcmStop -2147483647\n"
      "PcmVol 32, 1, 1, 0\n"
      "PcmGetPos -7, 1\n");
  for (int n = 0; n < kPcmChannelCount; ++n) EXPECT_EQ(Record(n).format, 0) << n;
}

TEST_F(PcmChannels, SndInitRecreatesTheSoundSystemAndKeepsTheRecords) {
  PlayPcm("v1", 0, 0, 0, 100, 100);
  RunScript("SndInit\n");
  EXPECT_TRUE(SoundAvailable());
  EXPECT_EQ(SoundWindow(), &window_);
  // The new sound system starts with empty entries, so the record below still says format 3 for a
  // channel that no longer has a buffer.
  EXPECT_EQ(SoundTableEntry(0).buffer, -1);
  EXPECT_EQ(Record(0).name, "Sound\\v1.WAV");
  EXPECT_EQ(Record(0).format, 3);
  // The stream players are back: an Ogg sound is found and decoded again.
  EXPECT_EQ(PlayPcm("v2", 1, -1, -1, 100, 100), 3);
  EXPECT_EQ(Record(1).name, "Sound\\v2.ogg");
  EXPECT_TRUE(Playing(1));
}

TEST_F(PcmChannels, MessageVoiceHooksHaveTheAdaptersShapes) {
  // The types must match exactly, checked at compile time, so that the adapters can be assigned to
  // the message hooks without a cast.
  static_assert(std::is_same_v<decltype(MessageHooks::playPcm), decltype(&PlayPcmForMessage)>);
  static_assert(std::is_same_v<decltype(MessageHooks::stopPcm), decltype(&StopPcmForMessage)>);
  PlayPcmForMessage("v1", 3, -1, -1, 70, 70);
  EXPECT_EQ(Record(3).params[3], (PcmParams{3, -1, -1, 70, 70}));
  EXPECT_TRUE(Playing(3));
  StopPcmForMessage(3);
  EXPECT_FALSE(Playing(3));
  EXPECT_EQ(Record(3).format, 0);
}

TEST_F(PcmChannels, CommandRowsAreBound) {
  for (const char* name : {"SndInit", "PcmPlay", "PcmLoad", "PcmLPlay", "PcmStop", "PcmVol", "PcmGetPos"}) {
    int row = 0;
    while (std::string_view(CommandRow(row).name) != name) ++row;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // This comes last because it takes away the bindings checked above.
  ResetCommandHandlers();
  EXPECT_TRUE(IsAwaitingHandler(286));  // PcmPlay without this module
}

}  // namespace
}  // namespace emaki
