#include "script/script_compiler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/command_table.h"
#include "script_test_util.h"

namespace emaki {
namespace {

using test::Cmd;
using test::Ins;
using test::Int;
using test::Local;
using test::Reg;
using test::Simplify;
using test::Str;

// Rows used below.
constexpr int kMsgOut = 0, kOpen = 1, kClose = 2, kEnd = 3, kAssign = 34, kCPos = 175, kWait = 121;
constexpr int kIf2 = 125, kElse = 126, kEndIf = 127, kSwitch = 128, kCase = 129, kEndSwitch = 130, kBreak = 132;

CompileResult Compile(const std::string& source) {
  CompileResult r = CompileScript(source);
  for (const auto& e : r.errors) ADD_FAILURE() << "line " << e.line << ": " << e.text;
  return r;
}

std::vector<Ins> CodeOf(const std::string& source) { return Simplify(Compile(source).script.code); }

// The code without the line offsets that commands carry.
std::vector<Ins> WithoutLines(const std::vector<Instruction>& code) {
  std::vector<Ins> out = Simplify(code);
  for (Ins& i : out)
    if (i.index < 0x8000) i.value = 0;
  return out;
}

TEST(ScriptCompiler, AssignmentToAConstantRegister) {
  EXPECT_EQ(CodeOf("@100 = 5"), (std::vector<Ins>{Reg(100), Int(5), Cmd(kAssign, 1), Cmd(kEnd, 0)}));
}

TEST(ScriptCompiler, ConstantExpressionsFold) {
  struct Case {
    const char* expr;
    int32_t value;
  };
  const Case cases[] = {
      {"1 + 2 * 3", 7},
      {"(1 + 2) * 3", 9},
      {"-5", -5},
      {"7 / -2", -3},
      {"1 << 33", 2},
      {"- -4", 4},
      {"!0 + ~0", 0},
      {"10 - 2 - 3", 5},
      {"2 * 3 + 4 * 5", 26},
      {"3 > 2 > 1", 1},   // comparisons bind right to left: 3 > (2 > 1)
      {"1 < 2 == 1", 1},  // but a lower level still waits: (1 < 2) == 1
      {"%BitSHR(-8, 1)", 0x7FFFFFFC},
      {"%Sqrt(16 + 9)", 5},
      {"5[3]", 8},
      {"1 || 0 && 0", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf(std::string("Wait ") + c.expr), (std::vector<Ins>{Int(c.value), Cmd(kWait, 1), Cmd(kEnd, 0)}))
        << c.expr;
}

TEST(ScriptCompiler, RunTimeOperandsAreNotFolded) {
  // @1 + 2: the register is read at run time, so + is written.
  EXPECT_EQ(CodeOf("Wait @1 + 2"), (std::vector<Ins>{Reg(1), Int(2), Cmd(19, 1), Cmd(kWait, 1), Cmd(kEnd, 0)}));
  EXPECT_EQ(CodeOf("@@2 = @3 = 4"),
            (std::vector<Ins>{Local(2), Reg(3), Int(4), Cmd(kAssign, 1), Cmd(kAssign, 1), Cmd(kEnd, 0)}));
  EXPECT_EQ(CodeOf("Wait %Random(6) + 1 * 2"),
            (std::vector<Ins>{Int(6), Cmd(39, 1), Int(2), Cmd(19, 1), Cmd(kWait, 1), Cmd(kEnd, 0)}));
}

TEST(ScriptCompiler, LiteralsSideBySideAreTwoOperands) {
  const CompileResult r = Compile("CPos 1 2 \"ab\"");
  EXPECT_EQ(Simplify(r.script.code), (std::vector<Ins>{Int(1), Int(2), Str(0), Cmd(kCPos, 3), Cmd(kEnd, 0)}));
  EXPECT_STREQ(r.script.pool.data(), "ab");
}

TEST(ScriptCompiler, NumberLiterals) {
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"010", 8},
      {"0x1F", 31},
      {"0XfF", 255},
      {"0", 0},
      {"2147483647", 2147483647},
      {"2147483648", INT32_MIN},  // above the signed range: read as unsigned
      {"4294967295", -1},
      {"99999999999", -1},  // beyond 32 bits it stays at the largest value
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodeOf(std::string("Wait ") + c.text), (std::vector<Ins>{Int(c.value), Cmd(kWait, 1), Cmd(kEnd, 0)}))
        << c.text;
}

TEST(ScriptCompiler, LabelLineIgnoresTheRest) {
  const CompileResult r = Compile("Wait 1\n:start Wait 2 junk\nWait 3\n");
  ASSERT_EQ(r.script.labels.size(), 1u);
  EXPECT_EQ(r.script.labels[0].code, 3);
  EXPECT_EQ(r.script.labels[0].nameOffset, 0);
  EXPECT_STREQ(r.script.pool.data(), "start");
  EXPECT_EQ(r.script.code.size(), 6u);
}

TEST(ScriptCompiler, StatementsCarryTheirLineOffset) {
  const std::string source = "Wait 1\n  // note\n  Wait 2\n";
  const auto code = CodeOf(source);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code[1], Cmd(kWait, 1, 0));
  EXPECT_EQ(code[4], Cmd(kWait, 1, static_cast<int32_t>(source.find("Wait 2"))));
}

