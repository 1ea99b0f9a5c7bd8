// System voices. Still to be built: the voice sets and their playback;
// until then no set is registered and nothing plays.
#pragma once

namespace emaki {

// The set ShutdownGame plays on channel 7 (0 = none).
int& ExitVoiceSet();
// The entry played, or 0.
int PlaySystemVoice(int channel, int set, int entry);
int IsSystemVoicePlaying(int channel);
void ResetSystemVoices();

}  // namespace emaki
