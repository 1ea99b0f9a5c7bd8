// The command-line compiler gives the same bytes as the engine's compiler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "script/compiled_script.h"
#include "script/script_compiler.h"

#ifdef EMAKI_QBSC_PATH

namespace emaki {
namespace {

namespace fs = std::filesystem;

class Qbsc : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests of this fixture that run in parallel processes out of each
    // other's folder.
    dir_ =
        fs::temp_directory_path() / ("emaki_qbsc_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by a run that died before TearDown could satisfy a Read or break a check that
    // nothing was written.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode keeps CP932 bytes and line ends as given. The temporary stream closes at the end
  // of the statement, so the text is on disk before Run starts.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::vector<uint8_t> Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so a missing output shows up as a failed
    // comparison.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int Run(const std::string& args) {
    // The shell splits args at spaces, and 2> truncates err.txt, so no messages carry over from an
    // earlier Run.
    const std::string command = std::string(EMAKI_QBSC_PATH) + " " + args + " 2>" + (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code, so it has to be unpacked. A child that
    // ended without exiting gives -1, which no test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Errors() {
    auto bytes = Read("err.txt");
    return std::string(bytes.begin(), bytes.end());
  }

  fs::path dir_;
};

const char kSource[] =
    ":start\n"
    "@100 = 5 + 2 * 3\n"
    "If2 @100 == 11\n"
    "  {1 Hello\\nWorld}\n"
    "EndIf\n"
    ":Next  rest ignored\n"
    "CPos 1 2 \"x\"\n";

TEST_F(Qbsc, WritesWhatTheEngineCompiles) {
  Write("a.qbs", kSource);
  // Without -o the compiled file lands beside its source, as a.qbx.
  ASSERT_EQ(Run((dir_ / "a.qbs").string()), 0) << Errors();
  const CompileResult engine = CompileScript(kSource);
  ASSERT_TRUE(engine.ok());
  EXPECT_EQ(Read("a.qbx"), EncodeCompiledScript(engine.script));
}

TEST_F(Qbsc, OutputFileAndFolder) {
  Write("a.qbs", "Wait 1\n");
  Write("b.qbs", "Wait 2\n");
  ASSERT_EQ(Run("-o " + (dir_ / "one.qbx").string() + " " + (dir_ / "a.qbs").string()), 0) << Errors();
  EXPECT_FALSE(Read("one.qbx").empty());
  // Nothing has made "out" before this, so the tool must create the folder for its two results.
  ASSERT_EQ(Run("-o " + (dir_ / "out").string() + " " + (dir_ / "a.qbs").string() + " " + (dir_ / "b.qbs").string()), 0)
      << Errors();
  EXPECT_EQ(Read("out/a.qbx"), EncodeCompiledScript(CompileScript("Wait 1\n").script));
  EXPECT_EQ(Read("out/b.qbx"), EncodeCompiledScript(CompileScript("Wait 2\n").script));
}

// The compiled file is named as the engine looks for it: only a .qbs (in
// any case) is replaced, and a dot of the name's own stays ("day1.5").
TEST_F(Qbsc, KeepsADotOfTheNameInTheCompiledFileName) {
  Write("day1.5.qbs", "Wait 4\n");
  Write("day2.5", "Wait 5\n");
  Write("day3.QBS", "Wait 6\n");
  ASSERT_EQ(Run("-o " + (dir_ / "out").string() + " " + (dir_ / "day1.5.qbs").string() + " " +
                (dir_ / "day2.5").string() + " " + (dir_ / "day3.QBS").string()),
            0)
      << Errors();
  EXPECT_EQ(Read("out/day1.5.qbx"), EncodeCompiledScript(CompileScript("Wait 4\n").script));
  EXPECT_EQ(Read("out/day2.5.qbx"), EncodeCompiledScript(CompileScript("Wait 5\n").script));
  EXPECT_EQ(Read("out/day3.qbx"), EncodeCompiledScript(CompileScript("Wait 6\n").script));
  // Treating ".5" as an extension, as replace_extension would, turns day2.5 into day2.qbx.
  EXPECT_FALSE(fs::exists(dir_ / "out/day2.qbx"));
}

TEST_F(Qbsc, OutputFolderNamedWithASeparatorIsMade) {
  Write("a.qbs", "Wait 3\n");
  ASSERT_EQ(Run("-o " + (dir_ / "ScrBin").string() + "/ " + (dir_ / "a.qbs").string()), 0) << Errors();
  EXPECT_EQ(Read("ScrBin/a.qbx"), EncodeCompiledScript(CompileScript("Wait 3\n").script));
}

TEST_F(Qbsc, ErrorsNameFileAndLineAndWriteNothing) {
  Write("bad.qbs", "Wait 1\nFoo 2\n");
  EXPECT_EQ(Run((dir_ / "bad.qbs").string()), 1);
  EXPECT_NE(Errors().find("bad.qbs:2: Script Compile Error:Undefined command. [Foo 2]"), std::string::npos) << Errors();
  EXPECT_FALSE(fs::exists(dir_ / "bad.qbx"));
}

// A sequence it cannot read in message text: the block, then the name.
TEST_F(Qbsc, AnUnreadSequenceIsNamedAfterItsBlock) {
  Write("dash.qbs", "Wait 1\n{30 \\e\\mdash}\n");
  EXPECT_EQ(Run((dir_ / "dash.qbs").string()), 1);
  EXPECT_EQ(Errors(), (dir_ / "dash.qbs").string() +
                          ":2: Script Compile Error:Undefined command or macro. [{30 \\e\\mdash}] at \\mdash\n");
}

// A register operand written where a comma is missing: the error says so.
TEST_F(Qbsc, AMissingCommaBeforeARegisterIsNamed) {
  Write("comma.qbs", "Wait 1\n{671 \\w\\v 110 @762;}\n");
  EXPECT_EQ(Run((dir_ / "comma.qbs").string()), 1);
  EXPECT_EQ(Errors(), (dir_ / "comma.qbs").string() +
                          ":2: Script Compile Error:Undefined command or macro. [{671 \\w\\v 110 @762;}] at @ a "
                          "comma must come before @ (only a number or a text in quotes may follow an operand without "
                          "one)\n");
}

// A sequence run into a capital letter of English text is compiled as the
// engine reads it, and said once for its place with both readings.
TEST_F(Qbsc, WarnsOfASequenceRunIntoACapitalAndStillCompiles) {
  const std::string source = "Wait 1\n{30 \\eA poster\\eA}\n{30 \\e\x82\xa0\\e A}\n";
  Write("fair.qbs", source);
  // A warning goes to stderr but leaves the status at 0.
  ASSERT_EQ(Run((dir_ / "fair.qbs").string()), 0) << Errors();
  EXPECT_EQ(Errors(), (dir_ / "fair.qbs").string() +
                          ":2: warning: \\eA is read as \\ea, not as \\e and then \"A\": write \\ea for the first, "
                          "\\e A for the second\n");
  EXPECT_EQ(Read("fair.qbx"), EncodeCompiledScript(CompileScript(source).script));
}

TEST_F(Qbsc, RefusesAUtf8Source) {
  // Only the byte-order mark is at fault here: the rest is plain ASCII.
  Write("u.qbs", "\xEF\xBB\xBFWait 1\n");
  EXPECT_EQ(Run((dir_ / "u.qbs").string()), 1);
  EXPECT_NE(Errors().find("u.qbs:1: scripts are Shift-JIS (CP932); this file looks like UTF-8\n"), std::string::npos)
      << Errors();
  EXPECT_FALSE(fs::exists(dir_ / "u.qbx"));
}

TEST_F(Qbsc, UsageErrors) {
  // Status 2 marks a bad command line, apart from 1 for a script that does not compile.
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run("-o"), 2);
  EXPECT_EQ(Run("--bogus x.qbs"), 2);
}

}  // namespace
}  // namespace emaki

#endif