TEST(ScriptCompiler, NamesIgnoreCaseAndCommentsEndLines) {
  EXPECT_EQ(CodeOf("wAIT 4 // 5"), (std::vector<Ins>{Int(4), Cmd(kWait, 1), Cmd(kEnd, 0)}));
}

TEST(ScriptCompiler, CaseIsAnImplicitBreakThenTheCase) {
  const CompileResult r = Compile("Switch @1\nCase 1\nBreak\nEndSwitch\n");
  EXPECT_EQ(WithoutLines(r.script.code), (std::vector<Ins>{
                                             Int(0), Reg(1), Cmd(kSwitch, 2), Cmd(kEnd, 0),  // Switch, record 0
                                             Int(1), Cmd(kBreak, 1), Cmd(kEnd, 0),           // implicit Break
                                             Int(1), Int(1), Cmd(kCase, 2), Cmd(kEnd, 0),    // Case, record 1
                                             Int(2), Cmd(kBreak, 1), Cmd(kEnd, 0),           // next record
                                             Int(2), Cmd(kEndSwitch, 1), Cmd(kEnd, 0),       // record 2
                                         }));
  ASSERT_EQ(r.script.blocks.size(), 3u);
  const ScriptBlock expected[] = {{1, kBlockSwitch, 0}, {1, kBlockCase, 7}, {1, kBlockEndSwitch, 17}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.script.blocks[i].id, expected[i].id) << i;
    EXPECT_EQ(r.script.blocks[i].kind, expected[i].kind) << i;
    EXPECT_EQ(r.script.blocks[i].code, expected[i].code) << i;
  }
}

TEST(ScriptCompiler, NestedIfBlocks) {
  const CompileResult r = Compile("If2 @1 == 0\nIf2 1\nEndIf\nElse\nEndIf\n");
  const ScriptBlock expected[] = {
      {1, kBlockIf2, 0}, {2, kBlockIf2, 6}, {2, kBlockEndIf, 13}, {1, kBlockElse, 16}, {1, kBlockEndIf, 19}};
  ASSERT_EQ(r.script.blocks.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.script.blocks[i].id, expected[i].id) << i;
    EXPECT_EQ(r.script.blocks[i].kind, expected[i].kind) << i;
    EXPECT_EQ(r.script.blocks[i].code, expected[i].code) << i;
  }
  const auto code = WithoutLines(r.script.code);
  EXPECT_EQ(code[0], Int(0));
  EXPECT_EQ(code[4], Cmd(kIf2, 2));
  EXPECT_EQ(code[14], Cmd(kElse, 1));
  EXPECT_EQ(code[17], Cmd(kEndIf, 1));
}

TEST(ScriptCompiler, MessageText) {
  const CompileResult r = Compile("{1 Hello\\nWorld}\n");
  EXPECT_EQ(Simplify(r.script.code), (std::vector<Ins>{Int(1), Cmd(kOpen, 1), Str(0), Cmd(kMsgOut, 1), Cmd(89, 0),
                                                       Str(6), Cmd(kMsgOut, 1), Cmd(kClose, 0), Cmd(kEnd, 0)}));
  EXPECT_EQ(std::string(r.script.pool.data(), 12), std::string("Hello\0World\0", 12));
  EXPECT_EQ(r.script.pool.size(), 16u);  // padded to 8
}

TEST(ScriptCompiler, MessageTextAcrossLinesWithSequences) {
  const CompileResult r = Compile("{2  A \\Col(3)B\n  C\\\\#x\t}\n");
  EXPECT_EQ(WithoutLines(r.script.code),
            (std::vector<Ins>{Int(2), Cmd(kOpen, 1), Str(0), Cmd(kMsgOut, 1), Int(3), Cmd(66, 1), Str(3),
                              Cmd(kMsgOut, 1), Cmd(kClose, 0), Cmd(kEnd, 0)}));
  // Spaces inside the text stay; the line end and the tab do not.
  EXPECT_EQ(std::string(r.script.pool.data(), 9), std::string("A \0BC\\#x\0", 9));
}

