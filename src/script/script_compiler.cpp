#include "script/script_compiler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/operand_cursor.h"
#include "script/operators.h"

namespace emaki {
namespace {

bool IsAlpha(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsNameChar(uint8_t c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsSymbol(uint8_t c) { return c > 0x20 && c < 0x7F && !IsNameChar(c); }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
uint8_t Lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }

// Bytes of the well-formed UTF-8 sequence at `i`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return k < text.size() ? static_cast<uint8_t>(text[k]) : uint8_t{0}; };
  const uint8_t b = at(i);
  if (b < 0x80) return 1;
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

size_t TokenLength(std::string_view line, size_t pos) {
  size_t i = pos;
  const auto at = [&](size_t k) { return k < line.size() ? static_cast<uint8_t>(line[k]) : uint8_t{0}; };
  const uint8_t first = at(i);
  if (IsAlpha(first) || first == '_') {
    while (IsNameChar(at(i))) ++i;
  } else if (first == '%' || first == '\\') {
    ++i;
    while (IsSymbol(at(i))) ++i;
    while (IsNameChar(at(i))) ++i;
  } else {
    while (i < line.size() && IsSymbol(at(i))) ++i;
  }
  if (at(i) == '(') ++i;
  return i - pos;
}

bool MatchesNoCase(std::string_view token, const char* name, size_t nameLength) {
  for (size_t k = 0; k < nameLength; ++k)
    if (Lower(static_cast<uint8_t>(token[k])) != Lower(static_cast<uint8_t>(name[k]))) return false;
  return true;
}

constexpr int kRowOpenMessage = 1;
constexpr int kRowCloseMessage = 2;
constexpr int kRowStatementEnd = 3;
constexpr int kRowCloseParen = 6;
constexpr int kRowComma = 9;
constexpr int kRowMsgOut = 0;
constexpr int kFirstSequenceRow = 52;
constexpr int kLastSequenceRow = 100;
constexpr int kRowRuby = 55;
constexpr int kRowName = 60;
constexpr int kRowNameRuby = 61;
constexpr int kRowTextOfRegisters = 85;
constexpr int kRowHalfSpace = 88;
constexpr int kRowNewLine = 89;
constexpr int kRowEraseHold = 91;
constexpr int kRowErase = 92;
constexpr int kRowEraseAll = 93;
constexpr int kRowPenInLayout = 97;
constexpr int kRowPen = 98;
constexpr int kRowJump = 107;
constexpr int kRowCall = 110;
constexpr int kRowCallSub = 116;
constexpr int kRowIf = 123;
constexpr int kRowOn = 124;
constexpr int kRowLoop = 133;
constexpr int kRowThread = 164;  // CAnime

// The operands from which on a command names labels of the running script.
int FirstLabelOperand(int row) {
  switch (row) {
    case kRowJump:
    case kRowCall:
    case kRowCallSub: return 0;
    case kRowIf:
    case kRowOn:
    case kRowLoop:
    case kRowThread: return 1;
    default: return -1;
  }
}
// An instruction's operand count is one byte.
constexpr int kMaxOperandCount = 255;

const CommandSettings& Settings(int row) { return CommandRow(row).s; }

class Compiler {
 public:
  explicit Compiler(std::string_view source) : src_(source) {}

  CompileResult Run() {
    if (src_.size() > kMaxSourceLength) {
      Error("Script Compile Error:Script too large.\n");
      return Finish();
    }
    while (NextLine()) {
      if (!stopped_) CompileLine();
      if (failed_) RecoverFromError();
      if (stopped_) break;
    }
    if (InList())
      ErrorAt(sequenceLineNumber_, UnclosedSequenceText());
    else if (!stopped_ && InMessage() && !blockEndTaken_)
      KeepWarning(CompileMessage{blockLineNumber_, UnclosedBlockText()});
    // Said at the end for lines before it: put in line order.
    WarnOpenBlocks();
    WarnMissingLabels();
    std::stable_sort(result_.warnings.begin(), result_.warnings.end(),
                     [](const CompileMessage& a, const CompileMessage& b) { return a.line < b.line; });
    return Finish();
  }

 private:
  struct PendingOperator {
    int row;
    int valueCount;  // values on the stack when it was pushed
    int32_t sourcePos;
  };

  // ---- lines ----

  // Skips blanks and comments before a line, then takes it; false at the end.
  bool NextLine() {
    while (cursor_ < src_.size()) {
      const char c = src_[cursor_];
      if (c == ' ' || c == '\t' || IsLineEnd(c)) {
        ++cursor_;
      } else if (c == '/' && cursor_ + 1 < src_.size() && src_[cursor_ + 1] == '/') {
        while (cursor_ < src_.size() && !IsLineEnd(src_[cursor_])) ++cursor_;
      } else {
        break;
      }
    }
    if (cursor_ >= src_.size()) return false;
    lineNumber_ += static_cast<int>(std::count(src_.begin() + lineStart_, src_.begin() + cursor_, '\n'));
    lineStart_ = cursor_;
    size_t end = cursor_;
    while (end < src_.size() && !IsLineEnd(src_[end])) {
      const bool pair = platform::IsCp932LeadByte(static_cast<uint8_t>(src_[end])) && end + 1 < src_.size() &&
                        !IsLineEnd(src_[end + 1]);
      end += pair ? 2 : 1;
    }
    line_ = src_.substr(cursor_, end - cursor_);
    cursor_ = end;
    if (line_.size() > kMaxLineLength) {
      line_ = line_.substr(0, kMaxLineLength);
      Error("Line Buffer Overflow.\n");
      stopped_ = true;
    }
    return true;
  }

  bool IsDirective(std::string_view word) const {
    if (line_.size() < word.size() + 2 || line_[0] != '#') return false;
    if (!MatchesNoCase(line_.substr(1), word.data(), word.size())) return false;
    return line_[word.size() + 1] == ' ';
  }

  void CompileLine() {
    if (IsDirective("include")) {
      Error(LineError("Script Compile Error:Invalid include exist.\n"));
      return;
    }
    if (IsDirective("incdef") || IsDirective("define")) return;
    WarnUtf8Line();
    WarnSwallowedLine();
    listClosedAt_ = std::string_view::npos;
    pos_ = 0;
    while (!failed_ && pos_ < line_.size()) Step();
    // A sequence left open on an earlier line took this one as its
    // operands: that was said at its line, and this line is read afresh.
    if (failed_ && restartLine_) {
      restartLine_ = false;
      RecoverFromError();
      pos_ = 0;
      while (!failed_ && pos_ < line_.size()) Step();
    }
    if (!failed_) EndOfLine();
  }

  // A line pasted from a UTF-8 text into a Shift-JIS script: as Shift-JIS
  // its bytes are mostly half-width kana, second-level kanji and codes
  // no text uses, where Japanese text is mostly kana and common kanji.
  void WarnUtf8Line() {
    std::string_view text = line_.substr(0, line_.find("//"));
    int multiByte = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) return;
      if (length > 1) ++multiByte;
      i += length;
    }
    if (multiByte < 2) return;
    int likely = 0;
    int unlikely = 0;
    for (size_t i = 0; i < text.size();) {
      const uint8_t b = static_cast<uint8_t>(text[i]);
      if (b < 0x80) {
        ++i;
        continue;
      }
      if (platform::IsCp932LeadByte(b) && i + 1 < text.size()) {
        const uint8_t t = static_cast<uint8_t>(text[i + 1]);
        const bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
        const bool common = b <= 0x84 || (b >= 0x88 && (b < 0x98 || (b == 0x98 && t < 0x73)));
        ++(trail && common ? likely : unlikely);
        i += 2;
        continue;
      }
      ++unlikely;  // half-width kana, or a byte no character starts with
      ++i;
    }
    if (unlikely > likely)
      Warn(
          "warning: this line reads as UTF-8, not Shift-JIS (CP932), and shows as other characters: save the script "
          "as Shift-JIS\n");
  }

