/*
 * Checks the binary form of compiled scripts with a file built byte by byte, with compiled source
 * and with damaged input, then the label lookup built on a decoded script. A file is a 40-byte
 * header followed by the text pool, labels, blocks and code, and the header gives an offset and a
 * size for these regions. Decoding turns pool offsets into pointers, and encoding the result must
 * give the same bytes back. The corruption cases damage HandWrittenFile at fixed offsets, so its
 * layout and kLabel, kBlock and kCode have to change together.
 */
#include "script/compiled_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "script/script_compiler.h"
#include "script/script_slots.h"
#include "script_test_util.h"

namespace emaki {
namespace {

// The top byte is cast first because b[at + 3] << 24 on a promoted int would reach the sign bit
// for values of 0x80 and up.
uint32_t Le32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Overwrites in place, low byte first, and does not grow the vector: 0x07F20198 is stored as 98 01
// F2 07.
void SetLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void SetLe16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A file written byte by byte: pool "main\0" and "hi\0" padded to 16, one
// label, one If2 block, and the code  0 "hi" If2(2) ;  then  ; .
std::vector<uint8_t> HandWrittenFile() {
  // The header is the magic, the signature and four offset and size pairs. Each region starts
  // where the one before ends: 40 + 16 = 56, 56 + 16 = 72, 72 + 8 = 80, and 80 + 40 gives 120
  // bytes in all.
  std::vector<uint8_t> b(40, 0);
  std::memcpy(b.data(), "QSX1", 4);
  SetLe32(b, 4, 0x07F20198);
  SetLe32(b, 8, 40);
  SetLe32(b, 12, 16);
  SetLe32(b, 16, 56);
  SetLe32(b, 20, 16);
  SetLe32(b, 24, 72);
  SetLe32(b, 28, 8);
  SetLe32(b, 32, 80);
  SetLe32(b, 36, 40);
  // "main" starts at offset 0 and "hi" at 5, which is the value the string instruction below
  // carries; the rest of the array is zero.
  const char pool[16] = {'m', 'a', 'i', 'n', 0, 'h', 'i', 0};
  b.insert(b.end(), pool, pool + 16);
  const uint8_t label[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0};  // name 0, code byte 32
  b.insert(b.end(), label, label + 16);
  const uint8_t block[8] = {1, 0, 1, 0, 0, 0, 0, 0};  // id 1, If2, code 0
  b.insert(b.end(), block, block + 8);
  // Eight bytes per instruction: bytes 2 and 3 hold a command row, or a value tag with bit 0x8000
  // set, and bytes 4 to 7 hold the value. For a command, byte 1 is the operand count.
  const uint8_t code[40] = {
      0, 0, 0x00, 0x80, 0, 0, 0, 0,  // int 0 (block number)
      1, 0, 0x02, 0x80, 5, 0, 0, 0,  // "hi"
      8, 2, 125,  0,    0, 0, 0, 0,  // If2, 2 operands
      8, 0, 3,    0,    0, 0, 0, 0,  // ;
      8, 0, 3,    0,    9, 0, 0, 0,  // ; of a later line
  };
  b.insert(b.end(), code, code + 40);
  return b;
}

TEST(CompiledScriptFile, DecodesAHandWrittenFile) {
  CompiledScript s;
  ASSERT_EQ(DecodeCompiledScript(HandWrittenFile(), &s), ScriptFileError::kNone);
  ASSERT_EQ(s.labels.size(), 1u);
  EXPECT_STREQ(s.labels[0].name, "main");
  EXPECT_EQ(s.labels[0].code, 4);  // byte 32 is instruction 4
  ASSERT_EQ(s.blocks.size(), 1u);
  EXPECT_EQ(s.blocks[0].id, 1);
  EXPECT_EQ(s.blocks[0].kind, kBlockIf2);
  EXPECT_EQ(s.blocks[0].code, 0);
  ASSERT_EQ(s.code.size(), 5u);
  EXPECT_STREQ(s.code[1].text, "hi");
  EXPECT_EQ(s.code[1].value, 5);  // the pool offset stays beside the pointer
  EXPECT_EQ(s.code[4].value, 9);  // a line offset is left as it is
  EXPECT_EQ(s.code[4].text, nullptr);
  // And it writes back the same bytes.
  EXPECT_EQ(EncodeCompiledScript(s), HandWrittenFile());
}

TEST(CompiledScriptFile, CompiledSourceRoundTrips) {
  const CompileResult r = CompileScript(":Top\nCPos 1 \"abc\"\nIf2 @1\n:Again\nEndIf\n{1 text}\n");
  ASSERT_TRUE(r.ok());
  const std::vector<uint8_t> bytes = EncodeCompiledScript(r.script);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "QSX1");
  EXPECT_EQ(Le32At(bytes, 4), 0x07F20198u);
  EXPECT_EQ(Le32At(bytes, 8), 40u);
  const uint32_t poolSize = Le32At(bytes, 12);
  EXPECT_EQ(poolSize % 8, 0u);
  EXPECT_EQ(Le32At(bytes, 16), 40 + poolSize);
  // Top and Again give two label records of 16 bytes; below, If2 and EndIf give two block records
  // of 8.
  EXPECT_EQ(Le32At(bytes, 20), 2 * 16u);
  EXPECT_EQ(Le32At(bytes, 24), 40 + poolSize + 32);
  EXPECT_EQ(Le32At(bytes, 28), 2 * 8u);
  EXPECT_EQ(Le32At(bytes, 32), 40 + poolSize + 32 + 16);
  EXPECT_EQ(Le32At(bytes, 36), r.script.code.size() * 8);
  EXPECT_EQ(bytes.size(), 40 + poolSize + 32 + 16 + r.script.code.size() * 8);

