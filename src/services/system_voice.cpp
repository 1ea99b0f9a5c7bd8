#include "services/system_voice.h"

#include <array>

#include "audio/sound_table.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr int kSystemVoiceChannel = 7;

int g_exitVoiceSet = 0;

bool ChannelPlaying(int32_t channel) {
  uint32_t flags = 0;
  return DSLgetStatus(channel, &flags) && (flags & kSoundPlaying) != 0;
}

// SEKWaitSet (op, value, channel 0 to 3): the voice-wait word by the shared
// operations (another op stores it into register `value`), then the four
// voice channels, a missing one -1.
void SEKWaitSet(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  std::array<int32_t, kVoiceChannelCount> channels;
  for (int32_t& c : channels) c = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  MessagePageWords& page = MessagePage();
  ApplyWordOperation(op, &page.voiceWaitBits, &value, 1);
  page.voiceChannels = channels;
}

}  // namespace

int& ExitVoiceSet() { return g_exitVoiceSet; }

int PlaySystemVoice(int /*channel*/, int /*set*/, int /*entry*/) { return 0; }

int IsSystemVoicePlaying(int /*channel*/) { return ChannelPlaying(kSystemVoiceChannel) ? 1 : 0; }

int IsVoicePlaying(int32_t index) {
  const MessagePageWords& page = MessagePage();
  // Bit 1 waits on read pages, bit 0 on unread ones.
  const int32_t waitBit = page.pageReadState == 1 ? 2 : 1;
  if ((page.voiceWaitBits & waitBit) == 0) return 0;
  for (int32_t i = 0; i < kVoiceChannelCount; ++i) {
    if (index != -1 && index != i) continue;
    if (ChannelPlaying(page.voiceChannels[static_cast<size_t>(i)])) return 1;
  }
  return 0;
}

void ResetSystemVoices() { g_exitVoiceSet = 0; }

void BindSystemVoiceCommands() { BindRunHandler("SEKWaitSet", SEKWaitSet); }

}  // namespace emaki
