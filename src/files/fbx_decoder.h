// FBX: a 16-byte header ("FBX", version 1, inner extension, unpacked size)
// and a byte-oriented LZ77-style stream of blocks. Pure functions over
// bytes; a damaged stream fails instead of reading or writing out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace emaki {

inline constexpr size_t kFbxHeaderSize = 16;

// The unpacked size when the data starts with "FBX" and version 1 (and holds
// the whole header), else 0.
uint32_t FbxUnpackedSize(std::span<const uint8_t> data);

// Decoder state kept between blocks.
struct FbxDecoder {
  std::span<const uint8_t> input;  // the compressed stream (after the header)
  size_t inputPos = 0;
  std::span<uint8_t> output;  // exactly the unpacked size
  size_t outputPos = 0;
};

// Decodes one block at the current positions. Returns the bytes written, or
// -1 when the stream is damaged (an operand past the input, a copy before
// the output start, or output past the unpacked size).
int64_t FbxDecodeBlock(FbxDecoder& decoder);

// Decodes a whole FBX file into `destination`, which must be exactly
// FbxUnpackedSize(data) bytes. False when the header is wrong or the stream
// is damaged.
bool FbxDecode(std::span<uint8_t> destination, std::span<const uint8_t> data);

}  // namespace emaki