  // A line inside an open message block that begins as a label or a
  // message block would: its text, because a } is missing before it.
  void WarnSwallowedLine() {
    if (!InMessage() || line_.empty()) return;
    // A label line as one is written: a name alone after the colon.
    const size_t name = line_[0] == ':' && !IsDigit(At(1)) ? IdentifierLength(line_.substr(1)) : 0;
    size_t rest = 1 + name;
    while (At(rest) == ' ' || At(rest) == '\t') ++rest;
    const bool label = name > 0 && (rest >= line_.size() || AtCommentAt(rest));
    const bool block = line_[0] == '{' && IsDigit(At(1));
    if (!label && !block) return;
    std::string text = "warning: this line is text of the message block opened on line ";
    text += std::to_string(blockLineNumber_);
    text += label ? ", not a label" : ", not a block of its own";
    text += ": that block's } is missing before it\n";
    Warn(std::move(text));
  }

  void EndOfLine() {
    if (state_ == kStateAfterOperand && pendingParen_) {
      CloseWindowNumber();
      return;
    }
    if (state_ == kStateOperand || state_ == kStateAfterOperand) {
      EmitCommand(kRowStatementEnd);
      state_ = kStateStatement;
    }
  }

  void RecoverFromError() {
    failed_ = false;
    ops_.clear();
    values_.depth = 0;
    firstUnwritten_ = 0;
    state_ = kStateStatement;
    pendingParen_ = false;
    textRun_ = false;
    listClosedAt_ = std::string_view::npos;
  }

  // ---- tokens by state ----

  uint8_t At(size_t k) const { return k < line_.size() ? static_cast<uint8_t>(line_[k]) : uint8_t{0}; }
  bool AtComment() const { return AtCommentAt(pos_); }
  bool AtCommentAt(size_t k) const { return At(k) == '/' && At(k + 1) == '/'; }

  void Step() {
    switch (state_) {
      case kStateStatement: StatementStart(); break;
      case kStateOperand:
      case kStateAfterOperand: Operand(); break;
      case kStateTextStart:
      case kStateText: MessageText(); break;
      default: ListArgument(); break;
    }
  }

  // Skips spaces and tabs; true when the rest of the line is a comment or empty.
  bool SkipBlanks() {
    while (At(pos_) == ' ' || At(pos_) == '\t') ++pos_;
    if (AtComment()) pos_ = line_.size();
    return pos_ >= line_.size();
  }

  void StatementStart() {
    if (SkipBlanks()) return;
    const uint8_t c = At(pos_);
    if (c == ':') {
      DefineLabel();
      return;
    }
    if (c == '{') {
      ++pos_;
      EmitCommand(kRowOpenMessage);
      pendingParen_ = true;
      state_ = kStateOperand;
      blockLineNumber_ = lineNumber_;
      blockEndTaken_ = false;
      glued_ = false;
      return;
    }
    size_t length = 0;
    const int row = LookupCommand(line_, pos_, kStateStatement, &length);
    if (row < 0) {
      Error(LineError("Script Compile Error:Undefined command.\n"));
      return;
    }
    pos_ += length;
    ParseName(row, kStateOperand, kStateAfterOperand);
  }

  void DefineLabel() {
    ++pos_;
    std::string_view name = line_.substr(pos_);
    name = name.substr(0, IdentifierLength(name));
    ScriptLabel label;
    label.nameOffset = static_cast<int32_t>(out_.pool.size());
    label.code = static_cast<int32_t>(out_.code.size());
    out_.pool.insert(out_.pool.end(), name.begin(), name.end());
    out_.pool.push_back('\0');
    out_.labels.push_back(label);
    pos_ = line_.size();  // the rest of a label line is ignored
  }

