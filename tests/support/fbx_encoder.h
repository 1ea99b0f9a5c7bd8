// An FBX encoder for tests, benchmarks and fuzz seeds (the runtime has no
// compressor). Greedy LZ77 over the format's 2048-byte window; options force
// particular command forms so every path of the decoder gets exercised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace emaki {

struct FbxEncodeOptions {
  size_t blockSize = 32 * 1024;  // plain bytes per block; 0 puts everything in one block
  bool findCopies = true;        // false: literals only
  size_t maxLiteralRun = 16641;  // longest literal command; 1 forces single literal bytes, 257 no long runs
  size_t maxCopyLength = 2083;   // longest copy (at least 4); 35 forces short copies only
  size_t maxDistance = 2048;     // farthest copy source (1 to 2048)
  int noOpEvery = 0;             // a no-operation after every Nth command and between the two marks; 0 none
  uint8_t markSkipBytes = 0;     // bytes each block mark skips (0 to 63), filled with 0xEE
  bool endWithMarks = true;      // false: the stream just stops once the last byte is encoded
};

// What EncodeFbx emitted, so a test can check that a form was used.
struct FbxEncodeStats {
  size_t literalBytes = 0;  // code 00
  size_t shortRuns = 0;     // code 01
  size_t longRuns = 0;      // code 11, 00xxxxxx
  size_t shortCopies = 0;   // code 10
  size_t longCopies = 0;    // code 11, 01xxxxxx
  size_t noOps = 0;         // code 11, 10xxxxxx
  size_t blockMarks = 0;    // code 11, 11xxxxxx
  size_t blocks = 0;        // blocks closed by two marks
};

// The 16-byte header: "FBX", version 1, the inner extension (three
// characters, padded with spaces), five reserved zero bytes, the size.
std::vector<uint8_t> FbxHeader(uint32_t unpackedSize, std::string_view innerExtension = "DAT");

// A header followed by a hand-made stream.
std::vector<uint8_t> FbxFile(uint32_t unpackedSize, std::span<const uint8_t> stream,
                             std::string_view innerExtension = "DAT");
inline std::vector<uint8_t> FbxFile(uint32_t unpackedSize, std::initializer_list<uint8_t> stream,
                                    std::string_view innerExtension = "DAT") {
  return FbxFile(unpackedSize, std::span<const uint8_t>(stream.begin(), stream.size()), innerExtension);
}

// A whole FBX file holding `plain`.
std::vector<uint8_t> EncodeFbx(std::span<const uint8_t> plain, std::string_view innerExtension = "DAT",
                               const FbxEncodeOptions& options = {}, FbxEncodeStats* stats = nullptr);

}  // namespace emaki
