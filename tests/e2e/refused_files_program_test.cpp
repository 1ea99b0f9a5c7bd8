// The real program on games whose sounds, packs or folders it must refuse:
// each refusal is one line on its stderr, naming the file and the real
// cause, once per file however often the game asks; what the game never
// asked for stays quiet. EMAKI_LOG is unset, as a player runs it.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "gtest/gtest.h"
#include "program_run.h"
#include "support/pack_writer.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A mono 16-bit 22050 Hz WAV whose data chunk says `declared` bytes and
// holds `present`.
Bytes Wave(uint32_t declared, uint32_t present) {
  Bytes w = {'R', 'I', 'F', 'F'};
  PutLe(w, 4 + 8 + 16 + 8 + present, 4);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(w, 16, 4);
  PutLe(w, 1, 2);          // PCM
  PutLe(w, 1, 2);          // channels
  PutLe(w, 22050, 4);      // samples per second
  PutLe(w, 22050 * 2, 4);  // bytes per second
  PutLe(w, 2, 2);          // block align
  PutLe(w, 16, 2);         // bits per sample
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  PutLe(w, declared, 4);
  w.insert(w.end(), present, 0);
  return w;
}

// The CRC of an Ogg page: polynomial 0x04C11DB7, no reflection, start 0.
uint32_t OggCrc(const Bytes& page) {
  uint32_t crc = 0;
  for (uint8_t byte : page) {
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// One beginning-of-stream Ogg page holding `packet` (under 255 bytes).
Bytes OggPage(const Bytes& packet) {
  Bytes page = {'O', 'g', 'g', 'S', 0, 2};
  PutLe(page, 0, 4);  // granule position, 64 bits
  PutLe(page, 0, 4);
  PutLe(page, 1, 4);  // stream serial
  PutLe(page, 0, 4);  // page sequence
  PutLe(page, 0, 4);  // CRC, filled below
  page.push_back(1);  // one segment
  page.push_back(static_cast<uint8_t>(packet.size()));
  page.insert(page.end(), packet.begin(), packet.end());
  const uint32_t crc = OggCrc(page);
  for (int i = 0; i < 4; ++i) page[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
  return page;
}

Bytes Packet(std::string_view magic, size_t padding) {
  Bytes packet(magic.begin(), magic.end());
  packet.insert(packet.end(), padding, 0);
  return packet;
}

// An Opus identification header: version 1, 2 channels, pre-skip 312, 48 kHz.
Bytes OpusOgg() {
  Bytes head = Packet("OpusHead", 0);
  head.insert(head.end(), {1, 2});
  PutLe(head, 312, 2);
  PutLe(head, 48000, 4);
  PutLe(head, 0, 2);
  head.push_back(0);
  return OggPage(head);
}

// A Vorbis identification header whose fields are all zero: no rate, no
// channels, so vorbisfile refuses the stream.
Bytes DamagedVorbisOgg() { return OggPage(Packet("\x01vorbis", 23)); }

// The program's stderr and its exit status.
// 0x20: the end the script asks for with register 10.
constexpr int kEnded = 32;
const std::string kEnd = "Wait 2\n@10 = 1\nWait 100\n";

TEST(RefusedFilesProgram, EachRefusedOrMissingSoundNamesItsFileAndCauseOnce) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Sound/opus.ogg", OpusOgg()));
  ASSERT_TRUE(game.Write("Sound/flac.ogg", OggPage(Packet("\x7F"
                                                          "FLAC",
                                                          30))));
  ASSERT_TRUE(game.Write("Sound/broken.ogg", DamagedVorbisOgg()));
  ASSERT_TRUE(game.Write("Sound/noogg.ogg", std::string("this is no Ogg file at all")));
  ASSERT_TRUE(game.Write("Sound/cut.wav", Wave(4000, 100)));
  ASSERT_TRUE(game.Write("Sound/empty.wav", Wave(0, 0)));
  ASSERT_TRUE(game.Write("Sound/theme.ogg", OpusOgg()));
  ASSERT_TRUE(game.Write("Sound/SEok.wav", Wave(0, 0)));
  std::string script = ":s\n";
  // Each asked twice, some on two channels: still one line each.
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"opus", "flac", "broken", "noogg", "cut", "empty", "nosuch"}) {
      script += "PcmPlay " + std::to_string(round) + ", \"" + name + "\", -1, -1, 100, 100\n";
    }
    script += "PcmLoad 5, \"SEnone\"\n";
    script += "MPlay 6, \"theme\", -1, -1, 100, 100\n";
    script += "MStop 6\n";
    script += "MPlay 6, \"nomusic\", -1, -1, 100, 100\n";
    script += "Wait 1\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string vorbisOnly = "; an Ogg sound plays when it is Vorbis";
  const auto at = [&](const std::string& statement) { return PlaceOf(script, statement); };
  const std::string missing = " (.ogg, .wav, .mid): not found in the game folder or its packs";
  // The system sounds SEcmove and SEcancel, which the start-up loads and
  // the game never asked for, are missing too: no line for them. SEok is
  // there and refused: the start-up's own load says so.
  EXPECT_EQ(Lines(run.errors),
            (std::multiset<std::string>{
                "the engine's own load: Sound/SEok.wav: refused: its data chunk is empty",
                at("PcmPlay 0, \"opus\"") + "PcmPlay: Sound/opus.ogg: refused: Opus in an Ogg file" + vorbisOnly,
                at("PcmPlay 0, \"flac\"") + "PcmPlay: Sound/flac.ogg: refused: FLAC in an Ogg file" + vorbisOnly,
                at("PcmPlay 0, \"broken\"") + "PcmPlay: Sound/broken.ogg: refused: a damaged Ogg Vorbis file",
                at("PcmPlay 0, \"noogg\"") + "PcmPlay: Sound/noogg.ogg: refused: not an Ogg file",
                at("PcmPlay 0, \"cut\"") +
                    "PcmPlay: Sound/cut.wav: refused: its data chunk passes the end of the file (4000 bytes "
                    "said, 100 there)",
                at("PcmPlay 0, \"empty\"") + "PcmPlay: Sound/empty.wav: refused: its data chunk is empty",
                at("PcmPlay 0, \"nosuch\"") + "PcmPlay: Sound/nosuch" + missing,
                at("PcmLoad 5, \"SEnone\"") + "PcmLoad: Sound/SEnone" + missing,
                at("MPlay 6, \"theme\"") + "MPlay: Sound/theme.ogg: refused: Opus in an Ogg file" + vorbisOnly,
                at("MPlay 6, \"nomusic\"") + "MPlay: Sound/nomusic" + missing,
            }))
      << run.errors;
}

