// A game's picture emitter through the program's own start-up and frame
// step: after 60 logic ticks with a fixed seed, every particle's position,
// screen place, depth, scale and alpha equal a model of the falling
// pictures written here from their rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game_session.h"
#include "input/input_codes.h"
#include "scene/chips.h"
#include "script/fixed_math.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr uint32_t kSeed = 0x5EED1234;
constexpr int kTicks = 60;
constexpr int kFirstObject = 200;
constexpr int32_t kImageScale = 884736;  // 13.5 x 65536

// The game waits for @21, then makes one preset picture emitter over
// objects 200 to 399 and counts in @24 the ticks it has run since.
constexpr char kGame[] =
    ":s\n"
    "SMake 40, 8, 6, 0\n"
    "@20 = 1\n"
    ":w\n"
    "If @21 \"go\"\n"
    "Wait 1\n"
    "Jump \"w\"\n"
    ":go\n"
    "ChipAlloc 22, 0, 200, 1, 400, 40, 884736\n"
    ":count\n"
    "@24 = @24 + 1\n"
    "Wait 1\n"
    "Jump \"count\"\n";

// One falling picture as its rules move it.
struct ModelParticle {
  int32_t pos[3] = {0, 0, 0};
  int32_t angle[3] = {0, 0, 0};
  int32_t spin[3] = {0, 0, 0};  // angular velocities
  int32_t radialSpeed = 4;
  int32_t radius = 768;
  int object = 0;
  int32_t posX = 0, posY = 0, posZ = 0, alpha = 255, visible = 0;
  float scale = 0.0f;
};

struct Projection {
  float c, c1, q;
  float scaleX, scaleY;
};

// The chip camera after a preset emitter: the full 800 x 600 viewport, far
// plane 5000, near 1, a half-size of 1 (a right-angled field of view). The
// emitter's own words (radius 768, no angles) put the eye at the origin,
// looking along +z, so camera space is world space.
Projection ChipCamera() {
  Projection p;
  const float fieldOfView = 2.0f * std::atan(1.0f / 1.0f);
  p.c = std::cos(fieldOfView * 0.5f) / std::sin(fieldOfView * 0.5f);
  p.c1 = p.c * 800.0f / 600.0f;
  p.q = 5000.0f / (5000.0f - 1.0f);
  p.scaleX = 800.0f * 0.00125f;
  p.scaleY = 600.0f * 0.0016666667f;
  return p;
}

// (x, y, z, 1) through the perspective matrix, to unit length.
void Normalised(const Projection& m, float x, float y, float z, float out[4]) {
  out[0] = x * m.c;
  out[1] = y * m.c1;
  out[2] = z * m.q + -m.q;
  out[3] = z;
  const float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
  for (int i = 0; i < 4; ++i) out[i] /= length;
}

void Place(const Projection& m, ModelParticle& p) {
  const float x = static_cast<float>(p.pos[0]) / 256.0f;
  const float y = static_cast<float>(p.pos[1]) / 256.0f;
  const float z = static_cast<float>(p.pos[2]) / 256.0f;
  float v[4], s[4];
  Normalised(m, x, y, z, v);
  Normalised(m, 1.0f, 0.0f, z, s);
  ASSERT_TRUE(v[2] >= -1.0f && v[2] <= 1.0f);
  p.posX = static_cast<int32_t>(m.scaleX * v[0] * 800.0f + 400.0f);
  p.posY = static_cast<int32_t>(m.scaleY * v[1] * 600.0f + 300.0f);
  // Depth words 70 at 0, 45 at +1 and 95 at -1.
  p.posZ = v[2] >= 0.0f ? 70 + static_cast<int32_t>(-25.0f * v[2]) : 70 - static_cast<int32_t>(25.0f * v[2]);
  p.scale = m.scaleX * s[0] * 800.0f * static_cast<float>(kImageScale) / 52428800.0f;
  p.visible = 1;
  const int32_t depth = static_cast<int32_t>(v[2] * 65536.0);
  p.alpha = depth > 49152 ? (65536 - depth) * 255 / 16384 : 255;
  if (p.posX < -160 || p.posX > 960 || p.posY < -120 || p.posY > 720) p.visible = 0;
}

int32_t Mul16(int64_t a, int32_t b) { return static_cast<int32_t>((a * b) >> 16); }

// The radial speed turned by the spin angles: x by sin(spin x) cos(spin z),
// z by sin(spin x) sin(spin z) (position flags 0x880048), y not at all.
int32_t Swirl(const ModelParticle& p, bool zAxis) {
  int64_t v = p.radialSpeed;
  v = (v * SinFixed(p.spin[0])) >> 16;
  v = (v * (zAxis ? SinFixed(p.spin[2]) : CosFixed(p.spin[2]))) >> 16;
  return static_cast<int32_t>(v);
}

void Move(ModelParticle& p) {
  // Spin about x speeds up by 256 and up to 255 more a step.
  p.spin[0] += 256 + static_cast<int32_t>(Random(256));
  p.radius += p.radialSpeed;
  p.pos[0] += Swirl(p, false);
  // Falling: 6 a step and up to 5 more.
  p.pos[1] += 6 + static_cast<int32_t>(Random(6));
  for (int i = 0; i < 3; ++i) p.angle[i] += p.spin[i];
  p.pos[2] += Swirl(p, true);
  if (Random(100) == 0) p.spin[2] = static_cast<int32_t>(Random(65536));
}

class ChipsGame : public ::testing::Test {
 protected:
  TempGameDir game;
};

