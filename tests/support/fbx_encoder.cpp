/*
 * Turns plain bytes into an FBX file: the header, then commands whose two-bit codes are gathered
 * up to four to a control byte. EncodeFbx walks the input once and asks MatchFinder for an earlier
 * match at each position; it emits a copy, or leaves the byte in a pending literal stretch that is
 * flushed before the next copy or block end. FbxStreamWriter appends to the vector that already
 * holds the header and counts what it emits. Positions must be inserted in MatchFinder in order,
 * each after its own search.
 */
#include "support/fbx_encoder.h"

#include <algorithm>
#include <cstring>

namespace emaki {

namespace {

constexpr size_t kWindow = 2048;  // the farthest a copy can reach back
constexpr size_t kMinCopy = 4;
// The limits follow from the field widths: a short copy stores length - 4 in 5 bits (4 + 31 = 35),
// a long copy length - 36 in 11 bits (36 + 2047 = 2083), a short run size - 2 in 8 bits (2 + 255 =
// 257), a long run size - 258 in 14 bits (258 + 16383 = 16641).
constexpr size_t kMaxShortCopy = 35;
constexpr size_t kMaxLongCopy = 2083;
constexpr size_t kMaxShortRun = 257;
constexpr size_t kMaxLongRun = 16641;
constexpr int kChainDepth = 64;
constexpr int kHashBits = 14;  // plenty for a 2048-byte window, and cheap to set up per call
constexpr uint32_t kNone = UINT32_MAX;

class FbxStreamWriter {
 public:
  FbxStreamWriter(std::vector<uint8_t>& out, FbxEncodeStats& stats) : out_(out), stats_(stats) {}

  void LiteralByte(uint8_t b) {
    Code(0);
    out_.push_back(b);
    ++stats_.literalBytes;
  }

  // 2 to 16641 bytes.
  void LiteralRun(std::span<const uint8_t> bytes) {
    if (bytes.size() <= kMaxShortRun) {
      Code(1);
      out_.push_back(static_cast<uint8_t>(bytes.size() - 2));
      ++stats_.shortRuns;
    } else {
      size_t x = bytes.size() - 258;
      Code(3);
      out_.push_back(static_cast<uint8_t>(x >> 8));  // top bits 00: a long run
      out_.push_back(static_cast<uint8_t>(x));
      ++stats_.longRuns;
    }
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

  // Length 4 to 2083, distance 1 to 2048.
  void Copy(size_t distance, size_t length) {
    // Distance 100 and length 40 make a long copy: x is 4, so the first byte is 0x40, and v is 99
    // << 5 | 4 = 0x0C64, stored high byte first.
    unsigned v;
    if (length <= kMaxShortCopy) {
      Code(2);
      v = static_cast<unsigned>((distance - 1) << 5 | (length - 4));
      ++stats_.shortCopies;
    } else {
      size_t x = length - 36;
      Code(3);
      out_.push_back(static_cast<uint8_t>(0x40 | x >> 5));
      v = static_cast<unsigned>((distance - 1) << 5 | (x & 31));
      ++stats_.longCopies;
    }
    out_.push_back(static_cast<uint8_t>(v >> 8));
    out_.push_back(static_cast<uint8_t>(v));
  }

  void NoOperation() {
    Code(3);
    out_.push_back(static_cast<uint8_t>(0x80 | (stats_.noOps & 63)));  // the low bits mean nothing
    ++stats_.noOps;
  }

  // `skip` must be at most 63, as it shares its byte with the two mark bits; EncodeFbx clamps it.
  void BlockMark(uint8_t skip) {
    Code(3);
    out_.push_back(static_cast<uint8_t>(0xC0 | skip));
    out_.insert(out_.end(), skip, 0xEE);
    slot_ = 4;  // the rest of the control byte is dropped
    ++stats_.blockMarks;
  }

 private:
  // Must run before the command's own bytes are appended, because it may first open a new control
  // byte, which is then filled in as later commands arrive. The first command takes the lowest
  // bits: codes 0, 1, 2, 3 give 0xE4.
  void Code(unsigned code) {
    if (slot_ == 4) {
      control_ = out_.size();
      out_.push_back(0);
      slot_ = 0;
    }
    out_[control_] |= static_cast<uint8_t>(code << (2 * slot_));
    ++slot_;
  }

  std::vector<uint8_t>& out_;
  FbxEncodeStats& stats_;
  // An index and not a pointer, since `out_` may move its bytes as it grows.
  size_t control_ = 0;
  // Starting at 4, a full control byte, makes the first command open one.
  int slot_ = 4;
};

// Hash chains over the last kWindow positions.
class MatchFinder {
 public:
  explicit MatchFinder(std::span<const uint8_t> plain)
      : plain_(plain), head_(size_t{1} << kHashBits, kNone), prev_(kWindow, kNone) {}

  void Insert(size_t pos) {
    if (pos + kMinCopy > plain_.size()) return;
    uint32_t h = Hash(pos);
    // `prev_` is a ring: the slot links this position to the previous one with the same hash, and
    // is reused 2048 positions later.
    prev_[pos % kWindow] = head_[h];
    head_[h] = static_cast<uint32_t>(pos);
  }

