#include "files/fbx_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/fbx_encoder.h"

namespace emaki {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Repeat(std::string_view s, size_t count) {
  Bytes out;
  while (out.size() < count) out.push_back(static_cast<uint8_t>(s[out.size() % s.size()]));
  return out;
}
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The decoded contents, or nullopt when FbxDecode fails. The destination is
// exactly the unpacked size, so ASan sees any write past it.
std::optional<Bytes> Decode(const Bytes& file) {
  Bytes out(FbxUnpackedSize(file));
  if (!FbxDecode(out, file)) return std::nullopt;
  return out;
}

// Control bytes are written in hex below; codes are read lowest pair first,
// so e.g. 0x39 = 00 11 10 01 is: 01 (short run), 10 (short copy), 11, 00.
// Two block marks that skip nothing, each in its own control byte: the
// usual end of a block.
const Bytes kEndOfBlock = {0x03, 0xC0, 0x03, 0xC0};

TEST(FbxHeader, UnpackedSize) {
  Bytes file = FbxFile(0x12345678, {});
  EXPECT_EQ(FbxUnpackedSize(file), 0x12345678u);
  EXPECT_EQ(file[4], 'D');  // inner extension
}

TEST(FbxHeader, WrongMagicOrVersionIsNotDecoded) {
  const Bytes stream = Concat({{0xC0, 'a', 'b', 'c', 0xC0}, {0x03, 0xC0}});
  Bytes good = FbxFile(3, stream);
  ASSERT_EQ(Decode(good), Text("abc"));

  Bytes version2 = good;
  version2[3] = 2;
  Bytes version0 = good;
  version0[3] = 0;
  Bytes lowerCase = good;
  lowerCase[0] = 'f';
  Bytes otherMagic = good;
  otherMagic[2] = 'Y';
  Bytes shortHeader(good.begin(), good.begin() + 15);  // "FBX", 1, but no room for the size
  for (const Bytes& file : {version2, version0, lowerCase, otherMagic, shortHeader}) {
    EXPECT_EQ(FbxUnpackedSize(file), 0u);
    Bytes out(3);
    EXPECT_FALSE(FbxDecode(out, file));
  }
  EXPECT_EQ(FbxUnpackedSize(Bytes{}), 0u);
}

TEST(FbxDecode, LiteralBytes) {
  // C0 = 11 00 00 00: three literal bytes, then a block mark.
  Bytes file = FbxFile(3, Concat({{0xC0, 'a', 'b', 'c', 0xC0}, {0x03, 0xC0}}));
  EXPECT_EQ(Decode(file), Text("abc"));
}

TEST(FbxDecode, ShortLiteralRun) {
  // 0D = 00 00 11 01: run of 1 + 2 bytes, a block mark.
  Bytes file = FbxFile(3, {0x0D, 0x01, 'x', 'y', 'z', 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Text("xyz"));
}

TEST(FbxDecode, LongestShortLiteralRun) {
  Bytes run = Repeat("0123456789", 257);
  Bytes file = FbxFile(257, Concat({{0x0D, 0xFF}, run, {0xC0}, {0x03, 0xC0}}));
  EXPECT_EQ(Decode(file), run);
}

TEST(FbxDecode, LongLiteralRun) {
  // 0F = 00 00 11 11: extended with c = 00 000000 and b = 42, so a run of
  // 42 + 258 = 300 bytes; then a block mark.
  Bytes run = Repeat("long literal run ", 300);
  Bytes file = FbxFile(300, Concat({{0x0F, 0x00, 42}, run, {0xC0}, {0x03, 0xC0}}));
  EXPECT_EQ(Decode(file), run);
}

TEST(FbxDecode, LongestLongLiteralRun) {
  // c = 0x3F, b = 0xFF: 63 x 256 + 255 + 258 = 16641 bytes.
  Bytes run(16641);
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i * 7);
  Bytes file = FbxFile(16641, Concat({{0x0F, 0x3F, 0xFF}, run, {0xC0}, {0x03, 0xC0}}));
  EXPECT_EQ(Decode(file), run);
}

TEST(FbxDecode, ShortCopy) {
  // 39 = 00 11 10 01: run "abcd", copy, block mark. v = 0x0064: length
  // (v & 31) + 4 = 8, distance (v >> 5) + 1 = 4.
  Bytes file = FbxFile(12, {0x39, 0x02, 'a', 'b', 'c', 'd', 0x00, 0x64, 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Text("abcdabcdabcd"));
}

TEST(FbxDecode, CopyAtDistanceOneRepeatsTheLastByte) {
  // 38 = 00 11 10 00: literal 'q', copy with v = 0x0006 (length 10,
  // distance 1), block mark.
  Bytes file = FbxFile(11, {0x38, 'q', 0x00, 0x06, 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Text("qqqqqqqqqqq"));
}

TEST(FbxDecode, OverlappingCopyRepeatsAPattern) {
  // Distance 3, length 35 (v = 0x005F) after "xyz".
  Bytes file = FbxFile(38, {0x39, 0x01, 'x', 'y', 'z', 0x00, 0x5F, 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Repeat("xyz", 38));
}

TEST(FbxDecode, LongCopy) {
  // 3D = 00 11 11 01: run "abc", extended, block mark. c = 0x42 (01 000010)
  // and v = 0x0040: length (2 x 32 + 0) + 36 = 100, distance 3.
  Bytes file = FbxFile(103, {0x3D, 0x01, 'a', 'b', 'c', 0x42, 0x00, 0x40, 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Repeat("abc", 103));
}

TEST(FbxDecode, LongestLongCopy) {
  // c = 0x7F, v = 0x001F: length 63 x 32 + 31 + 36 = 2083 at distance 1.
  Bytes file = FbxFile(2084, {0x3C, 'm', 0x7F, 0x00, 0x1F, 0xC0, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Bytes(2084, 'm'));
}

TEST(FbxDecode, CopyFromTheFarthestDistance) {
  // A run of 2048 bytes (c = 0x06, b = 0xFE: 1790 + 258), then a short
  // copy with v = 0xFFE0: distance 2048 reaches the very first byte.
  Bytes run(2048);
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i ^ (i >> 8));
  // 3B = 00 11 10 11: extended (long run), short copy, block mark.
  Bytes file = FbxFile(2052, Concat({{0x3B, 0x06, 0xFE}, run, {0xFF, 0xE0, 0xC0}, {0x03, 0xC0}}));
  Bytes expected = Concat({run, Bytes(run.begin(), run.begin() + 4)});
  EXPECT_EQ(Decode(file), expected);
}

TEST(FbxDecode, NoOperationsWriteNothing) {
  // 0xF3 = 11 11 00 11: no-op (0x80), literal, no-op with other low bits
  // (0xBF), block mark.
  Bytes file = FbxFile(1, Concat({{0xF3, 0x80, 'n', 0xBF, 0xC0}, {0x03, 0xC0}}));
  EXPECT_EQ(Decode(file), Text("n"));
}

TEST(FbxDecode, BlockMarkDropsTheRestOfItsControlByteAndSkipsBytes) {
  // FF: the first code is a block mark skipping 5 bytes (C5); the three
  // other codes (which would read further commands) are dropped, and the
  // byte after the skipped ones is the next control byte.
  // 30 = 00 11 00 00: 'h', 'i', a mark skipping 2 bytes.
  Bytes file = FbxFile(2, {0xFF, 0xC5, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x30, 'h', 'i', 0xC2, 0x01, 0x02, 0x03, 0xC0});
  EXPECT_EQ(Decode(file), Text("hi"));
}

TEST(FbxDecodeBlock, BlockAfterBlock) {
  // 30 = 00 11 00 00: two literals and a block mark; then 03 C0, the
  // second mark, ends the block. 0C = 00 00 11 00: one literal and a mark.
  Bytes stream = Concat({{0x30, 'a', 'b', 0xC0},
                         {0x03, 0xC0},  // block 1
                         {0x30, 'c', 'd', 0xC0},
                         {0x03, 0xC0},  // block 2
                         {0x0C, 'e', 0xC0},
                         {0x03, 0xC0},   // block 3
                         {0x00, 'f'}});  // 'f', then the input ends
  FbxDecoder decoder;
  decoder.input = stream;
  Bytes out(6);
  decoder.output = out;

  EXPECT_EQ(FbxDecodeBlock(decoder), 2);
  EXPECT_EQ(decoder.inputPos, 6u);
  EXPECT_EQ(decoder.outputPos, 2u);
  EXPECT_EQ(FbxDecodeBlock(decoder), 2);
  EXPECT_EQ(decoder.inputPos, 12u);
  EXPECT_EQ(FbxDecodeBlock(decoder), 1);
  EXPECT_EQ(decoder.inputPos, 17u);
  EXPECT_EQ(decoder.outputPos, 5u);
  // The last block has no marks: it ends when the input does and the
  // output is full.
  EXPECT_EQ(FbxDecodeBlock(decoder), 1);
  EXPECT_EQ(decoder.inputPos, stream.size());
  EXPECT_EQ(out, Text("abcdef"));

  EXPECT_EQ(Decode(FbxFile(6, stream)), Text("abcdef"));
}

TEST(FbxDecodeBlock, NoOperationBetweenTheMarksKeepsTheCount) {
  // 0C = 00 00 11 00: 'a', mark (count 1); 0F = 00 00 11 11: no-op, mark
  // (count 2): the block ends there.
  Bytes stream = {0x0C, 'a', 0xC0, 0x0F, 0x80, 0xC0, 0x00, 'b', 'c', 'd', 'e'};
  Bytes out(5);
  FbxDecoder decoder{stream, 0, out, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder), 1);
  EXPECT_EQ(decoder.inputPos, 6u);
  EXPECT_EQ(FbxDecodeBlock(decoder), 4);
  EXPECT_EQ(out, Text("abcde"));
}

TEST(FbxDecodeBlock, AnOutputCommandBetweenTheMarksResetsTheCount) {
  // 'a', mark (1), 'b' (0), mark (1), mark (2): one block "ab".
  Bytes stream = {0x0C, 'a', 0xC0, 0x0C, 'b', 0xC0, 0x03, 0xC0};
  Bytes out(2);
  FbxDecoder decoder{stream, 0, out, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder), 2);
  EXPECT_EQ(decoder.inputPos, stream.size());
  EXPECT_EQ(out, Text("ab"));

  // Every output form resets it: a copy between the marks too.
  Bytes withCopy = {0x0C, 'a', 0xC0, 0x0E, 0x00, 0x00, 0xC0, 0x03, 0xC0};  // 0E = 00 00 11 10
  Bytes out2(5);
  FbxDecoder decoder2{withCopy, 0, out2, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder2), 5);
  EXPECT_EQ(out2, Text("aaaaa"));
}

TEST(FbxDecodeBlock, EmptyBlock) {
  Bytes out(1);
  FbxDecoder decoder{kEndOfBlock, 0, out, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder), 0);
  EXPECT_EQ(decoder.inputPos, 4u);
}

TEST(FbxDecodeBlock, PositionsPastTheSpansFail) {
  Bytes out(1);
  FbxDecoder decoder{kEndOfBlock, 5, out, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder), -1);
  decoder.inputPos = 0;
  decoder.outputPos = 2;
  EXPECT_EQ(FbxDecodeBlock(decoder), -1);
}

