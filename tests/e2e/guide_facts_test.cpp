// Facts of the game makers' guide (docs/scripting.md) that a game meets
// without asking: a save's thumbnail and when it is taken, the stop rules
// a skip key brings, and the spaces after a message-text sequence. The
// recipes are taken from the guide as printed and played after the start-up
// of the guide's whole small game.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "game_session.h"
#include "guide_blocks.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "platform/sound_device.h"
#include "platform/text_encoding.h"
#include "program_run.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/script_compiler.h"
#include "services/thumbnails.h"
#include "support/picture_fixtures.h"
#include "support/temp_game_dir.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

int32_t PageNow() { return MessagePage().currentPage & 0xFFFFFFF; }

std::string Without(std::string text, const std::string& lines) {
  const size_t at = text.find(lines);
  if (at != std::string::npos) text.erase(at, lines.size());
  return text;
}

void Key(int code, bool down) {
  platform::InputEvent event;
  event.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
  event.code = code;
  platform::PushInputEvent(event);
}

// The thumbnail pixel (x, y) as 0xRRGGBB.
uint32_t ThumbPixel(const Thumbnail& t, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * kThumbnailWidth + static_cast<size_t>(x)) * 3;
  return static_cast<uint32_t>(t[at + 2]) << 16 | static_cast<uint32_t>(t[at + 1]) << 8 | t[at];
}

// The recipe's page takes the thumbnail of its own picture, and a save
// carries it; the same page started in the tick that draws the picture
// takes the screen before it (the start-up's background, 0x203040).
TEST(GuideFacts, APageThumbnailShowsItsPictureOnceDrawn) {
  const std::vector<std::string> blocks = Blocks("### A save's thumbnail");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string recipe = blocks[0];
  ASSERT_NE(recipe.find("Wait 1\nRedrawWait\nIPageStart"), std::string::npos) << recipe;
  const struct {
    const char* how;
    std::string recipe;
    uint32_t colour;
  } cases[] = {{"as printed", recipe, 0x806040},
               {"started at once", Without(recipe, "Wait 1\nRedrawWait\n"), 0x203040}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempGameDir dir;
    // The start-up's screen is drawn first; after the page, a save and
    // that save's thumbnail read back from its file.
    auto game = Play(dir, "ScrSnap 0, 1001\nWait 1\nRedrawWait\n" + c.recipe + "ISave 1\nILoadReg 70, 1, 0, 1\n");
    ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
    ASSERT_EQ(PageNow(), 3);
    for (auto [x, y] : {std::pair{0, 0}, {60, 20}, {119, 60}})
      EXPECT_EQ(ThumbPixel(ThumbnailWork(), x, y), c.colour) << x << ", " << y;
    game->PressKey(kKeyReturn);
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 60));
    for (auto [x, y] : {std::pair{0, 0}, {60, 20}, {119, 60}})
      EXPECT_EQ(ThumbPixel(PreviewThumbnail(), x, y), c.colour) << "saved " << x << ", " << y;
  }
}

// The standing character's recipe: she is shown by her page's text, so
// the page's thumbnail has the background where she stands; taken again
// after the block, as the guide says, it has her (0x5AA0DC).
TEST(GuideFacts, ACharacterShownByThePagesTextIsInItsThumbnailOnlyWhenTakenAgain) {
  const std::vector<std::string> blocks = Blocks("## Standing characters: motion programs");
  ASSERT_EQ(blocks.size(), 2u);
  const std::string again = "Wait 1\nRedrawWait\nScrSnap 16, 1001\n";
  ASSERT_NE(Guide().find("`Wait 1`,\n`RedrawWait` and `ScrSnap 16, 1001` after the message block, before\n`IPageEnd`"),
            std::string::npos);
  const std::string recipe = blocks[1];
  const size_t end = recipe.rfind("IPageEnd 30");
  ASSERT_NE(end, std::string::npos);
  std::string taken = recipe;
  taken.insert(end, again);
  const struct {
    const char* how;
    std::string recipe;
    uint32_t colour;
  } cases[] = {{"as printed", recipe, 0x203040}, {"taken again", taken, 0x5AA0DC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Dat/ch_pos.txt", blocks[0]));
    PngLayout png;
    png.width = 240;
    png.height = 480;
    png.rows.assign(480, Bytes{});
    for (Bytes& row : png.rows)
      for (int x = 0; x < 240; ++x) row.insert(row.end(), {90, 160, 220});
    ASSERT_TRUE(dir.Write("Graph/ch01001.png", WritePng(png)));
    auto game = Play(dir, "ScrSnap 0, 1001\nWait 1\nRedrawWait\n" + c.recipe + "ISave 1\nILoadReg 70, 1, 0, 1\n");
    ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 400));
    ASSERT_EQ(game->ShownPixel(440, 300) & 0xFFFFFF, 0x5AA0DCu) << "she stands";
    // Her place, x 320 to 560 and y 60 to 540: thumbnail x 48 to 84, y 9 to 81.
    for (auto [x, y] : {std::pair{50, 12}, {66, 45}, {82, 60}})
      EXPECT_EQ(ThumbPixel(ThumbnailWork(), x, y), c.colour) << x << ", " << y;
    game->PressKey(kKeyReturn);
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 60));
    EXPECT_EQ(ThumbPixel(PreviewThumbnail(), 66, 45), c.colour) << "saved";
  }
}

