// FindSoundFile: the "Sound\" folder first for a bare name, the explicit
// extension, then the extensions the level allows, best first; the name as
// given last. Only existence counts, so the files hold anything.
#include <gtest/gtest.h>

#include "pcm_test_util.h"

namespace emaki {
namespace {

using test::Bytes;
using test::PcmFixture;

class SoundLookup : public PcmFixture {};

TEST_F(SoundLookup, FormatsTriedByLevel) {
  struct Case {
    std::vector<std::string> files;
    const char* name;
    int level;
    int format;
    const char* path;
  };
  const Case cases[] = {
      // Level 4: ogg before WAV.
      {{"Sound\\v1.wav"}, "v1", 4, 3, "Sound\\v1.WAV"},
      {{"Sound\\v1.wav", "Sound\\v1.ogg"}, "v1", 4, 4, "Sound\\v1.ogg"},
      {{"Sound\\v1.wav", "Sound\\v1.ogg"}, "v1", 7, 4, "Sound\\v1.ogg"},
      {{"Sound\\v1.wav", "Sound\\v1.ogg"}, "v1", 3, 3, "Sound\\v1.WAV"},
      // Level 3: WAV, then MID; never ogg.
      {{"Sound\\v1.ogg", "Sound\\v1.wav", "Sound\\v1.mid"}, "v1", 3, 3, "Sound\\v1.WAV"},
      {{"Sound\\v1.ogg", "Sound\\v1.mid"}, "v1", 3, 2, "Sound\\v1.MID"},
      {{"Sound\\v1.ogg"}, "v1", 3, 0, ""},
      // Level 2: MID only; level 1 nothing at all.
      {{"Sound\\v1.ogg", "Sound\\v1.wav", "Sound\\v1.mid"}, "v1", 2, 2, "Sound\\v1.MID"},
      {{"Sound\\v1.wav"}, "v1", 2, 0, ""},
      {{"Sound\\v1.mid"}, "v1", 1, 0, ""},
      // Level 0 tries every format.
      {{"Sound\\v1.ogg", "Sound\\v1.wav"}, "v1", 0, 4, "Sound\\v1.ogg"},
      {{"Sound\\v1.mid"}, "v1", 0, 2, "Sound\\v1.MID"},
      // An explicit extension that exists is taken whatever the level.
      {{"Sound\\v1.ogg"}, "v1.ogg", 2, 4, "Sound\\v1.ogg"},
      {{"Sound\\v1.ogg", "Sound\\v1.wav"}, "v1.wav", 4, 3, "Sound\\v1.wav"},
      {{"Sound\\track.da"}, "track.DA", 4, 1, "Sound\\track.DA"},
      // One that does not is replaced; "DA" is never tried.
      {{"Sound\\v1.wav"}, "v1.ogg", 4, 3, "Sound\\v1.WAV"},
      {{"Sound\\v1.wav"}, "v1.", 4, 3, "Sound\\v1.WAV"},
      {{"Sound\\track.da"}, "track", 4, 0, ""},
      // The name as given, after the sound folder.
      {{"v1.wav"}, "v1", 4, 3, "v1.WAV"},
      {{"v1.wav", "Sound\\v1.mid"}, "v1", 4, 2, "Sound\\v1.MID"},
      // A name with a folder is looked for only there.
      {{"Voice\\a\\v1.wav"}, "Voice\\a\\v1", 4, 3, "Voice\\a\\v1.WAV"},
      {{"Sound\\Voice\\v1.wav"}, "Voice\\v1", 4, 0, ""},
      {{"Sound\\SEx.wav"}, "Sound\\SEx", 4, 3, "Sound\\SEx.WAV"},
      // Found with another extension: nothing.
      {{"Sound\\v1.txt", "Sound\\v1.wav"}, "v1.txt", 4, 0, ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << n++ << " " << c.name);
    test::TempGameDir dir;
    for (const std::string& f : c.files) {
      std::string relative;
      for (char ch : f) relative += ch == '\\' ? '/' : ch;
      ASSERT_TRUE(dir.Write(relative, std::string("x")));
    }
    std::string path = "unchanged";
    EXPECT_EQ(FindSoundFile(c.name, c.level, kSoundClassVoice, &path), c.format);
    EXPECT_EQ(path, c.format == 0 ? "unchanged" : c.path);
  }
}

TEST_F(SoundLookup, MissingNamesAreLoggedUnderTheirClass) {
  std::string path;
  struct Case {
    const char* name;
    SoundClass soundClass;
    uint32_t category;
  };
  const Case cases[] = {{"SEgone", kSoundClassEffect, 0x1000000},
                        {"gone", kSoundClassVoice, 0x4000000},
                        {"bgm9", kSoundClassMusic, 0x2000000}};
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_EQ(FindSoundFile(c.name, 4, c.soundClass, &path), 0);
    ASSERT_EQ(log_.size(), 1u) << c.name;
    EXPECT_EQ(log_[0].category, c.category);
    EXPECT_EQ(log_[0].text, std::string("Sound Load Error:[") + c.name + "]\n");
  }
  // Neither an empty name nor a file of another kind is logged.
  log_.clear();
  Put("Sound\\v1.txt", Bytes{1});
  EXPECT_EQ(FindSoundFile("", 4, kSoundClassVoice, &path), 0);
  EXPECT_EQ(FindSoundFile("v1.txt", 4, kSoundClassVoice, &path), 0);
  EXPECT_TRUE(log_.empty());
}

}  // namespace
}  // namespace emaki
