// emaki_monkey: a random player of a game. The program's own start-up on
// the null backend with the manual clock, the message loop turned here, and
// a player who clicks, presses keys, types, waits and now and then closes
// the window, all drawn from one seeded stream: the same seed plays the
// same actions again. It stops with a finding (exit status 1, the seed and
// step on stderr) when the game does not answer a close within a few
// seconds, ends when nobody asked it to, or holds one turn of the loop for
// long; crashes and sanitizer reports end it by themselves.
//
//   emaki_monkey [--seed N] [--seconds S] [--game DIR]
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>

#include "files/pack_archive.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_window.h"
#include "platform/font.h"
#include "platform/input_events.h"
#include "platform/message_box.h"
#include "shell/engine_reset.h"
#include "shell/message_loop.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "shell/window_proc.h"
#include "ui/popup_menus.h"

namespace {

namespace fs = std::filesystem;
using Kind = emaki::platform::InputEventKind;

constexpr int kTickMs = 16;
constexpr int kTicksPerSecond = 1000 / kTickMs;
// A close is answered (the game ends, or its quit menu opens) within this.
constexpr int kCloseAnswerTicks = 5 * kTicksPerSecond;
// An end within this long of a click or key is the player's choice in a menu.
constexpr int kChoiceTicks = 3 * kTicksPerSecond;
// One turn of the loop holding longer than this (wall time) is a hang.
constexpr int kHangSeconds = 30;
constexpr int kQuitMenu = 1;

// Keys a player of this game uses (set-1 scan codes), and any other.
constexpr int kKeys[] = {0x1C, 0x01, 0x39, 0xC8, 0xD0, 0xCB, 0xCD, 0x1D,
                         0x2A, 0x0F, 0x0E, 0xD3, 0x9C, 0x3B, 0x3C, 0x44};
const char* const kTexts[] = {"a", "abc", "\xe3\x81\x82\xe3\x81\x84", "\xe6\xbc\xa2", "Z", "0123456789", "\xff"};

struct Options {
  uint64_t seed = 0;
  int seconds = 60;
  std::string game = EMAKI_SAMPLE_DIR;
};

class Monkey {
 public:
  Monkey(const Options& options, const fs::path& dir) : options_(options), dir_(dir), random_(options.seed) {}