// Skip started by a key clears the stop at unread pages that the settings
// asked for; the recipe's line gives it again, and the next unread page
// stops skip. Without the line skip runs through.
TEST(GuideFacts, ASkipKeyClearsTheUnreadStopAndTheRecipeGivesItAgain) {
  const std::vector<std::string> blocks = Blocks("### When the player starts skip by a key");
  ASSERT_EQ(blocks.size(), 1u);
  const std::string recipe = blocks[0];
  const std::string line = "ISkipSet 0x20000 * @18, 1\n";
  ASSERT_EQ(recipe.rfind(line, 0), 0u) << recipe;
  // Setting 4 on; the script holds until the test has started skip, then
  // page 2 comes, then the recipe's page 3.
  const std::string before =
      "CfgCtrl 0xFF00, 18, 0, 1500, 0, 1, 0, 1500, 0, 0\n"
      "@97 = 0\n:hold\nWait 1\nIf @97 == 0, \"hold\"\n"
      "IPageStart 2\n{30 \\e朝になった。}\nIPageEnd 30\n";
  const struct {
    const char* how;
    int key;
    bool held;
  } keys[] = {{"Ctrl held", kKeyLeftCtrl, true}, {"E let go", 0x12, false}};
  for (const auto& k : keys) {
    for (bool withLine : {true, false}) {
      SCOPED_TRACE(std::string(k.how) + (withLine ? ", as printed" : ", without the line"));
      TempGameDir dir;
      auto game = Play(dir, before + (withLine ? recipe : Without(recipe, line)));
      ASSERT_TRUE(game->RunTicks(10));
      if (k.held) {
        Key(k.key, true);
      } else {
        game->PressKey(k.key);
      }
      ASSERT_TRUE(game->RunUntil([] { return (ScriptRun().runModeFlags & 0x400) != 0; }, 20));
      EXPECT_EQ(ScriptRun().runModeFlags & 0x20000, 0u) << "the key's mode word cleared the stop";
      SetRegister(97, 1);
      if (withLine) {
        ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
        EXPECT_EQ(PageNow(), 3) << "page 2 was passed, page 3 stopped skip";
        EXPECT_EQ(ScriptRun().runModeFlags & 0xC00, 0u);
        ASSERT_TRUE(game->RunTicks(30));
        EXPECT_EQ(GetRegister(99), 0) << "the page waits for the player";
      } else {
        EXPECT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 100)) << "skip runs through";
      }
      if (k.held) Key(k.key, false);
    }
  }
}

// A space after a sequence is dropped; a backslash before it keeps it. The
// text object's pixels match the same words typed as plain text.
TEST(GuideFacts, ASpaceAfterASequenceNeedsItsBackslash) {
  const std::string guide = Guide();
  const std::string dropped = "{30 \\$ 300; stretches}", kept = "{30 \\$ 300;\\ stretches}";
  ASSERT_NE(guide.find("`" + dropped + "`"), std::string::npos);
  ASSERT_NE(guide.find("`" + kept + "`"), std::string::npos);
  const auto typed = [](const std::string& block) {
    TempGameDir dir;
    auto game = Play(dir, "RegSetStr 300, 8, \"Kaito\"\n" + block + "\n");
    std::vector<uint32_t> pixels;
    if (!game->RunUntil([] { return GetRegister(99) == 1; }, 300) || !game->RunTicks(2)) return pixels;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 1440; ++x) pixels.push_back(game->SurfacePixel(10, x, y));
    return pixels;
  };
  const std::vector<uint32_t> together = typed("{30 Kaitostretches}");
  const std::vector<uint32_t> apart = typed("{30 Kaito stretches}");
  ASSERT_FALSE(together.empty());
  ASSERT_NE(together, apart);
  EXPECT_EQ(typed(dropped), together);
  EXPECT_EQ(typed(kept), apart);
}