  CompiledScript s;
  ASSERT_EQ(DecodeCompiledScript(bytes, &s), ScriptFileError::kNone);
  EXPECT_EQ(test::Simplify(s.code), test::Simplify(r.script.code));
  EXPECT_STREQ(s.labels[0].name, "Top");
  EXPECT_STREQ(s.labels[1].name, "Again");
  EXPECT_EQ(s.labels[1].code, r.script.labels[1].code);
  EXPECT_EQ(EncodeCompiledScript(s), bytes);
}

// Offsets into HandWrittenFile.
constexpr size_t kLabel = 56, kBlock = 72, kCode = 80;

TEST(CompiledScriptFile, CorruptFilesAreRejected) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    ScriptFileError error;
  };
  // Sizes near 2^32 test the bounds arithmetic: 40 + 0xFFFFFFF0 wraps to 24 in 32 bits, which
  // would look as if it fits. Other values are the first bad one: name offset 16 equals the pool
  // size, row 408 is the closing record, and block number 1 is past a single block. Label code 4
  // lies within the code but is not a multiple of 8.
  const Case cases[] = {
      {"shorter than the header", [](auto& b) { b.resize(39); }, ScriptFileError::kTooShort},
      {"magic", [](auto& b) { b[3] = '2'; }, ScriptFileError::kBadMagic},
      {"signature", [](auto& b) { SetLe32(b, 4, 0x07F20199); }, ScriptFileError::kBadSignature},
      {"pool past the end", [](auto& b) { SetLe32(b, 12, 0xFFFFFFF0); }, ScriptFileError::kBadRegion},
      {"pool offset past the end", [](auto& b) { SetLe32(b, 8, 0xFFFFFFFF); }, ScriptFileError::kBadRegion},
      {"labels not whole records", [](auto& b) { SetLe32(b, 20, 12); }, ScriptFileError::kBadRegion},
      {"blocks not whole records", [](auto& b) { SetLe32(b, 28, 7); }, ScriptFileError::kBadRegion},
      {"code past the end", [](auto& b) { SetLe32(b, 36, 48); }, ScriptFileError::kBadRegion},
      {"code cut short", [](auto& b) { b.resize(b.size() - 1); }, ScriptFileError::kBadRegion},
      {"label name past the pool", [](auto& b) { SetLe32(b, kLabel + 4, 16); }, ScriptFileError::kBadLabel},
      {"label name unterminated",
       [](auto& b) {
         SetLe32(b, kLabel + 4, 8);
         // File bytes 48 to 55 are pool bytes 8 to 15, so a name starting at 8 reaches the pool's
         // end without a zero byte.
         for (size_t i = 48; i < 56; ++i) b[i] = 'x';
       },
       ScriptFileError::kBadLabel},
      {"label code past the code", [](auto& b) { SetLe32(b, kLabel + 12, 48); }, ScriptFileError::kBadLabel},
      {"label code inside an instruction", [](auto& b) { SetLe32(b, kLabel + 12, 4); }, ScriptFileError::kBadLabel},
      {"negative label code", [](auto& b) { SetLe32(b, kLabel + 12, 0xFFFFFFF8); }, ScriptFileError::kBadLabel},
      {"block code past the code", [](auto& b) { SetLe32(b, kBlock + 4, 400); }, ScriptFileError::kBadBlock},
      {"text past the pool", [](auto& b) { SetLe32(b, kCode + 12, 16); }, ScriptFileError::kBadPoolText},
      {"negative text offset", [](auto& b) { SetLe32(b, kCode + 12, 0x80000000); }, ScriptFileError::kBadPoolText},
      {"string without pool flag", [](auto& b) { b[kCode + 8] = 0; }, ScriptFileError::kBadPoolText},
      {"pool flag on an integer", [](auto& b) { b[kCode] = 1; }, ScriptFileError::kBadPoolText},
      {"command row 408", [](auto& b) { SetLe16(b, kCode + 26, 408); }, ScriptFileError::kBadCommand},
      {"command row 32767", [](auto& b) { SetLe16(b, kCode + 26, 0x7FFF); }, ScriptFileError::kBadCommand},
      {"compiler-only tag", [](auto& b) { SetLe16(b, kCode + 2, 0x8020); }, ScriptFileError::kBadValueTag},
      {"unknown tag", [](auto& b) { SetLe16(b, kCode + 2, 0x8003); }, ScriptFileError::kBadValueTag},
      {"block number past the blocks", [](auto& b) { SetLe32(b, kCode + 4, 1); }, ScriptFileError::kBadBlockOperand},
      {"negative block number", [](auto& b) { SetLe32(b, kCode + 4, 0xFFFFFFFF); }, ScriptFileError::kBadBlockOperand},
      {"block command without its number", [](auto& b) { SetLe16(b, kCode + 2, 0x8010); },
       ScriptFileError::kBadBlockOperand},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = HandWrittenFile();
    c.change(bytes);
    CompiledScript s;
    // Filled beforehand so that the check below proves a failed decode empties the output instead
    // of leaving old code in it.
    s.code.resize(3);
    EXPECT_EQ(DecodeCompiledScript(bytes, &s), c.error) << c.what;
    EXPECT_TRUE(s.code.empty() && s.pool.empty()) << c.what;
  }
}

