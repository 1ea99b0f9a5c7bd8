#include "services/movie_commands.h"

#include <array>
#include <string>

#include "movie/movie_slots.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"

namespace emaki {

namespace {

constexpr int kAllSlots = -1;
constexpr int32_t kMixedSourceAlpha = 255;  // MovieS gives no alpha: the source is mixed in whole
constexpr int32_t kOwnSize = -1;            // MovieRun: the placement as set

enum MovieOp : int32_t {
  kPlay = 0,
  kClose = 1,
  kSetRect = 2,
  kSetLoop = 3,
  kPause = 4,
  kAddSource = 16,
  kRun = 32,
  kReadRunning = 128,
  kReadLoop = 129,
  kReadPaused = 130,
};

bool InSlots(int32_t slot) { return slot >= 0 && slot < kMovieSlotCount; }
// Close and pause also take -1 for every slot.
bool InSlotsOrAll(int32_t slot) { return slot == kAllSlots || InSlots(slot); }

// a1 to a7 after the name: bound surface, x, y, width, height, flags, loop
// for play and add; the first one or six for the other ops.
using MovieIntegers = std::array<int32_t, 7>;

void Play(int32_t op, int32_t slot, const std::string& name, const MovieIntegers& a) {
  const auto flags = static_cast<uint32_t>(a[5]);
  if (op == kPlay) {
    MoviePlay(slot, name, a[0], a[1], a[2], a[3], a[4], flags, a[6], 0, kOwnSize, kOwnSize);
  } else {
    MovieAddSource(slot, name, a[0], a[1], a[2], a[3], a[4], flags, a[6], kMixedSourceAlpha);
  }
}

void ReadFlag(int32_t op, int32_t slot, int32_t reg) {
  const MovieSlot& s = MovieSlotView(slot);
  const int32_t value = op == kReadRunning ? s.running : op == kReadLoop ? s.loop : s.paused;
  SetRegister(reg, value);
}

// MovieS (op, slot, name, a1, ..., a7). A slot outside the eight is refused.
void MovieS(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, -1);
  const int32_t slot = FetchIntOr(cursor, 0);
  const std::string name = FetchText(cursor, kNameBufferSize);
  MovieIntegers a{};
  for (int32_t& v : a) v = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  if (op == kClose || op == kPause) {
    if (!InSlotsOrAll(slot)) return;
  } else if (!InSlots(slot)) {
    return;
  }
  switch (op) {
    case kPlay:
    case kAddSource: Play(op, slot, name, a); return;
    case kClose:
      MovieStop(slot);
      MovieClose(slot);
      return;
    case kSetRect: MovieSetRect(slot, a[0], a[1], a[2], a[3], a[4], a[5]); return;
    case kSetLoop: MovieSetLoop(slot, a[0]); return;
    case kPause: MoviePause(slot, a[0] != 0 ? 1 : 0); return;
    case kRun: MovieRun(slot, kOwnSize, kOwnSize); return;
    case kReadRunning:
    case kReadLoop:
    case kReadPaused: ReadFlag(op, slot, a[0]); return;
    default: return;
  }
}

}  // namespace

void BindMovieCommands() { BindRunHandler("MovieS", MovieS); }

}  // namespace emaki
