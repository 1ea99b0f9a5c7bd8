/*
 * Recolours whole surfaces through lookup tables and blurs them through integral images, working
 * on locked 32-bit pixels. A tone filter bakes its curves and strength into byte tables, maps the
 * pixels and, when run in place on a surface with a history entry, records a part that can be
 * replayed. A blur takes two calls: type 1 writes the integral image into a second surface, then
 * type 2 or 3 averages boxes read from it. The averaging needs a shared reciprocal table, which
 * ApplyBlurFilter fills before it dispatches. The script commands gather operands and go through
 * the same entry points.
 */
#include "scene/image_filters.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "display/surface/surface_table.h"
#include "scene/command_support.h"
#include "script/command_table.h"

namespace emaki {
namespace {

// Rows are 1024 words apart although boxes end at 1023, so the last word of a row stays 0. The
// entry for h = 2, w = 3 is at 1 * 1024 + 2 = 1026.
constexpr int32_t kReciprocalRowWords = 1024;
constexpr int kLanes = 4;  // B, G, R, A; an integral entry is four 32-bit sums

// The pixels of a 32-bit surface, locked.
struct View {
  uint8_t* pixels;
  int32_t width;
  int32_t height;
  // In bytes, not pixels: Row adds it to a byte pointer.
  int32_t pitch;
  uint8_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
};

std::optional<View> Lock(int slot) {
  SurfaceRecord* record = SurfaceSlot(slot);
  uint8_t* pixels = LockSurfaceSlot(slot, 1);
  if (!record || !pixels) return std::nullopt;
  // Taken to be written (the source too, which costs only a halving kept).
  NoteSurfaceWrite(*record);
  return View{pixels, record->width, record->height, record->pitch};
}

// Dereferences the record unchecked, so call it only after Lock has succeeded for the same slot.
bool Is32Bit(int slot) { return SurfaceSlot(slot)->bytesPerPixel == 4; }

// --- tone filter ---

using ToneTable = std::array<uint8_t, 256>;

// Curve k blended with the input by the strength, for every byte value.
ToneTable BlendedCurve(const ToneCurves& curves, int k, int64_t strength) {
  ToneTable table{};
  const int32_t* c = curves.data() + k * 4;
  for (int32_t x = 0; x < 256; ++x) {
    const int64_t y = ToneCurveAt(c[0], c[1], c[2], c[3], x);
    // Strength 255 gives the curve alone and 0 the input. With strength 128, a curve value of 200
    // at x = 100 gives (25600 + 12700) / 255 = 150. The cast keeps only the low byte, so the
    // result is a true blend only while the strength and the curve outputs stay within 0..255.
    table[static_cast<size_t>(x)] = static_cast<uint8_t>((strength * y + (255 - strength) * x) / 255);
  }
  return table;
}

// Shared by the first application and by the replay, which differ only in `record`: a replay
// passes false, or rebuilding a surface would append the same part to its history again.
int ToneFilter(int dest, int source, int32_t strength, int32_t mode, const ToneCurves& curves, bool record) {
  const std::optional<View> src = Lock(source);
  const std::optional<View> dst = Lock(dest);
  if (!src || !dst) return 0;
  if (Is32Bit(source) && Is32Bit(dest) && (mode == kToneChannels || mode == kToneGrey)) {
    const int32_t width = std::min(src->width, dst->width);
    const int32_t height = std::min(src->height, dst->height);
    // The strength is folded into the tables here, so the pixel loops do nothing but look up
    // bytes.
    const ToneTable t0 = BlendedCurve(curves, 0, strength);
    const ToneTable t1 = BlendedCurve(curves, 1, strength);
    const ToneTable t2 = BlendedCurve(curves, 2, strength);
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* s = src->Row(y);
      uint8_t* d = dst->Row(y);
      if (mode == kToneChannels) {
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
          // All three bytes are read before any is written, because in a filter in place s and d
          // point at the same pixel.
          const uint8_t b = s[0], g = s[1], r = s[2];
          d[0] = t0[b];
          d[1] = t1[g];
          d[2] = t2[r];
        }
      } else {
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
          // The strength blends each curve with this grey, not with the original colour, so even
          // strength 0 leaves a grey picture.
          const int grey = (s[0] + s[1] + s[2]) / 3;
          d[2] = t0[static_cast<size_t>(grey)];
          d[1] = t1[static_cast<size_t>(grey)];
          d[0] = t2[static_cast<size_t>(grey)];
        }
      }
    }
  }
  if (record && dest == source && FindSurfaceHistoryEntry(dest))
    AppendSurfaceHistoryPart(dest, ToneFilterPart(strength, mode, curves), kToneFilterFileId);
  return 1;
}