TEST(FbxDecode, StopsOnceTheOutputIsFullAtABlockEnd) {
  // Bytes after the block that fills the output are never read.
  Bytes file = FbxFile(2, Concat({{0x30, 'o', 'k', 0xC0}, {0x03, 0xC0}, {0xFF, 0xFF, 0x01}}));
  EXPECT_EQ(Decode(file), Text("ok"));
}

TEST(FbxDecode, AStreamMayEndWithoutMarksOnceTheOutputIsFull) {
  // 00: four literal codes, but the input ends after the third byte.
  EXPECT_EQ(Decode(FbxFile(3, {0x00, 'a', 'b', 'c'})), Text("abc"));
  // It ends right after a control byte, too.
  EXPECT_EQ(Decode(FbxFile(4, {0x00, 'a', 'b', 'c', 'd', 0x00})), Text("abcd"));
  // A block mark then the end: fine as well.
  EXPECT_EQ(Decode(FbxFile(1, {0x0C, 'a', 0xC0})), Text("a"));
}

TEST(FbxDecode, UnpackedSizeZeroDecodesNothing) {
  Bytes none;
  EXPECT_TRUE(FbxDecode(none, FbxFile(0, {})));
  EXPECT_TRUE(FbxDecode(none, FbxFile(0, {0xFF, 0xFF})));  // not read
}

