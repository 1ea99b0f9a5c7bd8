/*
 * Fills displacement grids, whose entries say how far each lattice node is shifted.
 * AllocDisplacementGrid takes the slot and writes the counts; the other entry points reopen the
 * block as a view and do nothing without one. FillDisplacementGrid picks a generator, which walks
 * the nodes through ForEachEntry and writes through StoreEntry. The generators that work about a
 * centre get each node's angle and distance from NodeAt. Angles are 16-bit turns, 65536 to the
 * circle, and sines and cosines are scaled by 65536.
 */
#include "effects/displacement_grids.h"

#include <algorithm>
#include <cmath>

#include "effects/wrap_math.h"
#include "script/fixed_math.h"
#include "script/random.h"

namespace emaki {
namespace {

// 65536 / (2 pi): radians to 16-bit angle units.
constexpr double kAngleUnitsPerRadian = 10430.37806021874;

// Keeps the low 16 bits of each offset and checks no bounds, so the caller must have asked Holds
// first.
void StoreEntry(const DisplacementGridView& grid, int64_t c, int64_t r, int32_t dx, int32_t dy) {
  PutBlockWord(grid.EntryAt(c, r), dx);
  PutBlockWord(grid.EntryAt(c, r) + 2, dy);
}

// (CosFixed(angle) * length) >> 16 and the same with the sine, 32-bit.
int32_t CosPart(int32_t angle, int32_t length) { return Mul32(CosFixed(angle), length) >> 16; }
int32_t SinPart(int32_t angle, int32_t length) { return Mul32(SinFixed(angle), length) >> 16; }

// A node relative to the centre: X, Y, its angle and its whole-pixel distance.
struct Node {
  int32_t x;
  int32_t y;
  int32_t angle;
  int32_t distance;
};

// Nodes lie 16 pixels apart: column 3 with centreX 40 gives x = 8. The length comes with 8
// fraction bits, which the shift drops.
Node NodeAt(int64_t c, int64_t r, int32_t centreX, int32_t centreY) {
  Node n{};
  n.x = Sub32(Wrap32(16 * c), centreX);
  n.y = Sub32(Wrap32(16 * r), centreY);
  int32_t length = 0;
  AtanDistFixed(&n.angle, &length, n.x, n.y);
  n.distance = length >> 8;
  return n;
}

// The node moved to the point at its own distance and angle phi.
void StoreTurned(const DisplacementGridView& grid, int64_t c, int64_t r, const Node& n, int32_t phi, int32_t length) {
  // Stores target minus node, so an unchanged angle and distance give about zero. A node at (100,
  // 0) turned by 16384 at length 100 gets (-100, 100).
  StoreEntry(grid, c, r, Sub32(CosPart(phi, length), n.x), Sub32(SinPart(phi, length), n.y));
}

// The header may promise more entries than the block has room for. Entries are visited in storage
// order, so once one does not fit, no later one can, and the whole walk ends.
template <typename Fill>
void ForEachEntry(const DisplacementGridView& grid, Fill fill) {
  for (int64_t r = 0; r < grid.rows; ++r) {
    for (int64_t c = 0; c < grid.columns; ++c) {
      if (!grid.Holds(c, r)) return;
      fill(c, r);
    }
  }
}

// Each offset is a vector at angle phi, which advances by p7 a column and p8 a row. Its length
// swings between 0 and p6 from row to row: where the amplitude cosine is 0, it is p6 * 65536 /
// 131072, half of p6.
void FillWave(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p5 = p[2], p6 = p[3], p7 = p[4], p8 = p[5], p9 = p[6], p10 = p[7];
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const int32_t start = Add32(p5, Mul32(Wrap32(r), p8));
    const int32_t amplitudePhase = Add32(p9, Mul32(Wrap32(r), p10));
    const int32_t amplitude = Mul32(Add32(CosFixed(amplitudePhase), 65536), p6) / 131072;
    const int32_t phi = Add32(start, Mul32(Wrap32(c), p7));
    StoreEntry(grid, c, r, CosPart(phi, amplitude), SinPart(phi, amplitude));
  });
}

