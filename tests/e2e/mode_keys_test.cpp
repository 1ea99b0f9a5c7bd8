// The skip and auto keys and the skip pacing through the program's own
// start-up and wiring: a small game of pages made here, played headless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/clock.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/pcm_channels.h"
#include "shell/message_loop.h"
#include "support/temp_game_dir.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kPagesPassed = 100;
constexpr int kKeyBackspace = 14;  // button 25, the auto key here

// Fonts as the sample sets them up; masks: 1 and 2 Return, 3 and 7 Ctrl
// (skip while held), 8 Backspace (auto), 9 Delete (ends auto).
constexpr const char* kPrologue =
    ":s\n"
    "FontCtrl 0, 273, 0, 1\n"
    "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
    "FontCtrl 0, 289, 0, 24, 12, 400\n"
    "FontCtrl 0, 305, 18, 0, 0\n"
    "FontCtrl 0, 0\n"
    "MsgKeySet 0x10, 0x10, 0x400000, 0, 0, 0, 0x400000, 0x2000000, 0x1000000\n"
    "MsgKeySts 0xFF, 0\n"
    "SMake 10, 800, 200, 0\n"
    "CMake 30, 10, 0, 0, 800, 200, 0, 400, 0, 30\n"
    "CShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "@100 = 0\n";

// Pages 1 to `count`, each counted in @100 once it has ended.
std::string Pages(int count, const std::string& text) {
  std::string s;
  for (int page = 1; page <= count; ++page) {
    s += "IPageStart " + std::to_string(page) + "\n{30 \\TextWait(48)" + text + "}\nIPageEnd 30\n";
    s += "@100 = @100 + 1\n";
  }
  return s + ":end\nWait 1\nJump \"end\"\n";
}

// A second of 8-bit mono silence.
std::vector<uint8_t> SilentWave() {
  const uint32_t rate = 22050, size = rate;
  std::vector<uint8_t> w;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    w.push_back(static_cast<uint8_t>(v));
    w.push_back(static_cast<uint8_t>(v >> 8));
  };
  w.insert(w.end(), {'R', 'I', 'F', 'F'});
  u32(36 + size);
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  u32(size);
  w.insert(w.end(), size, uint8_t{0x80});
  return w;
}

void Key(int code, bool down) {
  platform::InputEvent event;
  event.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
  event.code = code;
  platform::PushInputEvent(event);
}

int32_t PagesPassedNow() { return GetRegister(kPagesPassed); }

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModeKeys : public ::testing::Test {
 protected:
  // The game's start-up; the session copies the folder.
  void Play(const std::string& script) {
    game.Write("Script/_system.qbs", script);
    session.emplace(game.path());
    ASSERT_EQ(session->Start(), 0);
    // The start-up burst, then the first page typing.
    session->RunTicks(80);
  }
  static int32_t PagesPassed() { return GetRegister(kPagesPassed); }

  TempGameDir game;
  std::optional<GameSession> session;
};

// Holding Ctrl skips: the page ends long before its text would be typed.
TEST_F(ModeKeys, HoldingTheSkipKeyFinishesThePageEarly) {
  Play(kPrologue + Pages(3, "A line long enough to take seconds to type out."));
  session->RunTicks(10);
  EXPECT_EQ(PagesPassed(), 0) << "without the key the page waits";
  Key(kKeyLeftCtrl, true);
  session->RunTicks(10);
  EXPECT_GE(PagesPassed(), 1);
  Key(kKeyLeftCtrl, false);
}

// Auto mode turns the page only once the voice on a voice channel ends
// (with an auto wait of 0, so the voice alone holds the page).
TEST_F(ModeKeys, AutoModeWaitsForAPlayingVoice) {
  game.Write("Sound/voice.wav", SilentWave());
  Play(std::string(kPrologue) + "CfgCtrl 0xFF00, 18, 0, 0, 1, 0, 0, 0, 1, 0\nSEKWaitSet 0, 3, 5\n" +
       "PcmPlay 5, \"voice\", 0, -1, 100, 100\n" + Pages(2, "Hi."));
  session->RunTicks(60);
  ASSERT_EQ(PagesPassed(), 0) << "the page waits for a key";
  session->PressKey(kKeyBackspace);
  session->RunTicks(60);
  EXPECT_EQ(PagesPassed(), 0) << "the looping voice still plays";
  StopPcm(5);
  session->RunTicks(10);
  EXPECT_GE(PagesPassed(), 1);
}

