/*
 * Keeps palettes as little-endian colour words in effect slots and blends new colours into them.
 * Loading takes the slot only after the file has been read. Access to a single entry is bounded by
 * EntryOf, while SetPaletteGroup walks the block within its size. Both setters end in
 * CombinePaletteColour, which blends red, green and blue separately.
 */
#include "effects/palette_slots.h"

#include <cstring>
#include <string>

#include "effects/effect_slots.h"
#include "files/file_access.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "script/byte_order.h"
#include "script/handler_support.h"

namespace emaki {
namespace {

// 32-bit int arithmetic as the scripts expect it for levels outside 0..255:
// products wrap, division truncates toward zero.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

int32_t Channel(uint32_t colour, int shift) { return static_cast<int32_t>((colour >> shift) & 0xFF); }

int32_t CombineChannel(int32_t o, int32_t n, int32_t operation, int32_t level) {
  switch (operation) {
    // Level 0 keeps the old channel and 255 gives the new one. Old 100, new 200 and level 51 give
    // (200 * 51 + 100 * 204) / 255 = 120.
    case kPaletteMix:
      return Wrap(static_cast<int64_t>(n) * level + static_cast<int64_t>(o) * Wrap(255 - static_cast<int64_t>(level))) /
             255;
    // Old 200, new 100 and level 255 add up to 300, which is capped at 255.
    case kPaletteAdd: {
      const int32_t v = Wrap(o + Wrap(static_cast<int64_t>(n) * level) / 255);
      return v < 255 ? v : 255;
    }
    // Subtraction: old 80, new 100 and level 128 give 80 - 12800 / 255 = 30. A result below 0
    // becomes 0.
    default: {
      const int32_t v = Wrap(o - Wrap(static_cast<int64_t>(n) * level) / 255);
      return v > 0 ? v : 0;
    }
  }
}

uint8_t* EntryOf(int32_t slot, int32_t index) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data || index < 0 || static_cast<uint32_t>(index) >= b.size / 4) return nullptr;
  return b.data + static_cast<size_t>(index) * 4;
}

void CombineEntry(uint8_t* entry, uint32_t colour, int32_t operation, int32_t level) {
  PutLe32(entry, CombinePaletteColour(GetLe32(entry), colour, operation, level));
}

}  // namespace

uint32_t CombinePaletteColour(uint32_t old, uint32_t colour, int32_t operation, int32_t level) {
  // Must come first, because CombineChannel treats any operation other than mix and add as a
  // subtraction. The stored colour keeps its own alpha.
  if (operation != kPaletteMix && operation != kPaletteAdd && operation != kPaletteSubtract) return colour;
  const auto r = static_cast<uint32_t>(CombineChannel(Channel(old, 16), Channel(colour, 16), operation, level));
  const auto g = static_cast<uint32_t>(CombineChannel(Channel(old, 8), Channel(colour, 8), operation, level));
  const auto b = static_cast<uint32_t>(CombineChannel(Channel(old, 0), Channel(colour, 0), operation, level));
  return (r << 16) | (g << 8) | b;
}

uint8_t* AllocPaletteSlot(int32_t slot, int32_t count) {
  // A negative count asks for no colours rather than a wrapped huge size.
  const uint64_t size = count > 0 ? static_cast<uint64_t>(count) * 4 : 0;
  return TakeEffectSlot(slot, size);
}

uint8_t* LoadPaletteSlot(int32_t slot, std::string_view name, int32_t* outCount) {
  std::string path;
  uint32_t where = 0;
  ResolveResourcePath(&path, kNameBufferSize, &where, name, "Graph", kSearchAll);
  const auto data = ReadGameFile(path, true, true, true);
  if (!data || data->empty()) {
    platform::DebugLogText(platform::kLogData, "Palette Load Error:[" + std::string(name) + "]\n");
    return nullptr;
  }
  // Trailing bytes that make no whole colour are dropped: 1026 bytes give 256 colours.
  const uint64_t count = data->size() / 4;
  uint8_t* block = TakeEffectSlot(slot, count * 4);
  if (!block) return nullptr;
  // The file already has the byte order of the slot, so no conversion is needed.
  std::memcpy(block, data->data(), count * 4);
  if (outCount) *outCount = static_cast<int32_t>(count);
  return block;
}

// The cast fits, since a block of at most 128 MiB holds at most 2^25 colours.
int32_t PaletteColourCount(int32_t slot) { return static_cast<int32_t>(EffectSlotData(slot).size / 4); }

bool GetPaletteColour(int32_t slot, int32_t index, uint32_t* out) {
  const uint8_t* entry = EntryOf(slot, index);
  if (!entry) return false;
  *out = GetLe32(entry);
  return true;
}

void SetPaletteColour(int32_t slot, int32_t index, uint32_t colour, int32_t operation, int32_t level) {
  if (uint8_t* entry = EntryOf(slot, index)) CombineEntry(entry, colour, operation, level);
}

void SetPaletteGroup(int32_t slot, uint32_t mask, uint32_t setBits, uint32_t match, uint32_t colour, int32_t operation,
                     int32_t level) {
  const EffectSlotBlock b = EffectSlotData(slot);
  // Without a block the size is 0, so the loop never touches the null pointer.
  const uint32_t count = b.size / 4;
  // In a 256-colour palette, mask 0xF0, setBits 0 and match 0x10 pick entries 16 to 31. Bits in
  // setBits must also be set in match, or no entry fits.
  for (uint32_t i = 0; i < count; ++i)
    if (((i & mask) | setBits) == match) CombineEntry(b.data + static_cast<size_t>(i) * 4, colour, operation, level);
}

}  // namespace emaki