// The text object's pixels once `block` is typed after the start-up.
std::vector<uint32_t> TypedPixels(const std::string& block) {
  TempGameDir dir;
  auto game = Play(dir, block + "\n");
  std::vector<uint32_t> pixels;
  if (!game->RunUntil([] { return GetRegister(99) == 1; }, 300) || !game->RunTicks(2)) return pixels;
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 1440; ++x) pixels.push_back(game->SurfacePixel(10, x, y) | 0xFF000000);
  return pixels;
}

// The message-text sequences that a following letter makes another, as
// the command table's longest match reads them: "\\e" -> "ha".
std::map<std::string, std::string> ExtendedByALetter() {
  std::map<std::string, std::string> out;
  for (int row = 0; row < kCommandCount; ++row) {
    const CommandRecord& r = CommandRow(row);
    if ((r.s.contextMask & kStateText) == 0 || r.name[0] != '\\') continue;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      // The letter and more text after it: "\\eHello".
      const std::string text = std::string(r.name) + letter + "q";
      size_t length = 0;
      const int read = LookupCommand(text, 0, kStateText, &length);
      if (read != row && length == std::strlen(r.name) + 1) out[r.name] += letter;
    }
  }
  return out;
}

// The guide's table of the sequences a letter extends is the command
// table's, and the letters it names are read so: "\\eHello" is "\\eh"
// (an erase, as "\\e") and "ello"; a space ends the sequence and is
// dropped. A sequence with operands reads the letters as operands and the
// error names what it could not read.
TEST(GuideFacts, ASequenceNameRunsOnIntoTheLettersAfterIt) {
  const std::string guide = Guide();
  const size_t at = guide.find("| sequence | is another before |");
  ASSERT_NE(at, std::string::npos);
  std::map<std::string, std::string> listed;
  // The table stands in a list item, two spaces in.
  for (size_t line = guide.find('\n', at) + 1; guide.compare(line, 3, "  |") == 0; line = guide.find('\n', line) + 1) {
    const std::string row = guide.substr(line + 2, guide.find('\n', line) - line - 2);
    if (row.rfind("|---", 0) == 0) continue;
    // | `\\e` | h, a (`\\eh`, `\\ea`) |: each sequence of the first cell,
    // each letter of the second before its parenthesis.
    const size_t bar = row.find('|', 1);
    std::string letters;
    for (size_t k = bar + 1; k < row.size() && row[k] != '('; ++k)
      if (row[k] >= 'a' && row[k] <= 'z') letters += row[k];
    std::sort(letters.begin(), letters.end());
    for (size_t tick = row.find('`'); tick < bar; tick = row.find('`', row.find('`', tick + 1) + 1))
      listed[row.substr(tick + 1, row.find('`', tick + 1) - tick - 1)] = letters;
  }
  EXPECT_EQ(listed, ExtendedByALetter());

  ASSERT_NE(guide.find("`{30 \\eHello}`"), std::string::npos);
  ASSERT_NE(guide.find("`{30 \\e Hello}`"), std::string::npos);
  const std::vector<uint32_t> hello = TypedPixels("{30 Hello}");
  ASSERT_FALSE(hello.empty());
  const std::vector<uint32_t> ello = TypedPixels("{30 ello}");
  ASSERT_NE(hello, ello);
  EXPECT_EQ(TypedPixels("{30 \\eHello}"), ello) << "\\eh and ello";
  EXPECT_EQ(TypedPixels("{30 \\e Hello}"), hello) << "a space ends it";
  EXPECT_EQ(TypedPixels("{30 \\nabc}"), TypedPixels("{30 \\n abc}")) << "a letter that extends nothing is text";

  const std::string error = "Script Compile Error:Undefined command or macro. [{30 \\mdash}] at \\mdash";
  ASSERT_NE(guide.find("`" + error + "`"), std::string::npos);
  const CompileResult compiled = CompileScript("{30 \\mdash}\n");
  ASSERT_EQ(compiled.errors.size(), 1u);
  EXPECT_EQ(CompileMessageLine("Script/_system.qbs", compiled.errors[0]), "Script/_system.qbs:1: " + error);
}

