// The emaki program with a stand-in input method, for the screen check of a
// composition in progress. Xvfb has no input method, so no composition ever
// reaches a field there; this program runs the real start-up and loop (as
// src/shell/main.cpp does) and, from a second thread, delivers SDL's own
// text-editing and text-input events, the ones SDL sends from a real input
// method, through SDL_PushEvent.
//
// Usage: COMPOSE_TRIGGER=PATH compose_driver GAME_FOLDER. When the file
// PATH.N appears (N = 1, 2, 3, in turn) step N is delivered and the file
// PATH.N.done is made; what a step leaves holds until the next one:
//   1  "なまえ" being typed, the caret after it (no clause selected)
//   2  "なまえ" being converted, "ま" the selected clause
//   3  "なまえ" committed, and the composition cleared
// When the game has ended, PATH.rect holds where the input method was last
// told to put its windows, in window pixels: "X,Y WIDTHxHEIGHT".
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/backend.h"
#include "platform/input_events.h"
#include "platform/log.h"
#include "shell/startup.h"

namespace {

std::atomic<bool> g_gameOver{false};
// Taken from the window's own events, as SDL would address the events of
// an input method to the focused window.
std::atomic<Uint32> g_windowId{0};

int WatchWindow(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT) g_windowId.store(event->window.windowID);
  return 0;
}

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

void PushEditing(std::string_view utf8, int start, int length) {
  SDL_Event event{};
  event.type = SDL_TEXTEDITING;
  event.edit.timestamp = SDL_GetTicks();
  event.edit.windowID = g_windowId.load();
  std::memcpy(event.edit.text, utf8.data(), std::min(utf8.size(), sizeof event.edit.text - 1));
  event.edit.start = start;
  event.edit.length = length;
  SDL_PushEvent(&event);
}

void PushCommit(std::string_view utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.timestamp = SDL_GetTicks();
  event.text.windowID = g_windowId.load();
  std::memcpy(event.text.text, utf8.data(), std::min(utf8.size(), sizeof event.text.text - 1));
  SDL_PushEvent(&event);
}

// Positions and lengths count characters, as SDL's do.
void DeliverStep(int step) {
  constexpr std::string_view kName = "なまえ";
  switch (step) {
    case 1: PushEditing(kName, 3, 0); break;
    case 2: PushEditing(kName, 1, 1); break;
    default:
      // A real input method ends a conversion with the committed text and
      // then an empty composition.
      PushCommit(kName);
      PushEditing("", 0, 0);
      break;
  }
}

void RunInputMethod(std::string trigger) {
  for (int step = 1; step <= 3; ++step) {
    const std::string path = trigger + "." + std::to_string(step);
    while (!Exists(path)) {
      if (g_gameOver.load()) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
    DeliverStep(step);
    if (std::FILE* done = std::fopen((path + ".done").c_str(), "w")) std::fclose(done);
  }
}

}  // namespace

int main(int argc, char** argv) {
  constexpr char kUsage[] =
      "usage: COMPOSE_TRIGGER=PATH compose_driver GAME_FOLDER\n"
      "  plays the game and delivers an input method's composition steps as the files\n"
      "  PATH.1, PATH.2, PATH.3 appear (the composition screen check)\n";
  const std::string_view first = argc >= 2 ? argv[1] : "";
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const char* trigger = std::getenv("COMPOSE_TRIGGER");
  if (argc != 2 || first.empty() || first[0] == '-' || trigger == nullptr || *trigger == '\0') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  emaki::platform::ConfigureLogFromEnvironment();
  emaki::StartOptions options;
  options.programDirectory = argv[1];
  SDL_AddEventWatch(WatchWindow, nullptr);
  std::thread inputMethod(RunInputMethod, std::string(trigger));
  emaki::platform::InitPlatform(emaki::platform::BackendKind::kSdl);
  const int status = emaki::RunGame(options);
  g_gameOver.store(true);
  inputMethod.join();
  if (std::FILE* rect = std::fopen((std::string(trigger) + ".rect").c_str(), "w")) {
    const emaki::platform::TextInputRect r = emaki::platform::GetTextInputWindowRect();
    std::fprintf(rect, "%d,%d %dx%d\n", r.x, r.y, r.width, r.height);
    std::fclose(rect);
  }
  emaki::platform::ShutdownPlatform();
  return status & 0xFF;
}