TEST(ScriptCompiler, SequenceListEndsWithSemicolon) {
  EXPECT_EQ(CodeOf("{1 \\t5;x}"), (std::vector<Ins>{Int(1), Cmd(kOpen, 1), Int(5), Cmd(100, 1), Str(0), Cmd(kMsgOut, 1),
                                                    Cmd(kClose, 0), Cmd(kEnd, 0)}));
}

TEST(ScriptCompiler, LookupByState) {
  struct Case {
    const char* text;
    uint32_t state;
    int row;
    size_t length;
  };
  const Case cases[] = {
      {"-1", kStateOperand, 13, 1},         {"-1", kStateAfterOperand, 20, 1},     {"+@", kStateAfterOperand, 19, 1},
      {";", kStateStatement, 3, 1},         {";", kStateListAfterOperand, 8, 1},   {"@@1", kStateStatement, 14, 2},
      {"@1", kStateStatement, 15, 1},       {"\\nabc", kStateText, 89, 2},         {"\\NameR(1", kStateText, 61, 7},
      {"%random(3)", kStateOperand, 39, 8}, {"%Random2(3)", kStateOperand, 40, 9}, {"<=3", kStateAfterOperand, 23, 2},
      {"waitR 1", kStateStatement, 122, 5}, {"Wait", kStateOperand, -1, 0},
  };
  for (const Case& c : cases) {
    size_t length = 99;
    EXPECT_EQ(LookupCommand(c.text, 0, c.state, &length), c.row) << c.text;
    if (c.row >= 0) {
      EXPECT_EQ(length, c.length) << c.text;
    }
  }
}

// The name lookup ignores case, so a sequence run into a capital letter
// of English text takes a longer row: said once a place, with both
// readings; a name written as the table has it, or with no shorter row
// written so, says nothing.
TEST(ScriptCompiler, ASequenceRunIntoLettersOfAnotherCaseIsWarnedOf) {
  struct Case {
    const char* source;
    std::vector<std::pair<int, std::string>> warnings;
  };
  const std::string e =
      "warning: \\eA is read as \\ea, not as \\e and then \"A\": write \\ea for the first, \\e A for "
      "the second\n";
  const Case cases[] = {
      {"{30 \\eA poster}\n", {{1, e}}},
      {"{1 \\eHe who}\n",
       {{1,
         "warning: \\eHe is read as \\eh and then \"e\", not as \\e and then \"He\": write \\ehe for the first, "
         "\\e He for the second\n"}}},
      {"{1 \\r(1, 2)x}\n",
       {{1,
         "warning: \\r( is read as \\R(, not as \\r and then \"(\": write \\R( for the first, \\r ( for the "
         "second\n"}}},
      // \t takes an operand: there is no reading as \t and text.
      {"{1 \\tKyoto}\n", {}},
      // Twice in a line is one place; the next line is another.
      {"{1 \\eA a \\eA b\n\\eA c}\n", {{1, e}, {2, e}}},
      // As the table has them, or no shorter row written so.
      {"{1 \\ea\\eh\\e A\\nHello\\pThe\\wAnd\\R(1, 2)\\Name(1, 2)\\NAME(1, 2)\\e\x82\xa0}\n", {}},
      {"{1 \\nHello\\nWorld}\n", {}},
  };
  for (const Case& c : cases) {
    const CompileResult r = CompileScript(c.source);
    std::vector<std::pair<int, std::string>> warnings;
    for (const CompileMessage& w : r.warnings) warnings.emplace_back(w.line, w.text);
    EXPECT_EQ(warnings, c.warnings) << c.source;
  }
  // What the sequence takes stays as the lookup has it: `\eA` is `\ea`.
  EXPECT_EQ(CodeOf("{1 \\eA}\n"), (std::vector<Ins>{Int(1), Cmd(kOpen, 1), Cmd(93, 0), Cmd(kClose, 0), Cmd(kEnd, 0)}));
}

// Warnings and errors come out as one list in line order.
TEST(ScriptCompiler, ReportHoldsWarningsAndErrorsByLine) {
  const CompileResult r = CompileScript("NoSuch\n{1 \\eA}\nNoSuchEither\n");
  EXPECT_EQ(CompileReport("a.qbs", r),
            (std::vector<std::string>{
                "a.qbs:1: Script Compile Error:Undefined command. [NoSuch]",
                "a.qbs:2: warning: \\eA is read as \\ea, not as \\e and then \"A\": write \\ea for the first, \\e A "
                "for the second",
                "a.qbs:3: Script Compile Error:Undefined command. [NoSuchEither]",
            }));
}

