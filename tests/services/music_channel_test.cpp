// The music as scripts drive it: streamed Ogg or WAV loaded whole, the same
// music kept running, load then play loaded, stop, volume and position, the
// memo, the three master volumes and the format-level configuration.
#include "services/music_channel.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "audio/ogg_stream_player.h"
#include "audio/wait_until.h"
#include "files/path_names.h"
#include "movie/movie_hooks.h"
#include "pcm_test_util.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/config_commands.h"

namespace emaki {
namespace {

using test::Bytes;

// Names handed to SearchRegistry, in call order. SetUp clears the list, and the memo test compares
// it to prove which calls search and with what name.
std::vector<std::string> g_searched;

// The registry stand-in: "Sound\bgm1" and "Sound\bad" are registered.
int32_t SearchRegistry(std::string_view name) {
  // Recorded before the comparison, so a name that is not registered leaves a trace too.
  g_searched.emplace_back(name);
  if (EqualsNoCase(name, "Sound\\bgm1")) return 77;
  if (EqualsNoCase(name, "Sound\\bad")) return 12;
  return 0;
}

// Gives the music tests a fixed set of files, bound music commands and helpers that tell a stream
// from a buffer. The file names matter: they decide which formats can be found and which master
// volumes apply.
class MusicChannelTest : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    ResetMusicChannel();
    BindMusicCommands();
    g_searched.clear();
    PutOgg("Sound\\bgm1.ogg", 60000);
    PutOgg("Sound\\bgm2.ogg", 60000);
    PutWav("Sound\\bgmw.wav", 3000);
    // The same name in both formats lets a test move the music between Ogg and WAV by changing
    // only the format level.
    PutOgg("Sound\\both.ogg", 60000);
    PutWav("Sound\\both.wav", 4000);
    // An Ogg that is found but cannot be decoded, with a WAV beside it to fall back on. "worse"
    // below has the same bad Ogg and no WAV, so nothing is left to play.
    Put("Sound\\bad.ogg", Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'});
    PutWav("Sound\\bad.wav", 2000);
    Put("Sound\\worse.ogg", Bytes{'n', 'o', 't', ' ', 'o', 'g', 'g'});
    Put("Sound\\m1.mid", Bytes{'M', 'T', 'h', 'd'});
    // The SE prefix puts a sound under the sound-effect masters, while v1 goes under the voice
    // masters.
    PutWav("Sound\\SEa.wav", 3000);
    PutWav("Sound\\SEloop.wav", 3000);
    PutWav("Sound\\v1.wav", 3000);
  }
  void TearDown() override {
    // The search function outlives a single test, so it is taken out before the next one can
    // record a memo through it.
    SetMusicRegistrySearch(nullptr);
    // The music is stopped while the base fixture is still set up, and its record is reset only
    // after that fixture has been torn down.
    StopBgm(0);
    PcmFixture::TearDown();
    ResetMusicChannel();
  }

