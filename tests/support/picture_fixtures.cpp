/*
 * Turns layout descriptions into complete picture files in memory. WriteBmp places each header
 * field by hand, while WritePng drives libpng with callbacks that append to a vector. The
 * remaining makers fill in a layout row by row and pass it to one of these two. Header fields come
 * from the layout, not from the rows, so a BMP can claim a size its rows do not have.
 */
#include "support/picture_fixtures.h"

#include <png.h>

#include <cstring>
#include <stdexcept>

namespace emaki::test {

void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

namespace {
void PutU16(Bytes& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}
}  // namespace

Bytes WriteBmp(const BmpLayout& layout) {
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which round up to 96,
  // so 9 bytes of pixels take 12.
  const uint32_t stride = (static_cast<uint32_t>(layout.width) * layout.bitsPerPixel + 31) / 32 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header; the palette follows at 4 bytes an
  // entry.
  const uint32_t dataOffset = 54 + static_cast<uint32_t>(layout.palette.size()) * 4;
  // Zero filling supplies the row padding and the header fields not set below, such as compression
  // (0, none).
  Bytes file(dataOffset + stride * layout.rows.size(), 0);
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(file.size()));
  PutU32(file, 10, dataOffset);
  PutU32(file, 14, 40);
  PutU32(file, 18, static_cast<uint32_t>(layout.width));
  // A negative height keeps its two's complement bits: -2 is stored as 0xFFFFFFFE.
  PutU32(file, 22, static_cast<uint32_t>(layout.height));
  PutU16(file, 26, 1);
  PutU16(file, 28, layout.bitsPerPixel);
  PutU32(file, 34, stride * static_cast<uint32_t>(layout.rows.size()));
  PutU32(file, 46, layout.coloursUsed ? layout.coloursUsed : static_cast<uint32_t>(layout.palette.size()));
  for (size_t i = 0; i < layout.palette.size(); ++i) PutU32(file, 54 + i * 4, layout.palette[i]);
  for (size_t r = 0; r < layout.rows.size(); ++r) {
    // Each row must fit in `stride` bytes; whatever it leaves free stays zero.
    std::memcpy(file.data() + dataOffset + r * stride, layout.rows[r].data(), layout.rows[r].size());
  }
  return file;
}

namespace {
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  // The io pointer is the `out` vector that WritePng registers with png_set_write_fn.
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed because libpng replaces a null flush function with its stdio one, which would take the
// vector for a FILE.
void NoFlush(png_structp) {}
}  // namespace

Bytes WritePng(const PngLayout& layout) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports failure by jumping back here, where it becomes an
  // exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png write failed");
  }
  png_set_write_fn(png, &out, AppendBytes, NoFlush);
  png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colourType,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // An incomplete last triple is ignored: 7 bytes give two colours.
  for (size_t i = 0; i + 2 < layout.palette.size(); i += 3) {
    palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
  }
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_color_16 grey{};
  if (layout.transparentGrey >= 0) grey.gray = static_cast<png_uint_16>(layout.transparentGrey);
  if (!layout.paletteAlpha.empty() || layout.transparentGrey >= 0) {
    png_set_tRNS(png, info, layout.paletteAlpha.empty() ? nullptr : layout.paletteAlpha.data(),
                 static_cast<int>(layout.paletteAlpha.size()), layout.transparentGrey >= 0 ? &grey : nullptr);
  }
  // The palette and transparency must be set before this call, which writes the chunks that come
  // ahead of the picture data.
  png_write_info(png, info);
  // libpng takes non-const row pointers, so it gets a copy of the const layout's rows; there must
  // be `height` of them, each full width.
  std::vector<Bytes> rows = layout.rows;
  std::vector<png_bytep> pointers;
  for (Bytes& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes TopDownBmp(int width, int height, uint32_t (*pixel)(int x, int y)) {
  BmpLayout bmp;
  bmp.width = width;
  bmp.height = -height;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      // Low byte first: the word 0x112233 is stored as 33 22 11.
      row.insert(row.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16)});
    }
    bmp.rows.push_back(row);
  }
  return WriteBmp(bmp);
}

Bytes PatternedRgbPng(uint32_t width, uint32_t height, int seed) {
  PngLayout png;
  png.width = width;
  png.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      // The casts wrap at 256: x = 100 with seed 1 gives 301, stored as 45.
      row.insert(row.end(), {static_cast<uint8_t>(x * 3 + seed), static_cast<uint8_t>(y + seed),
                             static_cast<uint8_t>((x ^ y) + 7 * seed)});
    }
    png.rows.push_back(row);
  }
  return WritePng(png);
}

Bytes SolidRgbPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  Bytes row;
  for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  layout.rows.assign(height, row);
  return WritePng(layout);
}

}  // namespace emaki::test