// --- blur ---

std::vector<uint32_t>& ReciprocalTable() {
  static std::vector<uint32_t> table;
  return table;
}

void EnsureReciprocalTable() {
  std::vector<uint32_t>& table = ReciprocalTable();
  // Entry 0 is 2^24 once the table is filled, so a nonzero first word marks it as ready.
  if (!table.empty() && table[0] != 0) return;
  table.assign(static_cast<size_t>(kMaxBlurSide) * kReciprocalRowWords, 0);
  for (uint32_t h = 1; h <= kMaxBlurSide; ++h) {
    uint32_t* row = table.data() + (h - 1) * kReciprocalRowWords;
    // Rounded down, so a box sum of at most 255 * h * w times this factor stays within 255 * 2^24
    // and fits 32 bits. The smallest entry, for 1023 x 1023, is still 16.
    for (uint32_t w = 1; w <= kMaxBlurSide; ++w) row[w - 1] = (1u << 24) / (h * w);
  }
}

// Entry (x, y) of an integral image: four sums.
struct Integral {
  View view;
  const uint32_t* At(int32_t x, int32_t y) const {
    return reinterpret_cast<const uint32_t*>(view.Row(y)) + static_cast<ptrdiff_t>(x) * kLanes;
  }
};

// Boxes are cut to the image, so limiting the image sides also keeps every box inside the
// reciprocal table. Empty images pass and simply run no loops.
bool FitsBlur(const View& v) {
  return v.width >= 0 && v.height >= 0 && v.width <= kMaxBlurSide && v.height <= kMaxBlurSide;
}

// An integral entry takes four 32-bit pixels, and there is one extra column and row of zeros. An
// image of 640 x 480 therefore needs a surface of exactly 2564 x 481.
bool IsIntegralOf(const View& integral, const View& image) {
  return integral.width == kLanes * (image.width + 1) && integral.height == image.height + 1;
}

// Here `first` is the integral image and `second` the picture; the blurs take them the other way
// round. They must differ, or the sums would overwrite pixels still to be read.
int BuildIntegral(int first, int second) {
  if (first == second) return 0;
  const std::optional<View> src = Lock(second);
  const std::optional<View> sum = Lock(first);
  if (!src || !sum) return 0;
  if (!Is32Bit(first) || !Is32Bit(second) || !FitsBlur(*src) || !IsIntegralOf(*sum, *src)) return 0;
  // Row 0, like entry 0 of each later row, is zero so that boxes touching the top or left edge
  // need no special case in BoxAverage.
  std::fill_n(reinterpret_cast<uint32_t*>(sum->Row(0)), sum->width, 0u);
  for (int32_t y = 1; y <= src->height; ++y) {
    const uint8_t* s = src->Row(y - 1);
    const uint32_t* above = reinterpret_cast<const uint32_t*>(sum->Row(y - 1));
    uint32_t* row = reinterpret_cast<uint32_t*>(sum->Row(y));
    uint32_t run[kLanes] = {0, 0, 0, 0};
    for (int lane = 0; lane < kLanes; ++lane) row[lane] = 0;
    // S(x, y) = S(x, y - 1) + the row's sum up to x: the same wrap-around sums.
    for (int32_t x = 1; x <= src->width; ++x, s += 4) {
      for (int lane = 0; lane < kLanes; ++lane) {
        run[lane] += s[lane];
        row[x * kLanes + lane] = above[x * kLanes + lane] + run[lane];
      }
    }
  }
  return 1;
}

