// The compiler from source text (.qbs, Shift-JIS) to the compiled form: a
// line-by-line tokenizer whose states are the context-mask bits of the
// command table, and an operator-precedence machine that folds constant
// expressions with the operators' own run handlers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiled_script.h"

namespace emaki {

// Tokenizer states, the context-mask bits of the command table.
inline constexpr uint32_t kStateStatement = 0x1;
inline constexpr uint32_t kStateAfterOperand = 0x100;
inline constexpr uint32_t kStateOperand = 0x1000;
inline constexpr uint32_t kStateTextStart = 0x10000;
inline constexpr uint32_t kStateText = 0x100000;
inline constexpr uint32_t kStateListAfterOperand = 0x1000000;
inline constexpr uint32_t kStateListOperand = 0x10000000;

inline constexpr size_t kMaxLineLength = 8191;
inline constexpr int kCompilerStackSize = 256;
// Keeps every pool, label and code offset far inside 32 bits.
inline constexpr size_t kMaxSourceLength = 16u << 20;

struct CompileMessage {
  int line = 0;      // 1-based line of the source
  std::string text;  // as the debug log gets it ("Script Compile Error:...")
};

// At most this many errors and as many warnings are kept; the rest are
// counted, so a file of errors is reported in time and space bounded by it.
inline constexpr size_t kMaxKeptMessages = 100;

struct CompileResult {
  CompiledScript script;  // pointers unset: the form EncodeCompiledScript writes
  std::vector<CompileMessage> errors;
  // Code that compiles but is likely not what was meant: "warning: ..."
  // texts, one for each place, in line order.
  std::vector<CompileMessage> warnings;
  // Those past kMaxKeptMessages, and the line of the first of them.
  int unkeptErrors = 0;
  int firstUnkeptErrorLine = 0;
  int unkeptWarnings = 0;
  int firstUnkeptWarningLine = 0;
  bool ok() const { return errors.empty(); }
};

// A source that is not Shift-JIS text is refused whole, before any line is
// compiled, with one error: kUtf16Text on line 1 for UTF-16 (its byte-order
// mark, or zero bytes in every other place), kZeroByteText on the line of
// a zero byte, kNotShiftJisText for UTF-8 (it starts with the byte-order
// mark, or it is valid UTF-8 throughout with at least one multi-byte
// character) on the line of that mark or character.
CompileResult CompileScript(std::string_view source);
inline constexpr char kNotShiftJisText[] = "scripts are Shift-JIS (CP932); this file looks like UTF-8\n";
inline constexpr char kUtf16Text[] =
    "scripts are Shift-JIS (CP932); this file looks like UTF-16: save it as Shift-JIS\n";
inline constexpr char kZeroByteText[] =
    "scripts are Shift-JIS (CP932) text; this file holds a zero byte here, which no text has\n";

// 0, or the 1-based line where `source` shows itself to be UTF-8 (above).
int Utf8EvidenceLine(std::string_view source);

// The error that refuses `source` as not Shift-JIS text (above), or none:
// false.
bool RefusedAsNotText(std::string_view source, CompileMessage* error);

// "FILE:LINE: TEXT" on one line, the text made UTF-8: what qbsc and the
// engine print for a compile error.
std::string CompileMessageLine(std::string_view fileUtf8, const CompileMessage& message);

// The warnings and errors of one compile as such lines, in line order,
// with a line for each kind that has more than were kept.
std::vector<std::string> CompileReport(std::string_view fileUtf8, const CompileResult& result);

// Longest match among the rows recognised in `state`: the row, or -1; the
// name's length in *nameLength.
int LookupCommand(std::string_view line, size_t pos, uint32_t state, size_t* nameLength);

}  // namespace emaki
