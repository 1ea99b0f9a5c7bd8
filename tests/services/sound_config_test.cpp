// The sound classes, their start levels and masters, and the volume
// arithmetic every play and volume change uses.
#include "services/sound_config.h"

#include <gtest/gtest.h>

namespace emaki {
namespace {

TEST(SoundConfig, StartValues) {
  // The levels and masters outlive a single test, so the reset comes first and the result doesn't
  // depend on which test ran before.
  ResetSoundConfig();
  for (int32_t level : FormatLevels()) EXPECT_EQ(level, 4);
  for (int32_t master : MasterVolumes()) EXPECT_EQ(master, 100);
}

// Only the part after the last separator of either kind counts, in any letter case: "Sound/sEx" is
// an effect, while "SE\voice" is a voice because its file name starts with "vo". Names shorter
// than two letters, even empty, fall to voice.
TEST(SoundConfig, EffectClassByTheFileNamesFirstTwoLetters) {
  struct Case {
    const char* name;
    SoundClass expected;
  };
  const Case cases[] = {
      {"SEok", kSoundClassEffect},
      {"seOK", kSoundClassEffect},
      {"sE1", kSoundClassEffect},
      {"Se", kSoundClassEffect},
      {"Sound\\SEcancel", kSoundClassEffect},
      {"Sound\\se_door.WAV", kSoundClassEffect},
      {"Sound/sEx", kSoundClassEffect},
      {"voice01", kSoundClassVoice},
      {"S", kSoundClassVoice},
      {"ASE", kSoundClassVoice},
      {"SE\\voice", kSoundClassVoice},
      {"Sound\\", kSoundClassVoice},
      {"", kSoundClassVoice},
  };
  for (const Case& c : cases) EXPECT_EQ(PcmSoundClass(c.name), c.expected) << c.name;
}

// Each class has a bit of its own, 24 to 26.
TEST(SoundConfig, LogCategories) {
  EXPECT_EQ(SoundLogCategory(kSoundClassEffect), 0x1000000u);
  EXPECT_EQ(SoundLogCategory(kSoundClassMusic), 0x2000000u);
  EXPECT_EQ(SoundLogCategory(kSoundClassVoice), 0x4000000u);
}

TEST(SoundConfig, PercentsTruncateTowardZero) {
  struct Case {
    int32_t value, percent, expected;
  };
  // 33 * 33 = 1089 gives 10, and -2750 gives -27, not -28. Doubling the largest int32_t stays at
  // that limit instead of wrapping.
  const Case cases[] = {
      {80, 50, 40}, {33, 33, 10}, {-55, 50, -27}, {55, -50, -27}, {199, 1, 1}, {0x7FFFFFFF, 200, 0x7FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(ScalePercent(c.value, c.percent), c.expected) << c.value << " " << c.percent;
}

TEST(SoundConfig, EffectiveVolumesUseTheClassesPairOfMasters) {
  ResetSoundConfig();
  // Left and right pairs in the order voice, effect, music: an effect at 90 gets 90 * 30 / 100 =
  // 27 and 90 * 40 / 100 = 36.
  MasterVolumes() = {10, 20, 30, 40, 50, 60};
  struct Case {
    SoundClass soundClass;
    int32_t left, right;
  };
  const Case cases[] = {{kSoundClassVoice, 9, 18}, {kSoundClassEffect, 27, 36}, {kSoundClassMusic, 45, 54}};
  for (const Case& c : cases) {
    EffectiveVolume v = EffectiveVolumes(c.soundClass, 90, 90);
    EXPECT_EQ(v.left, c.left) << c.soundClass;
    EXPECT_EQ(v.right, c.right) << c.soundClass;
  }
  ResetSoundConfig();
}

}  // namespace
}  // namespace emaki