// A backslash before what is no sequence types the character after it
// alone: "\\Colr(2)" is "Colr(2)".
TEST(GuideFacts, AnUnknownSequenceIsTypedWithoutItsBackslash) {
  ASSERT_NE(Guide().find("(`\\Colr(2)` for `\\Col(2)`)"), std::string::npos);
  const std::vector<uint32_t> plain = TypedPixels("{30 Colr(2)}");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(TypedPixels("{30 \\Colr(2)}"), plain);
}

// A red cursor sheet: the page-wait mark drawn from it is the only red on
// the guide's screen.
Bytes RedSheet() {
  PngLayout png;
  png.width = 64;
  png.height = 32;
  png.rows.assign(32, Bytes{});
  for (Bytes& row : png.rows)
    for (int x = 0; x < 64; ++x) row.insert(row.end(), {255, 0, 0});
  return WritePng(png);
}

int RedShown(const GameSession& game) {
  int red = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x) red += (game.ShownPixel(x, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
  return red;
}

// The guide's two cursor-hide lines, run by a thread while the page waits:
// the mark rests, then shows again.
TEST(GuideFacts, TheCursorHideWordRestsThePageWaitMark) {
  const std::string guide = Guide();
  const std::string rest = "CurHideSet @907 | 0x100", back = "CurHideSet @907 & 0xFFFF00FF";
  ASSERT_NE(guide.find("    CurHideGet 907\n    " + rest), std::string::npos);
  ASSERT_NE(guide.find("    CurHideGet 907\n    " + back), std::string::npos);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/cur.png", RedSheet()));
  const std::string script =
      "CurCtrl 0, 259, 1, 0, 32, 0, 32, 32, 16, 0, 20, 0\n"
      "CurCtrl 0, 259, 1, 1, 32, 0, 32, 32, 16, -4, 20, -2\n"
      "CurCtrl 0, 515, 1, 1\n"
      "SMake 13, 8, 8, 0\n"
      "CMake 5, 13, 0, 0, 8, 8, 0, 0, 0, 0\n"
      "@96 = 0\n@97 = 0\n"
      "CAnime 5, \"screen\"\n"
      "IPageStart 1\n{30 \\e朝になった。}\nIPageEnd 30\n";
  const std::string thread = ":screen\nWait 1\nIf @97 == 0, \"screen\"\nCurHideGet 907\n" + rest +
                             "\n@96 = 1\n:screen_up\nWait 1\nIf @97 == 1, \"screen_up\"\nCurHideGet 907\n" + back +
                             "\n@96 = 2\n:screen_done\nWait 1\nJump \"screen_done\"\n";
  const std::string whole = WindowStartUp() + script + "@99 = 1\n:guide_end\nWait 1\nJump \"guide_end\"\n" + thread;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(whole)));
  GameSession game(dir.path());
  ASSERT_EQ(game.Start(), 0);
  ASSERT_TRUE(game.RunUntil([] { return Waits(30); }, 300));
  ASSERT_TRUE(game.RunTicks(3));
  const int shown = RedShown(game);
  EXPECT_GT(shown, 0) << "the mark shows while the page waits";
  SetRegister(97, 1);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(96) == 1; }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(RedShown(game), 0) << "the mark rests";
  EXPECT_TRUE(Waits(30));
  SetRegister(97, 2);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(96) == 2; }, 10));
  ASSERT_TRUE(game.RunTicks(3));
  EXPECT_EQ(RedShown(game), shown) << "the mark shows again";
}

