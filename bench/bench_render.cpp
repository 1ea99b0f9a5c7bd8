// Each renderer mode on 800 x 600 surfaces, in megapixels per second, beside
// pixman doing the same operation where it has one and memcpy of the same
// bytes. After the run it prints, per mode, our speed over pixman's and our
// time over memcpy's.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "effects/effect_slots.h"
#include "render/blit_scaled.h"
#include "render/blit_unscaled.h"
#include "render/fx_fill.h"
#include "render/render_table.h"

namespace {

using namespace emaki;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSource = 1;
constexpr int kDest = 2;
constexpr int kMask = 3;
constexpr int32_t kNoAdd[4] = {0, 0, 0, 0};

// The slot must already exist. Callers index the result as one run of kWidth * kHeight pixels,
// which holds only while a row's pitch is exactly kWidth * 4 bytes.
uint32_t* Pixels(int slot) { return reinterpret_cast<uint32_t*>(SurfaceSlot(slot)->pixels); }

// Random pixels; every 7th source pixel is the key colour.
void SetUpSurfaces() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  CreateSurfaceSlot(kSource, kWidth, kHeight, kSurfaceHeap);
  CreateSurfaceSlot(kDest, kWidth, kHeight, kSurfaceHeap);
  CreateSurfaceSlot(kMask, kWidth, kHeight, kSurfaceHeap);
  // A fixed seed gives the same pixels on every run, so figures from two runs measure the same
  // work.
  std::mt19937 random(1);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    // The key is the same 0xFF000000 that the colour_key mode passes. As 800 % 7 is 2, the key
    // pixels shift from row to row: row 0 has them at columns 0, 7, 14 and row 1 at 5, 12, 19. The
    // other pixels keep a random top byte, so per-pixel alpha meets all kinds of opacity.
    Pixels(kSource)[i] = i % 7 == 0 ? 0xFF000000u : static_cast<uint32_t>(random());
    Pixels(kDest)[i] = static_cast<uint32_t>(random());
    Pixels(kMask)[i] = static_cast<uint32_t>(random());
  }
}

// The image borrows the surface's memory, so pixman draws into the very pixels our renderer uses.
// The caller unrefs the image, which leaves the pixels alone, and must do so before the surface
// goes away.
pixman_image_t* Wrap(int slot) {
  SurfaceRecord* s = SurfaceSlot(slot);
  return pixman_image_create_bits(PIXMAN_a8r8g8b8, s->width, s->height, reinterpret_cast<uint32_t*>(s->pixels),
                                  s->pitch);
}

// One measured mode: how we draw it, how pixman does (may be empty), and the
// destination pixels one draw writes.
struct Mode {
  // Forms the benchmark names "ours/", "pixman/" and "memcpy/" plus this, which are also the keys
  // of the final table, so two modes must not share a name.
  std::string name;
  std::function<void()> ours;
  std::function<void(pixman_image_t* src, pixman_image_t* dst)> pixman;
  // Also sets the size of the memcpy it is compared with, at 4 bytes a pixel, so it must not
  // exceed one surface's 480000 pixels.
  int64_t pixels;
};

// A callable that Mode::ours holds by value. It is built as an aggregate with positional values
// (object, source, dest, key, entry, fill colour), so the order of these fields matters to every
// mode below.
struct Draw {
  DrawObject object;
  Rect source;
  Rect dest;
  uint32_t key = kNoColourKey;
  int entry = 0;
  int32_t fillColour = 0;  // P1 of the fill
  int32_t add[4] = {0, 0, 0, 0};
  int32_t param0 = 0;
  std::array<int32_t, 18> effectParams{};  // P1..P18 of the other effects

