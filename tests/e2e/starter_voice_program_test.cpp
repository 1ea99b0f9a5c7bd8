// The starters' voice line as a player hears it: the real program's mixed
// output, taken by SDL's disk audio driver, holds Mara's line 1
// (Sound/01_00001.wav, made with the starters) played by the guide's voice
// recipe, and the step the starters' Voices slider gives (CfgCtrl 0xFF00,
// 34) sets its level; with the voice flag off nothing is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guide_blocks.h"
#include "platform/text_encoding.h"
#include "program_run.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

namespace fs = std::filesystem;

// The loudest sample of the mixed output (16-bit, interleaved).
int Peak(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int peak = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

// The recipe's page played without its wait, then 2 s for the line.
int PeakOf(const std::string& before, const std::string& recipe) {
  TempGameDir dir;
  fs::create_directories(dir.path() + "/Sound");
  fs::copy_file(std::string(EMAKI_STARTER_SOURCE_DIR) + "/Sound/01_00001.wav", dir.path() + "/Sound/01_00001.wav");
  std::string page = recipe;
  page.replace(page.find("IPageEnd 30\n"), 12, "IPageEnd 30, 0\n");
  EXPECT_TRUE(dir.Write("Script/_system.qbs",
                        platform::Utf8ToCp932(GuideGameScript(before + page, "Wait 125\n@10 = 1\nWait 100\n"))));
  const std::string output = dir.path() + "/mixed.raw";
  const ProgramRun run = RunProgram(dir.path(), {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", output.c_str()}});
  EXPECT_EQ(run.status, 32) << run.errors;
  return Peak(output);
}

TEST(StarterVoiceProgram, TheVoiceLineIsHeardAtTheVoicesStep) {
  const std::vector<std::string> blocks = Blocks("### Voices");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string flagOn = "IGblFlgSet 351, 1\n";
  ASSERT_EQ(blocks[0].rfind(flagOn, 0), 0u);
  const int full = PeakOf("", blocks[0]);
  EXPECT_GT(full, 2000) << "heard at step 100";
  // Step 50 is 10 dB down: the samples at 10^(-1/2) of their level.
  const int half = PeakOf("CfgCtrl 0xFF00, 34, 50\n", blocks[0]);
  EXPECT_NEAR(static_cast<double>(half) / full, std::pow(10.0, -0.5), 0.05) << half << " of " << full;
  EXPECT_LT(PeakOf("", blocks[0].substr(flagOn.size())), 64) << "nothing with the flag off";
}

}  // namespace
}  // namespace emaki::test
