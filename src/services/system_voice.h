// System voices and the voice channels' wait test. No voice set is
// registered yet, so no system voice plays (shell/pending_services.h).
#pragma once

#include <cstdint>

namespace emaki {

// The set ShutdownGame plays on channel 7 (0 = none).
int& ExitVoiceSet();
// The entry played, or 0.
int PlaySystemVoice(int channel, int set, int entry);
int IsSystemVoicePlaying(int channel);
// IsVoicePlaying: 1 when the page's read state lets auto mode wait for
// voices and one of the voice channels (index -1: all four, else 0 to 3)
// plays; else 0.
int IsVoicePlaying(int32_t index);
void ResetSystemVoices();

// SEKWaitSet.
void BindSystemVoiceCommands();

}  // namespace emaki