// Ogg Vorbis files the mixer cannot play, as sound effects decoded whole
// and as music streams: each says so once, the stages then falling to a
// WAV of the same name the game does not have.
TEST(RefusedFilesProgram, AnOggOfMoreChannelsOrAnotherRateThanTheMixerPlaysNamesItsFile) {
  TempGameDir game;
  const Bytes nine = test::EncodeOgg(9, 44100, 1000);
  ASSERT_TRUE(game.Write("Sound/nine.ogg", nine));
  ASSERT_TRUE(game.Write("Sound/ninebgm.ogg", nine));
  const Bytes slow = test::EncodeOgg(1, 50, 100);  // the encoder takes rates up to 200000 Hz only
  ASSERT_TRUE(game.Write("Sound/slow.ogg", slow));
  ASSERT_TRUE(game.Write("Sound/slowbgm.ogg", slow));
  ASSERT_TRUE(game.Write("Sound/fast.ogg", test::WithVorbisRate(test::EncodeOgg(2, 44100, 1000), 250000)));
  ASSERT_TRUE(game.Write("Sound/fastbgm.ogg", test::WithVorbisRate(test::EncodeOgg(2, 44100, 1000), 250000)));
  ASSERT_TRUE(game.Write("Sound/fine.ogg", test::EncodeOgg(8, 200000, 1000)));
  std::string script = ":s\n";
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"nine", "slow", "fast", "fine"}) {
      script += "PcmPlay 1, \"" + std::string(name) + "\", -1, -1, 100, 100\n";
      script += "PcmLoad 2, \"" + std::string(name) + "\"\n";
    }
    for (const char* name : {"ninebgm", "slowbgm", "fastbgm"}) {
      script += "MPlay 6, \"" + std::string(name) + "\", -1, -1, 100, 100\n";
      script += "MStop 6\n";
    }
    script += "Wait 1\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string plays = "; an Ogg sound plays when it is Vorbis of 1 to 8 channels, 100 to 200000 Hz";
  const auto pcm = [&](const char* name) { return PlaceOf(script, "PcmPlay 1, \"" + std::string(name)) + "PcmPlay: "; };
  const auto bgm = [&](const char* name) { return PlaceOf(script, "MPlay 6, \"" + std::string(name)) + "MPlay: "; };
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   pcm("nine") + "Sound/nine.ogg: refused: Vorbis, 9 channels, 44100 Hz" + plays,
                                   bgm("ninebgm") + "Sound/ninebgm.ogg: refused: Vorbis, 9 channels, 44100 Hz" + plays,
                                   pcm("slow") + "Sound/slow.ogg: refused: Vorbis, 1 channel, 50 Hz" + plays,
                                   bgm("slowbgm") + "Sound/slowbgm.ogg: refused: Vorbis, 1 channel, 50 Hz" + plays,
                                   pcm("fast") + "Sound/fast.ogg: refused: Vorbis, 2 channels, 250000 Hz" + plays,
                                   bgm("fastbgm") + "Sound/fastbgm.ogg: refused: Vorbis, 2 channels, 250000 Hz" + plays,
                               }))
      << run.errors;
}