  void Operand() {
    // The window number of '{' ends at the first blank; the text follows.
    if (pendingParen_ && state_ == kStateAfterOperand && (At(pos_) == ' ' || At(pos_) == '\t')) {
      ++pos_;
      CloseWindowNumber();
      return;
    }
    if (SkipBlanks()) return;
    const uint8_t c = At(pos_);
    if (Literal(c, kStateAfterOperand)) return;
    if (c == ':' || c == '{') {
      Error(LineError("Script Compile Error:Invalid char.\n"));
      return;
    }
    size_t length = 0;
    const int row = LookupCommand(line_, pos_, state_, &length);
    if (row < 0) {
      UndefinedName();
      return;
    }
    pos_ += length;
    ParseName(row, kStateOperand, kStateAfterOperand);
  }

  void ListArgument() {
    if (SkipBlanks()) return;
    const uint8_t c = At(pos_);
    if (Literal(c, kStateListAfterOperand)) return;
    if (c == '}') {
      ++pos_;
      CloseMessage();
      return;
    }
    if (c == ':' || c == '{' || (state_ == kStateListOperand && (c == ')' || c == ';'))) {
      Error(LineError("Script Compile Error:Invalid char.\n"));
      return;
    }
    if (c == ')' || c == ';') {
      ++pos_;
      EmitCommand(kRowCloseParen);
      // A ')' that closes an inner parenthesis keeps the list open.
      state_ = SequenceOpen() ? kStateListAfterOperand : kStateTextStart;
      if (state_ == kStateTextStart) listClosedAt_ = pos_;
      return;
    }
    size_t length = 0;
    const int row = LookupCommand(line_, pos_, state_, &length);
    if (row < 0) {
      UndefinedName();
      return;
    }
    pos_ += length;
    ParseName(row, kStateListOperand, kStateListAfterOperand);
  }

  // The line names the whole block; the name that could not be read goes
  // after it. Letters right after a sequence's name were taken as its
  // operands (`\mdash` is `\md` and "ash"), so that name is given whole.
  void UndefinedName() {
    // Text after a sequence's operands on its own line, and no ) or ; to
    // come: the list was never closed.
    if (InList() && lineStart_ == sequenceLineStart_ && pos_ != sequenceEnd_ &&
        line_.find_first_of(");", pos_) == std::string_view::npos) {
      ErrorAt(sequenceLineNumber_, UnclosedSequenceText(line_.substr(pos_)));
      return;
    }
    size_t start = pos_;
    if ((state_ == kStateListOperand || state_ == kStateListAfterOperand) && pos_ == sequenceEnd_)
      start = sequenceStart_;
    size_t end = pos_ + TokenLength(line_, pos_);
    if (end == pos_) end += platform::IsCp932LeadByte(At(pos_)) && pos_ + 1 < line_.size() ? 2 : 1;
    const std::string_view name = line_.substr(start, std::min(end, line_.size()) - start);
    std::string text = LineError("Script Compile Error:Undefined command or macro.\n");
    text += "at ";
    text.append(name);
    text += '\n';
    // `\v 110 @762`: an operand such as @762 may begin here, but only a
    // literal takes the place of the comma.
    size_t length = 0;
    if (start == pos_ && (state_ == kStateAfterOperand || state_ == kStateListAfterOperand) &&
        LookupCommand(line_, pos_, state_ == kStateAfterOperand ? kStateOperand : kStateListOperand, &length) >= 0) {
      text += "a comma must come before ";
      text.append(name);
      text += " (only a number or a text in quotes may follow an operand without one)\n";
    }
    Error(std::move(text));
  }

  bool SequenceOpen() const {
    return std::any_of(ops_.begin(), ops_.end(), [](const PendingOperator& op) {
      return op.row >= kFirstSequenceRow && op.row <= kLastSequenceRow;
    });
  }

  // A string or number literal; a literal right after an operand is a
  // further operand, as if a ',' stood between them.
  bool Literal(uint8_t c, uint32_t afterState) {
    if (c != '"' && !IsDigit(c)) return false;
    if (state_ == kStateAfterOperand || state_ == kStateListAfterOperand) EmitCommand(kRowComma);
    if (failed_) return true;
    if (c == '"') {
      ++pos_;
      Instruction v{kInstrPoolText, 0, kTagString, static_cast<int32_t>(out_.pool.size()), nullptr};
      while (pos_ < line_.size() && At(pos_) != '"') CopyCharToPool();
      if (pos_ < line_.size())
        ++pos_;
      else if (InList())
        quoteLeftOpen_ = true;
      out_.pool.push_back('\0');
      EmitValue(v);
    } else {
      EmitValue(IntValue(ReadNumber()));
    }
    state_ = afterState;
    return true;
  }

  // Decimal, 0x hexadecimal or 0 octal; beyond the signed range the value
  // is read as unsigned, beyond that it stays at 0xFFFFFFFF.
  int32_t ReadNumber() {
    uint32_t base = 10;
    if (At(pos_) == '0' && (At(pos_ + 1) == 'x' || At(pos_ + 1) == 'X') && DigitValue(At(pos_ + 2)) < 16) {
      base = 16;
      pos_ += 2;
    } else if (At(pos_) == '0') {
      base = 8;
    }
    uint64_t v = 0;
    for (uint32_t d; (d = DigitValue(At(pos_))) < base; ++pos_) v = std::min<uint64_t>(v * base + d, 0xFFFFFFFFu);
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }

  static uint32_t DigitValue(uint8_t c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
  }

  void CopyCharToPool() {
    const bool pair = platform::IsCp932LeadByte(At(pos_)) && pos_ + 1 < line_.size();
    const bool space = At(pos_) == ' ' || (pair && At(pos_) == 0x81 && At(pos_ + 1) == 0x40);  // 　
    glued_ = !space;
    out_.pool.push_back(line_[pos_++]);
    if (pair) out_.pool.push_back(line_[pos_++]);
  }