// A line longer than the text object is not wrapped: the pen runs on past
// the object's right edge, nothing is typed on the next line, and the
// characters past the edge are nowhere. A `\n` starts the next line.
TEST(GuideFacts, ALongLineIsCutAndANewLineIsWrittenWithBackslashN) {
  std::string line;
  for (int i = 0; i < 40; ++i) line += "あ";  // 40 x 24 pixels: wider than the 720 of the window
  const auto inkBelowFirstLine = [](const GameSession& game) {
    int ink = 0;
    for (int y = 80; y < 288; ++y)
      for (int x = 0; x < 1440; ++x) ink += (game.SurfacePixel(10, x, y) & 0xFFFFFF) == 0xFFFFFF ? 1 : 0;
    return ink;
  };
  {
    TempGameDir dir;
    auto game = Play(dir, "{30 \\e" + line + "}\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
    ASSERT_TRUE(game->RunTicks(2));
    const MessageWindow* w = nullptr;
    for (const MessageWindow& m : MessageWindowTable())
      if (m.textObject == 30) w = &m;
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->penX, 1440) << "the pen ran past the edge";
    EXPECT_EQ(w->lineCount, 0);
    EXPECT_EQ(inkBelowFirstLine(*game), 0) << "nothing wrapped";
  }
  TempGameDir dir;
  auto game = Play(dir, "{30 \\e" + line.substr(0, 20 * 3) + "\\n" + line.substr(20 * 3) + "}\n");
  ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300));
  ASSERT_TRUE(game->RunTicks(2));
  EXPECT_GT(inkBelowFirstLine(*game), 0) << "the second line";
}

// The loudest sample of the next tenth of a second of the mixed output,
// in dB below full scale, once the guide's start-up has played music of
// constant full-scale samples at `channel` percent under the music step.
double MusicLevel(int channel, int step) {
  TempGameDir dir;
  const std::vector<int16_t> full(44100 * 2, 32767);
  const Bytes wav = PcmWav(2, 44100, 16, Pcm16(full));
  if (!dir.Write("Sound/bgm01.wav", wav)) return 0;
  const std::string volume = std::to_string(channel);
  auto game = Play(dir, "CfgCtrl 0xFF00, 32, " + std::to_string(step) + "\nMPlay 5, \"bgm01\", 0, -1, " + volume +
                            ", " + volume + "\n");
  if (!game->RunUntil([] { return GetRegister(99) == 1; }, 300)) return 0;
  std::vector<int16_t> out(4410 * 2);
  platform::MixSoundFrames(out);
  int peak = 0;
  for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak > 0 ? 20 * std::log10(peak / 32767.0) : -200;
}

// The music slider's step is a master percentage that multiplies the
// channel's own: at 100 step 50 is 10 dB down and step 25 20 dB, at 60 the
// music is 40 dB down at step 100 and the steps give 6 and 12 dB (each
// percent point a decibel: 60 x 90 / 100 = 54, 60 x 80 / 100 = 48).
TEST(GuideFacts, TheMusicStepMultipliesTheChannelsOwnVolume) {
  const std::string guide = Guide();
  ASSERT_NE(guide.find("40 dB down at step 100, 46 dB at step 50 (6 dB less)"), std::string::npos);
  const struct {
    int channel, step;
    double dB;
  } cases[] = {{100, 100, 0}, {100, 50, -10}, {100, 25, -20}, {60, 100, -40}, {60, 50, -46}, {60, 25, -52}};
  for (const auto& c : cases) {
    EXPECT_NEAR(MusicLevel(c.channel, c.step), c.dB, 0.1) << "channel " << c.channel << ", step " << c.step;
  }
}

