/*
 * Keeps one camera record and derives its projection and view matrices from it. SetViewport and
 * BuildProjection store the viewport and far plane, SetViewSize stores the half-size, and both
 * paths end in RebuildProjection, which reads those fields and so must run after they are written.
 * SetCamera fills in the fourth components and passes on to ApplyCamera, which builds the view
 * matrix independently of the projection.
 */
#include "scene/particle_camera.h"

#include <cmath>
#include <limits>

#include "display/surface/surface_table.h"

namespace emaki {
namespace {

// Truncation toward zero, saturated so an absurd fraction cannot make the
// float-to-int conversion undefined; NaN gives 0.
int32_t TruncatePixel(int32_t size, float fraction) {
  const float v = static_cast<float>(size) * fraction;
  // NaN must be caught first, since it fails both range tests and would reach the cast. The upper
  // limit is 2 to the 31st because a float cannot hold the largest int32_t exactly.
  if (std::isnan(v)) return 0;
  if (v >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Widths in 64 bits: saturated pixels may lie a whole int range apart.
float Span(int32_t from, int32_t to) { return static_cast<float>(static_cast<int64_t>(to) - from); }

bool IsFinite(const Matrix4& m) {
  for (const auto& row : m.m)
    for (float e : row)
      if (!std::isfinite(e)) return false;
  return true;
}

void RebuildProjection() {
  CameraStateRecord& s = CameraState();
  // Half-size 0.5 at near plane 1 gives about 0.927 radians; PerspectiveMatrix takes the cotangent
  // of half of that and gets back near / half-size, here 2.
  const float fieldOfView = 2.0f * std::atan(s.viewHalfSize / s.nearPlane);
  const Matrix4 m = PerspectiveMatrix(s.nearPlane, s.farPlane, fieldOfView);
  // Infinities would reach the chips' screen positions; the last good one stays.
  if (IsFinite(m)) s.projection = m;
}

Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  // With row vectors the product applies `a` first and `b` second.
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
      r.m[i][j] = sum;
    }
  return r;
}

Matrix4 Identity() {
  Matrix4 r;
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// Left-handed turn about axis `a` (0 x, 1 y, 2 z) by `angle`.
Matrix4 Turn(int a, float angle) {
  // The two other axes follow in cyclic order, which puts the signs right for each turn. For y
  // (1), p is 2 and q is 0, so +s lands in row 2, column 0 and -s in row 0, column 2.
  const int p = (a + 1) % 3;
  const int q = (a + 2) % 3;
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  Matrix4 r = Identity();
  r.m[p][p] = c;
  r.m[p][q] = s;
  r.m[q][p] = -s;
  r.m[q][q] = c;
  return r;
}

}  // namespace

CameraStateRecord& CameraState() {
  static CameraStateRecord state;
  return state;
}

int SetViewport(float x0, float y0, float x1, float y1, float farPlane) {
  // Must come first: the origin and scale below are read from the pixels it stores.
  BuildProjection(x0, y0, x1, y1, farPlane);
  FillSurface(kDrawPageSlot, nullptr, 0);
  CameraStateRecord& s = CameraState();
  s.viewOriginX = s.viewPixel[0];
  s.viewOriginY = s.viewPixel[1];
  // The factors are 1/800 and 1/600. A viewport from pixel 200 to 600 across gives 400 * 0.00125 =
  // 0.5.
  s.viewScaleX = Span(s.viewPixel[0], s.viewPixel[2]) * 0.00125f;
  s.viewScaleY = Span(s.viewPixel[1], s.viewPixel[3]) * 0.0016666667f;
  return 1;
}

int BuildProjection(float x0, float y0, float x1, float y1, float farPlane) {
  CameraStateRecord& s = CameraState();
  s.viewFraction[0] = x0;
  s.viewFraction[1] = y0;
  s.viewFraction[2] = x1;
  s.viewFraction[3] = y1;
  s.viewPixel[0] = TruncatePixel(s.screenWidth, x0);
  s.viewPixel[1] = TruncatePixel(s.screenHeight, y0);
  s.viewPixel[2] = TruncatePixel(s.screenWidth, x1);
  s.viewPixel[3] = TruncatePixel(s.screenHeight, y1);
  s.farPlane = farPlane;
  RebuildProjection();
  return 1;
}

int SetViewSize(float halfSize) {
  CameraState().viewHalfSize = halfSize;
  RebuildProjection();
  return 1;
}

int SetCamera(const float target[3], float distance, const float angles[3]) {
  CameraStateRecord& s = CameraState();
  // Callers give three components; the fourth of each is carried over from the record.
  float t[4] = {target[0], target[1], target[2], s.target[3]};
  float a[4] = {angles[0], angles[1], angles[2], s.angles[3]};
  return ApplyCamera(t, distance, a);
}

int ApplyCamera(const float target[4], float distance, const float angles[4]) {
  CameraStateRecord& s = CameraState();
  for (int i = 0; i < 4; ++i) {
    s.target[i] = target[i];
    s.angles[i] = angles[i];
  }
  s.distance = distance;
  const Matrix4 turn = RotationFromAngles(s.angles);
  // With angles 0, distance 100 and the target at the origin, the eye is (0, 0, -100) and the
  // view's row 3 gets z = 100, which puts the target at depth 100.
  const Vec4 offset = TransformPoint({0.0f, 0.0f, -distance, 0.0f}, turn);
  const float eye[3] = {s.target[0] + offset.x, s.target[1] + offset.y, s.target[2] + offset.z};
  // The view is the inverse of "turn, then move to the eye": the turn's
  // transpose with the eye projected on each turned axis.
  Matrix4 view;
  for (int j = 0; j < 3; ++j) {
    float along = 0.0f;
    for (int i = 0; i < 3; ++i) {
      view.m[i][j] = turn.m[j][i];
      along += eye[i] * turn.m[j][i];
    }
    view.m[3][j] = -along;
  }
  view.m[3][3] = 1.0f;
  s.view = view;
  return 1;
}

Matrix4 PerspectiveMatrix(float nearPlane, float farPlane, float fieldOfView) {
  const CameraStateRecord& s = CameraState();
  // A field of view of 0 divides by zero and gives an infinite scale, which RebuildProjection then
  // rejects.
  const float c = std::cos(fieldOfView * 0.5f) / std::sin(fieldOfView * 0.5f);
  // Together with row 3 this maps the near plane to depth 0 and the far plane to 1 after division
  // by w, which is the incoming z.
  const float q = farPlane / (farPlane - nearPlane);
  Matrix4 m;
  m.m[0][0] = c;
  // On an 800 by 600 viewport a horizontal scale of 2 becomes 2.667 vertically.
  m.m[1][1] = c * Span(s.viewPixel[0], s.viewPixel[2]) / Span(s.viewPixel[1], s.viewPixel[3]);
  m.m[2][2] = q;
  m.m[2][3] = 1.0f;
  m.m[3][2] = -nearPlane * q;
  return m;
}

Matrix4 RotationFromAngles(const float angles[4]) {
  return Multiply(Multiply(Turn(2, angles[2]), Turn(0, angles[0])), Turn(1, angles[1]));
}

Vec4 TransformPoint(const Vec4& v, const Matrix4& m) {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  // A w of 1 adds the translation in row 3; a w of 0 leaves it out, as for directions.
  for (int j = 0; j < 4; ++j) out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
  return {out[0], out[1], out[2], out[3]};
}

Vec4 TransformNormalize(const Vec4& v, const Matrix4& m) {
  Vec4 r = TransformPoint(v, m);
  // The length covers all four components, w included.
  const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  if (length == 0.0f) return r;
  r.x /= length;
  r.y /= length;
  r.z /= length;
  r.w /= length;
  return r;
}

// The viewport is not derived again: the projection uses the stored pixels, and the draw page is
// not cleared as SetViewport would.
void ReapplyCamera() {
  CameraStateRecord& s = CameraState();
  SetViewSize(s.viewHalfSize);
  const float target[4] = {s.target[0], s.target[1], s.target[2], s.target[3]};
  const float angles[4] = {s.angles[0], s.angles[1], s.angles[2], s.angles[3]};
  ApplyCamera(target, s.distance, angles);
}

// Both matrices become all zeros and stay so until a projection rebuild succeeds and ApplyCamera
// runs.
void ResetParticleCamera() { CameraState() = CameraStateRecord{}; }

}  // namespace emaki
