// The picture decoders over arbitrary bytes: a header that reads must
// decode (or fail) without touching memory outside the image or the rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "display/picture_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  emaki::PictureHeader header;
  if (!emaki::ProbePicture(image, &header)) return 0;
  // Bigger pictures only cost the fuzzer memory, not coverage.
  if (int64_t{header.width} * header.height > (int64_t{1} << 22)) return 0;
  const int32_t pitch = header.width * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(pitch) * static_cast<size_t>(header.height));
  if (header.png) {
    emaki::DecodePng(pixels.data(), 4, pitch, header.width, header.height, image);
  } else {
    for (int bits : {16, 24, 32}) {
      std::vector<uint8_t> rows(static_cast<size_t>(header.width) * static_cast<size_t>(bits / 8) *
                                static_cast<size_t>(header.height));
      emaki::DecodeBmp(image, header, bits == 32 ? pixels.data() : rows.data(), bits,
                       bits == 32 ? pitch : header.width * (bits / 8));
    }
  }
  return 0;
}
