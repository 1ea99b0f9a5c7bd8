// The real program meets a script's error box where no one could see it
// (SDL's dummy or offscreen driver, or no display at all): the box is
// answered at once, its one line goes to stderr, and no other program is
// started to show it, whatever the machine has installed.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

// Stand-ins for the dialog programs SDL falls back to: each leaves a mark.
bool WriteDialogStandIns(const std::string& folder) {
  for (const char* name : {"zenity", "kdialog", "xmessage"}) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path);
    out << "#!/bin/sh\necho " << name << " >> \"" << folder << "/started\"\necho 'a dialog was started' >&2\n";
    out.close();
    if (!out || chmod(path.c_str(), 0755) != 0) return false;
  }
  return true;
}

TEST(MessageBoxProgram, ABoxNoOneCanSeeIsAnsweredWithoutStartingAnotherProgram) {
  const struct {
    const char* why;
    const char* driver;   // null: not set
    const char* display;  // none there: nothing can show on it
  } kCases[] = {
      {"the dummy driver", "dummy", nullptr},
      {"the dummy driver with a display named", "dummy", ":4093"},
      {"the offscreen driver with a display named", "offscreen", ":4093"},
      {"no display", nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    TempGameDir game;
    ASSERT_TRUE(game.Write("Script/_system.qbs", "Wait 1\nExtJump \"_system\", \"nowhere\"\n@10 = 1\nWait 100\n"));
    ASSERT_TRUE(game.Write("bin/.keep", std::string()));
    const std::string bin = game / "bin";
    ASSERT_TRUE(WriteDialogStandIns(bin));
    const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    const ProgramRun run = RunProgram(game.path(), {{"SDL_VIDEODRIVER", c.driver},
                                                    {"DISPLAY", c.display},
                                                    {"WAYLAND_DISPLAY", nullptr},
                                                    {"PATH", path.c_str()},
                                                    // A display named loads D-Bus, which keeps a block at exit.
                                                    {"ASAN_OPTIONS", "detect_leaks=0"}});
    EXPECT_EQ(run.status, 32) << run.errors;
    EXPECT_EQ(run.errors, "Script/_system.qbs:2: Label nowhere not found in Script/_system.qbs.\n");
    std::ifstream started(bin + "/started");
    EXPECT_FALSE(started.is_open()) << "a dialog program was started";
  }
}

}  // namespace
}  // namespace emaki::test
