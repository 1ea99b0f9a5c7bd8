// The particle camera: projection and view of the start-up call, points
// through both, the viewport's pixels and the degenerate inputs.
#include "scene/particle_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "scene_fixture.h"

namespace emaki::test {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Float precision relative to the size of the expected value.
void ExpectNear(double expected, float actual) {
  EXPECT_NEAR(actual, expected, 2e-6 * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

void ExpectMatrix(const double (&expected)[4][4], const Matrix4& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      SCOPED_TRACE(::testing::Message() << "row " << i << " column " << j);
      ExpectNear(expected[i][j], m.m[i][j]);
    }
}

void ExpectVector(const double (&expected)[4], const Vec4& v) {
  ExpectNear(expected[0], v.x);
  ExpectNear(expected[1], v.y);
  ExpectNear(expected[2], v.z);
  ExpectNear(expected[3], v.w);
}

class ParticleCameraTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    ResetParticleCamera();
  }
  void TearDown() override {
    ResetParticleCamera();
    SceneTest::TearDown();
  }
  static void StartUpCamera() {
    SetViewSize(0.25f);
    const float target[3] = {0.0f, 0.0f, 0.0f};
    const float angles[3] = {3.14159265f / 6.0f, 3.14159265f / 4.0f, 0.0f};
    SetCamera(target, 20.0f, angles);
  }
  // The page's pixel at (x, y).
  static uint32_t PagePixel(int x, int y) {
    const SurfaceRecord* page = SurfaceSlot(kPage);
    return reinterpret_cast<const uint32_t*>(page->pixels + y * page->pitch)[x];
  }
};

// Start-up: half-size 0.25 at near 1 is a cotangent of 1 / 0.25 = 4; the
// 800 x 600 viewport makes the vertical 4 * 4/3; q = 2000 / 1999.
TEST_F(ParticleCameraTest, StartUpProjection) {
  StartUpCamera();
  const double q = 2000.0 / 1999.0;
  const double expected[4][4] = {{4, 0, 0, 0}, {0, 16.0 / 3.0, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}};
  ExpectMatrix(expected, CameraState().projection);
  EXPECT_FLOAT_EQ(CameraState().viewHalfSize, 0.25f);
  EXPECT_FLOAT_EQ(CameraState().farPlane, 2000.0f);
}

// Pitch p = pi/6, yaw y = pi/4: the turn's rows are (cy, 0, -sy),
// (sp sy, cp, sp cy), (cp sy, -sp, cp cy); the view is their transpose and
// the eye, 20 back along the third row, ends at depth 0, so row 4 is (0, 0, 20).
TEST_F(ParticleCameraTest, StartUpView) {
  StartUpCamera();
  const double cp = std::sqrt(3.0) / 2.0, sp = 0.5, cy = std::sqrt(0.5), sy = std::sqrt(0.5);
  const double expected[4][4] = {{cy, sp * sy, cp * sy, 0}, {0, cp, -sp, 0}, {-sy, sp * cy, cp * cy, 0}, {0, 0, 20, 1}};
  ExpectMatrix(expected, CameraState().view);
  EXPECT_FLOAT_EQ(CameraState().distance, 20.0f);
  EXPECT_FLOAT_EQ(CameraState().angles[0], 3.14159265f / 6.0f);
  EXPECT_FLOAT_EQ(CameraState().angles[1], 3.14159265f / 4.0f);
  EXPECT_EQ(CameraState().angles[3], 0.0f);
  EXPECT_EQ(CameraState().target[3], 0.0f);
}