// The average of the box [x0, x1) x [y0, y1) into one destination pixel.
inline void BoxAverage(const Integral& s, int32_t x0, int32_t x1, int32_t y0, int32_t y1, const uint32_t* table,
                       uint8_t* out) {
  // The bounds are half open and must not be empty: x1 == x0 or y1 == y0 would index before the
  // entry of the box. The area is that of the cut box, so pixels near an edge are not darkened.
  const uint32_t factor = table[(y1 - y0 - 1) * kReciprocalRowWords + (x1 - x0 - 1)];
  // The box sum is the lower right corner plus the upper left, less the other two. A single pixel
  // of value 90 gives 90 * 2^24 >> 24 = 90, so radius 0 copies the pixel; larger boxes round down.
  const uint32_t* s11 = s.At(x1, y1);
  const uint32_t* s00 = s.At(x0, y0);
  const uint32_t* s01 = s.At(x0, y1);
  const uint32_t* s10 = s.At(x1, y0);
  for (int lane = 0; lane < kLanes; ++lane)
    out[lane] = static_cast<uint8_t>(((s11[lane] + s00[lane] - s01[lane] - s10[lane]) * factor) >> 24);
}

// Radii past the largest surface change nothing; negative ones would make
// empty boxes.
int32_t ClampRadius(int64_t r) { return static_cast<int32_t>(std::clamp<int64_t>(r, 0, kMaxBlurSide)); }

struct BlurPair {
  View dest;
  Integral sum;
};

// Every check that BoxAverage relies on is made here: two different 32-bit slots, a destination
// within the table and an integral image of the matching size.
std::optional<BlurPair> LockBlurPair(int first, int second) {
  if (first == second) return std::nullopt;
  const std::optional<View> sum = Lock(second);
  const std::optional<View> dst = Lock(first);
  if (!sum || !dst) return std::nullopt;
  if (!Is32Bit(first) || !Is32Bit(second) || !FitsBlur(*dst) || !IsIntegralOf(*sum, *dst)) return std::nullopt;
  return BlurPair{*dst, Integral{*sum}};
}

int BoxBlur(int first, int second, int32_t rx, int32_t ry) {
  const std::optional<BlurPair> pair = LockBlurPair(first, second);
  if (!pair) return 0;
  const View& dst = pair->dest;
  const int32_t hx = ClampRadius(rx), hy = ClampRadius(ry);
  // The column bounds are the same for each row, so they are worked out once. With width 640 and
  // radius 2, x = 0 covers [0, 3), x = 5 covers [3, 8) and x = 639 covers [637, 640).
  std::vector<int32_t> x0(static_cast<size_t>(dst.width)), x1(static_cast<size_t>(dst.width));
  for (int32_t x = 0; x < dst.width; ++x) {
    x0[static_cast<size_t>(x)] = std::max(x - hx, 0);
    x1[static_cast<size_t>(x)] = std::min(x + hx + 1, dst.width);
  }
  // Read without a check: ApplyBlurFilter must have filled the table first.
  const uint32_t* table = ReciprocalTable().data();
  for (int32_t y = 0; y < dst.height; ++y) {
    const int32_t y0 = std::max(y - hy, 0), y1 = std::min(y + hy + 1, dst.height);
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < dst.width; ++x, d += 4)
      BoxAverage(pair->sum, x0[static_cast<size_t>(x)], x1[static_cast<size_t>(x)], y0, y1, table, d);
  }
  return 1;
}

int32_t Param(std::span<const int32_t> params, size_t n, int32_t preset = 0) {
  return n < params.size() ? params[n] : preset;
}

// The radius for each depth byte; 64-bit so large parameters cannot overflow.
std::array<int32_t, 256> DepthRadii(std::span<const int32_t> params) {
  // P3 is the centre depth, P4 the radius near it and P5 the radius far from it. P6 and P8 are the
  // widths of the flat band below and above the centre, P7 and P9 those of the ramps beyond. With
  // P3..P9 = 100, 0, 8, 10, 20, 10, 40, depths 90 to 109 get radius 0, depth 80 gets 8 * 10 / 20 =
  // 4, depth 130 gets 20 * 8 / 40 = 4, and depths below 70 or from 150 get 8.
  const int64_t p3 = Param(params, 3), p4 = Param(params, 4), p5 = Param(params, 5), p6 = Param(params, 6),
                p7 = Param(params, 7), p8 = Param(params, 8), p9 = Param(params, 9);
  std::array<int32_t, 256> radii{};
  for (int64_t d = 0; d < 256; ++d) {
    int64_t c;
    // Each division is reached only when its divisor is above 0.
    if (d < p3 - p6 - p7)
      c = p5;
    else if (d < p3 - p6)
      c = p4 + (p5 - p4) * (p3 - p6 - d) / p7;
    else if (d < p3 + p8)
      c = p4;
    else if (d < p3 + p8 + p9)
      c = p4 + (d - p8 - p3) * (p5 - p4) / p9;
    else
      c = p5;
    radii[static_cast<size_t>(d)] = ClampRadius(c);
  }
  return radii;
}

