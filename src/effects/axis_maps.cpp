/*
 * Writes axis maps into effect slots and shapes their tables. BuildAxisMap lays out header, pixel
 * pairs and both tables in one block, with PixelPair computing the pair of each pixel. Later calls
 * find the parts again through OpenAxisMap, which gives an empty view unless the header accounts
 * for the whole block, so a map must be built before ShapeAxisTable has any effect.
 * RunAxisMapOperation turns operation numbers into these calls.
 */
#include "effects/axis_maps.h"

#include <cmath>

#include "effects/wrap_math.h"
#include "script/byte_order.h"
#include "script/fixed_math.h"

namespace emaki {
namespace {

constexpr int32_t kMaxAxisExtent = 32767;
// 1 / pi in single precision, as the angle formula has it.
constexpr double kInversePi = 0.31830987732601135;

// The 16-bit angle of (x, y).
int32_t AxisAngle(int32_t x, int32_t y) {
  // atan2 gives -pi..pi, and the mask moves negative angles to the upper half of 0..65535. The
  // constant is slightly below 1 / pi, so truncation lands one short on the axes: (-1, 0) gives
  // 32767, and (0, -1) gives -16383, which becomes 49153.
  const double turn = std::atan2(static_cast<double>(y), static_cast<double>(x)) * 32768.0 * kInversePi;
  return SaturatingTrunc(turn) & 0xFFFF;
}

// The distance as a signed 16-bit value.
int32_t AxisDistance(int32_t x, int32_t y) {
  const double sq = static_cast<double>(x) * x + static_cast<double>(y) * y;
  return static_cast<int16_t>(static_cast<uint16_t>(SaturatingTrunc(std::sqrt(sq))));
}

// Limits only the upper end; with a count of 0, a v of 0 or more gives -1.
int32_t BelowCount(int32_t v, int32_t count) { return v < count ? v : count - 1; }

void PixelPair(AxisField field, int32_t x, int32_t y, int32_t width, int32_t height, int32_t nr, int32_t na,
               int32_t* w0, int32_t* w1) {
  const int32_t cx = x - width / 2, cy = y - height / 2;
  switch (field) {
    // The angle is scaled to 0..na - 1: with na = 360, angle 8192 gives (8192 * 360) >> 16 = 45.
    case AxisField::kPolar:
      *w0 = BelowCount(AxisDistance(cx, cy), nr);
      *w1 = static_cast<int32_t>((static_cast<uint32_t>(AxisAngle(cx, cy)) * static_cast<uint32_t>(na)) >> 16);
      return;
    // Gives a position about (nr / 2, na / 2), not capped to the counts. With height 360, row 90
    // has t = 16384, a quarter turn, so w0 stays at nr / 2 and w1 grows with x.
    case AxisField::kRotation: {
      // Row y is the angle, column x the radius.
      const int32_t t = (y << 16) / height;
      *w0 = nr / 2 + ((x * CosFixed(t)) >> 16);
      *w1 = na / 2 + ((x * SinFixed(t)) >> 16);
      return;
    }
    // The words swap roles here: w0 is the angle scaled to nr, and w1 falls with distance. With na
    // = 100, q is 100 at the centre and 8000000 / (800 * 100 + 80000) = 50 at distance 800.
    case AxisField::kLens: {
      *w0 = static_cast<int32_t>((static_cast<uint32_t>(AxisAngle(cx, cy)) * static_cast<uint32_t>(nr)) >> 16);
      const int64_t r = AxisDistance(cx, cy);
      // r (at most 23170 for a 32767-wide field) and na are not negative,
      // so the divisor is at least 80000; both products in 64 bits.
      const int64_t q = int64_t{na} * 80000 / (r * na + 80000);
      *w1 = BelowCount(Wrap32(q), nr);
      return;
    }
  }
}

}  // namespace

uint8_t* BuildAxisMap(int32_t slot, AxisField field, int32_t width, int32_t height, int32_t nr, int32_t na) {
  for (int32_t v : {width, height, nr, na})
    if (v < 0 || v > kMaxAxisExtent) return nullptr;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Summed in 64 bits because all four sizes at 32767 give 4294967312 bytes, 16 more than 32 bits
  // can count.
  const uint64_t size = kAxisMapHeaderBytes + 4 * (pixels + static_cast<uint64_t>(nr) + static_cast<uint64_t>(na));
  uint8_t* block = TakeEffectSlot(slot, size);
  if (!block) return nullptr;
  PutBlockWord(block, width);
  PutBlockWord(block + 2, height);
  PutBlockWord(block + 4, nr);
  PutBlockWord(block + 6, na);
  // For a 4 x 2 field with nr = 3, the radius table starts at 20 + 4 * 8 = 52 and the angle table
  // at 52 + 12 = 64.
  const auto radiusOffset = static_cast<uint32_t>(kAxisMapHeaderBytes + 4 * pixels);
  PutLe32(block + 8, kAxisMapHeaderBytes);
  PutLe32(block + 12, radiusOffset);
  PutLe32(block + 16, radiusOffset + 4 * static_cast<uint32_t>(nr));
  uint8_t* out = block + kAxisMapHeaderBytes;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x, out += 4) {
      int32_t w0 = 0, w1 = 0;
      PixelPair(field, x, y, width, height, nr, na, &w0, &w1);
      PutBlockWord(out, w0);
      PutBlockWord(out + 2, w1);
    }
  }
  return block;
}

