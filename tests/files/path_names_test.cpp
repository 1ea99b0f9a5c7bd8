#include "files/path_names.h"

#include <gtest/gtest.h>

#include <string>

namespace emaki {
namespace {

std::string Extension(std::string_view path) { return std::string(path.substr(FindExtension(path))); }
std::string FileName(std::string_view path) { return std::string(path.substr(FindFileName(path))); }

TEST(PathNames, Extension) {
  struct Case {
    const char* path;
    const char* extension;
  } cases[] = {
      {"c.png", "png"},
      {"a.b\\c", ""},  // the last separator run is the backslash
      {"name.", ""},   // a trailing dot has nothing after it
      {"Graph\\bg01.PNG", "PNG"},
      {"noext", ""},
      {"dir.d\\f.txt", "txt"},
      {"\x95\x5C.dat", "dat"},  // 表 then .dat
      {"\x83\x5C", ""},         // ソ: its 0x5C trail byte is no separator
  };
  for (const Case& c : cases) EXPECT_EQ(Extension(c.path), c.extension) << c.path;
}

TEST(PathNames, FileName) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {
      {"Graph\\bg01.png", "bg01.png"}, {"C:", ""},           {"bg01.png", "bg01.png"},    {"a\\b\\", ""},
      {"Graph/bg01.png", "bg01.png"},  {"\x95\x5C\\x", "x"}, {"d\\\x95\x5C", "\x95\x5C"},  // 表's trail byte does not
                                                                                           // start a name
  };
  for (const Case& c : cases) EXPECT_EQ(FileName(c.path), c.name) << c.path;
}

TEST(PathNames, ExtensionWithDotAndFileNamePart) {
  struct Case {
    const char* path;
    const char* extension;
    const char* name;
  } cases[] = {
      {"Movie\\\x95\x5C.mpg", ".mpg", "\x95\x5C.mpg"},  // 表.mpg
      {"Movie\\\x95\x5C", "", "\x95\x5C"},
      {"a.b\\c", "", "c"},
      {"op.MPG", ".MPG", "op.MPG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtensionWithDot(c.path), c.extension) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
  }
}

TEST(PathNames, FixPathSeparators) {
  std::string path = "a/b:c\\d";
  FixPathSeparators(path);
  EXPECT_EQ(path, "a\\b\\c\\d");
}

TEST(PathNames, CompareFoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareNoCase("BG01.PNG", "bg01.png"), 0);
  EXPECT_LT(CompareNoCase("a", "b"), 0);
  EXPECT_GT(CompareNoCase("Z", "_"), 0);  // folded to 'z' (0x7A), which sorts after '_' (0x5F)
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_GT(CompareNoCase("\x81\x40", "a"), 0);  // bytes compare unsigned
}

}  // namespace
}  // namespace emaki
