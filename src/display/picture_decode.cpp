#include "display/picture_decode.h"

#include <png.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "display/row_converters.h"

namespace emaki {
namespace {

constexpr size_t kBmpFileHeaderBytes = 14;
constexpr size_t kBmpInfoHeaderBytes = 40;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpBitfields = 3;

uint16_t U16At(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t U32At(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

// libpng reads through this cursor; running past the image is an error,
// never a read beyond it.
struct PngCursor {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* cursor = static_cast<PngCursor*>(png_get_io_ptr(png));
  if (count > cursor->size - cursor->at) png_error(png, "truncated");
  std::memcpy(out, cursor->data + cursor->at, count);
  cursor->at += count;
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void PngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// One read struct with its info, destroyed on every way out.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngCursor cursor;
  explicit PngReader(std::span<const uint8_t> image) : cursor{image.data(), image.size(), 0} {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarning);
    if (png) info = png_create_info_struct(png);
    if (info) png_set_read_fn(png, &cursor, ReadPngBytes);
#if defined(PNG_IGNORE_ADLER32) && defined(PNG_SET_OPTION_SUPPORTED)
    // Every chunk's CRC already guards the compressed bytes: zlib's second
    // checksum over the inflated rows is work that finds nothing more.
    if (png) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool ok() const { return png && info; }
};

// Kept apart from anything with a destructor: libpng leaves by longjmp.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  return true;
}

// Palette, transparency and grey expanded; 16 bits stripped; B, G, R order;
// alpha 255 where the picture has none. A 2-bit picture meets libpng's own
// expansion to 8 bits, which keeps its sample values.
void SetPngTransforms(png_structp png, png_infop info) {
  const int colourType = png_get_color_type(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  if (colourType & PNG_COLOR_MASK_PALETTE) png_set_palette_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (!(colourType & PNG_COLOR_MASK_COLOR)) {
    if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    png_set_gray_to_rgb(png);
  }
  if (bitDepth == 16) png_set_strip_16(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
}

// Whether the rows are plain 8-bit R, G, B, each read once: this file turns
// them into B, G, R, 255 itself, at a fraction of libpng's per-pixel
// transforms (a full-screen picture is half a million pixels).
bool PlainRgbRows(png_structp png, png_infop info) {
  return png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8 &&
         !png_get_valid(png, info, PNG_INFO_tRNS) && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
}

// R, G, B to B, G, R, 255; four pixels from twelve bytes at a time.
void RgbRowToBgra(const uint8_t* source, png_uint_32 width, uint8_t* dest) {
  png_uint_32 x = 0;
  for (; x + 4 <= width; x += 4, source += 12, dest += 16) {
    uint32_t words[3];
    std::memcpy(words, source, 12);
    // Each word's bytes reversed: a pixel's R, G, B become B, G, R.
    const uint32_t a = __builtin_bswap32(words[0]);  // R0 G0 B0 R1 -> R1 B0 G0 R0
    const uint32_t b = __builtin_bswap32(words[1]);  // G1 B1 R2 G2 -> G2 R2 B1 G1
    const uint32_t c = __builtin_bswap32(words[2]);  // B2 R3 G3 B3 -> B3 G3 R3 B2
    const uint32_t out[4] = {
        a >> 8 | 0xFF000000u,
        (a & 0xFF) << 16 | b >> 16 | 0xFF000000u,
        (b & 0xFF) << 8 | ((b >> 8) & 0xFF) << 16 | c >> 24 | 0xFF000000u,
        c | 0xFF000000u,
    };
    std::memcpy(dest, out, 16);
  }
  for (; x < width; ++x, source += 3, dest += 4) {
    dest[0] = source[2];
    dest[1] = source[1];
    dest[2] = source[0];
    dest[3] = 0xFF;
  }
}

// `scratch` holds one row of 8-bit R, G, B (width * 3 bytes).
bool ReadPngRows(png_structp png, png_infop info, png_bytep* rows, png_uint_32 width, png_bytep scratch) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  if (PlainRgbRows(png, info)) {
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3) return false;
    const png_uint_32 height = png_get_image_height(png, info);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, scratch, nullptr);
      RgbRowToBgra(scratch, width, rows[y]);
    }
    png_read_end(png, nullptr);
    return true;
  }
  SetPngTransforms(png, info);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) return false;
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  return true;
}

