/*
 * Parses table text into rows of eight integers and keeps them as little-endian words in an effect
 * slot. LoadLookupTable reads and parses the whole file before it takes the slot, so an unreadable
 * or too long text costs no old content. Reads and writes of single values pass through RowOf,
 * which goes by the block's byte size alone and therefore takes a block of another kind as rows
 * too.
 */
#include "effects/lookup_tables.h"

#include <cstring>
#include <string>

#include "effects/effect_slots.h"
#include "files/file_access.h"
#include "files/number_text.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/byte_order.h"
#include "script/handler_support.h"

namespace emaki {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A number as strtol reads it with base 0, falling back to the unsigned
// reading when it does not fit 32 signed bits (the same 32-bit word).
bool ReadNumber(std::string_view text, size_t* pos, int32_t* out) {
  uint32_t word = 0;
  if (!ReadTextNumber32(text, pos, &word)) return false;
  *out = static_cast<int32_t>(word);
  return true;
}

uint8_t* RowOf(int32_t slot, int32_t row) {
  const EffectSlotBlock b = EffectSlotData(slot);
  // The division drops an incomplete last row: a block of 100 bytes has rows 0 to 2.
  if (!b.data || row < 0 || static_cast<uint32_t>(row) >= b.size / kLookupRowBytes) return nullptr;
  return b.data + static_cast<size_t>(row) * kLookupRowBytes;
}

}  // namespace

std::vector<int32_t> ParseLookupTableText(std::string_view text, uint64_t maxRows, bool* outTooLong) {
  // Without a zero byte find gives npos, and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::vector<int32_t> values;
  size_t column = 0;  // values in the open row
  bool tooLong = false;
  auto push = [&](int32_t v) {
    // Tested only where a row opens, so the last allowed row can still be filled. With maxRows 2
    // the 17th value sets tooLong.
    if (column == 0 && values.size() / kLookupColumns >= maxRows) {
      tooLong = true;
      return;
    }
    values.push_back(v);
    column = (column + 1) % kLookupColumns;
  };
  // The row above's value of the column the next value goes to.
  auto fromAbove = [&] { return values.size() >= kLookupColumns ? values[values.size() - kLookupColumns] : 0; };
  // Each push moves both the column and the place fromAbove reads. Under a row 1 to 8, a line
  // "5,6" becomes 5, 6, 3, 4, 5, 6, 7, 8.
  auto completeRow = [&] {
    while (column != 0) push(fromAbove());
  };
  size_t i = 0;
  while (i < text.size() && !tooLong) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      while (i < text.size() && !IsLineEnd(text[i]))
        i += platform::IsCp932LeadByte(static_cast<uint8_t>(text[i])) ? 2 : 1;
      continue;
    }
    // A blank line leaves column at 0 and adds no row. A line of ten values fills one row and
    // opens a second, whose last six values come from the first.
    if (IsLineEnd(c)) {
      completeRow();
      while (i < text.size() && IsLineEnd(text[i])) ++i;
      continue;
    }
    // A comma met here has no value before it and stands for 0; it is consumed after the push. So
    // "1,,3" gives 1, 0, 3.
    int32_t value = 0;
    if (c == '*') {
      value = fromAbove();
      ++i;
    } else if (c != ',' && !ReadNumber(text, &i, &value)) {
      // A character that starts no value is passed over (a double-byte
      // character whole), so the scan always moves on.
      i += platform::IsCp932LeadByte(static_cast<uint8_t>(c)) ? 2 : 1;
      continue;
    }
    push(value);
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Takes the comma that belongs to the value just stored; left in place, it would be read as an
    // extra 0.
    if (i < text.size() && text[i] == ',') ++i;
  }
  if (!tooLong) completeRow();
  if (outTooLong) *outTooLong = tooLong;
  values.resize(values.size() / kLookupColumns * kLookupColumns);
  return values;
}

uint8_t* AllocLookupTable(int32_t slot, int32_t rows) {
  // Widened before multiplying, since a large row count times 32 bytes does not fit 32 bits.
  const uint64_t size = rows > 0 ? static_cast<uint64_t>(rows) * kLookupRowBytes : 0;
  return TakeEffectSlot(slot, size);
}

uint8_t* LoadLookupTable(int32_t slot, std::string_view name, int32_t* outRows) {
  std::string path;
  uint32_t where = 0;
  ResolveResourcePath(&path, kNameBufferSize, &where, name, "Dat", kSearchAll);
  const auto data = ReadGameFile(path, true, true, true);
  bool tooLong = false;
  std::vector<int32_t> values;
  if (data) {
    values = ParseLookupTableText(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()),
                                  kMaxLookupRows, &tooLong);
  }
  if (!data || tooLong) {
    platform::DebugLogText(platform::kLogData, "Table Load Error:[" + std::string(name) + "]\n");
    return nullptr;
  }
  const size_t rows = values.size() / kLookupColumns;
  uint8_t* block = TakeEffectSlot(slot, static_cast<uint64_t>(rows) * kLookupRowBytes);
  // A null block is expected for a text without rows: the slot is now empty, the loop below does
  // nothing and the count 0 is still handed out.
  if (!block && rows > 0) return nullptr;
  for (size_t v = 0; v < values.size(); ++v) PutLe32(block + v * 4, static_cast<uint32_t>(values[v]));
  if (outRows) *outRows = static_cast<int32_t>(rows);
  return block;
}

int32_t LookupTableRows(int32_t slot) { return static_cast<int32_t>(EffectSlotData(slot).size / kLookupRowBytes); }

bool GetLookupValue(int32_t slot, int32_t row, int32_t column, int32_t* out) {
  const uint8_t* r = RowOf(slot, row);
  if (!r || column < 0 || column >= kLookupColumns) return false;
  *out = static_cast<int32_t>(GetLe32(r + column * 4));
  return true;
}

void SetLookupValue(int32_t slot, int32_t row, int32_t column, int32_t value) {
  uint8_t* r = RowOf(slot, row);
  if (r && column >= 0 && column < kLookupColumns) PutLe32(r + column * 4, static_cast<uint32_t>(value));
}

}  // namespace emaki