TEST(FbxDecode, LargerDestinationKeepsItsRest) {
  Bytes file = FbxFile(3, {0x00, 'a', 'b', 'c'});
  Bytes out(5, '#');
  EXPECT_TRUE(FbxDecode(out, file));
  EXPECT_EQ(out, Text("abc##"));
  Bytes tooSmall(2);
  EXPECT_FALSE(FbxDecode(tooSmall, file));
}

// Builds a stream of explicit commands, for the exhaustive tests below.
class StreamBuilder {
 public:
  void Literals(const Bytes& bytes) {
    if (bytes.size() == 1) {
      Code(0, {bytes[0]});
    } else if (bytes.size() <= 257) {
      Code(1, {static_cast<uint8_t>(bytes.size() - 2)});
    } else {
      Code(3, {static_cast<uint8_t>((bytes.size() - 258) >> 8), static_cast<uint8_t>(bytes.size() - 258)});
    }
    if (bytes.size() > 1) stream_.insert(stream_.end(), bytes.begin(), bytes.end());
  }
  void ShortCopy(unsigned distance, unsigned length) {
    unsigned v = (distance - 1) << 5 | (length - 4);
    Code(2, {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
  }
  void EndBlock() {
    Code(3, {0xC0});
    slot_ = 4;
    Code(3, {0xC0});
    slot_ = 4;
  }
  const Bytes& stream() const { return stream_; }

 private:
  void Code(unsigned code, std::initializer_list<uint8_t> operands) {
    if (slot_ == 4) {
      control_ = stream_.size();
      stream_.push_back(0);
      slot_ = 0;
    }
    stream_[control_] |= static_cast<uint8_t>(code << (2 * slot_++));
    stream_.insert(stream_.end(), operands);
  }
  Bytes stream_;
  size_t control_ = 0;
  int slot_ = 4;
};

TEST(FbxDecode, EveryShortCopyShapeNearTheBufferEnds) {
  // Copies take wider paths when far from the output end; check every
  // distance class and length at and away from the end, against a copy
  // done one byte at a time.
  std::mt19937 random(21);
  for (unsigned distance = 1; distance <= 40; ++distance) {
    for (unsigned length = 4; length <= 35; ++length) {
      for (size_t tail : {0, 1, 13, 47, 60}) {
        Bytes expected(distance);
        for (uint8_t& b : expected) b = static_cast<uint8_t>(random());
        StreamBuilder builder;
        builder.Literals(expected);
        builder.ShortCopy(distance, length);
        for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
        if (tail > 0) {
          Bytes tailBytes(tail);
          for (uint8_t& b : tailBytes) b = static_cast<uint8_t>(random());
          builder.Literals(tailBytes);
          expected.insert(expected.end(), tailBytes.begin(), tailBytes.end());
        }
        // Without closing marks the last run sits at the very input end.
        EXPECT_EQ(Decode(FbxFile(static_cast<uint32_t>(expected.size()), builder.stream())), expected)
            << "distance " << distance << " length " << length << " tail " << tail;
        builder.EndBlock();
        EXPECT_EQ(Decode(FbxFile(static_cast<uint32_t>(expected.size()), builder.stream())), expected)
            << "distance " << distance << " length " << length << " tail " << tail << " with marks";
      }
    }
  }
}

TEST(FbxDecode, EveryShortRunLengthAtTheInputEnd) {
  for (size_t length = 2; length <= 257; ++length) {
    Bytes run(length);
    for (size_t i = 0; i < length; ++i) run[i] = static_cast<uint8_t>(i * 13 + length);
    StreamBuilder builder;
    builder.Literals(run);
    EXPECT_EQ(Decode(FbxFile(static_cast<uint32_t>(length), builder.stream())), run) << length;
    // One byte short of the input it needs.
    Bytes cut = builder.stream();
    cut.pop_back();
    EXPECT_EQ(Decode(FbxFile(static_cast<uint32_t>(length), cut)), std::nullopt) << length;
  }
}

// Damaged streams: each fails, and nothing is written past the unpacked
// size (checked with a guard area behind the destination).
struct DamagedCase {
  const char* why;
  uint32_t unpackedSize;
  Bytes stream;
};

TEST(FbxDecode, DamagedStreamsFailCleanly) {
  const DamagedCase cases[] = {
      {"no stream at all", 1, {}},
      {"control byte but no literal", 1, {0x00}},
      {"literals end before the output is full", 4, {0x00, 'a', 'b', 'c'}},
      {"short run count missing", 3, {0x01}},
      {"short run truncated", 7, {0x01, 0x05, 'a', 'b'}},
      {"long run: second count byte missing", 300, {0x03, 0x00}},
      {"long run truncated", 300, Concat({{0x03, 0x00, 42}, Bytes(299, 'r')})},
      {"short copy: one operand byte", 11, {0x38, 'q', 0x00}},
      {"short copy: no operand", 11, {0x08, 'q'}},
      {"long copy: one operand byte", 103, {0x3D, 0x01, 'a', 'b', 'c', 0x42, 0x00}},
      {"long copy: c only", 103, {0x3D, 0x01, 'a', 'b', 'c', 0x42}},
      {"copy with an empty output", 4, {0x02, 0x00, 0x00}},
      {"copy reaches before the output start", 6, {0x08, 'a', 0x00, 0x20}},  // distance 2
      {"long copy reaches before the start", 50, {0x0C, 'a', 0x40, 0x00, 0x20}},
      {"far copy one byte too far", 2052, Concat({{0x0B, 0x06, 0xFD}, Bytes(2047, 'x'), {0xFF, 0xE0}})},
      {"literal byte overruns", 1, {0x0C, 'a', 0xC0, 0x00, 'b'}},
      {"short run overruns", 2, {0x0D, 0x01, 'x', 'y', 'z', 0xC0, 0x03, 0xC0}},
      {"long run overruns", 299, Concat({{0x0F, 0x00, 42}, Bytes(300, 'r'), {0xC0, 0x03, 0xC0}})},
      {"short copy overruns", 5, {0x38, 'q', 0x00, 0x06, 0xC0, 0x03, 0xC0}},
      {"long copy overruns", 102, {0x3D, 0x01, 'a', 'b', 'c', 0x42, 0x00, 0x40, 0xC0, 0x03, 0xC0}},
      {"block mark skips past the end", 1, {0x0C, 'a', 0xC5, 'x', 'y'}},
      {"block mark: c missing", 2, {0x0C, 'a'}},
      {"only marks, the output never fills", 1, Concat({kEndOfBlock, kEndOfBlock})},
      {"a fourth literal overruns", 3, {0x00, 'a', 'b', 'c', 'd'}},
  };
  for (const DamagedCase& c : cases) {
    Bytes file = FbxFile(c.unpackedSize, c.stream);
    // The file is copied into an exactly sized block so ASan sees reads past it.
    std::vector<uint8_t> exact(file.begin(), file.end());
    Bytes buffer(c.unpackedSize + 64, 0x5A);
    std::span<uint8_t> destination(buffer.data(), c.unpackedSize);
    EXPECT_FALSE(FbxDecode(destination, exact)) << c.why;
    EXPECT_TRUE(std::all_of(buffer.begin() + c.unpackedSize, buffer.end(), [](uint8_t b) { return b == 0x5A; }))
        << c.why;
  }
}

TEST(FbxDecodeBlock, FailureLeavesThePositions) {
  Bytes stream = {0x38, 'q', 0x00};
  Bytes out(11);
  FbxDecoder decoder{stream, 0, out, 0};
  EXPECT_EQ(FbxDecodeBlock(decoder), -1);
  EXPECT_EQ(decoder.inputPos, 0u);
  EXPECT_EQ(decoder.outputPos, 0u);
}

// Round trips through the test encoder.

Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (uint8_t& b : out) b = static_cast<uint8_t>(random());
  return out;
}

Bytes Runs(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    size_t length = 1 + random() % 5000;
    uint8_t value = static_cast<uint8_t>(random() % 4);
    for (size_t i = 0; i < length && out.size() < size; ++i) out.push_back(value);
  }
  return out;
}