uint32_t BmpStride(int32_t width, int bits) {
  return static_cast<uint32_t>((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32 * 4);
}

// 1- and 4-bit rows: indices packed from the high bits down.
void ConvertPackedRowsTo32(const uint8_t* source, int bits, int32_t width, int32_t rows, uint8_t* dest,
                           ptrdiff_t sourceStep, ptrdiff_t destPitch, const uint32_t* palette) {
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int32_t r = 0; r < rows; ++r) {
    auto* out = reinterpret_cast<uint32_t*>(dest);
    for (int32_t c = 0; c < width; ++c) {
      const int shift = 8 - bits * (c % perByte + 1);
      out[c] = palette[(source[c / perByte] >> shift) & mask];
    }
    source += sourceStep;
    dest += destPitch;
  }
}

RowConverter PlainConverter(int sourceBits, int surfaceBits) {
  static constexpr RowConverter kTable[3][3] = {
      {ConvertRow555To555, ConvertRow555To24, ConvertRow555To32},
      {ConvertRow24To555, ConvertRow24To24, ConvertRow24To32},
      {ConvertRow32To555, ConvertRow32To24, ConvertRow32To32},
  };
  const int row = sourceBits == 16 ? 0 : sourceBits == 24 ? 1 : sourceBits == 32 ? 2 : -1;
  const int column = surfaceBits == 16 ? 0 : surfaceBits == 24 ? 1 : surfaceBits == 32 ? 2 : -1;
  return row < 0 || column < 0 ? nullptr : kTable[row][column];
}

constexpr size_t kBmpMasksOffset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

// A mask is one run of set bits inside the pixel (or none: that colour is 0).
bool MaskUsable(uint32_t mask, int bits) {
  if (bits < 32 && (mask >> bits) != 0) return false;
  if (mask == 0) return true;
  const uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
}

// Why a BITFIELDS header cannot be read; empty when it can.
std::string BitfieldsFault(std::span<const uint8_t> image, int bits) {
  if (bits != 16 && bits != 32)
    return "its BITFIELDS colour masks are for 16 or 32 bits a pixel, not " + std::to_string(bits);
  if (image.size() < kBmpMasksOffset + 12) return "its BITFIELDS colour masks pass the end of the file";
  for (size_t i = 0; i < 3; ++i) {
    if (!MaskUsable(U32At(image, kBmpMasksOffset + 4 * i), bits))
      return "its BITFIELDS colour masks are not each one run of bits inside the pixel";
  }
  return {};
}

// A field of n bits to 8: the top 8 bits of a wider one; a narrower one
// shifted up with its low bits filled with ones when it is not 0, as the
// 5-5-5 rows expand (31 becomes 255).
uint32_t FieldTo8(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int width = std::popcount(mask);
  const uint32_t v = (pixel & mask) >> shift;
  if (width >= 8) return v >> (width - 8);
  return v == 0 ? 0 : (v << (8 - width)) | ((1u << (8 - width)) - 1);
}

