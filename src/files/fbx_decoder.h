// FBX: a 16-byte header ("FBX", version 1, inner extension, unpacked size)
// and a byte-oriented LZ77-style stream of blocks. Pure functions over
// bytes; a damaged stream fails instead of reading or writing out of bounds.
//
// Stream rules beyond the format itself (the original decoder checked
// nothing, so these are this runtime's choices):
// - Every operand, literal run and block-mark skip must lie inside the
//   input, every copy must start at or after the output start, and no
//   command may write past the unpacked size; otherwise the stream is
//   damaged.
// - When the decoder needs its next byte (a control byte or the first
//   operand of a command) and the input is used up, the block ends
//   successfully if the output is full and the stream is damaged otherwise.
//   So a stream may end right after its last command, without the two
//   closing block marks, and the unused codes of its last control byte are
//   ignored.
// - Whatever follows the block that fills the output is not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace emaki {

inline constexpr size_t kFbxHeaderSize = 16;

// The unpacked size when the data starts with "FBX" and version 1 (and holds
// the whole header), else 0. A valid header may also declare 0.
uint32_t FbxUnpackedSize(std::span<const uint8_t> data);

// Decoder state kept between blocks.
struct FbxDecoder {
  std::span<const uint8_t> input;  // the compressed stream (after the header)
  size_t inputPos = 0;
  std::span<uint8_t> output;  // exactly the unpacked size
  size_t outputPos = 0;
};

// Decodes one block at the current positions and advances both past it.
// Returns the bytes written, or -1 when the stream is damaged (see above);
// on failure the positions stay where they were. Output bytes past the new
// `outputPos` may be overwritten as scratch (short commands move whole
// chunks); the bytes before it are final.
int64_t FbxDecodeBlock(FbxDecoder& decoder);

// Decodes a whole FBX file into the first FbxUnpackedSize(data) bytes of
// `destination` (the file layer passes a block of exactly that size; a
// caller's larger buffer is fine, its rest is left alone). False when the
// header is wrong, `destination` is too small or the stream is damaged. An
// unpacked size of 0 decodes nothing and succeeds.
bool FbxDecode(std::span<uint8_t> destination, std::span<const uint8_t> data);

// The most output `streamBytes` bytes of stream can make: every command a
// longest copy.
uint64_t FbxMostOutput(size_t streamBytes);

// Decodes a whole FBX file into a block of its unpacked size, which grows
// as the stream really produces output instead of being taken from the
// header at once. nullopt when the header is wrong, the unpacked size is
// over `maxUnpacked` or more than the stream could ever make, or the
// stream is damaged. Can throw std::bad_alloc.
std::optional<std::vector<uint8_t>> FbxUnpack(std::span<const uint8_t> data, uint32_t maxUnpacked);
// The same, with the cause of a refusal in words for the game's maker.
std::optional<std::vector<uint8_t>> FbxUnpack(std::span<const uint8_t> data, uint32_t maxUnpacked, std::string* why);

}  // namespace emaki
