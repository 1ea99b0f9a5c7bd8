/*
 * Builds small files in memory whose size fields can claim far more than they hold. The FBX and
 * PNG makers write a header with the claimed size and little or nothing after it, while
 * WithLastGranule patches an existing Ogg file. Checksums are computed over the final bytes, so
 * the PNG chunks and the patched Ogg page carry values that match their contents.
 */
#include "support/hostile_fixtures.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace emaki::test {
namespace {

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// CRC-32 as PNG chunks use it.
uint32_t PngCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& body) {
  PutBe32(out, static_cast<uint32_t>(body.size()));
  // The CRC covers the type and the body but not the length field before them.
  const size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, PngCrc(out.data() + typeAt, out.size() - typeAt));
}

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, unreflected, no
// final inversion, over the page with its checksum field zero.
uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(data[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace

std::vector<uint8_t> FbxSizeBomb(uint32_t unpackedSize) {
  std::vector<uint8_t> file = {'F', 'B', 'X', 1, 'P', 'N', 'G', 0, 0, 0, 0, 0};
  for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<uint8_t>(unpackedSize >> shift));
  return file;
}

std::vector<uint8_t> PngSizeBomb(uint32_t width, uint32_t height) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(header, width);
  PutBe32(header, height);
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8-bit grey, no interlace
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", {0x78, 0x9C});  // a zlib stream that stops after its header
  PutChunk(file, "IEND", {});
  return file;
}

std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> ogg, int64_t granule) {
  size_t last = std::string_view::npos;
  const std::string_view text(reinterpret_cast<const char*>(ogg.data()), ogg.size());
  for (size_t at = text.find("OggS"); at != std::string_view::npos; at = text.find("OggS", at + 1)) last = at;
  // 27 bytes is the fixed part of a page header; with no page, or one cut inside that part, the
  // input comes back unchanged.
  if (last == std::string_view::npos || last + 27 > ogg.size()) return ogg;
  uint8_t* page = ogg.data() + last;
  for (int i = 0; i < 8; ++i) page[6 + i] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * i));
  // A page is its fixed header, its segment table and the sum of that table's entries: two
  // segments of 255 and 10 bytes give 27 + 2 + 265 = 294.
  size_t size = 27 + page[26];
  for (int i = 0; i < page[26] && last + 27 + static_cast<size_t>(i) < ogg.size(); ++i) size += page[27 + i];
  // A page cut off by the end of the file is summed only as far as its bytes go.
  size = std::min(size, ogg.size() - last);
  std::memset(page + 22, 0, 4);
  const uint32_t crc = OggCrc(page, size);
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return ogg;
}

}  // namespace emaki::test