// Global value `index` of the global save in `game`'s folder.
// The guide's scripts of a game told by days, run by the real program:
// the first run saves slot 1 on day 1's page and slot 2 on day 2's. Each
// edit is made as a game maker makes it (the source newer than its
// compiled file), and a second run with another `_system.qbs` checks both
// slots: an edit that only moves day 2's page keeps slot 2; taking out the
// page's own statement refuses it, with one line.
TEST(GuideFacts, AnEditRefusesOnlyTheSavesWhosePlaceItTakesOut) {
  namespace fs = std::filesystem;
  const std::vector<std::string> blocks = Blocks("### Saves while a game is being written");
  ASSERT_EQ(blocks.size(), 3u);
  const auto played = [](std::string script, int slot) {
    const std::string start = "IPageStart " + std::to_string(slot == 1 ? 101 : 201) + "\n";
    script.replace(script.find(start), start.size(), start + "ISave " + std::to_string(slot) + "\n");
    script.replace(script.find("IPageEnd 30\n"), 12, "IPageEnd 30, 0\n");
    return script;
  };
  const std::string refused = "Save 'Save\\KZ7V_s02.dat' refused: the script day2.qbs changed since the save\n";
  const struct {
    const char* what;
    std::string script, before, after;
    bool slot2;
  } edits[] = {
      {"a line between day 2's label and its page", "day2.qbs", ":day2\n", ":day2\nWait 1\n", true},
      {"day 2's page statement taken out", "day2.qbs", "IPageStart 201\n", "", false},
      {"day 2's text after its page", "day2.qbs", "二日目の朝。", "二日目の朝。雪だった。\\n外は白い。", true},
      {"a page added to day 1", "day1.qbs", "ExtJump", "IPageStart 102\n{30 \\e昼。}\nIPageEnd 30, 0\nExtJump", true},
  };
  for (const auto& edit : edits) {
    TempGameDir dir;
    ASSERT_TRUE(dir.Write("Script/_system.qbs", platform::Utf8ToCp932(blocks[0])));
    ASSERT_TRUE(dir.Write("Script/day1.qbs", platform::Utf8ToCp932(played(blocks[1], 1))));
    ASSERT_TRUE(dir.Write("Script/day2.qbs", platform::Utf8ToCp932(played(blocks[2], 2) + "GameEnd 0\nWait 100\n")));
    ProgramRun run = RunProgram(dir.path(), {});
    ASSERT_EQ(run.status, 32) << run.errors;
    ASSERT_EQ(run.errors, "");
    const std::string file = dir.path() + "/Script/" + edit.script;
    std::ifstream in(file, std::ios::binary);
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string before = platform::Utf8ToCp932(edit.before);
    const size_t at = source.find(before);
    ASSERT_NE(at, std::string::npos) << edit.what;
    source.replace(at, before.size(), platform::Utf8ToCp932(edit.after));
    ASSERT_TRUE(dir.Write("Script/" + edit.script, source));
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(dir.Write("Script/_system.qbs",
                          ":start\nILoadGbl\nIFileChk 1, 300\nIFileChk 2, 310\nIGblValSet 6, 301, 1\n"
                          "IGblValSet 7, 311, 1\nGameEnd 0\nWait 100\n"));
    fs::last_write_time(dir.path() + "/Script/_system.qbs", fs::file_time_type::clock::now() + std::chrono::seconds(5));
    run = RunProgram(dir.path(), {});
    EXPECT_EQ(run.status, 32) << edit.what;
    EXPECT_EQ(run.errors, edit.slot2 ? "" : refused) << edit.what;
    EXPECT_NE(SavedGlobalValue(dir.path(), 6), 0) << edit.what << ": day 1's save still loads";
    EXPECT_EQ(SavedGlobalValue(dir.path(), 7) != 0, edit.slot2) << edit.what;
  }
}

// The reference's line of a command: the row whose name is `name`.
std::string ReferenceLine(const std::string& name) {
  std::ifstream in(EMAKI_DOCS_DIR "/commands.md");
  for (std::string line; std::getline(in, line);)
    if (line.find("| `" + name + " ") != std::string::npos) return line;
  return {};
}

// The registers a command writes are the ones its reference line names:
// registers 700 to 759 are filled with a mark first, and after the
// statement exactly the named ones differ from it.
TEST(GuideFacts, TheReferenceNamesTheRegistersACommandWrites) {
  constexpr int32_t kMark = 0x5A5A5A5A;
  const struct {
    const char* name;
    const char* says;
    std::string statements;
    int first, count;
  } cases[] = {
      {"IFileChk", "into `register` to `register` + 5", "IPageStart 1\nISave 1\nIFileChk 1, 733\n", 733, 6},
      {"CCopyReg", "into the 34 registers `register` to `register` + 33", "CCopyReg 710, 30\n", 710, 34},
      {"IFileVal", "into `register` to `register` + 7",
       "IFileSet 1, \"room\", 1, 2, 3, 4, 5, 6, 7, 8\nIFileVal 720, 0, 0\n", 720, 8},
      {"SSize", "into `width register` and its height into `height register`", "SSize 10, 740, 741\n", 740, 2},
      {"RegSet", "n, n + 1, ...", "RegSet 750, 1, 2, 3\n", 750, 3},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ReferenceLine(c.name).find(c.says), std::string::npos) << c.name << ": " << ReferenceLine(c.name);
    TempGameDir dir;
    auto game = Play(dir, "RegFill 700, 60, " + std::to_string(kMark) + "\n" + c.statements);
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 300)) << c.name;
    for (int r = 700; r < 760; ++r) {
      const bool named = r >= c.first && r < c.first + c.count;
      EXPECT_EQ(GetRegister(r) != kMark, named) << c.name << ": register " << r;
    }
  }
}