// BITFIELDS rows into a 16 (5-5-5), 24 or 32-bit surface; the fourth byte
// of a 32-bit pixel is 0, as for 16-bit rows.
int ConvertBitfieldRows(const uint8_t* source, const PictureHeader& header, uint8_t* dest, ptrdiff_t sourceStep,
                        ptrdiff_t destPitch, int surfaceBits) {
  if (surfaceBits != 16 && surfaceBits != 24 && surfaceBits != 32) return 0;
  const int bytes = header.bitsPerPixel / 8;
  for (int32_t r = 0; r < header.height; ++r) {
    for (int32_t c = 0; c < header.width; ++c) {
      const uint8_t* p = source + static_cast<ptrdiff_t>(c) * bytes;
      const uint32_t pixel = bytes == 2
                                 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                 : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
      const uint32_t red = FieldTo8(pixel, header.masks[0]);
      const uint32_t green = FieldTo8(pixel, header.masks[1]);
      const uint32_t blue = FieldTo8(pixel, header.masks[2]);
      if (surfaceBits == 32) {
        const uint32_t bgra = blue | green << 8 | red << 16;
        std::memcpy(dest + static_cast<ptrdiff_t>(c) * 4, &bgra, 4);
      } else if (surfaceBits == 24) {
        uint8_t* out = dest + static_cast<ptrdiff_t>(c) * 3;
        out[0] = static_cast<uint8_t>(blue);
        out[1] = static_cast<uint8_t>(green);
        out[2] = static_cast<uint8_t>(red);
      } else {
        const auto word = static_cast<uint16_t>(blue >> 3 | (green >> 3) << 5 | (red >> 3) << 10);
        std::memcpy(dest + static_cast<ptrdiff_t>(c) * 2, &word, 2);
      }
    }
    source += sourceStep;
    dest += destPitch;
  }
  return 1;
}

PaletteRowConverter PaletteConverter(int surfaceBits) {
  switch (surfaceBits) {
    case 16: return ConvertRow8To555;
    case 24: return ConvertRow8To24;
    case 32: return ConvertRow8To32;
    default: return nullptr;
  }
}

}  // namespace

bool IsPngImage(std::span<const uint8_t> image) { return image.size() >= 8 && png_sig_cmp(image.data(), 0, 8) == 0; }

int ProbePng(std::span<const uint8_t> image, int* bitsPerPixel, int32_t* width, int32_t* height) {
  if (!IsPngImage(image)) return 0;
  PngReader reader(image);
  if (!reader.ok()) return 0;
  png_uint_32 w = 0;
  png_uint_32 h = 0;
  if (!ReadPngHeader(reader.png, reader.info, &w, &h)) return 0;
  if (!PictureSizeAllowed(w, h)) return 0;
  if (bitsPerPixel) *bitsPerPixel = 32;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return 1;
}

int DecodePng(uint8_t* pixels, int bytesPerPixel, int32_t pitch, int32_t width, int32_t height,
              std::span<const uint8_t> image) {
  if (!pixels || bytesPerPixel != 4 || pitch <= 0 || image.empty()) return 0;
  int32_t w = 0;
  int32_t h = 0;
  if (!ProbePng(image, nullptr, &w, &h) || w != width || h != height || int64_t{w} * 4 > pitch) return 0;
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = pixels + static_cast<ptrdiff_t>(y) * pitch;
  std::vector<png_byte> scratch(static_cast<size_t>(w) * 3);
  PngReader reader(image);
  if (!reader.ok()) return 0;
  return ReadPngRows(reader.png, reader.info, rows.data(), static_cast<png_uint_32>(w), scratch.data()) ? 1 : 0;
}