  static bool Streaming(int channel) {
    // A WAV buffer can play on the same channel, so playing alone is not enough; the output flag
    // tells the stream apart.
    return Playing(channel) && (SoundTableEntry(channel).flags & kSoundStreamOutput) != 0;
  }
  static int32_t StreamPos(int channel) {
    // The stored stream position is brought up to date first, otherwise the value read could be
    // older than the last Pull.
    UpdateSoundPositions();
    return GetStreamPos(channel);
  }
  static std::pair<int, int> StreamLoop(int channel) {
    OggStreamPlayer* player = StreamChannelPlayer(channel);
    // No player gives 99, 99, a pair that none of the tests expects, so a missing stream fails the
    // comparison instead of crashing.
    if (player == nullptr) return {99, 99};
    return {player->LoopStart(), player->LoopEnd()};
  }
  static const MusicChannel& Music() { return MusicRecord(); }
};

// VolumePan is in hundredths: the volume is the louder side less 100, the pan is right less left.
// With sides 40 and 60 that is (60 - 100) x 100 = -4000 and (60 - 40) x 100 = 2000.
TEST_F(MusicChannelTest, MPlayStreamsAnOggUnderTheMusicMasters) {
  MasterVolumes()[4] = 50;  // music left
  RunScript("MPlay 3, \"bgm1\", 1000, 5000, 80, 60\n");
  EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
  EXPECT_EQ(Music().format, 4);
  // The parameters are kept in a slot per format, here 4 for Ogg, in the order channel, loop
  // start, loop end, left, right. They hold the volumes as given, before the masters scale them.
  EXPECT_EQ(Music().params[4], (PcmParams{3, 1000, 5000, 80, 60}));
  EXPECT_EQ(MusicFormatLevel(), 4);
  EXPECT_EQ(MusicCurrentChannel(), 3);
  EXPECT_TRUE(Streaming(3));
  EXPECT_STREQ(SoundTableEntry(3).name, "Sound\\bgm1.ogg");
  EXPECT_EQ(StreamLoop(3), std::make_pair(1000, 5000));
  // Left 80 x 50 / 100 = 40, right 60: volume 60, pan 20.
  EXPECT_EQ(VolumePan(3), std::make_pair(-4000, 2000));
  Pull(700);
  EXPECT_EQ(StreamPos(3), 700);
  RunScript("MGetPos 3, 10\n");
  EXPECT_EQ(runner_.Reg(10), 700);
  // The PCM record of the channel is not the music's.
  EXPECT_EQ(Record(3).format, 0);
}

TEST_F(MusicChannelTest, FormatsFallThroughToWhatSounds) {
  struct Case {
    const char* name;
    const char* path;
    int32_t format;
    bool buffer;  // plays as a buffer (else nothing sounds)
  };
  // A bare name gets the Sound folder and the extension that was found, while a full path stays as
  // written. When nothing can sound, the path ends in a bare dot and the format is 0.
  const Case cases[] = {
      {"bgmw", "Sound\\bgmw.WAV", 3, true}, {"Sound\\bgmw.wav", "Sound\\bgmw.wav", 3, true},
      {"bad", "Sound\\bad.WAV", 3, true},                                    // the Ogg does not decode
      {"worse", "Sound\\worse.", 0, false}, {"m1", "Sound\\m1.", 0, false},  // MIDI is found but never sounds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A stream is already running on the channel, so every case also shows that the new music
    // replaces it, even when the new one turns out silent.
    PlayBgm("bgm2", 4, -1, -1, 100, 100);
    ASSERT_TRUE(Streaming(4));
    EXPECT_EQ(PlayBgm(c.name, 4, 0, 0, 70, 90), c.format);
    EXPECT_EQ(Music().path, c.path);
    EXPECT_EQ(Music().format, c.format);
    // Format 0 has a slot as well, so the call's parameters are recorded even though nothing
    // plays.
    EXPECT_EQ(Music().params[static_cast<size_t>(c.format)], (PcmParams{4, 0, 0, 70, 90}));
    EXPECT_EQ(Music().params[4], PcmParams{});  // cleared by the stop of bgm2
    EXPECT_FALSE(Streaming(4));
    EXPECT_EQ(Playing(4), c.buffer);
    if (c.buffer) {
      EXPECT_EQ(VolumePan(4), std::make_pair(-1000, 2000));
    }
  }
}

TEST_F(MusicChannelTest, WavMusicGetsTheEntryFieldsAndLoops) {
  RunScript("MPlay 6, \"bgmw\", 100, 2000, 100, 50\n");
  const SoundEntry& e = SoundTableEntry(6);
  // The wrap length is the 3000 frames of the file. The wrap target and limit stay at -1 because a
  // WAV loops through loopStart and loopEnd with the loop-point thread.
  EXPECT_EQ(e.wrapLength, 3000);
  EXPECT_EQ(e.wrapTarget, -1);
  EXPECT_EQ(e.wrapLimit, -1);
  EXPECT_EQ(e.loopStart, 100);
  EXPECT_EQ(e.loopEnd, 2000);
  EXPECT_TRUE(HasLoopPointThread(6));
  EXPECT_EQ(VolumePan(6), std::make_pair(0, -5000));
  // Loop start -1 plays once and keeps the record when it ends.
  RunScript("MPlay 6, \"bgmw\", -1, -1, 100, 100\n");
  // Moving to another channel forces a fresh start, so this run begins at frame 0 with loop start
  // -1. The 3100 frames pulled next carry it past its end at 3000.
  RunScript("MPlay 7, \"bgmw\", -1, -1, 100, 100\n");
  Pull(3100);
  EXPECT_FALSE(Playing(7));
  EXPECT_EQ(Music().format, 3);
  EXPECT_EQ(Music().params[3], (PcmParams{7, -1, -1, 100, 100}));
}

// Playing the music that already runs on the same channel must not restart it. A different file or
// a different channel must.
TEST_F(MusicChannelTest, TheSameMusicKeepsRunning) {
  struct Case {
    const char* first;
    const char* second;
    int secondChannel;
    bool restarts;
  };
  const Case cases[] = {
      {"bgm1", "bgm1", 2, false}, {"bgm1", "Sound\\BGM1", 2, false},  // the paths compare in any case
      {"bgmw", "bgmw", 2, false}, {"bgm1", "bgm2", 2, true},
      {"bgmw", "bgm1", 2, true},  {"bgm1", "bgm1", 5, true},  // another channel moves it there
  };
  // Looped over the whole file, so it runs on: a stream looped from 0 to 0
  // ends after its first decoded piece.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + c.second + " " + std::to_string(c.secondChannel));
    ASSERT_GT(PlayBgm(c.first, 2, 0, -1, 100, 100), 0);
    // Moves the music off its start, so that a position of 900 afterwards means it kept running
    // and 0 means it was started again.
    Pull(900);
    ASSERT_EQ(PlayBgm(c.second, c.secondChannel, 0, -1, 60, 70), Music().format);
    const int ch = c.secondChannel;
    const int32_t pos = Music().format == 4 ? StreamPos(ch) : DSLgetPos(ch);
    EXPECT_EQ(pos, c.restarts ? 0 : 900);
    // Music moved to another channel must not go on sounding on the old one.
    if (ch != 2) {
      EXPECT_FALSE(Playing(2));
    }
    // The record takes the new values either way.
    EXPECT_EQ(Music().params[static_cast<size_t>(Music().format)], (PcmParams{ch, 0, -1, 60, 70}));
    // Without this stop the next case could find its first music already running on channel 2 and
    // carry on from the old position instead of from 0.
    StopBgm(0);
  }
}