int16_t AxisMapView::Pixel(int32_t x, int32_t y, int word) const {
  return BlockWord(data + pixelOffset + 4 * (static_cast<uint64_t>(y) * width + x) + 2 * word);
}
int16_t AxisMapView::Radius(int32_t i, int word) const { return BlockWord(data + radiusOffset + 4 * i + 2 * word); }
int16_t AxisMapView::Angle(int32_t i, int word) const { return BlockWord(data + angleOffset + 4 * i + 2 * word); }

AxisMapView OpenAxisMap(int32_t slot) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data || b.size < kAxisMapHeaderBytes) return {};
  AxisMapView v;
  v.width = BlockWord(b.data);
  v.height = BlockWord(b.data + 2);
  v.radiusCount = BlockWord(b.data + 4);
  v.angleCount = BlockWord(b.data + 6);
  v.pixelOffset = GetLe32(b.data + 8);
  v.radiusOffset = GetLe32(b.data + 12);
  v.angleOffset = GetLe32(b.data + 16);
  // The offsets must describe exactly this block.
  const uint64_t pixels = static_cast<uint64_t>(v.width < 0 ? 0 : v.width) * (v.height < 0 ? 0 : v.height);
  if (v.width < 0 || v.height < 0 || v.radiusCount < 0 || v.angleCount < 0) return {};
  // The sums are in 64 bits, so a large offset cannot wrap round and match by accident.
  if (v.pixelOffset != kAxisMapHeaderBytes || v.radiusOffset != kAxisMapHeaderBytes + 4 * pixels ||
      v.angleOffset != uint64_t{v.radiusOffset} + 4 * static_cast<uint64_t>(v.radiusCount) ||
      uint64_t{v.angleOffset} + 4 * static_cast<uint64_t>(v.angleCount) != b.size) {
    return {};
  }
  // Set last, since the view counts as present as soon as data is not null.
  v.data = b.data;
  return v;
}

void ShapeAxisTable(int32_t slot, AxisTable table, int word, AxisShape shape, const int32_t (&p)[4]) {
  const AxisMapView map = OpenAxisMap(slot);
  if (!map) return;
  const int32_t count = table == AxisTable::kRadius ? map.radiusCount : map.angleCount;
  if (count <= 0) return;
  uint8_t* entries = map.data + (table == AxisTable::kRadius ? map.radiusOffset : map.angleOffset);
  const int32_t p3 = p[0], p4 = p[1], p5 = p[2], p6 = p[3];
  for (int32_t i = 0; i < count; ++i) {
    int64_t value = 0;
    switch (shape) {
      case AxisShape::kFill: value = p3; break;
      case AxisShape::kRamp:
        // Testing p3 first means that a p5 below p3 never interpolates: the table steps from p4 to
        // p6 at index p3. Otherwise, with p3 = 10, p4 = 0, p5 = 20 and p6 = 100, entry 15 gets 5 *
        // 100 / 10 = 50.
        if (i < p3) {
          value = p4;
        } else if (i > p5) {
          value = p6;
        } else if (p5 == p3) {
          continue;  // would divide by zero: the entry keeps its value
        } else {
          value = ((int64_t{p5} - i) * p4 + (int64_t{i} - p3) * p6) / (int64_t{p5} - p3);
        }
        break;
      case AxisShape::kSine:
      case AxisShape::kDecayingSine: {
        int64_t amplitude = p3;
        // The amplitude falls linearly from p3 at entry 0 to zero at entry p6. As i starts at 0, i
        // < p6 also rules out a zero divisor.
        if (shape == AxisShape::kDecayingSine) amplitude = i < p6 ? (int64_t{p6} - i) * p3 / p6 : 0;
        // p4 counts the waves over the whole table and p5 shifts them: with 64 entries and p4 = 2,
        // entry 8 is at 16384, a quarter turn.
        const int32_t phase = Add32(Mul32(Shl32(i, 16), p4) / count, p5);
        value = (SinFixed(phase) * amplitude) >> 16;
        break;
      }
    }
    // Only the chosen word changes, so the two words of a table can have different shapes.
    PutBlockWord(entries + 4 * i + 2 * word, Wrap32(value));
  }
}

// True means that the number was recognised, even if the build was refused or the slot holds no
// map.
bool RunAxisMapOperation(int32_t operation, int32_t slot, const int32_t (&p)[4]) {
  switch (operation) {
    case 0: BuildAxisMap(slot, AxisField::kPolar, p[0], p[1], p[2], p[3]); return true;
    case 1: BuildAxisMap(slot, AxisField::kRotation, p[0], p[1], p[2], p[3]); return true;
    case 16: BuildAxisMap(slot, AxisField::kLens, p[0], p[1], p[2], p[3]); return true;
    default: break;
  }
  if (operation < 256 || operation > 307) return false;
  // 256 + 16 * shape + 2 * table + word.
  const int32_t shapeCode = (operation - 256) >> 4;
  // Operation 291 is 256 + 35: shape code 2 (sine) and low part 3, so word 1 of the angle table.
  // The range check above keeps the shape code within 0..3.
  const int32_t low = (operation - 256) & 15;
  if (low > 3) return false;
  static constexpr AxisShape kShapes[] = {AxisShape::kFill, AxisShape::kRamp, AxisShape::kSine,
                                          AxisShape::kDecayingSine};
  ShapeAxisTable(slot, low >= 2 ? AxisTable::kAngle : AxisTable::kRadius, low & 1, kShapes[shapeCode], p);
  return true;
}

}  // namespace emaki