void FillScatter(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p6 = p[3];
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    // Two draws a node, in separate statements so that their order is fixed; swapping them would
    // change the grid a random sequence gives. u spans a quarter turn, so its cosine keeps one
    // sign, and lengths crowd towards p6: u = 8192 already gives about 0.71 * p6.
    const auto t = static_cast<int32_t>(Random(65536));
    const auto u = static_cast<int32_t>(Random(16384));
    const int32_t radius = CosPart(u, p6);
    StoreEntry(grid, c, r, CosPart(t, radius), SinPart(t, radius));
  });
}

void FillRipple(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p3 = p[0], p4 = p[1], p5 = p[2], p6 = p[3], p7 = p[4], p8 = p[5], p9 = p[6], p10 = p[7];
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const Node n = NodeAt(c, r, p3, p4);
    const int32_t rho = n.distance;
    int32_t m = p6;
    // With p8 above 0 the ripple has full strength up to distance p8, fades along a quarter cosine
    // and is gone beyond p9. For p8 = 100 and p9 = 200, distance 150 gives angle 8192, about 0.71
    // of p6. If p9 is not above p8 there is no fade, only a cut at p9.
    if (p8 > 0) {
      if (rho > p9) {
        m = 0;
      } else if (p9 > p8 && rho > p8) {
        m = Mul32(CosFixed(Div32(Shl32(Sub32(rho, p8), 14), Sub32(p9, p8))), m) >> 16;
      }
    }
    // The remainder is taken before the shift, which keeps the shifted value small. With p7 = 32,
    // distance 70 leaves 6, and (6 << 16) / 32 = 12288 is its place in the wave.
    const int32_t w = Mul32(CosFixed(Add32(Div32(Shl32(Mod32(rho, p7), 16), p7), p5)), m) >> 16;
    // A negative p10 makes the offsets point along the line from the centre; otherwise they all
    // share direction p10.
    const int32_t direction = p10 >= 0 ? p10 : n.angle;
    StoreEntry(grid, c, r, CosPart(direction, w), SinPart(direction, w));
  });
}

void FillSwirl(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p3 = p[0], p4 = p[1], p5 = p[2], p6 = p[3], p7 = p[4];
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const Node n = NodeAt(c, r, p3, p4);
    // The centre gets no twist, the rim at p6 the full p7, and everything beyond keeps p7. Halfway
    // out the angle is 8192, so the twist is about 0.71 * p7. The caller ensures that p6 is above
    // 0.
    const int32_t twist = n.distance > p6 ? p7 : Mul32(CosFixed(Div32(Shl32(Sub32(p6, n.distance), 14), p6)), p7) >> 16;
    StoreTurned(grid, c, r, n, Add32(Add32(n.angle, twist), p5), n.distance);
  });
}

// theta - ((radius - reach) * twist) / radius with a 64-bit product, as a
// 16-bit angle.
int32_t LensAngle(int32_t theta, int32_t radius, int32_t reach, int32_t twist) {
  // The twist is full at reach 0, gone at reach = radius and reversed beyond it. With radius 100,
  // reach 50 and twist 16384 the turn is 8192. The radius must not be 0.
  const __int128 product = static_cast<__int128>(int64_t{radius} - reach) * twist;
  const auto turn = static_cast<int64_t>(product / radius);
  return Sub32(theta, Wrap32(turn)) & 0xFFFF;
}