Bytes WordText(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"the ",    "castle ",  "night ", "\x82\xA0", "wind ",  "said ",
                                       "\r\n",    "lantern ", "of ",    "a ",       "quiet ", "\x81\x41",
                                       "garden ", "river ",   "she ",   "\x8E\x84", ". ",     "tomorrow "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    std::string_view word = kWords[random() % std::size(kWords)];
    for (char ch : word) {
      if (out.size() < size) out.push_back(static_cast<uint8_t>(ch));
    }
  }
  return out;
}

// Picture-like: smooth gradients with a noisy band and flat rectangles.
Bytes PictureLike(size_t width, size_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(width * height * 4);
  for (size_t y = 0; y < height; ++y) {
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = &out[(y * width + x) * 4];
      bool flat = (x / 64 + y / 48) % 3 == 0;
      bool noisy = y % 97 < 9;
      p[0] = flat ? 40 : static_cast<uint8_t>(x / 4 + (noisy ? random() % 8 : 0));
      p[1] = flat ? 80 : static_cast<uint8_t>(y / 3);
      p[2] = flat ? 120 : static_cast<uint8_t>((x + y) / 6);
      p[3] = 255;
    }
  }
  return out;
}

void ExpectRoundTrip(const Bytes& plain, const FbxEncodeOptions& options, const char* what) {
  FbxEncodeStats stats;
  Bytes file = EncodeFbx(plain, "BMP", options, &stats);
  EXPECT_EQ(FbxUnpackedSize(file), plain.size()) << what;
  Bytes out(plain.size(), 0xA5);
  ASSERT_TRUE(FbxDecode(out, file)) << what << " size " << plain.size();
  EXPECT_TRUE(out == plain) << what << " size " << plain.size();
}