  // Whether text typed next would stand right after drawn text: what a
  // dropped space would glue together.
  void NoteSequenceDraws(int row) {
    switch (row) {
      case kRowRuby:
      case kRowName:
      case kRowNameRuby:
      case kRowTextOfRegisters: glued_ = true; break;
      case kRowHalfSpace:
      case kRowNewLine:
      case kRowEraseHold:
      case kRowErase:
      case kRowEraseAll:
      case kRowPenInLayout:
      case kRowPen: glued_ = false; break;
      default: break;
    }
  }

  // The spaces right after a sequence's operands are dropped, as at a
  // block's start: said where they stood between text and a word.
  void WarnDroppedSpace() {
    size_t q = pos_;
    while (At(q) == ' ' || At(q) == '\t') ++q;
    const uint8_t next = At(q);
    if (!glued_ || q >= line_.size() || AtCommentAt(q) || next >= 0x80 || next == '\\' || next == '}') return;
    if (std::strchr(".,;:!?)]", next) != nullptr) return;  // what follows a word without a space
    size_t end = q;
    while (end < line_.size() && At(end) != ' ' && At(end) != '\t' && At(end) != '\\' && At(end) != '}' &&
           !AtCommentAt(end))
      end += platform::IsCp932LeadByte(At(end)) && end + 1 < line_.size() ? 2 : 1;
    const std::string_view word = line_.substr(q, end - q);
    const std::string sequence = sequenceLineStart_ == lineStart_
                                     ? std::string(line_.substr(sequenceStart_, pos_ - sequenceStart_))
                                     : std::string(CommandRow(sequenceRow_).name) + "...)";
    std::string text = "warning: the space after " + sequence + " is dropped, so \"";
    text.append(word);
    text += "\" is typed right after the text before it: write " + sequence + "\\ ";
    text.append(word);
    text += " to keep the space\n";
    Warn(std::move(text));
  }

  void MessageText() {
    const uint8_t c = At(pos_);
    if (c == '\t' || (c == ' ' && state_ == kStateTextStart)) {
      if (c == ' ' && listClosedAt_ == pos_) WarnDroppedSpace();
      listClosedAt_ = std::string_view::npos;
      ++pos_;
      return;
    }
    listClosedAt_ = std::string_view::npos;
    if (AtComment()) {
      pos_ = line_.size();
      return;
    }
    if (c == '}') {
      ++pos_;
      CloseMessage();
      return;
    }
    bool escaped = false;
    if (c == '\\') {
      size_t length = 0;
      const int row = LookupCommand(line_, pos_, state_, &length);
      if (row >= kFirstSequenceRow && row <= kLastSequenceRow) {
        WarnCaseRunOn(row, length);
        sequenceStart_ = pos_;
        pos_ += length;
        sequenceEnd_ = pos_;
        CloseTextRun();
        if (failed_) return;
        ParseCommand(row);
        NoteSequenceDraws(row);
        if (Settings(row).binding == kBindNoList) {
          state_ = kStateTextStart;
        } else {
          state_ = Settings(row).maxOperands > 0 ? kStateListOperand : kStateListAfterOperand;
          sequenceRow_ = row;
          sequenceLineStart_ = lineStart_;
          sequenceLineNumber_ = lineNumber_;
          sequenceLine_ = line_;
          quoteLeftOpen_ = false;
        }
        return;
      }
      if (IsAlpha(At(pos_ + 1))) WarnUnknownSequence();
      ++pos_;  // an escape: the next character is text, whatever it is
      if (pos_ >= line_.size()) return;
      escaped = true;
    }
    StartTextRun();
    if (failed_) return;
    // '#' and the character after it name one custom glyph.
    if (!escaped && At(pos_) == '#') {
      WarnHashTakes();
      if (pos_ + 1 < line_.size()) out_.pool.push_back(line_[pos_++]);
    }
    CopyCharToPool();
    state_ = kStateText;
  }

  // A backslash before a letter keeps nothing a letter needs kept: a
  // sequence's name misspelt (`\Colr(2)`), whose name is then typed.
  void WarnUnknownSequence() {
    size_t end = pos_ + 1;
    while (IsNameChar(At(end))) ++end;
    if (At(end) == '(') ++end;
    const std::string_view written = line_.substr(pos_, end - pos_);
    std::string text = "warning: ";
    text.append(written);
    text += " is not a control sequence, so the \\ is dropped and \"";
    text.append(written.substr(1));
    text += "\" is typed as text: check the sequence's name\n";
    Warn(std::move(text));
  }

  // A '#' takes the character after it as one custom glyph: said where
  // that is plainly not what the maker meant.
  void WarnHashTakes() {
    const char* what = nullptr;
    if (pos_ + 1 >= line_.size() || AtCommentAt(pos_ + 1))
      what = "# at the end of a line is read as one character with the first character of the next line";
    else if (At(pos_ + 1) == '}')
      what = "#} is read as one character, \"}\", so the message does not end there";
    if (At(pos_ + 1) == '}')
      blockEndTaken_ = true;  // what leaves the block open is said
    else if (At(pos_ + 1) == '\\')
      what = "#\\ is read as one character, \"\\\", so what follows it is text, not a control sequence";
    if (what) Warn(std::string("warning: ") + what + ": write ## for a # in message text\n");
  }

  // The lookup ignores case, so `\eA` is `\ea` and `\eHe` is `\eh` and
  // "e": English text meets it on nearly every page. Said where the name
  // ran on from a sequence written as the table has it into letters of
  // another case; a name written as the table has it is never questioned.
  void WarnCaseRunOn(int row, size_t length) {
    const std::string_view name = CommandRow(row).name;
    const std::string_view token = line_.substr(pos_, TokenLength(line_, pos_));
    if (token.substr(0, length) == name) return;
    const int plainRow = LongestPlainSequenceIn(token.substr(0, length));
    if (plainRow < 0) return;
    const std::string_view plain = CommandRow(plainRow).name;
    const std::string_view rest = token.substr(length);
    const std::string_view text = token.substr(plain.size());
    std::string warning = "warning: ";
    warning.append(token).append(" is read as ").append(name);
    if (!rest.empty() && Settings(row).binding == kBindNoList) warning.append(" and then \"").append(rest) += '"';
    warning.append(", not as ").append(plain).append(" and then \"").append(text).append("\": write ");
    warning.append(name).append(rest).append(" for the first, ").append(plain).append(" ").append(text);
    warning += " for the second\n";
    Warn(std::move(warning));
  }

