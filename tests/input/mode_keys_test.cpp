#include "input/mode_keys.h"

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace emaki::testing {
namespace {

// The run-mode word as its owner keeps it: skip and auto bring their
// running bits along, and the must-release bit when they are turned on; a
// mode that is off drops its end request.
uint32_t g_run = 0;
MessageKeyView g_keys;

void FakeSetRunModeFlags(uint32_t bits, int operation) {
  const uint32_t before = g_run;
  if (operation == 1) {
    g_run |= bits;
  } else if (operation == 2) {
    g_run &= ~bits;
  } else {
    g_run = bits;
  }
  const uint32_t turnedOn = g_run & ~before;
  if (g_run & 0x4000000) {
    g_run |= 0x8000000;
  } else {
    g_run &= ~0x18000000u;
  }
  if (g_run & 0x400) {
    g_run |= 0x800;
  } else {
    g_run &= ~0x1800u;
  }
  if (turnedOn & 0x4000400) g_run |= 0x8;
}

class ModeKeys : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    g_run = 0x100;  // message keys allowed
    g_keys = MessageKeyView{};
    g_keys.masks = {0xA010, 0xA010, 0x400000, 0x8000, 0, 0, 0xA03F, 0x2000, 0xA03F};
    g_keys.modeWords = {0x110000, 0x110000, 0x120000, 0x140000};
    g_keys.state = 0xCF;
    SetHook(&InputHooks::runModeFlags, [] { return g_run; });
    SetHook(&InputHooks::setRunModeFlags, FakeSetRunModeFlags);
    SetHook(&InputHooks::messageKeys, [] { return g_keys; });
  }
  static void Tap(int code) {
    KeyDown(code);
    Tick();
    KeyUp(code);
    Tick();
  }
};

TEST_F(ModeKeys, SkipToggleStartsSkipOnRelease) {
  g_run = 0x100 | 0x20000 | 0x200000;  // stop switches the mode word clears
  KeyDown(18);                         // E: button 15, the key of mask 4
  Tick();
  EXPECT_EQ(g_run, 0x100u | 0x20000 | 0x200000);
  KeyUp(18);
  Tick();
  EXPECT_EQ(g_run, 0x100u | 0x400 | 0x800) << "the key that started skip is up";
}

TEST_F(ModeKeys, SkipToggleAppliesItsMasksModeWord) {
  struct Case {
    int mask;  // 4, 5 or 6 carry the toggle key
    uint32_t before, after;
  };
  const Case cases[] = {
      {5, 0x100 | 0x40000, 0x100 | 0x20000 | 0xC00},             // 0x120000: stop switch 1 on, 2 off
      {6, 0x100 | 0x20000 | 0x200000, 0x100 | 0x40000 | 0xC00},  // 0x140000: 2 on, 1 off, 3 off
  };
  for (const Case& c : cases) {
    g_keys.masks[3] = 0;
    g_keys.masks[static_cast<size_t>(c.mask - 1)] = 0x8000;
    g_run = c.before;
    Tap(18);
    EXPECT_EQ(g_run, c.after) << c.mask;
    g_keys.masks[static_cast<size_t>(c.mask - 1)] = 0;
  }
}

TEST_F(ModeKeys, KeysAreNotUsableWhileBlockedOrHidden) {
  struct Case {
    const char* why;
    uint32_t run;
    uint32_t state, hidden, cursorHide;
  };
  const Case cases[] = {
      {"message keys not allowed", 0x000, 0xCF, 0, 0}, {"message keys blocked", 0x300, 0xCF, 0, 0},
      {"state bit 2 off", 0x100, 0xCB, 0, 0},          {"messages hidden", 0x100, 0xCF, 1, 0},
      {"cursor hidden", 0x100, 0xCF, 0, 0x10000},
  };
  for (const Case& c : cases) {
    g_run = c.run;
    g_keys.state = c.state;
    g_keys.hiddenState = c.hidden;
    g_keys.cursorHideWord = c.cursorHide;
    Tap(18);
    EXPECT_EQ(g_run, c.run) << c.why;
  }
}

TEST_F(ModeKeys, HoldingTheSkipKeySkipsUntilItIsLetGo) {
  g_run = 0x100 | 0x4000000 | 0x8000000 | 0x8;  // auto on: holding skip ends it
  KeyDown(29);                                  // left Ctrl: button 22, mask 3
  Tick();
  EXPECT_EQ(g_run, 0x100u | 0x4 | 0x400 | 0x800) << "Ctrl is no key of masks 4 to 9";
  Tick();
  EXPECT_EQ(g_run, 0x100u | 0x4 | 0x400 | 0x800);
  KeyUp(29);
  Tick();
  EXPECT_EQ(g_run, 0x100u) << "letting go ends skip at once";
}