TEST(ScriptCompiler, Errors) {
  struct Case {
    const char* source;
    const char* text;
  };
  const Case cases[] = {
      {"Foo 1", "Script Compile Error:Undefined command.\n[Foo 1]\n"},
      {"Wait Foo", "Script Compile Error:Undefined command or macro.\n[Wait Foo]\nat Foo\n"},
      // Letters after a sequence's name: the longest name they begin is
      // taken (\md, \vw) and the rest read as its operands.
      {"{30 \\mdash}", "Script Compile Error:Undefined command or macro.\n[{30 \\mdash}]\nat \\mdash\n"},
      {"{30 \\e\\vwhat 1;}", "Script Compile Error:Undefined command or macro.\n[{30 \\e\\vwhat 1;}]\nat \\vwhat\n"},
      {"{30 \\v 1, abc;}", "Script Compile Error:Undefined command or macro.\n[{30 \\v 1, abc;}]\nat abc\n"},
      {"Wait 1 + $", "Script Compile Error:Undefined command or macro.\n[Wait 1 + $]\nat $\n"},
      // Only a literal may stand for the comma before an operand.
      {"{671 \\w\\v 110 @762;}",
       "Script Compile Error:Undefined command or macro.\n[{671 \\w\\v 110 @762;}]\nat @\n"
       "a comma must come before @ (only a number or a text in quotes may follow an operand without one)\n"},
      {"Wait 1 @5",
       "Script Compile Error:Undefined command or macro.\n[Wait 1 @5]\nat @\n"
       "a comma must come before @ (only a number or a text in quotes may follow an operand without one)\n"},
      {"{30 \\v 1 abc;}", "Script Compile Error:Undefined command or macro.\n[{30 \\v 1 abc;}]\nat abc\n"},
      {"Wait :", "Script Compile Error:Invalid char.\n[Wait :]\n"},
      {"Wait 1, 2", "Script Compile Error:Invalid right param num.\n"},
      {"CAnime 1", "Script Compile Error:Invalid right param num.\n"},
      {"#include \"a.qbs\"", "Script Compile Error:Invalid include exist.\n[#include \"a.qbs\"]\n"},
      {"{1 \\Col()x}", "Script Compile Error:Invalid char.\n[{1 \\Col()x}]\n"},
  };
  for (const Case& c : cases) {
    const CompileResult r = CompileScript(c.source);
    ASSERT_EQ(r.errors.size(), 1u) << c.source;
    EXPECT_EQ(r.errors[0].text, c.text);
    EXPECT_EQ(r.errors[0].line, 1);
  }
}

TEST(ScriptCompiler, ErrorsNameTheirLineAndCompilingGoesOn) {
  const CompileResult r = CompileScript("Wait 1\nBogus\nWait 2\nWait\n");
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].line, 2);
  EXPECT_EQ(r.errors[1].line, 4);
}

TEST(ScriptCompiler, DefinesAreSkipped) {
  const CompileResult r = Compile("#define X 1\n#incdef y\nWait 1\n");
  EXPECT_EQ(r.script.code.size(), 3u);
}

TEST(ScriptCompiler, DeepNestingIsAnErrorNotALoss) {
  const std::string deep = "Wait " + std::string(300, '(') + "1" + std::string(300, ')');
  const CompileResult r = CompileScript(deep);
  ASSERT_FALSE(r.errors.empty());
  EXPECT_EQ(r.errors[0].text.rfind("Script Compile Error:Stack overflow.\n", 0), 0u);
  EXPECT_TRUE(Compile("Wait " + std::string(200, '(') + "1" + std::string(200, ')')).ok());
}

TEST(ScriptCompiler, OverlongLineStopsCompiling) {
  const CompileResult r = CompileScript("Wait 1\nWait " + std::string(9000, '1') + "\nWait 2\n");
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].text, "Line Buffer Overflow.\n");
}