  void operator()() {
    static const Rect clip{0, 0, kWidth, kHeight};
    // The fill colour goes into a local copy, so effectParams stays as it was set. Entry 32 always
    // takes P1 from fillColour: Effect() with number 0 would lose its first parameter here.
    std::array<int32_t, 18> params = effectParams;
    if (entry == 32) params[0] = fillColour;
    // The arguments point at this object's members and at locals, so they are good only for the
    // length of the call below.
    const BlitArgs args{kDest,  &dest, &clip, nullptr,       kSource, &source, &clip, nullptr,
                        param0, 0,     0,     params.data(), add,     0,       key};
    // Blend mode, alpha and tone level reach the renderer through this pointer and not through the
    // arguments, so it has to be set before the entry is called. It still points at this Draw
    // afterwards, which therefore has to stay alive.
    CurrentDrawObject() = &object;
    CallRenderEntry(entry, args);
  }
};

// The parameters come in another order than the fields: the structure takes flags, tone level,
// alpha, then blend mode. Object(0, 255, 128) is thus full alpha at tone level 128. With
// constantAlpha false the flags are those the per-pixel alpha modes use.
DrawObject Object(int blendMode, int alpha, int toneLevel = 255, bool constantAlpha = true) {
  return DrawObject{constantAlpha ? kDefaultDrawFlags : 0x10001u, toneLevel, alpha, blendMode, 0};
}

