#include "services/run_modes.h"

#include <string>
#include <string_view>

#include "runmodes_fixture.h"
#include "script/command_table.h"

namespace emaki {
namespace {

using test::History;
using test::RunModesTest;

class RunModeFlagsTest : public RunModesTest {};

TEST_F(RunModeFlagsTest, BothModeKeysWorkAtStart) {
  EXPECT_EQ(ScriptRun().runModeFlags, 0x1000100u);
  Run("ISkipGet 100");
  EXPECT_EQ(runner.Reg(100), 0x1000100);
}

// The requests bring their active bits, and the release bit when the call
// turns a mode on; a mode without its request is not active, and its
// pending end is withdrawn.
TEST_F(RunModeFlagsTest, RequestsDecideTheActiveBits) {
  struct Case {
    uint32_t before;
    uint32_t bits;
    int op;
    uint32_t after;
  };
  const Case cases[] = {
      {0x0, 0x400, 1, 0xC08},
      {0xC08, 0x400, 2, 0x8},
      {0x0, 0x4000000, 1, 0xC000008},
      {0xC000008, 0x4000000, 2, 0x8},
      {0x1000100, 0x4000400, 0, 0xC000C08},
      {0x1000100, 0x20000, 7, 0x20000},
      {0x8000800, 0x0, 1, 0x0},
      {0x1000100, 0x200000, 1, 0x1200100},
      {0xC000C08, 0x8, 2, 0xC000C00},  // the keys are up: the release bit goes for good
      {0xC000C08, 0x400, 2, 0xC000008},
      // A mode already on brings no release bit back.
      {0xC00, 0x400, 1, 0xC00},
      {0xC00, 0x20000, 1, 0x20C00},
      {0xC000000, 0x4000000, 1, 0xC000000},
      {0xC00, 0x1000C00, 0, 0x1000C00},
      {0xC000000, 0x400, 1, 0xC000C08},  // skip turned on beside auto
      // An end request stays while its mode runs, and goes with it.
      {0xC00, 0x1000, 1, 0x1C00},
      {0x1C00, 0x400, 2, 0x0},
      {0x0, 0x1000, 1, 0x0},
      {0x1C000C00, 0x4000000, 2, 0xC00},
      {0x10001C00, 0x0, 1, 0x1C00},
  };
  for (const Case& c : cases) {
    ScriptRun().runModeFlags = c.before;
    SetRunModeFlags(c.bits, c.op);
    EXPECT_EQ(ScriptRun().runModeFlags, c.after) << std::hex << c.before << " " << c.bits << " " << c.op;
  }
}

TEST_F(RunModeFlagsTest, ISkipSetAndISkipGet) {
  struct Case {
    std::string statements;
    int32_t word;
  };
  const Case cases[] = {
      {"ISkipSet 0x400, 1", 0x1000D08},
      {"ISkipSet 0x1000000, 2", 0x100},
      {"ISkipSet 0x4000000, 3", 0xC000008},
      {"ISkipSet 0x40000, 1\nISkipSet 0x40100, 2", 0x1000000},
      // The window's skip button on a click that also asked to end skip.
      {"ISkipSet 0x400, 1\nISkipSet 0x1000, 1\nISkipSet 0x400, 2", 0x1000108},
      {"ISkipSet 0x400, 1\nISkipSet 0x8, 2\nISkipSet 0x400, 1\nISkipSet 0x20000, 1", 0x1020D00},
  };
  for (const Case& c : cases) {
    ResetRunModes();
    Run(c.statements + "\nISkipGet 100");
    EXPECT_EQ(runner.Reg(100), c.word) << c.statements;
    EXPECT_EQ(ScriptRun().runModeFlags, static_cast<uint32_t>(c.word)) << c.statements;
  }
}

TEST_F(RunModeFlagsTest, IGblPageModeSetsTheWord) {
  Run("IGblPageMode 0x30001");
  EXPECT_EQ(GlobalPageMode(), 0x30001);
  Run("IGblPageMode -1");
  EXPECT_EQ(GlobalPageMode(), -1);
}

// MsgKeySet's seventh mask 0x0F0, ninth 0xF00; every button word starts
// at 0xFFF.
TEST_F(RunModeFlagsTest, ISelectCarriesOutTheSwallowsThenStopsAtChoices) {
  struct Case {
    uint32_t before;
    uint32_t after;
    uint32_t buttons;
  };
  const Case cases[] = {
      {0xC000C08, 0xC000C08, 0xFFF},  // nothing pending
      {0x1C000C08, 0xC00, 0x0FF},     // auto swallow: 0x8 goes though skip stays
      {0x1C08, 0x0, 0xF0F},           // skip swallow
      {0x1C001C08, 0x0, 0x00F},       // both
      {0xC200C08, 0x200008, 0xFFF},   // stop at choices keeps the release bit
      {0xC201008, 0x200000, 0xF0F},   // skip swallow, then the stop
      {0x10200000, 0x200000, 0x0FF},  // auto swallow with nothing running
      {0x1000100, 0x1000100, 0xFFF},  // the start word
  };
  for (const Case& c : cases) {
    MessageKeyTable().masks[6] = 0x0F0;
    MessageKeyTable().masks[8] = 0xF00;
    EditButtonMasks().words = ButtonMaskWords{0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF};
    Run("ISelect 0, 0", [&] { ScriptRun().runModeFlags = c.before; });
    EXPECT_EQ(ScriptRun().runModeFlags, c.after) << std::hex << c.before;
    const ButtonMaskWords& w = GetButtonMasks().words;
    for (uint32_t word : {w.pressed, w.released, w.held, w.repeat, w.slowRepeat})
      EXPECT_EQ(word, c.buttons) << std::hex << c.before;
  }
}

// Pending ends go with the modes; the release bit stays for the input layer.
TEST_F(RunModeFlagsTest, IPageResetEndsSkipAndAuto) {
  for (const char* statements :
       {"ISkipSet 0x4000400, 1\nIPageReset", "ISkipSet 0x4000400, 1\nISkipSet 0x10001000, 1\nIPageReset"}) {
    ResetRunModes();
    Run(statements);
    EXPECT_EQ(ScriptRun().runModeFlags, 0x1000108u) << statements;
  }
}

// While the main context is replayed these rows do nothing; replaying
// another object does not stop them.
TEST_F(RunModeFlagsTest, TheReplayGateStopsTheRows) {
  for (bool replayed : {true, false}) {
    ResetRunModes();
    ResetChoiceMarks();
    ChoiceTable()[0] = ChoiceEntry{7, 0x1};
    ChoiceTable()[1] = ChoiceEntry{8, 0x1};
    History() = test::FakeHistory{};
    EnableSaving();
    MessageKeyTable().masks[8] = 0xF00;
    EditButtonMasks().words.pressed = 0xFFF;
    Run("@100 = 5\n@101 = 5\nISkipGet 100\nISkipSet 0x400, 1\nIGblPageMode 9\nISelSet 2\n"
        "IGblSelSet 7, 1, 0x10\nIGblSelSet 7, 99, 101\nIGblSelDel 8\nISelect 0, 0",
        [&] {
          ScriptRun().runModeFlags |= 0x14000000;
          CloseReplayGate();
          if (!replayed) ScriptRun().replayObject = 1;
        });
    const uint32_t word = ScriptRun().runModeFlags & ~kRunModeReplay;
    if (replayed) {
      EXPECT_EQ(runner.Reg(100), 5);
      EXPECT_EQ(runner.Reg(101), 5);
      EXPECT_EQ(word, 0x15000100u);
      EXPECT_EQ(GlobalPageMode(), 0);
      EXPECT_EQ(History().newestChoice, 255);
      EXPECT_EQ(ChoiceBits(7), 0x1u);
      EXPECT_EQ(ChoiceBits(8), 0x1u);
      EXPECT_EQ(ChoiceBits(40), 0x0u);
      EXPECT_EQ(GetButtonMasks().words.pressed, 0xFFFu);
      EXPECT_EQ(GlobalSaveWriteCount(), 0);
    } else {
      EXPECT_EQ(runner.Reg(100), 0x15000102);
      EXPECT_EQ(runner.Reg(101), 0x11);
      EXPECT_EQ(word, 0xD000D08u);  // ISelSet withdrew the auto swallow
      EXPECT_EQ(GlobalPageMode(), 9);
      EXPECT_EQ(History().newestChoice, 2);
      EXPECT_EQ(ChoiceBits(7), 0x11u);
      EXPECT_EQ(ChoiceBits(8), 0x0u);
      EXPECT_EQ(ChoiceBits(40), 0x4u);
      EXPECT_EQ(GetButtonMasks().words.pressed, 0xFFFu);
      EXPECT_EQ(GlobalSaveWriteCount(), 3);
    }
  }
}

TEST_F(RunModeFlagsTest, EveryRowIsBoundAndNoLongerAwaited) {
  for (std::string_view name : {"ISkipGet", "ISkipSet", "IGblPageMode", "ISelect", "ISelStart", "ISelEnd", "ISelSet",
                                "IGblSelSet", "IGblSelDel"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    ASSERT_GE(row, 0) << name;
    EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row))) << name;
    EXPECT_FALSE(IsAwaitingHandler(row)) << name;
  }
  // The page rows beside them are the page cycle's.
  for (std::string_view name : {"IPageStart", "IPageEnd", "IMPlay"}) {
    int row = -1;
    for (int r = 0; r < kCommandCount; ++r)
      if (std::string_view(CommandRow(r).name) == name) row = r;
    EXPECT_TRUE(IsAwaitingHandler(row)) << name;
  }
}

}  // namespace
}  // namespace emaki