// While skipping, one frame passes as many pages as CfgCtrl 0xFF00/64 says
// before it ends its ticks early.
TEST_F(ModeKeys, SkipIntervalSetsPagesPerFrame) {
  for (const int interval : {1, 4}) {
    SCOPED_TRACE(interval);
    TempGameDir dir;
    dir.Write("Script/_system.qbs",
              std::string(kPrologue) + "CfgCtrl 0xFF00, 64, " + std::to_string(interval) + "\n" + Pages(200, "Page."));
    GameSession s(dir.path());
    ASSERT_EQ(s.Start(), 0);
    s.RunTicks(80);
    Key(kKeyLeftCtrl, true);
    s.RunTicks(20);
    int most = 0;
    for (int frame = 0; frame < 4; ++frame) {
      const int32_t before = PagesPassed();
      // A late frame: more ticks are due than the interval lets run.
      platform::AdvanceManualClock(100);
      ASSERT_TRUE(RunLoopTurn());
      most = std::max(most, PagesPassed() - before);
    }
    EXPECT_EQ(most, interval);
    Key(kKeyLeftCtrl, false);
    s.RunTicks(2);
  }
}

// Fonts and a window as above, the message keys as a game finds them.
constexpr const char* kDefaultKeysPrologue =
    ":s\n"
    "FontCtrl 0, 273, 0, 1\n"
    "FontCtrl 0, 274, 0, \"IPA\x83\x53\x83\x56\x83\x62\x83\x4e\"\n"
    "FontCtrl 0, 289, 0, 24, 12, 400\n"
    "FontCtrl 0, 305, 18, 0, 0\n"
    "FontCtrl 0, 0\n"
    "SMake 10, 800, 200, 0\n"
    "CMake 30, 10, 0, 0, 800, 200, 0, 400, 0, 30\n"
    "CShow 30, 1\n"
    "TSet 30, 18, 0, 0, 0, 1, 0, 0\n"
    "IFileSet 0, \"_system.qbs\"\n"
    "@100 = 0\n";

// A page, then one way of waiting with @101 = 1 while it waits, then three
// more pages, each counted in @100. Nothing stops skip at unread pages.
std::string PagesAroundAWait(const std::string& wait) {
  std::string s = std::string(kDefaultKeysPrologue) + "ISkipSet 0x60000, 2\n";
  s += "IPageStart 1\n{30 Before.}\nIPageEnd 30\n@100 = @100 + 1\n";
  s += "@101 = 1\n" + wait + "@101 = 0\nWait 1\n";
  for (int page = 2; page <= 4; ++page) {
    s += "IPageStart " + std::to_string(page) + "\n{30 \\e After.}\nIPageEnd 30\n@100 = @100 + 1\n";
  }
  return s + ":end\nWait 1\nJump \"end\"\n";
}

// Two answers lit over 100..400 x 200..300 (their own pictures as the hit
// picture); @60 the answer.
constexpr const char* kChoice =
    "SMake 20, 300, 100, 0\nSFillR 20, 0, 0, 300, 50, 0xFF4060C0\nSFillR 20, 0, 50, 300, 50, 0xFFC06040\n"
    "CMake 40, 20, 0, 0, 300, 50, 100, 200, 0, 50\nCMake 41, 20, 0, 50, 300, 50, 100, 250, 0, 50\n"
    "MenuInit\nSetMenu 0, 40, 1\nSetMenu 1, 41, 1\nMenu 2, 60, 0, 20\nCErase 40\nCErase 41\n";

// A modal popup (menu 1) of one item at 320..479 x 260..299 that closes it;
// the script waits while it is open.
constexpr const char* kPopup =
    "SMake 12, 200, 120, 0\nSFillR 12, 0, 0, 200, 120, 0xFF283CC8\n"
    "SMake 13, 320, 40, 0\nSFillR 13, 0, 0, 320, 40, 0xFFC8C828\n"
    "ExCmdCtrl -1, 1, 1, 0, 0x82000000, 1, 0, 0, 0x100, 0, 0x100\n"
    "ExCmdCtrl -1, 1, 1, 1, 12, -1, 810, 0, 0, 200, 120, 0, 0, 300, 240, 0, 900\n"
    "ExCmdCtrl -1, 1, 1, 2, 13, -1, 811, 0, 0, 160, 40, -20, -20, 0, 0, 0, 901\n"
    "ExCmdCtrl -1, 1, 1, 3, 13, -1, 0, 160, 0, 160, 40, -20, -20\n"
    "ExCmdCtrl -1, 19, -1, 16, 0x101\nWait 1\n"
    ":popup\nWait 1\nExCmdCtrl 61, 2, 1, 0, 0\nIf (@61 & 0x40000000) != 0, \"popup\"\n";