// Vorbis sounds that arrived cut short, as effects decoded whole and as
// music streams: headers that read and no whole audio page after them is
// one line each, however often the game asks; one whole audio page plays
// what it holds and says nothing.
TEST(RefusedFilesProgram, AVorbisSoundWithNoWholeAudioPageNamesItsFileOnce) {
  TempGameDir game;
  const Bytes ogg = test::EncodeOgg(1, 22050, 100000);
  const std::vector<size_t> pages = test::OggPageEnds(ogg);
  const size_t headers = test::OggHeaderEnd(ogg);
  size_t firstAudio = 0;
  for (size_t end : pages) {
    if (end > headers) {
      firstAudio = end;
      break;
    }
  }
  ASSERT_GT(headers, 0u);
  ASSERT_GT(firstAudio, headers);
  ASSERT_LT(firstAudio + 40, ogg.size()) << "one audio page only";
  const auto cut = [&](size_t size) { return Bytes(ogg.begin(), ogg.begin() + static_cast<long>(size)); };
  const Bytes headersOnly = cut(headers);
  const Bytes halfPage = cut(headers + (firstAudio - headers) / 2);
  const Bytes onePage = cut(firstAudio + 40);
  struct Row {
    const char* name;
    const Bytes& bytes;
  };
  const Row rows[] = {{"tf", halfPage},    {"tfhead", headersOnly},  {"tfone", onePage},
                      {"bgmtf", halfPage}, {"bgmhead", headersOnly}, {"bgmone", onePage}};
  for (const Row& row : rows) ASSERT_TRUE(game.Write("Sound/" + std::string(row.name) + ".ogg", row.bytes));
  std::string script = ":s\n";
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"tf", "tfhead", "tfone"}) {
      script += "PcmPlay 1, \"" + std::string(name) + "\", -1, -1, 100, 100\n";
      script += "PcmLoad 2, \"" + std::string(name) + "\"\n";
    }
    for (const char* name : {"bgmtf", "bgmhead", "bgmone"}) {
      script += "MPlay 6, \"" + std::string(name) + "\", -1, -1, 100, 100\n";
      script += "MStop 6\n";
    }
    script += "Wait 1\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string damaged = ": refused: a damaged Ogg Vorbis file (no audio decodes)";
  const auto pcm = [&](const char* name) { return PlaceOf(script, "PcmPlay 1, \"" + std::string(name)) + "PcmPlay: "; };
  const auto bgm = [&](const char* name) { return PlaceOf(script, "MPlay 6, \"" + std::string(name)) + "MPlay: "; };
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   pcm("tf\"") + "Sound/tf.ogg" + damaged,
                                   pcm("tfhead") + "Sound/tfhead.ogg" + damaged,
                                   bgm("bgmtf\"") + "Sound/bgmtf.ogg" + damaged,
                                   bgm("bgmhead") + "Sound/bgmhead.ogg" + damaged,
                               }))
      << run.errors;
}