// A music played once that ended by itself is no longer running: the same
// name again plays it from the start, as a replayed jingle does.
TEST_F(MusicChannelTest, TheSameMusicAfterItEndedByItselfPlaysAgain) {
  struct Case {
    const char* name;
    int32_t format;
    size_t frames;  // past its end
  };
  // Both lengths run past the end of their file, 3000 frames for the WAV and 60000 for the Ogg.
  const Case cases[] = {{"bgmw", 3, 3100}, {"bgm1", 4, 61000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(PlayBgm(c.name, 2, -1, -1, 100, 100), c.format);
    // The stream's decoder ends on its own thread, after its silent tail.
    ASSERT_TRUE(test::WaitUntil([&] {
      Pull(c.frames);
      return !Playing(2) && (c.format != 4 || StreamPos(2) < 0);
    }));
    // The record still names this music, so the replay below works only if the check for the same
    // music also asks whether it is still playing.
    EXPECT_EQ(Music().format, c.format);  // the record stays
    ASSERT_EQ(PlayBgm(c.name, 2, -1, -1, 100, 100), c.format);
    EXPECT_TRUE(Playing(2));
    Pull(300);
    EXPECT_EQ(c.format == 4 ? StreamPos(2) : DSLgetPos(2), 300);
    StopBgm(0);
  }
}

// Loading makes a file the current music without starting it, and MLPlay then starts what was
// loaded. Loading replaces the music before it, so only the latest load counts.
TEST_F(MusicChannelTest, LoadThenPlayLoaded) {
  RunScript("MLoad 5, \"bgm1\"\nMLoad 6, \"bgmw\", 10, 20\n");
  // The WAV load is the music now; the stream on 5 was stopped by it.
  EXPECT_EQ(Music().path, "Sound\\bgmw.WAV");
  EXPECT_EQ(Music().format, 3);
  // A load records its channel alone. The loop points 10 and 20 given to MLoad do not appear here,
  // and the volumes are 0 until MLPlay supplies them.
  EXPECT_EQ(Music().params[3], (PcmParams{6, 0, 0, 0, 0}));
  EXPECT_GE(SoundTableEntry(6).buffer, 0);
  EXPECT_FALSE(Playing(6));
  RunScript("MLPlay 6, \"bgmw\", 0, 0, 90, 100\n");
  EXPECT_TRUE(Playing(6));
  EXPECT_EQ(Music().params[3], (PcmParams{6, 0, 0, 90, 100}));
  EXPECT_EQ(SoundTableEntry(6).wrapLength, 3000);
  EXPECT_EQ(VolumePan(6), std::make_pair(0, 1000));

  // The loop points reach the player (-2 as no loop start, the stream's
  // end) and through it the entry's wrap fields.
  SoundEntry& e = SoundTableEntry(5);
  // The marks of 7 show that the next load really writes both wrap fields, since neither expected
  // value is 7.
  e.wrapTarget = 7;
  e.wrapLimit = 7;
  RunScript("MLoad 5, \"bgm1\"\n");
  EXPECT_FALSE(Playing(6));
  EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
  EXPECT_EQ(Music().format, 4);
  EXPECT_EQ(Music().params[4], (PcmParams{5, 0, 0, 0, 0}));
  // A load without loop points ends up with no loop start, -1, and with the stream's full 60000
  // frames as its end.
  EXPECT_EQ(StreamLoop(5), std::make_pair(-1, 60000));
  EXPECT_EQ(e.wrapTarget, -1);
  EXPECT_EQ(e.wrapLimit, 60000);
  EXPECT_FALSE(Streaming(5));
  RunScript("MLoad 5, \"bgm1\", 300, 900\n");
  EXPECT_EQ(StreamLoop(5), std::make_pair(300, 900));
  EXPECT_EQ(e.wrapTarget, 300);
  EXPECT_EQ(e.wrapLimit, 900);
  RunScript("MLPlay 5, \"bgm1\", -1, -1, 100, 40\n");
  EXPECT_TRUE(Streaming(5));
  // The -1, -1 of MLPlay replaces the 300 and 900 set by the load, so the loop points of the play
  // call win.
  EXPECT_EQ(StreamLoop(5), std::make_pair(-1, 60000));
  EXPECT_EQ(Music().params[4], (PcmParams{5, -1, -1, 100, 40}));
  EXPECT_EQ(VolumePan(5), std::make_pair(0, -6000));
}

// MLPlay does not load by itself: both files exist, yet nothing sounds. The last call still
// becomes the recorded music, with the bare-dot path and format 0.
TEST_F(MusicChannelTest, PlayLoadedWithNothingLoadedPlaysNothing) {
  RunScript("MLPlay 9, \"bgm1\", 0, 0, 100, 100\nMLPlay 10, \"bgmw\", 0, 0, 50, 50\n");
  EXPECT_FALSE(Playing(9));
  EXPECT_FALSE(Playing(10));
  EXPECT_EQ(Music().path, "Sound\\bgmw.");
  EXPECT_EQ(Music().format, 0);
  EXPECT_EQ(Music().params[0], (PcmParams{10, 0, 0, 50, 50}));
}

// The music is on channel 7, but MStop ends it whatever its operand says, even for numbers outside
// the channel table.
TEST_F(MusicChannelTest, MStopWithAnyChannelStopsTheMusic) {
  for (const char* operand : {"0", "7", "-1", "99"}) {
    for (const char* name : {"bgm1", "bgmw"}) {
      SCOPED_TRACE(std::string(name) + " " + operand);
      // The format is kept in a local because the stop sets the recorded one to 0, and the slot to
      // check afterwards is the one the music used.
      const int format = PlayBgm(name, 7, 0, 0, 100, 100);
      ASSERT_GE(format, 3);
      RunScript(std::string("MStop ") + operand + "\n");
      EXPECT_FALSE(Playing(7));
      EXPECT_EQ(Music().path, "");
      EXPECT_EQ(Music().format, 0);
      EXPECT_EQ(Music().params[static_cast<size_t>(format)], PcmParams{});
      EXPECT_EQ(MusicCurrentChannel(), -1);
    }
  }
}

TEST_F(MusicChannelTest, StopBgmReturnsTheLevelOfTheStoppedPath) {
  struct Case {
    const char* name;
    int32_t level;  // music format level
    int32_t stopped;
  };
  // The result follows the path that was recorded. At level 0 that is the found file, giving 2 for
  // the MIDI and 4 for the Ogg. Level 3 passes over the Ogg, finds no WAV for bgm1 and gives 0.
  const Case cases[] = {
      {"bgm1", 4, 4}, {"bgmw", 4, 3}, {"worse", 4, 0}, {"m1", 0, 2}, {"bgm1", 0, 4}, {"bgm1", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.level));
    FormatLevels()[2] = c.level;
    PlayBgm(c.name, 1, 1, 2, 3, 4);
    // Channel 5 is not the music's channel 1, yet the music stops. The second call finds no music
    // left and gives 0.
    EXPECT_EQ(StopBgm(5), c.stopped);
    EXPECT_EQ(StopBgm(5), 0);
    EXPECT_EQ(Music().params[static_cast<size_t>(c.stopped)], PcmParams{});
  }
}

