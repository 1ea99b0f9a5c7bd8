// The emaki program: plays the game in the program directory, which is the
// executable's directory or the only argument.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "files/game_settings.h"
#include "platform/backend.h"
#include "platform/log.h"
#include "script/random.h"
#include "seams/fault_switch.h"
#include "seams/frame_clock.h"
#include "seams/tick_limit.h"
#include "shell/message_loop.h"
#include "shell/startup.h"

namespace {

constexpr char kUsage[] =
    "usage: emaki [GAME_FOLDER]   plays the game in GAME_FOLDER (default: the program's folder)\n"
    "  EMAKI_LOG=compile,data,graphics,sound,movie,all   also prints those debug lines on stderr\n";

bool IsFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

int main(int argc, char** argv) {
  emaki::platform::ConfigureLogFromEnvironment();
  emaki::StartOptions options;
  // Test seams (seams/): each does nothing unless set.
  for (const auto& [name, field] :
       {std::pair{"EMAKI_DIGEST", &options.digestPath}, std::pair{"EMAKI_BESIDE", &options.besideAction},
        std::pair{"EMAKI_INPUT", &options.inputActions}}) {
    const char* value = std::getenv(name);
    if (value != nullptr) *field = value;
  }
#ifdef EMAKI_FAULTS
  // The test build's fault switch (seams/fault_switch.h).
  if (const char* fault = std::getenv("EMAKI_FAULT"); fault != nullptr && fault[0] != '\0') {
    if (!emaki::platform::SetFault(fault)) emaki::platform::LogError("EMAKI_FAULT: not a fault: %s", fault);
  }
#endif
  if (const char* clock = std::getenv("EMAKI_FRAME_CLOCK"); clock != nullptr && std::string_view(clock) == "1") {
    emaki::UseFrameClock(true);
    emaki::UseFixedClockSeed(true, 1);
  }
  // Every frame run also on a page that waits: its cost beside the sleeping one (bench/player_figures.sh).
  if (const char* idle = std::getenv("EMAKI_IDLE_SLEEP"); idle != nullptr && std::string_view(idle) == "0") {
    emaki::AllowIdleSleep(false);
  }
  if (const char* limit = std::getenv("EMAKI_TICK_LIMIT"); limit != nullptr && limit[0] != '\0') {
    emaki::LimitTicks(std::strtoll(limit, nullptr, 10));
  }
  if (argc >= 2) {
    const std::string_view arg = argv[1];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("emaki Ver.%d.%02d\n%s", emaki::kMajorVersion, emaki::kMinorVersion, kUsage);
      return 0;
    }
    options.programDirectory = argv[1];
    if (!IsFolder(options.programDirectory)) {
      emaki::platform::LogError("no such game folder: %s", argv[1]);
      // The status a start without its game has always ended with.
      return emaki::kStatusInitGameFailed & 0xFF;
    }
  }
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kSdl);
  const int status = emaki::RunGame(options);
  emaki::platform::ShutdownPlatform();
  // The 16-bit status words differ in their low bytes.
  return status & 0xFF;
}
