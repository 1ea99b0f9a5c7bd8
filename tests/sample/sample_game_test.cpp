// The sample game as the build lays it out: its three packs mount, every
// asset name resolves the way the engine asks for it (packed or loose), and
// the pictures and sounds hold what was drawn. The expected pixels and
// samples are worked out here again from the drawing rules, not taken from
// the tool that made them.
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "audio/wave_file.h"
#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "files/file_access.h"
#include "files/pack_archive.h"
#include "files/resource_resolver.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace emaki {
namespace {

constexpr uint32_t kPacked = kFoundByKind | kFoundInPack;
constexpr uint32_t kLoose = kFoundByKind;

uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  return uint32_t{b} | uint32_t{g} << 8 | uint32_t{r} << 16 | uint32_t{a} << 24;
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

class SampleGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_directory_ = ProgramDirectory();
    SetProgramDirectory(EMAKI_SAMPLE_DIR);
    UnmountAllPacks();
    ResetLoading();
    mounted_ = MountGamePacks();
  }
  void TearDown() override {
    UnmountAllPacks();
    ResetLoading();
    SetProgramDirectory(saved_directory_);
  }
  static void ResetLoading() {
    ResetPictureLoader();
    ResetSurfaceTable();
    ResetSurfaceHistory();
    ResetPictureCache();
  }

  // Loads the picture as a script's LoadPic would and compares every pixel.
  void ExpectPicture(int slot, const char* name, int width, int height, const std::function<uint32_t(int, int)>& want) {
    SCOPED_TRACE(name);
    ASSERT_EQ(DXGLloadSurf(slot, name, 0, -1), 1);
    const SurfaceRecord* s = SurfaceSlot(slot);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->width, width);
    ASSERT_EQ(s->height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch);
      for (int x = 0; x < width; ++x) {
        if (row[x] == want(x, y)) continue;
        if (wrong++ == 0) {
          ADD_FAILURE() << "first at (" << x << ", " << y << "): " << Hex(row[x]) << ", wanted " << Hex(want(x, y));
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  std::string saved_directory_;
  int mounted_ = 0;
};

TEST_F(SampleGameTest, EachAssetResolvesFromItsPackOrBesideIt) {
  ASSERT_EQ(mounted_, 3);
  const struct {
    const char* pack;
    const char* prefix;
  } slots[] = {{"KZ7V_Sys.fpk", "ScrBin\\"}, {"KZ7V_Grp.fpk", "Graph\\"}, {"KZ7V_Snd.fpk", "Sound\\"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetPackSlot(i)->path, slots[i].pack);
    EXPECT_EQ(GetPackSlot(i)->prefix, slots[i].prefix);
  }

  // The requests as the engine makes them: the start script asked for as
  // .qbx, pictures by bare name (the cursor sheet with its extension),
  // sounds by bare name.
  const struct {
    const char* request;
    const char* kind;
    const char* path;
    uint32_t where;
  } cases[] = {
      {"_system.qbx", "ScrBin", "ScrBin\\_system.QBX", kPacked},
      {"title", "Graph", "Graph\\title.PNG", kPacked},
      {"room", "Graph", "Graph\\room.PNG", kPacked},
      {"chara", "Graph", "Graph\\chara.PNG", kPacked},
      {"ch01001", "Graph", "Graph\\ch01001.PNG", kPacked},
      {"ch_pos", "Dat", "Dat\\ch_pos.TXT", kLoose},
      {"msgwin", "Graph", "Graph\\msgwin.PNG", kPacked},
      {"cur.fbx", "Graph", "Graph\\cur.fbx", kPacked},
      {"menu", "Graph", "Graph\\menu.PNG", kPacked},
      {"menuitem", "Graph", "Graph\\menuitem.PNG", kPacked},
      {"plate", "Graph", "Graph\\plate.PNG", kLoose},
      {"SEok", "SE", "Sound\\SEok.WAV", kPacked},
      {"SEcancel", "SE", "Sound\\SEcancel.WAV", kPacked},
      {"SEcmove", "Sound", "Sound\\SEcmove.WAV", kPacked},
      {"01_00001", "Voice", "Sound\\01_00001.WAV", kPacked},
      {"01_00002", "Voice", "Sound\\01_00002.WAV", kPacked},
      {"bgm01", "BGM", "Sound\\bgm01.OGG", kLoose},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    std::string path;
    uint32_t where = 0;
    ASSERT_TRUE(ResolveResourcePath(&path, 260, &where, c.request, c.kind, kSearchAll));
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(where, c.where);
  }

  // The compiled scripts are only in the pack, and they are this build's
  // compile of the loose source.
  EXPECT_FALSE(FileExists("ScrBin\\_system.qbx", false, false));
  const auto packed = ReadGameFile("ScrBin\\_system.qbx", true, false, false);
  const auto source = ReadGameFile("Script\\_system.qbs", true, false, false);
  ASSERT_TRUE(packed && source);
  EXPECT_FALSE(LastOpen().fromPack);
  const CompileResult compiled =
      CompileScript(std::string_view(reinterpret_cast<const char*>(source->data()), source->size()));
  ASSERT_TRUE(compiled.ok());
  EXPECT_EQ(*packed, EncodeCompiledScript(compiled.script));
  CompiledScript decoded;
  EXPECT_EQ(DecodeCompiledScript(*packed, &decoded), ScriptFileError::kNone);
}

TEST_F(SampleGameTest, PicturesLoadAsDrawn) {
  auto inDisc = [](int x, int y, int cx, int cy, int r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
  ExpectPicture(1, "title", 800, 600, [&](int x, int y) {
    if (inDisc(x, y, 400, 300, 100)) return Pixel(255, 255, 255);
    return Pixel(static_cast<uint8_t>(x * 255 / 799), static_cast<uint8_t>(y * 255 / 599), 160);
  });
  ExpectPicture(2, "room", 800, 600, [](int x, int y) {
    const bool window = 520 <= x && x < 700 && 80 <= y && y < 260;
    if (window && (x < 528 || x >= 692 || y < 88 || y >= 252)) return Pixel(90, 70, 50);
    if (window) return Pixel(150, 200, 240);
    if (y < 420) return Pixel(static_cast<uint8_t>(180 + y * 40 / 420), static_cast<uint8_t>(160 + y * 30 / 420), 130);
    return Pixel(110, x / 40 % 2 == 0 ? 80 : 100, 50);
  });
  ExpectPicture(3, "chara", 240, 480, [&](int x, int y) {
    if (inDisc(x, y, 120, 80, 60)) return Pixel(240, 200, 170);
    if (50 <= x && x < 190 && 140 <= y) return Pixel(200, 60, 90);
    return Pixel(0, 0, 0, 0);
  });
  ExpectPicture(6, "ch01001", 240, 480, [&](int x, int y) {
    if (inDisc(x, y, 120, 80, 60)) return Pixel(240, 200, 170);
    if (inDisc(x, y, 120, 160, 14)) return Pixel(250, 230, 80);
    if (50 <= x && x < 190 && 140 <= y) return Pixel(70, 110, 200);
    return Pixel(0, 0, 0, 0);
  });
  // A window picture: opaque border, see-through inside.
  auto framed = [](int w, int h, int border, uint32_t edge, uint32_t inside) {
    return [=](int x, int y) { return x < border || x >= w - border || y < border || y >= h - border ? edge : inside; };
  };
  ExpectPicture(4, "msgwin", 760, 170, framed(760, 170, 4, Pixel(230, 230, 255), Pixel(20, 30, 60, 192)));
  ExpectPicture(5, "plate", 220, 44, framed(220, 44, 2, Pixel(255, 255, 255), Pixel(60, 40, 80, 224)));

  // The cursor sheet unpacks to 64x32 of the cursor key with a white,
  // black-edged shape in each 32x32 cell; the key is matched as a whole
  // word, alpha included.
  ASSERT_EQ(DXGLloadSurf(998, "cur.fbx", 0, -1), 1);
  const SurfaceRecord* s = SurfaceSlot(998);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->width, 64);
  ASSERT_EQ(s->height, 32);
  const uint32_t key = 0xFF00FF00;
  int white[2] = {};
  int black[2] = {};
  int other = 0;
  for (int y = 0; y < 32; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < 64; ++x) {
      // Every cell's rim is clear.
      if (x % 32 == 0 || y == 0 || y == 31) {
        EXPECT_EQ(row[x], key) << x << ", " << y;
      }
      if (row[x] == Pixel(255, 255, 255)) {
        ++white[x / 32];
      } else if (row[x] == Pixel(0, 0, 0)) {
        ++black[x / 32];
      } else if (row[x] != key) {
        ++other;
      }
    }
  }
  EXPECT_EQ(other, 0);
  for (int cell = 0; cell < 2; ++cell) {
    EXPECT_GE(white[cell], 40) << cell;
    EXPECT_GE(black[cell], 20) << cell;
  }
}