bool ProbeBmp(std::span<const uint8_t> image, PictureHeader* header) {
  if (image.size() < kBmpFileHeaderBytes + kBmpInfoHeaderBytes) return false;
  PictureHeader h;
  const uint32_t infoBytes = U32At(image, 14);
  const auto width = static_cast<int32_t>(U32At(image, 18));
  const auto storedHeight = static_cast<int32_t>(U32At(image, 22));
  h.bitsPerPixel = U16At(image, 28);
  const uint32_t compression = U32At(image, 30);
  const uint32_t coloursUsed = U32At(image, 46);
  h.dataOffset = U32At(image, 10);
  if (infoBytes < kBmpInfoHeaderBytes || infoBytes > image.size() - kBmpFileHeaderBytes) return false;
  if (width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return false;
  if (h.bitsPerPixel == 0 || h.bitsPerPixel > 32) return false;
  if (compression != kBmpRgb && compression != kBmpBitfields) return false;
  if (compression == kBmpBitfields) {
    if (!BitfieldsFault(image, h.bitsPerPixel).empty()) return false;
    h.bitfields = true;
    for (size_t i = 0; i < 3; ++i) h.masks[i] = U32At(image, kBmpMasksOffset + 4 * i);
  }
  h.width = width;
  h.topDown = storedHeight < 0;
  h.height = h.topDown ? -storedHeight : storedHeight;
  h.stride = BmpStride(width, h.bitsPerPixel);
  const uint64_t dataBytes = uint64_t{h.stride} * static_cast<uint64_t>(h.height);
  if (h.dataOffset > image.size() || dataBytes > image.size() - h.dataOffset) return false;
  if (h.bitsPerPixel <= 8) {
    const uint32_t most = 1u << h.bitsPerPixel;
    h.paletteCount = coloursUsed == 0 || coloursUsed > most ? most : coloursUsed;
    h.paletteOffset = static_cast<uint32_t>(kBmpFileHeaderBytes) + infoBytes;
    if (uint64_t{h.paletteOffset} + uint64_t{h.paletteCount} * 4 > image.size()) return false;
  }
  *header = h;
  return true;
}

int DecodeBmp(std::span<const uint8_t> image, const PictureHeader& header, uint8_t* pixels, int surfaceBits,
              int32_t pitch) {
  const ptrdiff_t stride = header.stride;
  const uint8_t* firstRow = image.data() + header.dataOffset;
  // Bottom-up rows are walked from the last stored row up.
  const uint8_t* source = header.topDown ? firstRow : firstRow + stride * (header.height - 1);
  const ptrdiff_t step = header.topDown ? stride : -stride;
  if (header.bitfields) return ConvertBitfieldRows(source, header, pixels, step, pitch, surfaceBits);
  std::array<uint32_t, 256> palette{};
  for (uint32_t i = 0; i < header.paletteCount; ++i) palette[i] = U32At(image, header.paletteOffset + i * 4);

  switch (header.bitsPerPixel) {
    case 1:
    case 4:
      if (surfaceBits != 32) return 0;
      ConvertPackedRowsTo32(source, header.bitsPerPixel, header.width, header.height, pixels, step, pitch,
                            palette.data());
      return 1;
    case 8:
      if (PaletteRowConverter convert = PaletteConverter(surfaceBits)) {
        convert(source, header.width, header.height, pixels, step, pitch, palette.data());
        return 1;
      }
      return 0;
    default:
      if (RowConverter convert = PlainConverter(header.bitsPerPixel, surfaceBits)) {
        convert(source, header.width, header.height, pixels, step, pitch);
        return 1;
      }
      return 0;
  }
}

bool PictureSizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

bool ProbePicture(std::span<const uint8_t> image, PictureHeader* header) {
  if (IsPngImage(image)) {
    PictureHeader h;
    h.png = true;
    if (!ProbePng(image, nullptr, &h.width, &h.height)) return false;
    *header = h;
    return true;
  }
  PictureHeader h;
  if (!ProbeBmp(image, &h) || !PictureSizeAllowed(h.width, h.height)) return false;
  *header = h;
  return true;
}

std::string PictureRefusal(std::span<const uint8_t> image) {
  int64_t width = 0;
  int64_t height = 0;
  if (IsPngImage(image)) {
    PngReader reader(image);
    png_uint_32 w = 0;
    png_uint_32 h = 0;
    if (!reader.ok() || !ReadPngHeader(reader.png, reader.info, &w, &h)) return "its PNG header does not read";
    width = w;
    height = h;
  } else {
    PictureHeader h;
    const bool bmp = image.size() >= 2 && image[0] == 'B' && image[1] == 'M';
    if (bmp && image.size() >= kBmpMasksOffset && U32At(image, 30) == kBmpBitfields) {
      const std::string fault = BitfieldsFault(image, U16At(image, 28));
      if (!fault.empty()) return fault;
    }
    if (!ProbeBmp(image, &h)) return bmp ? "its BMP header does not read" : "not a PNG or BMP picture";
    width = h.width;
    height = h.height;
  }
  return std::to_string(width) + " x " + std::to_string(height) + " pixels, more than a picture may have (" +
         std::to_string(kMaxPictureSide) + " on a side, " + std::to_string(kMaxPicturePixels) + " in all)";
}

}  // namespace emaki
