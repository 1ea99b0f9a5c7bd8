// '#' and '\' in message text, compiled by the script compiler and drawn
// into a window: what each way of writing them shows. '#' and the
// character after it name one custom glyph, drawn as that character when
// there is none; '\' and the character after it are that character.
#include <string>
#include <vector>

#include "display/surface/surface_table.h"
#include "message_test_util.h"

namespace emaki::test {
namespace {

class HashBackslashText : public MessageTest {
 protected:
  struct Drawn {
    std::vector<uint32_t> pixels;
    int32_t lineChars = 0;
    int32_t lineCount = 0;
    bool closed = false;  // the message ended and the script went on
  };

  // `warned`: what the compiler is to say about the message's line.
  Drawn Draw(const std::string& text, const std::string& warned = "") {
    SetUp();
    MessagePage().charWaitSettings = {0, 0};
    Drawn d;
    EXPECT_TRUE(runner.StartWith(":s\n" + kWindowSetUp + "{5 " + text + "}\nRegSet 100, 1\nWait 100000\n"));
    EXPECT_EQ(runner.log(), warned.empty() ? std::vector<std::string>{}
                                           : std::vector<std::string>{"Script/main.qbs:4: warning: " + warned +
                                                                      ": write ## for a # in message text\n"});
    runner.Tick();
    runner.Tick();
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) d.pixels.push_back(reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x]);
    d.lineChars = Window().lineChars;
    d.lineCount = Window().lineCount;
    d.closed = Finished();
    TearDown();
    return d;
  }

  // The pixels of half-width cells [first, first + count) of the first line.
  static std::vector<uint32_t> Cells(const Drawn& d, int first, int count) {
    std::vector<uint32_t> out;
    for (int y = 0; y < 24; ++y)
      for (int x = first * 12; x < (first + count) * 12; ++x) out.push_back(d.pixels[y * 400 + x]);
    return out;
  }
  static bool HasInk(const std::vector<uint32_t>& cells) {
    for (uint32_t p : cells)
      if (p != kKey) return true;
    return false;
  }
};

TEST_F(HashBackslashText, EachWayOfWritingThemShowsWhatTheGuideSays) {
  const Drawn plain = Draw("Room 5");
  ASSERT_EQ(plain.lineChars, 6);

  // The guide's way: ## shows one '#', between "Room " and "5".
  const Drawn doubled = Draw("Room ##5");
  EXPECT_TRUE(doubled.closed);
  EXPECT_EQ(doubled.lineChars, 7);
  EXPECT_EQ(Cells(doubled, 0, 5), Cells(plain, 0, 5));
  EXPECT_TRUE(HasInk(Cells(doubled, 5, 1)));
  EXPECT_EQ(Cells(doubled, 6, 1), Cells(plain, 5, 1));
  EXPECT_NE(Cells(doubled, 5, 1), Cells(plain, 5, 1));

  // A single '#' takes the character after it: "Room 5", as ever.
  EXPECT_EQ(Draw("Room #5").pixels, plain.pixels);
  // So does '\#': the escape stores the '#', which then takes the '5'.
  EXPECT_EQ(Draw("Room \\#5").pixels, plain.pixels);

  // ## before the end of the message and before a control sequence.
  const Drawn score = Draw("Room ##");
  EXPECT_TRUE(score.closed);
  EXPECT_EQ(Cells(score, 0, 6), Cells(doubled, 0, 6));
  EXPECT_EQ(score.lineChars, 6);
  const Drawn broken = Draw("AB##\\nX");
  EXPECT_TRUE(broken.closed);
  EXPECT_EQ(broken.lineCount, 1);  // the second line
  EXPECT_EQ(broken.lineChars, 1);

  // A single '#' there takes the '}' or the '\' (both warned by the compiler).
  EXPECT_FALSE(Draw("Room #", "#} is read as one character, \"}\", so the message does not end there").closed);
  const Drawn lost =
      Draw("AB#\\nX", "#\\ is read as one character, \"\\\", so what follows it is text, not a control sequence");
  EXPECT_EQ(lost.lineCount, 0);
  EXPECT_EQ(lost.lineChars, 5);  // "AB\nX" on one line

  // A backslash is written as four: the pool keeps two, which draw one.
  const Drawn backslash = Draw("a \\\\\\\\ b");
  EXPECT_EQ(backslash.lineChars, 5);
  EXPECT_TRUE(HasInk(Cells(backslash, 2, 1)));
  // Two store one, which takes the character after it: "a  b" (the space).
  const Drawn two = Draw("a \\\\ b");
  EXPECT_EQ(two.lineChars, 4);
  EXPECT_FALSE(HasInk(Cells(two, 2, 1)));

  // The full-width ＃ is text like any other character.
  const Drawn wide = Draw(
      "Room \x81\x94"
      "5");
  EXPECT_EQ(wide.lineChars, 8);
  EXPECT_TRUE(HasInk(Cells(wide, 5, 2)));
}

}  // namespace
}  // namespace emaki::test
