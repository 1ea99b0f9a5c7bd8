#include "services/music_channel.h"

namespace emaki {

int MusicFormatLevel() { return 0; }

int MusicCurrentChannel() { return -1; }

int StopBgm(int /*channel*/) { return 0; }

}  // namespace emaki