int DepthBlur(int first, int second, std::span<const int32_t> params) {
  const int depthSlot = Param(params, 0, -1);
  // The depth is read while the destination is written, so one surface cannot serve as both.
  if (first == depthSlot) return 0;
  const std::optional<View> depth = Lock(depthSlot);
  if (!depth) return 0;
  const std::optional<BlurPair> pair = LockBlurPair(first, second);
  // An empty depth surface has no edge to repeat, and its clamp range would run from 0 to -1.
  if (!pair || !Is32Bit(depthSlot) || depth->width <= 0 || depth->height <= 0) return 0;
  const View& dst = pair->dest;
  const std::array<int32_t, 256> radii = DepthRadii(params);
  // Depth pixels outside the depth surface repeat its nearest edge.
  const int64_t ox = Param(params, 1), oy = Param(params, 2);
  std::vector<int32_t> depthX(static_cast<size_t>(dst.width));
  for (int32_t x = 0; x < dst.width; ++x)
    depthX[static_cast<size_t>(x)] = static_cast<int32_t>(std::clamp<int64_t>(ox + x, 0, depth->width - 1));
  const uint32_t* table = ReciprocalTable().data();
  for (int32_t y = 0; y < dst.height; ++y) {
    const uint8_t* dr = depth->Row(static_cast<int32_t>(std::clamp<int64_t>(oy + y, 0, depth->height - 1)));
    uint8_t* d = dst.Row(y);
    for (int32_t x = 0; x < dst.width; ++x, d += 4) {
      // Only byte 0 of the depth pixel, its blue, chooses the radius.
      const int32_t c = radii[dr[static_cast<ptrdiff_t>(depthX[static_cast<size_t>(x)]) * 4]];
      BoxAverage(pair->sum, std::max(x - c, 0), std::min(x + c + 1, dst.width), std::max(y - c, 0),
                 std::min(y + c + 1, dst.height), table, d);
    }
  }
  return 1;
}

// --- commands ---

constexpr int32_t kColFilterGrey = 1;
constexpr int32_t kColFilterSepia = 17;
// The output curves are for R, G and B in that order, as the grey mode applies them. At full
// strength, grey 128 becomes R 128, G 105, B 90 and white stays white.
constexpr ToneCurves kSepiaCurves{255, 0, 255, 255, 128, 0, 105, 255, 128, 0, 90, 255};

// The surface history keeps the strength and each curve value in a byte:
// taken as a byte can hold them, the filter a load replays is the one shown.
int32_t ToneByte(int32_t value) { return std::clamp(value, 0, 255); }

// A missing curve value is the identity curve's, so short forms change less.
void ColFilter(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t dest = FetchIntOr(cursor, -1);
  const int32_t source = FetchIntOr(cursor, -1);
  const int32_t strength = ToneByte(FetchIntOr(cursor, 0));
  const int32_t mode = FetchIntOr(cursor, 0);
  ToneCurves curves{};
  for (size_t i = 0; i < curves.size(); ++i) curves[i] = ToneByte(FetchIntOr(cursor, kIdentityToneCurves[i]));
  // Both presets ignore the script's curve values. With the identity curves the blend returns its
  // input, so the grey preset looks the same at every strength.
  if (mode == kColFilterGrey)
    return static_cast<void>(ApplyToneFilter(dest, source, strength, kToneGrey, kIdentityToneCurves));
  if (mode == kColFilterSepia)
    return static_cast<void>(ApplyToneFilter(dest, source, strength, kToneGrey, kSepiaCurves));
  // The sepia value must be caught above, since 17 & 15 is also the grey mode. Any other value
  // with low bits 1, such as 33, tones the grey through the script's own curves.
  ApplyToneFilter(dest, source, strength, mode & 15, curves);
}

constexpr int32_t kBlurTableOnlyToo = 255;
constexpr size_t kDepthBlurParams = 10;