// Under EMAKI_LOG=sound the load-error line of a refused Ogg sound names
// the Ogg file the game asked for, not the WAV of the same name the stages
// fall to and the game does not have.
TEST(RefusedFilesProgram, TheSoundLogNamesARefusedOggNotTheWavTriedAfterIt) {
  TempGameDir game;
  const Bytes ogg = test::EncodeOgg(1, 22050, 100000);
  const Bytes headersOnly(ogg.begin(), ogg.begin() + static_cast<long>(test::OggHeaderEnd(ogg)));
  ASSERT_TRUE(game.Write("Sound/tf.ogg", headersOnly));
  ASSERT_TRUE(game.Write("Sound/bgmtf.ogg", headersOnly));
  ASSERT_TRUE(game.Write("Sound/opus.ogg", OpusOgg()));
  ASSERT_TRUE(game.Write("Script/_system.qbs",
                         ":s\n"
                         "PcmPlay 1, \"tf\", -1, -1, 100, 100\n"
                         "PcmLoad 2, \"opus\"\n"
                         "MPlay 6, \"bgmtf\", -1, -1, 100, 100\n"
                         "MLoad 6, \"opus\", -1, -1\n" +
                             kEnd));
  const ProgramRun run = RunProgram(game.path(), {{"EMAKI_LOG", "sound"}});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  std::multiset<std::string> named;
  for (const std::string& line : Lines(run.errors)) {
    if (line.find("tf") != std::string::npos || line.find("opus") != std::string::npos) named.insert(line);
  }
  EXPECT_EQ(named, (std::multiset<std::string>{
                       "Script/_system.qbs:2: PcmPlay: Sound/tf.ogg: refused: a damaged Ogg Vorbis file (no audio "
                       "decodes)",
                       "Sound Load Error:[Sound\\tf.ogg]",
                       "Script/_system.qbs:3: PcmLoad: Sound/opus.ogg: refused: Opus in an Ogg file; an Ogg sound "
                       "plays when it is Vorbis",
                       "Sound Load Error:[Sound\\opus.ogg]",
                       "Sound Load Error:[Sound\\opus.ogg]",
                       "Script/_system.qbs:4: MPlay: Sound/bgmtf.ogg: refused: a damaged Ogg Vorbis file (no audio "
                       "decodes)",
                       "Sound Load Error:[Sound\\bgmtf.ogg]",
                   }))
      << run.errors;
}

// A WAV with an odd chunk before its samples, with the pad byte RIFF puts
// after it (a zero or a letter) and without (as some writers leave it
// out): all play, and stderr stays empty.
TEST(RefusedFilesProgram, AWavWithAPaddedOddChunkPlays) {
  TempGameDir game;
  const Bytes fmt = test::Chunk("fmt ", test::FmtBody(1, 1, 22050, 16));
  const Bytes list = test::Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'});
  const Bytes data = test::Chunk("data", Bytes(400, 0));
  ASSERT_TRUE(game.Write("Sound/SEpadded.wav", test::RiffWave({fmt, list, Bytes{0}, data})));
  ASSERT_TRUE(game.Write("Sound/SEunpadded.wav", test::RiffWave({fmt, list, data})));
  ASSERT_TRUE(game.Write("Sound/bgmpadded.wav", test::RiffWave({fmt, list, Bytes{0}, data})));
  // A pad byte may hold anything, a printable letter too.
  ASSERT_TRUE(game.Write("Sound/SEletter.wav", test::RiffWave({fmt, list, Bytes{'x'}, data})));
  ASSERT_TRUE(game.Write("Sound/bgmletter.wav", test::RiffWave({fmt, list, Bytes{'d'}, data})));
  ASSERT_TRUE(game.Write("Script/_system.qbs",
                         ":s\n"
                         "PcmPlay 1, \"SEpadded\", -1, -1, 100, 100\n"
                         "PcmPlay 2, \"SEunpadded\", -1, -1, 100, 100\n"
                         "PcmPlay 3, \"SEletter\", -1, -1, 100, 100\n"
                         "MPlay 6, \"bgmpadded\", -1, -1, 100, 100\n"
                         "MPlay 6, \"bgmletter\", -1, -1, 100, 100\n" +
                             kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors, "");
}

// A WAV whose data chunk passes the end, after a padded odd chunk whose pad
// byte is a letter, and after one without its pad: the line names the data
// chunk, not a chunk read from the pad byte on.
TEST(RefusedFilesProgram, ACutWavAfterAPaddedOddChunkNamesItsDataChunk) {
  TempGameDir game;
  const Bytes fmt = test::Chunk("fmt ", test::FmtBody(1, 1, 22050, 16));
  const Bytes list = test::Chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'});
  Bytes data = test::Chunk("data", Bytes(4000, 0));
  data.resize(8 + 100);
  ASSERT_TRUE(game.Write("Sound/SEletter.wav", test::RiffWave({fmt, list, Bytes{'x'}, data})));
  ASSERT_TRUE(game.Write("Sound/SEnopad.wav", test::RiffWave({fmt, list, data})));
  const std::string script =
      ":s\nPcmPlay 1, \"SEletter\", -1, -1, 100, 100\nPcmPlay 2, \"SEnopad\", -1, -1, 100, 100\n" + kEnd;
  ASSERT_TRUE(game.Write("Script/_system.qbs", script));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string cut = ": refused: its data chunk passes the end of the file (4000 bytes said, 100 there)";
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   PlaceOf(script, "PcmPlay 1,") + "PcmPlay: Sound/SEletter.wav" + cut,
                                   PlaceOf(script, "PcmPlay 2,") + "PcmPlay: Sound/SEnopad.wav" + cut,
                               }))
      << run.errors;
}