// Three cases after the empty radius: a lens above the radius only twists, one at or below half
// the radius gives a constant offset, and one between them also stretches distances.
void FillLens(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p3 = p[0], p4 = p[1], twist = p[2], radius = p[3], lens = p[4];
  if (radius <= 0) {
    ForEachEntry(grid, [&](int64_t c, int64_t r) { StoreEntry(grid, c, r, 0, 0); });
    return;
  }
  if (radius < lens) {
    ForEachEntry(grid, [&](int64_t c, int64_t r) {
      const Node n = NodeAt(c, r, p3, p4);
      if (n.distance >= radius) return StoreEntry(grid, c, r, 0, 0);
      StoreTurned(grid, c, r, n, LensAngle(n.angle, radius, n.distance, twist), n.distance);
    });
    return;
  }
  const int64_t k = 2 * int64_t{lens} - radius;
  if (k <= 0) {
    ForEachEntry(grid, [&](int64_t c, int64_t r) { StoreEntry(grid, c, r, -4096, -4096); });
    return;
  }
  // k <= radius, so it fits 32 bits.
  const auto k32 = static_cast<int32_t>(k);
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const Node n = NodeAt(c, r, p3, p4);
    if (n.distance >= radius) return StoreEntry(grid, c, r, 0, 0);
    // With radius 100 and lens 75, k is 50, so distance 40 reaches 40 * 75 / 50 = 60. Capping the
    // distance at 2 * k limits the reach to 2 * lens. The angle uses the full reach; only the
    // stored length stops at 2048.
    const int32_t reach = Mul32(static_cast<int32_t>(std::min<int64_t>(n.distance, 2 * k)), lens) / k32;
    StoreTurned(grid, c, r, n, LensAngle(n.angle, radius, reach, twist), std::min(reach, 2048));
  });
}

void FillBulge(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const int32_t p3 = p[0], p4 = p[1], p5 = p[2], p6 = p[3], p7 = p[4];
  // s keeps 8 fraction bits, which is why the final shift is 24, 16 for the sine or cosine and 8
  // for these. With p5 = 16384 and p7 = 10, s is -2560; at distance p6 / 2 and angle 0, dx is
  // (65536 * -2560) >> 24 = -10, towards the centre.
  const int32_t s = Sub32(0, Mul32(SinFixed(p5), p7) >> 8);
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const Node n = NodeAt(c, r, p3, p4);
    const int32_t m = Mul32(SinFixed(Div32(Shl32(n.distance, 15), p6)), s) >> 16;
    StoreEntry(grid, c, r, Mul32(CosFixed(n.angle), m) >> 24, Mul32(SinFixed(n.angle), m) >> 24);
  });
}

double Unit(int32_t fixed) { return fixed / 65536.0; }

// The clamp keeps the offset within the stored 16 bits; 40000 would otherwise read back as -25536.
int32_t PlaneOffset(double v) { return SaturatingTrunc(std::clamp(v, -16384.0, 16384.0)); }

// Finds, for each node, the point of a scaled, turned and shifted plane that projects onto it, and
// stores the difference. z1 to z4 are the plane's x and y terms already multiplied by d, z5 and z6
// its depth terms. With no turn or shift, p[7] = 131072 and a nonzero d, a node at x = 32 finds sx
// = 16 and stores -16.
void FillPlane(const DisplacementGridView& grid, const int32_t (&p)[12]) {
  const double cx = p[0], cy = p[1], d = p[3], ox = p[4], oy = p[5], oz = p[6];
  const double c1 = Unit(CosFixed(p[9])), s1 = Unit(SinFixed(p[9]));
  const double c2 = Unit(CosFixed(p[10])), s2 = Unit(SinFixed(p[10]));
  const double c3 = Unit(CosFixed(p[11])), s3 = Unit(SinFixed(p[11]));
  const double h = p[7] / 65536.0, v = p[8] / 65536.0;
  const double z1 = d * h * (c2 * c3 + s2 * s1 * s3);
  const double z2 = d * v * (s2 * s1 * c3 - c2 * s3);
  const double z3 = d * h * c1 * s3;
  const double z4 = d * v * c1 * c3;
  const double z5 = h * (c2 * s1 * s3 - s2 * c3);
  const double z6 = v * (s2 * s3 + c2 * s1 * c3);
  ForEachEntry(grid, [&](int64_t c, int64_t r) {
    const double y = 16.0 * static_cast<double>(r) - cy;
    const double x = 16.0 * static_cast<double>(c) - cx;
    const double pp = z3 - z5 * y, q = z4 - z6 * y, s = (oz + d) * y - oy * d;
    const double u = z1 - z5 * x, vv = z2 - z6 * x, w = (oz + d) * x - ox * d;
    const double denomX = q * u - pp * vv;
    const double denomY = pp * vv - q * u;
    // Solves u * sx + vv * sy = w and pp * sx + q * sy = s by determinants. A zero determinant
    // means no single solution, so a far point stands in.
    double sx = denomX == 0.0 ? 16384.0 : (q * w - s * vv) / denomX;
    double sy = denomY == 0.0 ? 16384.0 : (pp * w - s * u) / denomY;
    // A source point behind the viewer is thrown far out, away from its side.
    if (sx * z5 + sy * z6 + oz + d < 0) {
      sx = sx >= 0 ? -16384.0 : 16384.0;
      sy = sy >= 0 ? -16384.0 : 16384.0;
    }
    StoreEntry(grid, c, r, PlaneOffset(sx - x), PlaneOffset(sy - y));
  });
}

}  // namespace

