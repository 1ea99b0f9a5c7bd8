// The state digest's lines and the forms its values are written in, shared
// by the files that write its records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "text/message_window.h"

namespace emaki {

struct DigestOutput {
  std::FILE* file = nullptr;
  // The page start and the tick the record being written is dated by.
  int pageOrdinal = 0;
  int64_t tick = 0;
};
DigestOutput& Digest();

// One "page=<n> tick=<t> field=value" line.
void Line(const std::string& field, const std::string& value);

uint64_t Fnv(std::span<const uint8_t> bytes, uint64_t hash = 1469598103934665603ull);
std::string Hex(uint64_t v);
std::string Words(std::span<const int32_t> words);
// Names are Shift-JIS; a digest line stays one line whatever they hold.
std::string Text(std::string_view text);
// File names as the engine compares them, without regard to letter case
// (a Shift-JIS character's second byte is left as it is).
std::string FileName(std::string_view name);
std::string Name(const char* text);
// A registry id word by the name it stands for (0 and below as numbers).
std::string RegisteredName(int32_t id);

// A message window by the parts of its record, so that a difference names
// the part; nothing for an all-zero record.
void WriteMessageWindow(const std::string& name, size_t index, const MessageWindow& window);
// The field of a call stack: a thread's by the object whose thread it is.
std::string CallStackField(int stack);

}  // namespace emaki