  // The longest sequence without an operand list that `written` begins
  // with, letter case and all, and is longer than; -1 for none.
  int LongestPlainSequenceIn(std::string_view written) const {
    int best = -1;
    size_t bestLength = 0;
    for (int row = kFirstSequenceRow; row <= kLastSequenceRow; ++row) {
      const CommandRecord& r = CommandRow(row);
      const std::string_view name = r.name;
      if (r.s.binding != kBindNoList || (r.s.contextMask & state_) == 0) continue;
      if (name.size() >= written.size() || name.size() <= bestLength || !written.starts_with(name)) continue;
      best = row;
      bestLength = name.size();
    }
    return best;
  }

  void StartTextRun() {
    if (textRun_) return;
    textRun_ = true;
    EmitCommand(kRowMsgOut);
    EmitValue(Instruction{kInstrPoolText, 0, kTagString, static_cast<int32_t>(out_.pool.size()), nullptr});
  }

  void CloseTextRun() {
    if (!textRun_) return;
    textRun_ = false;
    out_.pool.push_back('\0');
    EmitCommand(kRowCloseParen);
  }

  void CloseMessage() {
    CloseTextRun();
    pendingParen_ = false;
    if (!failed_) EmitCommand(kRowCloseMessage);
    if (!failed_) EmitCommand(kRowStatementEnd);
    state_ = kStateStatement;
  }

  void CloseWindowNumber() {
    pendingParen_ = false;
    EmitCommand(kRowCloseParen);
    state_ = kStateTextStart;
  }

  // ---- parse handlers ----

  void ParseName(int row, uint32_t operandState, uint32_t afterState) {
    if (row >= CodeToIndex(kCodeIf2) && row <= CodeToIndex(kCodeBreak))
      ParseBlock(row);
    else
      ParseCommand(row);
    if (failed_) return;
    if (Settings(row).precedence == kPrecStatementEnd || blockStatementDone_) {
      blockStatementDone_ = false;
      state_ = kStateStatement;
      return;
    }
    state_ = Settings(row).maxOperands > 0 ? operandState : afterState;
  }

  void ParseCommand(int row) {
    EmitCommand(row);
    if (!failed_ && Settings(row).binding == kBindNoList) EmitCommand(kRowCloseParen);
  }

  // Block statements carry the number of their block record as their first
  // operand; the interpreter jumps through the records.
  void ParseBlock(int row) {
    CheckBlockNesting(row);
    const int32_t record = static_cast<int32_t>(out_.blocks.size());
    const auto code = [&] { return static_cast<int32_t>(out_.code.size()); };
    if (row == CodeToIndex(kCodeIf2) || row == CodeToIndex(kCodeSwitch)) {
      ++depth_;
      AddBlock(row == CodeToIndex(kCodeIf2) ? kBlockIf2 : kBlockSwitch, code());
      OpenBlockStatement(row, record);
      return;
    }
    if (row == CodeToIndex(kCodeCase)) {
      WholeBlockStatement(CodeToIndex(kCodeBreak), record);
      AddBlock(kBlockCase, code());
      OpenBlockStatement(row, record);
      return;
    }
    WholeBlockStatement(row, record);
    if (row == CodeToIndex(kCodeElse)) AddBlock(kBlockElse, code());
    if (row == CodeToIndex(kCodeEndIf) || row == CodeToIndex(kCodeEndSwitch)) {
      AddBlock(row == CodeToIndex(kCodeEndIf) ? kBlockEndIf : kBlockEndSwitch, code());
      --depth_;
    }
    blockStatementDone_ = true;
  }

  // The condition or value follows in the rest of the line.
  void OpenBlockStatement(int row, int32_t record) {
    EmitCommand(row);
    if (!failed_) EmitValue(IntValue(record));
  }

  void WholeBlockStatement(int row, int32_t record) {
    OpenBlockStatement(row, record);
    if (!failed_) EmitCommand(kRowCloseParen);
    if (!failed_) EmitCommand(kRowStatementEnd);
  }

  // Blocks are found by their nesting depth when they run: one left open,
  // or closed by the other kind's end, takes the wrong block's records.
  void CheckBlockNesting(int row) {
    const int ifRow = CodeToIndex(kCodeIf2);
    const int switchRow = CodeToIndex(kCodeSwitch);
    const bool opens = row == ifRow || row == switchRow;
    if (opens) {
      openBlocks_.push_back(OpenBlock{row, lineNumber_});
      return;
    }
    const bool inIf = row == CodeToIndex(kCodeElse) || row == CodeToIndex(kCodeEndIf);
    const bool inSwitch = row == CodeToIndex(kCodeCase) || row == CodeToIndex(kCodeEndSwitch);
    if (!inIf && !inSwitch) return;  // Continue, Break
    const int wanted = inIf ? ifRow : switchRow;
    const std::string name = CommandRow(row).name;
    const std::string opener = CommandRow(wanted).name;
    if (openBlocks_.empty()) {
      Warn("warning: " + name + " with no " + opener + " open before it: it belongs to no block\n");
    } else if (openBlocks_.back().row != wanted) {
      const OpenBlock& open = openBlocks_.back();
      const bool ends = row == CodeToIndex(kCodeEndIf) || row == CodeToIndex(kCodeEndSwitch);
      std::string text = "warning: " + name + " inside the " + CommandRow(open.row).name + " of line " +
                         std::to_string(open.line) + ", which ";
      text += ends ? std::string("ends with ") + (open.row == ifRow ? "EndIf" : "EndSwitch") +
                         ": write that, or close it before " + name + "\n"
                   : std::string("is not closed before it\n");
      Warn(std::move(text));
    }
    const bool ends = row == CodeToIndex(kCodeEndIf) || row == CodeToIndex(kCodeEndSwitch);
    if (ends && !openBlocks_.empty()) openBlocks_.pop_back();
  }

