// The particle camera: viewport, perspective projection and look-at view
// through which the chips turn 3D positions into screen positions.
//
// Conventions: left-handed space (x right, y up, z into the screen), row
// vectors multiplied on the left (v' = v * M), matrices stored row by row
// (m[row][column], translation in row 3). Angles are radians and the turns
// the usual left-handed ones: about x by a, rows (1, 0, 0), (0, c, s),
// (0, -s, c); about y, (c, 0, -s), (0, 1, 0), (s, 0, c); about z, (c, s, 0),
// (-s, c, 0), (0, 0, 1).
#pragma once

#include <cstdint>

namespace emaki {

struct Vec4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;
};

struct Matrix4 {
  float m[4][4] = {};
};

struct CameraStateRecord {
  int32_t screenWidth = 800;
  int32_t screenHeight = 600;
  // x0, y0, x1, y1 as fractions of the screen, then in pixels.
  float viewFraction[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  int32_t viewPixel[4] = {0, 0, 800, 600};
  int32_t viewOriginX = 0;
  int32_t viewOriginY = 0;
  // The viewport's width and height as fractions of 800 and 600.
  float viewScaleX = 1.0f;
  float viewScaleY = 1.0f;
  // Half the width of the view at the near plane's distance.
  float viewHalfSize = 0.5f;
  float nearPlane = 1.0f;
  float farPlane = 2000.0f;
  Matrix4 projection;
  Matrix4 view;
  float target[4] = {};
  float distance = 0.0f;
  // x pitch, y yaw, z roll.
  float angles[4] = {};
};

CameraStateRecord& CameraState();

// Each returns 1. A rebuild whose inputs give no finite matrix (half-size 0,
// far equal to near, a viewport without height) keeps the previous one.
int SetViewport(float x0, float y0, float x1, float y1, float farPlane);
int BuildProjection(float x0, float y0, float x1, float y1, float farPlane);
int SetViewSize(float halfSize);
int SetCamera(const float target[3], float distance, const float angles[3]);
// Also builds the view matrix: the eye sits at the target plus (0, 0,
// -distance) turned by the angles and the view axes are the turned x, y, z,
// so the target lies at depth `distance` on the view's z axis. For a positive
// distance this is the left-handed look-at of the target with the turned y
// up; built from the turn it stays defined at distance 0.
int ApplyCamera(const float target[4], float distance, const float angles[4]);

// Left-handed perspective from the horizontal field of view; the vertical
// scale is widened by the viewport's aspect.
Matrix4 PerspectiveMatrix(float nearPlane, float farPlane, float fieldOfView);
// Roll about z, then pitch about x, then yaw about y.
Matrix4 RotationFromAngles(const float angles[4]);
Vec4 TransformPoint(const Vec4& v, const Matrix4& m);
// The transform scaled to unit length; a zero result stays zero.
Vec4 TransformNormalize(const Vec4& v, const Matrix4& m);

// SetViewSize and ApplyCamera again with the current values, for the display
// made again after a mode switch.
void ReapplyCamera();
void ResetParticleCamera();

}  // namespace emaki
