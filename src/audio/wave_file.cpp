#include "audio/wave_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emaki {

namespace {

// Reads little-endian fields and never past the end; a failed read sticks.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Ok() const { return ok_; }
  size_t Position() const { return position_; }
  size_t Remaining() const { return bytes_.size() - position_; }

  bool Seek(size_t position) {
    if (position > bytes_.size()) return ok_ = false;
    position_ = position;
    return ok_;
  }
  bool Skip(size_t count) {
    if (count > Remaining()) return ok_ = false;
    position_ += count;
    return ok_;
  }
  bool Matches(const char (&tag)[5]) {
    if (Remaining() < 4) return ok_ = false;
    bool same = std::memcmp(bytes_.data() + position_, tag, 4) == 0;
    position_ += 4;
    return same;
  }
  uint16_t U16() {
    if (Remaining() < 2) return Fail();
    uint16_t v = static_cast<uint16_t>(bytes_[position_] | (bytes_[position_ + 1] << 8));
    position_ += 2;
    return v;
  }
  uint32_t U32() {
    if (Remaining() < 4) return Fail();
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[position_ + static_cast<size_t>(i)];
    position_ += 4;
    return v;
  }
  void Copy(uint8_t* out, size_t count) {
    if (count > Remaining()) {
      Fail();
      return;
    }
    std::memcpy(out, bytes_.data() + position_, count);
    position_ += count;
  }

 private:
  uint16_t Fail() {
    ok_ = false;
    return 0;
  }

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

struct Chunk {
  char id[4];
  size_t body;
  uint32_t length;
  size_t present;  // bytes of the body in the file: less than length when it passes the end
};

bool Printable(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

// How well a chunk head at `at` reads: an id of printable bytes counts
// most, then a body that lies inside the file.
int HeadScore(std::span<const uint8_t> file, size_t at) {
  if (at > file.size() || file.size() - at < 8) return 0;
  int score = 0;
  if (std::all_of(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + 4), Printable))
    score += 2;
  const uint32_t length = uint32_t{file[at + 4]} | uint32_t{file[at + 5]} << 8 | uint32_t{file[at + 6]} << 16 |
                          uint32_t{file[at + 7]} << 24;
  if (length <= file.size() - at - 8) score += 1;
  return score;
}

// RIFF puts a pad byte after an odd body. Some writers leave it out (the
// old reader expected no pad), and the next chunk then starts at once. A
// byte that cannot begin a chunk id is a pad byte; a printable one (a pad
// may be any byte) is taken as the next chunk only where that reads as a
// chunk better than what follows the byte does.
void SkipPadByte(ByteCursor& c, std::span<const uint8_t> file) {
  if (c.Remaining() == 0) return;
  const size_t at = c.Position();
  if (!Printable(file[at]) || HeadScore(file, at + 1) >= HeadScore(file, at)) c.Skip(1);
}

// The chunk head at the cursor; the cursor moves past its body and pad
// byte, or to the end of the file when the body passes it.
std::optional<Chunk> NextChunk(ByteCursor& c, std::span<const uint8_t> file) {
  if (c.Remaining() < 8) return std::nullopt;
  Chunk chunk{};
  c.Copy(reinterpret_cast<uint8_t*>(chunk.id), 4);
  chunk.length = c.U32();
  chunk.body = c.Position();
  chunk.present = std::min<size_t>(chunk.length, c.Remaining());
  c.Skip(chunk.present);
  if (chunk.present == chunk.length && chunk.length % 2 == 1) SkipPadByte(c, file);
  return chunk;
}

std::string IdText(const Chunk& chunk) {
  std::string id(chunk.id, 4);
  for (char& ch : id) {
    if (ch < 0x20 || ch > 0x7E) ch = '?';
  }
  return id;
}

bool IsId(const Chunk& chunk, const char (&tag)[5]) { return std::memcmp(chunk.id, tag, 4) == 0; }

WaveFormat ReadFormat(std::span<const uint8_t> body) {
  ByteCursor c(body);
  WaveFormat f{};
  f.formatTag = c.U16();
  f.channels = c.U16();
  f.samplesPerSecond = c.U32();
  f.averageBytesPerSecond = c.U32();
  f.blockAlign = c.U16();
  f.bitsPerSample = c.U16();
  if (c.Remaining() < 2) return f;  // a 16-byte PCM body has no extension size
  f.extensionSize = c.U16();
  size_t keep = std::min<size_t>({f.extensionSize, kMaxWaveExtension, c.Remaining()});
  c.Copy(f.extension, keep);
  return f;
}

}  // namespace

