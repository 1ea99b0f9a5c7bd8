#include "services/system_voice.h"

#include <algorithm>
#include <cstring>

#include "audio/sound_table.h"
#include "platform/zero_pages.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/random.h"
#include "script/register_file.h"
#include "services/pcm_channels.h"
#include "services/sound_files.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr int kSystemVoiceChannel = 7;

struct SystemVoiceState {
  std::array<std::array<SystemVoiceEntry, kSystemVoiceEntryCount>, kSystemVoiceSetCount> table{};
  int exitVoiceSet = 0;
};

SystemVoiceState& State() {
  static SystemVoiceState state;
  return state;
}

bool VoiceSet(int32_t set) { return set >= 1 && set < kSystemVoiceSetCount; }
bool VoiceEntry(int32_t entry) { return entry >= 1 && entry < kSystemVoiceEntryCount; }

SystemVoiceEntry& Entry(int32_t set, int32_t entry) {
  return State().table[static_cast<size_t>(set)][static_cast<size_t>(entry)];
}

bool ChannelPlaying(int32_t channel) {
  uint32_t flags = 0;
  return DSLgetStatus(channel, &flags) && (flags & kSoundPlaying) != 0;
}

bool Eligible(const SystemVoiceEntry& e) {
  return e.set > 0 && e.entry > 0 && e.weight > 0 && (e.flags & kSystemVoicePickable) != 0 && e.name[0] != '\0';
}

// Entries 0 to 15 walked in order, each eligible weight taken off a draw
// below their sum; 0 when none is eligible.
int32_t WeightedPick(int32_t set) {
  const auto& entries = State().table[static_cast<size_t>(set)];
  uint32_t sum = 0;
  for (const SystemVoiceEntry& e : entries)
    if (Eligible(e)) sum += static_cast<uint32_t>(e.weight);
  if (sum == 0) return 0;
  int64_t r = Random(sum);
  for (const SystemVoiceEntry& e : entries) {
    if (!Eligible(e)) continue;
    r -= e.weight;
    if (r < 0) return e.entry;
  }
  return 0;
}

// SysVoice (op, ...): 0 clear, 1 add, 16 play into a register, 17 the
// system voice channel's state into a register.
void SysVoice(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, 0);
  switch (op) {
    case 0:
      if (ReplayGateClosed()) return;
      ClearSystemVoices();
      return;
    case 1: {
      const int32_t set = FetchIntOr(cursor, 0);
      const int32_t entry = FetchIntOr(cursor, 0);
      const int32_t weight = FetchIntOr(cursor, 0);
      const int32_t flags = FetchIntOr(cursor, 0);
      const std::string name = FetchText(cursor, kNameBufferSize);
      if (ReplayGateClosed()) return;
      AddSystemVoice(set, entry, weight, static_cast<uint32_t>(flags), name);
      return;
    }
    case 16: {
      const int32_t channel = FetchIntOr(cursor, 0);
      const int32_t set = FetchIntOr(cursor, 0);
      const int32_t entry = FetchIntOr(cursor, 0);
      const int32_t reg = FetchIntOr(cursor, -1);
      if (ReplayGateClosed()) return;
      const int played = PlaySystemVoice(channel, set, entry);
      if (reg >= 0) SetRegister(reg, played);
      return;
    }
    case 17: {
      const int32_t reg = FetchIntOr(cursor, -1);
      const int32_t unused = FetchIntOr(cursor, 0);
      if (ReplayGateClosed()) return;
      if (reg >= 0) SetRegister(reg, IsSystemVoicePlaying(unused));
      return;
    }
    default: return;
  }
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

// Set by set: the whole table is too big for a temporary.
void ClearSystemVoices() {
  // In place: sets a game never filled stay off the resident memory.
  platform::ZeroTouchedPages(State().table);
}

void AddSystemVoice(int32_t set, int32_t entry, int32_t weight, uint32_t flags, std::string_view name) {
  if (!VoiceSet(set) || !VoiceEntry(entry)) return;
  SystemVoiceEntry& e = Entry(set, entry);
  e.set = set;
  e.entry = entry;
  e.weight = weight;
  e.flags = flags;
  e.name = {};
  const size_t n = std::min(name.size(), e.name.size() - 1);
  std::memcpy(e.name.data(), name.data(), n);
}

const SystemVoiceEntry* SystemVoiceAt(int32_t set, int32_t entry) {
  if (set < 0 || set >= kSystemVoiceSetCount || entry < 0 || entry >= kSystemVoiceEntryCount) return nullptr;
  return &Entry(set, entry);
}

int PlaySystemVoice(int channel, int32_t set, int32_t entry) {
  if (!VoiceSet(set)) return 0;
  int32_t n = entry;
  if (n == kSystemVoicePick) {
    n = WeightedPick(set);
  } else if (n == kSystemVoiceLastOfSet) {
    n = Entry(set, 0).lastPlayed;
  } else if (n == kSystemVoiceLastOfAny) {
    n = Entry(0, 0).lastPlayed;
  }
  // Entries past 15 lie outside the set.
  if (!VoiceEntry(n)) return 0;
  SystemVoiceEntry& voice = Entry(set, n);
  const ScriptSoundRequest asked;  // the game named this voice: a missing file is said
  if (PlayPcm(voice.name.data(), channel, -1, -1, 100, 100) == 0) return 0;
  Entry(0, 0).lastPlayed = n;
  Entry(set, 0).lastPlayed = n;
  voice.lastPlayed = n;
  return n;
}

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

int& ExitVoiceSet() { return State().exitVoiceSet; }

void ResetSystemVoices() {
  ClearSystemVoices();
  State().exitVoiceSet = 0;
}

void BindSystemVoiceCommands() {
  BindRunHandler("SysVoice", SysVoice);
  BindRunHandler("SEKWaitSet", SEKWaitSet);
}

}  // namespace emaki