// A NEAREST transform from destination back to source.
void SetNearestScale(pixman_image_t* image, double scaleX, double scaleY, double offsetX) {
  pixman_transform_t transform;
  pixman_transform_init_identity(&transform);
  pixman_transform_scale(&transform, nullptr, pixman_double_to_fixed(scaleX), pixman_double_to_fixed(scaleY));
  // Written straight into the matrix after scaling, so the offset is in source pixels and is not
  // scaled itself. A destination x samples the source at x * scaleX + offsetX.
  transform.matrix[0][2] = pixman_double_to_fixed(offsetX);
  pixman_image_set_transform(image, &transform);
  pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// A null transform is the identity. The source image is shared by all iterations of a run, so a
// mode that sets a transform takes it off again.
void ClearTransform(pixman_image_t* image) {
  pixman_image_set_transform(image, nullptr);
  pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// An effect drawn full screen with the given P0 and P1.. parameters.
Draw Effect(int effect, int32_t param0, std::initializer_list<int32_t> params) {
  const Rect whole{0, 0, kWidth, kHeight};
  // Effects follow each other in the render table from entry 32, so effect 21 is entry 53.
  Draw draw{Object(0, 255), whole, whole, kNoColourKey, 32 + effect};
  draw.param0 = param0;
  // The list starts at P1 and may hold at most 18 values, as the copy does not check the array's
  // size. Parameters not given stay 0.
  std::copy(params.begin(), params.end(), draw.effectParams.begin());
  return draw;
}

// The mask surface's blue byte as pixman's a8 mask: the weights below give
// the mask blend that same opacity.
pixman_image_t* BlueMask() {
  // Built on the first call and kept, so the mask surface must be filled before then and later
  // changes to it would not show. The cast keeps the low byte of 0xAARRGGBB, which is blue.
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> out(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(Pixels(kMask)[i]);
    return out;
  }();
  // The image borrows the static bytes, so unref frees only the wrapper. pixman wants a row stride
  // that is a multiple of 4 bytes, which a width of 800 satisfies.
  return pixman_image_create_bits(PIXMAN_a8, kWidth, kHeight, reinterpret_cast<uint32_t*>(bytes.data()), kWidth);
}

constexpr int kGridSlot = 1;
constexpr int kRasterSlot = 2;
constexpr int kPointSlot = 3;

// Stores the low 16 bits, low byte first, whatever the host's byte order. Negative values come out
// in two's complement: -2 becomes FE FF.
void PutWord(uint8_t* p, int v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// A ripple-like grid of 51 x 39 nodes (50 x 38 blocks cover the screen), a
// raster table of one line per row with two thirds of them shifted, and a
// 1000-point wave across the screen.
void SetUpEffectData() {
  // Two header words, the node counts across and down, then two words a node: 4 + 4 * 1989 = 7960
  // bytes.
  uint8_t* grid = TakeEffectSlot(kGridSlot, 4 + 4 * 51 * 39);
  PutWord(grid, 51);
  PutWord(grid + 2, 39);
  for (int r = 0; r < 39; ++r) {
    for (int c = 0; c < 51; ++c) {
      // Nodes lie row by row after the header: row 1, column 2 is node 53, at byte 216.
      uint8_t* e = grid + 4 + 4 * (r * 51 + c);
      PutWord(e, static_cast<int>(6 * std::sin(c * 0.4 + r * 0.2)));
      PutWord(e + 2, static_cast<int>(6 * std::cos(c * 0.3 - r * 0.5)));
    }
  }
  uint8_t* raster = TakeEffectSlot(kRasterSlot, 6 * kHeight);
  for (int n = 0; n < kHeight; ++n) {
    PutWord(raster + 6 * n, static_cast<int>(12 * std::sin(n * 0.05)));
    PutWord(raster + 6 * n + 2, static_cast<int>(4 * std::cos(n * 0.07)));
    // The third word cycles through 0, 1, 2, so it is non-zero on two lines out of three.
    PutWord(raster + 6 * n + 4, n % 3);
  }
  uint8_t* points = TakeEffectSlot(kPointSlot, 24 * 1000);
  for (int i = 0; i < 1000; ++i) {
    // x runs from 0 to 799.2 and y stays between 50 and 550, so the points themselves lie inside
    // the frame.
    const float x = 0.8f * static_cast<float>(i), y = 300.0f + 250.0f * std::sin(0.05f * static_cast<float>(i));
    // Clears the whole 24-byte record first, as only the two floats at bytes 4 and 8 are written
    // after it.
    std::memset(points + 24 * i, 0, 24);
    std::memcpy(points + 24 * i + 4, &x, 4);
    std::memcpy(points + 24 * i + 8, &y, 4);
  }
}

void AddGeometryModes(std::vector<Mode>& modes) {
  SetUpEffectData();
  const int64_t full = int64_t{kWidth} * kHeight;
  const DrawObject perPixel = Object(0, 255, 255, false);
  // The block counts 50 and 38 are one less than the node counts, since each block needs a node at
  // both of its ends.
  Draw mesh = Effect(21, 0, {kGridSlot, 0, 0, 50, 38, 0, 0});
  mesh.object = perPixel;
  mesh.object.srcWidth = kWidth;
  mesh.object.srcHeight = kHeight;
  modes.push_back({"fx_mesh_warp", mesh, nullptr, full});
  Draw shift = Effect(22, 0, {kRasterSlot, 0, 0, 2, 1, 2});
  shift.object = perPixel;
  modes.push_back({"fx_line_shift", shift, nullptr, full});
  // 999 segments of width 4 across the whole screen.
  Draw polyline = Effect(7, 0, {kPointSlot, 0, 1000, 0, static_cast<int32_t>(0xFFFFC040u), 4, 0, 0});
  // Counted as a whole frame, so the time over memcpy sets the line against copying all 480000
  // pixels.
  modes.push_back({"fx_polyline_1000", polyline, nullptr, full});
  // One long diagonal of width 4.
  modes.push_back(
      {"fx_line_diagonal", Effect(6, 0, {static_cast<int32_t>(0xFFFFC040u), 0, 0, 799, 599, 4, 0, 0}), nullptr, full});
}

void AddEffectModes(std::vector<Mode>& modes) {
  const int64_t full = int64_t{kWidth} * kHeight;
  // Amplitudes in pixels, phases and steps in 65536ths of a turn.
  modes.push_back({"fx_wave", Effect(1, 0, {8, 0, 1000, 4, 0, 700}), nullptr, full});
  modes.push_back({"fx_mask_blend", Effect(2, kMask, {256, 0, 0, 0}),
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     pixman_image_t* mask = BlueMask();
                     // pixman scales each source pixel by its mask byte before the OVER step, so 0
                     // leaves the destination and 255 gives a plain OVER.
                     pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
                     pixman_image_unref(mask);
                   },
                   full});
  modes.push_back({"fx_mask_blend_offset", Effect(35, kMask, {256, 0, 0, 0, 0, 0}), nullptr, full});
  modes.push_back({"fx_mask_range", Effect(34, kMask, {256, 0, 0, 0, 64, 192, 300}), nullptr, full});
  // A 30-degree turn about the centre.
  modes.push_back({"fx_rotate", Effect(3, 0, {5461, kWidth / 2, kHeight / 2}),
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     pixman_transform_t transform;
                     // The effect's angle in radians: 5461 / 65536 of a turn is 29.998 degrees.
                     const double angle = 5461.0 / 65536.0 * 2.0 * M_PI;
                     pixman_transform_init_identity(&transform);
                     // Each step is applied after the ones before it: the centre moves to the
                     // origin, the picture turns there, and the last translation moves it back. In
                     // another order it would turn about a corner.
                     pixman_transform_translate(&transform, nullptr, pixman_int_to_fixed(-kWidth / 2),
                                                pixman_int_to_fixed(-kHeight / 2));
                     // pixman's transform leads from destination to source, the inverse of the
                     // turn seen on screen, hence the negated sine.
                     pixman_transform_rotate(&transform, nullptr, pixman_double_to_fixed(std::cos(angle)),
                                             pixman_double_to_fixed(-std::sin(angle)));
                     pixman_transform_translate(&transform, nullptr, pixman_int_to_fixed(kWidth / 2),
                                                pixman_int_to_fixed(kHeight / 2));
                     pixman_image_set_transform(src, &transform);
                     pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
                     // Destination pixels whose source falls outside the picture read as
                     // transparent, and OVER leaves them as they were.
                     pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
                     ClearTransform(src);
                   },
                   full});
}

// These slots must differ from the grid, raster and point slots above, because all six are filled
// before the first benchmark runs.
constexpr int kPaletteSlot = 4;
constexpr int kParameterMapSlot = 5;
constexpr int kStampSlot = 6;

// A 256-colour palette, a parameter map of 64 entries with small moves, and
// twelve stamps of 200 x 200 covering the screen.
void SetUpPictureData() {
  uint8_t* palette = TakeEffectSlot(kPaletteSlot, 4 * 256);
  for (int i = 0; i < 256; ++i) {
    // The product puts i, 3i and 7i in red, green and blue, with carries into the next channel.
    // For i = 255 it is 0x010203F9, and the OR absorbs the carry into the top byte, so every entry
    // keeps alpha 0xFF.
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(i) * 0x010307u;
    std::memcpy(palette + 4 * i, &colour, 4);
  }
  // 64 entries of 8 bytes: two bits from each of three channels give 4 * 4 * 4 choices.
  uint8_t* map = TakeEffectSlot(kParameterMapSlot, 8 * 64);
  for (int i = 0; i < 64; ++i) {
    map[8 * i + 3] = static_cast<uint8_t>(255 - i);
    // The two moves are signed words, from -2 to 2 here and from -1 to 1 in the next.
    PutWord(map + 8 * i + 4, i % 5 - 2);
    PutWord(map + 8 * i + 6, i % 3 - 1);
  }
  uint8_t* stamps = TakeEffectSlot(kStampSlot, 44 * 12);
  for (int i = 0; i < 12; ++i) {
    // The second and third floats place the stamps in 4 columns and 3 rows. Stamp 5 gets 200 * (5
    // % 4) = 200 and 200 * (5 / 4) = 200.
    const float entry[7] = {0, static_cast<float>(200 * (i % 4)), static_cast<float>(200 * (i / 4)), 0, 0, 1, 1};
    std::memset(stamps + 44 * i, 0, 44);
    std::memcpy(stamps + 44 * i, entry, sizeof entry);
  }
}

void AddPictureModes(std::vector<Mode>& modes) {
  SetUpPictureData();
  const int64_t full = int64_t{kWidth} * kHeight;
  const DrawObject perPixel = Object(0, 255, 255, false);
  Draw blur = Effect(23, 0, {0, 2000, 1900});
  blur.object = perPixel;
  modes.push_back({"fx_blur_both_ways", blur, nullptr, full});
  modes.push_back({"fx_blur_left_to_right", Effect(23, 0, {0, 1024, 0}), nullptr, full});
  modes.push_back({"fx_palette_remap", Effect(19, 0, {kPaletteSlot, 256, 0xFF, 0, 0}), nullptr, full});
  // Cells of 16 x 16, each picked among a 4 x 4 window sampled every 2.
  Draw mosaic = Effect(20, kSource, {0, 0, 16, 16, 1, 0, -2, -2, 4, 4, 2, 2});
  mosaic.object.srcWidth = kWidth;
  mosaic.object.srcHeight = kHeight;
  modes.push_back({"fx_mosaic_16", mosaic, nullptr, full});
  // Two bits a channel of the mask picture choose among 64 entries.
  Draw displace = Effect(18, kMask, {kParameterMapSlot, 2, 2, 2, 0, 0, 0});
  displace.object = perPixel;
  modes.push_back({"fx_displace", displace, nullptr, full});
  Draw stamps = Effect(15, 0, {kStampSlot, 0, 12});
  // Twelve stamps of 200 x 200 make 480000 pixels, exactly the full frame the mode is counted as.
  stamps.source = {0, 0, 200, 200};
  stamps.object.srcWidth = stamps.object.srcHeight = 200;
  stamps.object.scaleX = stamps.object.scaleY = 1.0f;
  modes.push_back({"fx_stamp_12", stamps, nullptr, full});
  // Twenty glyph cells of 40 x 600: the strip is the source's own width.
  Draw number = Effect(29, 0, {20, 0, 0, -1, 0, 40, 1234567890, -1, -1, -1, -1});
  // Twenty cells of 40 x 600 again make 480000 pixels, so this too counts as a full frame.
  number.source = {0, 0, 40, kHeight};
  number.object.srcWidth = 40;
  number.object.srcHeight = kHeight;
  number.object.scaleX = number.object.scaleY = 1.0f;
  modes.push_back({"fx_number_20", number, nullptr, full});
}

std::vector<Mode> Modes() {
  const Rect whole{0, 0, kWidth, kHeight};
  const int64_t full = int64_t{kWidth} * kHeight;
  std::vector<Mode> modes;
  auto composite = [](pixman_op_t op) {
    // The operator is captured by value, because the returned function outlives the call that made
    // it.
    return [op](pixman_image_t* src, pixman_image_t* dst) {
      pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    };
  };
  modes.push_back({"copy", Draw{Object(0, 255), whole, whole}, composite(PIXMAN_OP_SRC), full});
  // Part of every row: a row at a time, beside memcpy of the same bytes.
  const Rect inset{50, 50, 750, 550};
  // The rectangles' right and bottom edges are exclusive, so the inset is 700 x 500. The pixman
  // call below takes the same area as an origin and a size.
  modes.push_back({"copy_700x500", Draw{Object(0, 255), inset, inset},
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 50, 50, 0, 0, 50, 50, 700, 500);
                   },
                   int64_t{700} * 500});
  // Passes the very colour that every 7th source pixel was set to, so about one pixel in seven is
  // skipped.
  modes.push_back({"colour_key", Draw{Object(0, 255), whole, whole, 0xFF000000u, 1}, nullptr, full});
  modes.push_back({"alpha_128", Draw{Object(1, 128), whole, whole, kNoColourKey, 6},
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     // pixman's colour channels have 16 bits, and 0x8080 is alpha 128 (0x80)
                     // widened to them. As a solid mask it applies that one opacity to the whole
                     // source.
                     const pixman_color_t half{0x8080, 0x8080, 0x8080, 0x8080};
                     pixman_image_t* mask = pixman_image_create_solid_fill(&half);
                     pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
                     pixman_image_unref(mask);
                   },
                   full});
  modes.push_back({"per_pixel_alpha", Draw{Object(0, 255, 255, false), whole, whole}, composite(PIXMAN_OP_OVER), full});
  modes.push_back({"additive", Draw{Object(2, 255), whole, whole, kNoColourKey, 6}, composite(PIXMAN_OP_ADD), full});
  modes.push_back({"subtractive", Draw{Object(3, 255), whole, whole, kNoColourKey, 6}, nullptr, full});
  // The third argument is the tone level, which travels in the draw object, while the added
  // amounts set below travel in the arguments.
  Draw tone{Object(0, 255, 128), whole, whole, kNoColourKey, 4};
  tone.add[0] = 40;
  tone.add[1] = 20;
  modes.push_back({"tone", tone, nullptr, full});
  // 1.5x: 533 x 400 of the source onto the whole destination.
  modes.push_back({"scaled_1.5x", Draw{Object(0, 255), {0, 0, 533, 400}, whole, kNoColourKey, 8},
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     // Each destination pixel steps 0.66625 source pixels. The last pixel's
                     // centre, 799.5, lands at 532.67, still inside the 533 columns.
                     SetNearestScale(src, 533.0 / 800, 400.0 / 600, 0);
                     pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
                     ClearTransform(src);
                   },
                   full});
  modes.push_back({"scaled_0.5x", Draw{Object(0, 255), whole, {0, 0, 400, 300}, kNoColourKey, 8},
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     // Every second source pixel is taken both ways, so 400 x 300 pixels are
                     // written, a quarter of the frame.
                     SetNearestScale(src, 2.0, 2.0, 0);
                     pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, 400, 300);
                     ClearTransform(src);
                   },
                   full / 4});
  // A source rectangle whose left edge lies right of its right edge asks for the flip: from 799
  // down to, but not including, -1.
  modes.push_back({"mirrored", Draw{Object(0, 255), {kWidth - 1, 0, -1, kHeight}, whole, kNoColourKey, 8},
                   [](pixman_image_t* src, pixman_image_t* dst) {
                     // With an offset of kWidth, destination pixel 0 has its centre at 0.5 and
                     // samples 799.5, source column 799; pixel 799 samples 0.5, column 0.
                     SetNearestScale(src, -1.0, 1.0, kWidth);
                     pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
                     ClearTransform(src);
                   },
                   full});
  Draw fill{Object(0, 255), whole, whole, kNoColourKey, 32, static_cast<int32_t>(0xFF336699u)};
  modes.push_back({"fill", fill,
                   [](pixman_image_t*, pixman_image_t* dst) {
                     // The same colour as the fill, with each byte doubled to 16 bits: 0x33
                     // becomes 0x3333.
                     const pixman_color_t colour{0x3333, 0x6666, 0x9999, 0xFFFF};
                     const pixman_rectangle16_t area{0, 0, kWidth, kHeight};
                     pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst, &colour, 1, &area);
                   },
                   full});
  Draw translucentFill{Object(1, 128), whole, whole, kNoColourKey, 32, static_cast<int32_t>(0xFF336699u)};
  modes.push_back({"fill_alpha_128", translucentFill,
                   [](pixman_image_t*, pixman_image_t* dst) {
                     // pixman takes colours already multiplied by their alpha, so the channels are
                     // half those of the opaque fill: 0x3333 becomes 0x1999.
                     const pixman_color_t colour{0x1999, 0x3333, 0x4CCC, 0x8080};
                     const pixman_rectangle16_t area{0, 0, kWidth, kHeight};
                     pixman_image_fill_rectangles(PIXMAN_OP_OVER, dst, &colour, 1, &area);
                   },
                   full});
  AddEffectModes(modes);
  AddGeometryModes(modes);
  AddPictureModes(modes);
  return modes;
}