// Which sources count as UTF-8 (refused) and on which line it shows.
TEST(ScriptCompiler, Utf8SourcesAreRefusedShiftJisIsNot) {
  struct Case {
    const char* what;
    std::string source;
    int line;  // 0: accepted as Shift-JIS
  };
  const Case cases[] = {
      {"plain ASCII", "Wait 1\n", 0},
      {"kana and kanji in Shift-JIS", "Wait 1\n{1 \x82\xA0\x95\x5C\x8E\xA6}\n", 0},
      {"half-width kana", "{1 \xB1\xB2}\n", 0},
      // 0xE8 0x80 0x81 is UTF-8 too, but the text around it is not.
      {"Shift-JIS that begins like UTF-8", "{1 \xE8\x80\x81\x40\x82\xA0}\n", 0},
      {"byte-order mark", "\xEF\xBB\xBFWait 1\n", 1},
      {"byte-order mark alone", "\xEF\xBB\xBF", 1},
      {"UTF-8 kanji on line 3", "Wait 1\n\n{1 \xE8\xA1\xA8}\n", 3},
      {"UTF-8 in a comment", "// \xE3\x81\x82\nWait 1\n", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8EvidenceLine(c.source), c.line) << c.what;
    const CompileResult r = CompileScript(c.source);
    if (c.line == 0) {
      EXPECT_TRUE(r.ok()) << c.what;
      continue;
    }
    ASSERT_EQ(r.errors.size(), 1u) << c.what;
    EXPECT_EQ(r.errors[0].line, c.line) << c.what;
    EXPECT_EQ(CompileMessageLine("a.qbs", r.errors[0]),
              "a.qbs:" + std::to_string(c.line) + ": scripts are Shift-JIS (CP932); this file looks like UTF-8")
        << c.what;
  }
}

TEST(ScriptCompiler, MessageLineIsOneUtf8Line) {
  const CompileMessage m{4, "Script Compile Error:Undefined command.\n[\x95\x5C 1]\n"};
  EXPECT_EQ(CompileMessageLine("Script/x.qbs", m),
            "Script/x.qbs:4: Script Compile Error:Undefined command. [\u8868 1]");
}

std::vector<std::pair<int, std::string>> MessagesOf(const std::vector<CompileMessage>& messages) {
  std::vector<std::pair<int, std::string>> out;
  for (const CompileMessage& m : messages) out.emplace_back(m.line, m.text);
  return out;
}

// RegSet 1000 and `values` numbers: one operand more than the values.
std::string RegSetWith(int values) {
  std::string s = "RegSet 1000";
  for (int i = 1; i <= values; ++i) s += ", " + std::to_string(i);
  return s;
}

// An instruction keeps its operand count in one byte: 255 operands are
// the most a statement holds, and one more is refused with its line.
TEST(ScriptCompiler, AStatementOfMoreThan255OperandsIsRefused) {
  const CompileResult most = Compile("Wait 1\n" + RegSetWith(254) + "\n");
  ASSERT_GE(most.script.code.size(), 4u);
  const Instruction& regSet = most.script.code[most.script.code.size() - 2];
  EXPECT_EQ(regSet.index, 314);
  EXPECT_EQ(regSet.count, 255);
  const std::string line = RegSetWith(255);
  const CompileResult over = CompileScript("Wait 1\n" + line + "\nWait 2\n");
  EXPECT_EQ(MessagesOf(over.errors),
            (std::vector<std::pair<int, std::string>>{
                {2,
                 "Script Compile Error:RegSet has 256 operands, and a statement holds at most 255: split it in "
                 "two.\n[" +
                     line + "]\n"}}));
  // A sequence's list too.
  std::string stand = "{1 \\StandS(0";
  for (int i = 1; i < 256; ++i) stand += ", 1";
  stand += ")x}";
  const CompileResult sequence = CompileScript(stand + "\n");
  EXPECT_EQ(MessagesOf(sequence.errors),
            (std::vector<std::pair<int, std::string>>{
                {1,
                 "Script Compile Error:\\StandS( has 256 operands, and a statement holds at most 255: split it in "
                 "two.\n[" +
                     stand + "]\n"}}));
}