std::optional<WaveFileInfo> ParseWaveFile(std::span<const uint8_t> file, std::string* why) {
  std::string ignored;
  std::string& cause = why ? *why : ignored;
  ByteCursor c(file);
  if (!c.Matches("RIFF")) {
    cause = "not a RIFF WAVE file";
    return std::nullopt;
  }
  c.U32();
  if (!c.Matches("WAVE") || !c.Ok()) {
    cause = "not a RIFF WAVE file";
    return std::nullopt;
  }
  std::optional<Chunk> fmt;
  while (!fmt) {
    std::optional<Chunk> chunk = NextChunk(c, file);
    if (!chunk) {
      cause = "it has no \"fmt \" chunk";
      return std::nullopt;
    }
    if (chunk->present < chunk->length) {
      cause = "its \"" + IdText(*chunk) + "\" chunk passes the end of the file";
      return std::nullopt;
    }
    if (IsId(*chunk, "fmt ")) fmt = chunk;
  }
  if (fmt->length < 16) {
    cause = "its \"fmt \" chunk is " + std::to_string(fmt->length) + " bytes, shorter than 16";
    return std::nullopt;
  }
  while (true) {
    std::optional<Chunk> chunk = NextChunk(c, file);
    if (!chunk) {
      cause = "it has no \"data\" chunk after its \"fmt \" chunk";
      return std::nullopt;
    }
    if (IsId(*chunk, "data")) {
      if (chunk->present < chunk->length) {
        cause = "its data chunk passes the end of the file (" + std::to_string(chunk->length) + " bytes said, " +
                std::to_string(chunk->present) + " there)";
        return std::nullopt;
      }
      WaveFileInfo info{};
      info.format = ReadFormat(file.subspan(fmt->body, fmt->length));
      info.dataOffset = static_cast<uint32_t>(chunk->body);
      info.dataSize = chunk->length;
      return info;
    }
    if (chunk->present < chunk->length) {
      cause = "its \"" + IdText(*chunk) + "\" chunk passes the end of the file before a data chunk";
      return std::nullopt;
    }
  }
}

namespace {

constexpr uint16_t kWaveFormatFloat = 3;
// Bytes 6 and 7 of an extensible block: the first word of its sub-format GUID.
constexpr size_t kSubFormatTag = 6;

// The tag of the samples: the block's own, or an extensible block's sub-format.
uint16_t SampleTag(const WaveFormat& f) {
  if (f.formatTag != kWaveFormatExtensible) return f.formatTag;
  if (f.extensionSize < kSubFormatTag + 2) return 0;
  return static_cast<uint16_t>(f.extension[kSubFormatTag] | (f.extension[kSubFormatTag + 1] << 8));
}

}  // namespace

std::string DescribeWaveFormat(const WaveFormat& f) {
  const uint16_t tag = SampleTag(f);
  std::string text = f.formatTag == kWaveFormatExtensible ? "extensible" : "";
  if (tag == kWaveFormatPcm || tag == kWaveFormatFloat) {
    text += text.empty() ? "" : " ";
    text += tag == kWaveFormatPcm ? "PCM" : "IEEE float";
  } else if (f.formatTag != kWaveFormatExtensible) {
    char code[16];
    std::snprintf(code, sizeof code, "format 0x%X", f.formatTag);
    text = code;
  }
  return text + ", " + std::to_string(f.bitsPerSample) + " bits, " + std::to_string(f.channels) +
         (f.channels == 1 ? " channel, " : " channels, ") + std::to_string(f.samplesPerSecond) + " Hz";
}

WaveFormat MakePcmWaveFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample) {
  WaveFormat f{};
  f.formatTag = kWaveFormatPcm;
  f.channels = channels;
  f.samplesPerSecond = samplesPerSecond;
  f.bitsPerSample = bitsPerSample;
  f.blockAlign = static_cast<uint16_t>((bitsPerSample * channels + 7) / 8);
  f.averageBytesPerSecond = f.blockAlign * samplesPerSecond;
  if (channels <= 2) return f;
  // WAVEFORMATEXTENSIBLE: valid bits, channel mask, then the PCM sub-format GUID.
  static constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  uint32_t mask = channels == 4 ? 0x33 : channels == 6 ? 0x3F : channels == 8 ? 0xFF : 0;
  f.formatTag = kWaveFormatExtensible;
  f.extensionSize = kMaxWaveExtension;
  f.extension[0] = static_cast<uint8_t>(bitsPerSample);
  f.extension[1] = static_cast<uint8_t>(bitsPerSample >> 8);
  for (int i = 0; i < 4; ++i) f.extension[2 + i] = static_cast<uint8_t>(mask >> (8 * i));
  std::memcpy(f.extension + 6, kPcmSubFormat, sizeof kPcmSubFormat);
  return f;
}

}  // namespace emaki