// The game may end a held skip (the sample's skip button does, with
// ISkipSet 0x400, 2); holding on does not start it again, but the next hold does.
TEST_F(ModeKeys, AHeldSkipTheGameEndedStartsAgainOnTheNextHold) {
  KeyDown(29);
  Tick();
  ASSERT_EQ(g_run, 0x100u | 0x4 | 0x400 | 0x800);
  FakeSetRunModeFlags(0x400, 2);
  Tick();
  EXPECT_EQ(g_run & 0x400, 0u);
  KeyUp(29);
  Tick();
  EXPECT_EQ(g_run, 0x100u);
  KeyDown(29);
  Tick();
  EXPECT_EQ(g_run, 0x100u | 0x4 | 0x400 | 0x800);
}

TEST_F(ModeKeys, AutoKeyStartsAutoOrStopsSkipping) {
  g_run = 0x100 | 0x1000000;
  Tap(32);  // D: button 13, mask 8
  EXPECT_EQ(g_run, 0x100u | 0x1000000 | 0x4000000 | 0x8000000);

  g_run = 0x100 | 0x1000000 | 0x400 | 0x800 | 0x8;
  Tap(32);  // skipping: the key ends skip; with no key down the must-release bit goes too
  EXPECT_EQ(g_run, 0x100u | 0x1000000);

  g_run = 0x100 | 0x1000000;
  g_keys.state &= ~0x40u;  // the auto key switched off
  Tap(32);
  EXPECT_EQ(g_run, 0x100u | 0x1000000);
}

// D, the auto key, asks a running mode to end as it goes down; the page
// carries the end out while it is still down (the swallow below), and its
// release then does nothing more: it turns auto neither on nor back on.
TEST_F(ModeKeys, TheAutoKeyThatEndedAModeDoesNothingAsItIsLetGo) {
  struct Case {
    const char* what;
    uint32_t running;
    uint32_t endRequest;
  };
  const Case cases[] = {
      {"skip", 0x400 | 0x800, 0x1000},
      {"auto", 0x4000000 | 0x8000000, 0x10000000},
  };
  for (const Case& c : cases) {
    g_run = 0x100 | 0x1000000 | c.running;
    KeyDown(32);
    Tick();
    EXPECT_EQ(g_run, 0x100u | 0x1000000 | c.running | c.endRequest) << c.what;
    g_run &= ~(c.running | c.endRequest | 0x8);  // the swallow at the page
    Tick();
    KeyUp(32);
    Tick();
    EXPECT_EQ(g_run, 0x100u | 0x1000000) << std::hex << c.what << " 0x" << g_run;
    // The next tap turns auto on.
    Tap(32);
    EXPECT_EQ(g_run, 0x100u | 0x1000000 | 0x4000000 | 0x8000000) << std::hex << c.what << " 0x" << g_run;
  }
}

TEST_F(ModeKeys, MustReleaseBitGoesWhenNoModeKeyIsDown) {
  g_run = 0x100 | 0x8;
  KeyDown(28);  // Return is in mask 7 (and 9)
  Tick();
  EXPECT_EQ(g_run & 0x8, 0x8u);
  KeyUp(28);
  Tick();
  EXPECT_EQ(g_run, 0x100u);
}

// A mode turned on by its key: once that key is up, an end key held asks
// to end it, skip by the seventh mask (Return) and auto by the ninth
// (Delete); a toggle key held does not.
TEST_F(ModeKeys, OnceTheStartingKeyIsUpAnEndKeyAsksToEndTheMode) {
  struct Case {
    const char* what;
    uint32_t before;
    int start, end;
    uint32_t after;
  };
  const Case cases[] = {
      {"skip, Return", 0x100, 18, 28, 0x100 | 0x400 | 0x800 | 0x1000},
      {"skip, E again", 0x100, 18, 18, 0x100 | 0x400 | 0x800},
      {"auto, Delete", 0x100 | 0x1000000, 32, 211, 0x100 | 0x1000000 | 0x4000000 | 0x8000000 | 0x10000000},
  };
  for (const Case& c : cases) {
    g_run = c.before;
    Tap(c.start);
    KeyDown(c.end);
    Tick();
    EXPECT_EQ(g_run, c.after) << std::hex << c.what;
    KeyUp(c.end);
    Tick();
  }
}