TEST_F(MusicChannelTest, NegativePcmStopStopsTheMusicUnlessKept) {
  for (const char* operand : {"-1", "-2", "-5"}) {
    SCOPED_TRACE(operand);
    PlayBgm("bgm1", 3, 0, 0, 100, 100);
    RunScript(std::string("PcmStop ") + operand + "\n");
    // PcmStop with -1 or -2 takes the music along with the sounds, while -5 spares it.
    const bool kept = std::string(operand) == "-5";
    EXPECT_EQ(Streaming(3), kept);
    EXPECT_EQ(Music().format, kept ? 4 : 0);
  }
}

TEST_F(MusicChannelTest, MVolRelativeAndStored) {
  for (const char* name : {"bgm1", "bgmw"}) {
    SCOPED_TRACE(name);
    PlayBgm(name, 6, 0, 0, 80, 60);
    struct Step {
      const char* statement;
      int32_t volume, pan;  // of the channel afterwards
      int32_t left, right;  // stored
    };
    // A low bit of 1 scales the stored volumes: 50 percent of 80 / 60 is 40 / 30, so -6000 and
    // -1000. The top bit stores the result, which is why the third step starts from 40 / 30 and
    // reaches 20 / 15.
    const Step steps[] = {
        {"MVol 6, 50, 50, 1", -6000, -1000, 80, 60},
        {"MVol 6, 50, 50, 0x80000001", -6000, -1000, 40, 30},
        {"MVol 6, 50, 50, 1", -8000, -500, 40, 30},
        {"MVol 6, 70, 90, 0x80000000", -1000, 2000, 70, 90},
        // Only the low four bits choose relative: 35 / 45.
        {"MVol 6, 50, 50, 0x11", -5500, 1000, 70, 90},
    };
    // The steps share one running music and build on what earlier ones stored, so their order
    // matters.
    for (const Step& s : steps) {
      RunScript(std::string(s.statement) + "\n");
      EXPECT_EQ(VolumePan(6), std::make_pair(s.volume, s.pan)) << s.statement;
      EXPECT_EQ(Music().params[static_cast<size_t>(Music().format)].left, s.left) << s.statement;
      EXPECT_EQ(Music().params[static_cast<size_t>(Music().format)].right, s.right) << s.statement;
    }
  }
}

TEST_F(MusicChannelTest, MVolOnAnotherChannelUsesTheMastersOfThePathsClass) {
  // The pairs are voice, sound effects and music, left then right. A volume of 80 becomes 40 under
  // the voice masters, 16 under the sound-effect masters and stays 80 under the music's. The
  // change lands on channel 4 each time.
  MasterVolumes() = {50, 50, 20, 20, 100, 100};
  PutOgg("Sound\\SEbgm.ogg", 60000);
  struct Case {
    const char* name;
    int channel;
    int32_t volume;  // the music's, on channel 4
  };
  const Case cases[] = {
      {"bgm1", 4, -2000},    // the music's masters: 80
      {"bgm1", 9, -6000},    // voice masters: 40
      {"SEbgm", 9, -8400},   // sound-effect masters: 16
      {"SEbgm", -1, -8400},  // any channel but the music's
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.channel));
    PlayBgm(c.name, 4, 0, 0, 100, 100);
    RunScript("MVol " + std::to_string(c.channel) + ", 80, 80, 0\n");
    EXPECT_EQ(VolumePan(4), std::make_pair(c.volume, 0));
  }
}

TEST_F(MusicChannelTest, MGetPosByTheMusicsFormat) {
  // A register still holding 55 afterwards was not written, which is a different result from a
  // written -1.
  for (int r = 20; r < 26; ++r) SetRegister(r, 55);
  RunScript("MGetPos 0, 20\n");  // no music
  EXPECT_EQ(runner_.Reg(20), -1);
  PlayBgm("bgmw", 2, 0, 0, 100, 100);
  Pull(123);
  // Channel 40 is outside the table, so register 23 keeps its value. The last two commands name
  // registers outside the register file and must write nowhere.
  RunScript("MGetPos 2, 21\nMGetPos 3, 22\nMGetPos 40, 23\nMGetPos 2, -1\nMGetPos 2, 5000\n");
  EXPECT_EQ(runner_.Reg(21), 123);
  EXPECT_EQ(runner_.Reg(22), -1);  // the operand channel plays nothing
  EXPECT_EQ(runner_.Reg(23), 55);
  // At level 0 the MIDI file is recorded with its own format instead of falling through to 0.
  FormatLevels()[2] = 0;
  PlayBgm("m1", 2, 0, 0, 100, 100);  // recorded as MIDI: no position
  RunScript("MGetPos 2, 24\n");
  EXPECT_EQ(runner_.Reg(24), 55);
}

