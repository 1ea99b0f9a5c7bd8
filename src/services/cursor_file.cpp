/*
 * Turns cursor and icon files, still or animated, into 32-bit pixels with alpha, top row first. A
 * still file goes through DecodeDirectory, which tries its entries until DecodeBitmap accepts one.
 * An animated file is walked chunk by chunk, and each frame in it is itself such a directory.
 * Sizes and offsets from the file are checked against the bytes at hand before pixels are read,
 * and a file that fails yields no value rather than a partial image.
 */
#include "services/cursor_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace emaki {
namespace {

constexpr int kMaxSide = 256;
constexpr size_t kDirectoryHeader = 6;
constexpr size_t kDirectoryEntry = 16;
constexpr size_t kMinInfoHeader = 40;
constexpr size_t kChunkHeader = 8;

using Bytes = std::span<const uint8_t>;

// The position is compared first because the subtraction would wrap for one past the end. On
// failure the output is left alone, so callers' initial values act as defaults.
bool U16(Bytes b, size_t at, uint32_t* out) {
  if (at > b.size() || b.size() - at < 2) return false;
  *out = uint32_t{b[at]} | uint32_t{b[at + 1]} << 8;
  return true;
}

bool U32(Bytes b, size_t at, uint32_t* out) {
  if (at > b.size() || b.size() - at < 4) return false;
  *out = uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
  return true;
}

bool Tag(Bytes b, size_t at, const char* tag) {
  return at <= b.size() && b.size() - at >= 4 && std::memcmp(b.data() + at, tag, 4) == 0;
}

// Has no bounds check of its own: callers must have shown that three bytes are there. Blue comes
// first in the file, so the result reads 0xRRGGBB.
uint32_t Colour(Bytes b, size_t at) { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16; }

// One bitmap of the directory: the info header, the palette, the colour
// rows and the AND mask, rows bottom-up, each padded to four bytes.
std::optional<CursorFileImage> DecodeBitmap(Bytes dib, uint32_t hotX, uint32_t hotY) {
  uint32_t headerSize = 0, width = 0, doubledHeight = 0, bits = 0, compression = 0, coloursUsed = 0;
  // This check covers every fixed offset read below, the last ending at byte 36, which is why
  // those results are not tested.
  if (!U32(dib, 0, &headerSize) || headerSize < kMinInfoHeader || headerSize > dib.size()) return std::nullopt;
  U32(dib, 4, &width);
  U32(dib, 8, &doubledHeight);
  U16(dib, 14, &bits);
  U32(dib, 16, &compression);
  U32(dib, 32, &coloursUsed);
  // The height counts the colour rows and the mask rows; negative (top-down)
  // is not a cursor's.
  const uint32_t height = doubledHeight / 2;
  // A negative height is caught by the range test: -64 read as unsigned and halved is 0x7FFFFFE0,
  // far above 256. The limits also keep the size sums below small.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  // A count of 0 means the full table, such as 16 colours for 4 bits. A larger count than the
  // depth can address is refused, since it would shift the pixel data.
  const uint64_t paletteSize = bits <= 8 ? (coloursUsed == 0 ? 1u << bits : coloursUsed) : 0;
  if (paletteSize > (1u << std::min<uint32_t>(bits, 8))) return std::nullopt;
  const uint64_t paletteAt = headerSize;
  const uint64_t colourAt = paletteAt + paletteSize * 4;
  // Rounds the row up to whole 32-bit units: 33 pixels of 24 bits are 792 bits, so 25 units or 100
  // bytes, one more than the pixels need.
  const uint64_t colourStride = (uint64_t{width} * bits + 31) / 32 * 4;
  const uint64_t maskAt = colourAt + colourStride * height;
  const uint64_t maskStride = (uint64_t{width} + 31) / 32 * 4;
  const uint64_t end = maskAt + maskStride * height;
  // The colour rows must be complete at every depth; only the mask may be missing, and only for 32
  // bits.
  if (maskAt > dib.size()) return std::nullopt;
  // A 32-bit bitmap carries its own alpha; the others need the mask.
  const bool hasMask = end <= dib.size();
  if (!hasMask && bits != 32) return std::nullopt;

  CursorFileImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  // A hot spot outside the picture is moved to its nearest edge.
  image.hotX = static_cast<int>(std::min(hotX, width - 1));
  image.hotY = static_cast<int>(std::min(hotY, height - 1));
  image.pixels.resize(size_t{width} * height);
  bool anyAlpha = false;
  for (uint32_t row = 0; row < height; ++row) {
    const size_t line = static_cast<size_t>(colourAt + colourStride * row);
    // The first row in the file is the bottom one, so it goes to the last line of the output.
    uint32_t* out = &image.pixels[size_t{height - 1 - row} * width];
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t pixel = 0;
      if (bits == 32) {
        pixel = Colour(dib, line + x * 4) | uint32_t{dib[line + x * 4 + 3]} << 24;
        anyAlpha = anyAlpha || (pixel >> 24) != 0;
      } else if (bits == 24) {
        pixel = Colour(dib, line + x * 3);
      } else {
        const uint32_t bitAt = x * bits;
        // Leftmost pixels sit in the high bits. At 4 bits, x = 3 starts at bit 12: byte 1, shift 8
        // - 4 - 4 = 0, so the low half of that byte.
        const uint32_t index = (dib[line + bitAt / 8] >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
        // An index beyond a shortened palette leaves the pixel black instead of reading colour
        // rows as palette.
        if (index < paletteSize) pixel = Colour(dib, static_cast<size_t>(paletteAt + index * 4));
      }
      out[x] = pixel;
    }
  }
  // A 32-bit picture whose alpha is 0 throughout would be invisible, so it is treated like the
  // other depths: the mask decides, or without a mask every pixel becomes opaque.
  if (anyAlpha) return image;
  for (uint32_t row = 0; row < height; ++row) {
    const size_t line = static_cast<size_t>(maskAt + maskStride * row);
    uint32_t* out = &image.pixels[size_t{height - 1 - row} * width];
    for (uint32_t x = 0; x < width; ++x) {
      // A set mask bit is see-through (or inverted: not drawable, so see-through too).
      const bool clear = hasMask && ((dib[line + x / 8] >> (7 - x % 8)) & 1) != 0;
      // See-through pixels lose their colour too, and the others get full alpha, replacing the 0
      // left by the loop above.
      out[x] = clear ? 0 : out[x] | 0xFF000000u;
    }
  }
  return image;
}

// The first image of the directory that can be read.
std::optional<CursorFileImage> DecodeDirectory(Bytes file) {
  uint32_t reserved = 1, type = 0, count = 0;
  if (!U16(file, 0, &reserved) || !U16(file, 2, &type) || !U16(file, 4, &count)) return std::nullopt;
  // Type 1 is an icon and type 2 a cursor; animated files may carry either as frames.
  if (reserved != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
  // With the whole directory known to be present, the entry reads in the loop cannot fail.
  if (kDirectoryHeader + kDirectoryEntry * count > file.size()) return std::nullopt;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry = kDirectoryHeader + kDirectoryEntry * i;
    uint32_t hotX = 0, hotY = 0, size = 0, offset = 0;
    // In an icon these two fields hold other data, so its hot spot stays at 0, 0.
    if (type == 2) {
      U16(file, entry + 4, &hotX);
      U16(file, entry + 6, &hotY);
    }
    U32(file, entry + 8, &size);
    U32(file, entry + 12, &offset);
    // Subtracting instead of adding offset and size avoids overflow. A bad entry is skipped, and a
    // later one may still be used.
    if (offset > file.size() || size > file.size() - offset) continue;
    if (auto image = DecodeBitmap(file.subspan(offset, size), hotX, hotY)) return image;
  }
  return std::nullopt;
}

// Calls `visit` with each chunk's tag position and body until it says stop.
template <typename Visit>
void WalkChunks(Bytes list, Visit visit) {
  size_t at = 0;
  while (list.size() - at >= kChunkHeader) {
    uint32_t size = 0;
    U32(list, at + 4, &size);
    // A chunk running past the end stops the walk quietly; those visited before it still count.
    if (size > list.size() - at - kChunkHeader) return;
    if (!visit(at, list.subspan(at + kChunkHeader, size))) return;
    // Chunks start at even positions: a body of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += kChunkHeader + size + (size & 1);
    // The last chunk's padding byte may be absent, which puts the position one past the end; going
    // on would make the loop's subtraction wrap.
    if (at > list.size()) return;
  }
}

// More frames or steps than a cursor ever has are not read.
constexpr uint32_t kMaxAnimationFrames = 256;
constexpr uint32_t kMaxAnimationSteps = 1024;
constexpr size_t kAnimationHeader = 36;
constexpr uint32_t kAnimationHasSequence = 0x2;

// A chunk of `count` little-endian words, or nothing when it is short.
bool Words(Bytes chunk, uint32_t count, std::vector<int>* out) {
  // Extra bytes are ignored. Dividing the size avoids the overflow that multiplying the count
  // could bring.
  if (chunk.size() / 4 < count) return false;
  out->resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t v = 0;
    U32(chunk, size_t{i} * 4, &v);
    (*out)[i] = static_cast<int>(std::min<uint32_t>(v, INT32_MAX));
  }
  return true;
}

