// Small helpers the interpreter's own run handlers share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/path_names.h"
#include "script/operand_cursor.h"

namespace emaki {

// Buffer sizes the commands fetch their texts into.
inline constexpr size_t kLabelBufferSize = 256;
inline constexpr size_t kNameBufferSize = kPathBytes;
inline constexpr size_t kTextBufferSize = 1024;

inline int32_t FetchIntOr(OperandCursor* cursor, int32_t preset) {
  FetchInt(cursor, &preset);
  return preset;
}

inline std::string FetchText(OperandCursor* cursor, size_t bufferSize, std::string_view preset = {}) {
  std::string buffer(bufferSize, '\0');
  preset = preset.substr(0, bufferSize - 1);
  buffer.replace(0, preset.size(), preset);
  FetchString(cursor, buffer.data(), bufferSize);
  buffer.resize(buffer.find('\0'));
  return buffer;
}

inline bool HasOperand(const OperandCursor* cursor) { return cursor->next < cursor->count; }

// The running object now runs `slot`: its base name and number go into the
// object's script words.
void StoreRunningScript(int slot);
// A label of the running script, shown as missing when not found; then the
// context simply goes on with its next statement. False when not found.
bool JumpToRunningLabel(const std::string& label);

}  // namespace emaki