// A message block left open takes the rest of the script as its text:
// said at the script's end at the line that opened it, and each line
// that would have been a label or a block is named as its text.
TEST(ScriptCompiler, AnOpenMessageBlockIsNamedWithItsLine) {
  const std::string atEnd =
      "warning: the message block opened on this line is not closed: its } is missing, so the rest of the script is "
      "its text\n";
  const std::string closeMissing =
      "warning: this line is text of the message block opened on line 2, not a label: that block's } is missing "
      "before it\n";
  const struct {
    const char* what;
    std::string source;
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::pair<int, std::string>> warnings;
  } cases[] = {
      {"a label swallowed", ":s\n{0 text\nWait 1\n:later\nWait 2\n", {}, {{2, atEnd}, {4, closeMissing}}},
      {"a block swallowed, closed by the next one's }",
       ":s\n{1 Hello\n{1 World}\nWait 1\n",
       {},
       {{3,
         "warning: this line is text of the message block opened on line 2, not a block of its own: that block's } "
         "is missing before it\n"}}},
      {"the window number alone", "{5\n", {}, {{1, atEnd}}},
      // What left it open is said, once.
      {"a #} that takes the }",
       "{1 Score #}\nWait 1\n",
       {},
       {{1,
         "warning: #} is read as one character, \"}\", so the message does not end there: write ## for a # in "
         "message text\n"}}},
      // A sequence left open is what is said, and the line after is read afresh.
      {"a sequence open at the end",
       "{1 \\Face(1, 2\n",
       {{1,
         "Script Compile Error:\\Face( is not closed on its line: the ) after its operands is missing.\n[{1 \\Face(1, "
         "2]\n"}},
       {}},
      {"closed over lines", ":s\n{1 Hello\n  World\n}\n:next\n", {}, {}},
      {"a text that begins with a colon", ":s\n{1 Time\n:10 past\n:Note this}\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CompileResult r = CompileScript(c.source);
    EXPECT_EQ(MessagesOf(r.errors), c.errors);
    EXPECT_EQ(MessagesOf(r.warnings), c.warnings);
  }
}

// A sequence whose ) is missing with text after it on its own line: named
// as not closed, as at the line's end, not as a name not found in its text.
TEST(ScriptCompiler, AnOpenSequenceWithTextAfterItIsNamedAsNotClosed) {
  const struct {
    std::string line;
    std::string after;
  } cases[] = {
      // \R("霧", "きり"です。}
      {"{1 \\R(\"\x96\xb6\", \"\x82\xab\x82\xe8\"\x82\xc5\x82\xb7\x81\x42}", "\x82\xc5\x82\xb7\x81\x42}"},
      {"{1 The \\R(\"castle\", \"shiro\"is old.}", "is old.}"},
      {"{1 \\Col(2 red}", "red}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const CompileResult r = CompileScript(":s\n" + c.line + "\nWait 1\n");
    const std::string name = c.line.substr(c.line.find('\\'), c.line.find('(') - c.line.find('\\') + 1);
    EXPECT_EQ(MessagesOf(r.errors), (std::vector<std::pair<int, std::string>>{
                                        {2, "Script Compile Error:" + name +
                                                " is not closed on its line: the ) after its operands is "
                                                "missing, so \"" +
                                                c.after + "\" is read as its operands.\n[" + c.line + "]\n"}}));
  }
  // A ) or ; still to come: the name is what could not be read.
  const CompileResult later = CompileScript("{30 \\v 1 abc;}\n");
  EXPECT_EQ(MessagesOf(later.errors),
            (std::vector<std::pair<int, std::string>>{
                {1, "Script Compile Error:Undefined command or macro.\n[{30 \\v 1 abc;}]\nat abc\n"}}));
}

// Past 100 errors or 100 warnings the rest are counted, and the report
// ends with a line that says how many from where.
TEST(ScriptCompiler, ErrorsAndWarningsPastTheirBoundAreCounted) {
  std::string errors;
  for (int i = 0; i < 150; ++i) errors += "Bogus\n";
  const CompileResult r = CompileScript(errors);
  ASSERT_EQ(r.errors.size(), kMaxKeptMessages);
  EXPECT_EQ(r.errors.back().line, 100);
  EXPECT_EQ(r.unkeptErrors, 50);
  EXPECT_EQ(r.firstUnkeptErrorLine, 101);
  const std::vector<std::string> report = CompileReport("a.qbs", r);
  ASSERT_EQ(report.size(), 101u);
  EXPECT_EQ(report[99], "a.qbs:100: Script Compile Error:Undefined command. [Bogus]");
  EXPECT_EQ(report[100], "a.qbs:101: 50 more errors from this line on are not shown");

  std::string warnings = ":s\n";
  for (int i = 0; i < 101; ++i) warnings += "{1 \\eA}\n";
  warnings += "Bogus\n";
  const CompileResult w = CompileScript(warnings);
  EXPECT_EQ(w.warnings.size(), kMaxKeptMessages);
  EXPECT_EQ(w.unkeptWarnings, 1);
  const std::vector<std::string> said = CompileReport("a.qbs", w);
  ASSERT_EQ(said.size(), 102u);
  EXPECT_EQ(said[100], "a.qbs:102: 1 more warning from this line on is not shown");
  EXPECT_EQ(said[101], "a.qbs:103: Script Compile Error:Undefined command. [Bogus]");
}

// Lines are counted as the compiler goes: every message keeps its line
// with CR LF, LF and lines of blanks alike.
TEST(ScriptCompiler, MessagesKeepTheirLinesDeepInAScript) {
  std::string source;
  for (int i = 0; i < 3000; ++i) source += (i % 2 ? "Wait 1\r\n" : "\r\n  \n");
  source += "{1 \\eA}\nBogus\n{1 \\Face(1, 2\n";
  const CompileResult r = CompileScript(source);
  EXPECT_EQ(MessagesOf(r.warnings),
            (std::vector<std::pair<int, std::string>>{
                {4501,
                 "warning: \\eA is read as \\ea, not as \\e and then \"A\": write \\ea for the first, \\e A "
                 "for the second\n"}}));
  ASSERT_EQ(r.errors.size(), 2u);
  EXPECT_EQ(r.errors[0].line, 4502);
  EXPECT_EQ(r.errors[1].line, 4503);
}

// A file that is not Shift-JIS text is refused whole at once, on one line.
TEST(ScriptCompiler, Utf16AndZeroBytesAreRefusedAtOnce) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    std::string source;
    int line;
    const char* text;
  } cases[] = {
      {"UTF-16 LE with its mark", "\xFF\xFEW\0a\0i\0t\0 \0001\0\n\0"s, 1, kUtf16Text},
      {"UTF-16 BE with its mark", "\xFE\xFF\0W\0a\0i\0t\0 \0001\0\n"s, 1, kUtf16Text},
      {"UTF-16 LE without it", "W\0a\0i\0t\0 \0001\0\n\0B\0o\0g\0u\0s\0\n\0"s, 1, kUtf16Text},
      {"UTF-16 BE without it", "\0W\0a\0i\0t\0 \0001\0\n\0B\0o\0g\0u\0s\0\n"s, 1, kUtf16Text},
      {"a zero byte on line 3", "Wait 1\nWait 2\nWait\0 3\nBogus\n"s, 3, kZeroByteText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CompileResult r = CompileScript(c.source);
    EXPECT_EQ(MessagesOf(r.errors), (std::vector<std::pair<int, std::string>>{{c.line, c.text}}));
    EXPECT_TRUE(r.warnings.empty());
  }
}

// A space right after a sequence's operands is dropped: said where it
// stood between typed text and a word, with the way to keep it.
TEST(ScriptCompiler, ASpaceDroppedAfterASequenceIsWarnedOf) {
  const auto dropped = [](const std::string& sequence, const std::string& word) {
    return "warning: the space after " + sequence + " is dropped, so \"" + word +
           "\" is typed right after the text before it: write " + sequence + "\\ " + word + " to keep the space\n";
  };
  const struct {
    std::string source;
    std::vector<std::pair<int, std::string>> warnings;
  } cases[] = {
      {"{1 Look\\Col(5) at that}\n", {{1, dropped("\\Col(5)", "at")}}},
      {"{1 Hi, \\$ 300; stretches.}\n", {{1, dropped("\\$ 300;", "stretches.")}}},
      {"{1 The \\R(\"castle\", \"shiro\")  is old\\Col(1) \"here\"}\n",
       {{1, dropped("\\R(\"castle\", \"shiro\")", "is")}, {1, dropped("\\Col(1)", "\"here\"")}}},
      {"{1 one\n\\Col(2) two}\n", {{2, dropped("\\Col(2)", "two")}}},
      // Nothing typed before it, a space before the sequence, or kept.
      {"{1 \\Col(5) at}\n", {}},
      {"{1 Look \\Col(5)at}\n", {}},
      {"{1 Look\\Col(5)\\ at}\n", {}},
      {"{1 Look\\n\\Col(5) at\\e\\Col(2) x\\v 1, 2; y}\n", {}},
      // What follows a word without a space, the line's end, a sequence.
      {"{1 Look\\Col(5) .}\n", {}},
      {"{1 Look\\Col(5) \n at}\n", {}},
      {"{1 Look\\Col(5) \\n}\n", {}},
      {"{1 Look\\Col(5) }\n", {}},
      // Japanese text has no spaces between words.
      {"{1 \x82\xa0\\Col(5) \x82\xa2}\n", {}},
      // A sequence without operands ends with the space, as the guide has it.
      {"{1 \\e Hello\\n World}\n", {}},
  };
  for (const auto& c : cases) {
    const CompileResult r = CompileScript(c.source);
    EXPECT_TRUE(r.ok()) << c.source;
    EXPECT_EQ(MessagesOf(r.warnings), c.warnings) << c.source;
  }
  // The text is as before: the space is still dropped.
  EXPECT_EQ(std::string(Compile("{1 Look\\Col(5) at}\n").script.pool.data(), 8), std::string("Look\0at\0", 8));
}

// Jump, Call and CallSub look for their label in the running script: a
// literal label that is not in the file is said at the jump.
TEST(ScriptCompiler, AJumpToALabelNotInTheFileIsWarnedOf) {
  const auto missing = [](const std::string& command, const std::string& label) {
    return "warning: " + command + " \"" + label + "\": this file has no label :" + label +
           ", so it is not made when it runs (for a label in another script: Ext" + command + " \"script\", \"" +
           label + "\")\n";
  };
  const CompileResult r = CompileScript(
      ":s\nJump \"nowhere\"\nCall \"Later\"\nCallSub \"gone\", 2100, 1\nJump \"s\"\n:later\nExtJump \"a\", \"b\"\n"
      "Jump @5\nGetLabel \"none\", 10, 11\nCall \"later x\"\n:\x82\xa0\nJump \"\x82\xa0\"\n");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(MessagesOf(r.warnings), (std::vector<std::pair<int, std::string>>{{2, missing("Jump", "nowhere")},
                                                                              {4, missing("CallSub", "gone")}}));
}

// If, On, Loop and CAnime name labels of the running script too.
TEST(ScriptCompiler, TheOtherCommandsOfTheRunningScriptsLabelsAreChecked) {
  const std::string tail = ", so it is not made when it runs";
  const CompileResult r = CompileScript(
      ":s\nIf @1 == 2, \"gone\"\nOn @2, \"s\", \"lost\", \"S\"\nLoop 3, \"s\"\nLoop 3, \"away\"\nCAnime 5, \"run\"\n"
      "If 1, \"s\"\n");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(MessagesOf(r.warnings),
            (std::vector<std::pair<int, std::string>>{
                {2, "warning: If \"gone\": this file has no label :gone" + tail + "\n"},
                {3, "warning: On \"lost\": this file has no label :lost" + tail + "\n"},
                {5, "warning: Loop \"away\": this file has no label :away" + tail + "\n"},
                {6, "warning: CAnime \"run\": this file has no label :run" + tail +
                        " (for a label in another script: CExtAnime object, \"script\", \"run\")\n"},
            }));
}

// Blocks run by their nesting depth: one left open, or ended by the other
// kind's end, is said at its line.
TEST(ScriptCompiler, BlocksLeftOpenOrClosedByTheWrongEndAreWarnedOf) {
  const struct {
    const char* what;
    std::string source;
    std::vector<std::pair<int, std::string>> warnings;
  } cases[] = {
      {"nested as they should be", "If2 @1\nSwitch @2\nCase 1\nIf2 @3\nElse\nEndIf\nEndSwitch\nElse\nEndIf\n", {}},
      {"an If2 without its EndIf",
       "Wait 1\nIf2 @1\nWait 2\nIf2 @2\nEndIf\n",
       {{2, "warning: this If2 has no EndIf after it in this file: write one where its block ends\n"}}},
      {"a Switch without its EndSwitch",
       "Switch @1\nCase 1\nWait 1\n",
       {{1, "warning: this Switch has no EndSwitch after it in this file: write one where its block ends\n"}}},
      {"an EndIf with no If2",
       "Wait 1\nEndIf\n",
       {{2, "warning: EndIf with no If2 open before it: it belongs to no block\n"}}},
      {"an Else and a Case with none",
       "Else\nCase 2\n",
       {{1, "warning: Else with no If2 open before it: it belongs to no block\n"},
        {2, "warning: Case with no Switch open before it: it belongs to no block\n"}}},
      {"a Switch ended by EndIf",
       "Switch @1\nCase 1\nEndIf\n",
       {{3,
         "warning: EndIf inside the Switch of line 1, which ends with EndSwitch: write that, or close it before "
         "EndIf\n"}}},
      {"a Case inside an If2",
       "If2 @1\nCase 1\nEndIf\n",
       {{2, "warning: Case inside the If2 of line 1, which is not closed before it\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CompileResult r = CompileScript(c.source);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(MessagesOf(r.warnings), c.warnings);
  }
}

// A backslash before a letter that starts no sequence is dropped and the
// letters typed: a misspelt name, said at its line. Escapes of anything
// else, and sequences the table has, say nothing.
TEST(ScriptCompiler, ABackslashBeforeLettersOfNoSequenceIsWarnedOf) {
  const CompileResult r = CompileScript(
      "{1 \\Colr(2)red\\n\\Hello there}\n{1 \\Col(2)\\ \\#5 \\\\\\\\ \\} \\1 \\\x82\xa0\\n\\NAME(1, 2)}\n");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(MessagesOf(r.warnings),
            (std::vector<std::pair<int, std::string>>{
                {1,
                 "warning: \\Colr( is not a control sequence, so the \\ is dropped and \"Colr(\" is typed as text: "
                 "check the sequence's name\n"},
                {1,
                 "warning: \\Hello is not a control sequence, so the \\ is dropped and \"Hello\" is typed as text: "
                 "check the sequence's name\n"},
            }));
}

}  // namespace
}  // namespace emaki
