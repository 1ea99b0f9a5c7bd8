/*
 * Builds, loads, reads and writes tables that live as raw blocks in the effect slots. FreeDBCtrl
 * takes result register, slot and operation from the operands, and the chosen handler fetches the
 * rest in order, so the order of the Next calls is the script's operand order. Nothing about a
 * table is cached: each access reads the header again through ViewTable and checks its bounds
 * against the block's real size. Creating and loading share the same header writer and finish by
 * reporting the product of the dimensions.
 */
#include "sim/free_db.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "effects/effect_slots.h"
#include "files/file_access.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "script/byte_order.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "sim/free_db_text.h"

namespace emaki {
namespace {

// Element counts go back to scripts as signed 32-bit numbers, so larger tables are refused.
constexpr int64_t kMaxElementCount = std::numeric_limits<int32_t>::max();

// A data table's block as its header lays it out; empty when the slot holds
// no data table or the header does not fit the block.
struct TableView {
  // These pointers lead into the slot's block and own nothing. A null block marks the empty view,
  // and its zero sizes are what FreeDBElementBytes and FreeDBDimensionCount then return.
  uint8_t* block = nullptr;
  uint32_t elementBytes = 0;
  uint32_t dimensionCount = 0;
  uint8_t* elements = nullptr;
  uint64_t elementsBytes = 0;  // bytes from the first element to the block's end