TEST_F(MusicChannelTest, SeMVolReappliesTheSoundEffectsAndKeepsTheirVolumes) {
  PlayPcm("SEa", 0, 0, 0, 100, 100);
  PlayPcm("SEa", 1, 0, 0, 80, 60);
  PlayPcm("v1", 2, 0, 0, 100, 100);
  PlayPcm("SEa", 3, 0, 0, 100, 100);
  // The music takes over channel 3, where a sound effect was started just before. Its volume must
  // not follow the sound-effect masters.
  PlayBgm("bgm1", 3, 0, 0, 100, 100);  // the music's channel is left alone
  RunScript("SeMVol 50, 100\n");
  EXPECT_EQ(MasterVolumes()[2], 50);
  EXPECT_EQ(MasterVolumes()[3], 100);
  // 50 / 100: volume 100, pan 50; 40 / 60: volume 60, pan 20.
  EXPECT_EQ(VolumePan(0), std::make_pair(0, 5000));
  EXPECT_EQ(VolumePan(1), std::make_pair(-4000, 2000));
  EXPECT_EQ(VolumePan(2), std::make_pair(0, 0));
  EXPECT_EQ(VolumePan(3), std::make_pair(0, 0));
  // The records keep the volumes as played, not as scaled, so a later master change starts from
  // 100 / 100 again instead of adding up.
  EXPECT_EQ(Record(0).params[3], (PcmParams{0, 0, 0, 100, 100}));
  EXPECT_EQ(Record(1).params[3], (PcmParams{1, 0, 0, 80, 60}));

  RunScript("VoiceMVol 30, 20\n");
  EXPECT_EQ(MasterVolumes()[0], 30);
  EXPECT_EQ(MasterVolumes()[1], 20);
  // 30 / 20 gives (30 - 100) x 100 = -7000 and (20 - 30) x 100 = -1000. The sound effects keep the
  // volumes that SeMVol gave them.
  EXPECT_EQ(VolumePan(2), std::make_pair(-7000, -1000));
  EXPECT_EQ(VolumePan(0), std::make_pair(0, 5000));
  EXPECT_EQ(Record(2).params[3], (PcmParams{2, 0, 0, 100, 100}));
}

TEST_F(MusicChannelTest, BgmMVolReappliesTheMusic) {
  RunScript("BgmMVol 90, 90\n");  // no music: only stored
  EXPECT_EQ(MasterVolumes()[4], 90);
  for (const char* name : {"bgm1", "bgmw"}) {
    SCOPED_TRACE(name);
    PlayBgm(name, 8, 0, 0, 80, 100);
    RunScript("BgmMVol 50, 20\n");
    EXPECT_EQ(MasterVolumes()[4], 50);
    EXPECT_EQ(MasterVolumes()[5], 20);
    // 40 / 20: volume 40, pan -20.
    EXPECT_EQ(VolumePan(8), std::make_pair(-6000, -2000));
    EXPECT_EQ(Music().params[static_cast<size_t>(Music().format)], (PcmParams{8, 0, 0, 80, 100}));
    // With the masters back at 100 the second music starts at a different volume, so its own
    // BgmMVol has to do the work.
    RunScript("BgmMVol 100, 100\n");
  }
}

// The memo holds the registry number, format, channel, loop start, loop end, left and right. Music
// without a registry number leaves it all zero.
TEST_F(MusicChannelTest, TheMemoKeepsRegisteredMusicOnly) {
  SetMusicRegistrySearch(SearchRegistry);
  PlayBgm("bgm1", 3, 10, 20, 30, 40);
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{77, 4, 3, 10, 20, 30, 40}));
  // The top bit stores the volumes, and the memo follows the stored values. The next MVol lacks
  // that bit and leaves the memo as it is.
  RunScript("MVol 3, 50, 60, 0x80000000\n");
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{77, 4, 3, 10, 20, 50, 60}));
  RunScript("MVol 3, 10, 10, 0\n");  // not stored
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{77, 4, 3, 10, 20, 50, 60}));
  // With no stage to run the load leaves the memo's other words.
  FormatLevels()[2] = 0;
  // Only the channel changes to 9 here; the loop points and volumes of the earlier play stay.
  LoadBgm("bgm1", 9);
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{77, 4, 9, 10, 20, 50, 60}));
  FormatLevels()[2] = 4;
  LoadBgm("bgm1", 9);  // its stop cleared them
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{77, 4, 9, 0, 0, 0, 0}));
  PlayBgm("bad", 3, 1, 2, 3, 4);  // searched by the found path, recorded as WAV
  EXPECT_EQ(CurrentMusicMemo(), (MusicMemo{12, 3, 3, 1, 2, 3, 4}));
  PlayBgm("bgm2", 3, 1, 2, 3, 4);
  EXPECT_EQ(CurrentMusicMemo(), MusicMemo{});
  // Storing new volumes must not put values into the memo of music that is not registered.
  RunScript("MVol 3, 50, 60, 0x80000000\n");
  EXPECT_EQ(CurrentMusicMemo(), MusicMemo{});
  PlayBgm("bgm1", 3, 10, 20, 30, 40);
  RunScript("MStop 0\n");
  EXPECT_EQ(CurrentMusicMemo(), MusicMemo{});
  // One search for each play or load, by the path without its extension. MVol and MStop search
  // nothing, and bgm2 appears although it is not registered.
  const std::vector<std::string> expected = {"Sound\\bgm1", "Sound\\bgm1", "Sound\\bgm1",
                                             "Sound\\bad",  "Sound\\bgm2", "Sound\\bgm1"};
  EXPECT_EQ(g_searched, expected);
  SetMusicRegistrySearch(nullptr);
  PlayBgm("bgm1", 3, 10, 20, 30, 40);
  EXPECT_EQ(CurrentMusicMemo(), MusicMemo{});
}