// The library multiplies the counter by the iterations and divides by the time. A full frame
// counts 0.48, so 1 ms a draw shows as 480 MP/s.
void SetRate(benchmark::State& state, int64_t pixels) {
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Keeps every run's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run that failed leaves no entry, and the table treats it as one that was not run.
      if (!run.error_occurred) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // By full benchmark name, in the run's own time unit. All benchmarks here are registered with
  // the same unit, so it cancels out in the ratios.
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  SetUpSurfaces();
  // The benchmarks below keep references to these elements, so the vector must not grow or shrink
  // once registration has begun.
  static std::vector<Mode> modes = Modes();
  for (Mode& mode : modes) {
    benchmark::RegisterBenchmark(("ours/" + mode.name).c_str(), [&mode](benchmark::State& state) {
      for (auto _ : state) {
        mode.ours();
        // Makes the compiler treat the drawn pixels as read, so it cannot drop or merge the writes
        // of successive draws.
        benchmark::ClobberMemory();
      }
      SetRate(state, mode.pixels);
    });
    if (mode.pixman) {
      benchmark::RegisterBenchmark(("pixman/" + mode.name).c_str(), [&mode](benchmark::State& state) {
        // Wrapped outside the timed loop, so creating these two images is not part of the figure.
        pixman_image_t* src = Wrap(kSource);
        pixman_image_t* dst = Wrap(kDest);
        for (auto _ : state) {
          mode.pixman(src, dst);
          benchmark::ClobberMemory();
        }
        pixman_image_unref(src);
        pixman_image_unref(dst);
        SetRate(state, mode.pixels);
      });
    }
    benchmark::RegisterBenchmark(("memcpy/" + mode.name).c_str(), [&mode](benchmark::State& state) {
      // One unbroken run from the start of the surface, even for modes that draw part of each row:
      // copy_700x500 is set against 1400000 bytes in one piece.
      const size_t bytes = static_cast<size_t>(mode.pixels) * 4;
      for (auto _ : state) {
        std::memcpy(Pixels(kDest), Pixels(kSource), bytes);
        benchmark::ClobberMemory();
      }
      SetRate(state, mode.pixels);
    });
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Runs what was registered above, less what the command line filters out, and fills the
  // reporter's map that the table reads.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The geometry and picture effects are also set against the per-pixel
  // alpha blit of the same 800 x 600 area.
  const auto alphaBlit = reporter.seconds.find("ours/per_pixel_alpha");
  std::printf("\n%-18s %22s %22s %22s\n", "mode", "speed ours/pixman", "time ours/memcpy", "time ours/alpha blit");
  for (const Mode& mode : modes) {
    const auto ours = reporter.seconds.find("ours/" + mode.name);
    // A mode whose own benchmark did not run gets no line. Where only a counterpart is missing,
    // its column keeps the "-" set below.
    if (ours == reporter.seconds.end()) continue;
    const auto pixman = reporter.seconds.find("pixman/" + mode.name);
    const auto copy = reporter.seconds.find("memcpy/" + mode.name);
    char speed[32] = "-";
    char time[32] = "-";
    char overAlpha[32] = "-";
    if (alphaBlit != reporter.seconds.end())
      std::snprintf(overAlpha, sizeof overAlpha, "%.2f", ours->second / alphaBlit->second);
    // The two ratios run opposite ways. Speed is pixman's time over ours, so 2.00 means we take
    // half its time; the memcpy and alpha blit columns are our time over theirs, so there lower is
    // better.
    if (pixman != reporter.seconds.end()) std::snprintf(speed, sizeof speed, "%.2f", pixman->second / ours->second);
    if (copy != reporter.seconds.end()) std::snprintf(time, sizeof time, "%.2f", ours->second / copy->second);
    std::printf("%-18s %22s %22s %22s\n", mode.name.c_str(), speed, time, overAlpha);
  }
  benchmark::Shutdown();
  return 0;
}
