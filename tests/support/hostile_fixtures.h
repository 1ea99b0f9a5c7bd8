// Files made to hurt the program: tiny files whose headers claim sizes that
// would take gigabytes if taken on trust.
#pragma once

#include <cstdint>
#include <vector>

namespace emaki::test {

// A 16-byte FBX file whose header claims `unpackedSize` bytes and whose
// stream is empty.
std::vector<uint8_t> FbxSizeBomb(uint32_t unpackedSize = 0xFFFFFFFFu);
// A PNG whose header claims width x height grey pixels, with a cut-off
// picture stream (the header reads, the picture never decodes).
std::vector<uint8_t> PngSizeBomb(uint32_t width, uint32_t height);
// An Ogg file with the granule position of its last page (what gives the
// stream's length) replaced, and that page's checksum made good again.
std::vector<uint8_t> WithLastGranule(std::vector<uint8_t> ogg, int64_t granule);

}  // namespace emaki::test
