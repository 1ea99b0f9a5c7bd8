// Compiled script files (.qbx): a 40-byte header, the string pool at 40
// padded to 8, 16-byte label records, 8-byte block records and 8-byte
// instructions, all little-endian. Decoded into native records: a code
// position is an instruction index (byte offset = index x 8) and a pool text
// value carries a pointer into the script's own pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "script/instruction.h"

namespace emaki {

inline constexpr uint8_t kScriptMagic[4] = {'Q', 'S', 'X', '1'};
inline constexpr size_t kScriptHeaderSize = 40;
inline constexpr size_t kLabelRecordSize = 16;
inline constexpr size_t kBlockRecordSize = 8;
inline constexpr int32_t kNoPosition = -1;  // no code position / no pool text

// Block kinds.
inline constexpr int16_t kBlockIf2 = 0x01;
inline constexpr int16_t kBlockElse = 0x02;
inline constexpr int16_t kBlockEndIf = 0x04;
inline constexpr int16_t kBlockSwitch = 0x10;
inline constexpr int16_t kBlockCase = 0x20;
inline constexpr int16_t kBlockEndSwitch = 0x40;

struct ScriptLabel {
  const char* name = nullptr;  // into the pool once loaded
  int32_t nameOffset = kNoPosition;
  int32_t length = 0;          // written 0, never read
  int32_t code = kNoPosition;  // instruction index
};

struct ScriptBlock {
  int16_t id = 0;  // nesting depth of the block
  int16_t kind = 0;
  int32_t code = kNoPosition;  // instruction index
};

// One script's pool, labels, blocks and code. Pointers point into its own
// pool, so it moves but never copies.
struct CompiledScript {
  std::vector<char> pool;
  std::vector<ScriptLabel> labels;
  std::vector<ScriptBlock> blocks;
  std::vector<Instruction> code;

  CompiledScript() = default;
  CompiledScript(CompiledScript&&) = default;
  CompiledScript& operator=(CompiledScript&&) = default;
  CompiledScript(const CompiledScript&) = delete;
  CompiledScript& operator=(const CompiledScript&) = delete;
};

enum class ScriptFileError {
  kNone,
  kTooShort,
  kBadMagic,
  kBadSignature,
  kBadRegion,        // an offset or size outside the file, or not whole records
  kBadPoolText,      // a text value that does not start and end inside the pool
  kBadLabel,         // a label name or code offset out of place
  kBadBlock,         // a block code offset outside the code
  kBadCommand,       // a command row outside the table
  kBadValueTag,      // an unknown or compiler-only value tag
  kBadBlockOperand,  // a block command whose block number is not a record
};
const char* ScriptFileErrorText(ScriptFileError error);

// Checks everything the interpreter will rely on and decodes; on any error
// `out` is left empty.
ScriptFileError DecodeCompiledScript(std::span<const uint8_t> bytes, CompiledScript* out);

// The file form of a script (pointers are ignored; offsets are used).
std::vector<uint8_t> EncodeCompiledScript(const CompiledScript& script);

// Label identifiers: letters, digits, '_' and double-byte characters.
size_t IdentifierLength(std::string_view text);
// Bucket 0 to 4013 of the first `length` bytes. Letters hash as lower case,
// so that labels differing only in case meet in one chain and the
// case-blind comparison can find them.
uint32_t IdentifierHash(std::string_view text, size_t length);

}  // namespace emaki
