/*
 * Converts between the bytes of a compiled script file and native records, and measures and hashes
 * label identifiers. Decoding runs in a fixed order: header and region bounds, then pool, code,
 * labels and blocks, then a check of the instructions, and last the turning of pool offsets into
 * pointers. Later steps index without bounds checks because earlier ones have refused anything out
 * of range. Encoding lays the same regions back to back and works from offsets, so loaded pointers
 * play no part in it.
 */
#include "script/compiled_script.h"

#include <cstring>

#include "platform/text_encoding.h"
#include "script/byte_order.h"
#include "script/command_table.h"

namespace emaki {
namespace {

// Reads fields in order from a span; any read past the end fails the cursor.
class ByteCursor {
 public:
  explicit ByteCursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t Le32() {
    if (!Has(4)) return 0;
    const uint32_t v = GetLe32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
  }
  uint16_t Le16() {
    if (!Has(2)) return 0;
    const uint16_t v = GetLe16(bytes_.data() + pos_);
    pos_ += 2;
    return v;
  }
  std::span<const uint8_t> Take(size_t n) {
    if (!Has(n)) return {};
    auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  bool ok() const { return ok_; }

 private:
  // Failure sticks: after one read that does not fit, smaller ones fail too and yield 0 or an
  // empty span, so a caller can read a run of fields and test ok() once. pos_ never passes the
  // size, so the subtraction cannot wrap.
  bool Has(size_t n) {
    if (ok_ && bytes_.size() - pos_ >= n) return true;
    ok_ = false;
    return false;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

struct Region {
  uint32_t offset;
  uint32_t size;
};

// The sum is formed in 64 bits: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010 and is refused,
// where 32 bits would wrap to 0x10 and pass. An empty region passes with an offset up to the file
// size.
bool RegionFits(const Region& r, size_t fileSize, size_t recordSize) {
  return uint64_t{r.offset} + r.size <= fileSize && r.size % recordSize == 0;
}

// kNoPosition means no text and passes. Otherwise a terminator must follow before the pool ends,
// so that reading the text as a C string stays inside the pool.
bool PoolTextOk(const std::vector<char>& pool, int32_t offset) {
  if (offset == kNoPosition) return true;
  if (offset < 0 || static_cast<size_t>(offset) >= pool.size()) return false;
  return std::memchr(pool.data() + offset, 0, pool.size() - offset) != nullptr;
}

// A code offset in bytes to an instruction index; the end of the code is a
// position too (a label on the last line).
bool CodePosition(int32_t byteOffset, size_t codeCount, int32_t* index) {
  if (byteOffset == kNoPosition) {
    *index = kNoPosition;
    return true;
  }
  // The sign is tested first because the remainder is taken in size_t, where a negative offset
  // would turn into a huge positive one.
  if (byteOffset < 0 || byteOffset % kInstructionFileSize != 0) return false;
  // With 3 instructions, offset 24 becomes index 3, the end position, while 32 is refused.
  if (static_cast<size_t>(byteOffset) / kInstructionFileSize > codeCount) return false;
  *index = byteOffset / static_cast<int32_t>(kInstructionFileSize);
  return true;
}

bool IsBlockOperandRow(int row) {
  return row == CodeToIndex(kCodeIf2) || row == CodeToIndex(kCodeElse) || row == CodeToIndex(kCodeSwitch) ||
         row == CodeToIndex(kCodeCase) || row == CodeToIndex(kCodeContinue) || row == CodeToIndex(kCodeBreak);
}

bool IsStatementEndRow(int row) {
  return row == CodeToIndex(kCodeStatementEnd) || row == CodeToIndex(kCodeCloseMessage);
}

// One pass over the code, with statementStart kept at the instruction after the last statement
// end. It reads the pool and the block count, so both must be filled before the call.
ScriptFileError CheckInstructions(const CompiledScript& s) {
  size_t statementStart = 0;
  for (size_t i = 0; i < s.code.size(); ++i) {
    const Instruction& in = s.code[i];
    if (in.IsValue()) {
      if (!IsKnownValueTag(in.index)) return ScriptFileError::kBadValueTag;
      const bool poolText = in.flags & kInstrPoolText;
      // String tag and pool flag must come together: Relocate sets a pointer only where the flag
      // is present, and the flag on another tag would make a plain number pass for a pool offset.
      if ((in.index == kTagString) != poolText) return ScriptFileError::kBadPoolText;
      if (poolText && !PoolTextOk(s.pool, in.value)) return ScriptFileError::kBadPoolText;
      continue;
    }
    // Values have been dealt with above, so the index is not negative here and one upper bound is
    // enough.
    if (in.index >= kCommandCount) return ScriptFileError::kBadCommand;
    if (in.flags & kInstrPoolText) return ScriptFileError::kBadPoolText;
    if (IsBlockOperandRow(in.index)) {
      // The block number is the statement's first value.
      const Instruction& first = s.code[statementStart];
      // statementStart == i means the command opens its statement and has no value before it. The
      // number is compared with the block count because it is used as an index into the block
      // records.
      if (statementStart == i || first.index != kTagInt || first.value < 0 ||
          static_cast<size_t>(first.value) >= s.blocks.size())
        return ScriptFileError::kBadBlockOperand;
    }
    if (IsStatementEndRow(in.index)) statementStart = i + 1;
  }
  return ScriptFileError::kNone;
}

// Needs offsets that have passed PoolTextOk and a pool that has its final size, since a
// reallocation would leave the pointers dangling. Moving the script is fine, as a moved vector
// keeps its buffer.
void Relocate(CompiledScript& s) {
  for (ScriptLabel& label : s.labels)
    label.name = label.nameOffset == kNoPosition ? nullptr : s.pool.data() + label.nameOffset;
  for (Instruction& in : s.code)
    if (in.IsValue() && (in.flags & kInstrPoolText))
      in.text = in.value == kNoPosition ? nullptr : s.pool.data() + in.value;
}

ScriptFileError Decode(std::span<const uint8_t> bytes, CompiledScript& s) {
  // With a full header present, the Take(4) below cannot come back empty, so memcmp has its four
  // bytes.
  if (bytes.size() < kScriptHeaderSize) return ScriptFileError::kTooShort;
  ByteCursor header(bytes);
  auto magic = header.Take(4);
  if (std::memcmp(magic.data(), kScriptMagic, 4) != 0) return ScriptFileError::kBadMagic;
  // Commands are stored as bare row numbers, which mean the same thing only under the same command
  // table.
  if (header.Le32() != CommandSignature()) return ScriptFileError::kBadSignature;
  // Braced initializers are evaluated left to right, so the offset is read before the size, as the
  // file stores them.
  Region pool{header.Le32(), header.Le32()};
  Region labels{header.Le32(), header.Le32()};
  Region blocks{header.Le32(), header.Le32()};
  Region code{header.Le32(), header.Le32()};
  if (!header.ok() || !RegionFits(pool, bytes.size(), 1) || !RegionFits(labels, bytes.size(), kLabelRecordSize) ||
      !RegionFits(blocks, bytes.size(), kBlockRecordSize) || !RegionFits(code, bytes.size(), kInstructionFileSize))
    return ScriptFileError::kBadRegion;

  auto poolBytes = bytes.subspan(pool.offset, pool.size);
  s.pool.assign(poolBytes.begin(), poolBytes.end());

  // Needed before the labels and blocks, whose code offsets are checked against it.
  const size_t codeCount = code.size / kInstructionFileSize;
  ByteCursor codeCursor(bytes.subspan(code.offset, code.size));
  s.code.resize(codeCount);
  // RegionFits has made the region a whole number of records, so each Take yields its full 8
  // bytes.
  for (Instruction& in : s.code) in = DecodeInstruction(codeCursor.Take(kInstructionFileSize).data());

  ByteCursor labelCursor(bytes.subspan(labels.offset, labels.size));
  s.labels.resize(labels.size / kLabelRecordSize);
  for (ScriptLabel& label : s.labels) {
    labelCursor.Le32();  // link, rebuilt by the label hash
    label.nameOffset = static_cast<int32_t>(labelCursor.Le32());
    label.length = static_cast<int32_t>(labelCursor.Le32());
    const int32_t codeOffset = static_cast<int32_t>(labelCursor.Le32());
    if (!PoolTextOk(s.pool, label.nameOffset) || !CodePosition(codeOffset, codeCount, &label.code))
      return ScriptFileError::kBadLabel;
  }

  ByteCursor blockCursor(bytes.subspan(blocks.offset, blocks.size));
  s.blocks.resize(blocks.size / kBlockRecordSize);
  for (ScriptBlock& block : s.blocks) {
    block.id = static_cast<int16_t>(blockCursor.Le16());
    block.kind = static_cast<int16_t>(blockCursor.Le16());
    if (!CodePosition(static_cast<int32_t>(blockCursor.Le32()), codeCount, &block.code))
      return ScriptFileError::kBadBlock;
  }

  // Comes after the blocks are read, because block operands are checked against their count, and
  // before Relocate, which trusts the text offsets.
  if (auto error = CheckInstructions(s); error != ScriptFileError::kNone) return error;
  Relocate(s);
  return ScriptFileError::kNone;
}

}  // namespace

const char* ScriptFileErrorText(ScriptFileError error) {
  switch (error) {
    case ScriptFileError::kNone: return "ok";
    case ScriptFileError::kTooShort: return "shorter than its header";
    case ScriptFileError::kBadMagic: return "not a compiled script";
    case ScriptFileError::kBadSignature: return "compiled with another command table";
    case ScriptFileError::kBadRegion: return "a table lies outside the file";
    case ScriptFileError::kBadPoolText: return "a text lies outside the string pool";
    case ScriptFileError::kBadLabel: return "a label lies outside the pool or the code";
    case ScriptFileError::kBadBlock: return "a block lies outside the code";
    case ScriptFileError::kBadCommand: return "an unknown command";
    case ScriptFileError::kBadValueTag: return "an unknown value tag";
    case ScriptFileError::kBadBlockOperand: return "a block command names no block";
  }
  // Reached only by a value that is not one of the enumerators.
  return "?";
}

// Works on a local script so that a half-decoded one never reaches the caller. On failure the
// previous contents of out are replaced by an empty script too.
ScriptFileError DecodeCompiledScript(std::span<const uint8_t> bytes, CompiledScript* out) {
  CompiledScript s;
  const ScriptFileError error = Decode(bytes, s);
  *out = error == ScriptFileError::kNone ? std::move(s) : CompiledScript{};
  return error;
}

// Each region starts where the one before it ends. A 16-byte pool, 2 labels and 1 block put the
// labels at 40 + 16 = 56, the blocks at 88 and the code at 96.
std::vector<uint8_t> EncodeCompiledScript(const CompiledScript& s) {
  const uint32_t poolSize = static_cast<uint32_t>(s.pool.size());
  const uint32_t labelsSize = static_cast<uint32_t>(s.labels.size() * kLabelRecordSize);
  const uint32_t blocksSize = static_cast<uint32_t>(s.blocks.size() * kBlockRecordSize);
  const uint32_t codeSize = static_cast<uint32_t>(s.code.size() * kInstructionFileSize);
  const uint32_t poolOffset = kScriptHeaderSize;
  const uint32_t labelsOffset = poolOffset + poolSize;
  const uint32_t blocksOffset = labelsOffset + labelsSize;
  const uint32_t codeOffset = blocksOffset + blocksSize;

  std::vector<uint8_t> out(kScriptMagic, kScriptMagic + 4);
  out.reserve(codeOffset + codeSize);
  // Signature first, then offset and size pairs, in the order in which Decode reads them.
  for (uint32_t v : {CommandSignature(), poolOffset, poolSize, labelsOffset, labelsSize, blocksOffset, blocksSize,
                     codeOffset, codeSize})
    AppendLe32(out, v);
  out.insert(out.end(), s.pool.begin(), s.pool.end());
  auto byteOffset = [](int32_t index) {
    // Index 3 becomes byte 24. kNoPosition is passed through unscaled, since -1 x 8 would be read
    // back as -8 and refused.
    return index == kNoPosition ? static_cast<uint32_t>(kNoPosition) : static_cast<uint32_t>(index) * 8u;
  };
  for (const ScriptLabel& label : s.labels) {
    // The zeros fill the link and length fields, keeping the record at its 16 bytes.
    AppendLe32(out, 0);
    AppendLe32(out, static_cast<uint32_t>(label.nameOffset));
    AppendLe32(out, 0);
    AppendLe32(out, byteOffset(label.code));
  }
  for (const ScriptBlock& block : s.blocks) {
    uint8_t b[4];
    PutLe16(b, static_cast<uint16_t>(block.id));
    PutLe16(b + 2, static_cast<uint16_t>(block.kind));
    out.insert(out.end(), b, b + 4);
    AppendLe32(out, byteOffset(block.code));
  }
  for (const Instruction& in : s.code) {
    uint8_t b[kInstructionFileSize];
    EncodeInstruction(in, b);
    out.insert(out.end(), b, b + kInstructionFileSize);
  }
  return out;
}

// Returns the length in bytes, not characters: "ab_1 x" gives 4.
size_t IdentifierLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    const uint8_t c = static_cast<uint8_t>(text[n]);
    if (platform::IsCp932LeadByte(c)) {
      // A lead byte takes the next byte with it unexamined, because a CP932 trail byte can equal
      // an ASCII symbol. A lead byte at the end of the text or before a null ends the identifier.
      if (n + 1 >= text.size() || text[n + 1] == '\0') break;
      n += 2;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
      ++n;
    } else {
      break;
    }
  }
  return n;
}

// "Ab" hashes as 97 x 137 + 98 = 13387, and 13387 % 4014 = 1345. A length beyond the text stops at
// its end.
uint32_t IdentifierHash(std::string_view text, size_t length) {
  uint32_t h = 0;
  for (size_t i = 0; i < length && i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // Bytes from 0x80 up are sign-extended, so 0x82 adds 0xFFFFFF82. Treating them as unsigned
    // would move double-byte labels to other buckets.
    h = h * 137u + static_cast<uint32_t>(static_cast<int8_t>(c));
  }
  return h % 4014u;
}

}  // namespace emaki