  void WarnOpenBlocks() {
    for (const OpenBlock& open : openBlocks_) {
      const bool isIf = open.row == CodeToIndex(kCodeIf2);
      KeepWarning(CompileMessage{open.line, std::string("warning: this ") + (isIf ? "If2" : "Switch") + " has no " +
                                                (isIf ? "EndIf" : "EndSwitch") +
                                                " after it in this file: write one where its block ends\n"});
    }
  }

  void AddBlock(int16_t kind, int32_t code) {
    out_.blocks.push_back(ScriptBlock{static_cast<int16_t>(depth_), kind, code});
  }

  // ---- the expression machine ----

  void EmitValue(const Instruction& v) {
    if (!values_.Push(v)) Error(LineError("Script Compile Error:Stack overflow.\n"));
  }

  void EmitCommand(int row) {
    const CommandSettings& s = Settings(row);
    const int32_t p = s.precedence;
    while (!ops_.empty() && !failed_) {
      const CommandSettings& t = Settings(ops_.back().row);
      if (p == kPrecCloser) {
        const bool opener = t.precedence == kPrecOpener;
        Reduce();
        if (opener) break;
        continue;
      }
      if (p == kPrecOpener || t.precedence < p) break;
      if (t.precedence == p && s.binding == kBindRightToLeft) break;
      Reduce();
    }
    if (failed_) return;
    if (s.emitted && s.extraOperands > 0 && ValuesSinceTop() < s.extraOperands) {
      Error("Script Compile Error:Invalid left param num.\n");
      return;
    }
    if (p == kPrecStatementEnd) {
      const bool repeated = !out_.code.empty() && out_.code.back().IsCommand() && out_.code.back().index == row;
      if (!repeated)
        out_.code.push_back(Instruction{kInstrSourceLine, 0, static_cast<int16_t>(row), SourcePos(), nullptr});
      ops_.clear();
      values_.depth = 0;
      firstUnwritten_ = 0;
      return;
    }
    if (!s.emitted) return;  // ) ] ; , only reduce
    if (ops_.size() >= kCompilerStackSize) {
      Error(LineError("Script Compile Error:Stack overflow.\n"));
      return;
    }
    ops_.push_back(PendingOperator{row, values_.depth, SourcePos()});
  }

  int ValuesSinceTop() const { return values_.depth - (ops_.empty() ? 0 : ops_.back().valueCount); }

  void Reduce() {
    const PendingOperator t = ops_.back();
    ops_.pop_back();
    const CommandSettings& s = Settings(t.row);
    const int count = values_.depth - t.valueCount;
    if (count > kMaxOperandCount && count <= s.maxOperands) {
      Error(LineError((std::string("Script Compile Error:") + CommandRow(t.row).name + " has " + std::to_string(count) +
                       " operands, and a statement holds at most " + std::to_string(kMaxOperandCount) +
                       ": split it in two.\n")
                          .c_str()));
      return;
    }
    if (count < s.minOperands || count > s.maxOperands) {
      Error("Script Compile Error:Invalid right param num.\n");
      return;
    }
    const int total = count + s.extraOperands;
    const int base = values_.depth - total;
    if (base < 0) {
      Error("Script Compile Error:Invalid left param num.\n");
      return;
    }
    const Instruction command{kInstrSourceLine, static_cast<uint8_t>(count), static_cast<int16_t>(t.row), t.sourcePos,
                              nullptr};
    if (CanFold(t.row, base)) {
      OperandCursor cursor = TakeOperands(values_, command, total);
      FoldHandlerOf(t.row)(&cursor);
      return;
    }
    if (const int first = FirstLabelOperand(t.row); first >= 0)
      for (int i = first; i < (t.row == kRowOn ? count : std::min(count, first + 1)); ++i)
        NoteJumpTarget(t.row, base + i);
    for (int i = firstUnwritten_; i < values_.depth; ++i)
      if (values_.entries[i].index != kTagRunTime) out_.code.push_back(values_.entries[i]);
    values_.depth = base;
    if (s.evalClass != kEvalGrouping) out_.code.push_back(command);
    if (s.expressionItem) values_.Push(Instruction{0, 0, kTagRunTime, 0, nullptr});
    firstUnwritten_ = values_.depth;
  }

  // Operators and pure functions over constants run now; so does '(' over
  // a constant, whose handler passes it on.
  bool CanFold(int row, int base) const {
    const CommandSettings& s = Settings(row);
    if (s.evalClass == kEvalRunTime || FoldHandlerOf(row) == nullptr) return false;
    if (base < firstUnwritten_) return false;  // an operand is already in the code
    for (int i = base; i < values_.depth; ++i)
      if (IsRunTimeValue(values_.entries[i])) return false;
    return true;
  }

  // ---- results ----

  int32_t SourcePos() const { return static_cast<int32_t>(lineStart_); }

  // ---- labels a jump names ----

  // A label written as a literal: looked for in this file when it is done.
  void NoteJumpTarget(int row, int at) {
    const Instruction& label = values_.entries[at];
    if (label.index != kTagString || (label.flags & kInstrPoolText) == 0) return;
    if (label.value < 0 || static_cast<size_t>(label.value) >= out_.pool.size()) return;
    const char* text = out_.pool.data() + label.value;
    const size_t length = strnlen(text, out_.pool.size() - static_cast<size_t>(label.value));
    jumps_.push_back(JumpTarget{row, lineNumber_, std::string(text, length)});
  }

