#include "files/fbx_decoder.h"

#include <algorithm>
#include <cstring>

namespace emaki {

namespace {

// Command codes, two bits each, taken from the control byte lowest pair first.
constexpr unsigned kLiteralByte = 0;
constexpr unsigned kShortRun = 1;
constexpr unsigned kShortCopy = 2;
constexpr unsigned kExtended = 3;  // the next byte's top two bits say which

// The top two bits of the byte after an extended code.
constexpr unsigned kLongRun = 0;
constexpr unsigned kLongCopy = 1;
constexpr unsigned kNoOperation = 2;
constexpr unsigned kBlockMark = 3;

constexpr size_t kShortRunBase = 2;   // 2 to 257 bytes
constexpr size_t kLongRunBase = 258;  // 258 to 16641 bytes
constexpr size_t kShortCopyBase = 4;  // 4 to 35 bytes
constexpr size_t kLongCopyBase = 36;  // 36 to 2083 bytes
constexpr int kMarksEndingBlock = 2;

// Copies `length` bytes from `distance` back as if one byte at a time
// forward, so a distance shorter than the length repeats the last
// `distance` bytes. The caller has checked both ends.
inline void CopyBack(uint8_t* out, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (distance >= length) {
    std::memcpy(out, from, length);
  } else if (distance == 1) {
    std::memset(out, *from, length);
  } else {
    // The bytes from `from` repeat with period `distance`, so after `done`
    // bytes the source [from, from + done + distance) is already final and
    // does not overlap the destination [out + done, ...): each step doubles.
    size_t done = 0;
    while (done < length) {
      size_t step = done + distance;
      if (step > length - done) step = length - done;
      std::memcpy(out + done, from, step);
      done += step;
    }
  }
}

// Most commands of a picture are short copies and short runs. With room to
// spare at the end of both buffers they move whole 16-byte chunks: the bytes
// past `length` are either input that is read anyway or output that later
// commands overwrite (or that lies past the last command of a damaged
// stream, which fails anyway).
constexpr size_t kChunk = 16;
constexpr size_t kShortSlack = 48;  // 35, the longest short copy, rounded up to chunks

inline void CopyBackShort(uint8_t* out, uint8_t* outEnd, size_t distance, size_t length) {
  const uint8_t* from = out - distance;
  if (distance >= kChunk && static_cast<size_t>(outEnd - out) >= kShortSlack) {
    // Each chunk's source ends at or before its destination starts.
    for (size_t i = 0; i < length; i += kChunk) std::memcpy(out + i, from + i, kChunk);
  } else if (static_cast<size_t>(outEnd - out) >= kShortSlack) {
    // The first 8 bytes one at a time; after them the output repeats with a
    // period of some multiple of `distance` of at least 8 (8 to 14), so
    // 8-byte chunks from one such period back never overlap themselves.
    size_t period = distance;
    if (distance < 8) {
      for (size_t i = 0; i < 8; ++i) out[i] = from[i];
      period = distance * ((8 + distance - 1) / distance);
    } else {
      std::memcpy(out, from, 8);
    }
    for (size_t i = 8; i < length; i += 8) std::memcpy(out + i, out + i - period, 8);
  } else {
    CopyBack(out, distance, length);
  }
}

inline void CopyRun(uint8_t* out, const uint8_t* in, size_t length, size_t inLeft, size_t outLeft) {
  if (length <= 2 * kChunk && inLeft >= 2 * kChunk && outLeft >= 2 * kChunk) {
    std::memcpy(out, in, kChunk);
    std::memcpy(out + kChunk, in + kChunk, kChunk);
  } else {
    std::memcpy(out, in, length);
  }
}

}  // namespace

uint32_t FbxUnpackedSize(std::span<const uint8_t> data) {
  if (data.size() < kFbxHeaderSize || std::memcmp(data.data(), "FBX", 3) != 0 || data[3] != 1) return 0;
  return static_cast<uint32_t>(data[12]) | static_cast<uint32_t>(data[13]) << 8 |
         static_cast<uint32_t>(data[14]) << 16 | static_cast<uint32_t>(data[15]) << 24;
}

int64_t FbxDecodeBlock(FbxDecoder& decoder) {
  if (decoder.inputPos > decoder.input.size() || decoder.outputPos > decoder.output.size()) return -1;
  const uint8_t* const inBegin = decoder.input.data();
  const uint8_t* const inEnd = inBegin + decoder.input.size();
  uint8_t* const outBegin = decoder.output.data();
  uint8_t* const outEnd = outBegin + decoder.output.size();
  const uint8_t* in = inBegin + decoder.inputPos;
  uint8_t* out = outBegin + decoder.outputPos;
  uint8_t* const blockStart = out;
  int marks = 0;  // block marks since the last command that produced output

  // All lengths below are at most 16641 and all pointer differences are
  // non-negative, so the comparisons are on sizes that cannot wrap.
  auto inLeft = [&] { return static_cast<size_t>(inEnd - in); };
  auto outLeft = [&] { return static_cast<size_t>(outEnd - out); };
  auto outDone = [&] { return static_cast<size_t>(out - outBegin); };

  for (;;) {
    if (in == inEnd) break;
    unsigned control = *in++;
    for (int slot = 0; slot < 4; ++slot, control >>= 2) {
      // Every command reads at least one byte.
      if (in == inEnd) goto inputUsedUp;
      switch (control & 3) {
        case kLiteralByte:
          if (out == outEnd) return -1;
          *out++ = *in++;
          marks = 0;
          break;
        case kShortRun: {
          size_t length = *in++ + kShortRunBase;
          if (inLeft() < length || outLeft() < length) return -1;
          CopyRun(out, in, length, inLeft(), outLeft());
          in += length;
          out += length;
          marks = 0;
          break;
        }
        case kShortCopy: {
          if (inLeft() < 2) return -1;
          unsigned v = static_cast<unsigned>(in[0]) << 8 | in[1];
          in += 2;
          size_t length = (v & 31) + kShortCopyBase;
          size_t distance = (v >> 5) + 1;
          if (outDone() < distance || outLeft() < length) return -1;
          CopyBackShort(out, outEnd, distance, length);
          out += length;
          marks = 0;
          break;
        }
        case kExtended: {
          unsigned c = *in++;
          switch (c >> 6) {
            case kLongRun: {
              if (in == inEnd) return -1;
              size_t length = ((c & 63) << 8 | *in++) + kLongRunBase;
              if (inLeft() < length || outLeft() < length) return -1;
              std::memcpy(out, in, length);
              in += length;
              out += length;
              marks = 0;
              break;
            }
            case kLongCopy: {
              if (inLeft() < 2) return -1;
              unsigned v = static_cast<unsigned>(in[0]) << 8 | in[1];
              in += 2;
              size_t length = ((c & 63) << 5 | (v & 31)) + kLongCopyBase;
              size_t distance = (v >> 5) + 1;
              if (outDone() < distance || outLeft() < length) return -1;
              CopyBack(out, distance, length);
              out += length;
              marks = 0;
              break;
            }
            case kNoOperation: break;
            case kBlockMark: {
              size_t skip = c & 63;
              if (inLeft() < skip) return -1;
              in += skip;
              if (++marks == kMarksEndingBlock) goto blockEnd;
              goto nextControl;  // the rest of this control byte is dropped
            }
          }
          break;
        }
      }
    }
  nextControl:;
  }
inputUsedUp:
  if (out != outEnd) return -1;
blockEnd:
  decoder.inputPos = static_cast<size_t>(in - inBegin);
  decoder.outputPos = outDone();
  return out - blockStart;
}

bool FbxDecode(std::span<uint8_t> destination, std::span<const uint8_t> data) {
  if (data.size() < kFbxHeaderSize) return false;
  uint32_t unpackedSize = FbxUnpackedSize(data);
  if (unpackedSize == 0) return std::memcmp(data.data(), "FBX\1", 4) == 0;
  if (destination.size() < unpackedSize) return false;
  FbxDecoder decoder{data.subspan(kFbxHeaderSize), 0, destination.first(unpackedSize), 0};
  while (decoder.outputPos < unpackedSize) {
    if (FbxDecodeBlock(decoder) < 0) return false;
  }
  return true;
}

uint64_t FbxMostOutput(size_t streamBytes) {
  // A control byte and four long copies of three bytes each: 13 bytes give
  // at most 4 x 2083.
  constexpr uint64_t kGroupBytes = 13;
  constexpr uint64_t kGroupOutput = 4 * (kLongCopyBase + 2047);
  return (streamBytes / kGroupBytes + 1) * kGroupOutput;
}

std::optional<std::vector<uint8_t>> FbxUnpack(std::span<const uint8_t> data, uint32_t maxUnpacked, std::string* why) {
  if (data.size() < kFbxHeaderSize || std::memcmp(data.data(), "FBX\1", 4) != 0) {
    *why = "not FBX data (it does not begin with \"FBX\" and version 1)";
    return std::nullopt;
  }
  const uint32_t unpackedSize = FbxUnpackedSize(data);
  const std::span<const uint8_t> stream = data.subspan(kFbxHeaderSize);
  if (unpackedSize > maxUnpacked) {
    *why = "its FBX data unpacks to " + std::to_string(unpackedSize) + " bytes, more than the " +
           std::to_string(maxUnpacked) + " a file may have";
    return std::nullopt;
  }
  const std::string damaged = "its FBX data is damaged";
  if (unpackedSize > FbxMostOutput(stream.size())) {
    *why = damaged + " (" + std::to_string(unpackedSize) + " bytes unpacked said, more than its " +
           std::to_string(stream.size()) + " bytes of stream can make)";
    return std::nullopt;
  }
  // Starts small and doubles; a block that runs out of room is decoded
  // again into the larger block (its positions stay on failure).
  constexpr size_t kFirstRoom = 64 * 1024;
  std::vector<uint8_t> out(std::min<size_t>(unpackedSize, kFirstRoom));
  FbxDecoder decoder{stream, 0, out, 0};
  while (decoder.outputPos < unpackedSize) {
    decoder.output = out;
    if (FbxDecodeBlock(decoder) >= 0) {
      // A stream that ends here ends short of the unpacked size: with the
      // whole block the same block would have failed.
      if (decoder.inputPos == stream.size() && decoder.outputPos < unpackedSize) {
        *why = damaged + " (it ends short of its " + std::to_string(unpackedSize) + " bytes)";
        return std::nullopt;
      }
      continue;
    }
    if (out.size() == unpackedSize) {
      *why = damaged;
      return std::nullopt;
    }
    out.resize(std::min<size_t>(unpackedSize, out.size() * 2));
  }
  return out;
}

std::optional<std::vector<uint8_t>> FbxUnpack(std::span<const uint8_t> data, uint32_t maxUnpacked) {
  std::string ignored;
  return FbxUnpack(data, maxUnpacked, &ignored);
}

}  // namespace emaki
