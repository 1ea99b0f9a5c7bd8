// A whole game played headless: the program's own start-up on the null
// backend with the manual clock, the message loop turned by the test, input
// pushed as the platform would report it, and the shown image, the surfaces
// and the registers read between frames.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/temp_game_dir.h"

namespace emaki::test {

class GameSession {
 public:
  // Copies the game folder `gameDir` into a fresh directory and plays it there,
  // so nothing the game writes reaches the original.
  explicit GameSession(const std::string& gameDir);
  ~GameSession();
  GameSession(const GameSession&) = delete;
  GameSession& operator=(const GameSession&) = delete;

  // The start-up up to the message loop: 0, or the exit status it ended with.
  int Start();

  // Turns the message loop for `ms` of game time (one logic tick is 16 ms);
  // false when the loop ended.
  bool Run(int32_t ms);
  bool RunTicks(int ticks) { return Run(ticks * 16); }
  // Runs tick by tick until `done` holds or `maxTicks` have passed; whether it holds.
  bool RunUntil(const std::function<bool()>& done, int maxTicks);

  // A key or the left mouse button pressed for three ticks and let go.
  void PressKey(int code);
  void ClickMouse(int x, int y);

  // Whether the loop ended and the status the program then exits with.
  bool ended() const { return ended_; }
  int exitStatus() const { return exitStatus_; }

  // The shown image (800 x 600, 0xAARRGGBB) and a surface's pixel.
  uint32_t ShownPixel(int x, int y) const;
  uint32_t SurfacePixel(int surface, int x, int y) const;
  const std::string& path() const { return dir_.path(); }

 private:
  TempGameDir dir_;
  bool started_ = false;
  bool ended_ = false;
  int exitStatus_ = 0;
};

}  // namespace emaki::test