  // k must be below dimensionCount; ViewTable has already made sure that all dimension words lie
  // within the block.
  int32_t Dimension(uint32_t k) const {
    return static_cast<int32_t>(GetLe32(block + kFreeDBHeaderBytes + 4 * static_cast<size_t>(k)));
  }
};

TableView ViewTable(int32_t slot) {
  const EffectSlotBlock b = EffectSlotData(slot);
  if (!b.data || b.size < kFreeDBHeaderBytes) return {};
  TableView v;
  v.elementBytes = GetLe32(b.data + 4);
  v.dimensionCount = GetLe32(b.data + 8);
  // Computed in 64 bits, since a large dimension count times 4 would wrap in 32 and pass the size
  // test. Two dimensions give 12 + 8 = 20 bytes.
  const uint64_t headerBytes = kFreeDBHeaderBytes + 4ull * v.dimensionCount;
  if (headerBytes > b.size) return {};
  v.block = b.data;
  v.elements = b.data + headerBytes;
  v.elementsBytes = b.size - headerBytes;
  return v;
}

// The product of the dimensions, 1 for none; -1 when one is negative or
// the product passes 31 bits.
int64_t ElementCount(std::span<const int32_t> dimensions) {
  int64_t product = 1;
  for (int32_t d : dimensions) {
    if (d < 0) return -1;
    product *= d;
    // Tested after each factor, so the next product still fits 64 bits. The order matters with a
    // zero: 0, 65536, 65536 gives 0, but 65536, 65536, 0 gives -1.
    if (product > kMaxElementCount) return -1;
  }
  return product;
}

// The block must already have room for the header. Returns the address of the first element, where
// FreeDBLoadText goes on writing.
uint8_t* WriteHeader(uint8_t* block, int32_t userValue, uint32_t elementBytes, std::span<const int32_t> dimensions) {
  PutLe32(block, static_cast<uint32_t>(userValue));
  PutLe32(block + 4, elementBytes);
  PutLe32(block + 8, static_cast<uint32_t>(dimensions.size()));
  for (size_t k = 0; k < dimensions.size(); ++k)
    PutLe32(block + kFreeDBHeaderBytes + 4 * k, static_cast<uint32_t>(dimensions[k]));
  return block + kFreeDBHeaderBytes + 4 * dimensions.size();
}

void LogLoadError(std::string_view name) {
  platform::DebugLog(platform::kLogData, "GLine Load Error:[%s]\n", std::string(name).c_str());
}

}  // namespace

int FreeDBFree(int32_t slot) {
  if (!EffectSlotData(slot).data) return 0;
  SlotRelease(slot);
  return 1;
}

uint8_t* FreeDBCreate(int32_t slot, int32_t userValue, int32_t elementBytes, std::span<const int32_t> dimensions) {
  const int64_t count = ElementCount(dimensions);
  if (!IsEffectSlotNumber(slot) || elementBytes < 0 || count < 0) return nullptr;
  // Rounds up to whole words, 5 to 8, because scripts copy elements word by word. A table of 10 by
  // 4 such elements takes 12 + 8 + 8 * 40 = 340 bytes.
  const uint64_t element = (static_cast<uint64_t>(elementBytes) + 3) & ~uint64_t{3};
  const uint64_t size = kFreeDBHeaderBytes + 4ull * dimensions.size() + element * static_cast<uint64_t>(count);
  uint8_t* block = TakeEffectSlot(slot, size);
  if (!block) return nullptr;
  WriteHeader(block, userValue, static_cast<uint32_t>(element), dimensions);
  return block;
}

uint8_t* FreeDBElement(int32_t slot, std::span<const int32_t> indices) {
  const TableView t = ViewTable(slot);
  if (!t.block) return nullptr;
  uint64_t number = 0;
  uint64_t stride = 1;
  // The stride of a dimension is the product of those before it. Index 2, 1 in a 10 by 4 table is
  // element 2 + 1 * 10 = 12, at byte 96 with 8-byte elements. Indices beyond the dimension count
  // are ignored.
  for (uint32_t k = 0; k < t.dimensionCount; ++k) {
    const int32_t index = k < indices.size() ? indices[k] : 0;
    const int32_t dimension = t.Dimension(k);
    if (index < 0 || index >= dimension) return nullptr;
    number += static_cast<uint64_t>(index) * stride;
    stride *= static_cast<uint64_t>(dimension);
    if (stride > static_cast<uint64_t>(kMaxElementCount)) return nullptr;  // not a block this module made
  }
  const uint64_t offset = number * t.elementBytes;
  // The header's dimensions may promise more than the block holds, so the element's end is checked
  // against the real size too.
  if (offset + t.elementBytes > t.elementsBytes) return nullptr;
  return t.elements + offset;
}

uint32_t FreeDBElementBytes(int32_t slot) { return ViewTable(slot).elementBytes; }
uint32_t FreeDBDimensionCount(int32_t slot) { return ViewTable(slot).dimensionCount; }

uint8_t* FreeDBLoadText(int32_t slot, std::string_view name, int32_t userValue, std::string_view format,
                        std::span<int32_t> dimensions) {
  if (!IsEffectSlotNumber(slot)) return nullptr;
  std::string path;
  uint32_t where = 0;
  if (!ResolveResourcePath(&path, kNameBufferSize, &where, name, "Dat", kSearchAll)) {
    LogLoadError(name);
    return nullptr;
  }
  const auto data = ReadGameFile(path, true, true, true);
  if (!data) {
    LogLoadError(name);
    return nullptr;
  }
  // g: elements of one step of the last dimension.
  int64_t group = 1;
  // The last entry of dimensions is output only and whatever it holds is ignored. With no
  // dimensions the group is 1 and nothing is written back.
  const size_t n = dimensions.size();
  for (size_t k = 0; k + 1 < n; ++k) {
    if (dimensions[k] < 1) return nullptr;
    group *= dimensions[k];
    if (group > kMaxElementCount) return nullptr;
  }

  const FreeDBTextFormat columns = ParseFreeDBFormat(format);
  const uint64_t width = columns.wordsPerRow;
  // Rows stop where the table, header and padding to whole steps of the
  // last dimension included, would no longer fit its slot.
  const uint64_t header = kFreeDBHeaderBytes + 4ull * n;
  const uint64_t g = static_cast<uint64_t>(group);
  const uint64_t room = header < kMaxEffectSlotBytes ? kMaxEffectSlotBytes - header : 0;
  // Rounding down to whole groups leaves space for the padding added later. With 1000 bytes of
  // room, 3 words per row and groups of 4, 83 rows would fit, so 80 are allowed. A width of 0, as
  // from a format without columns, counts as 1 to avoid dividing by 0.
  const uint64_t maxRows = room / (4 * std::max<uint64_t>(width, 1)) / g * g;
  const FreeDBRows read =
      ParseFreeDBText(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), columns, maxRows);
  if (read.rows == 0) {
    SlotRelease(slot);
    return nullptr;
  }
  // Rounds up to whole groups: 10 rows in groups of 4 become 12, and the last dimension is 3.
  const uint64_t rows = (read.rows + g - 1) / g * g;
  if (rows > static_cast<uint64_t>(kMaxElementCount)) return nullptr;
  // The caller's list is changed before the slot is taken, so it holds the new value even when
  // that fails.
  if (n > 0) dimensions[n - 1] = static_cast<int32_t>(rows / g);

