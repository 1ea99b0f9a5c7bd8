// The file id of a picture's resolved name: a registered name matches as
// LoadPic takes it, with its folder, in either separator and any letter
// case, with or without its extension; the entry that names the most of
// the resolved path wins, so a bare name does not take the id of a picture
// of the same name in a folder that another entry names.
#include <gtest/gtest.h>

#include <cstdint>

#include "services/file_registry.h"

namespace emaki {
namespace {

TEST(RegisteredPictureNames, AFolderInTheRegisteredNameMatchesTheResolvedPath) {
  ResetFileRegistry();
  RegisterFile(0, "sub");                    // id word 1
  RegisterFile(1, "chapter01\\sub");         // 2
  RegisterFile(2, "chapter01/night.png");    // 3
  RegisterFile(3, "Chapter01\\Rain");        // 4
  RegisterFile(4, "deep\\chapter01\\rain");  // 5
  RegisterFile(5, "pter01\\sky");            // 6: not a whole folder
  const struct {
    const char* resolved;
    int32_t id;
  } cases[] = {
      {"Graph\\chapter01\\sub.png", 2},
      {"chapter01\\sub.PNG", 2},
      {"Graph\\sub.png", 1},
      {"Graph\\other\\sub.png", 1},  // by the bare name, as before
      {"Graph\\chapter01\\night.PNG", 3},
      {"Graph\\chapter01/night.png", 3},
      {"Graph\\chapter01\\rain.png", 4},
      {"Graph\\deep\\chapter01\\rain.png", 5},
      {"Graph\\chapter01\\sky.png", 0},
      {"Graph\\chapter02\\night.png", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(RegisteredFileIdOf(c.resolved), c.id) << c.resolved;
  ResetFileRegistry();
}

}  // namespace
}  // namespace emaki