// Ctrl held from the first page skips to where the game waits; let go
// there, skip ends at once, and after the player answers the pages that
// follow wait for a key. The guide records a choice with ISelSet, which
// withdraws a pending end of skip.
TEST(HeldSkip, EndsWhenItsKeyIsLetGoWhereverTheGameWaits) {
  struct Case {
    const char* what;
    std::string wait;
    int answerX, answerY;  // a click there answers the wait; -1 none
    bool rightClick = false;
  };
  const Case cases[] = {
      {"a selection menu", kChoice, 200, 225},
      {"a selection menu recorded as a choice", std::string(kChoice) + "ISelSet @60\n", 200, 225},
      {"a popup menu", kPopup, 400, 280},
      // The sample's configuration screen, a control window; the right
      // button closes it.
      {"a control window", "ExtCall \"config\", \"run\"\n", 400, 300, true},
      {"a timed wait", "Wait 90\n", -1, -1},
  };
  constexpr uint32_t kSkip = 0x400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir dir;
    dir.Write("Script/_system.qbs", PagesAroundAWait(c.wait));
    dir.Write("Script/config.qbs", ReadFile(std::filesystem::path(EMAKI_SAMPLE_DIR) / "Script" / "config.qbs"));
    GameSession s(dir.path());
    ASSERT_EQ(s.Start(), 0);
    s.RunTicks(80);
    ASSERT_EQ(PagesPassedNow(), 0);
    Key(kKeyLeftCtrl, true);
    ASSERT_TRUE(s.RunUntil([] { return GetRegister(101) == 1; }, 60));
    s.RunTicks(5);
    EXPECT_EQ(PagesPassedNow(), 1);
    EXPECT_EQ(ScriptRun().runModeFlags & kSkip, kSkip) << "skip runs to the wait";
    Key(kKeyLeftCtrl, false);
    s.RunTicks(2);
    EXPECT_EQ(ScriptRun().runModeFlags & kSkip, 0u) << "skip ends when Ctrl is let go";
    if (c.rightClick) {
      ASSERT_TRUE(RightClick(s, c.answerX, c.answerY, 1));
    } else if (c.answerX >= 0) {
      s.ClickMouse(c.answerX, c.answerY);
    }
    ASSERT_TRUE(s.RunUntil([] { return GetRegister(101) == 0; }, 120)) << "the wait was not answered";
    s.RunTicks(60);
    EXPECT_EQ(PagesPassedNow(), 1) << "the pages after the wait were skipped";
  }
}

constexpr int kKeyE = 18;  // button 15: the skip toggle of the fourth mask
constexpr int kKeyD = 32;  // button 13: the auto key of the eighth mask
constexpr int kKeyX = 45;
constexpr int kKeyDown = 208;
constexpr uint32_t kSkipRequested = 0x400, kSkipping = 0x800, kEndSkip = 0x1000, kMustRelease = 0x8;
constexpr uint32_t kAutoRequested = 0x4000000;

// An end key held down (or let go) as the platform reports it: a key, or
// the left button with the pointer in the middle of the screen.
struct EndKey {
  const char* what;
  int code;  // -1: the left mouse button
  std::string keySet;
  bool endsSkip;
};
void Hold(const EndKey& key, bool down) {
  if (key.code >= 0) return Key(key.code, down);
  PushMouse(down ? platform::InputEventKind::kMouseButtonDown : platform::InputEventKind::kMouseButtonUp, 400, 300);
}

