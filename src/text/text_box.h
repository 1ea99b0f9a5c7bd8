// Text boxes: printf-style text laid out in a box and put onto any surface
// (text-input fields, SPrintf). Arguments come typed from the caller; a
// format is never given text a player typed or a file held as a format.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/hook_table.h"
#include "script/instruction.h"

namespace emaki {

// The 17 integers of every text-box call, in their order.
struct TextBoxLayout {
  int32_t destSurface = 0;
  int32_t leftMargin = 0;
  int32_t topMargin = 0;
  int32_t destX = 0;
  int32_t destY = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t drawMode = 0;  // nonzero: drawn as an object (keyed); 0: copied
  int32_t font = 0;      // negative: relative to ConfiguredFontIndex
  int32_t pitch = -1;    // negative: the font index's default
  int32_t lineHeight = -1;
  int32_t smooth = 0;  // nonzero: laid out at double size and halved
  int32_t textColour = 0;
  int32_t outlineFirst = -1;
  int32_t outlineLast = -1;
  int32_t outlineColour = 0;
  int32_t background = -1;  // -1: none
};
static_assert(sizeof(TextBoxLayout) == 17 * 4);

// One argument of a conversion. A conversion whose argument is missing or of
// the other kind prints nothing.
struct FormatArg {
  enum class Kind { kInt, kText };
  Kind kind = Kind::kInt;
  int32_t number = 0;
  std::string_view text;

  static FormatArg Int(int32_t v) { return {Kind::kInt, v, {}}; }
  static FormatArg Text(std::string_view t) { return {Kind::kText, 0, t}; }
};
struct WideFormatArg {
  enum class Kind { kInt, kText };
  Kind kind = Kind::kInt;
  int32_t number = 0;
  std::u16string_view text;

  static WideFormatArg Int(int32_t v) { return {Kind::kInt, v, {}}; }
  static WideFormatArg Text(std::u16string_view t) { return {Kind::kText, 0, t}; }
};

// The formatting alone: pieces "%[-][#][0][width][.precision]c" with c one of
// d i u x X c s, "%%" one '%'; a piece with any other letter is dropped and
// takes no argument. Pieces are cut to 4095 bytes and the result to 4083,
// never inside a double-byte character.
std::string FormatTextBox(std::string_view format, std::span<const FormatArg> args);
std::u16string FormatTextBoxW(std::u16string_view format, std::span<const WideFormatArg> args);
// Script values: an int, float or register/local number for d i u x X c; for
// s a pooled text or a number naming the text stored from that register.
std::string FormatTextBoxArgs(std::string_view format, std::span<const Instruction> values);

void PrintTextBox(const TextBoxLayout& box, std::string_view format, std::span<const FormatArg> args);
void PrintTextBoxW(const TextBoxLayout& box, std::u16string_view format, std::span<const WideFormatArg> args);
void PrintTextBoxArgs(const TextBoxLayout& box, std::string_view format, std::span<const Instruction> values);

// What a text box needs of the layers above: the message window's text
// object (its entry is borrowed and given back; 0 outside a message block),
// the sum of the two message offset pairs, and the composition's drawing of
// one object onto a surface. Null members use the built-in stand-ins: object
// 0, no offset, and a direct renderer call in place of the composition
// (keyed copy, or the half-size effect's renderer entry).
struct TextBoxHooks {
  int (*currentWindowObject)() = nullptr;
  void (*messageOffsetSum)(int32_t* x, int32_t* y) = nullptr;
  void (*drawObject)(int destSurface, int objectIndex) = nullptr;
};
template <>
TextBoxHooks& HookStorage<TextBoxHooks>();
const TextBoxHooks& TextBoxHooksTable();

}  // namespace emaki
