// The daily step's rolls from a seed register, the aging of the rows, the
// sort by priority, the weighted pick and the ranking.
#include <vector>

#include "event_fixture.h"
#include "sim/daily_step.h"

namespace emaki {
namespace {

using namespace test;

// Adds events with a chance and an enable register, runs the daily step on a seed register, and
// compares the filled rows with rolls recomputed by NextState. The seed register carries the state
// from one draw to the next, while the global random state has to keep its value. SetUp switches
// the shared enable register on, so a test can turn its rolled events off with one write. Sorting,
// weighted picks and ranking are called directly, and the last test reaches the step, the sort and
// the ranking through script commands.
constexpr int kSeed = 300;
constexpr int kEnable = 301;

// The Random step as its definition gives it: the LCG, then the tempering.
uint32_t NextState(uint32_t s) {
  // Unsigned arithmetic wraps at 32 bits, which the step relies on. The result is the next state
  // and also the source of the draw, taken as (state >> 16) % n.
  uint32_t y = s * 1103515245u + 12345u;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// Record 0 is filled in SetUp, so events added afterwards start at index 1. The tests number their
// ids from 1 too, which makes id and index equal; the rows hold indices.
class DailyStepTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    AddEvent(0, 0);  // index 0: the scripts' unused first record
    SetRegister(kEnable, 1);
  }
  // Returns the record itself so that a caller can still set its category, limit or priority.
  static EventRecord& Rolled(int32_t id, int32_t row, int32_t chance, int32_t days = 0) {
    EventRecord& e = AddEvent(id, row);
    e.enableRegister = kEnable;
    e.chance = chance;
    e.days = days;
    return e;
  }
};

TEST_F(DailyStepTest, ASeededDrawFollowsTheRegisterAndLeavesTheGlobalState) {
  SetRandomState(0x1234);
  SetRegister(kSeed, 99);
  // The caller gets the upper half of the new state modulo 100, but the register has to receive
  // the whole state, or the next draw would continue from a different stream.
  const uint32_t r = SeededRandom(kSeed, 100);
  const uint32_t next = NextState(99);
  EXPECT_EQ(r, (next >> 16) % 100);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(kSeed)), next);
  EXPECT_EQ(RandomState(), 0x1234u);
}

TEST_F(DailyStepTest, AgeZeroAddsWithoutAgingAndAgeOneFreesTheSlotFirst) {
  Rolled(1, 1, 100, 1);
  DailyStep(kSeed, 0);
  EXPECT_EQ(Row(1), std::vector<int32_t>{1});
  EXPECT_EQ(Rows().daysLeft[1][0], 1);
  DailyStep(kSeed, 0);
  EXPECT_EQ(Rows().daysLeft[1][0], 1);  // not aged, and already there
  EXPECT_EQ(Rows().count[1], 1);
  // The entry reaches 0 and goes; the same step rolls the event in again.
  DailyStep(kSeed, 1);
  EXPECT_EQ(Row(1), std::vector<int32_t>{1});
  EXPECT_EQ(Rows().daysLeft[1][0], 1);
}