// Two objects at the same place with one priority: the higher number is
// on top, whichever was made and shown first.
TEST(GuideFacts, OfTwoObjectsWithOnePriorityTheHigherNumberLiesOnTop) {
  ASSERT_NE(
      Guide().find(
          "one with the higher number is drawn later and lies on top, whatever order\nthey were made or shown in"),
      std::string::npos);
  const std::string red =
      "SMake 14, 100, 100, 0\nSFillR 14, 0, 0, 100, 100, 0xFFFF0000\n"
      "CMake 7, 14, 0, 0, 100, 100, 300, 100, 0, 40\nCShow 7, 1\n";
  const std::string blue =
      "SMake 15, 100, 100, 0\nSFillR 15, 0, 0, 100, 100, 0xFF0000FF\n"
      "CMake 6, 15, 0, 0, 100, 100, 300, 100, 0, 40\nCShow 6, 1\n";
  for (const bool redFirst : {true, false}) {
    SCOPED_TRACE(redFirst ? "7 made first" : "6 made first");
    TempGameDir dir;
    auto game = Play(dir, (redFirst ? red + blue : blue + red) + "Wait 1\nRedrawWait\n");
    ASSERT_TRUE(game->RunUntil([] { return GetRegister(99) == 1; }, 100));
    ASSERT_TRUE(game->RunTicks(3));
    EXPECT_EQ(game->ShownPixel(350, 150) & 0xFFFFFF, 0xFF0000u) << "object 7 on top";
  }
}

// The missing-label line names the file the script ran from: the source
// it compiled at this start, then the compiled file that start left.
TEST(GuideFacts, TheMissingLabelLineNamesTheFileTheScriptRanFrom) {
  const std::string guide = Guide();
  const std::string fresh = "Label not found:[nowhere] in [Script/_system.qbs]";
  const std::string cached = "Label not found:[nowhere] in [ScrBin/_system.qbx]";
  ASSERT_NE(guide.find("`Label not found:[nowhere] in\n  [Script/_system.qbs]`"), std::string::npos);
  ASSERT_NE(guide.find("`[ScrBin/_system.qbx]`"), std::string::npos);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Script/_system.qbs", ":start\nJump \"nowhere\"\nGameEnd 0\n"));
  for (const std::string& line : {fresh, cached}) {
    SCOPED_TRACE(line);
    const ProgramRun run = RunProgram(dir.path(), {{"EMAKI_LOG", "data"}});
    EXPECT_EQ(run.status, 32);
    EXPECT_EQ(Lines(run.errors).count(line), 1u) << run.errors;
  }
}

// A mark whose edge was blended with the key green: the blend is drawn,
// the pure green is not.
TEST(GuideFacts, ASoftEdgedPageWaitMarkKeepsAGreenFringe) {
  ASSERT_NE(Guide().find("a mark drawn with soft (anti-aliased)\nedges against the green keeps a fringe"),
            std::string::npos);
  PngLayout png;
  png.width = 64;
  png.height = 32;
  png.rows.assign(32, Bytes{});
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      const int dx = static_cast<int>(x) - 48, dy = static_cast<int>(y) - 16;
      const int d = std::max(std::abs(dx), std::abs(dy));
      uint8_t r = 0, g = 255, b = 0;
      if (x >= 32 && d <= 6) r = g = b = 255;            // the mark
      if (x >= 32 && d == 7) r = 128, g = 255, b = 128;  // its soft edge
      png.rows[y].insert(png.rows[y].end(), {r, g, b});
    }
  }
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Graph/cur.png", WritePng(png)));
  auto game = Play(dir,
                   "CurCtrl 0, 259, 1, 0, 32, 0, 32, 32, 16, 0, 20, 0\nCurCtrl 0, 515, 1, 1\n"
                   "IPageStart 1\n{30 \\e朝になった。}\nIPageEnd 30\n");
  ASSERT_TRUE(game->RunUntil([] { return Waits(30); }, 300));
  ASSERT_TRUE(game->RunTicks(3));
  int fringe = 0, key = 0;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) {
      const uint32_t p = game->ShownPixel(x, y) & 0xFFFFFF;
      fringe += p == 0x80FF80 ? 1 : 0;
      key += p == 0x00FF00 ? 1 : 0;
    }
  }
  EXPECT_EQ(fringe, 15 * 15 - 13 * 13) << "the whole soft edge shows";
  EXPECT_EQ(key, 0) << "the key itself does not";
}