// Skip started with E passes page after page; holding a key of the seventh
// MsgKeySet mask (the end keys) ends it at the next page, and that page
// then waits: the key that ended skip does not also turn it, held or let
// go, and the next press does. Esc is no end key with the default masks
// (its buttons 7, 9 and 28 are not in the seventh), only in a game that
// adds one of them.
TEST(EndKeys, HoldingAnEndKeyWhileSkippingEndsSkipAtTheNextPage) {
  const std::string withEsc = "MsgKeySet 0xA010, 0xA010, 0x400000, 0x8000, 0, 0, 0x1000A03F, 0x2000, 0xA03F\n";
  const EndKey cases[] = {
      {"Return", kKeyReturn, "", true},
      {"the left button", -1, "", true},
      {"X", kKeyX, "", true},
      {"Down", kKeyDown, "", true},
      {"Esc, with the default masks", kKeyEscape, "", false},
      {"Esc, with button 28 in the seventh mask", kKeyEscape, withEsc, true},
  };
  for (const EndKey& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir dir;
    dir.Write("Script/_system.qbs", std::string(kDefaultKeysPrologue) + c.keySet + Pages(600, "Page."));
    GameSession s(dir.path());
    ASSERT_EQ(s.Start(), 0);
    MoveMouse(400, 300);
    s.RunTicks(80);
    ASSERT_EQ(PagesPassedNow(), 0);
    s.PressKey(kKeyE);
    s.RunTicks(5);
    const int32_t started = PagesPassedNow();
    s.RunTicks(10);
    ASSERT_GT(PagesPassedNow(), started) << "skip passes the pages";
    EXPECT_EQ(ScriptRun().runModeFlags & (kSkipRequested | kMustRelease), kSkipRequested)
        << "E is up: skip runs and waits for no key to be let go";

    Hold(c, true);
    const bool ended = s.RunUntil([] { return (ScriptRun().runModeFlags & kSkipRequested) == 0; }, 5);
    const int32_t stopped = PagesPassedNow();
    s.RunTicks(30);
    if (ended != c.endsSkip || !c.endsSkip) {
      EXPECT_EQ(ended, c.endsSkip) << "pages passed while the key was held: " << PagesPassedNow() - stopped;
      if (!c.endsSkip) {
        EXPECT_GT(PagesPassedNow(), stopped) << "skip goes on";
      }
      Hold(c, false);
      continue;
    }
    EXPECT_EQ(PagesPassedNow(), stopped) << "the held key turned the page skip ended on";
    Hold(c, false);
    s.RunTicks(10);
    EXPECT_EQ(PagesPassedNow(), stopped) << "letting the key go turned the page";
    EXPECT_EQ(ScriptRun().runModeFlags & (kSkipRequested | kSkipping | kEndSkip | kMustRelease), 0u);
    s.PressKey(kKeyReturn);
    s.RunTicks(5);
    EXPECT_EQ(PagesPassedNow(), stopped + 1) << "the next press turns the page";
  }
}

// Auto started with D turns the page whose text is done; a click while
// the next page's text still types ends auto there, and that page then
// waits for a key: the click does not turn it.
TEST(EndKeys, AClickWhileAutosTextTypesEndsAuto) {
  TempGameDir dir;
  dir.Write("Script/_system.qbs",
            std::string(kDefaultKeysPrologue) + Pages(3, "A line long enough to take seconds to type out."));
  GameSession s(dir.path());
  ASSERT_EQ(s.Start(), 0);
  MoveMouse(400, 300);
  s.RunTicks(80);
  s.PressKey(kKeyD);
  s.RunTicks(2);
  ASSERT_EQ(ScriptRun().runModeFlags & kAutoRequested, kAutoRequested);
  const int32_t typing = PagesPassedNow();
  ASSERT_EQ(MessageWindowTable()[0].waitStarted, 0) << "the text still types";
  s.ClickMouse(400, 300);
  s.RunTicks(2);
  EXPECT_EQ(ScriptRun().runModeFlags & (kAutoRequested | 0x8000000 | 0x10000000), 0u) << "the click ended auto";
  s.RunTicks(200);
  EXPECT_EQ(PagesPassedNow(), typing) << "the page waits for a key";
  s.PressKey(kKeyReturn);
  s.RunTicks(5);
  EXPECT_EQ(PagesPassedNow(), typing + 1);
}