TEST(FbxRoundTrip, VariedDataAndOptions) {
  struct Data {
    const char* what;
    Bytes plain;
  };
  const Data data[] = {
      {"empty", {}},
      {"one byte", {0x42}},
      {"two bytes", {1, 2}},
      {"four equal", {7, 7, 7, 7}},
      {"five equal", {7, 7, 7, 7, 7}},
      {"random small", RandomBytes(777, 1)},
      {"random 300 KB", RandomBytes(300 * 1024, 2)},
      {"runs 300 KB", Runs(300 * 1024, 3)},
      {"text 200 KB", WordText(200 * 1024, 4)},
      {"picture 160x120", PictureLike(160, 120, 5)},
  };
  FbxEncodeOptions defaults;
  FbxEncodeOptions tinyBlocks;
  tinyBlocks.blockSize = 1;
  FbxEncodeOptions oneBlock;
  oneBlock.blockSize = 0;
  FbxEncodeOptions oddBlocks;
  oddBlocks.blockSize = 1000;
  oddBlocks.noOpEvery = 3;
  oddBlocks.markSkipBytes = 63;
  FbxEncodeOptions noMarksAtEnd;
  noMarksAtEnd.blockSize = 4096;
  noMarksAtEnd.endWithMarks = false;
  FbxEncodeOptions literalsOnly;
  literalsOnly.findCopies = false;
  FbxEncodeOptions singleLiterals;
  singleLiterals.maxLiteralRun = 1;
  singleLiterals.maxCopyLength = 35;
  singleLiterals.maxDistance = 1;
  singleLiterals.blockSize = 333;
  FbxEncodeOptions shortForms;
  shortForms.maxLiteralRun = 257;
  shortForms.maxCopyLength = 35;
  shortForms.noOpEvery = 1;
  const FbxEncodeOptions* const allOptions[] = {&defaults,     &tinyBlocks,   &oneBlock,       &oddBlocks,
                                                &noMarksAtEnd, &literalsOnly, &singleLiterals, &shortForms};
  for (const Data& d : data) {
    for (const FbxEncodeOptions* options : allOptions) {
      // One-byte blocks make a 300 KB stream of marks; keep those small.
      if (options == &tinyBlocks && d.plain.size() > 20000) continue;
      ExpectRoundTrip(d.plain, *options, d.what);
    }
  }
}