// The eye at (-20 cp sy, 20 sp, -20 cp cy) = (-12.247, 10, -12.247) comes out
// at the view's origin; the target at depth 20 on its axis.
TEST_F(ParticleCameraTest, EyeAndTargetInTheView) {
  StartUpCamera();
  const double cp = std::sqrt(3.0) / 2.0, sp = 0.5, cy = std::sqrt(0.5), sy = std::sqrt(0.5);
  const Vec4 eye{float(-20 * cp * sy), float(20 * sp), float(-20 * cp * cy), 1.0f};
  const Vec4 atEye = TransformPoint(eye, CameraState().view);
  EXPECT_NEAR(atEye.x, 0.0f, 1e-5f);
  EXPECT_NEAR(atEye.y, 0.0f, 1e-5f);
  EXPECT_NEAR(atEye.z, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(atEye.w, 1.0f);
  const double target[4] = {0, 0, 20, 1};
  ExpectVector(target, TransformPoint({0, 0, 0, 1}, CameraState().view));
}

// Through view then projection: the target is (0, 0, q (20 - 1), 20); the
// point (1, 0, 0) is at (cy, sp sy, 20 + cp sy) in the view, so
// (4 cy, 16/3 sp sy, q (20 + cp sy) - q, 20 + cp sy).
TEST_F(ParticleCameraTest, ProjectedPoints) {
  StartUpCamera();
  const double q = 2000.0 / 1999.0;
  const double cp = std::sqrt(3.0) / 2.0, sp = 0.5, cy = std::sqrt(0.5), sy = std::sqrt(0.5);
  const CameraStateRecord& s = CameraState();

  const double origin[4] = {0, 0, 19 * q, 20};
  ExpectVector(origin, TransformPoint(TransformPoint({0, 0, 0, 1}, s.view), s.projection));

  const double depth = 20 + cp * sy;
  const double side[4] = {4 * cy, 16.0 / 3.0 * sp * sy, q * depth - q, depth};
  const Vec4 p = TransformPoint(TransformPoint({1, 0, 0, 1}, s.view), s.projection);
  ExpectVector(side, p);
  // Screen side: x / w = 2.828 / 20.612, about 0.137 of the half-width.
  EXPECT_NEAR(p.x / p.w, 4 * cy / depth, 1e-6);
}

// The normalised form of the same projected point divides by its length.
TEST_F(ParticleCameraTest, TransformNormalizeGivesUnitLength) {
  StartUpCamera();
  const double q = 2000.0 / 1999.0;
  // The view point (0, 0, 20, 1): projection (0, 0, 19q, 20).
  const double length = std::sqrt(19 * q * 19 * q + 400);
  const double expected[4] = {0, 0, 19 * q / length, 20 / length};
  ExpectVector(expected, TransformNormalize({0, 0, 20, 1}, CameraState().projection));

  const double zero[4] = {0, 0, 0, 0};
  ExpectVector(zero, TransformNormalize({0, 0, 0, 0}, CameraState().projection));
}

// Roll, then pitch, then yaw: rows (cr cy + sr sp sy, sr cp, -cr sy + sr sp cy),
// (-sr cy + cr sp sy, cr cp, sr sy + cr sp cy), (cp sy, -sp, cp cy).
TEST_F(ParticleCameraTest, RotationTurnsRollThenPitchThenYaw) {
  const float angles[4] = {0.3f, -0.7f, 1.1f, 0.0f};
  const double cp = std::cos(0.3), sp = std::sin(0.3);
  const double cy = std::cos(-0.7), sy = std::sin(-0.7);
  const double cr = std::cos(1.1), sr = std::sin(1.1);
  const double expected[4][4] = {{cr * cy + sr * sp * sy, sr * cp, -cr * sy + sr * sp * cy, 0},
                                 {-sr * cy + cr * sp * sy, cr * cp, sr * sy + cr * sp * cy, 0},
                                 {cp * sy, -sp, cp * cy, 0},
                                 {0, 0, 0, 1}};
  ExpectMatrix(expected, RotationFromAngles(angles));
}

// Half-size 1 at near 1 is a quarter turn each side: cotangent 1, and 4/3
// on the full viewport.
TEST_F(ParticleCameraTest, ViewSizeOneIsARightAngle) {
  SetViewSize(1.0f);
  ExpectNear(1.0, CameraState().projection.m[0][0]);
  ExpectNear(4.0 / 3.0, CameraState().projection.m[1][1]);
}

// The chips' reset: far 5000 gives q = 5000/4999 and -q below it; the back
// page is cleared to 0.
TEST_F(ParticleCameraTest, ChipResetSequenceClearsThePage) {
  FillSurface(kPage, nullptr, 0xFF336699);
  ASSERT_EQ(PagePixel(0, 0), 0xFF336699u);
  EXPECT_EQ(SetViewport(0.0f, 0.0f, 1.0f, 1.0f, 5000.0f), 1);
  EXPECT_EQ(SetViewSize(1.0f), 1);
  const double q = 5000.0 / 4999.0;
  const double expected[4][4] = {{1, 0, 0, 0}, {0, 4.0 / 3.0, 0, 0}, {0, 0, q, 1}, {0, 0, -q, 0}};
  ExpectMatrix(expected, CameraState().projection);
  EXPECT_EQ(PagePixel(0, 0), 0u);
  EXPECT_EQ(PagePixel(799, 599), 0u);
  EXPECT_EQ(PagePixel(400, 300), 0u);
}

// (0.25, 0.25, 0.75, 0.75) on 800 x 600: pixels (200, 150, 600, 450), scales
// 400/800 and 300/600; the aspect stays 400/300.
TEST_F(ParticleCameraTest, InnerViewport) {
  SetViewSize(1.0f);
  EXPECT_EQ(SetViewport(0.25f, 0.25f, 0.75f, 0.75f, 3000.0f), 1);
  const CameraStateRecord& s = CameraState();
  EXPECT_EQ(s.viewPixel[0], 200);
  EXPECT_EQ(s.viewPixel[1], 150);
  EXPECT_EQ(s.viewPixel[2], 600);
  EXPECT_EQ(s.viewPixel[3], 450);
  EXPECT_EQ(s.viewOriginX, 200);
  EXPECT_EQ(s.viewOriginY, 150);
  EXPECT_FLOAT_EQ(s.viewScaleX, 0.5f);
  EXPECT_FLOAT_EQ(s.viewScaleY, 0.5f);
  EXPECT_FLOAT_EQ(s.viewFraction[2], 0.75f);
  ExpectNear(4.0 / 3.0, s.projection.m[1][1]);
  ExpectNear(3000.0 / 2999.0, s.projection.m[2][2]);
}

// 800 / 3 = 266.67 is cut to 266; 600 * 2/3 = 400.
TEST_F(ParticleCameraTest, PixelsTruncate) {
  SetViewport(1.0f / 3.0f, 0.0f, 1.0f, 2.0f / 3.0f, 2000.0f);
  const CameraStateRecord& s = CameraState();
  EXPECT_EQ(s.viewPixel[0], 266);
  EXPECT_EQ(s.viewPixel[3], 400);
  EXPECT_FLOAT_EQ(s.viewScaleX, 534 * 0.00125f);
  // Truncation is toward zero for a negative fraction too: -266.67 to -266.
  SetViewport(-1.0f / 3.0f, 0.0f, 1.0f, 1.0f, 2000.0f);
  EXPECT_EQ(s.viewPixel[0], -266);
}

// Inputs that would give infinities keep the last good projection; the
// values themselves are stored.
TEST_F(ParticleCameraTest, DegenerateInputsKeepTheProjection) {
  SetViewSize(0.25f);
  const Matrix4 good = CameraState().projection;
  auto expectGood = [&] {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(CameraState().projection.m[i][j], good.m[i][j]);
  };
  SetViewSize(0.0f);
  EXPECT_EQ(CameraState().viewHalfSize, 0.0f);
  expectGood();
  SetViewSize(0.25f);
  SetViewport(0.0f, 0.5f, 1.0f, 0.5f, 2000.0f);
  EXPECT_EQ(CameraState().viewPixel[1], CameraState().viewPixel[3]);
  expectGood();
  SetViewport(0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(CameraState().farPlane, 1.0f);
  expectGood();
}

// A fraction far outside the screen saturates instead of overflowing.
TEST_F(ParticleCameraTest, HugeFractionsSaturate) {
  SetViewport(-1e30f, 0.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(), 2000.0f);
  const CameraStateRecord& s = CameraState();
  EXPECT_EQ(s.viewPixel[0], std::numeric_limits<int32_t>::min());
  EXPECT_EQ(s.viewPixel[2], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(s.viewPixel[3], 0);
}

// Distance 0 puts the eye on the target: the view is the bare transposed turn.
TEST_F(ParticleCameraTest, DistanceZeroStaysDefined) {
  const float target[4] = {1.0f, 2.0f, 3.0f, 0.0f};
  const float angles[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  ApplyCamera(target, 0.0f, angles);
  const double expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, -2, -3, 1}};
  ExpectMatrix(expected, CameraState().view);
}

// SetCamera sets three of the four target and angle values; ApplyCamera all.
TEST_F(ParticleCameraTest, SetCameraKeepsTheFourthValues) {
  const float target4[4] = {1.0f, 2.0f, 3.0f, 7.0f};
  const float angles4[4] = {0.1f, 0.2f, 0.3f, 9.0f};
  EXPECT_EQ(ApplyCamera(target4, 5.0f, angles4), 1);
  const float target3[3] = {4.0f, 5.0f, 6.0f};
  const float angles3[3] = {0.4f, 0.5f, 0.6f};
  EXPECT_EQ(SetCamera(target3, 8.0f, angles3), 1);
  const CameraStateRecord& s = CameraState();
  EXPECT_EQ(s.target[0], 4.0f);
  EXPECT_EQ(s.target[2], 6.0f);
  EXPECT_EQ(s.target[3], 7.0f);
  EXPECT_EQ(s.angles[1], 0.5f);
  EXPECT_EQ(s.angles[3], 9.0f);
  EXPECT_EQ(s.distance, 8.0f);
}

// After the display is made again the matrices are rebuilt from the kept values.
TEST_F(ParticleCameraTest, ReapplyRebuildsFromTheCurrentValues) {
  StartUpCamera();
  CameraState().projection = Matrix4{};
  CameraState().view = Matrix4{};
  ReapplyCamera();
  ExpectNear(4.0, CameraState().projection.m[0][0]);
  ExpectNear(16.0 / 3.0, CameraState().projection.m[1][1]);
  ExpectNear(20.0, CameraState().view.m[3][2]);
  ExpectNear(std::sqrt(0.5), CameraState().view.m[0][0]);
  ExpectNear(-0.5, CameraState().view.m[1][2]);
}

}  // namespace
}  // namespace emaki::test