TEST_F(ChipsGame, FallingPicturesAfterSixtyTicksMatchTheirModel) {
  game.Write("Script/_system.qbs", kGame);
  GameSession session(game.path());
  ASSERT_EQ(session.Start(), 0);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(20) == 1; }, 200));
  session.RunTicks(10);  // past the start-up's catch-up ticks
  SetRandomState(kSeed);
  SetRegister(21, 1);
  ASSERT_TRUE(session.RunUntil([] { return GetRegister(24) >= kTicks; }, 200));
  ASSERT_EQ(GetRegister(24), kTicks);
  const int emitter = GetRegister(22);
  ASSERT_EQ(emitter, 1);

  // The model: each tick two new pictures on the z-x circle of radius up to
  // 12 at height -6, then every picture moves, in id order.
  const Projection camera = ChipCamera();
  SetRandomState(kSeed);
  std::vector<ModelParticle> model;
  for (int tick = 0; tick < kTicks; ++tick) {
    for (int k = 0; k < 2; ++k) {
      const int32_t rz = static_cast<int32_t>(Random(3072));
      const int32_t rx = static_cast<int32_t>(Random(3072));
      const int32_t a = static_cast<int32_t>(Random(65536));
      Random(0);  // the height: a span of nothing, still one draw
      ModelParticle p;
      p.pos[0] = Mul16(rx, SinFixed(a));
      p.pos[1] = -1536;
      p.pos[2] = Mul16(rz, CosFixed(a));
      p.object = kFirstObject + static_cast<int>(model.size());
      p.angle[2] = static_cast<int32_t>(Random(65536));
      Place(camera, p);
      model.push_back(p);
    }
    for (ModelParticle& p : model) {
      Move(p);
      Place(camera, p);
      ASSERT_TRUE(p.pos[1] <= 1536 && std::abs(p.pos[0]) <= 4608 && std::abs(p.pos[2]) <= 4608);
    }
  }

  ASSERT_EQ(ChipLiveCount(), 1 + 2 * kTicks);
  for (size_t i = 0; i < model.size(); ++i) {
    const ModelParticle& m = model[i];
    const int id = static_cast<int>(i) + 2;
    const ChipRecord& r = ChipAt(id);
    ASSERT_EQ(r[kChipParent], emitter);
    ASSERT_EQ(r[kChipObject], m.object) << id;
    for (int a = 0; a < 3; ++a) EXPECT_EQ(r[kChipPosition + a], m.pos[a]) << "particle " << id << " axis " << a;
    EXPECT_EQ(r[kChipAngle + 2], m.angle[2]) << id;
    EXPECT_EQ(r[kChipRadius], m.radius) << id;
    const ObjectRecord* o = GetObject(m.object);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ((*o)[kPosX], m.posX) << id;
    EXPECT_EQ((*o)[kPosY], m.posY) << id;
    EXPECT_EQ((*o)[kPosZ], m.posZ) << id;
    EXPECT_EQ((*o)[kAlpha], m.alpha) << id;
    EXPECT_EQ((*o)[kVisible], m.visible) << id;
    EXPECT_EQ(o->Float(kScaleX), m.scale) << id;
    EXPECT_EQ((*o)[kBlendMode], 2);
    EXPECT_EQ((*o)[kSourceSurface], 40);
    EXPECT_EQ((*o)[kOriginX], 4);
    EXPECT_EQ((*o)[kOriginY], 3);
  }
  // They are spread over the screen, many of them on it.
  int shown = 0, left = 800, right = 0;
  for (const ModelParticle& m : model) {
    shown += m.visible;
    left = std::min(left, m.posX);
    right = std::max(right, m.posX);
  }
  EXPECT_GT(shown, 30);
  EXPECT_GT(right - left, 200);
  // The first picture has fallen for sixty ticks; the newest has just come.
  EXPECT_GT(model.front().pos[1], -1536 + 60 * 6);
  EXPECT_LT(model.back().pos[1], -1536 + 12);
}

// The sample's snow: flakes on objects 700 to 759 that show only within
// x 140 to 260 and y 130 to 390 (their pictures reach 4 pixels past), and
// move there from one frame to the next while the room stands still.
TEST(SampleSnow, FallsWithinItsAreaOfTheRoom) {
  GameSession game(EMAKI_SAMPLE_DIR);
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 2; }, 400));
  ASSERT_TRUE(game.RunTicks(1));
  // The title menu's first item, "start".
  game.ClickMouse(400, 415);
  // The name entry, left empty.
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 7; }, 150));
  ASSERT_TRUE(game.RunTicks(2));
  game.PressKey(kKeyReturn);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(50) == 3; }, 150));
  ASSERT_TRUE(game.RunTicks(200));
  const int emitter = GetRegister(70);
  ASSERT_GT(emitter, 0);
  ASSERT_EQ(ChipAt(emitter)[kChipParent], emitter);
  std::vector<uint32_t> before(800 * 600);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) before[static_cast<size_t>(y * 800 + x)] = game.ShownPixel(x, y);
  int shown = 0;
  for (int o = 700; o < 760; ++o) {
    const ObjectRecord* object = GetObject(o);
    if (!object || !(*object)[kVisible]) continue;
    ++shown;
    EXPECT_TRUE((*object)[kPosX] >= 140 && (*object)[kPosX] <= 260) << o << " at x " << (*object)[kPosX];
    EXPECT_TRUE((*object)[kPosY] >= 130 && (*object)[kPosY] <= 390) << o << " at y " << (*object)[kPosY];
  }
  EXPECT_GT(shown, 20);
  ASSERT_TRUE(game.RunTicks(10));
  int inside = 0, outside = 0;
  for (int y = 0; y < 420; ++y) {
    for (int x = 0; x < 800; ++x) {
      if (game.ShownPixel(x, y) == before[static_cast<size_t>(y * 800 + x)]) continue;
      const bool inArea = x >= 136 && x <= 264 && y >= 126 && y <= 394;
      (inArea ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace emaki::test
