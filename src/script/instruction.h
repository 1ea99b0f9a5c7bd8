// The unit of compiled code and of the value stack: 8 bytes in a compiled
// file (flags, operand count, row or value tag, 32-bit value). In memory a
// text value also carries a native pointer to its pool text, so nothing
// wider than 32 bits is ever kept in the value word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace emaki {

// Byte 0 flags.
inline constexpr uint8_t kInstrPoolText = 0x01;    // value is a pool offset (a text after loading)
inline constexpr uint8_t kInstrSourceLine = 0x08;  // value is the source offset of the statement's line

// Bytes 2-3 of a value: a tag with bit 15 set.
inline constexpr int16_t kTagInt = static_cast<int16_t>(0x8000);
inline constexpr int16_t kTagFloat = static_cast<int16_t>(0x8001);
inline constexpr int16_t kTagString = static_cast<int16_t>(0x8002);
inline constexpr int16_t kTagRegister = static_cast<int16_t>(0x8010);
inline constexpr int16_t kTagRegisterFloat = static_cast<int16_t>(0x8011);
inline constexpr int16_t kTagRegisterText = static_cast<int16_t>(0x8012);
inline constexpr int16_t kTagLocal = static_cast<int16_t>(0x8110);
inline constexpr int16_t kTagLocalFloat = static_cast<int16_t>(0x8111);
inline constexpr int16_t kTagLocalText = static_cast<int16_t>(0x8112);
// Compiler-only stand-in for a result that exists at run time; never in code.
inline constexpr int16_t kTagRunTime = static_cast<int16_t>(0x8020);

inline constexpr size_t kInstructionFileSize = 8;

struct Instruction {
  uint8_t flags = 0;
  uint8_t count = 0;  // operands placed before a command (extra left operands not counted)
  int16_t index = 0;  // command row (bit 15 clear) or value tag (bit 15 set)
  int32_t value = 0;
  const char* text = nullptr;  // pool text of a kInstrPoolText value once loaded

  bool IsValue() const { return index < 0; }
  bool IsCommand() const { return index >= 0; }
};

// A constant or reference the folding may not touch: references (0x10 in the
// low byte) and run-time results (0x20).
inline bool IsRunTimeValue(const Instruction& v) { return (static_cast<uint16_t>(v.index) & 0x30) != 0; }

bool IsKnownValueTag(int16_t tag);

inline Instruction IntValue(int32_t v) { return Instruction{0, 0, kTagInt, v, nullptr}; }

// Field by field, little-endian.
void EncodeInstruction(const Instruction& in, uint8_t out[kInstructionFileSize]);
Instruction DecodeInstruction(const uint8_t in[kInstructionFileSize]);

}  // namespace emaki
