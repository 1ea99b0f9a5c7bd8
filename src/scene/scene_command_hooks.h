// What the scene commands need from the text code, which is not linked in
// yet: the smoothing word CAdjMsg reads and the text-box printer SPrintf
// calls. Empty hooks read as smoothing on and print nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "script/instruction.h"

namespace emaki {

inline constexpr int kTextBoxLayoutCount = 16;

struct SceneCommandHooks {
  // TextSmoothingOff: nonzero while message text is drawn at single size.
  int (*textSmoothingOff)() = nullptr;
  // PrintTextBoxArgs: the format with tagged script values into a surface.
  int (*printTextBoxArgs)(int surface, const std::array<int32_t, kTextBoxLayoutCount>& layout, std::string_view format,
                          std::span<const Instruction> values) = nullptr;
};

SceneCommandHooks& SceneCommandHooksTable();

}  // namespace emaki