// A chained Ogg file whose second stream has other channels or another
// rate: its first stream plays and the rest is refused with one line, as
// an effect and as music; a chain whose streams agree plays whole, quietly.
TEST(RefusedFilesProgram, AChainedOggWhoseSecondStreamDiffersPlaysItsFirstAndSaysSo) {
  TempGameDir game;
  const auto chain = [](const Bytes& first, const Bytes& second) {
    Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    return both;
  };
  const Bytes stereo = test::EncodeOgg(2, 44100, 30000, 1);
  const Bytes otherChannels = chain(stereo, test::EncodeOgg(1, 44100, 30000, 2));
  const Bytes otherRate = chain(stereo, test::EncodeOgg(2, 22050, 30000, 2));
  const Bytes agreeing = chain(stereo, test::EncodeOgg(2, 44100, 30000, 2));
  ASSERT_TRUE(game.Write("Sound/SEmono.ogg", otherChannels));
  ASSERT_TRUE(game.Write("Sound/SErate.ogg", otherRate));
  ASSERT_TRUE(game.Write("Sound/SEsame.ogg", agreeing));
  ASSERT_TRUE(game.Write("Sound/bgmmono.ogg", otherChannels));
  ASSERT_TRUE(game.Write("Sound/bgmsame.ogg", agreeing));
  std::string script = ":s\n";
  for (int round = 0; round < 2; ++round) {
    for (const char* name : {"SEmono", "SErate", "SEsame"})
      script += "PcmPlay 1, \"" + std::string(name) + "\", -1, -1, 100, 100\n";
    for (const char* name : {"bgmmono", "bgmsame"})
      script += "MPlay 6, \"" + std::string(name) + "\", -1, -1, 100, 100\nWait 1\nMStop 6\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string before = "; the streams before it play";
  const auto pcm = [&](const char* name) { return PlaceOf(script, "PcmPlay 1, \"" + std::string(name)) + "PcmPlay: "; };
  const auto bgm = [&](const char* name) { return PlaceOf(script, "MPlay 6, \"" + std::string(name)) + "MPlay: "; };
  EXPECT_EQ(Lines(run.errors),
            (std::multiset<std::string>{
                pcm("SEmono") +
                    "Sound/SEmono.ogg: refused from its stream 2 on: Vorbis, 1 channel, 44100 Hz after 2 channels, "
                    "44100 Hz" +
                    before,
                pcm("SErate") +
                    "Sound/SErate.ogg: refused from its stream 2 on: Vorbis, 2 channels, 22050 Hz after 2 channels, "
                    "44100 Hz" +
                    before,
                bgm("bgmmono") +
                    "Sound/bgmmono.ogg: refused from its stream 2 on: Vorbis, 1 channel, 44100 Hz after 2 channels, "
                    "44100 Hz" +
                    before,
            }))
      << run.errors;
}

// Voices a game lacks (a voice pack left out) are named up to 8; one more
// line, at the ninth, says the others go unnamed, and the end of the game
// says how many they were (each counted once). Sound effects keep
// their own count, so a missing effect is named after many voices.
TEST(RefusedFilesProgram, MissingVoicesAreNamedUpToEightThenCounted) {
  TempGameDir game;
  std::string script = ":s\n";
  for (int round = 0; round < 2; ++round) {
    for (int n = 1; n <= 12; ++n) script += "PcmPlay 7, \"v" + std::to_string(n) + "\", -1, -1, 100, 100\n";
  }
  script += "PcmPlay 1, \"SEgone\", -1, -1, 100, 100\n";
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  std::multiset<std::string> expected;
  const std::string missing = " (.ogg, .wav, .mid): not found in the game folder or its packs";
  for (int n = 1; n <= 8; ++n) {
    const std::string name = "v" + std::to_string(n);
    expected.insert(PlaceOf(script, "PcmPlay 7, \"" + name + "\"") + "PcmPlay: Sound/" + name + missing);
  }
  expected.insert(
      "sound: more voices than these 8 are not found in the game folder or its packs; how many is said "
      "when the game ends");
  expected.insert("sound: 4 more voices were not found in the game folder or its packs");
  expected.insert(PlaceOf(script, "PcmPlay 1, \"SEgone\"") + "PcmPlay: Sound/SEgone" + missing);
  EXPECT_EQ(Lines(run.errors), expected) << run.errors;
}

// A system voice the game defines and lacks is named once, whether it is
// played by number, as the last again or by a weighted pick; a voice it
// has, or an entry it never filled, says nothing.
TEST(RefusedFilesProgram, AMissingSystemVoiceTheGameDefinesIsNamedOnce) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Sound/vhere.wav", Wave(200, 200)));
  std::string script = ":s\n";
  script += "SysVoice 1, 3, 1, 1, 1, \"vnone\"\n";
  script += "SysVoice 1, 3, 2, 1, 0, \"vhere\"\n";
  script += "SysVoice 1, 4, 1, 1, 1, \"vgone\"\n";
  for (int round = 0; round < 2; ++round) {
    script += "SysVoice 16, 7, 3, 1, 100\n";
    script += "SysVoice 16, 7, 3, 2, 101\n";
    script += "SysVoice 16, 7, 3, -2, 102\n";
    script += "SysVoice 16, 7, 3, 5, 103\n";  // never filled
    script += "SysVoice 16, 7, 4, -1, 104\n";
    script += "Wait 1\n";
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string missing = " (.ogg, .wav, .mid): not found in the game folder or its packs";
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   PlaceOf(script, "SysVoice 16, 7, 3, 1,") + "SysVoice: Sound/vnone" + missing,
                                   PlaceOf(script, "SysVoice 16, 7, 4, -1,") + "SysVoice: Sound/vgone" + missing,
                               }))
      << run.errors;
}