// Over a window button the decide button is the button's click: it asks
// to end neither mode; other end keys still do.
TEST_F(ModeKeys, OverAWindowButtonTheDecideButtonEndsNoMode) {
  struct Case {
    const char* what;
    bool over;
    uint32_t before;
    int code;
    uint32_t after;
  };
  const Case cases[] = {
      {"Return ends skip", false, 0x100 | 0xC00, 28, 0x100 | 0xC00 | 0x1000},
      {"Return over a button", true, 0x100 | 0xC00, 28, 0x100 | 0xC00},
      {"X over a button", true, 0x100 | 0xC00, 45, 0x100 | 0xC00 | 0x1000},
      {"Return ends auto", false, 0x100 | 0xC000000, 28, 0x100 | 0xC000000 | 0x10000000},
      {"Return over a button, auto", true, 0x100 | 0xC000000, 28, 0x100 | 0xC000000},
  };
  for (const Case& c : cases) {
    if (c.over) {
      SetHook(&InputHooks::windowButtonHover, [] { return int32_t{1}; });
    } else {
      SetHook(&InputHooks::windowButtonHover, [] { return int32_t{0}; });
    }
    g_run = c.before;
    KeyDown(c.code);
    Tick();
    EXPECT_EQ(g_run, c.after) << std::hex << c.what;
    KeyUp(c.code);
    Tick();
  }
}

TEST_F(ModeKeys, ApplyModeWordSetsTheStopSwitches) {
  struct Case {
    uint32_t word, before, after;
  };
  const Case cases[] = {
      {0x010000, 0x060000, 0x000000}, {0x020000, 0x040000, 0x020000}, {0x040000, 0x020000, 0x040000},
      {0x100000, 0x200000, 0x000000}, {0x200000, 0x000000, 0x200000}, {0x000000, 0x260000, 0x260000},
      {0x030000, 0x040000, 0x000000},  // the first bit found decides
  };
  for (const Case& c : cases) {
    g_run = c.before;
    ApplyModeWord(c.word);
    EXPECT_EQ(g_run, c.after) << std::hex << c.word;
  }
}

// While a text field is edited the keys that start and end skip and auto
// are typing: each case changes the run mode outside a field, and nothing
// inside one.
TEST_F(ModeKeys, WhileAFieldIsEditedTheModeKeysDoNothing) {
  struct Case {
    const char* why;
    int code;
    uint32_t before, outside;
    uint32_t inside;  // the must-release bit still goes once no mode key is down
  };
  const Case cases[] = {
      {"E toggles skip", 18, 0x100, 0x100 | 0x400 | 0x800, 0x100},
      // The hold's mode word clears the stop switch; letting go ends skip.
      {"Ctrl held skips", 29, 0x100 | 0x20000, 0x100, 0x100 | 0x20000},
      {"D starts auto", 32, 0x100 | 0x1000000, 0x100 | 0x1000000 | 0x4000000 | 0x8000000, 0x100 | 0x1000000},
      {"D ends skipping", 32, 0x100 | 0x1000000 | 0x400 | 0x800 | 0x8, 0x100 | 0x1000000,
       0x100 | 0x1000000 | 0x400 | 0x800},
      {"Delete ends auto", 211, 0x100 | 0x4000000 | 0x8000000, 0x100 | 0x4000000 | 0x8000000 | 0x10000000,
       0x100 | 0x4000000 | 0x8000000},
      {"Return ends skip", 28, 0x100 | 0x400 | 0x800, 0x100 | 0x400 | 0x800 | 0x1000, 0x100 | 0x400 | 0x800},
  };
  for (const Case& c : cases) {
    for (int editing : {0, 1}) {
      // A field edits with its flag and IME control word 2 on.
      SetFieldEditing(editing != 0);
      EditImeWishes().inputMode = editing;
      g_run = c.before;
      Tap(c.code);
      EXPECT_EQ(g_run, editing ? c.inside : c.outside) << std::hex << c.why << (editing ? " in a field" : "");
    }
  }
  EndFieldEditing();
}

TEST_F(ModeKeys, WithoutHooksNothingHappens) {
  ClearHooks<InputHooks>();
  g_run = 0x100;
  Tap(18);
  EXPECT_EQ(g_run, 0x100u);
}

}  // namespace
}  // namespace emaki::testing