TEST_F(DailyStepTest, EntriesWithoutDaysStayAndCountersFollowExpiry) {
  Rolled(1, 0, 100, 0).category = 3;
  Rolled(2, 0, 100, 2).category = 3;
  DailyStep(kSeed, 1);
  EXPECT_EQ(Row(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Rows().categoryCount[0][3], 2);
  // With the events disabled, event 2 cannot be rolled in again after it expires. Its 2 days go to
  // 1 and then 0 in the two steps below, and the category counter falls from 2 to 1. Event 1 has 0
  // days, which means no expiry.
  SetRegister(kEnable, 0);
  DailyStep(kSeed, 1);
  DailyStep(kSeed, 1);
  EXPECT_EQ(Row(0), std::vector<int32_t>{1});
  EXPECT_EQ(Rows().categoryCount[0][3], 1);
}

TEST_F(DailyStepTest, EnableBytesChancesAndLimits) {
  struct Case {
    int32_t enable;
    int32_t chance;
    int32_t row;
    bool added;
    const char* why;
  };
  // The enable value is read as a signed low byte: 0x17F gives 127 and counts as on, 0x100 gives 0
  // and 0x80 gives -128, both off. The row 0x104 is likewise cut to 4.
  const Case cases[] = {
      {1, 100, 2, true, "enabled, certain"},
      {0x80, 100, 2, false, "0x80 is negative as a signed byte"},
      {0x100, 100, 2, false, "only the low byte counts"},
      {0x17F, 100, 2, true, "low byte 0x7F"},
      {1, 0, 2, false, "no chance"},
      {1, 100, 5, false, "no sixth row"},
      {1, 100, 0x104, true, "the row's low byte"},
  };
  for (const Case& c : cases) {
    // Starts each case from empty tables, since an entry left by the case before would count in
    // the total. Record 0 and the enable register are then set again.
    ResetEventScheduler();
    AddEvent(0, 0);
    SetRegister(kEnable, c.enable);
    Rolled(1, c.row, c.chance);
    DailyStep(kSeed, 0);
    int total = 0;
    for (int r = 0; r < kScheduleRowCount; ++r) total += Rows().count[r];
    EXPECT_EQ(total, c.added ? 1 : 0) << c.why;
  }
}

TEST_F(DailyStepTest, CategoryLimitAndFullRowsSkipWithoutDrawing) {
  // Events 1 and 2 fill the limit of 2 for category 9, so 3 and 4 are skipped although their
  // chance is 100.
  for (int i = 1; i <= 4; ++i) {
    EventRecord& e = Rolled(i, 0, 100);
    e.category = 9;
    e.categoryLimit = 2;
  }
  SetRegister(kSeed, 5);
  DailyStep(kSeed, 0);
  EXPECT_EQ(Row(0), (std::vector<int32_t>{1, 2}));
  // Two draws only: the skipped events drew nothing.
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(kSeed)), NextState(NextState(5)));
  ResetEventScheduler();
  AddEvent(0, 0);
  // Twenty certain events compete for one row, which stops at 15 entries.
  for (int i = 1; i <= 20; ++i) Rolled(i, 4, 100);
  DailyStep(kSeed, 0);
  EXPECT_EQ(Rows().count[4], 15);
}

TEST_F(DailyStepTest, TheSameSeedGivesTheSameRowsAndTheGlobalStateStays) {
  for (int i = 1; i <= 40; ++i) Rolled(i, i % 5, 30 + i);
  SetRandomState(777);
  SetRegister(kSeed, 4242);
  DailyStep(kSeed, 1);
  const ScheduleRows first = Rows();
  const int32_t seedAfter = GetRegister(kSeed);
  EXPECT_EQ(RandomState(), 777u);
  // The rows are emptied but the events stay, so with the seed put back the second step starts
  // from the same state as the first.
  Rows() = ScheduleRows{};
  SetRegister(kSeed, 4242);
  DailyStep(kSeed, 1);
  EXPECT_EQ(Rows().eventIndex, first.eventIndex);
  EXPECT_EQ(Rows().count, first.count);
  EXPECT_EQ(GetRegister(kSeed), seedAfter);
  EXPECT_EQ(RandomState(), 777u);
  // The rolls as the definition of Random gives them.
  uint32_t s = 4242;
  std::vector<std::vector<int32_t>> want(kScheduleRowCount);
  // One draw per event in index order, also when the roll then fails. Each row is the target of 8
  // of the 40 events, so the cap of 15 is not reached and no event is skipped without drawing.
  for (int i = 1; i <= 40; ++i) {
    s = NextState(s);
    if (static_cast<int32_t>((s >> 16) % 100) < 30 + i && want[i % 5].size() < 15) want[i % 5].push_back(i);
  }
  for (int r = 0; r < kScheduleRowCount; ++r) EXPECT_EQ(Row(r), want[r]) << r;
}

TEST_F(DailyStepTest, WithoutASeedRegisterEveryRollUsesTheSameNumber) {
  for (int i = 1; i <= 10; ++i) Rolled(i, 0, i * 10);
  SetRandomState(31337);
  // With seed register -1 each roll starts from the same unchanged global state, so one number
  // decides all ten events. A roll of 34, for example, would take events 4 to 10, whose chances
  // are 40 to 100.
  const int32_t r = static_cast<int32_t>((NextState(31337) >> 16) % 100);
  DailyStep(-1, 0);
  std::vector<int32_t> want;
  for (int i = 1; i <= 10; ++i)
    if (r < i * 10) want.push_back(i);
  EXPECT_EQ(Row(0), want);
  EXPECT_EQ(RandomState(), 31337u);
}

TEST_F(DailyStepTest, SortByPriorityThenIndex) {
  for (int i = 1; i <= 4; ++i) AddEvent(i, 0);
  Events().events[4].priority = 5;
  Events().events[2].priority = 9;
  Events().events[1].priority = 5;
  AppendEntry(3, 4);
  AppendEntry(3, 2);
  AppendEntry(3, 1);
  // These days belong to events 4, 2 and 1 in the order appended. Event 2 leads with priority 9;
  // events 1 and 4 tie at 5 and go by index.
  Rows().daysLeft[3] = {40, 20, 10};
  SortScheduleRows();
  EXPECT_EQ(Row(3), (std::vector<int32_t>{2, 1, 4}));
  EXPECT_EQ(Rows().daysLeft[3][0], 20);  // days travel with their entries
  EXPECT_EQ(Rows().daysLeft[3][1], 10);
  EXPECT_EQ(Rows().daysLeft[3][2], 40);
}