// A file that cannot be found leaves the running music and its record untouched, and the play or
// load returns 0.
TEST_F(MusicChannelTest, MissingMusicChangesNothingAndIsLogged) {
  PlayBgm("bgm1", 0, 0, 0, 100, 100);
  log_.clear();
  EXPECT_EQ(PlayBgm("none", 0, 0, 0, 1, 1), 0);
  EXPECT_EQ(LoadBgm("Sound\\none", 1), 0);
  EXPECT_EQ(PlayLoadedBgm("", 2, 0, 0, 1, 1), 0);
  // Three calls fail but only the play and the load are logged; PlayLoadedBgm adds no line. The
  // text shows the name as it was passed in.
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[0].category, 0x2000000u);
  EXPECT_EQ(log_[0].text, "Sound Load Error:[none]\n");
  EXPECT_EQ(log_[1].category, 0x2000000u);
  EXPECT_EQ(log_[1].text, "Sound Load Error:[Sound\\none]\n");
  EXPECT_TRUE(Streaming(0));
  EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
  EXPECT_EQ(Music().params[4], (PcmParams{0, 0, 0, 100, 100}));
}

// Sets up the looping sound that Config may restart: its name is stored from register 40, and
// registers 45 to 49 hold its channel, loop start, loop end, left and right.
class SoundConfigCommand : public MusicChannelTest {
 protected:
  void SetUp() override {
    MusicChannelTest::SetUp();
    StoreRegisterText(40, 5, "SEloop");
    const int32_t loop[] = {6, 0, 0, 100, 100};  // registers 45 to 49
    for (int n = 0; n < 5; ++n) SetRegister(45 + n, loop[n]);
    ASSERT_EQ(PlayPcm("SEloop", 6, 0, 0, 100, 100), 3);
  }
  // Levels into registers 30 to 32, then Config with them.
  void Config(int op, int32_t voice, int32_t effect, int32_t music) {
    // Config takes register numbers, not levels, so the values have to be in the registers before
    // the command runs.
    SetRegister(30, voice);
    SetRegister(31, effect);
    SetRegister(32, music);
    RunScript("Config " + std::to_string(op) + ", 0, 30, 31, 32\n");
  }
  // Whether the looping sound started again: it had played 400 samples.
  bool LoopRestarted() { return DSLgetPos(6) == 0; }
};

TEST_F(SoundConfigCommand, OpZeroWritesTheLevels) {
  FormatLevels() = {1, 2, 3};
  for (int r = 30; r < 33; ++r) SetRegister(r, 9);
  // Op 0 copies the current levels out and changes none. The second command skips -1 and 5000,
  // which are not registers, and still writes the music level to 33.
  RunScript("Config 0, 0, 30, 31, 32\nConfig 0, 0, -1, 5000, 33\n");
  EXPECT_EQ(runner_.Reg(30), 1);
  EXPECT_EQ(runner_.Reg(31), 2);
  EXPECT_EQ(runner_.Reg(32), 3);
  EXPECT_EQ(runner_.Reg(33), 3);
  EXPECT_EQ(FormatLevels(), (std::array<int32_t, 3>{1, 2, 3}));
}

TEST_F(SoundConfigCommand, WhatRestartsByOpAndChange) {
  struct Case {
    int op;
    int32_t voice, effect, music;
    bool loopRestarts, musicRestarts;
  };
  // Op 1 restarts the loop when the effect level changes and the music when its own level changes;
  // a new voice level restarts nothing. Op 2 restarts both without a change, op 3 never the music,
  // and the op 7 row acts like op 1.
  const Case cases[] = {
      {1, 4, 4, 4, false, false}, {1, 2, 4, 4, false, false}, {1, 4, 3, 4, true, false}, {1, 4, 3, 3, true, true},
      {2, 4, 4, 4, true, true},   {3, 4, 4, 3, false, false}, {3, 4, 3, 2, true, false}, {7, 4, 4, 3, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.op << " " << c.voice << " " << c.effect << " " << c.music);
    // The case before may have changed the levels and left a WAV playing, so both are put back for
    // "both" to start as an Ogg.
    FormatLevels() = {4, 4, 4};
    StopBgm(0);
    ASSERT_EQ(PlayPcm("SEloop", 6, 0, 0, 100, 100), 3);
    ASSERT_EQ(PlayBgm("both", 2, 0, 0, 100, 100), 4);
    Pull(400);
    Config(c.op, c.voice, c.effect, c.music);
    // The levels are stored even when nothing restarts.
    EXPECT_EQ(FormatLevels(), (std::array<int32_t, 3>{c.voice, c.effect, c.music}));
    EXPECT_TRUE(Playing(6));
    EXPECT_EQ(LoopRestarted(), c.loopRestarts);
    if (c.musicRestarts) {
      const bool stream = c.music == 4;
      EXPECT_EQ(Music().path, stream ? "Sound\\both.ogg" : "Sound\\both.WAV");
      EXPECT_EQ(Streaming(2), stream);
      EXPECT_EQ(stream ? StreamPos(2) : DSLgetPos(2), 0);
    } else {
      // Without a restart the Ogg plays on from 400, even if the new music level is below 4.
      EXPECT_EQ(Music().path, "Sound\\both.ogg");
      EXPECT_EQ(StreamPos(2), 400);
    }
    EXPECT_TRUE(Playing(2));
    // The format word follows what sounds after a restart.
    EXPECT_EQ(Music().format, c.musicRestarts && c.music == 3 ? 3 : 4);
  }
}

