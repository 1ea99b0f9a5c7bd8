// Text-input fields: four text buffers the player types into through the
// input method, each drawn into the source surface of a scene object with
// the composition shown in place at the caret. Scripts drive them with
// IMMCtrl: layout and styles, start, one edit step per tick until the
// player confirms, then the text copied out into registers.
//
// What a field holds is the player's data: nothing here hands it to a file
// or path operation, and the text is escaped before the text-box printer
// sees it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/input_text.h"

namespace emaki {

struct OperandCursor;

inline constexpr int kTextInputFieldCount = 4;
inline constexpr int kFieldTextBytes = 4096;  // with the terminator
inline constexpr int kFieldLayoutWords = 13;
inline constexpr int kPartStyleCount = 8;
inline constexpr int kPartStyleWords = 5;
inline constexpr int kCommittedTextStyle = 7;
// Composition parts 0 to 4 are the input method's classes 0 to 4 (converted
// text before the target clause, the target not converted, the target
// converted, unconverted input, converted text after the target), drawn with
// part styles 0 to 4 in this order, which is the order of the text.
inline constexpr int kCompositionPartCount = 5;
// The surface is cleared to the text-box printer's key colour before drawing.
inline constexpr uint32_t kFieldPaper = 0xFF00FF00;

// Layout words (IMMCtrl 128). Words 3 to 5 are passed to the text-box
// printer as its font index, draw mode and smooth switch; 8 to 12 are kept
// and not read.
enum FieldLayoutWord : int {
  kFieldObject = 0,  // whose source surface receives the drawing
  kFieldByteLimit = 1,
  kFieldColumnsPerLine = 2,  // full-width characters take 2 columns
  kFieldFont = 3,
  kFieldDrawMode = 4,
  kFieldSmooth = 5,
  kFieldCharWidth = 6,  // pixels of a full-width character
  kFieldLineHeight = 7,
};

// Part style words (IMMCtrl 129): the text-box printer's colour values.
enum PartStyleWord : int {
  kStyleTextColour = 0,
  kStyleOutlineFirst = 1,
  kStyleOutlineLast = 2,
  kStyleOutlineColour = 3,
  kStyleBackground = 4,  // -1 none
};

struct FieldCaret {
  int32_t byte = 0;
  int32_t line = 0;
  int32_t column = 0;
  int32_t x = 0;  // column * character width / 2
  int32_t y = 0;  // line * line height
};

struct TextInputField {
  std::array<uint8_t, kFieldTextBytes> text{};  // Shift-JIS or UTF-16 (little-endian units)
  std::array<int32_t, kFieldLayoutWords> layout{};
  bool layoutSet = false;  // 128 gave it a layout; 255 takes it away
  std::array<std::array<int32_t, kPartStyleWords>, kPartStyleCount> styles{};
  FieldCaret caret;
};

struct TextInputState {
  std::array<TextInputField, kTextInputFieldCount> fields;
  int activeField = 0;
  bool swallowKeys = false;    // the next edit step clears its tick's keys
  bool redrawRequest = false;  // the fields are drawn again at the next edit step
  // The composition parts as last drawn, in the field's encoding, so a
  // change of text that keeps the caret in place is drawn too.
  std::array<std::vector<uint8_t>, kCompositionPartCount> drawnComposition;
};

// UTF-16 when the input method's UnicodeText switch is on.
FieldEncoding FieldTextEncoding();
// A field's text as a view in the current encoding.
InputTextView FieldText(int field);
// Replaces a field's text (the current encoding's bytes, no terminator),
// cut to what the buffer holds without splitting a character; the caret
// goes to the end. False for a field number outside 0 to 3.
bool SetFieldText(int field, std::span<const uint8_t> bytes);
// Inserts at the active field's caret, character by character while the
// text stays within its byte limit; the old text after the caret follows
// while it still fits. The caret goes after the inserted text.
void InsertAtCaret(std::span<const uint8_t> bytes);

// The edit step of IMMCtrl 146: commit, composition, keys, caret, redraw;
// the caret's pixel position into the registers (when 0 or more). Returns
// 1, 16 or 0x10000000 when a confirm button of `mode` ended the input.
int32_t RunFieldEditStep(int32_t mode, int32_t caretXRegister, int32_t caretYRegister);

void IMMCtrl(OperandCursor* cursor);
void BindTextInputCommands();

const TextInputState& GetTextInputState();
void ResetTextInputFields();

}  // namespace emaki