TEST(FbxRoundTrip, EncoderUsesEveryForm) {
  Bytes plain = Concat({RandomBytes(20000, 9), WordText(20000, 10), Runs(20000, 11), Text("ab")});
  FbxEncodeOptions options;
  options.blockSize = 5000;
  options.noOpEvery = 5;
  options.markSkipBytes = 2;
  FbxEncodeStats stats;
  Bytes file = EncodeFbx(plain, "DAT", options, &stats);
  EXPECT_GT(stats.literalBytes, 0u);
  EXPECT_GT(stats.shortRuns, 0u);
  EXPECT_GT(stats.longRuns, 0u);
  EXPECT_GT(stats.shortCopies, 0u);
  EXPECT_GT(stats.longCopies, 0u);
  EXPECT_GT(stats.noOps, 0u);
  EXPECT_EQ(stats.blocks, (plain.size() + 4999) / 5000);
  EXPECT_EQ(stats.blockMarks, 2 * stats.blocks);

  // Block by block, each block gives its 5000 bytes (the last the rest).
  Bytes out(plain.size());
  FbxDecoder decoder{std::span<const uint8_t>(file).subspan(kFbxHeaderSize), 0, out, 0};
  size_t blocks = 0;
  while (decoder.outputPos < out.size()) {
    int64_t written = FbxDecodeBlock(decoder);
    ASSERT_EQ(written, static_cast<int64_t>(std::min<size_t>(5000, plain.size() - 5000 * blocks)));
    ++blocks;
  }
  EXPECT_EQ(blocks, stats.blocks);
  EXPECT_EQ(decoder.inputPos, file.size() - kFbxHeaderSize);
  EXPECT_TRUE(out == plain);
}

TEST(FbxRoundTrip, CompressesRedundantData) {
  Bytes runs = Runs(100000, 12);
  EXPECT_LT(EncodeFbx(runs).size(), runs.size() / 20);
  Bytes picture = PictureLike(320, 240, 13);
  EXPECT_LT(EncodeFbx(picture).size(), picture.size() / 2);
}

}  // namespace
}  // namespace emaki
