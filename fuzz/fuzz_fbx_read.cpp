// An FBX file read the way the file layer reads one: the unpacked block is
// allocated as the stream produces output, under the real size limit. Run
// with -malloc_limit_mb, so a header whose unpacked size is taken on trust
// (a tiny file asking for gigabytes) is a finding.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "files/fbx_decoder.h"
#include "files/file_access.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  std::optional<std::vector<uint8_t>> plain = emaki::FbxUnpack(file, emaki::kMaxReadBytes);
  if (!plain) return 0;
  // What the growing read gives must be what a block of the whole size gives.
  std::vector<uint8_t> whole(emaki::FbxUnpackedSize(file));
  if (!emaki::FbxDecode(whole, file) || whole != *plain) std::abort();
  return 0;
}