// A WAV of more samples than one sound may hold: a sparse file of 300 MiB,
// under the limit on one file.
TEST(RefusedFilesProgram, AWavOverTheLimitOfOneSoundNamesItsFile) {
  TempGameDir game;
  constexpr uint32_t kDataBytes = 300u << 20;
  Bytes head = Wave(kDataBytes, 0);
  ASSERT_TRUE(game.Write("Sound/long.wav", head));
  ASSERT_EQ(truncate((game / "Sound/long.wav").c_str(), static_cast<off_t>(head.size() + kDataBytes)), 0);
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\nPcmPlay 0, \"long\", -1, -1, 100, 100\n" + kEnd));
  const ProgramRun run = RunProgram(game.path(), {{"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors,
            "Script/_system.qbs:2: PcmPlay: Sound/long.wav: refused: 314572800 bytes of samples, more than the "
            "268435456 (256 MiB) one sound may "
            "hold\n");
}

// Packs the start-up mounts with a bad magic, version or directory are left
// out, each with a line; a missing one says nothing.
TEST(RefusedFilesProgram, ABadPackIsLeftOutWithALine) {
  TempGameDir game;
  const auto pack = [](const char* magic, const char* version, uint32_t entries) {
    Bytes p(magic, magic + 4);
    p.insert(p.end(), version, version + 4);
    PutLe(p, 20, 4);  // header size
    PutLe(p, entries, 4);
    PutLe(p, 0, 4);  // header word
    return p;
  };
  ASSERT_TRUE(game.Write("KZ7V_Sys.fpk", pack("XPK", "0100", 0)));
  ASSERT_TRUE(game.Write("KZ7V_Grp.fpk", pack("FPK", "0200", 0)));
  ASSERT_TRUE(game.Write("KZ7V_Snd.fpk", pack("FPK", "0100", 3)));
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\n" + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   "pack KZ7V_Sys.fpk is left out: it does not begin with \"FPK\" and a zero byte",
                                   "pack KZ7V_Grp.fpk is left out: its version is not \"0100\"",
                                   "pack KZ7V_Snd.fpk is left out: its directory of 3 entries passes the end of the "
                                   "pack",
                               }))
      << run.errors;
}

