// The system sound effects the menus, window buttons, control windows, the
// backlog and the map screen play: preloaded at start-up into their PCM
// channels, played at full volume without a loop.
#pragma once

#include "services/pcm_channels.h"

namespace emaki {

inline void PlayCursorMoveSound() { PlayLoadedPcm("SEcmove", 31, -1, -1, 100, 100); }
inline void PlayDecideSound() { PlayLoadedPcm("SEok", 30, -1, -1, 100, 100); }
inline void PlayCancelSound() { PlayLoadedPcm("SEcancel", 29, -1, -1, 100, 100); }

}  // namespace emaki