TEST(CompiledScriptFile, EmptyTablesAreFine) {
  std::vector<uint8_t> b(40, 0);
  std::memcpy(b.data(), "QSX1", 4);
  SetLe32(b, 4, 0x07F20198);
  // All four offsets equal the file size while the sizes stay 0: an empty region may start right
  // at the end.
  for (size_t at : {8, 16, 24, 32}) SetLe32(b, at, 40);
  CompiledScript s;
  EXPECT_EQ(DecodeCompiledScript(b, &s), ScriptFileError::kNone);
  EXPECT_TRUE(s.code.empty());
}

TEST(LabelIdentifiers, LengthAndHash) {
  struct Case {
    const char* text;
    size_t length;
    uint32_t hash;
  };
  const Case cases[] = {
      {"abc+1", 3, 3734},
      {"abc", 3, 3734},
      {"Start", 5, 2708},  // hashed as "start"
      {"_label_01 rest", 9, 3601},
      {"\x82\xA0x-", 3, 1714},  // a double-byte character counts two bytes
      {"+x", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdentifierLength(c.text), c.length) << c.text;
    // Hashing takes the identifier's length, so "abc+1" and "abc" give the same 3734.
    EXPECT_EQ(IdentifierHash(c.text, c.length), c.hash) << c.text;
  }
}

TEST(LabelHashes, LookupByIdentifierIgnoringCase) {
  const CompileResult r = CompileScript(":abc\nWait 1\n:Next\nWait 2\n:NEXT\nWait 3\n");
  ASSERT_TRUE(r.ok());
  CompiledScript s;
  ASSERT_EQ(DecodeCompiledScript(EncodeCompiledScript(r.script), &s), ScriptFileError::kNone);
  LabelHash hash;
  BuildLabelHash(s, &hash);
  // Equal labels are both kept, here Next and NEXT. A Wait statement is three instructions, which
  // puts the labels at 0, 3 and 6.
  ASSERT_EQ(hash.items.size(), 3u);
  EXPECT_EQ(FindLabelInHash(hash, "abc+1"), 0);  // stops where an identifier stops
  EXPECT_EQ(FindLabelInHash(hash, "ABC"), 0);
  EXPECT_EQ(FindLabelInHash(hash, "next"), 6);  // the later of two equal labels wins
  // A shorter or longer name must not match: the whole identifier counts, not a common prefix.
  EXPECT_EQ(FindLabelInHash(hash, "ab"), kNoPosition);
  EXPECT_EQ(FindLabelInHash(hash, "abcd"), kNoPosition);
}

}  // namespace
}  // namespace emaki
