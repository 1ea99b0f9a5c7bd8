// One record of the state digest (EMAKI_DIGEST) of a game whose surfaces
// hold 20 full-screen pictures beside the engine's own (the work surface,
// the cursor sheet and its save buffer, the drawing pages), played by the
// program's own start-up on the null backend. "changed": every surface was
// written since the last record, so every one is hashed again (what every
// record did before the hashes were kept); "unchanged": none was, so the
// record hashes nothing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "display/surface/surface_table.h"
#include "platform/clock.h"
#include "script/register_file.h"
#include "seams/state_digest.h"
#include "shell/message_loop.h"
#include "shell/startup.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace {

using namespace emaki;

constexpr int kPictures = 20;
constexpr int kFirstSurface = 100;
constexpr int kReady = 2514;

std::string Script() {
  std::string s = ":start\n";
  for (int i = 0; i < kPictures; ++i)
    s += "LoadPic " + std::to_string(kFirstSurface + i) + ", \"f" + std::to_string(i) + ".png\"\n";
  s += "@2514 = 1\n:idle\nWait 1\nJump \"idle\"\n";
  return s;
}

class Game {
 public:
  Game() {
    for (int i = 0; i < kPictures; ++i)
      dir_.Write("Graph/f" + std::to_string(i) + ".png", test::PatternedRgbPng(800, 600, i));
    dir_.Write("Script/_system.qbs", Script());
    platform::UseManualClock(1000, platform::CalendarTime{2026, 12, 2, 15, 9, 0, 0, 0});
    StartOptions options;
    options.programDirectory = dir_.path();
    options.lockPath = dir_ / "instance.lock";
    options.digestPath = "/dev/null";
    started_ = StartGame(options) == 0 && Run();
  }
  bool started() const { return started_; }

 private:
  // A tick of game time at a time until the pictures are in.
  bool Run() {
    for (int tick = 0; tick < 600 && GetRegister(kReady) != 1; ++tick) {
      const uint32_t until = platform::NowMs() + 16;
      while (static_cast<int32_t>(until - platform::NowMs()) > 0) {
        const uint32_t before = platform::NowMs();
        if (!RunLoopTurn()) return false;
        if (platform::NowMs() == before) platform::AdvanceManualClock(1);
      }
    }
    return GetRegister(kReady) == 1;
  }

  test::TempGameDir dir_;
  bool started_ = false;
};

Game& TheGame() {
  static Game game;
  return game;
}

void BM_DigestRecord(benchmark::State& state) {
  const bool changed = state.range(0) != 0;
  if (!TheGame().started() || !StateDigestOn()) {
    state.SkipWithError("the game did not start with its digest");
    return;
  }
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      for (int slot = 0; slot < kSurfaceSlotCount; ++slot) NoteSurfaceWrite(slot);
      state.ResumeTiming();
    }
    WriteDigestRecord("page");
  }
}

BENCHMARK(BM_DigestRecord)->ArgName("changed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
