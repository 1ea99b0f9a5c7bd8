/*
 * Checks SimParamStatus, which tells whether an entry is available and for which reasons it is
 * not, and SimParamResult, which turns an entry into the ten words of a result block. The tests
 * write entries into the SimParams table and inputs into registers, make a call and compare the
 * returned word, the block or the random state. Table, registers and random state are shared and
 * outlive a call, so the case loops rebuild what they use.
 */
#include <functional>

#include "simparams_fixture.h"

namespace emaki {
namespace {

using namespace test;

class SimStatusTest : public SimParamsTest {
 protected:
  void SetUp() override {
    SimParamsTest::SetUp();
    Configure();
    SetRegister(kPhase, 1);
  }
};

struct StatusCase {
  const char* name;
  std::function<void(SimParamRecord&)> setup;
  // With class 1, slot n is tested against bit n - 1 of slotMask, so 0x4 lets in slot 3 and
  // refuses slot 2; slot 0 takes bit 31. With class 0 the mask is not applied.
  int32_t slot;
  int32_t cls;
  // Reasons normally come with bit 31 set. Bit 31 in entryFlags turns that round: reason 0x1 then
  // stands alone, and an entry with no reason gives 0x80000000.
  uint32_t word;
};

// Entry 0 is id 3; entry 1 (id 5) and entry 2 (id 7) serve as prerequisites.
TEST_F(SimStatusTest, ReasonBits) {
  const StatusCase cases[] = {
      {"available", [](SimParamRecord&) {}, 0, 0, 0x0},
      {"phase mask 0", [](SimParamRecord& e) { e.phaseMask = 0; }, 0, 0, 0x80000001},
      {"phase mask 0, inverted",
       [](SimParamRecord& e) {
         e.phaseMask = 0;
         e.entryFlags = static_cast<int32_t>(0x80000000);
       },
       0, 0, 0x1},
      {"inverted, no reason", [](SimParamRecord& e) { e.entryFlags = static_cast<int32_t>(0x80000000); }, 0, 0,
       0x80000000},
      {"required all",
       [](SimParamRecord& e) {
         e.requiredFlags = 0x6;
         SetRegister(kFlags, 0x2);
       },
       0, 0, 0x80000002},
      {"required any",
       [](SimParamRecord& e) {
         e.requiredFlags = 0x6;
         // With this bit one common flag is enough.
         e.entryFlags = 0x10000000;
         SetRegister(kFlags, 0x2);
       },
       0, 0, 0x0},
      {"forbidden",
       [](SimParamRecord& e) {
         e.forbiddenFlags = 0x4;
         SetRegister(kFlags, 0x6);
       },
       0, 0, 0x80000004},
      {"done", [](SimParamRecord&) { SetRegister(kDone, 0x1); }, 0, 0, 0x80000008},
      {"done but repeatable",
       [](SimParamRecord& e) {
         SetRegister(kDone, 0x1);
         e.entryFlags = 0x400;
       },
       0, 0, 0x0},
      {"slot allowed", [](SimParamRecord& e) { e.slotMask = 0x4; }, 3, 1, 0x0},
      {"slot refused", [](SimParamRecord& e) { e.slotMask = 0x4; }, 2, 1, 0x80000010},
      {"slot untested for class 0", [](SimParamRecord& e) { e.slotMask = 0x4; }, 2, 0, 0x0},
      {"slot 0 is bit 31", [](SimParamRecord& e) { e.slotMask = static_cast<int32_t>(0x80000000); }, 0, 1, 0x0},
      {"partners equal",
       [](SimParamRecord& e) {
         // Word 6 of both earlier blocks must agree and also equal the entry's partner.
         e.entryFlags = 0x10000;
         e.partner = 4;
         SetRegister(kBlock1 + 6, 4);
         SetRegister(kBlock2 + 6, 4);
       },
       0, 0, 0x0},
      {"partners equal, other partner",
       [](SimParamRecord& e) {
         e.entryFlags = 0x10000;
         e.partner = 3;
         SetRegister(kBlock1 + 6, 4);
         SetRegister(kBlock2 + 6, 4);
       },
       0, 0, 0x80000020},
      {"partners differ, second exists",
       [](SimParamRecord& e) {
         // The partners must differ and the second must not be 0; flag 0x40000 further down asks
         // the same of the first.
         e.entryFlags = 0x20000;
         SetRegister(kBlock1 + 6, 4);
         SetRegister(kBlock2 + 6, 5);
       },
       0, 0, 0x0},
      {"partners differ, second missing",
       [](SimParamRecord& e) {
         e.entryFlags = 0x20000;
         SetRegister(kBlock1 + 6, 4);
       },
       0, 0, 0x80000020},
      {"partners differ, first missing",
       [](SimParamRecord& e) {
         e.entryFlags = 0x40000;
         SetRegister(kBlock2 + 6, 5);
       },
       0, 0, 0x80000020},
      {"prerequisite not done", [](SimParamRecord& e) { e.prerequisites[0] = 5; }, 0, 0, 0x80000040},
      {"prerequisite done",
       [](SimParamRecord& e) {
         // Prerequisites are ids, not indexes: id 5 is entry 1, so its done bit is 0x2.
         e.prerequisites[0] = 5;
         SetRegister(kDone, 0x2);
       },
       0, 0, 0x0},
      {"prerequisites all, one missing",
       [](SimParamRecord& e) {
         e.prerequisites[0] = 5;
         e.prerequisites[1] = 7;
         SetRegister(kDone, 0x2);
       },
       0, 0, 0x80000040},
      {"prerequisites any",
       [](SimParamRecord& e) {
         // Negative ids mean that one of them is enough; here entry 2, id 7, is done.
         e.prerequisites[0] = -5;
         e.prerequisites[1] = -7;
         SetRegister(kDone, 0x4);
       },
       0, 0, 0x0},
      {"prerequisites any, none done",
       [](SimParamRecord& e) {
         e.prerequisites[0] = -5;
         e.prerequisites[1] = -7;
       },
       0, 0, 0x80000040},
      {"required bits 3 and 33",
       [](SimParamRecord& e) {
         // Bit numbers start at 1 and run on across words: 3 is mask 0x4 in kRule, 33 is mask 0x1
         // in kRule + 1.
         e.requiredBitNumbers[0] = 3;
         e.requiredBitNumbers[1] = 33;
         SetRegister(kRule, 0x4);
         SetRegister(kRule + 1, 0x1);
       },
       0, 0, 0x0},
      {"required bit 33 missing",
       [](SimParamRecord& e) {
         e.requiredBitNumbers[0] = 3;
         e.requiredBitNumbers[1] = 33;
         SetRegister(kRule, 0x4);
       },
       0, 0, 0x80000080},
      {"required bits any",
       [](SimParamRecord& e) {
         e.requiredBitNumbers[0] = -3;
         e.requiredBitNumbers[1] = -33;
         SetRegister(kRule + 1, 0x1);
       },
       0, 0, 0x0},
      {"day before the first",
       [](SimParamRecord& e) {
         // The entry is open from firstDay up to but not including endDay, so day 360 is one too
         // early for 361.
         SimParams().configValues[kSimValDate] = kDate;
         SetRegister(kDate, 1);  // 1 year: counter 360
         e.firstDay = 361;
         e.endDay = 400;
       },
       0, 0, 0x80000100},
      {"day on the end",
       [](SimParamRecord& e) {
         SimParams().configValues[kSimValDate] = kDate;
         SetRegister(kDate, 1);
         e.endDay = 360;
       },
       0, 0, 0x80000100},
      {"day on the first",
       [](SimParamRecord& e) {
         SimParams().configValues[kSimValDate] = kDate;
         SetRegister(kDate, 1);
         e.firstDay = 360;
         e.endDay = 361;
       },
       0, 0, 0x0},
      {"high score in the second",
       [](SimParamRecord& e) {
         e.entryFlags = 0x100000;
         SetRegister(kBlock2 + 2, 3);
         SetRegister(kBlock2 + 9, 40 << 4);
       },
       0, 0, 0x0},
      {"score 39 is not high",
       [](SimParamRecord& e) {
         e.entryFlags = 0x100000;
         SetRegister(kBlock2 + 2, 3);
         SetRegister(kBlock2 + 9, 39 << 4);
       },
       0, 0, 0x80001000},
      {"low score, sum below 0",
       [](SimParamRecord& e) {
         e.entryFlags = 0x200000;
         SetRegister(kBlock2 + 2, 3);
         SetRegister(kBlock2 + 7, -1);
       },
       0, 0, 0x80001000},
      {"first must exist",
       [](SimParamRecord& e) {
         e.entryFlags = 0x800000;
         SetRegister(kBlock2 + 2, 3);
       },
       0, 0, 0x80001000},
      {"value 0 below its minimum",
       [](SimParamRecord& e) {
         // Value n reports a broken bound as 0x8000 << n, with the same bit for too low and too
         // high.
         e.minimums[0] = 6;
         SetRegister(kValuesE, 5);
       },
       0, 0, 0x80008000},
      {"value 0 above its maximum",
       [](SimParamRecord& e) {
         e.maximums[0] = 4;
         SetRegister(kValuesE, 5);
       },
       0, 0, 0x80008000},
      {"value 8 from the fifth word",
       [](SimParamRecord& e) {
         // With this flag value 8 comes from kValuesG2 + 4: the 10 in kValuesG2 would pass, the 9
         // does not.
         e.entryFlags = 0x8;
         e.minimums[8] = 10;
         SetRegister(kValuesG2, 10);
         SetRegister(kValuesG2 + 4, 9);
       },
       0, 0, 0x80000000 | (0x8000u << 8)},
      {"value 12",
       [](SimParamRecord& e) {
         e.maximums[12] = 10;
         SetRegister(kValuesF2 + 3, 11);
       },
       0, 0, 0x80000000 | (0x8000u << 12)},
      {"value 13 as a shortfall: (200 - 150) * 10000 / 200 = 2500",
       [](SimParamRecord& e) {
         e.entryFlags = 0x1;
         // All bits are set so that slot 0, which is tested for class 1, adds no reason of its
         // own.
         e.slotMask = -1;
         e.minimums[13] = 2501;
         SetRegister(kActor1 + 1, 200);
         SetRegister(kActor1 + 8, 150);
       },
       0, 1, 0x80000000 | (0x8000u << 13)},
      {"value 13 as a shortfall within",
       [](SimParamRecord& e) {
         e.entryFlags = 0x1;
         e.slotMask = -1;
         // Both bounds include their own value, so 2500 passes.
         e.minimums[13] = 2500;
         e.maximums[13] = 2500;
         SetRegister(kActor1 + 1, 200);
         SetRegister(kActor1 + 8, 150);
       },
       0, 1, 0x0},
      {"value 14 without a maximum is 10000",
       [](SimParamRecord& e) {
         e.entryFlags = 0x2;
         e.slotMask = -1;
         // The actor's registers stay at their reset value, so there is no maximum to divide by
         // and the shortfall counts as 10000.
         e.maximums[14] = 9999;
       },
       0, 1, 0x80000000 | (0x8000u << 14)},
      {"money",
       [](SimParamRecord& e) {
         e.minimums[15] = 101;
         SetRegister(kMoney, 100);
       },
       0, 0, 0x80000000 | (0x8000u << 15)},
      // Affordability: the planned entries (registers 200 to 231) whose cost
      // (gain 15, times 10) the money cannot pay: entry 1 (200) twice, entry 2
      // (50) never; -1 is passed over.
      {"affordability: two planned entries out of reach",
       [](SimParamRecord& e) {
         e.entryFlags = 0x4;
         e.maximums[15] = 1;
         SimParams().entries[1].gains[15] = -20;
         SimParams().entries[2].gains[15] = -5;
         // A register left at 0 would name entry 0, so unused ones are set to -1.
         for (int r = 0; r < 32; ++r) SetRegister(kPlanned + r, -1);
         SetRegister(kPlanned, 1);
         SetRegister(kPlanned + 1, 2);
         SetRegister(kPlanned + 16, 1);
         SetRegister(kMoney, 100);
       },
       0, 0, 0x80000000 | (0x8000u << 15)},
      {"affordability: the count within the maximum",
       [](SimParamRecord& e) {
         e.entryFlags = 0x4;
         e.maximums[15] = 2;
         SimParams().entries[1].gains[15] = -20;
         for (int r = 0; r < 32; ++r) SetRegister(kPlanned + r, -1);
         SetRegister(kPlanned, 1);
         SetRegister(kPlanned + 16, 1);
         SetRegister(kMoney, 100);
       },
       0, 0, 0x0},
      {"affordability: money enough for every plan",
       [](SimParamRecord& e) {
         e.entryFlags = 0x4;
         e.minimums[15] = 1;  // at least one must be out of reach
         // The cost is 10 * 10 = 100, and money of exactly 100 pays it, so the count stays 0 and
         // misses the minimum of 1.
         SimParams().entries[1].gains[15] = -10;
         for (int r = 0; r < 32; ++r) SetRegister(kPlanned + r, -1);
         SetRegister(kPlanned + 31, 1);
         SetRegister(kMoney, 100);
       },
       0, 0, 0x80000000 | (0x8000u << 15)},
      {"weighted sum above t2: 30 * 0.5 + 20 * 2 = 55",
       [](SimParamRecord& e) {
         // Weights are in ten-thousandths, and a sum may equal t2 but not pass it.
         e.weights[0] = 5000;
         e.weights[1] = 20000;
         e.thresholds[0] = 10;
         e.thresholds[2] = 54;
         SetRegister(kActor0, 30);
         SetRegister(kActor0 + 1, 20);
       },
       0, 0, 0x80000200},
      {"weighted sum on t2",
       [](SimParamRecord& e) {
         e.weights[0] = 5000;
         e.weights[1] = 20000;
         e.thresholds[0] = 10;
         e.thresholds[2] = 55;
         SetRegister(kActor0, 30);
         SetRegister(kActor0 + 1, 20);
       },
       0, 0, 0x0},
      {"each term truncated: 3 * 0.5 + 3 * 0.5 = 1 + 1",
       [](SimParamRecord& e) {
         // Truncating each term gives 2, below t0 = 3; adding first and truncating later would
         // give 3 and pass.
         e.weights[0] = 5000;
         e.weights[1] = 5000;
         e.thresholds[0] = 3;
         e.thresholds[2] = 5;
         SetRegister(kActor0, 3);
         SetRegister(kActor0 + 1, 3);
       },
       0, 0, 0x80000200},
  };
  for (const StatusCase& c : cases) {
    ResetRegisterFile();
    // A count of 0 makes the next AddAvailable fill entry 0 again. Adding ids 3, 5 and 7 in that
    // order gives the indexes that the done bits, entries[1] and entries[2] in the cases rely on.
    SimParams().count = 0;
    Configure();
    // Has to follow the reset, which clears the phase set in SetUp.
    SetRegister(kPhase, 1);
    SimParamRecord& e = AddAvailable(3);
    AddAvailable(5);
    AddAvailable(7);
    c.setup(e);
    int32_t cls = c.cls;
    EXPECT_EQ(SimParamStatus(0, c.slot, &cls), c.word) << c.name;
  }
}

// A code with one bit set chooses the class by that bit: 4 is bit 2 and gives 3, 64 gives 7. Codes
// 0, 3 and 128 choose none, so the class passed in stays if it lies in 0 to 7 and otherwise
// becomes 0, as 9 and -1 do.
TEST_F(SimStatusTest, ClassFromItsCode) {
  struct Case {
    int32_t code;
    int32_t in;
    int32_t out;
  };
  const Case cases[] = {{1, 5, 1}, {4, 0, 3}, {64, 2, 7}, {3, 5, 5}, {0, 7, 7}, {3, 9, 0}, {128, -1, 0}};
  for (const Case& c : cases) {
    SimParams().count = 0;
    AddAvailable(3).classCode = c.code;
    int32_t cls = c.in;
    SimParamStatus(0, 1, &cls);
    EXPECT_EQ(cls, c.out) << c.code << " " << c.in;
  }
}

TEST_F(SimStatusTest, IndexOutsideTheTableWritesNothing) {
  const uint32_t state = RandomState();
  for (int32_t index : {-1, kSimParamCapacity}) {
    int32_t cls = 0;
    EXPECT_EQ(SimParamStatus(index, 0, &cls), 0x10000000u);
    // A marker that must still be there after a call that asks for rolls with an index outside the
    // table.
    SetRegister(kBlock0, -5);
    SimParamResult(0, index, 0, 0x10000000u, 1);
    EXPECT_EQ(GetRegister(kBlock0), -5);
  }
  EXPECT_EQ(RandomState(), state);  // no rolls either
}

// With t0 = 0 the outcome is (t3 - t1) * S / t2: 1000 * 50 / 100 = 500, and 800 * 50 / 100 = 400.
// With t2 = 0 the sum of 50 is out of range, so the sum, the outcome and the rolls word are
// written as -1.
TEST_F(SimStatusTest, ResultBlockAndOutcome) {
  struct Case {
    int32_t t1;
    int32_t t2;
    int32_t sum;
    int32_t outcome;
  };
  // t0 = 0, t3 = 1000; S = 50 from one actor value at weight 1.
  const Case cases[] = {{0, 100, 50, 500}, {200, 100, 50, 400}, {0, 0, -1, -1}};
  for (const Case& c : cases) {
    SimParams().count = 0;
    SimParamRecord& e = AddAvailable(9, 4);
    e.entryFlags = 0x400;
    e.partner = 6;
    e.weights[0] = 10000;
    e.thresholds[1] = c.t1;
    e.thresholds[2] = c.t2;
    e.thresholds[3] = 1000;
    SetRegister(kActor0, 50);
    // No rolls are asked for, so 77 has to survive in word 9 unless the sum is refused.
    SetRegister(kBlock0 + 9, 77);
    SimParamResult(0, 0, 0, 0x1234, 0);
    const int32_t block[] = {0, 0x1234, -9, 4, 0x400, 0, 6, c.sum, c.outcome, c.t2 == 0 ? -1 : 77};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(GetRegister(kBlock0 + k), block[k]) << c.t1 << " " << c.t2 << " " << k;
  }
  // Word 2 was -9 with entry flag 0x400 and status 0x1234; with flag 0x100 and status 0 the id is
  // positive.
  SimParams().entries[0].entryFlags = 0x100;
  SimParamResult(0, 0, 0, 0, 0);
  EXPECT_EQ(GetRegister(kBlock0 + 2), 9);
}

// t0 = 0, t1 = 0, t2 = 100, t3 = 1000 with every weight 0: the outcome
// before the strength terms is 0.
TEST_F(SimStatusTest, StrengthTermsOfClassesOneAndTwo) {
  struct Case {
    int32_t cls;
    int32_t value8;
    int32_t value9;
    int32_t outcome;
  };
  // The terms are cubes around h = 75 percent of the maximum: 1500 * x^3 is added above h and 6000
  // * x^3 taken off below it, so 90 gives 1500 * 0.6^3 = 324. Class 1 uses value 8; class 2 adds
  // the terms of values 8 and 9. The expected 1500 is above t3 = 1000, so t3 does not limit these
  // terms.
  const Case cases[] = {
      {1, 100, 0, 1500},  // x = (100 - 75) / 25 = 1
      {1, 0, 0, -6000},   // x = (75 - 0) / 75 = 1
      {1, 75, 0, 0},      // on h
      {1, 50, 0, -222},   // x = 1/3: 6000 / 27 = 222.2
      {1, 90, 0, 324},    // x = 0.6: 1500 * 0.216
      {2, 100, 0, 1500 - 6000},
      {2, 75, 100, 1500},
      {3, 0, 0, 0},  // other classes have no strength term
  };
  for (const Case& c : cases) {
    ResetRegisterFile();
    SimParams().count = 0;
    SimParamRecord& e = AddAvailable(9);
    e.thresholds[2] = 100;
    e.thresholds[3] = 1000;
    const int32_t actor = SimParams().rows[c.cls][1];
    SetRegister(actor + 1, 100);
    SetRegister(actor + 3, 100);
    SetRegister(actor + 8, c.value8);
    SetRegister(actor + 9, c.value9);
    SimParamResult(0, 0, c.cls, 0, 0);
    EXPECT_EQ(GetRegister(kBlock0 + 8), c.outcome) << c.cls << " " << c.value8 << " " << c.value9;
  }
}

// Class 2 with its actor values on h, so only the bonuses move the
// outcome of 500 (S = 50); t3 = 2000 caps them.
TEST_F(SimStatusTest, BonusesOfClassTwo) {
  struct Case {
    int32_t rule;
    int32_t year;  // date block year, -1 for none
    int32_t partner2;
    int32_t outcome;
  };
  // Conditions that hold add to the 500: 0x10000 without a date or in year 0, 0x20000 in year 1,
  // 0x40000 when block 2 has a partner, and 0x80000 with no condition. The first two are worth
  // 1000 each and exclude each other, which is why 0x30000 in year 0 still gives 1500.
  const Case cases[] = {
      {0x10000, -1, 0, 1500}, {0x10000, 0, 0, 1500},  {0x10000, 1, 0, 500},  {0x20000, 1, 0, 1500},
      {0x20000, -1, 0, 500},  {0x40000, -1, 3, 2000}, {0x40000, -1, 0, 500}, {0x80000, -1, 0, 2000},
      {0x30000, 0, 0, 1500},  {0xF0000, 1, 3, 2000},
  };
  for (const Case& c : cases) {
    ResetRegisterFile();
    SimParams().count = 0;
    SimParams().configValues[kSimValDate] = c.year >= 0 ? kDate : 0;
    SetRegister(kDate, c.year);
    SetRegister(kRule, c.rule);
    SetRegister(kBlock2 + 6, c.partner2);
    SimParamRecord& e = AddAvailable(9);
    e.weights[0] = 10000;
    e.thresholds[2] = 100;
    e.thresholds[3] = 1000 + 1000;
    e.thresholds[1] = 1000;  // (t3 - t1) = 1000: O = 500 before bonuses
    SetRegister(kValuesE, 50);
    SetRegister(kValuesE + 1, 200);
    SetRegister(kValuesE + 3, 200);
    SetRegister(kValuesE + 8, 150);
    // 150 of 200 is 75 percent, which is h, so the strength terms are 0.
    SetRegister(kValuesE + 9, 150);
    SimParamResult(0, 0, 2, 0, 0);
    EXPECT_EQ(GetRegister(kBlock0 + 8), c.outcome) << std::hex << c.rule << " " << c.year;
  }
}

// The rolls as described: a draw below the outcome succeeds with 2 or 3.
uint32_t ExpectedRolls(uint32_t state, int32_t outcome) {
  // The generator is left in the state after the twenty draws, which Rolls reads to check that
  // SimParamResult drew just as often.
  SetRandomState(state);
  uint32_t count = 0, score = 0, bits = 0;
  const uint32_t scores[] = {0, 1, 4, 5};
  for (int i = 0; i < 10; ++i) {
    // Compared as signed, so a negative outcome makes the roll fail; as an unsigned number it
    // would be huge.
    const bool success = static_cast<int32_t>(Random(10000)) < outcome;
    const uint32_t g = success ? Random(2) + 2 : Random(2);
    count += success ? 1 : 0;
    score += scores[g];
    bits |= g << (2 * i);
  }
  // The count, up to 10, takes 4 bits, the score, up to 50, takes 8, and the ten two-bit rolls
  // take 20, which fills the word. Ten rolls of 3 give 10 | 50 << 4 = 0x32A below 0xFFFFF.
  return count | score << 4 | bits << 12;
}

TEST_F(SimStatusTest, Rolls) {
  SimParamRecord& e = AddAvailable(9);
  e.thresholds[2] = 100;
  e.thresholds[3] = 10000;
  e.weights[0] = 10000;
  // Find a state where every roll is 3: count 10, score 50, bits 0xFFFFF.
  uint32_t state = 1;
  while (ExpectedRolls(state, 10000) != 0xFFFFF32Au) ++state;
  SetRegister(kActor0, 100);  // S = 100, O = 10000
  // The search has moved the generator on, so the state it found is put back.
  SetRandomState(state);
  SimParamResult(0, 0, 0, 0, 1);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(kBlock0 + 9)), 0xFFFFF32Au);
  // A middling outcome; without a block the twenty draws still happen.
  SetRegister(kActor0, 40);
  for (uint32_t seed : {7u, 99u, 12345u}) {
    const uint32_t expected = ExpectedRolls(seed, 4000);
    const uint32_t after = RandomState();
    SetRandomState(seed);
    SimParamResult(0, 0, 0, 0, 1);
    EXPECT_EQ(static_cast<uint32_t>(GetRegister(kBlock0 + 9)), expected) << seed;
    EXPECT_EQ(RandomState(), after);
    // A block register of 0 leaves row 3 without a block; the draws must still happen, so that
    // later random numbers do not depend on it.
    SimParams().rows[3][0] = 0;
    SetRandomState(seed);
    SimParamResult(3, 0, 0, 0, 1);
    EXPECT_EQ(RandomState(), after);
  }
}

}  // namespace
}  // namespace emaki
