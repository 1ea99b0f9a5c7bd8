// The music's record, as far as the PCM channels need it. Still to be built:
// loading, playing and the music's volume; until then there is never any
// music, so no channel is the music's and StopBgm stops nothing.
#pragma once

namespace emaki {

// The format level of the current music (0: none).
int MusicFormatLevel();
// The channel the music plays on; -1 while there is no music.
int MusicCurrentChannel();
// Stops the music wherever it plays (the channel is ignored); the format
// level of what it stopped.
int StopBgm(int channel);

}  // namespace emaki
