/*
 * Checks how log lines are chosen and where they go: category words become a bit mask, errors pass
 * whatever the mask says, and debug lines need an enabled category. A capture takes lines in place
 * of stderr, and silencing stops the output to stderr. The mask, the capture and the silence
 * switch belong to the whole process, so the tests put them back before they end. Output is
 * observed by pointing descriptor 2 at a temporary file while a callback runs.
 */
#include "platform/log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace emaki::platform {
namespace {

// Words combine by OR: "sound" is se, music and voice together, 0x1000000 | 0x2000000 | 0x4000000
// = 0x7000000. "compile" and "script" share one bit.
TEST(Log, CategoryWords) {
  struct Case {
    const char* spec;
    uint32_t mask;
  } cases[] = {
      {"", 0},
      {"compile", 0x10},
      {"script", 0x10},
      {"graphics", 0x100},
      {"data", 0x1000},
      {"se", 0x1000000},
      {"music", 0x2000000},
      {"voice", 0x4000000},
      {"sound", 0x7000000},
      {"movie", 0x10000000},
      {"all", 0xFFFFFFFF},
      {"compile,data,sound,movie", 0x17001010},
      {"data movie", 0x10001000},  // spaces separate too
      {",,data,", 0x1000},
      {"0x100,se", 0x1000100},  // a number is a mask
      {"bogus,data", 0x1000},   // unknown words are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLogCategories(c.spec), c.mask) << c.spec;
}

TEST(Log, EnvironmentSetsTheCategories) {
  setenv("EMAKI_LOG", "data,movie", 1);
  ConfigureLogFromEnvironment();
  EXPECT_EQ(EnabledLogCategories(), kLogData | kLogMovies);
  unsetenv("EMAKI_LOG");
  // Reading the environment again replaces the mask instead of adding to it, so an unset variable
  // switches every category off.
  ConfigureLogFromEnvironment();
  EXPECT_EQ(EnabledLogCategories(), 0u);
}

// What reaches stderr (fd 2) while `write` runs.
template <typename Write>
std::string Stderr(Write write) {
  // The process id keeps test processes that run at the same time from sharing a file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("emaki_log_" + std::to_string(getpid()));
  // Text already buffered must go to the real stderr before the switch, or it would land in the
  // file.
  std::fflush(stderr);
  const int saved = dup(2);
  FILE* out = std::fopen(file.c_str(), "w");
  dup2(fileno(out), 2);
  write();
  // This flush must come before descriptor 2 is restored, or buffered lines would miss the file.
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::fclose(out);
  std::ifstream in(file);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::filesystem::remove(file);
  return text;
}

// A missing final newline is added, and one already there is not doubled, as "second" shows.
TEST(Log, ErrorsAlwaysDebugLinesOnlyWhenNamed) {
  SetEnabledLogCategories(0);
  EXPECT_EQ(Stderr([] {
              LogError("cannot open %s", "x");
              DebugLog(kLogData, "Data Load Error:[%s]\n", "d");
              LogErrorText("second\n");
            }),
            "cannot open x\nsecond\n");
  SetEnabledLogCategories(kLogData | kLogMovies);
  EXPECT_EQ(Stderr([] {
              DebugLog(kLogData, "Data Load Error:[%s]\n", "d");
              DebugLogText(kLogAnySound, "Sound Load Error:[s]\n");  // no sound category named
              DebugLogText(kLogMovies, "Movie Load Error:[m]");      // a newline is added
            }),
            "Data Load Error:[d]\nMovie Load Error:[m]\n");
  // One enabled bit is enough: the data bit carries the combined mask, though no sound bit is set.
  EXPECT_TRUE(DebugLogEnabled(kLogAnySound | kLogData));
  EXPECT_FALSE(DebugLogEnabled(kLogAnySound));
  SetEnabledLogCategories(0);
}

// The graphics line is captured although its category is off, so the mask does not filter what a
// capture receives.
TEST(Log, ACaptureSeesEveryLineInsteadOfStderr) {
  SetEnabledLogCategories(0);
  std::vector<std::pair<uint32_t, std::string>> lines;
  SetLogCapture([&](uint32_t category, const std::string& line) { lines.emplace_back(category, line); });
  const std::string shown = Stderr([] {
    LogError("e");
    DebugLog(kLogGraphics, "g%d", 1);
  });
  // The capture refers to the local vector, so it is removed before that vector goes out of scope.
  SetLogCapture(nullptr);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(lines, (std::vector<std::pair<uint32_t, std::string>>{{kLogError, "e\n"}, {kLogGraphics, "g1\n"}}));
}

// What the fuzz targets ask for: nothing reaches stderr, errors or named
// debug lines, until the switch is off again; a capture still sees them.
TEST(Log, SilencedNothingReachesStderr) {
  // The data category is enabled on purpose, so that its missing line is due to the silence and
  // not to the mask.
  SetEnabledLogCategories(kLogData);
  SetLogSilenced(true);
  const std::string silenced = Stderr([] {
    LogError("e");
    DebugLog(kLogData, "d");
  });
  std::vector<std::string> captured;
  SetLogCapture([&](uint32_t, const std::string& line) { captured.push_back(line); });
  LogError("c");
  SetLogCapture(nullptr);
  SetLogSilenced(false);
  EXPECT_EQ(silenced, "");
  EXPECT_EQ(captured, std::vector<std::string>{"c\n"});
  // With the switch off, the same error reaches stderr again.
  EXPECT_EQ(Stderr([] { LogError("e"); }), "e\n");
  SetEnabledLogCategories(0);
}

}  // namespace
}  // namespace emaki::platform