// After the restart the music is what sounds: its volume, position and a
// second MPlay of the same name act on the WAV that now plays.
TEST_F(SoundConfigCommand, TheMusicRestartsInTheNewFormatAndTheCommandsFollowIt) {
  MasterVolumes()[5] = 50;
  PlayBgm("both", 2, 0, 0, 80, 100);
  Config(1, 4, 4, 3);
  EXPECT_EQ(Music().path, "Sound\\both.WAV");
  EXPECT_EQ(Music().format, 3);
  // The parameters move from the Ogg's slot to the WAV's, which is where the later volume commands
  // look for them.
  EXPECT_EQ(Music().params[3], (PcmParams{2, 0, 0, 80, 100}));
  EXPECT_FALSE(Streaming(2));
  EXPECT_TRUE(Playing(2));
  EXPECT_EQ(SoundTableEntry(2).wrapLength, 4000);
  EXPECT_EQ(VolumePan(2), std::make_pair(-2000, -3000));  // 80 / 50
  Pull(300);
  SetRegister(20, 55);
  RunScript("MGetPos 2, 20\nBgmMVol 50, 100\n");
  EXPECT_EQ(runner_.Reg(20), 300);
  EXPECT_EQ(VolumePan(2), std::make_pair(0, 6000));  // 40 / 100
  BindConfigCommands();
  // The expected 80 / 100 shows that this brings the left music master from 50 back to 100.
  RunScript("CfgCtrl 0xFF00, 32, 100\n");
  EXPECT_EQ(VolumePan(2), std::make_pair(0, 2000));  // 80 / 100
  // The same file in the same format already plays: it keeps running.
  RunScript("MPlay 2, \"both\", 0, 0, 80, 100\n");
  Pull(100);
  // 300 frames before the repeated MPlay and 100 after it; a restart would have left 100.
  EXPECT_EQ(DSLgetPos(2), 400);
  Config(1, 4, 4, 4);
  EXPECT_EQ(Music().path, "Sound\\both.ogg");
  EXPECT_EQ(Music().format, 4);
  EXPECT_TRUE(Streaming(2));
  RunScript("MStop 0\n");
  EXPECT_FALSE(Playing(2));
  EXPECT_FALSE(Streaming(2));
}

TEST_F(SoundConfigCommand, AMusicLevelWithoutItsFormatLeavesTheMusicSilent) {
  struct Case {
    int32_t music;
    bool logged;
  };
  // Levels 3 to 1 look for a playable file, find none for bgm1 and log the failure. At 0 and below
  // nothing is tried, so the music goes silent without a log line.
  const Case cases[] = {{3, true}, {2, true}, {1, true}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    FormatLevels()[2] = 4;
    PlayBgm("bgm1", 2, 0, 0, 100, 100);
    log_.clear();
    Config(1, 4, 4, c.music);
    EXPECT_FALSE(Playing(2));
    EXPECT_EQ(Music().path, "Sound\\bgm1.");
    ASSERT_EQ(log_.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      EXPECT_EQ(log_[0].category, 0x2000000u);
      EXPECT_EQ(log_[0].text, "Sound Load Error:[Sound\\bgm1.]\n");
    }
    // Back at 4 it finds the Ogg again.
    Config(1, 4, 4, 4);
    EXPECT_TRUE(Streaming(2));
    EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
    StopBgm(0);
  }
  // No music: nothing to restart.
  Config(1, 4, 4, 3);
  EXPECT_EQ(Music().path, "");
  EXPECT_FALSE(Playing(2));
}

TEST_F(SoundConfigCommand, SoundEffectsOffStopTheLoopingSound) {
  Config(1, 4, 0, 4);
  EXPECT_FALSE(Playing(6));
  EXPECT_EQ(Record(6).format, 0);
  // The record was cleared by the stop, so the sound can only come back from its name and values
  // in the registers.
  Config(1, 4, 3, 4);
  EXPECT_TRUE(Playing(6));
  EXPECT_EQ(Record(6).params[3], (PcmParams{6, 0, 0, 100, 100}));
  // No name in register 40: nothing is touched.
  StoreRegisterText(40, 5, "");
  Config(1, 4, 0, 4);
  EXPECT_TRUE(Playing(6));
}

TEST_F(SoundConfigCommand, RegistersOutsideTheFileAreAbsentLevels) {
  FormatLevels() = {1, 2, 3};
  SetRegister(30, 4);
  RunScript("Config 1, 0, -1, 5000, 30\n");
  // The two levels given by registers outside the file keep their old values 1 and 2; only the
  // music level is read, from register 30.
  EXPECT_EQ(FormatLevels(), (std::array<int32_t, 3>{1, 2, 4}));
  int32_t effect = 0;
  // A null pointer means the level is absent, so op 0 writes the one level that is asked for.
  SetSoundConfig(0, nullptr, &effect, nullptr);
  EXPECT_EQ(effect, 2);
}