// Skip while Ctrl is held, with the guide's line before each page: held on
// page 1's wait it passes page 1 and stops at page 2, unread, and stays
// there while Ctrl is held; held again it passes page 2 and stops at 3.
TEST(GuideFacts, CtrlHeldPassesThePageItStartsOnAndStopsAtTheNextUnreadOne) {
  const std::string guide = Guide();
  ASSERT_NE(guide.find("**Skip while Ctrl is held**"), std::string::npos);
  std::string pages = "CfgCtrl 0xFF00, 18, 0, 1500, 0, 1, 0, 1500, 0, 0\n";
  for (int page = 1; page <= 3; ++page)
    pages += "ISkipSet 0x20000 * @18, 1\nIPageStart " + std::to_string(page) + "\n{30 \\e朝になった。}\nIPageEnd 30\n";
  TempGameDir dir;
  auto game = Play(dir, pages);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && PageNow() == 1; }, 300));
  ASSERT_TRUE(game->RunTicks(5));
  Key(kKeyLeftCtrl, true);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && PageNow() == 2; }, 300)) << "page 1 passed";
  ASSERT_TRUE(game->RunTicks(60));
  EXPECT_TRUE(Waits(30) && PageNow() == 2) << "page 2 holds skip while Ctrl is held";
  EXPECT_EQ(ScriptRun().runModeFlags & 0xC00, 0u);
  Key(kKeyLeftCtrl, false);
  ASSERT_TRUE(game->RunTicks(3));
  Key(kKeyLeftCtrl, true);
  ASSERT_TRUE(game->RunUntil([] { return Waits(30) && PageNow() == 3; }, 300)) << "page 2 passed";
  ASSERT_TRUE(game->RunTicks(30));
  EXPECT_EQ(GetRegister(99), 0) << "page 3 stopped it";
  Key(kKeyLeftCtrl, false);
}

// Music starting, changing volume and stopping puts nothing on stderr,
// also with every category on; a music file that is missing gives the
// guide's two lines.
TEST(GuideFacts, MusicShowsNothingWhilePlayingAndAMissingFileItsTwoLines) {
  const std::string guide = Guide();
  const std::string always =
      "Script/_system.qbs:2: MPlay: Sound/bgm02 (.ogg, .wav, .mid): not found in the game folder or its packs";
  const std::string logged = "Sound Load Error:[bgm02]";
  ASSERT_NE(
      guide.find("(`Script/_system.qbs:2: MPlay: Sound/bgm02 (.ogg, .wav, .mid): not found\nin the game folder or "
                 "its packs`)"),
      std::string::npos);
  ASSERT_NE(guide.find("`" + logged + "`"), std::string::npos);
  TempGameDir dir;
  ASSERT_TRUE(dir.Write("Sound/bgm01.ogg", EncodeOgg(2, 44100, 44100)));
  ASSERT_TRUE(dir.Write("Script/_system.qbs",
                        ":start\nMPlay 5, \"bgm02\", 0, -1, 100, 100\nWait 2\nMPlay 5, \"bgm01\", 0, -1, 100, 100\n"
                        "Wait 5\nMVol 5, 50, 50, 0\nCfgCtrl 0xFF00, 32, 50\nBgmMVol 80, 80\nWait 5\nMStop 0\nWait 2\n"
                        "GameEnd 0\n"));
  const ProgramRun run = RunProgram(dir.path(), {{"EMAKI_LOG", "all"}});
  EXPECT_EQ(run.status, 32);
  std::vector<std::string> music;
  for (const std::string& line : Lines(run.errors))
    if (line.find("bgm") != std::string::npos || line.find("MVol") != std::string::npos ||
        line.find("MStop") != std::string::npos || line.find("olume") != std::string::npos)
      music.push_back(line);
  std::sort(music.begin(), music.end());
  EXPECT_EQ(music, (std::vector<std::string>{always, logged})) << run.errors;
}

// The sample plays its music at 60, as the guide says and says why.
TEST(GuideFacts, TheSamplePlaysItsMusicAtTheVolumeTheGuideNames) {
  const std::string line = "MPlay 5, \"bgm01\", 44100, -1, 60, 60";
  ASSERT_NE(Guide().find("`" + line + "`"), std::string::npos);
  std::ifstream in(EMAKI_SAMPLE_DIR "/Script/_system.qbs");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("\n" + line), std::string::npos);
}

}  // namespace
}  // namespace emaki::test
