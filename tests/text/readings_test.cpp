// Readings as a window set up by a game draws them: on the window's key
// colour, two half-width base characters each at a place of their own, and
// one stderr line when a reading has no font or falls outside its window;
// and a line that runs past the window's edge named once for its statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "message_test_util.h"
#include "platform/text_encoding.h"

namespace emaki {
namespace {

using test::kKey;
using test::kWhite;
using test::MessageTest;

// TSet and the defaults of a game: no \ColF, the ruby colours as TSet left
// them; text starts one reading (font 6 raises by 10) below the top.
const std::string kGameWindow =
    "TSet 5, 18, 0, 0, 0, 1, 0, 0\n"
    "{5 \\md 1 18 24 24 24 24;\\mdr 3 6 12 12 12 12;\\xp 0, 12;\\e}\n";

class ReadingsTest : public MessageTest {
 protected:
  // The game's script (UTF-8 here, Shift-JIS for the compiler) run until
  // it has finished.
  void Play(const std::string& window, const std::string& body) {
    ASSERT_TRUE(runner.StartWith(platform::Utf8ToCp932(":s\n" + window + body + "\nRegSet 100, 1\nWait 100000\n")));
    for (int i = 0; i < 10 && !Finished(); ++i) runner.Tick();
    ASSERT_TRUE(Finished());
  }
  // The stderr lines that contain `part`.
  std::vector<std::string> LinesWith(const std::string& part) {
    std::vector<std::string> out;
    for (const std::string& line : runner.log())
      if (line.find(part) != std::string::npos) out.push_back(line);
    return out;
  }
  // Pixels that are neither the key colour nor white.
  int OtherIn(int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t p = Pixel(x, y) & 0xFFFFFF;
        count += p != (kKey & 0xFFFFFF) && p != (kWhite & 0xFFFFFF) ? 1 : 0;
      }
    return count;
  }
};

TEST_F(ReadingsTest, AReadingStandsOnTheKeyColourAsItsBaseDoes) {
  Play(kGameWindow, "{5 \\R(\"空\", \"そら\")\\RA(\"・\")あ}");
  // The reading (y 2 to 14) and the mark over あ: white ink on the key.
  EXPECT_GT(InkIn(kWhite, 0, 0, 48, 12), 10) << "the reading and the mark are drawn";
  EXPECT_EQ(OtherIn(0, 0, 400, 200), 0) << "no box of another colour around them";
}

TEST_F(ReadingsTest, TwoHalfWidthCharactersUnderAWiderReadingStandApart) {
  const struct {
    const char* base;
    const char* reading;
    int secondAt;  // where the second character's cell starts
    int end;       // and ends: the reading's end
  } cases[] = {
      // Reading 3 x 12 = 36: "1" at 0, "0" at 24.
      {"10", "じゅう", 24, 36},
      // Reading 8 x 6 = 48: "M" at 0, "W" at 36.
      {"MW", "abcdefgh", 36, 48},
  };
  for (const auto& c : cases) {
    for (bool name : {false, true}) {
      SCOPED_TRACE(std::string(c.base) + (name ? " by \\NameR(" : " by \\R("));
      SetUp();
      const std::string draw = name ? "VoiceChrSet 1, 0, 0, -1, -1, -1, -1, \"" + std::string(c.base) + "\", \"" +
                                          c.reading + "\", \"\", \"\", \"\", \"\", \"\", \"\"\n{5 \\NameR(0, 1)}"
                                    : "{5 \\R(\"" + std::string(c.base) + "\", \"" + c.reading + "\")}";
      Play(kGameWindow, draw);
      // The base line is y 12 to 36.
      EXPECT_GT(InkIn(kWhite, 0, 12, 12, 36), 10) << "the first character at the left";
      EXPECT_GT(InkIn(kWhite, c.secondAt, 12, c.end, 36), 10) << "the second at its own place";
      EXPECT_EQ(InkIn(kWhite, 13, 12, c.secondAt - 1, 36), 0) << "nothing between them";
    }
  }
}

TEST_F(ReadingsTest, AReadingWithoutARubyFontIsSaidOnce) {
  Play("TSet 5, 18, 0, 0, 0, 1, 0, 0\n{5 \\md 1 18 24 24 24 24;\\xp 0, 12;\\e}\n",
       "{5 \\R(\"霧雨館\", \"きりさめかん\")\\R(\"空\", \"そら\")}");
  const std::vector<std::string> lines = LinesWith("reading");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Script/main.qbs:4"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("きりさめかん"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\\mdr"), std::string::npos) << lines[0];
  EXPECT_GT(InkIn(kWhite, 0, 12, 72, 36), 10) << "the base is drawn";
}

TEST_F(ReadingsTest, AReadingAboveTheWindowIsSaidOnce) {
  Play("TSet 5, 18, 0, 0, 0, 1, 0, 0\n{5 \\md 1 18 24 24 24 24;\\mdr 3 6 12 12 12 12;\\e}\n",
       "{5 \\R(\"空\", \"そら\")\\R(\"海\", \"うみ\")}");
  const std::vector<std::string> lines = LinesWith("reading");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Script/main.qbs:4"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"そら\" lies 10 pixels above"), std::string::npos) << lines[0];
  EXPECT_TRUE(LinesWith("no ruby font").empty());
}

TEST_F(ReadingsTest, ALineRunningPastTheWindowIsSaidOnceForItsStatement) {
  // 400 pixels at a half-width advance of 12: 33 columns.
  const std::string row(40, 'A');
  Play(kGameWindow,
       "@1 = 0\n"
       ":again\n"
       "{5 \\e" +
           row +
           "}\n"
           "@1 = @1 + 1\n"
           "If @1 < 3, \"again\"\n"
           "RegSetStr 300, 8, \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\n"
           "{5 \\e" +
           std::string(20, 'B') + "\\$ 300;}\n{5 \\e短い}");
  const std::vector<std::string> lines = LinesWith("runs past");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("Script/main.qbs:6: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("column 34"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("33 half-width or 16 full-width"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("Script/main.qbs:10: "), std::string::npos) << "the name pushed it past: " << lines[1];
}

}  // namespace
}  // namespace emaki