  int Play() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.seconds);
    std::thread watchdog([this] { Watch(); });
    int status = 0;
    while (status == 0 && std::chrono::steady_clock::now() < deadline) {
      if (!running_ && !Start()) {
        status = Finding("the game did not start");
        break;
      }
      status = Step();
    }
    done_ = true;
    watchdog.join();
    Stop();
    std::printf("monkey: seed %llu, %llu actions, %d starts, %llu ticks (%.1f game minutes), %s\n",
                static_cast<unsigned long long>(options_.seed), static_cast<unsigned long long>(step_), starts_,
                static_cast<unsigned long long>(totalTicks_), totalTicks_ * kTickMs / 60000.0,
                status == 0 ? "no finding" : "FINDING");
    return status;
  }

 private:
  bool Start() {
    emaki::platform::UseManualClock(1000, emaki::platform::CalendarTime{2026, 12, 2, 15, 9, 0, 0, 0});
    emaki::StartOptions options;
    options.programDirectory = dir_.string();
    options.lockPath = (dir_ / "instance.lock").string();
    // As the program's own start-up does.
    emaki::ResetEngine();
    if (emaki::StartGame(options) != 0) return false;
    running_ = true;
    ++starts_;
    closeAsked_ = false;
    lastChoiceTick_ = -kChoiceTicks - 1;
    tick_ = 0;
    return true;
  }

  void Stop() {
    if (running_ && emaki::Shell().mainWindow) emaki::DestroyMainWindow();
    emaki::UnmountAllPacks();
    emaki::ReleaseSingleInstance();
    emaki::ResetEngine();
    emaki::platform::ResetDisplayWindow();
    emaki::platform::ClearInputEvents();
    running_ = false;
  }

  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint64_t>(n)); }

  void Push(Kind kind, int32_t code, int32_t x = 0, int32_t y = 0, std::string text = {}) {
    emaki::platform::PushInputEvent({.kind = kind, .code = code, .x = x, .y = y, .text = std::move(text)});
  }

  // False when the game ended in these ticks.
  bool Ticks(int count) {
    for (int i = 0; i < count; ++i) {
      using emaki::platform::NowMs;
      const uint32_t until = NowMs() + kTickMs;
      while (static_cast<int32_t>(until - NowMs()) > 0) {
        const uint32_t before = NowMs();
        const bool going = emaki::RunLoopTurn();
        ++turns_;
        if (!going) {
          emaki::CommonExit(emaki::LoopEndStatus());
          running_ = false;
          return false;
        }
        if (NowMs() == before) emaki::platform::AdvanceManualClock(1);
      }
      ++tick_;
      ++totalTicks_;
    }
    return true;
  }

  bool QuitMenuOpen() {
    const int32_t word = 0;
    return (emaki::PopupQueueOp(emaki::kPopupGetWord, kQuitMenu, 0, &word) & emaki::kPopupOpenBit) != 0;
  }

  // A press held for a few ticks, as a player holds it.
  bool Press(Kind down, Kind up, int32_t code, int x, int y) {
    lastChoiceTick_ = tick_;
    Push(down, code, x, y);
    const bool going = Ticks(2 + Pick(4));
    Push(up, code, x, y);
    return going;
  }

  int Close() {
    closeAsked_ = true;
    emaki::PostWindowMessage({emaki::WindowMessage::kSysCommand, emaki::kScClose});
    for (int i = 0; i < kCloseAnswerTicks; ++i) {
      if (!Ticks(1)) return Ended();
      if (QuitMenuOpen()) break;
      if (i + 1 == kCloseAnswerTicks) return Finding("a close was not answered within 5 seconds");
    }
    // Half the time the player closes again, which must end the game.
    if (Pick(2) != 0) return 0;
    emaki::PostWindowMessage({emaki::WindowMessage::kSysCommand, emaki::kScClose});
    if (Ticks(kCloseAnswerTicks)) return Finding("a second close did not end the game within 5 seconds");
    return Ended();
  }

  // The game ended: fine after a close or a choice in a menu.
  int Ended() {
    if (closeAsked_ || tick_ - lastChoiceTick_ <= kChoiceTicks + 8) {
      Stop();
      return 0;
    }
    return Finding("the game ended with no close and no choice of the player");
  }

  int Step() {
    ++step_;
    const int x = Pick(emaki::platform::kScreenWidth);
    const int y = Pick(emaki::platform::kScreenHeight);
    bool going = true;
    const int what = Pick(1000);
    if (what < 400) {
      Push(Kind::kMouseMotion, 0, x, y);
      going = Press(Kind::kMouseButtonDown, Kind::kMouseButtonUp, 0, x, y);
    } else if (what < 450) {
      going = Press(Kind::kMouseButtonDown, Kind::kMouseButtonUp, 1, x, y);
    } else if (what < 600) {
      const int key = Pick(4) == 0 ? 1 + Pick(255) : kKeys[Pick(static_cast<int>(std::size(kKeys)))];
      going = Press(Kind::kKeyDown, Kind::kKeyUp, key, 0, 0);
    } else if (what < 650) {
      Push(Pick(3) == 0 ? Kind::kTextEditing : Kind::kTextInput, 0, 0, 0,
           kTexts[Pick(static_cast<int>(std::size(kTexts)))]);
      going = Ticks(1);
    } else if (what < 720) {
      Push(Kind::kMouseMotion, 0, x, y);
      going = Ticks(1);
    } else if (what < 740) {
      Push(Kind::kMouseWheel, 0, 0, Pick(2) ? 1 : -1);
      going = Ticks(1);
    } else if (what < 745) {
      return Close();
    } else {
      going = Ticks(1 + Pick(Pick(4) == 0 ? 300 : 40));
    }
    return going ? 0 : Ended();
  }

  int Finding(const char* what) {
    std::fprintf(stderr, "monkey: FINDING at action %llu, game tick %d: %s\n  replay: emaki_monkey --seed %llu\n",
                 static_cast<unsigned long long>(step_), tick_, what, static_cast<unsigned long long>(options_.seed));
    // What the close had to get past: the menus and their queue.
    for (int menu = 0; menu < emaki::kPopupMenuCount; ++menu) {
      const emaki::PopupMenu* view = emaki::PopupMenuView(menu);
      const int32_t word = 0;
      const int32_t state = emaki::PopupQueueOp(emaki::kPopupGetWord, menu, 0, &word);
      if (emaki::PopupMenuDefined(menu) || state != 0)
        std::fprintf(stderr, "  menu %d: defined %d, state word 0x%08X%s\n", menu,
                     emaki::PopupMenuDefined(menu) ? 1 : 0, static_cast<unsigned>(state), view ? "" : " (no view)");
    }
    std::fprintf(stderr, "  queued requests:");
    for (const int32_t request : emaki::PopupRequestQueue())
      std::fprintf(stderr, " 0x%X", static_cast<unsigned>(request));
    std::fprintf(stderr, "\n");
    return 1;
  }

  void Watch() {
    uint64_t seen = turns_;
    auto since = std::chrono::steady_clock::now();
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const uint64_t now = turns_;
      if (now != seen) {
        seen = now;
        since = std::chrono::steady_clock::now();
        continue;
      }
      if (std::chrono::steady_clock::now() - since > std::chrono::seconds(kHangSeconds)) {
        std::fprintf(
            stderr,
            "monkey: FINDING at action %llu: one turn of the loop held %d s\n  replay: emaki_monkey --seed %llu\n",
            static_cast<unsigned long long>(step_.load()), kHangSeconds,
            static_cast<unsigned long long>(options_.seed));
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  Options options_;
  fs::path dir_;
  std::mt19937_64 random_;
  std::atomic<uint64_t> step_{0};
  std::atomic<uint64_t> turns_{0};
  std::atomic<bool> done_{false};
  bool running_ = false;
  bool closeAsked_ = false;
  int starts_ = 0;
  int tick_ = 0;
  int lastChoiceTick_ = 0;
  uint64_t totalTicks_ = 0;
};

bool UseIpaFonts(const fs::path& dir) {
  const fs::path conf = dir / "fonts.conf";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                      << "<dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                      << "<dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n"
                      << "<cachedir>" << (dir / "cache").string() << "</cachedir>\n</fontconfig>\n";
  return emaki::platform::UseFontConfigFile(conf.string());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.seed = std::random_device{}() ^ (static_cast<uint64_t>(getpid()) << 32);
  constexpr char kUsage[] =
      "usage: emaki_monkey [--seed N] [--seconds S] [--game DIR]\n"
      "  plays a copy of the game (default: the sample) at random for S seconds and prints\n"
      "  its seed; the same seed replays the same actions\n";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  for (int i = 1; i < argc; i += 2) {
    const std::string_view arg = argv[i];
    const bool known = arg == "--seed" || arg == "--seconds" || arg == "--game";
    if (!known || i + 1 >= argc) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (arg == "--seed") {
      options.seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (arg == "--seconds") {
      options.seconds = std::atoi(argv[i + 1]);
    } else {
      options.game = argv[i + 1];
    }
  }
  std::printf("monkey: seed %llu, %d s on %s\n", static_cast<unsigned long long>(options.seed), options.seconds,
              options.game.c_str());
  std::fflush(stdout);

  char temp[] = "/tmp/emaki_monkeyXXXXXX";
  if (!mkdtemp(temp)) return 2;
  const fs::path root = temp;
  const fs::path game = root / "game";
  fs::copy(options.game, game, fs::copy_options::recursive);
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kNull);
  if (!UseIpaFonts(root)) return 2;
  std::mt19937_64 answers(options.seed ^ 0x9E3779B97F4A7C15ull);
  static std::mt19937_64* g_answers = &answers;
  emaki::platform::SetMessageBoxResponder([](const emaki::platform::MessageBoxRequest&) {
    constexpr int kAnswers[] = {emaki::platform::kButtonOk, emaki::platform::kButtonCancel, emaki::platform::kButtonYes,
                                emaki::platform::kButtonNo};
    return kAnswers[(*g_answers)() % 4];
  });
  const int status = Monkey(options, game).Play();
  emaki::platform::ShutdownPlatform();
  fs::remove_all(root);
  return status;
}