  const uint64_t size = header + 4 * width * rows;
  uint8_t* block = TakeEffectSlot(slot, size);
  if (!block) return nullptr;
  uint8_t* out = WriteHeader(block, userValue, static_cast<uint32_t>(4 * width), dimensions);
  for (uint64_t r = 0; r < rows; ++r) {
    // With 10 rows read and 12 needed, rows 10 and 11 copy row 9. The empty case has returned
    // above, so read.rows - 1 does not wrap.
    const uint64_t from = std::min(r, read.rows - 1) * width;  // padding repeats the last row
    for (uint64_t w = 0; w < width; ++w, out += 4) PutLe32(out, read.words[from + w]);
  }
  return block;
}

namespace {

enum DataTableOperation : int32_t {
  kOpCreate = 0,
  kOpLoad = 1,
  kOpRead = 256,
  kOpWrite = 257,
  kOpCurve = 0x8000,
  kOpFree = 0xFFFF,
};

int32_t OperandsLeft(const OperandCursor* cursor) { return cursor->count - cursor->next; }

// Operands after the third have no presets here: a missing one reads 0.
int32_t Next(OperandCursor* cursor) { return FetchIntOr(cursor, 0); }

// Needs no overflow test, because it runs only on dimensions that creating or loading has
// accepted. A zero dimension gives 0, the same number the handlers return for a failure.
int32_t ProductOrOne(std::span<const int32_t> dimensions) {
  int64_t product = 1;
  for (int32_t d : dimensions) product *= d;
  return static_cast<int32_t>(product);
}

int32_t Create(int32_t slot, OperandCursor* cursor) {
  const int32_t userValue = Next(cursor);
  const int32_t elementBytes = Next(cursor);
  const int32_t n = std::max(Next(cursor), 0);
  // A dimension list longer than the operands is no table a script meant.
  if (n > OperandsLeft(cursor)) return 0;
  // The test above limits n to the operands present, so a huge number cannot cause a huge
  // allocation.
  std::vector<int32_t> dimensions(static_cast<size_t>(n));
  for (int32_t& d : dimensions) d = Next(cursor);
  if (!FreeDBCreate(slot, userValue, elementBytes, dimensions)) return 0;
  return ProductOrOne(dimensions);
}

int32_t Load(int32_t slot, OperandCursor* cursor) {
  const std::string name = FetchText(cursor, kNameBufferSize);
  const int32_t userValue = Next(cursor);
  const std::string format = FetchText(cursor, kTextBufferSize);
  const int32_t n = std::max(Next(cursor), 0);
  // The last dimension is computed, so it may be left out.
  if (n > OperandsLeft(cursor) + 1) return 0;
  std::vector<int32_t> dimensions(static_cast<size_t>(n));
  // A last dimension left out reads 0 here and the loader replaces it: for n = 2 with only 4
  // given, the list starts as 4, 0 and may come back as 4, 3.
  for (int32_t& d : dimensions) d = Next(cursor);
  if (!FreeDBLoadText(slot, name, userValue, format, dimensions)) return 0;
  return ProductOrOne(dimensions);
}

// Words of one element to registers (read) or back (write); pairs with a
// negative number are passed over, the copy stops at the register file's
// or the element's end.
int32_t CopyWords(int32_t slot, OperandCursor* cursor, bool toRegisters) {
  const uint32_t n = FreeDBDimensionCount(slot);
  const int64_t firstRegister = Next(cursor);
  const int64_t firstWord = Next(cursor);
  const int64_t count = Next(cursor);
  std::vector<int32_t> indices;
  // Stops when the operands run out; FreeDBElement takes the missing indices as 0. Without a table
  // n is 0, no index is fetched, and the null element ends the call.
  for (uint32_t k = 0; k < n && OperandsLeft(cursor) > 0; ++k) indices.push_back(Next(cursor));
  uint8_t* element = FreeDBElement(slot, indices);
  if (!element) return 0;
  const int64_t words = FreeDBElementBytes(slot) / 4;
  int32_t copied = 0;
  // Skipping the pairs with a negative number at once keeps a huge count cheap.
  for (int64_t k = std::max<int64_t>({0, -firstRegister, -firstWord}); k < count; ++k) {
    // For first register -3, first word 1 and count 8, k starts at 3 and register 0 pairs with
    // word 4. An element of 6 words ends the copy after word 5, with 2 words copied.
    const int64_t reg = firstRegister + k;
    const int64_t word = firstWord + k;
    if (reg >= kRegisterCount || word >= words) break;
    uint8_t* at = element + 4 * word;
    if (toRegisters) {
      SetRegister(static_cast<int32_t>(reg), static_cast<int32_t>(GetLe32(at)));
    } else {
      PutLe32(at, static_cast<uint32_t>(GetRegister(static_cast<int32_t>(reg))));
    }
    ++copied;
  }
  return copied;
}

// The scale fitted to an object: its four extents from the origin; the
// first of equal ones wins.
float FittedScale(const ObjectRecord& object, float a, int32_t p, int32_t p2) {
  // How far the object reaches from its origin to the left, top, right and bottom. Origin 30, 20
  // in a 100 by 60 rectangle gives 30, 20, 70 and 40.
  const int32_t extents[4] = {object[kOriginX], object[kOriginY], object[kSrcRectWidth] - object[kOriginX],
                              object[kSrcRectHeight] - object[kOriginY]};
  int32_t smallest = extents[0];
  int32_t largest = extents[0];
  for (int32_t e : extents) {
    smallest = std::min(smallest, e);
    largest = std::max(largest, e);
  }
  // A zero extent would divide by 0: the amplitude stays.
  if (a * static_cast<float>(largest) > static_cast<float>(p2))
    return largest != 0 ? static_cast<float>(p2) / static_cast<float>(largest) : a;
  // Reached only when the upper limit did not apply, so that limit wins if both would. For extents
  // 20 to 70, a = 2 with p2 = 100 gives 100 / 70, about 1.43, while a = 0.5 with p = 15 gives 15 /
  // 20 = 0.75.
  if (a * static_cast<float>(smallest) < static_cast<float>(p))
    return smallest != 0 ? static_cast<float>(p) / static_cast<float>(smallest) : a;
  return a;
}

void Curve(int32_t slot, OperandCursor* cursor) {
  const int32_t mode = Next(cursor);
  const int64_t firstPair = Next(cursor);
  // Pairs in each of the four runs. The division drops a remainder: 130 gives 32, so 128 pairs are
  // written.
  const int32_t q = Next(cursor) / 4;
  const int32_t objectIndex = Next(cursor);
  const float a = static_cast<float>(Next(cursor)) / 100.0f;
  const int32_t p = Next(cursor);
  // Modes 16 and 32 take no second limit, so no operand is fetched for it.
  const int32_t p2 = mode == 16 || mode == 32 ? 0 : Next(cursor);
  const TableView t = ViewTable(slot);
  const ObjectRecord* object = objectIndex >= 0 && objectIndex < kObjectCount ? GetObject(objectIndex) : nullptr;
  // The object is required in modes 16 and 32 as well, although only the fitted scale uses its
  // extents.
  if (!t.block || !object || q <= 0) return;

  const double pi = std::numbers::pi;
  const float sqrt2 = std::numbers::sqrt2_v<float>;
  const float fitted = mode == 16 || mode == 32 ? 0.0f : FittedScale(*object, a, p, p2);
  const auto valueAt = [&](int32_t i) -> float {
    if (mode == 16) {
      // Lowers both ends of a run and keeps a between them. For a = 1, q = 32 and p = 8 it starts
      // at about 0.41, climbs a quarter sine to 1 at i = 8, stays there to i = 24 and falls again.
      // With p at 0 or below, from stays -1 and the division by 2p is not reached.
      const double k = 1.0 / (static_cast<double>(a) + sqrt2);
      int32_t from = -1;
      if (i < p) {
        from = i;
      } else if (i >= static_cast<int64_t>(q) - p) {
        from = q - i;
      }
      if (from < 0) return a;
      return static_cast<float>(a * (k + (1.0 - k) * std::sin(from * pi / (2.0 * p))));
    }
    if (mode == 32) {
      // The angle sweeps a quarter turn over the run. It starts at a, and halfway the value is
      // sqrt2 * (1 + a) * (1 + b) - 1: about 1.83 for a = 1 and b = 0, about 3.24 for b = 0.5.
      const double b = p / 100.0;
      const double angle = i * (pi / 2.0) / q;
      return static_cast<float>(
          sqrt2 * (1.0 + a) * std::cos(angle - pi / 4.0) * (1.0 + b * (1.0 - std::cos(4.0 * angle)) / 2.0) - 1.0);
    }
    return fitted;
  };
  // Pairs outside the table's elements are cut off.
  const int64_t pairs = static_cast<int64_t>(t.elementsBytes / 8);
  for (int32_t i = 0; i < q; ++i) {
    const uint32_t x = std::bit_cast<uint32_t>(valueAt(i));
    for (int64_t run = 0; run < 4; ++run) {
      // The four runs repeat the same values. With q = 32 and firstPair 0, value 5 goes to pairs
      // 5, 37, 69 and 101, each as a float followed by a zero word.
      const int64_t pair = firstPair + run * q + i;
      if (pair < 0 || pair >= pairs) continue;
      PutLe32(t.elements + pair * 8, x);
      PutLe32(t.elements + pair * 8 + 4, 0);
    }
  }
}

}  // namespace

void FreeDBCtrl(OperandCursor* cursor) {
  const int32_t resultRegister = FetchIntOr(cursor, -1);
  const int32_t slot = FetchIntOr(cursor, -1);
  const int32_t operation = FetchIntOr(cursor, -1);
  // Curve, free and unknown operations leave this at -1; creating, loading and copying replace it
  // with a count, 0 on failure.
  int32_t result = -1;
  switch (operation) {
    case kOpCreate: result = Create(slot, cursor); break;
    case kOpLoad: result = Load(slot, cursor); break;
    case kOpRead: result = CopyWords(slot, cursor, true); break;
    case kOpWrite: result = CopyWords(slot, cursor, false); break;
    case kOpCurve: Curve(slot, cursor); break;
    case kOpFree: FreeDBFree(slot); break;
    default: ReportUnknownOperation("FreeDBCtrl", operation); break;
  }
  // Written last, so if a read also copied a word into the result register, the number of copied
  // words replaces it.
  SetRegister(resultRegister, result);
}

void BindDataTableCommands() { BindRunHandler("FreeDBCtrl", FreeDBCtrl); }

}  // namespace emaki