// A pack that loses entries past its end says so in one line however many
// it loses, naming the first; a directory out of name order keeps every
// entry and says so; two entries of one name say which name. Every packed
// sound but those past the end is found.
TEST(RefusedFilesProgram, APackThatLosesEntriesSaysSoInOneLine) {
  TempGameDir game;
  const Bytes wave = Wave(200, 200);
  PackWriter sounds("Sound\\");
  for (const char* name : {"e1.wav", "e2.wav", "e3.wav", "e4.wav", "e5.wav", "twin.wav", "TWIN.wav"})
    sounds.Add(name, wave);
  Bytes unordered = sounds.Build();
  const size_t header = GetLe32(unordered, 8);
  for (size_t k = 0; k < 24; ++k) std::swap(unordered[header + 3 * 24 + k], unordered[header + 4 * 24 + k]);
  ASSERT_TRUE(game.Write("KZ7V_Snd.fpk", unordered));
  PackWriter voices("Sound\\");
  for (int i = 100; i < 400; ++i) voices.Add("v" + std::to_string(i) + ".wav", wave);
  Bytes cut = voices.Build();
  cut.resize(GetLe32(cut, 8) + 300 * 24 + wave.size());  // v100.wav alone is whole
  ASSERT_TRUE(game.Write("KZ7V_Vo1.fpk", cut));
  std::string script = ":s\n";
  for (const char* name : {"e1", "e2", "e3", "e4", "e5", "twin", "v100", "v101", "v399"})
    script += "PcmPlay 0, \"" + std::string(name) + "\", -1, -1, 100, 100\nWait 1\n";
  ASSERT_TRUE(game.Write("Script/_system.qbs", script + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string missing = " (.ogg, .wav, .mid): not found in the game folder or its packs";
  EXPECT_EQ(Lines(run.errors),
            (std::multiset<std::string>{
                "pack KZ7V_Snd.fpk: 2 entries are named Sound/TWIN.wav (letter case aside); only one of them can be "
                "read",
                "pack KZ7V_Snd.fpk: its directory is out of name order; Sound/e4.wav, which a sorted search misses, "
                "is still found",
                "pack KZ7V_Vo1.fpk: 299 entries pass the end of the pack and cannot be read (the first: "
                "Sound/v101.wav)",
                PlaceOf(script, "PcmPlay 0, \"v101\"") + "PcmPlay: Sound/v101" + missing,
                PlaceOf(script, "PcmPlay 0, \"v399\"") + "PcmPlay: Sound/v399" + missing,
            }))
      << run.errors.substr(0, 4000);
}

// The pack's lines name entries as every line about a game file does:
// Shift-JIS as text, '/' between folders, control bytes (a terminal
// escape, a line break) written out.
TEST(RefusedFilesProgram, APackFaultLineShowsItsEntryNamesAsText) {
  TempGameDir game;
  const Bytes wave = Wave(200, 200);
  const std::string jingle = "\x89\xb9\x8a\x79.wav";  // 音楽 in Shift-JIS
  const std::string escape = "\x1b[2J\n.wav";
  const std::vector<std::pair<std::string, std::string>> packs = {
      {"KZ7V_Snd.fpk", jingle}, {"KZ7V_Vo1.fpk", escape}, {"KZ7V_Bgm.fpk", "ok.wav"}};
  for (const auto& [pack, name] : packs) {
    PackWriter sounds("Sound\\");
    sounds.Add(name, wave);
    Bytes cut = sounds.Build();
    cut.resize(cut.size() - 1);  // its one entry passes the end
    ASSERT_TRUE(game.Write(pack, cut));
  }
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\n" + kEnd));
  const ProgramRun run = RunProgram(game.path(), {});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  const std::string passes = " passes the end of the pack and cannot be read";
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   "pack KZ7V_Snd.fpk: entry Sound/音楽.wav" + passes,
                                   "pack KZ7V_Vo1.fpk: entry Sound/\\x1B[2J\\x0A.wav" + passes,
                                   "pack KZ7V_Bgm.fpk: entry Sound/ok.wav" + passes,
                               }))
      << run.errors;
}

// DISPLAY set but empty names no display: the game runs on without a
// window, as with DISPLAY unset, instead of ending for a display "".
TEST(RefusedFilesProgram, AnEmptyDisplayCountsAsNone) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\n" + kEnd));
  const ProgramRun run = RunProgram(
      game.path(),
      {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors, "");
}

