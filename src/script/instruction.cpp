/*
 * Converts single instructions to and from their 8-byte file form and tells which value tags a
 * compiled file may contain.
 */
#include "script/instruction.h"

#include "script/byte_order.h"

namespace emaki {

bool IsKnownValueTag(int16_t tag) {
  switch (static_cast<uint16_t>(tag)) {
    case 0x8000:
    case 0x8001:
    case 0x8002:
    case 0x8010:
    case 0x8011:
    case 0x8012:
    case 0x8110:
    case 0x8111:
    case 0x8112: return true;
    // The compiler-only kTagRunTime ends up here, so a file containing it is refused.
    default: return false;
  }
}

void EncodeInstruction(const Instruction& in, uint8_t out[kInstructionFileSize]) {
  out[0] = in.flags;
  out[1] = in.count;
  PutLe16(out + 2, static_cast<uint16_t>(in.index));
  PutLe32(out + 4, static_cast<uint32_t>(in.value));
}

Instruction DecodeInstruction(const uint8_t in[kInstructionFileSize]) {
  // text stays null here; Relocate sets it once the pool is in place.
  Instruction out;
  out.flags = in[0];
  out.count = in[1];
  out.index = static_cast<int16_t>(GetLe16(in + 2));
  out.value = static_cast<int32_t>(GetLe32(in + 4));
  return out;
}

}  // namespace emaki
