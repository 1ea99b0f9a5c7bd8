// A load and a rewind of a page whose listed surfaces hold 0, 20 or 80
// pictures (256 x 256 or full screen), played by the program's own
// start-up on the null backend. "unchanged": the screen still shows what
// the page began with, so the surfaces are kept; "changed": every listed
// surface was drawn on since, so every picture is read and decoded again
// (what every restore did before it kept anything).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "display/surface/surface_table.h"
#include "platform/clock.h"
#include "script/register_file.h"
#include "shell/message_loop.h"
#include "shell/startup.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"

namespace {

using namespace emaki;

constexpr int kMaxPictures = 80;
constexpr int kFirstSurface = 100;
constexpr int kCounts[] = {0, 20, 80};
constexpr int kCommand = 2510;
constexpr int kReady = 2514;
constexpr int kLoads = 2501;

std::string SetUpLabel(int count, int full) { return "setup_" + std::to_string(count) + "_" + std::to_string(full); }

// One script for every case: a set-up per count and size, each its own
// page, and the save, the ring store and the two loads on command.
std::string Script() {
  std::string s = ":start\n";
  for (int i = 0; i < kMaxPictures; ++i) {
    s += "IFileSet " + std::to_string(i) + ", \"s" + std::to_string(i) + ".png\"\n";
    s += "IFileSet " + std::to_string(kMaxPictures + i) + ", \"f" + std::to_string(i) + ".png\"\n";
  }
  s += ":idle\nWait 1\n";
  int page = 10;
  for (int count : kCounts)
    for (int full = 0; full < 2; ++full)
      s += "If @2510 == " + std::to_string(page++) + " \"" + SetUpLabel(count, full) + "\"\n";
  s += "If @2510 == 2 \"saveslot\"\nIf @2510 == 3 \"savering\"\n"
       "If @2510 == 4 \"loadslot\"\nIf @2510 == 5 \"loadring\"\nJump \"idle\"\n";
  page = 10;
  for (int count : kCounts) {
    for (int full = 0; full < 2; ++full) {
      s.append(":").append(SetUpLabel(count, full)).append("\n@2510 = 0\n@2500 = 0\nISurfReset -1\n");
      for (int i = 0; i < count; ++i) {
        const std::string surface = std::to_string(kFirstSurface + i);
        s.append("ISurfSet ").append(surface).append("\nLoadPic ").append(surface).append(", \"");
        s.append(full ? "f" : "s").append(std::to_string(i)).append(".png\"\n");
      }
      s += "IPageStart " + std::to_string(page++) + ", 0\nIf @2500 \"resumed\"\n@2514 = 1\nJump \"idle\"\n";
    }
  }
  s += ":resumed\n@2501 = @2501 + 1\nJump \"idle\"\n"
       ":saveslot\n@2510 = 0\nISave 1\n@2514 = 2\nJump \"idle\"\n"
       ":savering\n@2510 = 0\nISave 0x800000\n@2514 = 2\nJump \"idle\"\n"
       ":loadslot\n@2510 = 0\n@2500 = 1\nILoad 1\nWait 100000\n"
       ":loadring\n@2510 = 0\n@2500 = 1\nILoad 0x800000\nWait 100000\n";
  return s;
}

class Game {
 public:
  Game() {
    for (int i = 0; i < kMaxPictures; ++i) {
      dir_.Write("Graph/s" + std::to_string(i) + ".png", test::PatternedRgbPng(256, 256, i));
      dir_.Write("Graph/f" + std::to_string(i) + ".png", test::PatternedRgbPng(800, 600, i));
    }
    dir_.Write("Script/_system.qbs", Script());
    platform::UseManualClock(1000, platform::CalendarTime{2026, 12, 2, 15, 9, 0, 0, 0});
    StartOptions options;
    options.programDirectory = dir_.path();
    options.lockPath = dir_ / "instance.lock";
    started_ = StartGame(options) == 0;
  }
  bool started() const { return started_; }

  // Turns the loop one tick of game time at a time until `done`.
  template <typename Done>
  bool RunUntil(Done done) {
    for (int tick = 0; tick < 600 && !done(); ++tick) {
      const uint32_t until = platform::NowMs() + 16;
      while (static_cast<int32_t>(until - platform::NowMs()) > 0) {
        const uint32_t before = platform::NowMs();
        if (!RunLoopTurn()) return false;
        if (platform::NowMs() == before) platform::AdvanceManualClock(1);
      }
    }
    return done();
  }

  bool Command(int command, int readyValue) {
    SetRegister(kReady, 0);
    SetRegister(kCommand, command);
    const bool done = RunUntil([&] { return GetRegister(kReady) == readyValue; });
    if (!done)
      std::fprintf(stderr, "command %d: @2510 %d @2514 %d @2500 %d\n", command, GetRegister(kCommand),
                   GetRegister(kReady), GetRegister(2500));
    return done;
  }

 private:
  test::TempGameDir dir_;
  bool started_ = false;
};

Game& TheGame() {
  static Game game;
  return game;
}

// args: listed pictures, full screen, rewind, changed.
void BM_PageRestore(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int full = static_cast<int>(state.range(1));
  const bool ring = state.range(2) != 0;
  const bool changed = state.range(3) != 0;
  Game& game = TheGame();
  int setUp = 10;
  for (int c : kCounts) {
    if (c == count) break;
    setUp += 2;
  }
  if (!game.started()) {
    state.SkipWithError("the game did not start");
    return;
  }
  if (!game.Command(setUp + full, 1) || !game.Command(ring ? 3 : 2, 2)) {
    state.SkipWithError("the game did not reach its page");
    return;
  }
  const Rect corner{0, 0, 8, 8};
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      for (int i = 0; i < count; ++i) FillSurface(kFirstSurface + i, &corner, 0xFF00FF00u);
      state.ResumeTiming();
    }
    const int32_t loads = GetRegister(kLoads);
    SetRegister(kCommand, ring ? 5 : 4);
    if (!game.RunUntil([&] { return GetRegister(kLoads) != loads; })) {
      state.SkipWithError("the load did not come back to the page");
      return;
    }
  }
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pictures", "full", "rewind", "changed"});
  for (int count : kCounts)
    for (int full = 0; full < 2; ++full)
      for (int ring = 0; ring < 2; ++ring)
        for (int changed = 0; changed < 2; ++changed) {
          if (count == 0 && (full || changed)) continue;
          b->Args({count, full, ring, changed});
        }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PageRestore)->Apply(Cases);

}  // namespace