TEST_F(SampleGameTest, SoundsHoldTheirTones) {
  const struct {
    const char* path;
    double hz;
  } blips[] = {{"Sound\\SEok.wav", 880}, {"Sound\\SEcancel.wav", 440}, {"Sound\\SEcmove.wav", 660}};
  constexpr int kFrames = 5292;  // 0.12 s at 44100 Hz
  constexpr int kFade = 220;     // 5 ms
  for (const auto& blip : blips) {
    SCOPED_TRACE(blip.path);
    const auto file = ReadGameFile(blip.path, true, false, false);
    ASSERT_TRUE(file);
    EXPECT_TRUE(LastOpen().fromPack);
    const auto info = ParseWaveFile(*file);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->format.formatTag, kWaveFormatPcm);
    EXPECT_EQ(info->format.channels, 1);
    EXPECT_EQ(info->format.samplesPerSecond, 44100u);
    EXPECT_EQ(info->format.averageBytesPerSecond, 88200u);
    EXPECT_EQ(info->format.blockAlign, 2);
    EXPECT_EQ(info->format.bitsPerSample, 16);
    ASSERT_EQ(info->dataSize, kFrames * 2u);
    ASSERT_LE(info->dataOffset + info->dataSize, file->size());
    int wrong = 0;
    int peak = 0;
    for (int i = 0; i < kFrames; ++i) {
      const uint8_t* at = file->data() + info->dataOffset + 2 * i;
      const int got = static_cast<int16_t>(at[0] | at[1] << 8);
      const double gain = std::min({1.0, i / double{kFade}, (kFrames - 1 - i) / double{kFade}});
      const double want = 8000 * gain * std::sin(2 * std::numbers::pi * blip.hz * i / 44100);
      if (std::abs(got - want) > 1) ++wrong;
      peak = std::max(peak, std::abs(got));
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GE(peak, 7900);
    EXPECT_LE(peak, 8000);
  }

  // The music lies loose; vorbisfile reads it as 4 s of 44.1 kHz stereo.
  const auto host = HostPathOf("Sound\\bgm01.ogg");
  ASSERT_TRUE(host);
  OggVorbis_File ogg;
  ASSERT_EQ(ov_fopen(host->c_str(), &ogg), 0);
  const vorbis_info* vi = ov_info(&ogg, -1);
  EXPECT_EQ(vi->channels, 2);
  EXPECT_EQ(vi->rate, 44100);
  EXPECT_EQ(ov_pcm_total(&ogg, -1), 4 * 44100);
  ov_clear(&ogg);
}

