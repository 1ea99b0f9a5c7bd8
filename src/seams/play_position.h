// Where a play stands, as the test seams count it: the ticks since the
// start, the page starts seen and the ticks since the last, and the
// restores done beside the game. The digest dates its records by it, the
// beside actions and the scripted input come due by it.
#pragma once

#include <cstdint>

namespace emaki {

struct PlayPosition {
  int64_t ticks = 0;
  int pagesSeen = 0;
  int64_t ticksSincePage = 0;
  // Each enters again a page the play had reached.
  int besideRestores = 0;
};
PlayPosition& Play();

// The page start whose actions the scripted input plays: a restore beside
// the game goes back to the page it enters.
inline int64_t InputPage() { return Play().pagesSeen - Play().besideRestores; }

}  // namespace emaki
