// Shared set-up of the text tests: every table of the module back to its
// start, and FontCtrl called with operands the way the interpreter passes
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "display/surface/surface_table.h"
#include "render/render_table.h"
#include "script/object_table.h"
#include "script/operand_cursor.h"
#include "text/font_ctrl.h"
#include "text/font_setup.h"
#include "text/font_tables.h"
#include "text/text_colours.h"
#include "text/text_line.h"

namespace emaki::test {

inline void ResetTextModule() {
  FontCreateHook() = nullptr;
  FaceEnumerateHook() = nullptr;
  ResetFontTables();
  ResetTextColours();
  ResetTextLineState();
  ResetSurfaceTable();
  ResetObjectTable();
  ResetRenderState();
}

using Operand = std::variant<int32_t, const char*>;

// Runs FontCtrl(result register 0, operands...).
inline void RunFontCtrl(const std::vector<Operand>& operands) {
  ValueStack stack;
  stack.Push(Instruction{0, 0, kTagInt, 0, nullptr});
  for (const Operand& op : operands) {
    if (const auto* n = std::get_if<int32_t>(&op)) {
      stack.Push(Instruction{0, 0, kTagInt, *n, nullptr});
    } else {
      stack.Push(Instruction{kInstrPoolText, 0, kTagString, 0, std::get<const char*>(op)});
    }
  }
  Instruction command{};
  command.index = 267;
  OperandCursor cursor = TakeOperands(stack, command, stack.depth);
  FontCtrl(&cursor);
}

// A face as the enumeration would report it.
inline FontFace Face(std::string name, std::vector<std::string> families = {}) {
  FontFace f;
  f.faceName = std::move(name);
  f.familyNames = std::move(families);
  return f;
}

}  // namespace emaki::test