  static std::string LabelKey(std::string_view name) {
    std::string key(name.substr(0, IdentifierLength(name)));
    for (char& c : key) c = static_cast<char>(Lower(static_cast<uint8_t>(c)));
    return key;
  }

  void WarnMissingLabels() {
    if (jumps_.empty()) return;
    std::vector<std::string> labels;
    labels.reserve(out_.labels.size());
    for (const ScriptLabel& label : out_.labels) labels.push_back(LabelKey(out_.pool.data() + label.nameOffset));
    std::sort(labels.begin(), labels.end());
    for (const JumpTarget& jump : jumps_) {
      if (std::binary_search(labels.begin(), labels.end(), LabelKey(jump.label))) continue;
      const std::string name = CommandRow(jump.row).name;
      const std::string_view label = std::string_view(jump.label).substr(0, IdentifierLength(jump.label));
      std::string text = "warning: " + name + " \"" + jump.label + "\": this file has no label :";
      text.append(label);
      text += ", so it is not made when it runs";
      if (jump.row == kRowJump || jump.row == kRowCall || jump.row == kRowCallSub)
        text += " (for a label in another script: Ext" + name + " \"script\", \"" + jump.label + "\")";
      if (jump.row == kRowThread)
        text += " (for a label in another script: CExtAnime object, \"script\", \"" + jump.label + "\")";
      text += '\n';
      KeepWarning(CompileMessage{jump.line, std::move(text)});
    }
  }

  // ---- results ----

  std::string LineError(const char* text) const {
    std::string out = text;
    out += '[';
    out.append(line_);
    out += "]\n";
    return out;
  }

  // Once for each place: warnings come in line order, so only those of
  // this line are looked at.
  void Warn(std::string text) {
    CompileMessage warning{lineNumber_, std::move(text)};
    for (auto it = result_.warnings.rbegin(); it != result_.warnings.rend() && it->line == warning.line; ++it)
      if (it->text == warning.text) return;
    if (lastWarningLine_ == warning.line && lastUnkeptWarning_ == warning.text) return;
    KeepWarning(std::move(warning));
  }

  void KeepWarning(CompileMessage warning) {
    if (result_.warnings.size() < kMaxKeptMessages) {
      result_.warnings.push_back(std::move(warning));
      return;
    }
    if (result_.unkeptWarnings++ == 0 || warning.line < result_.firstUnkeptWarningLine)
      result_.firstUnkeptWarningLine = warning.line;
    lastWarningLine_ = warning.line;
    lastUnkeptWarning_ = std::move(warning.text);
  }

  // A name or character that cannot be an operand, on a line after the
  // sequence's own: the sequence was left open there.
  void Error(std::string text) {
    const bool unreadable = text.starts_with("Script Compile Error:Undefined command or macro.") ||
                            text.starts_with("Script Compile Error:Invalid char.");
    if (unreadable && InList() && lineStart_ != sequenceLineStart_) {
      ErrorAt(sequenceLineNumber_, UnclosedSequenceText());
      restartLine_ = true;
      return;
    }
    ErrorAt(lineNumber_, std::move(text));
  }

  void ErrorAt(int line, std::string text) {
    failed_ = true;
    if (result_.errors.size() < kMaxKeptMessages) {
      result_.errors.push_back(CompileMessage{line, std::move(text)});
      return;
    }
    if (result_.unkeptErrors++ == 0) result_.firstUnkeptErrorLine = line;
  }

  bool InList() const { return state_ == kStateListOperand || state_ == kStateListAfterOperand; }
  bool InMessage() const { return state_ == kStateTextStart || state_ == kStateText; }

  // `after`: text on the sequence's own line read as its operands.
  std::string UnclosedSequenceText(std::string_view after = {}) const {
    const std::string name = CommandRow(sequenceRow_).name;
    std::string text = "Script Compile Error:";
    if (quoteLeftOpen_) {
      text += "a text in quotes is not closed on its line, so " + name + " is not closed either.\n";
    } else if (!after.empty()) {
      text += name + " is not closed on its line: the ) after its operands is missing, so \"";
      text.append(after);
      text += "\" is read as its operands.\n";
    } else {
      text += name + " is not closed on its line: the ) after its operands is missing.\n";
    }
    text += '[';
    text.append(sequenceLine_);
    text += "]\n";
    return text;
  }

  // A warning: the script compiles as it always did, the rest its text.
  static std::string UnclosedBlockText() {
    return "warning: the message block opened on this line is not closed: its } is missing, so the rest of the "
           "script is its text\n";
  }

  CompileResult Finish() {
    while (out_.pool.size() % 8 != 0) out_.pool.push_back('\0');
    result_.script = std::move(out_);
    return std::move(result_);
  }

  struct JumpTarget {
    int row;
    int line;
    std::string label;
  };
  struct OpenBlock {
    int row;  // If2 or Switch
    int line;
  };

  std::string_view src_;
  size_t cursor_ = 0;
  size_t lineStart_ = 0;
  int lineNumber_ = 1;  // of lineStart_, counted as the lines are taken
  std::string_view line_;
  size_t pos_ = 0;
  size_t sequenceStart_ = 0;  // the last control sequence's name in the line
  size_t sequenceEnd_ = 0;
  // The control sequence whose operand list is open, and its line.
  int sequenceRow_ = 0;
  size_t sequenceLineStart_ = 0;
  int sequenceLineNumber_ = 0;
  std::string_view sequenceLine_;
  // The line of the message block last opened.
  int blockLineNumber_ = 0;
  // Where the operand list of a sequence in text was closed, npos once
  // anything else came after it.
  size_t listClosedAt_ = std::string_view::npos;
  bool glued_ = false;          // text typed now would touch drawn text
  bool blockEndTaken_ = false;  // a #} in the open block was warned of
  std::vector<JumpTarget> jumps_;
  std::vector<OpenBlock> openBlocks_;
  int lastWarningLine_ = 0;
  std::string lastUnkeptWarning_;
  bool quoteLeftOpen_ = false;  // a text in quotes in that list ran to the line's end
  bool restartLine_ = false;