// Two non-negative 32-bit counts cannot overflow the 64-bit size, even at their maximum.
uint8_t* AllocDisplacementGrid(int32_t slot, int32_t columns, int32_t rows) {
  // A negative count asks for no sensible size: the take fails.
  const uint64_t size =
      columns < 0 || rows < 0
          ? UINT64_MAX
          : kGridHeaderBytes + uint64_t{kGridEntryBytes} * static_cast<uint64_t>(columns) * static_cast<uint64_t>(rows);
  uint8_t* block = TakeEffectSlot(slot, size);
  if (!block) return nullptr;
  PutBlockWord(block, columns);
  PutBlockWord(block + 2, rows);
  return block;
}

bool SetGridEntry(int32_t slot, int32_t column, int32_t row, int32_t mode, int32_t dx, int32_t dy, int32_t angle,
                  int32_t radius) {
  const DisplacementGridView grid = OpenDisplacementGrid(slot);
  if (!grid || !grid.Holds(column, row)) return false;
  // Turns (dx, dy) into angle and length, adds the given ones and goes on as a polar entry. (100,
  // 0) with angle 16384 and radius 20 becomes length 120 at a quarter turn, stored as (0, 120).
  if (mode == kGridEntryPolarOffset) {
    const double x = dx, y = dy;
    angle = Add32(angle, SaturatingTrunc(std::atan2(y, x) * kAngleUnitsPerRadian));
    radius = Add32(radius, SaturatingTrunc(std::sqrt(x * x + y * y)));
    mode = kGridEntryPolar;
  }
  if (mode == kGridEntryPolar) {
    dx = CosPart(angle, radius);
    dy = SinPart(angle, radius);
  }
  StoreEntry(grid, column, row, dx, dy);
  return true;
}

// On false, *dx and *dy are left untouched.
bool GetGridEntry(int32_t slot, int32_t column, int32_t row, int16_t* dx, int16_t* dy) {
  const DisplacementGridView grid = OpenDisplacementGrid(slot);
  if (!grid || !grid.Holds(column, row)) return false;
  *dx = grid.Dx(column, row);
  *dy = grid.Dy(column, row);
  return true;
}

void FillDisplacementGrid(int32_t slot, int32_t mode, const int32_t (&p)[12]) {
  const DisplacementGridView grid = OpenDisplacementGrid(slot);
  if (!grid) return;
  // The divisor checks stand here, not in FillRipple, FillSwirl and FillBulge, so another caller
  // of those must repeat them. FillLens deals with its own radius.
  switch (mode) {
    case kGridWave: return FillWave(grid, p);
    case kGridScatter: return FillScatter(grid, p);
    case kGridRipple:
      if (p[4] != 0) FillRipple(grid, p);
      return;
    case kGridSwirl:
    case kGridSwirlToo:
      if (p[3] > 0) FillSwirl(grid, p);
      return;
    case kGridLens: return FillLens(grid, p);
    case kGridBulge:
      if (p[3] != 0) FillBulge(grid, p);
      return;
    case kGridPlane: return FillPlane(grid, p);
    default: return;
  }
}

}  // namespace emaki
