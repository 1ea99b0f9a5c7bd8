// KeyJump, KeyStsGet, KeyStsSet, KeyMouse and KeyReset over the button
// masks the input layer makes each tick.
#include "cursor_test_fixture.h"

namespace emaki::test {
namespace {

// Runs short scripts of key and cursor commands and checks the button mask words, registers and
// cursor state they leave. Masks reach a script in two ways: a test plants them through
// EditButtonMasks, or it queues key events and UpdateInput turns them into masks. RunScript ticks
// the runner without an input update, so planted words last until the script reads them, while
// Tick updates input first and then runs the scripts. The masks are global, and the fixture resets
// them before and after each test.
constexpr int kEnter = 28;  // bound to button 4 (mask 16)

using InputCommands = CursorCommandTest;

// The arguments stand in selector order: selector 1 of KeyStsGet reads the second, selector 4 the
// last, and 128 to 132 read the same five of the unmasked words.
ButtonMaskWords Words(uint32_t held, uint32_t repeat, uint32_t pressed, uint32_t released, uint32_t slowRepeat) {
  ButtonMaskWords w;
  w.held = held;
  w.repeat = repeat;
  w.pressed = pressed;
  w.released = released;
  w.slowRepeat = slowRepeat;
  return w;
}

TEST_F(InputCommands, KeyStsGetReadsTheWordOfItsSelector) {
  ButtonMasks& m = EditButtonMasks();
  // All ten values differ, so a read of the wrong word shows. The held word has its top bit set to
  // check that it reaches the signed register unchanged: 0x80000011 reads back as INT32_MIN +
  // 0x11.
  m.words = Words(0x80000011, 0x12, 0x13, 0x14, 0x15);
  m.unmasked = Words(0x21, 0x22, 0x23, 0x24, 0x25);
  // Selectors outside 1 to 4 and 128 to 132 fall back to the masked held word; 5, 127, 133 and -1
  // try the edges of both ranges.
  const struct {
    int selector;
    int32_t word;
  } cases[] = {{1, 0x12},
               {2, 0x13},
               {3, 0x14},
               {4, 0x15},
               {128, 0x21},
               {129, 0x22},
               {130, 0x23},
               {131, 0x24},
               {132, 0x25},
               {0, INT32_MIN + 0x11},
               {5, INT32_MIN + 0x11},
               {127, INT32_MIN + 0x11},
               {133, INT32_MIN + 0x11},
               {-1, INT32_MIN + 0x11}};
  std::string script;
  int reg = 100;
  // Each case gets a register of its own from 100 up, so one script run covers the whole table and
  // the check below walks the registers in the same order.
  for (const auto& c : cases) script += "KeyStsGet " + std::to_string(c.selector) + ", " + std::to_string(reg++) + "\n";
  // Numbers that name no register write nothing.
  script += "KeyStsGet 2, 5000\nKeyStsGet 2, -1\nKeyStsGet 2, 4999\n";
  RunScript(script);
  reg = 100;
  for (const auto& c : cases) EXPECT_EQ(Reg(reg++), c.word) << c.selector;
  // Register 4999 takes the pressed word where 5000 is refused, and its value shows that the
  // script ran on past the two refused numbers.
  EXPECT_EQ(Reg(4999), 0x13);
}

TEST_F(InputCommands, KeyStsSetChangesTheWordOfItsSelector) {
  constexpr uint32_t kStart = 0xF0F0;
  // The third operand picks the operation: 1 sets bits (0xF0F0 with 0x0F gives 0xF0FF), 2 clears
  // them (0xF0F0 without 0x3030 leaves 0xC0C0), and 0 or 7 replaces the word. Selector 9 names no
  // word of its own and writes the held word.
  const struct {
    const char* command;
    ButtonMaskWords words;  // held, repeat, pressed, released, slow repeat
  } cases[] = {
      {"KeyStsSet 1, 0x0F, 1", Words(kStart, 0xF0FF, kStart, kStart, kStart)},
      {"KeyStsSet 2, 0x3030, 2", Words(kStart, kStart, 0xC0C0, kStart, kStart)},
      {"KeyStsSet 3, 0x40, 0", Words(kStart, kStart, kStart, 0x40, kStart)},
      {"KeyStsSet 4, 0x40, 7", Words(kStart, kStart, kStart, kStart, 0x40)},
      {"KeyStsSet 9, 0, 0", Words(0, kStart, kStart, kStart, kStart)},
      // The unmasked words are only read: their selectors write the held word.
      {"KeyStsSet 130, 0x100, 1", Words(0xF1F0, kStart, kStart, kStart, kStart)},
  };
  for (const auto& c : cases) {
    ButtonMasks& m = EditButtonMasks();
    // Both sets are filled again for each case, since the script before has changed one of the
    // words.
    m.words = m.unmasked = Words(kStart, kStart, kStart, kStart, kStart);
    RunScript(c.command);
    const ButtonMaskWords& w = GetButtonMasks().words;
    EXPECT_EQ(w.held, c.words.held) << c.command;
    EXPECT_EQ(w.repeat, c.words.repeat) << c.command;
    EXPECT_EQ(w.pressed, c.words.pressed) << c.command;
    EXPECT_EQ(w.released, c.words.released) << c.command;
    EXPECT_EQ(w.slowRepeat, c.words.slowRepeat) << c.command;
    const ButtonMaskWords& u = GetButtonMasks().unmasked;
    // The OR would show an extra bit in one of the five words and the AND a missing one, so
    // together they prove that every unmasked word still equals kStart.
    EXPECT_EQ(u.held | u.repeat | u.pressed | u.released | u.slowRepeat, kStart) << c.command;
    EXPECT_EQ(u.held & u.repeat & u.pressed & u.released & u.slowRepeat, kStart) << c.command;
  }
}

// Held and pressed over seven ticks: the key goes down in tick 2 and up in
// tick 6. The script counts its jumps in @1.
TEST_F(InputCommands, KeyJumpFollowsThePressedOrTheHeldWord) {
  // Kind 0 tests the pressed word, which holds the bit in tick 2 alone; 1 and -3 test the held
  // word, set in ticks 2 to 5, hence four jumps. Mask 0x30 jumps with just bit 16 down, so one
  // shared bit is enough.
  const struct {
    int mask;
    int kind;
    std::vector<int> counts;
  } cases[] = {
      {16, 0, {0, 1, 1, 1, 1, 1, 1}},
      {16, 1, {0, 1, 2, 3, 4, 4, 4}},
      {0x30, -3, {0, 1, 2, 3, 4, 4, 4}},
      {32, 1, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SetRegister(1, 0);
    // Both paths wait one tick and go back to the :s label that RunScript puts first, so the key
    // is tested once a tick. Running 0 ticks here leaves the first tick to the loop below.
    RunScript("KeyJump " + std::to_string(c.mask) + ", " + std::to_string(c.kind) +
                  ", \"hit\"\nWait 1\nJump \"s\"\n:hit\n@1 = @1 + 1\nWait 1\nJump \"s\"",
              0);
    std::vector<int> counts;
    for (int tick = 1; tick <= 7; ++tick) {
      if (tick == 2) Key(kEnter, true);
      if (tick == 6) Key(kEnter, false);
      Tick();
      counts.push_back(Reg(1));
    }
    EXPECT_EQ(counts, c.counts) << c.mask << " " << c.kind;
  }
  EXPECT_TRUE(runner().boxes.empty());
}

TEST_F(InputCommands, KeyJumpToAMissingLabelGoesOn) {
  Key(kEnter, true);
  // The masks have to be made before RunScript, whose tick does not read the event queue.
  UpdateInput();
  RunScript("KeyJump 16, 0, \"nowhere\"\n@1 = 7");
  EXPECT_EQ(Reg(1), 7);
  EXPECT_EQ(runner().boxes, std::vector<std::string>{"Label nowhere not found in Script/s0.qbs.\n"});
}

// The held word cleared by the script stays cleared until the next tick's
// input update.
TEST_F(InputCommands, ClearedHeldWordLastsForTheTick) {
  // In tick 1 the input update sets bit 16, the script clears it and the first KeyJump falls
  // through. The key is still down, so the update of tick 2 sets the bit again and the second
  // KeyJump goes to :late.
  RunScript(
      "KeyStsSet 9, 0, 0\nKeyStsGet 0, 3\nKeyJump 16, 1, \"early\"\nWait 1\nKeyJump 16, 1, \"late\"\nWait 1000\n"
      ":early\n@1 = 1\nWait 1000\n:late\n@2 = 1",
      0);
  Key(kEnter, true);
  Tick();
  EXPECT_EQ(Reg(3), 0);
  EXPECT_EQ(Reg(1), 0);
  Tick();
  EXPECT_EQ(Reg(1), 0);
  EXPECT_EQ(Reg(2), 1);
}

TEST_F(InputCommands, KeyMouseSetsTheKeyCursorWord) {
  // The operand is stored bit for bit: -2147483647 is 0x80000001. The second script's 1 replaces
  // the word; had it been merged, the top bit would remain.
  RunScript("KeyMouse -2147483647");
  EXPECT_EQ(GetKeyCursorWord(), 0x80000001u);
  RunScript("KeyMouse 1");
  EXPECT_EQ(GetKeyCursorWord(), 1u);
}

TEST_F(InputCommands, KeyResetClearsEveryWordAndTheRepeat) {
  Key(kEnter, true);
  for (int tick = 0; tick < 30; ++tick) UpdateInput();
  // Held this long and unchanged, the key is between repeats.
  ASSERT_EQ(GetButtonMasks().words.repeat, 0u);
  ButtonMasks& m = EditButtonMasks();
  // The previous words are filled by hand so that each set has bits to lose, and a reset that
  // passed over one of them would show in the OR below.
  m.previous = m.previousUnmasked = Words(1, 2, 3, 4, 5);
  m.mouseHeld = 1;
  RunScript("KeyReset");
  const ButtonMasks& after = GetButtonMasks();
  for (const ButtonMaskWords* w : {&after.words, &after.unmasked, &after.previous, &after.previousUnmasked}) {
    EXPECT_EQ(w->held | w->repeat | w->pressed | w->released | w->slowRepeat, 0u);
  }
  EXPECT_EQ(after.mouseHeld, 0u);
  // With the counters reset the held key repeats as if just pressed.
  UpdateInput();
  EXPECT_EQ(GetButtonMasks().words.repeat & 16, 16u);
  EXPECT_EQ(GetButtonMasks().words.slowRepeat & 16, 16u);
}

// While the main context replays a past page only KeyJump and MouseReset act.
TEST_F(InputCommands, DuringReplayOnlyKeyJumpAndMouseResetAct) {
  runner().dir.Write("hand.OVL", SmallCursor());
  LoadCursorFile("hand");
  ASSERT_NE(CursorFileHandle(), 0);
  Key(kEnter, true);
  UpdateInput();
  g_fullScreen = true;
  const ButtonMaskWords before = GetButtonMasks().words;
  // The commands are held back while the replay flag is set and the replay object is the main
  // context, so the test sets both.
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  CursorShownFlag() = 4;
  // Every command here would leave a mark if it acted: KeyStsGet would overwrite the 77, KeyStsSet
  // would clear the held key, and the cursor commands would change the state checked below. The
  // KeyJump at the end still has to find bit 16 held to reach :hit.
  RunScript(
      "@10 = 77\nKeyStsGet 0, 10\nKeyStsSet 0, 0, 0\nKeyMouse 5\nKeyReset\nMouse 1\nMouse 255\nMPos 100, 100\n"
      "MClip 10, 10, 20, 20\nCurCtrl 0, 515, 0, 3\nCurCtrl 0, 259, 0, 0, 1, 1, 1, 1, 0, 0, 9, 0\n"
      "KeyJump 16, 1, \"hit\"\n@1 = 1\nWait 1000\n:hit\n@2 = 1");
  ScriptRun().runModeFlags = 0;
  EXPECT_EQ(Reg(10), 77);
  EXPECT_EQ(GetButtonMasks().words.held, before.held);
  EXPECT_NE(before.held & 16, 0u);
  EXPECT_EQ(GetKeyCursorWord(), 0u);
  EXPECT_EQ(CursorForcedFlag(), 0);
  EXPECT_FALSE(platform::LastPointerWarp(nullptr, nullptr));
  EXPECT_FALSE(platform::PointerClip(nullptr));
  EXPECT_EQ(CursorAnimSelect()[0], 0);
  EXPECT_EQ(CursorAnimTable()[0][0].durationTicks, 0);
  EXPECT_EQ(Reg(1), 0);
  EXPECT_EQ(Reg(2), 1);
  EXPECT_EQ(CursorShownFlag(), 4);

  RunScript("MouseReset");
  // The reset lets go of the file loaded at the start, and the shown flag drops from the 4 set
  // above to 0.
  EXPECT_EQ(CursorFileHandle(), 0);
  EXPECT_EQ(CursorShownFlag(), 0);
  EXPECT_EQ(CursorFileName(), "");
}

TEST_F(InputCommands, EveryRowIsBound) {
  for (const char* name : {"KeyJump", "KeyStsGet", "KeyStsSet", "KeyMouse", "KeyReset", "Mouse", "MPos", "MClip",
                           "MouseReset", "CurCtrl"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    // A name that is not in the table leaves row at -1, and stopping here keeps that from being
    // used as an index below.
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
}

}  // namespace
}  // namespace emaki::test