// The start-up plays the music from its end back to sample 44100 (MPlay's
// loop start). Across that seam it goes on as it plays anywhere else: the
// last 10 ms before the end are the 10 ms before the loop start again, and
// the step from the last sample to the loop start's is no larger than the
// music's own steps.
TEST_F(SampleGameTest, TheMusicGoesOnAcrossItsLoop) {
  constexpr int kLoopStart = 44100;
  constexpr int kTail = 441;  // 10 ms
  const auto host = HostPathOf("Sound\\bgm01.ogg");
  ASSERT_TRUE(host);
  OggVorbis_File ogg;
  ASSERT_EQ(ov_fopen(host->c_str(), &ogg), 0);
  std::vector<float> left;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long got = ov_read_float(&ogg, &pcm, 4096, &section);
    if (got <= 0) break;
    left.insert(left.end(), pcm[0], pcm[0] + got);
  }
  ov_clear(&ogg);
  ASSERT_EQ(left.size(), size_t{4 * 44100});
  const auto at = [&](size_t n) { return static_cast<double>(left[n]); };
  const size_t end = left.size();
  double tailDifference = 0;
  for (size_t i = 1; i <= kTail; ++i)
    tailDifference = std::max(tailDifference, std::abs(at(end - i) - at(kLoopStart - i)));
  double largestStep = 0;
  for (size_t n = kLoopStart; n + 1 < end; ++n) largestStep = std::max(largestStep, std::abs(at(n + 1) - at(n)));
  const double seamStep = std::abs(at(kLoopStart) - at(end - 1));
  EXPECT_LT(tailDifference, 0.02) << "the end is not what leads into the loop start";
  EXPECT_LE(seamStep, largestStep) << "the seam jumps";
  // The music is there to be heard on both sides (a tenth of full scale and more).
  double peakAtEnd = 0;
  for (size_t i = 1; i <= kTail; ++i) peakAtEnd = std::max(peakAtEnd, std::abs(at(end - i)));
  EXPECT_GT(peakAtEnd, 0.1);
}

}  // namespace
}  // namespace emaki
