// The 128 characters of message text: names and readings, colours, flags
// and the global flag that switches each one's voice; and the objects that
// the voice channels are linked to.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "files/path_names.h"

namespace emaki {

inline constexpr int kCharacterCount = 128;
inline constexpr int kCharacterNameSlots = 8;
inline constexpr int kCharacterNameBytes = 32;
inline constexpr int32_t kCharacterHasPlate = 0x80;

struct CharacterRecord {
  int32_t voiceFlag;                                     // the GlobalFlags bit that switches the voice on
  int32_t flags;                                         // bit 7 name plate; bits 0-3 the plate's name slot
  std::array<int32_t, 4> colours;                        // text, outline, plate text, plate outline
  char names[kCharacterNameSlots][kCharacterNameBytes];  // (name, reading) pairs
};

std::array<CharacterRecord, kCharacterCount>& CharacterTable();
// Null for a character outside the table.
CharacterRecord* Character(int32_t index);
// Name slot text, empty outside the table.
std::string_view CharacterName(int32_t character, int32_t slot);

struct VoiceLinks {
  std::array<int32_t, 4> objects;  // one per voice channel, 0 none
  char strings[2][kPathBytes];     // read only by the voice commands
};
VoiceLinks& VoiceLinkedObjects();

struct OperandCursor;
void VoiceInit(OperandCursor* cursor);
void VoiceChrSet(OperandCursor* cursor);
void VoiceChrGet(OperandCursor* cursor);

void BindCharacterHandlers();
void ResetCharacterTable();

}  // namespace emaki
