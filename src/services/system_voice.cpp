#include "services/system_voice.h"

namespace emaki {

namespace {
int g_exitVoiceSet = 0;
}  // namespace

int& ExitVoiceSet() { return g_exitVoiceSet; }

int PlaySystemVoice(int /*channel*/, int /*set*/, int /*entry*/) { return 0; }

int IsSystemVoicePlaying(int /*channel*/) { return 0; }

void ResetSystemVoices() { g_exitVoiceSet = 0; }

}  // namespace emaki
