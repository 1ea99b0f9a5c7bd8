// System voices: short voice files in 255 numbered sets of 15 that the game
// plays by number, as the last one again, or at random by weight (the popup
// menus' voices and the exit voice); and the voice channels' wait test that
// auto mode asks before it turns a page.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "files/path_names.h"

namespace emaki {

inline constexpr int kSystemVoiceSetCount = 256;
inline constexpr int kSystemVoiceEntryCount = 16;
// Flags bit 0: the weighted pick may choose the entry.
inline constexpr uint32_t kSystemVoicePickable = 0x1;
// Entry numbers besides 1 to 15.
inline constexpr int kSystemVoicePick = -1;
inline constexpr int kSystemVoiceLastOfSet = -2;
inline constexpr int kSystemVoiceLastOfAny = -3;

// Sets 1 to 255 and entries 1 to 15 hold voices; entry 0 of a set keeps the
// set's last played number, entry 0 of set 0 the last played of any set.
struct SystemVoiceEntry {
  int32_t set;
  int32_t entry;
  int32_t lastPlayed;
  int32_t weight;
  uint32_t flags;
  std::array<char, kPathBytes> name;  // zero-terminated sound name
};
static_assert(sizeof(SystemVoiceEntry) == 280);

void ClearSystemVoices();
// Ignored outside set 1..255 and entry 1..15; the last-played word stays.
void AddSystemVoice(int32_t set, int32_t entry, int32_t weight, uint32_t flags, std::string_view name);
// Null outside the table.
const SystemVoiceEntry* SystemVoiceAt(int32_t set, int32_t entry);

// Entry 1 to 15, or kSystemVoicePick, kSystemVoiceLastOfSet,
// kSystemVoiceLastOfAny; once at full volume on the PCM channel. The entry
// played, or 0.
int PlaySystemVoice(int channel, int32_t set, int32_t entry);
// 1 while PCM channel 7 plays; the argument is not looked at.
int IsSystemVoicePlaying(int channel);

// 1 when the page's read state lets auto mode wait for voices and one of the
// voice channels (index -1: all four, else 0 to 3) plays; else 0.
int IsVoicePlaying(int32_t index);

// The set ShutdownGame plays on channel 7 (0 = none); the popup exit
// writes it.
int& ExitVoiceSet();

// The table zero and no exit voice (tests).
void ResetSystemVoices();

// SysVoice and SEKWaitSet.
void BindSystemVoiceCommands();

}  // namespace emaki
