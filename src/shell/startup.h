// Start-up and shutdown: the whole life of the program from the single
// instance check to the exit status.
#pragma once

#include <cstdint>
#include <string>

namespace emaki {

// Exit statuses; the high byte also says what the common exit releases
// (0x20 unmount the packs, 0x40 the COM of the original, kept for the codes).
inline constexpr int kStatusAnotherInstance = 1;
inline constexpr int kStatusComFailed = 0x8010;
inline constexpr int kStatusSystemSetupFailed = 0xC011;
inline constexpr int kStatusWindowFailed = 0xE812;
inline constexpr int kStatusInitGameFailed = 0xE813;

inline constexpr int kOsVersionCode = 0x30501;  // "major version 6 or more"

// Application info keys.
inline constexpr int kAppInfoTitle = 0;
inline constexpr int kAppInfoVersionFormat = 256;
inline constexpr int kAppInfoProductTitle = 257;
inline constexpr int kAppInfoMajorVersion = 258;
inline constexpr int kAppInfoMinorVersion = 259;
inline constexpr int kAppInfoCopyrightFormat = 1280;
inline constexpr int kAppInfoCopyright = 1281;
inline constexpr int kAppInfoHomePageFormat = 1536;
inline constexpr int kAppInfoHomePage = 1537;

struct StartOptions {
  std::string programDirectory;  // empty: the executable's directory
  std::string lockPath;          // empty: the per-user default of the game folder
  std::string digestPath;        // EMAKI_DIGEST: where the state digest goes (state_digest.h)
  std::string besideAction;      // EMAKI_BESIDE: one action beside the game
  std::string inputActions;      // EMAKI_INPUT: a file of the player's actions, by page start and tick
};

// WinMain: the 16-bit status; the process exits with its low byte. A play
// after another in the process begins with ResetEngine (engine_reset.h).
int RunGame(const StartOptions& options);
// Its steps up to the message loop: 0 when the loop may start, else the
// exit status (after the common exit). A caller that turns the loop itself
// calls ResetEngine first.
int StartGame(const StartOptions& options);
// The common exit of a status: packs unmounted as its high byte says, the
// instance lock given up.
int CommonExit(int status);

int CheckSystem(const std::string& programDirectory);
void InitAppInfo();
// Step 7 of start-up: defaults, the global save over them, and what the
// engine takes from them.
void ApplySettings();
int InitGame(int skipScripts);
void ShutdownGame(int skipScripts);
void CloseApplication();

// The application info values (GetAppInfo / SetAppInfo); key 0 is also the
// window caption and the caption of the file-open box.
std::string GetAppInfoText(int key);
int32_t GetAppInfoInt(int key);
void SetAppInfoText(int key, const std::string& textSjis);
void SetAppInfoInt(int key, int32_t value);

// The blocks a page snapshot takes from the motion runner, the event
// scheduler and the selection menus (part of start-up's wiring).
void InstallPageSnapshotHooks();

// Everything the shell holds back to its state at load (tests).
void ResetShell();

}  // namespace emaki
