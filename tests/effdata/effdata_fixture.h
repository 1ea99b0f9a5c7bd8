// Effect data tests: a headless script runner with the palette and lookup
// table commands bound, and every slot empty on both ends.
#pragma once

#include <string>
#include <vector>

#include "effects/effect_data_commands.h"
#include "effects/effect_slots.h"
#include "script/headless_runner.h"

namespace emaki::test {

class EffectDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEffectSlots();
    BindEffectDataCommands();
  }
  void TearDown() override {
    ScriptRun().runModeFlags = 0;
    ScriptRun().replayObject = -1;
    ResetEffectSlots();
  }

  // Runs the statements as a start script of its own name for one tick.
  void RunScript(const std::string& statements) {
    const std::string name = "s" + std::to_string(runs_++);
    runner.AddScript(name, ":s\n" + statements + "\nWait 100000\n");
    ASSERT_TRUE(runner.Start(name)) << statements;
    runner.Tick();
  }
  int32_t Reg(int n) const { return GetRegister(n); }

  // The slot's block as little-endian 32-bit words.
  static std::vector<uint32_t> Words(int slot) {
    const EffectSlotBlock b = EffectSlotData(slot);
    std::vector<uint32_t> out(b.size / 4);
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = b.data[4 * i] | (b.data[4 * i + 1] << 8) | (b.data[4 * i + 2] << 16) |
               (static_cast<uint32_t>(b.data[4 * i + 3]) << 24);
    return out;
  }
  static std::vector<int32_t> Ints(int slot) {
    const std::vector<uint32_t> w = Words(slot);
    return std::vector<int32_t>(w.begin(), w.end());
  }

  HeadlessRunner runner;

 private:
  int runs_ = 0;
};

// Little-endian bytes of 32-bit words, as a file holds them.
inline std::vector<uint8_t> LeBytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<uint8_t>(w >> (8 * b)));
  return out;
}

}  // namespace emaki::test
