// The 8 movie slots: MPEG-1 system streams of the resource kind "Movie",
// each slot up to 4 sources mixed into one picture inside its placement
// rectangle. While a visible movie runs the game presents nothing
// (NoDrawFlag); the slot draws its pictures over the last presented page
// itself, from MoviePollEvents, which the frame step calls every frame.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace emaki::platform {
class MovieDecoder;
}

namespace emaki {

inline constexpr int kMovieSlotCount = 8;
inline constexpr int kMovieSourceCount = 4;
inline constexpr int kMovieStackDepth = 4;

// Play flags: the high half goes to the sources, the low half is the
// display flags (nonzero: the movie is shown).
inline constexpr uint32_t kMoviePlayFromMemory = 0x10000;
inline constexpr uint32_t kMoviePlayTempCopy = 0x20000;
inline constexpr int32_t kMovieSourceTempFile = 2;  // source flags: opened from a temporary copy
inline constexpr uint32_t kMovieSearchFlags = 0x1010100;

// In 0..1 of the placement.
struct MovieSourceRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 1.0f;
  float bottom = 1.0f;
};

struct MovieSource {
  std::string resolvedName;  // the game path it was found under
  std::string fileName;      // what was opened: the resolved name or a temporary copy (host path)
  int32_t flags = 0;         // play flags >> 16
  // Shared with the state stack, so a pushed movie comes back exactly where
  // it stood; null or closed when nothing in the source could be decoded.
  std::shared_ptr<platform::MovieDecoder> decoder;
  MovieSourceRect rect{};
  float alpha = 1.0f;
  std::string asker;  // who played it, for the line of a fault met later
  bool faultSaid = false;
};

struct MovieSlot {
  int32_t slotNumber = 0;
  bool built = false;
  std::array<MovieSource, kMovieSourceCount> sources{};
  int32_t sourceCount = 0;
  int32_t displayFlags = 0;
  int32_t boundSurface = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;  // negative: the video's own
  int32_t height = 0;
  int32_t loop = 0;
  int32_t running = 0;
  int32_t paused = 0;
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t pushed = 0;
  int32_t savedPaused = 0;
  int64_t savedPositionMs = 0;
  // Set by MovieRun from the master volumes.
  int32_t volumeMillibels = 0;
  int32_t balance = 0;
};

// The placement as drawn: the video's own size where width or height is
// negative.
struct MovieWindow {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

int MovieInit();
int MovieShutdown();

int MoviePlay(int slot, std::string_view name, int32_t boundSurface, int32_t x, int32_t y, int32_t width,
              int32_t height, uint32_t playFlags, int32_t loop, int32_t alpha, int32_t valueA, int32_t valueB);
int MovieAddSource(int slot, std::string_view name, int32_t boundSurface, int32_t x, int32_t y, int32_t width,
                   int32_t height, uint32_t playFlags, int32_t loop, int32_t alpha);
int MovieClose(int slot);  // -1: all
int MovieSetRect(int slot, int32_t boundSurface, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t displayFlags);
int MovieSetLoop(int slot, int32_t loop);
int MovieRun(int slot, int32_t valueA, int32_t valueB);
int MovieStop(int slot);              // -1: all
int MoviePause(int slot, int pause);  // -1: all; 1 pause, 0 resume
int MovieAnyActive();
int MoviePollEvents();
int MovieFindById(int32_t surface);
int MoviePushState();
int MoviePopState();

// Held by the layer drawing around a draw whose source surface is bound to
// the slot.
std::mutex& MovieSlotLock(int slot);
// The same as plain calls, for the scene's hooks.
void LockMovieSlot(int slot);
void UnlockMovieSlot(int slot);
int& MovieClosing();

const MovieSlot& MovieSlotView(int slot);
MovieWindow MovieWindowOf(int slot);
int MovieStackDepth();
// Media time of the slot's first source in ms (0 without one).
int64_t MoviePositionMs(int slot);

// Every slot closed, the stack and the temporary copies gone (tests).
void ResetMovieSlots();

}  // namespace emaki
