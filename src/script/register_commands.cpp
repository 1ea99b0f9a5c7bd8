#include "script/register_commands.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/file_access.h"
#include "files/resource_resolver.h"
#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/word_operations.h"

namespace emaki {
namespace {

inline constexpr size_t kPrintfLimit = 1023;
// No text store holds more than the whole file.
inline constexpr int32_t kMaxFormatWidth = kRegisterCount * 4;

void RegSet(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  for (int32_t r = n; HasOperand(cursor); ++r) {
    int32_t value = GetRegister(r);
    FetchInt(cursor, &value);
    SetRegister(r, value);
  }
}

void RegSetStr(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  const int32_t m = FetchIntOr(cursor, 0);
  StoreRegisterText(n, m, FetchText(cursor, kTextBufferSize));
}

std::string WidenToDoubleByte(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const uint32_t c = static_cast<uint8_t>(ch);
    uint32_t wide = 0x8140;  // space
    if (c == '-')
      wide = 0x817C;
    else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
      wide = ((c + 0x821F) >> 8 << 8) | ((c + 0x1F) & 0xFF);
    else if (c >= 'a' && c <= 'z')
      wide = ((c + 0x8220) >> 8 << 8) | ((c + 0x20) & 0xFF);
    out += static_cast<char>(wide >> 8);
    out += static_cast<char>(wide & 0xFF);
  }
  return out;
}

void RegSetNum(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  const int32_t m = FetchIntOr(cursor, 0);
  const int32_t mode = FetchIntOr(cursor, 0);
  const int32_t width = FetchIntOr(cursor, 0);
  const int32_t radix = FetchIntOr(cursor, 10);
  const int32_t isSigned = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  if (radix < 2 || radix > 36) return;
  StoreRegisterText(n, m, FormatRegisterNumber(mode, width, radix, isSigned, value));
}

void RegLoad(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  const int32_t m = FetchIntOr(cursor, 0);
  const std::string file = FetchText(cursor, kNameBufferSize);
  std::string path;
  uint32_t where = 0;
  ResolveResourcePath(&path, kNameBufferSize, &where, file, "Dat", kSearchAll);
  const auto data = ReadGameFile(path, true, true, true);
  if (!data) {
    platform::DebugLogText(platform::kLogData, "Data Load Error:[" + path + "]\n");
    return;
  }
  const size_t limit = m <= 0 ? data->size() : static_cast<size_t>(m) * 4;
  StoreRegisterBytes(n, std::span<const uint8_t>(data->data(), data->size()), limit);
}

// One conversion of the format, parsed as wsprintfA reads it.
struct Conversion {
  std::string flags;       // '-', '#' and '0' as written
  int64_t width = -1;      // -1: none; saturates far past the result
  int64_t precision = -1;  // -1: none
  char type = 0;
  std::string rest;  // text after the type character
};

// Digits read into a number that stops growing past any useful size.
int64_t ReadCount(const std::string& chunk, size_t* i) {
  int64_t n = 0;
  while (*i < chunk.size() && std::isdigit(static_cast<uint8_t>(chunk[*i]))) {
    n = std::min<int64_t>(n * 10 + (chunk[*i] - '0'), int64_t{1} << 40);
    ++*i;
  }
  return n;
}

bool ParseConversion(const std::string& chunk, Conversion* out) {
  size_t i = 1;
  for (char flag : {'-', '#', '0'}) {
    if (i < chunk.size() && chunk[i] == flag) out->flags += chunk[i++];
  }
  if (i < chunk.size() && std::isdigit(static_cast<uint8_t>(chunk[i]))) out->width = ReadCount(chunk, &i);
  if (i < chunk.size() && chunk[i] == '.') {
    ++i;
    out->precision = ReadCount(chunk, &i);
  }
  if (i >= chunk.size()) return false;
  out->type = chunk[i];
  out->rest = chunk.substr(i + 1);
  return true;
}

// The text a value gives for %s: the pool text itself, or the text of the
// register its number names; nullptr for any other tag.
const char* TextOfValue(const Instruction& v) {
  if (v.index == kTagString) return v.text ? v.text : "";
  int32_t n = 0;
  if (!ValueNumber(v, &n)) return nullptr;
  const char* text = RegisterText(n);
  return text ? text : "";
}

// More than the result keeps, and more than any value's own characters.
constexpr int64_t kFormatReach = 2048;

std::string ConversionFormat(const Conversion& c, int64_t width, int64_t precision, bool withRest) {
  std::string f = "%" + c.flags;
  if (width >= 0) f += std::to_string(width);
  if (precision >= 0) {
    f += '.';
    f += std::to_string(precision);
  }
  f += c.type == 'i' ? 'd' : c.type;
  if (withRest) f += c.rest;
  return f;
}

template <typename Value>
int Print(std::vector<char>& buffer, const std::string& format, Value value) {
  return std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
}

// The conversion with its width and precision cut to what can show in the
// result: a number's precision to kFormatReach digits (the digits beyond
// are leading zeros), the padding to kFormatReach characters. The first
// 1024 bytes come out as the whole width would give them, without writing
// a billion spaces first.
template <typename Value>
std::string CutConversionFormat(const Conversion& c, Value value, std::vector<char>& buffer) {
  const bool number = c.type != 's' && c.type != 'c';
  const int64_t dropped = number && c.precision > kFormatReach ? c.precision - kFormatReach : 0;
  const int64_t precision = c.precision - dropped;
  const int shown = Print(buffer, ConversionFormat(c, -1, precision, false), value);
  if (shown < 0) return ConversionFormat(c, -1, precision, true);
  const int64_t length = shown + dropped;  // what the value takes at full precision
  const int64_t padding = c.width > length ? std::min(c.width - length, kFormatReach) : 0;
  return ConversionFormat(c, padding > 0 ? shown + padding : -1, precision, true);
}

// A conversion chunk formatted with one value, or nothing when the chunk is dropped.
bool FormatChunk(const Conversion& c, OperandCursor* cursor, std::string* out) {
  const bool isInteger = std::strchr("diuxXc", c.type) != nullptr;
  if (!isInteger && c.type != 's') return false;
  Instruction v = IntValue(0);
  FetchValue(cursor, &v);
  // One byte more than the result keeps: the cut to the limit must see
  // whether a lead byte at its end has its trail byte.
  std::vector<char> buffer(kPrintfLimit + 2);
  int written = 0;
  if (isInteger) {
    int32_t n = 0;
    if (!ValueNumber(v, &n)) return false;
    if (c.type == 'c') n &= 0xFF;
    written = Print(buffer, CutConversionFormat(c, n, buffer), n);
  } else {
    const char* text = TextOfValue(v);
    if (!text) return false;
    written = Print(buffer, CutConversionFormat(c, text, buffer), text);
  }
  if (written > 0) out->append(buffer.data(), std::min<size_t>(written, kPrintfLimit + 1));
  return true;
}

std::string FormatRegisterText(const std::string& format, OperandCursor* cursor) {
  std::string out;
  size_t pos = format.find('%');
  out += format.substr(0, pos);
  while (pos != std::string::npos && out.size() < kPrintfLimit) {
    // "%%" and the text after it are one chunk written as '%' and that text.
    const bool percent = pos + 1 < format.size() && format[pos + 1] == '%';
    const size_t next = format.find('%', percent ? pos + 2 : pos + 1);
    const std::string chunk = format.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    Conversion c;
    if (percent)
      out += chunk.substr(1);
    else if (ParseConversion(chunk, &c))
      FormatChunk(c, cursor, &out);
    pos = next;
  }
  out.resize(platform::Cp932CutLength(out, kPrintfLimit));
  return out;
}

void RegPrintf(OperandCursor* cursor) {
  const int32_t n = FetchIntOr(cursor, -1);
  const int32_t m = FetchIntOr(cursor, 0);
  const std::string format = FetchText(cursor, kTextBufferSize);
  StoreRegisterText(n, m, FormatRegisterText(format, cursor));
}

// One register at a time from the lowest, so an overlapping copy upwards
// repeats what it has already copied.
// The steps whose destination and source both exist, found first: a far-out
// range costs no more than the registers it reaches.
void RegCopy(OperandCursor* cursor) {
  const int64_t destination = FetchIntOr(cursor, -1);
  const int64_t source = FetchIntOr(cursor, -1);
  const int64_t count = FetchIntOr(cursor, 0);
  const int64_t first = std::max({int64_t{0}, -destination, -source});
  const int64_t end = std::min({count, kRegisterCount - destination, kRegisterCount - source});
  for (int64_t i = first; i < end; ++i)
    SetRegister(static_cast<int32_t>(destination + i), GetRegister(static_cast<int32_t>(source + i)));
}

void RegFill(OperandCursor* cursor) {
  const int32_t start = FetchIntOr(cursor, -1);
  const int32_t count = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  for (int64_t r = std::max<int64_t>(start, 0); r < int64_t{start} + count && r < kRegisterCount; ++r)
    SetRegister(static_cast<int32_t>(r), value);
}

void RegStrLen(OperandCursor* cursor) {
  const int32_t destination = FetchIntOr(cursor, -1);
  const int32_t source = FetchIntOr(cursor, -1);
  if (!IsRegisterNumber(destination) || !IsRegisterNumber(source)) return;
  SetRegister(destination, static_cast<int32_t>(std::strlen(RegisterText(source))));
}

// The part of `text` a RegStrCut mode selects, in whole characters that fit `capacity`.
std::string CutText(std::string_view text, int32_t mode, int64_t start, int64_t length, size_t capacity) {
  std::string out;
  const int64_t end = start + length;
  int64_t index = 0;  // character index, or line number for mode 512
  for (size_t pos = 0; pos < text.size();) {
    const size_t width = platform::IsCp932LeadByte(static_cast<uint8_t>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
    bool take = false;
    switch (mode) {
      case 0: take = static_cast<int64_t>(pos) >= start && static_cast<int64_t>(pos) < end; break;
      case 1:
      case 2: take = static_cast<int64_t>(pos) >= start && static_cast<int64_t>(pos + width) <= end; break;
      case 256: take = index >= start && index < end; break;
      case 512: take = text[pos] != '\n' && index >= start && index < end; break;
      default: return {};
    }
    const size_t copied = mode == 0 ? 1 : width;
    if (take && out.size() + copied <= capacity) out.append(text.substr(pos, copied));
    if (mode == 512) {
      if (text[pos] == '\n') ++index;
    } else {
      ++index;
    }
    pos += copied;
  }
  return out;
}

void RegStrCut(OperandCursor* cursor) {
  const int32_t destination = FetchIntOr(cursor, -1);
  const int32_t m = FetchIntOr(cursor, 0);
  const int32_t source = FetchIntOr(cursor, -1);
  const int32_t mode = FetchIntOr(cursor, 0);
  const int32_t start = FetchIntOr(cursor, 0);
  const int32_t length = FetchIntOr(cursor, 0);
  if (!IsRegisterNumber(destination) || !IsRegisterNumber(source) || m <= 0) return;
  const size_t capacity = static_cast<size_t>(std::min(m, kRegisterCount - destination)) * 4 - 1;
  const std::string cut = CutText(RegisterText(source), mode, start, length, capacity);
  StoreRegisterText(destination, m, cut);
}

// --- RegCalc ---

enum CalcKind { kCalcRegister = 0, kCalcWorkWord = 1, kCalcLocal = 2, kCalcImmediate = 3 };

// Where a RegCalc operand lives; nullptr for an immediate or a place that
// does not exist (a work word outside the record, a register or local number
// outside its table).
int32_t* CalcPlace(int kind, int32_t n, bool* valid) {
  *valid = true;
  if (kind == kCalcImmediate) return nullptr;
  *valid = false;
  switch (kind) {
    case kCalcRegister:
      if (!IsRegisterNumber(n)) return nullptr;
      *valid = true;
      return &Registers()[n];
    case kCalcWorkWord: {
      ObjectRecord* r = ScriptRun().object;
      const int64_t word = int64_t{kWorkWords} + n;
      if (!r || word < 0 || word >= kObjectWordCount) return nullptr;
      *valid = true;
      return &(*r)[static_cast<int>(word)];
    }
    case kCalcLocal: {
      int32_t* locals = LocalVariables(ScriptRun().objectIndex);
      if (!locals || n < 0 || n >= kLocalVariableCount) return nullptr;
      *valid = true;
      return &locals[n];
    }
    default: return nullptr;
  }
}

int32_t TruncFloat(float f) { return TruncateFloatBits(std::bit_cast<int32_t>(f)); }

int32_t TruncDouble(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

template <typename T>
T SignOf(T v) {
  return v > 0 ? T(1) : (v < 0 ? T(-1) : T(0));
}

// Integer operations; false leaves the target as it was (unknown operations,
// and division or remainder by 0).
bool IntegerCalc(int op, int32_t t, int32_t s, int32_t* out) {
  if (op == 128) {
    *out = SignOf(s);
    return true;
  }
  if ((op == 19 || op == 20 || op == 35) && s == 0) return false;
  *out = t;
  return ApplyWordOperation(op, out, s);
}

bool IsFloatArithmetic(int op) { return op >= 16 && op <= 19; }

double FloatArithmetic(int op, double t, double s) {
  switch (op) {
    case 16: return t + s;
    case 17: return t - s;
    case 18: return t * s;
    default: return t / s;
  }
}

// The result as the target's bits, or false to leave the target unchanged.
bool Calculate(int op, int32_t tv, bool tFloat, int32_t sv, bool sFloat, int32_t* out) {
  if (!tFloat) {
    if (!sFloat) return IntegerCalc(op, tv, sv, out);
    const float sf = std::bit_cast<float>(sv);
    if (op == 128) {
      *out = SignOf(sf) > 0 ? 1 : (SignOf(sf) < 0 ? -1 : 0);
      return true;
    }
    if (IsFloatArithmetic(op)) {
      *out = TruncDouble(FloatArithmetic(op, static_cast<double>(tv), sf));
      return true;
    }
    return IntegerCalc(op, tv, TruncFloat(sf), out);
  }
  const float tf = std::bit_cast<float>(tv);
  const float sf = sFloat ? std::bit_cast<float>(sv) : static_cast<float>(sv);
  float result = 0.0f;
  if (op == 0) {
    result = sf;
  } else if (op == 128) {
    result = SignOf(sf);
  } else if (IsFloatArithmetic(op)) {
    result = static_cast<float>(FloatArithmetic(op, tf, sf));
  } else {
    int32_t r = 0;
    if (!IntegerCalc(op, TruncFloat(tf), TruncFloat(sf), &r)) return false;
    result = static_cast<float>(r);
  }
  *out = std::bit_cast<int32_t>(result);
  return true;
}

void RegCalc(OperandCursor* cursor) {
  const int32_t target = FetchIntOr(cursor, 0);
  const int32_t source = FetchIntOr(cursor, 0);
  const uint32_t flags = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  const int op = static_cast<int>(flags & 0xFF);
  const int sourceKind = static_cast<int>((flags >> 16) & 0xF);
  const bool sourceFloat = flags & 0x100000;
  const int targetKind = static_cast<int>((flags >> 24) & 0xF);
  const bool targetFloat = flags & 0x10000000;

  bool valid = false;
  const int32_t* sourcePlace = CalcPlace(sourceKind, source, &valid);
  if (!valid) return;
  // An immediate source is the operand itself, made a float for a float source.
  int32_t sv = source;
  if (sourcePlace)
    sv = *sourcePlace;
  else if (sourceFloat)
    sv = std::bit_cast<int32_t>(static_cast<float>(source));
  int32_t* targetPlace = CalcPlace(targetKind, target, &valid);
  if (!valid) return;
  int32_t tv = target;
  if (targetPlace)
    tv = *targetPlace;
  else if (targetFloat)
    tv = std::bit_cast<int32_t>(static_cast<float>(target));
  int32_t result = tv;
  if (!Calculate(op, tv, targetFloat, sv, sourceFloat, &result)) result = tv;
  if (targetPlace) *targetPlace = result;
}

}  // namespace

std::string FormatRegisterNumber(int32_t mode, int32_t width, int32_t radix, int32_t isSigned, int32_t value) {
  if (radix < 2 || radix > 36) return {};
  const bool asSigned = width >= 0 && isSigned != 0 && radix == 10;
  const bool negative = asSigned && value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  std::string digits;
  do {
    const uint32_t d = magnitude % static_cast<uint32_t>(radix);
    digits.insert(digits.begin(), static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10));
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude != 0);
  if (negative) digits.insert(digits.begin(), '-');
  // Digits longer than the width stay whole.
  const int64_t fill = std::min<int64_t>(std::abs(int64_t{width}), kMaxFormatWidth);
  if (static_cast<int64_t>(digits.size()) < fill) digits.insert(0, fill - digits.size(), width > 0 ? ' ' : '0');
  return mode == 1 ? WidenToDoubleByte(digits) : digits;
}

void BindRegisterHandlers() {
  BindRunHandler(314, RegSet);
  BindRunHandler(315, RegSetStr);
  BindRunHandler(316, RegSetNum);
  BindRunHandler(317, RegLoad);
  BindRunHandler(318, RegPrintf);
  BindRunHandler(319, RegCopy);
  BindRunHandler(320, RegFill);
  BindRunHandler(321, RegStrLen);
  BindRunHandler(322, RegStrCut);
  BindRunHandler(323, RegCalc);
}

}  // namespace emaki