TEST_F(MusicChannelTest, ReplayedPageRunsNoneOfTheCommands) {
  PlayBgm("bgm1", 2, 0, 0, 100, 100);
  // The 77 would be overwritten if MGetPos ran, and the 3 in register 11 would change all three
  // levels if Config ran.
  SetRegister(10, 77);
  SetRegister(11, 3);
  ScriptRunState& run = ScriptRun();
  // The replay flag and the main context as the replayed object together make the commands below
  // be skipped.
  run.runModeFlags = kRunModeReplay;
  run.replayObject = kMainContextObject;
  RunScript(
      "MPlay 2, \"bgm2\", 0, 0, 100, 100\n"
      "MLoad 3, \"bgmw\"\n"
      "MLPlay 2, \"bgm1\", 0, 0, 10, 10\n"
      "MVol 2, 10, 10, 0x80000000\n"
      "MGetPos 2, 10\n"
      "SeMVol 10, 10\n"
      "VoiceMVol 10, 10\n"
      "BgmMVol 10, 10\n"
      "Config 1, 0, 11, 11, 11\n"
      "MStop 0\n");
  // This run state is shared, so replay is switched off again before anything else runs a script.
  run.runModeFlags = 0;
  run.replayObject = -1;
  EXPECT_TRUE(Streaming(2));
  EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
  EXPECT_EQ(Music().params[4], (PcmParams{2, 0, 0, 100, 100}));
  EXPECT_EQ(VolumePan(2), std::make_pair(0, 0));
  EXPECT_EQ(runner_.Reg(10), 77);
  for (int32_t master : MasterVolumes()) EXPECT_EQ(master, 100);
  EXPECT_EQ(FormatLevels(), (std::array<int32_t, 3>{4, 4, 4}));
}

TEST_F(MusicChannelTest, ChannelsOutsideTheTableDoNothing) {
  PlayBgm("bgm1", 2, 0, 0, 100, 100);
  // One below the first channel, one past the last, far past it, and the smallest int, written as
  // a sum because its plain literal does not fit an int.
  for (int channel : {-1, 32, 1000, -2147483647 - 1}) {
    EXPECT_EQ(PlayBgm("bgm2", channel, 0, 0, 100, 100), 0);
    EXPECT_EQ(LoadBgm("bgmw", channel), 0);
    EXPECT_EQ(PlayLoadedBgm("bgm2", channel, 0, 0, 100, 100), 0);
    // Still returns 1, unlike the play and load calls. With flags 0 and full volume it leaves the
    // music's record as it was.
    EXPECT_EQ(SetBgmVolume(channel, 100, 100, 0), 1);
  }
  RunScript(
      "MPlay 32, \"bgm2\", 0, 0, 100, 100\n"
      "MLoad -3, \"bgm2\"\n"
      "MLPlay 99, \"bgm2\", 0, 0, 100, 100\n"
      "MGetPos 77, 1\n");
  EXPECT_TRUE(Streaming(2));
  EXPECT_EQ(Music().path, "Sound\\bgm1.ogg");
  EXPECT_EQ(Music().params[4], (PcmParams{2, 0, 0, 100, 100}));
  EXPECT_EQ(runner_.Reg(1), 0);
  // A looping sound on a channel outside the table plays nowhere.
  StoreRegisterText(40, 5, "SEloop");
  // Register 45 holds the looping sound's channel, and 40 is past the last one. The effect level
  // below then changes from 4 to 3, which would normally start that sound.
  SetRegister(45, 40);
  int32_t effect = 3;
  SetSoundConfig(1, nullptr, &effect, nullptr);
  for (int n = 0; n < kPcmChannelCount; ++n) EXPECT_EQ(Record(n).format, 0) << n;
}

TEST_F(MusicChannelTest, TheMovieHookReadsTheMasters) {
  // The hook field and the function must have exactly the same type, so that one can be assigned
  // to the other.
  static_assert(std::is_same_v<decltype(MovieHooks::masterVolume), decltype(&MasterVolumeForMovie)>);
  // Six different values show which pair is read: true picks the sound-effect masters, 3 and 4,
  // and false the music's, 5 and 6.
  MasterVolumes() = {1, 2, 3, 4, 5, 6};
  int32_t left = 0, right = 0;
  MasterVolumeForMovie(true, &left, &right);
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(3, 4));
  MasterVolumeForMovie(false, &left, &right);
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(5, 6));
}

TEST_F(MusicChannelTest, CommandRowsAreBound) {
  for (const char* name :
       {"MLoad", "MLPlay", "MPlay", "MStop", "MVol", "MGetPos", "SeMVol", "VoiceMVol", "BgmMVol", "Config"}) {
    int row = 0;
    while (std::string_view(CommandRow(row).name) != name) ++row;
    // Binding must have replaced both the placeholder handler and the awaiting mark.
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // After the reset the same rows wait for a handler again, so the checks above passed because of
  // BindMusicCommands and not by default.
  ResetCommandHandlers();
  EXPECT_TRUE(IsAwaitingHandler(285));  // Config without this module
  EXPECT_TRUE(IsAwaitingHandler(294));  // MPlay
}

}  // namespace
}  // namespace emaki