TEST_F(DailyStepTest, WeightedPicks) {
  struct Case {
    int32_t weights[3];
    int32_t want;
  };
  // A single nonzero weight wins whatever is drawn, and three zero weights give 3, one past the
  // last index.
  const Case cases[] = {{{0, 0, 5}, 2}, {{0, 0, 0}, 3}, {{4, 0, 0}, 0}, {{0, 7, 0}, 1}};
  for (const Case& c : cases) {
    for (int seed = 1; seed <= 20; ++seed) {
      SetRegister(kSeed, seed * 7919);
      EXPECT_EQ(WeightedPick(c.weights, kSeed), c.want) << seed;
    }
  }
  // 1, 1, 1: the draw's value picks directly.
  const int32_t even[3] = {1, 1, 1};
  SetRegister(kSeed, 1000);
  EXPECT_EQ(WeightedPick(even, kSeed), static_cast<int32_t>((NextState(1000) >> 16) % 3));
}

// A first input register at the end of the range: the inputs past it are
// no registers and read 0, without the sum overflowing.
TEST_F(DailyStepTest, RankingFromTheEndOfTheRegisterRange) {
  // From INT32_MAX the sum first + k would overflow at k = 1, and from INT32_MAX - 3 at k = 4. The
  // last start is negative for all eight inputs.
  for (const int32_t first : {INT32_MAX, INT32_MAX - 3, INT32_MIN + 1}) {
    SCOPED_TRACE(first);
    for (int k = 0; k < 8; ++k) SetRegister(500 + k, 77);
    RankValues(500, first, 8, 0);
    // Eight inputs of 0: in index order, all chosen.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(GetRegister(500 + k), k) << k;
  }
}

TEST_F(DailyStepTest, Ranking) {
  const int32_t values[] = {3, 7, 7, -5};
  for (int i = 0; i < 4; ++i) SetRegister(400 + i, values[i]);
  // The largest value comes first and equal values keep index order, so 3, 7, 7, -5 gives 1, 2, 0,
  // 3.
  RankValues(500, 400, 4, 0);
  EXPECT_EQ((std::vector<int32_t>{GetRegister(500), GetRegister(501), GetRegister(502), GetRegister(503)}),
            (std::vector<int32_t>{1, 2, 0, 3}));
  // The mask 0x2 leaves input 0 out. The later ranks move up and the unfilled last place gets -1.
  RankValues(510, 400, 4, 0x2);
  EXPECT_EQ((std::vector<int32_t>{GetRegister(510), GetRegister(511), GetRegister(512), GetRegister(513)}),
            (std::vector<int32_t>{1, 2, 3, -1}));
  for (int i = 0; i < 4; ++i) SetRegister(520 + i, 88);
  RankValues(520, 400, 0, 0);
  RankValues(520, 400, -3, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetRegister(520 + i), 88);
  // An output start of -1 must not spill into register 0 through its second place.
  SetRegister(0, 88);
  RankValues(-1, 400, 4, 0);
  EXPECT_EQ(GetRegister(0), 88);
  // -999999 or less is never chosen; only eight inputs are looked at.
  for (int i = 0; i < 10; ++i) SetRegister(600 + i, i == 1 ? -999999 : i);
  RankValues(700, 600, 10, 0);
  const std::vector<int32_t> want = {7, 6, 5, 4, 3, 2, 0, -1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(GetRegister(700 + k), want[k]) << k;
  // The ninth output is not written although ten inputs were asked for.
  EXPECT_EQ(GetRegister(708), 0);
}

TEST_F(DailyStepTest, ThroughEvtCtrl) {
  Rolled(1, 2, 100);
  Rolled(2, 2, 100).priority = 3;
  SetRegister(410, 1);
  SetRegister(411, 9);
  // Operation 48 runs the step on register 300 with age 1, 49 sorts the rows, and 248 ranks two
  // inputs from register 410 into 420. Event 2 has priority 3 and moves ahead of event 1; register
  // 411 holds 9 against 1, so index 1 ranks first.
  Run("EvtCtrl 48, 300, 1\nEvtCtrl 49\nEvtCtrl 248, 420, 410, 2, 0\n");
  EXPECT_EQ(Row(2), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(GetRegister(420), 1);
  EXPECT_EQ(GetRegister(421), 0);
}

}  // namespace
}  // namespace emaki