// The game folder mounted read-only in a mount namespace of its own; false
// where this cannot be done (no privilege for namespaces).
bool MountReadOnly(const std::string& game) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount(game.c_str(), game.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  return mount(nullptr, game.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// A slot save in a read-only game folder never played before: its Save
// folder cannot be made, and the line says why.
TEST(RefusedFilesProgram, ASaveInAReadOnlyGameFolderSaysWhy) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", ":s\nIPageStart 1, 0\nWait 2\nISave 1\n" + kEnd));
  const TempGameDir runtime;  // the instance lock lies outside the read-only folder
  const ProgramRun run = RunProgram(game.path(), {{"XDG_RUNTIME_DIR", runtime.path().c_str()}}, MountReadOnly);
  if (run.status == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(run.errors, "Cannot write the save 'Save\\KZ7V_s01.dat': Read-only file system\n");
}

constexpr const char* kFullDiskScript =
    ":s\nISaveGbl\nIGblFlgSet 5, 1\nIPageStart 1, 0\nWait 2\nISave 1\nWait 2\n@10 = 1\nWait 100\n";

// The start script a full disk is made around (set before the run).
std::string g_fullDiskScript;

// The game folder on a small file system of its own, filled up after the
// start script (g_fullDiskScript) is in it; false where this cannot be done.
bool MountFullDiskWithScript(const std::string& game) {
  if (unshare(CLONE_NEWNS) != 0) return false;
  if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("tmpfs", game.c_str(), "tmpfs", 0, "size=256k") != 0) return false;
  if (mkdir((game + "/Script").c_str(), 0755) != 0) return false;
  {
    std::ofstream script(game + "/Script/_system.qbs", std::ios::binary);
    script << g_fullDiskScript;
    if (!script) return false;
  }
  const int fd = open((game + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
  if (fd < 0) return false;
  const std::vector<char> block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
  return true;
}

bool MountFullDisk(const std::string& game) {
  g_fullDiskScript = kFullDiskScript;
  return MountFullDiskWithScript(game);
}

// A full disk refuses the global save and a slot save: both lines name the
// file by its game path, as the game names it.
TEST(RefusedFilesProgram, AFullDiskNamesTheGlobalSaveAndTheSlotByTheirGamePaths) {
  TempGameDir game;
  const TempGameDir runtime;  // the instance lock lies outside the full folder
  const ProgramRun run = RunProgram(game.path(), {{"XDG_RUNTIME_DIR", runtime.path().c_str()}}, MountFullDisk);
  if (run.status == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(run.status, kEnded) << run.errors;
  EXPECT_EQ(Lines(run.errors), (std::multiset<std::string>{
                                   "Cannot write the global save 'KZ7V_gbl.dat': No space left on device",
                                   "Cannot write the save 'Save\\KZ7V_s01.dat': No space left on device",
                               }))
      << run.errors;
}

// Saves to three slots that cannot be written, each twice: one line per
// slot, naming its file and the cause. The script sees each failed slot
// empty (IFileChk's month 0), and so saves slot 4 as well, which is named
// too. Made with a full disk where a mount namespace can be had, and
// always with a folder standing where each slot's file goes.
constexpr const char* kThreeSlotsScript =
    ":s\nIPageStart 1, 0\nWait 2\nISave 1\nISave 2\nISave 3\nWait 2\nISave 3\nISave 1\nISave 2\nWait 2\n"
    "IFileChk 3, 70\nIf @71 == 0, \"empty\"\n@10 = 1\nWait 100\n:empty\nISave 4\nWait 2\n@10 = 1\nWait 100\n";

bool MountFullDiskForSlots(const std::string& game) {
  g_fullDiskScript = kThreeSlotsScript;
  return MountFullDiskWithScript(game);
}

TEST(RefusedFilesProgram, EachSlotThatCannotBeWrittenIsNamedOnceWithItsCause) {
  const struct {
    const char* how;
    bool fullDisk;
    const char* cause;
  } kCases[] = {
      {"a full disk", true, "No space left on device"},
      {"a folder in each file's place", false, "Is a directory"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    TempGameDir game;
    const TempGameDir runtime;  // the instance lock lies outside the game folder
    if (!c.fullDisk) {
      ASSERT_TRUE(game.Write("Script/_system.qbs", std::string(kThreeSlotsScript)));
      for (const char* slot : {"01", "02", "03", "04"})
        ASSERT_TRUE(std::filesystem::create_directories(game.path() + "/Save/KZ7V_s" + slot + ".dat")) << slot;
    }
    const ProgramRun run = RunProgram(game.path(), {{"XDG_RUNTIME_DIR", runtime.path().c_str()}},
                                      c.fullDisk ? MountFullDiskForSlots : nullptr);
    if (run.status == 77) {
      std::printf("no mount namespace here: %s not tried\n", c.how);
      continue;
    }
    EXPECT_EQ(run.status, kEnded) << run.errors;
    std::multiset<std::string> expected;
    for (const char* slot : {"01", "02", "03", "04"})
      expected.insert(std::string("Cannot write the save 'Save\\KZ7V_s") + slot + ".dat': " + c.cause);
    EXPECT_EQ(Lines(run.errors), expected) << run.errors;
  }
}

}  // namespace
}  // namespace emaki::test