  uint32_t state_ = kStateStatement;
  bool pendingParen_ = false;  // the ')' after the window number of '{'
  bool textRun_ = false;
  bool blockStatementDone_ = false;
  bool failed_ = false;   // the current line is abandoned
  bool stopped_ = false;  // compiling ends
  int depth_ = 0;

  std::vector<PendingOperator> ops_;
  ValueStack values_;
  int firstUnwritten_ = 0;

  CompiledScript out_;
  CompileResult result_;
};

}  // namespace

namespace {

// The table's rows by the first byte of their names (letters folded), each
// group in table order: a name can only match a token that starts alike.
struct RowsByFirstByte {
  std::array<uint16_t, 257> start{};
  std::array<int16_t, kCommandCount> rows{};
  RowsByFirstByte() {
    for (int row = 0; row < kCommandCount; ++row) ++start[Key(row) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] = static_cast<uint16_t>(start[k] + start[k - 1]);
    std::array<uint16_t, 256> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (int row = 0; row < kCommandCount; ++row) rows[next[Key(row)]++] = static_cast<int16_t>(row);
  }
  static size_t Key(int row) {
    const std::string_view name = CommandName(row);
    return name.empty() ? 0 : Lower(static_cast<uint8_t>(name[0]));
  }
};

const RowsByFirstByte& RowsByFirst() {
  static const RowsByFirstByte table;
  return table;
}

}  // namespace

int LookupCommand(std::string_view line, size_t pos, uint32_t state, size_t* nameLength) {
  const size_t tokenLength = TokenLength(line, pos);
  const std::string_view token = line.substr(pos, tokenLength);
  int best = -1;
  size_t bestLength = 0;
  const RowsByFirstByte& byFirst = RowsByFirst();
  const size_t key = token.empty() ? 0 : Lower(static_cast<uint8_t>(token[0]));
  for (size_t at = byFirst.start[key]; !token.empty() && at < byFirst.start[key + 1]; ++at) {
    const int row = byFirst.rows[at];
    const CommandRecord& r = CommandRow(row);
    if ((r.s.contextMask & state) == 0) continue;
    const size_t length = CommandName(row).size();
    if (length > tokenLength || length <= bestLength || !MatchesNoCase(token, r.name, length)) continue;
    best = row;
    bestLength = length;
    if (length == tokenLength) break;
  }
  *nameLength = bestLength;
  return best;
}

int Utf8EvidenceLine(std::string_view source) {
  const auto line = [&](size_t at) {
    return 1 + static_cast<int>(std::count(source.begin(), source.begin() + at, '\n'));
  };
  if (source.starts_with("\xEF\xBB\xBF")) return 1;
  size_t first = std::string_view::npos;
  size_t i = 0;
  while (i < source.size()) {
    const size_t length = Utf8SequenceLength(source, i);
    if (length == 0) return 0;  // not UTF-8: Shift-JIS, as it should be
    if (length > 1 && first == std::string_view::npos) first = i;
    i += length;
  }
  return first == std::string_view::npos ? 0 : line(first);
}

bool RefusedAsNotText(std::string_view source, CompileMessage* error) {
  if (source.starts_with("\xFF\xFE") || source.starts_with("\xFE\xFF")) {
    *error = CompileMessage{1, kUtf16Text};
    return true;
  }
  const size_t zero = source.find('\0');
  if (zero != std::string_view::npos) {
    // UTF-16 without its mark: the zero half of every ASCII character, all
    // in even or all in odd places.
    const std::string_view sample = source.substr(0, 4096);
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < sample.size(); ++i)
      if (sample[i] == '\0') ++zeros[i % 2];
    if (std::max(zeros[0], zeros[1]) * 8 >= sample.size() && std::min(zeros[0], zeros[1]) * 8 <= zeros[0] + zeros[1]) {
      *error = CompileMessage{1, kUtf16Text};
      return true;
    }
    *error =
        CompileMessage{1 + static_cast<int>(std::count(source.begin(), source.begin() + zero, '\n')), kZeroByteText};
    return true;
  }
  if (const int line = Utf8EvidenceLine(source)) {
    *error = CompileMessage{line, kNotShiftJisText};
    return true;
  }
  return false;
}

CompileResult CompileScript(std::string_view source) {
  CompileMessage error;
  if (RefusedAsNotText(source, &error)) {
    CompileResult refused;
    refused.errors.push_back(std::move(error));
    return refused;
  }
  return Compiler(source).Run();
}

std::string CompileMessageLine(std::string_view fileUtf8, const CompileMessage& message) {
  std::string text = platform::Cp932ToUtf8(message.text);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::string out(fileUtf8);
  out += ':' + std::to_string(message.line) + ": " + text;
  return out;
}

std::vector<std::string> CompileReport(std::string_view fileUtf8, const CompileResult& result) {
  std::vector<CompileMessage> messages = result.warnings;
  messages.insert(messages.end(), result.errors.begin(), result.errors.end());
  const auto more = [&](int count, int line, const std::string& kind) {
    if (count == 1) messages.push_back(CompileMessage{line, "1 more " + kind + " from this line on is not shown\n"});
    if (count > 1)
      messages.push_back(
          CompileMessage{line, std::to_string(count) + " more " + kind + "s from this line on are not shown\n"});
  };
  more(result.unkeptWarnings, result.firstUnkeptWarningLine, "warning");
  more(result.unkeptErrors, result.firstUnkeptErrorLine, "error");
  std::stable_sort(messages.begin(), messages.end(),
                   [](const CompileMessage& a, const CompileMessage& b) { return a.line < b.line; });
  std::vector<std::string> lines;
  for (const CompileMessage& m : messages) lines.push_back(CompileMessageLine(fileUtf8, m));
  return lines;
}

}  // namespace emaki
