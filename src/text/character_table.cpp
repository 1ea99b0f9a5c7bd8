/*
 * Keeps the character records and the voice links in one static state, which script commands fill
 * and read and the drawing code looks up. The commands fetch their operands before they test the
 * replay gate, so the cursor moves past them even when a closed gate drops the effect. Character()
 * bounds the index for the commands and for name lookup; outside 0 to 127 nothing is stored or
 * read.
 */
#include "text/character_table.h"

#include <cstring>
#include <string>

#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"

namespace emaki {
namespace {

struct CharacterState {
  std::array<CharacterRecord, kCharacterCount> characters{};
  VoiceLinks links{};
};

CharacterState& State() {
  static CharacterState state;
  return state;
}

// Clearing the whole array first leaves a zero after at most N - 1 bytes of text. CharacterName
// depends on that zero, since it takes the length of a slot from it.
template <size_t N>
void StoreText(char (&out)[N], std::string_view text) {
  const size_t length = platform::Cp932CutLength(text, N - 1);
  std::memset(out, 0, N);
  std::memcpy(out, text.data(), length);
}

}  // namespace

std::array<CharacterRecord, kCharacterCount>& CharacterTable() { return State().characters; }

CharacterRecord* Character(int32_t index) {
  return index >= 0 && index < kCharacterCount ? &CharacterTable()[index] : nullptr;
}

std::string_view CharacterName(int32_t character, int32_t slot) {
  const CharacterRecord* c = Character(character);
  if (!c || slot < 0 || slot >= kCharacterNameSlots) return {};
  return c->names[slot];
}

VoiceLinks& VoiceLinkedObjects() { return State().links; }

void VoiceInit(OperandCursor* cursor) {
  const std::string first = FetchText(cursor, kNameBufferSize);
  const std::string second = FetchText(cursor, kNameBufferSize);
  std::array<int32_t, 4> objects{};
  for (int32_t& o : objects) o = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  VoiceLinks& links = VoiceLinkedObjects();
  StoreText(links.strings[0], first);
  StoreText(links.strings[1], second);
  links.objects = objects;
}

// Replaces the whole record, so nothing of the former one survives. A colour that falls back to -1
// means the character has none of its own.
void VoiceChrSet(OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, -1);
  CharacterRecord r{};
  r.voiceFlag = FetchIntOr(cursor, 0);
  r.flags = FetchIntOr(cursor, 0);
  for (int32_t& c : r.colours) c = FetchIntOr(cursor, -1);
  for (auto& name : r.names) StoreText(name, FetchText(cursor, kTextBufferSize));
  if (ReplayGateClosed()) return;
  if (CharacterRecord* c = Character(index)) *c = r;
}

void VoiceChrGet(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t index = FetchIntOr(cursor, -1);
  const int32_t what = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  const CharacterRecord* c = Character(index);
  if (!c) return;
  if (what == 0) SetRegister(reg, c->voiceFlag);
  if (what == 1) SetRegister(reg, c->flags);
  // Selector 2 reads colours[0] and 5 reads colours[3]; likewise 18 below reads names[2].
  if (what >= 2 && what <= 5) SetRegister(reg, c->colours[what - 2]);
  // A name fills 8 registers, and only when they all exist.
  if (what >= 16 && what <= 23 && IsRegisterNumber(reg) && IsRegisterNumber(reg + 7)) {
    StoreRegisterText(reg, 8, c->names[what - 16]);
  }
}

void BindCharacterHandlers() {
  BindRunHandler("VoiceInit", VoiceInit);
  BindRunHandler("VoiceChrSet", VoiceChrSet);
  BindRunHandler("VoiceChrGet", VoiceChrGet);
}

// Assigns into the same static object, so references handed out earlier stay valid and see the
// cleared values.
void ResetCharacterTable() { State() = CharacterState{}; }

}  // namespace emaki
