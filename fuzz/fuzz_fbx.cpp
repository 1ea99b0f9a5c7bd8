// Takes the input as an FBX file and decodes it; the sanitizers catch any
// read or write outside the buffers. An input that is not an FBX file is
// used twice instead: as a bare stream (the first two bytes give the
// unpacked size) decoded block by block, checking the positions the
// decoder reports, and as plain data sent through the test encoder and
// back, which must give the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "files/fbx_decoder.h"
#include "support/fbx_encoder.h"

namespace {

constexpr uint32_t kMaxUnpackedSize = 16 * 1024 * 1024;
constexpr size_t kMaxRoundTripSize = 64 * 1024;

void Check(bool condition) {
  if (!condition) std::abort();
}

void DecodeBareStream(std::span<const uint8_t> input) {
  if (input.size() < 2) return;
  size_t unpackedSize = input[0] | input[1] << 8;
  std::vector<uint8_t> out(unpackedSize);
  emaki::FbxDecoder decoder{input.subspan(2), 0, out, 0};
  while (decoder.outputPos < out.size()) {
    emaki::FbxDecoder before = decoder;
    int64_t written = emaki::FbxDecodeBlock(decoder);
    if (written < 0) {
      Check(decoder.inputPos == before.inputPos && decoder.outputPos == before.outputPos);
      return;
    }
    Check(decoder.outputPos == before.outputPos + static_cast<size_t>(written));
    Check(decoder.inputPos > before.inputPos || decoder.outputPos == out.size());
    Check(decoder.inputPos <= decoder.input.size());
  }
}

void RoundTrip(std::span<const uint8_t> input) {
  if (input.empty() || input.size() > kMaxRoundTripSize) return;
  // The first byte picks the encoder options.
  uint8_t pick = input[0];
  std::span<const uint8_t> plain = input.subspan(1);
  emaki::FbxEncodeOptions options;
  options.blockSize = (pick & 3) == 0 ? 0 : (pick & 3) == 1 ? 7 : (pick & 3) == 2 ? 300 : 32 * 1024;
  options.findCopies = (pick & 4) == 0;
  options.maxLiteralRun = (pick & 8) ? 257 : 16641;
  options.maxCopyLength = (pick & 16) ? 35 : 2083;
  options.noOpEvery = (pick & 32) ? 3 : 0;
  options.markSkipBytes = (pick & 64) ? 9 : 0;
  options.endWithMarks = (pick & 128) == 0;
  std::vector<uint8_t> file = emaki::EncodeFbx(plain, "DAT", options);
  std::vector<uint8_t> out(plain.size());
  Check(emaki::FbxDecode(out, file));
  Check(plain.empty() || std::memcmp(out.data(), plain.data(), plain.size()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  if (size < emaki::kFbxHeaderSize || std::memcmp(data, "FBX\1", 4) != 0) {
    DecodeBareStream(input);
    RoundTrip(input);
    return 0;
  }
  uint32_t unpackedSize = emaki::FbxUnpackedSize(input);
  if (unpackedSize > kMaxUnpackedSize) return 0;
  // Exactly the unpacked size, so ASan sees a write past it. Left unfilled:
  // the decoder reads only output it has written, and zeroing up to 16 MB
  // for every input would slow the fuzzer down.
  std::unique_ptr<uint8_t[]> out(new uint8_t[unpackedSize]);
  emaki::FbxDecode(std::span<uint8_t>(out.get(), unpackedSize), input);
  return 0;
}