void BlurFilter(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t op = FetchIntOr(cursor, -1);
  const int32_t first = FetchIntOr(cursor, -1);
  const int32_t second = FetchIntOr(cursor, -1);
  switch (op) {
    case kBlurTableOnly:
    // Both table-only values reach the default case of ApplyBlurFilter, which has filled the table
    // by then and returns 1. An op not listed here returns without filling it.
    case kBlurTableOnlyToo:
    case kBlurIntegralImage: ApplyBlurFilter(op, first, second); return;
    case kBlurBox: {
      const int32_t rx = FetchIntOr(cursor, 0);
      const int32_t params[] = {rx, FetchIntOr(cursor, 0)};
      ApplyBlurFilter(op, first, second, params);
      return;
    }
    case kBlurDepth: {
      std::array<int32_t, kDepthBlurParams> params{};
      params[0] = FetchIntOr(cursor, -1);
      for (size_t i = 1; i < params.size(); ++i) params[i] = FetchIntOr(cursor, 0);
      ApplyBlurFilter(op, first, second, params);
      return;
    }
    default: return;
  }
}

}  // namespace

int32_t ToneCurveAt(int32_t pivot, int32_t at0, int32_t atPivot, int32_t at255, int32_t x) {
  const int64_t p = pivot, o0 = at0, op = atPivot, o255 = at255;
  // x <= 255, so the second segment is only reached with p < 255.
  const int64_t y = p > 0 && x <= p ? o0 + (op - o0) * x / p : op + (o255 - op) * (x - p) / (255 - p);
  return static_cast<int32_t>(y);
}

int ApplyToneFilter(int dest, int source, int32_t strength, int32_t mode, const ToneCurves& curves) {
  return ToneFilter(dest, source, strength, mode, curves, true);
}

SurfaceHistoryPart ToneFilterPart(int32_t strength, int32_t mode, const ToneCurves& curves) {
  SurfaceHistoryPart part{};
  // The strength fills the low byte and the mode the bits above it: strength 200 in mode 1 is
  // stored as 456. A strength outside 0..255 would spill into the mode.
  part.words[2] = static_cast<int32_t>(static_cast<uint32_t>(strength) + static_cast<uint32_t>(mode) * 256u);
  for (size_t k = 0; k < 3; ++k) {
    uint32_t word = 0;
    // The first value of a curve goes into the lowest byte, so {128, 0, 105, 255} becomes
    // 0xFF690080. ReplayToneFilterPart unpacks in the same order; change the two together.
    for (size_t i = 0; i < 4; ++i) word |= (static_cast<uint32_t>(curves[k * 4 + i]) & 0xFF) << (8 * i);
    part.words[3 + k] = static_cast<int32_t>(word);
  }
  return part;
}

int ReplayToneFilterPart(int slot, const SurfaceHistoryPart& part) {
  const auto word2 = static_cast<uint32_t>(part.words[2]);
  ToneCurves curves{};
  for (size_t k = 0; k < 3; ++k)
    for (size_t i = 0; i < 4; ++i)
      curves[k * 4 + i] = static_cast<int32_t>((static_cast<uint32_t>(part.words[3 + k]) >> (8 * i)) & 0xFF);
  return ToneFilter(slot, slot, static_cast<int32_t>(word2 & 0xFF), part.words[2] >> 8, curves, false);
}

uint32_t BlurReciprocal(int32_t h, int32_t w) {
  if (h < 1 || w < 1 || h > kMaxBlurSide || w > kMaxBlurSide) return 0;
  EnsureReciprocalTable();
  return ReciprocalTable()[static_cast<size_t>(h - 1) * kReciprocalRowWords + static_cast<size_t>(w - 1)];
}

int ApplyBlurFilter(int32_t type, int first, int second, std::span<const int32_t> params) {
  EnsureReciprocalTable();
  switch (type) {
    case kBlurIntegralImage: return BuildIntegral(first, second);
    case kBlurBox: return BoxBlur(first, second, Param(params, 0), Param(params, 1));
    case kBlurDepth: return DepthBlur(first, second, params);
    default: return 1;
  }
}

void BindImageFilterCommands() {
  BindRunHandler("ColFilter", ColFilter);
  BindRunHandler("BlurFilter", BlurFilter);
}

}  // namespace emaki