// D, the auto key, tapped while a mode runs ends that mode and nothing
// more: while skipping it ends skip (as it does at a choice) and its
// release does not turn auto on; while auto runs it ends auto and its
// release does not turn auto on again. The page the mode ended on waits,
// and the next press turns it. Held for one tick or for several.
TEST(EndKeys, DTappedWhileAModeRunsEndsThatModeOnly) {
  const struct {
    const char* what;
    int startKey;
    uint32_t modeBit;
    int heldTicks;
  } cases[] = {
      {"skip, D held a tick", kKeyE, kSkipRequested, 1},
      {"skip, D held five ticks", kKeyE, kSkipRequested, 5},
      {"auto, D held a tick", kKeyD, kAutoRequested, 1},
      {"auto, D held five ticks", kKeyD, kAutoRequested, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir dir;
    dir.Write("Script/_system.qbs", std::string(kDefaultKeysPrologue) + Pages(600, "Page."));
    GameSession s(dir.path());
    ASSERT_EQ(s.Start(), 0);
    MoveMouse(400, 300);
    s.RunTicks(80);
    s.PressKey(c.startKey);
    s.RunTicks(5);
    ASSERT_EQ(ScriptRun().runModeFlags & (kSkipRequested | kAutoRequested), c.modeBit);

    Key(kKeyD, true);
    s.RunTicks(c.heldTicks);
    Key(kKeyD, false);
    s.RunTicks(3);
    EXPECT_EQ(ScriptRun().runModeFlags &
                  (kSkipRequested | kSkipping | kEndSkip | kAutoRequested | 0x8000000 | 0x10000000 | kMustRelease),
              0u)
        << "run-mode word 0x" << std::hex << ScriptRun().runModeFlags;
    const int32_t stopped = PagesPassedNow();
    s.RunTicks(200);
    EXPECT_EQ(PagesPassedNow(), stopped) << "a mode still turns the pages";
    s.PressKey(kKeyReturn);
    s.RunTicks(5);
    EXPECT_EQ(PagesPassedNow(), stopped + 1) << "the next press turns the page";
  }
}

// E is in the end masks of both modes and is skip's own toggle: pressed
// while skipping it is the toggle, which only starts skip, so skip goes
// on; pressed while auto runs it ends auto (the guide's keys section).
TEST(EndKeys, EEndsAutoButNotSkip) {
  const struct {
    const char* what;
    int startKey;
    uint32_t modeBit;
    bool ends;
  } cases[] = {
      {"skip started by E", kKeyE, kSkipRequested, false},
      {"auto started by D", kKeyD, kAutoRequested, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempGameDir dir;
    dir.Write("Script/_system.qbs", std::string(kDefaultKeysPrologue) + Pages(600, "Page."));
    GameSession s(dir.path());
    ASSERT_EQ(s.Start(), 0);
    MoveMouse(400, 300);
    s.RunTicks(80);
    s.PressKey(c.startKey);
    s.RunTicks(5);
    ASSERT_EQ(ScriptRun().runModeFlags & (kSkipRequested | kAutoRequested), c.modeBit);
    s.PressKey(kKeyE);
    s.RunTicks(10);
    EXPECT_EQ((ScriptRun().runModeFlags & c.modeBit) == 0, c.ends)
        << "run-mode word 0x" << std::hex << ScriptRun().runModeFlags;
  }
}

// A mode key tapped faster than a tick (its press and its release read by
// the same tick's sampling) is a press like any other: D turns auto on and
// off again, E turns skip on, D ends skip and E ends auto; each tap nine
// times, a tick later into the page each time.
TEST(InstantTaps, AModeKeyPressedAndLetGoInsideOneTickCounts) {
  const struct {
    const char* what;
    int startKey;  // 0: no mode before the tap
    int tapKey;
    uint32_t before, after;
    uint32_t looked = kSkipRequested | kAutoRequested;  // the modes the row looks at after the tap
  } cases[] = {
      {"D turns auto on", 0, kKeyD, 0, kAutoRequested},
      {"D ends auto", kKeyD, kKeyD, kAutoRequested, 0},
      {"E turns skip on", 0, kKeyE, 0, kSkipRequested},
      {"D ends skip", kKeyE, kKeyD, kSkipRequested, 0},
      // What its release does to skip afterwards is that of E held a tick.
      {"E ends auto", kKeyD, kKeyE, kAutoRequested, 0, kAutoRequested},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int taken = 0;
    for (int tap = 0; tap < 9; ++tap) {
      SCOPED_TRACE("tap " + std::to_string(tap + 1));
      TempGameDir dir;
      dir.Write("Script/_system.qbs", std::string(kDefaultKeysPrologue) + Pages(600, "Page."));
      GameSession s(dir.path());
      ASSERT_EQ(s.Start(), 0);
      MoveMouse(400, 300);
      s.RunTicks(80 + tap);
      if (c.startKey != 0) {
        s.PressKey(c.startKey);
        s.RunTicks(5 + tap);
      }
      ASSERT_EQ(ScriptRun().runModeFlags & (kSkipRequested | kAutoRequested), c.before);
      Key(c.tapKey, true);
      Key(c.tapKey, false);
      s.RunTicks(1);
      // An end asked is carried out at the page: a few ticks for that.
      s.RunTicks(5);
      const uint32_t modes = ScriptRun().runModeFlags & c.looked;
      taken += modes == c.after ? 1 : 0;
      EXPECT_EQ(modes, c.after) << "run-mode word 0x" << std::hex << ScriptRun().runModeFlags;
    }
    EXPECT_EQ(taken, 9);
  }
}

}  // namespace
}  // namespace emaki::test
