/*
 * Checks how ApplySimOutcome changes the register file from a stored result. SimApplyTest prepares
 * one entry and the result block of row 0; the tests then set gains and the registers they act on,
 * call ApplySimOutcome with a flag word and read the registers back. Flag bits 0 to 15 choose the
 * gains, and bit 31 makes the block's rolls word count. Entry and registers are shared, so the
 * loops set again what a case depends on.
 */
#include "simparams_fixture.h"

namespace emaki {
namespace {

using namespace test;

// Row 0's result names entry 0 of class 1; the rolls word says 6 successes
// and the given score.
class SimApplyTest : public SimParamsTest {
 protected:
  void SetUp() override {
    SimParamsTest::SetUp();
    Configure();
    entry = &AddAvailable(9);
    SetRegister(kBlock0, 0);
    SetRegister(kBlock0 + 5, 1);
    SetRegister(kBlock0 + 9, 6 | 30 << 4);
  }
  SimParamRecord* entry = nullptr;
};

// A gain of 7 counts in full for each of 6 successes, and the 4 failures add a share rounded up: a
// quarter gives 2, a half gives 4. The half needs bit 0x2 in words[2] and a score of at most 10.
TEST_F(SimApplyTest, StandardGainWithAndWithoutRolls) {
  struct Case {
    uint32_t flags;
    bool halfRule;
    int32_t score;
    int32_t after;  // R[E] from 100
  };
  const Case cases[] = {
      {0x1, false, 30, 170},         // 7 * 10
      {0x80000001, false, 30, 150},  // 7 * 6 + 2 * 4
      {0x80000001, true, 10, 158},   // 7 * 6 + 4 * 4
      {0x80000001, true, 11, 150},   // score above 10: quarter rule
      {0x1, true, 10, 170},          // no rolls: score 50
      {0x2, false, 30, 100},         // gain 0 not chosen
  };
  for (const Case& c : cases) {
    ResetRegisterFile();
    SetRegister(kBlock0 + 9, 6 | c.score << 4);
    entry->gains[0] = 7;
    entry->words[2] = c.halfRule ? 0x2 : 0x4;
    SetRegister(kBlock2 + 2, -3);
    SetRegister(kValuesE, 100);
    ApplySimOutcome(0, c.flags);
    EXPECT_EQ(GetRegister(kValuesE), c.after) << std::hex << c.flags << " " << c.halfRule << " " << c.score;
  }
}

// Losses count ten times whatever the rolls, so -3 gives -30; 20 - 30 stops at 1 for gain 0 but at
// 0 for gain 8. Failures add nothing to gain 8: 5 * 6 = 30. Rule bits 0x100, 0x200, 0x400 and
// 0x800 block the losses of gains 0, 2, 4 and 7. A gain of 0 leaves 20000 alone instead of pulling
// it down to 10000.
TEST_F(SimApplyTest, GainsRangesAndRules) {
  struct Case {
    int gain;
    int32_t value;
    int32_t rule;
    int32_t before;
    int32_t after;
  };
  const Case cases[] = {
      {0, -3, 0, 100, 70},     {0, -3, 0, 20, 1},        {0, -3, 0x100, 100, 100}, {0, 5, 0, 9990, 10000},
      {2, -3, 0x100, 100, 70}, {2, -3, 0x200, 100, 100}, {4, -3, 0x400, 100, 100}, {7, -3, 0x800, 100, 100},
      {8, 5, 0, 100, 130},     {8, -3, 0x100, 20, 0},    {9, 7, 0, 100, 150},      {12, -3, 0, 10, 0},
      {0, 0, 0, 20000, 20000},
  };
  for (const Case& c : cases) {
    ResetRegisterFile();
    SetRegister(kBlock0 + 9, 6 | 30 << 4);
    SetRegister(kRule, c.rule);
    *entry = SimParamRecord{};
    entry->gains[c.gain] = c.value;
    // Gains 0 to 7 sit in a row at kValuesE, 8 is at kValuesG2, and from 9 they run on at
    // kValuesF2, so gain 12 is kValuesF2 + 3.
    const int32_t target = c.gain < 8 ? kValuesE + c.gain : c.gain == 8 ? kValuesG2 : kValuesF2 + c.gain - 9;
    SetRegister(target, c.before);
    ApplySimOutcome(0, 0x80000000u | (1u << c.gain));
    EXPECT_EQ(GetRegister(target), c.after) << c.gain << " " << c.value << " " << c.before;
  }
}

// The value grows with its maximum: 80 * 150 / 100 = 120. A value of 200 would become 300 and is
// held to the new maximum of 150. Rescaling needs flag 0x2000 for gain 1, or 0x4000 for gain 3,
// beside the gain's own bit.
TEST_F(SimApplyTest, MaximumRiseRescalesItsValue) {
  struct Case {
    int gain;
    uint32_t flags;
    int32_t value;
    int32_t after;
  };
  // R[E + 1] (or + 3) from 100 by 5 * 10; R[E + 8] (or + 9) is 80.
  const Case cases[] = {{1, 0x2002, 80, 120}, {1, 0x2, 80, 80}, {3, 0x4008, 80, 120}, {1, 0x2002, 200, 150}};
  for (const Case& c : cases) {
    ResetRegisterFile();
    *entry = SimParamRecord{};
    entry->gains[c.gain] = 5;
    SetRegister(kValuesE + c.gain, 100);
    const int valueOffset = c.gain == 1 ? 8 : 9;
    SetRegister(kValuesE + valueOffset, c.value);
    ApplySimOutcome(0, c.flags);
    EXPECT_EQ(GetRegister(kValuesE + c.gain), 150);
    EXPECT_EQ(GetRegister(kValuesE + valueOffset), c.after) << c.gain << " " << c.flags << " " << c.value;
  }
}

TEST_F(SimApplyTest, ActorGains) {
  struct Case {
    int32_t entryFlags;
    int32_t gain;
    int32_t score;  // with rolls: 6 successes
    bool halfLoss;  // words[2] bit and a second previous result
    int32_t after;  // R[A + 8] from 100, maximum 200
  };
  const Case cases[] = {
      {0x1, -50, 30, false, 110},                             // (9999 + 50 * 200 * 10) / 10000
      {0x1, 50, 30, false, 90},                               // -(50 * 200 * 10) / 10000
      {0x1, -1, 30, false, 101},                              // a rise of 0.2 taken up to 1
      {0x1, 1, 30, false, 100},                               // a fall of 0.2 drops
      {0x0, 7, 30, false, 150},                               // standard
      {0x0, -3, 30, false, 70},   {0x0, -3, 40, true, 90},    // (-3 / 2) * 10
      {0x0, -3, 10, true, 40},                                // -3 * 20
      {0x0, -3, 20, true, 70},    {0x0, 50, 30, false, 200},  // limited to the maximum
      {0x0, -20, 30, false, 0},
  };
  for (const Case& c : cases) {
    ResetRegisterFile();
    // The class has to be set again after the reset, because it picks the actor block at kActor1.
    SetRegister(kBlock0 + 5, 1);
    SetRegister(kBlock0 + 9, 6 | c.score << 4);
    *entry = SimParamRecord{};
    entry->entryFlags = c.entryFlags;
    entry->gains[13] = c.gain;
    // The bit changes losses at both ends of the score: at 40 the loss is halved, at 10 it is
    // doubled, and at 20 it stays -30.
    entry->words[2] = c.halfLoss ? 1 : 0;
    SetRegister(kBlock2 + 2, 4);
    SetRegister(kActor1 + 1, 200);
    SetRegister(kActor1 + 8, 100);
    ApplySimOutcome(0, 0x80002000u);
    EXPECT_EQ(GetRegister(kActor1 + 8), c.after) << c.entryFlags << " " << c.gain << " " << c.score;
  }
  // Gain 14 against R[A + 3].
  entry->entryFlags = 0x2;
  entry->gains[14] = -50;
  SetRegister(kActor1 + 3, 400);
  SetRegister(kActor1 + 9, 100);
  ApplySimOutcome(0, 0x4000);
  EXPECT_EQ(GetRegister(kActor1 + 9), 120);
}

TEST_F(SimApplyTest, MoneyMarksAndFlagMerges) {
  struct Case {
    int32_t entryFlags;
    int32_t gain;
    int32_t before;
    int32_t after;
  };
  // Failures add nothing to money: 3 * 6 = 18. A loss counts ten times and stops at 0, a rise
  // stops at 999999, and entry flag 0x4 leaves money as it is.
  const Case cases[] = {
      {0, 3, 100, 118}, {0, -3, 100, 70}, {0, -30, 100, 0}, {0, 5, 999990, 999999}, {0x4, 3, 100, 100}};
  for (const Case& c : cases) {
    *entry = SimParamRecord{};
    entry->entryFlags = c.entryFlags;
    entry->gains[15] = c.gain;
    SetRegister(kMoney, c.before);
    ApplySimOutcome(0, 0x80008000u);
    EXPECT_EQ(GetRegister(kMoney), c.after) << c.gain << " " << c.before;
  }

  // Entry 33 is bit 1 of the second 32-bit word, hence 0x2 in kDone + 1 and kExclusion + 1. kFlags
  // gathers its old value, the phase and part of the flag word: 0x1 | 0x30 | 0x05000000 =
  // 0x05000031.
  SimParams().count = 40;
  SetRegister(kBlock0, 33);
  SetRegister(kFlags, 0x1);
  SetRegister(kPhase, 0x30);
  ApplySimOutcome(0, 0x850F0000u);
  EXPECT_EQ(GetRegister(kDone), 0);
  EXPECT_EQ(GetRegister(kDone + 1), 0x2);
  EXPECT_EQ(GetRegister(kExclusion + 1), 0x2);
  EXPECT_EQ(GetRegister(kFlags), 0x05000031);
}

TEST_F(SimApplyTest, EntryOutsideTheTableIsRefused) {
  entry->gains[0] = 7;
  SetRegister(kValuesE, 100);
  // The capacity is one past the last index, so both ends are tried; neither the gain nor the done
  // mark may take effect.
  for (int32_t index : {-1, kSimParamCapacity}) {
    SetRegister(kBlock0, index);
    ApplySimOutcome(0, 0x10001);
    EXPECT_EQ(GetRegister(kValuesE), 100);
    EXPECT_EQ(GetRegister(kDone), 0);
  }
}

TEST_F(SimApplyTest, SLGPrmCtrlAppliesAndAnswersMinusOne) {
  entry->gains[0] = 7;
  SetRegister(kValuesE, 100);
  Run("SLGPrmCtrl 80, 0, 1\n");
  EXPECT_EQ(runner.Reg(kValuesE), 170);
  EXPECT_EQ(runner.Reg(kResult), -1);
}

}  // namespace
}  // namespace emaki
