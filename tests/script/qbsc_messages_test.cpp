// What the command-line compiler says about message text a maker wrote
// meaning something else: a '#' that takes the character after it, a line
// pasted in as UTF-8, and a control sequence whose ')' or closing quote is
// missing, each named at its own line.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef EMAKI_QBSC_PATH

namespace emaki {
namespace {

namespace fs = std::filesystem;

class QbscMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("emaki_qbsc_messages_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Compiles a.qbs in the test's folder; the status, and stderr in *errors.
  int Compile(const std::string& source, std::string* errors) {
    std::ofstream(dir_ / "a.qbs", std::ios::binary) << source;
    const std::string command = "cd '" + dir_.string() + "' && '" + std::string(EMAKI_QBSC_PATH) + "' a.qbs 2>err.txt";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_ / "err.txt", std::ios::binary);
    errors->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

const std::string kHashAdvice = ": write ## for a # in message text";

TEST_F(QbscMessages, AHashThatTakesABraceABackslashOrTheLineEndIsWarned) {
  const struct {
    const char* text;
    std::string said;
  } cases[] = {
      {"{1 Score #}\n",
       "a.qbs:2: warning: #} is read as one character, \"}\", so the message does not end there" + kHashAdvice},
      {"{1 AB#\\nX}\n",
       "a.qbs:2: warning: #\\ is read as one character, \"\\\", so what follows it is text, not a "
       "control sequence" +
           kHashAdvice},
      {"{1 AB#\nX}\n",
       "a.qbs:2: warning: # at the end of a line is read as one character with the first character "
       "of the next line" +
           kHashAdvice},
      // Written as the guide has them: no word.
      {"{1 Room ##5, a \\\\\\\\ and \x81\x94 5}\n", ""},  // ＃
      {"{1 Score ##}\n", ""},
      {"{1 AB##\\nX}\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string errors;
    EXPECT_EQ(Compile(std::string(":s\n") + c.text + "Wait 1\n", &errors), 0) << errors;
    EXPECT_EQ(errors, c.said.empty() ? "" : c.said + "\n");
  }
}

TEST_F(QbscMessages, ALineOfUtf8InAShiftJisScriptIsNamed) {
  // Shift-JIS あ on line 2; line 3 pasted as UTF-8: こんにちは.
  const std::string source =
      ":s\n{1 \x82\xa0}\n{1 \xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf}\n"
      // One accented letter is too little to tell.
      "{1 caf\xc3\xa9}\nWait 1\n";
  std::string errors;
  EXPECT_EQ(Compile(source, &errors), 0) << errors;
  EXPECT_EQ(errors,
            "a.qbs:3: warning: this line reads as UTF-8, not Shift-JIS (CP932), and shows as other characters: save "
            "the script as Shift-JIS\n");
}

TEST_F(QbscMessages, AnUnclosedSequenceOrQuoteIsNamedAtItsOwnLine) {
  const struct {
    const char* what;
    std::string source;
    std::string said;
  } cases[] = {
      {"a reading without its )", ":s\n{1 \\R(\"\x96\xb6\", \"\x82\xa0\"\nWait 1\n",
       "a.qbs:2: Script Compile Error:\\R( is not closed on its line: the ) after its operands is missing. [{1 "
       "\\R(\"\xe9\x9c\xa7\", \"\xe3\x81\x82\"]\n"},
      {"a face without its )", ":s\n{1 \\Face(1, 2\n{1 text}\n",
       "a.qbs:2: Script Compile Error:\\Face( is not closed on its line: the ) after its operands is missing. [{1 "
       "\\Face(1, 2]\n"},
      {"a quote without its end", ":s\n{1 \\Face(\"taro, 2)}\nWait 1\n",
       "a.qbs:2: Script Compile Error:a text in quotes is not closed on its line, so \\Face( is not closed either. "
       "[{1 \\Face(\"taro, 2)}]\n"},
      {"open at the end of the script", ":s\n{1 \\Face(1, 2\n",
       "a.qbs:2: Script Compile Error:\\Face( is not closed on its line: the ) after its operands is missing. [{1 "
       "\\Face(1, 2]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors;
    EXPECT_EQ(Compile(c.source, &errors), 1);
    EXPECT_EQ(errors, c.said);
  }
}

TEST_F(QbscMessages, AListOverTwoLinesStillCompiles) {
  std::string errors;
  EXPECT_EQ(Compile(":s\n{1 \\Face(1,\n 2)text}\nWait 1\n", &errors), 0);
  EXPECT_EQ(errors, "");
  // Closed on the next line with an operand too many: that is the error.
  EXPECT_EQ(Compile(":s\n{1 \\Face(1,\n 2, 3)text}\nWait 1\n", &errors), 1);
  EXPECT_EQ(errors, "a.qbs:3: Script Compile Error:Invalid right param num.\n");
}

// What qbsc says of a statement past the operand byte, a sequence left
// open with text after it, and a file that is not Shift-JIS text: each an
// error at its line, and nothing written.
TEST_F(QbscMessages, LimitsAndOpenBlocksAreRefusedWithTheirLine) {
  std::string regSet = "RegSet 1000";
  for (int i = 1; i <= 255; ++i) regSet += ", " + std::to_string(i);
  const struct {
    const char* what;
    std::string source;
    std::string said;
  } cases[] = {
      {"256 operands", ":s\n" + regSet + "\nWait 1\n",
       "a.qbs:2: Script Compile Error:RegSet has 256 operands, and a statement holds at most 255: split it in two. [" +
           regSet + "]\n"},
      // \R("霧", "きり"です。}
      {"a reading without its ), text after it",
       ":s\n{1 \\R(\"\x96\xb6\", \"\x82\xab\x82\xe8\"\x82\xc5\x82\xb7\x81\x42}\nWait 1\n",
       "a.qbs:2: Script Compile Error:\\R( is not closed on its line: the ) after its operands is missing, so "
       "\"\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82}\" is read as its operands. [{1 \\R(\"\xe9\x9c\xa7\", "
       "\"\xe3\x81\x8d\xe3\x82\x8a\"\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82}]\n"},
      {"UTF-16 with its mark", std::string("\xFF\xFE:\0s\0\n\0", 8),
       "a.qbs:1: scripts are Shift-JIS (CP932); this file looks like UTF-16: save it as Shift-JIS\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors;
    EXPECT_EQ(Compile(c.source, &errors), 1);
    EXPECT_EQ(errors, c.said);
    EXPECT_FALSE(fs::exists(dir_ / "a.qbx"));
  }
}

// A hundred thousand error lines: a hundred said, and one line for the rest.
TEST_F(QbscMessages, AFileOfErrorsIsCutAfterAHundred) {
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "Bogus\n";
  std::string errors;
  EXPECT_EQ(Compile(source, &errors), 1);
  std::string expected;
  for (int i = 1; i <= 100; ++i)
    expected += "a.qbs:" + std::to_string(i) + ": Script Compile Error:Undefined command. [Bogus]\n";
  expected += "a.qbs:101: 99900 more errors from this line on are not shown\n";
  EXPECT_EQ(errors, expected);
}

// A block whose } is missing takes the rest of the script, labels and all:
// said at the line that opened it and at each line it swallowed that reads
// as a label. The script compiles as it always has.
TEST_F(QbscMessages, AnOpenMessageBlockIsNamedAtItsLine) {
  std::string errors;
  EXPECT_EQ(Compile(":s\n{0 text\nWait 1\n:later\nWait 2\n", &errors), 0);
  EXPECT_EQ(errors,
            "a.qbs:2: warning: the message block opened on this line is not closed: its } is missing, so the rest of "
            "the script is its text\n"
            "a.qbs:4: warning: this line is text of the message block opened on line 2, not a label: that block's } "
            "is missing before it\n");
}

// The warnings a maker of English text meets: a space dropped after a
// sequence's operands, and a jump to a label the file does not have. The
// file compiles.
TEST_F(QbscMessages, ADroppedSpaceAndAMissingLabelAreWarned) {
  std::string errors;
  EXPECT_EQ(Compile(":s\n{1 Look\\Col(5) at that.\\Col(1)}\nJump \"nowhere\"\nCall \"S\"\n", &errors), 0);
  EXPECT_EQ(errors,
            "a.qbs:2: warning: the space after \\Col(5) is dropped, so \"at\" is typed right after the text before "
            "it: write \\Col(5)\\ at to keep the space\n"
            "a.qbs:3: warning: Jump \"nowhere\": this file has no label :nowhere, so it is not made when it runs (for "
            "a label in another script: ExtJump \"script\", \"nowhere\")\n");
  EXPECT_TRUE(fs::exists(dir_ / "a.qbx"));
}

}  // namespace
}  // namespace emaki

#endif
