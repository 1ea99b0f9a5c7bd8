/*
 * Checks how ParseWaveFile finds the format and the sample data in a RIFF file held in memory, and
 * how MakePcmWaveFormat builds formats for streams. The files are put together from Chunk, FmtBody
 * and RiffWave, so every expected data offset is a sum of known parts: a 12-byte file header, 8
 * bytes of head per chunk, and the bodies. Damaged files must be refused, with the cause written
 * to the optional second argument.
 */
#include "audio/wave_file.h"

#include <gtest/gtest.h>

#include "sound_fixtures.h"

namespace emaki {
namespace {

using test::Bytes;
using test::Chunk;
using test::FmtBody;
using test::RiffWave;

const Bytes kFourSamples = {1, 2, 3, 4, 5, 6, 7, 8};

TEST(WaveFile, PlainPcmGivesFormatAndDataPlace) {
  Bytes file = RiffWave({Chunk("fmt ", FmtBody(1, 2, 44100, 16)), Chunk("data", kFourSamples)});
  auto info = ParseWaveFile(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->format.formatTag, 1);
  EXPECT_EQ(info->format.channels, 2);
  EXPECT_EQ(info->format.samplesPerSecond, 44100u);
  // Two channels of 16 bits make 4 bytes a frame, so a second takes 44100 * 4 = 176400 bytes.
  EXPECT_EQ(info->format.averageBytesPerSecond, 44100u * 4);
  EXPECT_EQ(info->format.blockAlign, 4);
  EXPECT_EQ(info->format.bitsPerSample, 16);
  EXPECT_EQ(info->format.extensionSize, 0);
  // 12 bytes of RIFF header, 8 + 16 of fmt, 8 of the data chunk's head.
  EXPECT_EQ(info->dataOffset, 12u + 24u + 8u);
  EXPECT_EQ(info->dataSize, kFourSamples.size());
}

TEST(WaveFile, ChunksBetweenFmtAndDataAreSkippedWithoutPadByte) {
  Bytes odd = {9, 9, 9};  // odd length: the next chunk follows at once
  Bytes file = RiffWave({Chunk("fmt ", FmtBody(1, 1, 22050, 8)), Chunk("LIST", odd), Chunk("data", kFourSamples)});
  auto info = ParseWaveFile(file);
  ASSERT_TRUE(info);
  // The LIST chunk takes 8 bytes of head and 3 of body, 11 in all, with no byte added to make the
  // length even.
  EXPECT_EQ(info->dataOffset, 12u + 24u + 11u + 8u);
  EXPECT_EQ(info->format.channels, 1);
  EXPECT_EQ(info->format.bitsPerSample, 8);
}

// RIFF follows an odd body with a pad byte; a writer that left it out (as
// the old reader expected) is read as before: the byte after an odd body is
// a pad when no chunk id can begin with it.
TEST(WaveFile, OddChunksAreReadWithOrWithoutTheirPadByte) {
  const Bytes odd = {9, 9, 9};
  const Bytes pad = {0};
  const Bytes fmt = Chunk("fmt ", FmtBody(1, 1, 22050, 8));
  const Bytes list = Chunk("LIST", odd);
  const Bytes junk = Chunk("JUNK", odd);
  const Bytes data = Chunk("data", kFourSamples);
  struct Row {
    const char* why;
    std::vector<Bytes> chunks;
    uint32_t dataOffset;
  };
  // An odd chunk counts 12 bytes with its pad (8 + 3 + 1) and 11 without. The first row therefore
  // puts the data at 12 + 24 + 12 + 8 = 56 and the second at 55.
  const Row rows[] = {
      {"padded between fmt and data", {fmt, list, pad, data}, 12 + 24 + 12 + 8},
      {"unpadded between fmt and data", {fmt, list, data}, 12 + 24 + 11 + 8},
      {"padded before fmt", {junk, pad, fmt, data}, 12 + 12 + 24 + 8},
      {"unpadded before fmt", {junk, fmt, data}, 12 + 11 + 24 + 8},
      {"two padded", {junk, pad, fmt, list, pad, data}, 12 + 12 + 24 + 12 + 8},
  };
  for (const Row& row : rows) {
    // This string takes the parser's own reason for a refusal, while row.why only labels the case
    // in the failure message.
    std::string why;
    auto info = ParseWaveFile(RiffWave(row.chunks), &why);
    ASSERT_TRUE(info) << row.why << ": " << why;
    EXPECT_EQ(info->dataOffset, row.dataOffset) << row.why;
    EXPECT_EQ(info->dataSize, kFourSamples.size()) << row.why;
    EXPECT_EQ(info->format.samplesPerSecond, 22050u) << row.why;
  }
}

TEST(WaveFile, ExtensionIsCutAtTwentyTwoBytes) {
  Bytes extension(30);
  for (size_t i = 0; i < extension.size(); ++i) extension[i] = static_cast<uint8_t>(0xA0 + i);
  Bytes file = RiffWave({Chunk("fmt ", FmtBody(0xFFFE, 6, 48000, 16, &extension, 30)), Chunk("data", kFourSamples)});
  auto info = ParseWaveFile(file);
  ASSERT_TRUE(info);
  // The declared size is reported as it stands, 30, although the bytes are cut at 22. Code that
  // reads the extension can't use extensionSize alone as its limit.
  EXPECT_EQ(info->format.extensionSize, 30);
  for (int i = 0; i < 22; ++i) EXPECT_EQ(info->format.extension[i], 0xA0 + i) << i;
}

TEST(WaveFile, ExtensionShorterThanDeclaredKeepsWhatIsThere) {
  Bytes extension = {1, 2};
  // The last argument is the size the chunk declares, apart from the bytes really given: here 22
  // declared and 2 present. The bytes that aren't there read as 0.
  Bytes file = RiffWave({Chunk("fmt ", FmtBody(1, 1, 8000, 16, &extension, 22)), Chunk("data", kFourSamples)});
  auto info = ParseWaveFile(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->format.extension[0], 1);
  EXPECT_EQ(info->format.extension[1], 2);
  EXPECT_EQ(info->format.extension[2], 0);
}

struct BadWave {
  const char* why;
  Bytes file;
  std::string cause;  // what the refusal says
};

// Overwrites a four-byte id at the given offset: 0 for the RIFF mark, 8 for the WAVE mark. The
// file is taken by value, so the caller's good copy stays as it was.
Bytes WithId(Bytes file, size_t at, const char* id) {
  for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<uint8_t>(id[i]);
  return file;
}

TEST(WaveFile, MalformedFilesAreRefusedWithTheirCause) {
  Bytes fmt = Chunk("fmt ", FmtBody(1, 2, 44100, 16));
  Bytes data = Chunk("data", kFourSamples);
  Bytes good = RiffWave({fmt, data});
  // Chunk's third argument replaces the true length in the head, here 9 over a body of 8 bytes.
  Bytes dataTooLong = RiffWave({fmt, Chunk("data", kFourSamples, 9)});
  Bytes fmtTooLong = RiffWave({Chunk("fmt ", FmtBody(1, 2, 44100, 16), 400)});
  Bytes listTooLong = RiffWave({fmt, Chunk("LIST", Bytes(4, 0), 400)});
  Bytes shortFmt = FmtBody(1, 2, 44100, 16);
  shortFmt.resize(14);
  const std::string noData = "it has no \"data\" chunk after its \"fmt \" chunk";
  // Data placed before fmt gives the same cause as no data at all, since only a data chunk after
  // the fmt chunk counts. The cut at 16 bytes leaves the 12-byte header and a chunk id without its
  // length, which is treated as if no chunk were there.
  const BadWave cases[] = {
      {"data before fmt", RiffWave({data, fmt}), noData},
      {"no data chunk", RiffWave({fmt}), noData},
      {"no fmt chunk", RiffWave({data}), "it has no \"fmt \" chunk"},
      {"data chunk past the end", dataTooLong, "its data chunk passes the end of the file (9 bytes said, 8 there)"},
      {"fmt chunk past the end", fmtTooLong, "its \"fmt \" chunk passes the end of the file"},
      {"another chunk past the end before the data", listTooLong,
       "its \"LIST\" chunk passes the end of the file before a data chunk"},
      {"fmt body under 16 bytes", RiffWave({Chunk("fmt ", shortFmt), data}),
       "its \"fmt \" chunk is 14 bytes, shorter than 16"},
      {"not RIFF", WithId(good, 0, "RIFX"), "not a RIFF WAVE file"},
      {"not WAVE", WithId(good, 8, "AVI "), "not a RIFF WAVE file"},
      {"header only", Bytes(good.begin(), good.begin() + 12), "it has no \"fmt \" chunk"},
      {"cut inside a chunk head", Bytes(good.begin(), good.begin() + 16), "it has no \"fmt \" chunk"},
      {"empty", Bytes{}, "not a RIFF WAVE file"},
  };
  for (const BadWave& c : cases) {
    std::string cause;
    EXPECT_FALSE(ParseWaveFile(c.file, &cause)) << c.why;
    // The text is compared whole, so a change of wording in the parser must be made here too.
    EXPECT_EQ(cause, c.cause) << c.why;
  }
}

TEST(WaveFile, PcmFormatsForStreams) {
  struct Case {
    uint16_t channels;
    uint16_t tag;
    uint16_t align;
    uint32_t mask;
  };
  // One and two channels stay plain PCM with tag 1. The larger counts use the extensible tag and a
  // speaker mask with one bit set per channel: 0x33 has four bits, 0x3F six and 0xFF eight.
  const Case cases[] = {{1, 1, 2, 0}, {2, 1, 4, 0}, {4, 0xFFFE, 8, 0x33}, {6, 0xFFFE, 12, 0x3F}, {8, 0xFFFE, 16, 0xFF}};
  for (const Case& c : cases) {
    WaveFormat f = MakePcmWaveFormat(c.channels, 44100, 16);
    EXPECT_EQ(f.formatTag, c.tag) << c.channels;
    EXPECT_EQ(f.blockAlign, c.align) << c.channels;
    EXPECT_EQ(f.averageBytesPerSecond, 44100u * c.align) << c.channels;
    if (c.tag == 1) {
      EXPECT_EQ(f.extensionSize, 0);
      continue;
    }
    EXPECT_EQ(f.extensionSize, 22);
    EXPECT_EQ(f.extension[0] | (f.extension[1] << 8), 16);  // valid bits
    // The mask is stored low byte first. The last byte is widened to unsigned before the shift,
    // because 0x80 or more moved up by 24 would not fit a signed int.
    uint32_t mask = f.extension[2] | (f.extension[3] << 8) | (f.extension[4] << 16) | (uint32_t{f.extension[5]} << 24);
    EXPECT_EQ(mask, c.mask);
    // The subtype follows 2 bytes of valid bits and 4 of mask, so it begins at byte 6.
    EXPECT_EQ(f.extension[6], 0x01);  // KSDATAFORMAT_SUBTYPE_PCM begins 01 00 00 00
  }
}

}  // namespace
}  // namespace emaki