  // The longest earlier match at `pos` of at most `limit` bytes within
  // `maxDistance`, searched before `pos` itself is inserted.
  void Find(size_t pos, size_t limit, size_t maxDistance, size_t& bestLength, size_t& bestDistance) const {
    bestLength = 0;
    bestDistance = 0;
    if (limit < kMinCopy || pos + kMinCopy > plain_.size()) return;
    uint32_t candidate = head_[Hash(pos)];
    for (int depth = 0; depth < kChainDepth && candidate != kNone; ++depth) {
      size_t distance = pos - candidate;
      // Chains run from newest to oldest, so every later candidate would be farther still.
      if (distance > maxDistance) break;
      // A match may run past `pos` into its own output: at distance 1, a stretch of equal bytes
      // matches for its whole length.
      size_t length = 0;
      const uint8_t* a = plain_.data() + pos;
      const uint8_t* b = plain_.data() + candidate;
      while (length < limit && a[length] == b[length]) ++length;
      // Strictly longer, so the nearest of equally long matches wins.
      if (length > bestLength) {
        bestLength = length;
        bestDistance = distance;
        if (length == limit) break;
      }
      // Older than the window: its ring slot may belong to a newer position.
      if (distance >= kWindow) break;
      candidate = prev_[candidate % kWindow];
    }
    // Different bytes can share a hash, which may leave a match too short for any copy command.
    if (bestLength < kMinCopy) bestLength = 0;
  }

 private:
  uint32_t Hash(size_t pos) const {
    uint32_t v;
    std::memcpy(&v, plain_.data() + pos, 4);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  std::span<const uint8_t> plain_;
  std::vector<uint32_t> head_;  // positions; the plain data of an FBX file is below 4 GB
  std::vector<uint32_t> prev_;
};

}  // namespace

std::vector<uint8_t> FbxHeader(uint32_t unpackedSize, std::string_view innerExtension) {
  std::vector<uint8_t> header = {'F', 'B', 'X', 1, ' ', ' ', ' ', 0, 0, 0, 0, 0};
  // Characters past the third are dropped; a shorter extension keeps the spaces already there.
  for (size_t i = 0; i < 3 && i < innerExtension.size(); ++i) header[4 + i] = static_cast<uint8_t>(innerExtension[i]);
  for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(unpackedSize >> (8 * i)));
  return header;
}

std::vector<uint8_t> FbxFile(uint32_t unpackedSize, std::span<const uint8_t> stream, std::string_view innerExtension) {
  std::vector<uint8_t> file = FbxHeader(unpackedSize, innerExtension);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

std::vector<uint8_t> EncodeFbx(std::span<const uint8_t> plain, std::string_view innerExtension,
                               const FbxEncodeOptions& options, FbxEncodeStats* stats) {
  FbxEncodeStats localStats;
  FbxEncodeStats& counts = stats ? *stats : localStats;
  // Clears the caller's counts, so nothing carries over from an earlier call.
  counts = {};
  std::vector<uint8_t> file = FbxHeader(static_cast<uint32_t>(plain.size()), innerExtension);
  FbxStreamWriter writer(file, counts);
  MatchFinder finder(plain);

  // Options out of range are pulled into it. A maxLiteralRun of 0 becomes 1, without which
  // flushLiterals would never advance.
  const size_t maxRun = std::clamp<size_t>(options.maxLiteralRun, 1, kMaxLongRun);
  const size_t maxCopy = std::clamp<size_t>(options.maxCopyLength, kMinCopy, kMaxLongCopy);
  const size_t maxDistance = std::clamp<size_t>(options.maxDistance, 1, kWindow);
  const uint8_t skip = static_cast<uint8_t>(std::min<int>(options.markSkipBytes, 63));
  int commands = 0;

  auto afterCommand = [&] {
    if (options.noOpEvery > 0 && ++commands % options.noOpEvery == 0) writer.NoOperation();
  };
  // With maxRun 257, 258 pending bytes become one run of 257 and a single literal byte.
  auto flushLiterals = [&](size_t from, size_t to) {
    while (from < to) {
      size_t take = std::min(to - from, maxRun);
      if (take == 1) {
        writer.LiteralByte(plain[from]);
      } else {
        writer.LiteralRun(plain.subspan(from, take));
      }
      from += take;
      afterCommand();
    }
  };
  auto endBlock = [&] {
    writer.BlockMark(skip);
    if (options.noOpEvery > 0) writer.NoOperation();
    writer.BlockMark(skip);
    ++counts.blocks;
  };

  const size_t size = plain.size();
  size_t pos = 0;
  size_t literalStart = 0;
  size_t blockStart = 0;
  while (pos < size) {
    size_t blockEnd = options.blockSize ? std::min(size, blockStart + options.blockSize) : size;
    size_t length = 0;
    size_t distance = 0;
    // Capping the length at the block's end makes `pos` land exactly on `blockEnd`, which the
    // equality test below relies on.
    if (options.findCopies) finder.Find(pos, std::min(maxCopy, blockEnd - pos), maxDistance, length, distance);
    if (length >= kMinCopy) {
      flushLiterals(literalStart, pos);
      writer.Copy(distance, length);
      afterCommand();
      // The copied positions go in too, so later matches can start inside this stretch.
      for (size_t i = 0; i < length; ++i) finder.Insert(pos + i);
      pos += length;
      literalStart = pos;
    } else {
      finder.Insert(pos);
      ++pos;
    }
    if (pos == blockEnd) {
      flushLiterals(literalStart, pos);
      literalStart = pos;
      if (pos < size || options.endWithMarks) endBlock();
      blockStart = pos;
    }
  }
  // Empty input never enters the loop, so its closing marks are written here.
  if (size == 0 && options.endWithMarks) endBlock();
  return file;
}

}  // namespace emaki
