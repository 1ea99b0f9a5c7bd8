// Cursor files written byte by byte as the tests want them: icon
// directories of bitmaps with their AND masks, and animated cursors whose
// frames are such files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emaki::test {

using Bytes = std::vector<uint8_t>;

struct CurBitmap {
  int width = 1;
  int height = 1;
  int bits = 32;
  int hotX = 0;
  int hotY = 0;
  std::vector<uint32_t> palette;  // B, G, R, 0 as one little-endian word
  std::vector<uint32_t> pixels;   // top row first: B, G, R, A words, or palette indices
  std::vector<uint8_t> clear;     // top row first: 1 sets the AND bit; empty: none set
};

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The info header, palette, colour rows and mask rows, bottom row first.
inline Bytes WriteBitmap(const CurBitmap& c) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(c.width));
  Put32(b, static_cast<uint32_t>(c.height * 2));
  Put16(b, 1);
  Put16(b, static_cast<uint32_t>(c.bits));
  for (int i = 0; i < 3; ++i) Put32(b, 0);  // compression, image size, x resolution
  Put32(b, 0);                              // y resolution
  Put32(b, static_cast<uint32_t>(c.palette.size()));
  Put32(b, 0);
  for (uint32_t entry : c.palette) Put32(b, entry);
  for (int y = c.height - 1; y >= 0; --y) {
    Bytes row((static_cast<size_t>(c.width) * c.bits + 31) / 32 * 4, 0);
    for (int x = 0; x < c.width; ++x) {
      const uint32_t v = c.pixels[static_cast<size_t>(y * c.width + x)];
      if (c.bits >= 24) {
        for (int k = 0; k < c.bits / 8; ++k)
          row[static_cast<size_t>(x * c.bits / 8 + k)] = static_cast<uint8_t>(v >> 8 * k);
      } else {
        const int bitAt = x * c.bits;
        row[static_cast<size_t>(bitAt / 8)] |= static_cast<uint8_t>(v << (8 - c.bits - bitAt % 8));
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  for (int y = c.height - 1; y >= 0; --y) {
    Bytes row((static_cast<size_t>(c.width) + 31) / 32 * 4, 0);
    for (int x = 0; x < c.width; ++x) {
      if (!c.clear.empty() && c.clear[static_cast<size_t>(y * c.width + x)])
        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// Type 2 is a cursor (hot spots in the entries), type 1 an icon.
inline Bytes WriteCur(const std::vector<CurBitmap>& images, int type = 2) {
  Bytes b;
  Put16(b, 0);
  Put16(b, static_cast<uint32_t>(type));
  Put16(b, static_cast<uint32_t>(images.size()));
  std::vector<Bytes> bitmaps;
  for (const CurBitmap& c : images) bitmaps.push_back(WriteBitmap(c));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const CurBitmap& c = images[i];
    b.push_back(static_cast<uint8_t>(c.width & 0xFF));
    b.push_back(static_cast<uint8_t>(c.height & 0xFF));
    b.push_back(0);
    b.push_back(0);
    Put16(b, static_cast<uint32_t>(c.hotX));
    Put16(b, static_cast<uint32_t>(c.hotY));
    Put32(b, static_cast<uint32_t>(bitmaps[i].size()));
    Put32(b, offset);
    offset += static_cast<uint32_t>(bitmaps[i].size());
  }
  for (const Bytes& bitmap : bitmaps) b.insert(b.end(), bitmap.begin(), bitmap.end());
  return b;
}

inline void PutChunk(Bytes& b, const char* tag, const Bytes& body) {
  PutTag(b, tag);
  Put32(b, static_cast<uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}

// RIFF "ACON": a header chunk (display rate 10 jiffies), an optional step
// sequence and step rates, then the frames in a "fram" list.
inline Bytes WriteAni(const std::vector<Bytes>& frames, const std::vector<uint32_t>& sequence = {},
                      const std::vector<uint32_t>& rates = {}) {
  const size_t steps = sequence.empty() ? frames.size() : sequence.size();
  Bytes header;
  Put32(header, 36);
  Put32(header, static_cast<uint32_t>(frames.size()));
  Put32(header, static_cast<uint32_t>(steps));
  for (int i = 0; i < 4; ++i) Put32(header, 0);
  Put32(header, 10);                          // display rate
  Put32(header, sequence.empty() ? 1u : 3u);  // frames are icon files; a sequence follows
  Bytes list;
  PutTag(list, "fram");
  for (const Bytes& frame : frames) PutChunk(list, "icon", frame);
  Bytes body;
  PutTag(body, "ACON");
  PutChunk(body, "anih", header);
  if (!rates.empty()) {
    Bytes chunk;
    for (uint32_t r : rates) Put32(chunk, r);
    PutChunk(body, "rate", chunk);
  }
  if (!sequence.empty()) {
    Bytes chunk;
    for (uint32_t f : sequence) Put32(chunk, f);
    PutChunk(body, "seq ", chunk);
  }
  PutChunk(body, "LIST", list);
  Bytes b;
  PutChunk(b, "RIFF", body);
  return b;
}

// A 2 x 2 32-bit cursor of one colour, the smallest readable file.
inline Bytes SmallCursor(uint32_t colour = 0xFF102030, int hotX = 1, int hotY = 0) {
  CurBitmap c;
  c.width = c.height = 2;
  c.hotX = hotX;
  c.hotY = hotY;
  c.pixels.assign(4, colour);
  return WriteCur({c});
}

}  // namespace emaki::test