std::optional<CursorFileAnimation> DecodeAnimated(Bytes file) {
  uint32_t riffSize = 0;
  U32(file, 4, &riffSize);
  // The RIFF size counts from byte 8 and so includes the four-byte form tag, while the body starts
  // after it at 12. The caller must have checked for at least 12 bytes, as IsAnimatedCursor does.
  const Bytes body = file.subspan(12, std::min<size_t>(riffSize >= 4 ? riffSize - 4 : 0, file.size() - 12));
  Bytes header, rates, sequence;
  bool hasRates = false, hasSequence = false;
  CursorFileAnimation animation;
  // Returning false from the inner walk stops only that walk, so the failure is carried out in
  // this flag.
  bool framesRead = true;
  WalkChunks(body, [&](size_t tag, Bytes chunk) {
    if (Tag(body, tag, "anih")) header = chunk;
    if (Tag(body, tag, "rate")) {
      rates = chunk;
      hasRates = true;
    }
    if (Tag(body, tag, "seq ")) {
      sequence = chunk;
      hasSequence = true;
    }
    if (Tag(body, tag, "LIST") && Tag(chunk, 0, "fram")) {
      const Bytes frames = chunk.subspan(4);
      WalkChunks(frames, [&](size_t frameTag, Bytes frame) {
        if (!Tag(frames, frameTag, "icon")) return true;
        std::optional<CursorFileImage> image = DecodeDirectory(frame);
        // One bad frame rejects the whole animation: the steps refer to frames by number, and
        // leaving one out would shift all after it.
        if (!image || animation.frames.size() >= kMaxAnimationFrames) {
          framesRead = false;
          return false;
        }
        animation.frames.push_back(std::move(*image));
        return true;
      });
    }
    return true;
  });
  if (!framesRead || animation.frames.empty()) return std::nullopt;
  // Stands when the header is missing or short: one step for each frame, with a rate of 0.
  uint32_t steps = static_cast<uint32_t>(animation.frames.size());
  uint32_t rate = 0, flags = 0;
  if (header.size() >= kAnimationHeader) {
    U32(header, 8, &steps);
    U32(header, 28, &rate);
    U32(header, 32, &flags);
  }
  if (steps == 0 || steps > kMaxAnimationSteps) return std::nullopt;
  // The chunk counts only if the header's flag announces it. Three frames with the sequence 0, 1,
  // 2, 1 then make four steps.
  if (hasSequence && (flags & kAnimationHasSequence)) {
    if (!Words(sequence, steps, &animation.stepFrames)) return std::nullopt;
  } else {
    // Without a sequence the steps are the frames in order.
    steps = std::min<uint32_t>(steps, static_cast<uint32_t>(animation.frames.size()));
    for (uint32_t i = 0; i < steps; ++i) animation.stepFrames.push_back(static_cast<int>(i));
  }
  // Checked here so that users of the result can index the frames directly.
  for (int frame : animation.stepFrames)
    if (frame < 0 || static_cast<size_t>(frame) >= animation.frames.size()) return std::nullopt;
  // Without one rate for every step, the header's single rate is used for all of them.
  if (!hasRates || !Words(rates, steps, &animation.stepJiffies)) {
    animation.stepJiffies.assign(steps, static_cast<int>(std::min<uint32_t>(rate, INT32_MAX)));
  }
  return animation;
}

bool IsAnimatedCursor(Bytes bytes) { return bytes.size() >= 12 && Tag(bytes, 0, "RIFF") && Tag(bytes, 8, "ACON"); }

}  // namespace

std::optional<CursorFileImage> DecodeCursorFile(std::span<const uint8_t> bytes) {
  if (!IsAnimatedCursor(bytes)) return DecodeDirectory(bytes);
  std::optional<CursorFileAnimation> animation = DecodeAnimated(bytes);
  if (!animation) return std::nullopt;
  // The still picture is the frame of the first step, which need not be the first frame stored.
  // There is at least one step, since zero steps and zero frames were both refused.
  return std::move(animation->frames[static_cast<size_t>(animation->stepFrames[0])]);
}

std::optional<CursorFileAnimation> DecodeAnimatedCursorFile(std::span<const uint8_t> bytes) {
  // A still file gives no value here, which tells the caller to use DecodeCursorFile instead.
  if (!IsAnimatedCursor(bytes)) return std::nullopt;
  return DecodeAnimated(bytes);
}

}  // namespace emaki
