/*
 * Decides whether a parameter entry may be used, works out its chance and rolls, and applies its
 * gains. The values live in script registers, and the SimParams table says where each block
 * starts. SimParamStatus gathers refusal bits and settles the class; SimParamResult takes that
 * class, writes the result block of a row and can roll ten times; ApplySimOutcome reads the block
 * back and changes values, money and the done bits. Rows 1 and 2 also serve as previous results,
 * so what is written there steers later tests.
 */
#include "sim/sim_outcome.h"

#include <algorithm>
#include <cmath>

#include "script/random.h"
#include "sim/sim_params.h"

namespace emaki {

namespace {

// Products of two script words with a scale can pass 64 bits.
__extension__ using Wide = __int128;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int64_t Limit(int64_t v, int64_t low, int64_t high) { return std::min(std::max(v, low), high); }

// x86 conversion: NaN and values out of range give INT32_MIN.
int32_t TruncToInt(double v) {
  // The negated test also catches NaN. The low bound is one below INT32_MIN because -2147483648.5
  // still truncates into range.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool InTable(int64_t index) { return index >= 0 && index < kSimParamCapacity; }

int32_t Row(int r, int w) { return SimParams().rows[r][w]; }
int32_t ConfigRegister(int w) { return SimParams().configRegisters[w]; }
int32_t ConfigValue(int w) { return SimParams().configValues[w]; }

// The actor block of a class; none for a class outside the rows.
int32_t ActorBlock(int64_t cls) { return cls >= 0 && cls < 8 ? Row(static_cast<int>(cls), 1) : 0; }

// A previous result block: row 1 first, row 2 second.
struct Previous {
  int32_t id;
  int32_t sum;
  int32_t partner;
  int32_t score;
};
Previous ReadPrevious(int row) {
  // For an entry with equal outer thresholds SimParamResult writes -1 to words 7 and 9: the score
  // then reads as 255, so the sum must be checked before it.
  const int32_t b = Row(row, 0);
  return {SimRead(b, 2), SimRead(b, 7), SimRead(b, 6), (SimRead(b, 9) >> 4) & 0xFF};
}

int32_t WeightedSum(const SimParamRecord& e, int32_t actor) {
  int64_t sum = 0;
  // Each product is divided on its own and loses its fraction: a value of 500 with weight 2500
  // adds 125.
  for (int k = 0; k < 8; ++k) sum += int64_t{SimRead(actor, k)} * e.weights[k] / 10000;
  return Wrap(sum);
}

int FirstWithId(int64_t id) {
  const SimParamTable& t = SimParams();
  for (int i = 0; i < t.count; ++i)
    if (t.entries[i].id == id) return i;
  return -1;
}

bool Done(int index) { return index >= 0 && SimBit(ConfigRegister(kSimRegDone), index); }

// The sign of the first number picks the rule and a 0 ends the list. {3, 5, 0} needs both ids
// done; {-3, -5, 0} needs either. An id that no entry has counts as not done.
bool PrerequisitesMet(const SimParamRecord& e) {
  const int32_t first = e.prerequisites[0];
  if (first == 0) return true;
  bool any = false;
  for (int32_t v : e.prerequisites) {
    if (v == 0) break;
    if (first > 0) {
      if (!Done(FirstWithId(v))) return false;
    } else if (Done(FirstWithId(-int64_t{v}))) {
      any = true;
    }
  }
  return first > 0 || any;
}

// Bit n - 1 of the rule bitmap; numbers below 1 name no bit.
bool RuleBit(int64_t n) { return n >= 1 && SimBit(ConfigValue(kSimValRule), n - 1); }

bool RequiredBitsMet(const SimParamRecord& e) {
  const int32_t first = e.requiredBitNumbers[0];
  if (first == 0) return true;
  bool any = false;
  for (int32_t n : e.requiredBitNumbers) {
    if (n == 0) break;
    if (first > 0) {
      if (!RuleBit(n)) return false;
    } else if (RuleBit(-int64_t{n})) {
      any = true;
    }
  }
  return first > 0 || any;
}

// The first flag set decides alone. A positive partner of the entry must match too: with partner 4
// in both rows, the equal flag passes for an entry partner of 0 or 4 and fails for 5.
bool PartnerFailed(const SimParamRecord& e) {
  const uint32_t flags = static_cast<uint32_t>(e.entryFlags);
  const int32_t x = ReadPrevious(1).partner;
  const int32_t y = ReadPrevious(2).partner;
  const int32_t p = e.partner;
  if (flags & kSimFlagPartnersEqual) return !(x > 0 && y > 0 && x == y) || (p > 0 && x != p);
  if (flags & kSimFlagPartnersDifferSecond) return !(y > 0 && x != y) || (p > 0 && y != p);
  if (flags & kSimFlagPartnersDifferFirst) return !(x > 0 && x != y) || (p > 0 && x != p);
  return false;
}

bool PreviousOutcomeFailed(const SimParamRecord& e) {
  const uint32_t flags = static_cast<uint32_t>(e.entryFlags);
  const Previous p1 = ReadPrevious(1);
  const Previous p2 = ReadPrevious(2);
  // A row counts only with an id and a sum of 0 or more, which shuts out the 255 score. Rolled
  // scores run from 0 to 50.
  const bool second = p2.id != 0 && p2.sum >= 0;
  const bool first = p1.id != 0 && p1.sum >= 0;
  if (flags & kSimFlagHighSecond) return !(second && p2.score >= 40);
  if (flags & kSimFlagLowSecond) return !(second && p2.score <= 10);
  if (flags & kSimFlagHighFirstExists) return !(first && p2.score >= 40);
  if (flags & kSimFlagLowFirstExists) return !(first && p2.score <= 10);
  return false;
}

// The missing part of the maximum in ten-thousandths: 250 of 1000 gives 7500. A maximum of 0 or
// less counts as wholly missing and avoids the division.
int32_t ShortfallRatio(int32_t max, int32_t v) { return max > 0 ? Wrap((int64_t{max} - v) * 10000 / max) : 10000; }

int64_t CostOf(int64_t index) {
  const SimParamTable& t = SimParams();
  if (index < 0 || index >= t.count) return 0;
  const int32_t g = t.entries[index].gains[15];
  return g < 0 ? int64_t{g} * 10 : 0;
}

int32_t Unaffordable(int32_t money) {
  const int32_t planned = ConfigRegister(kSimRegPlanned);
  int32_t count = 0;
  for (int j = 0; j < 2; ++j)
    for (int m = 0; m < 16; ++m) {
      const int32_t index = SimRead(planned, j * 16 + m);
      if (index < 0) continue;
      const int64_t cost = CostOf(index);
      // Each cost is held against the full money, not added to the others: with 500 in hand, costs
      // of 300 and 400 both count as affordable.
      if (cost < 0 && money + cost < 0) ++count;
    }
  return count;
}

// Tests 0 to 12 read the blocks of row 2, 13 and 14 the actor's words 8 and 9, and 15 the money.
int32_t TestValue(const SimParamRecord& e, int k, int32_t actor) {
  const uint32_t flags = static_cast<uint32_t>(e.entryFlags);
  const int32_t e0 = Row(2, 1), g2 = Row(2, 2), f2 = Row(2, 3);
  if (k < 8) return SimRead(e0, k);
  if (k == 8) return SimRead(g2, (flags & kSimFlagFifthWord) ? 4 : 0);
  if (k <= 12) return SimRead(f2, k - 9);
  if (k == 13) {
    const int32_t v = SimRead(actor, 8);
    return (flags & kSimFlagRatio13) ? ShortfallRatio(SimRead(actor, 1), v) : v;
  }
  if (k == 14) {
    const int32_t v = SimRead(actor, 9);
    return (flags & kSimFlagRatio14) ? ShortfallRatio(SimRead(actor, 3), v) : v;
  }
  const int32_t money = SimRead(ConfigValue(kSimValMoney));
  return (flags & kSimFlagAffordability) ? Unaffordable(money) : money;
}

// The strength term of one actor value against its maximum.
int32_t StrengthTerm(int32_t max, int32_t value) {
  if (max == 0) return 0;
  const double m = static_cast<float>(max);
  const double v = value;
  // Three quarters of the maximum is the neutral point. For a maximum of 1000, a value of 750
  // gives 0, 875 gives 187, 1000 gives 1500 and 0 gives -6000.
  const double h = 0.75 * m;
  if (v >= h) {
    const double x = (v - h) / (0.25 * m);
    return TruncToInt(1500.0 * x * x * x);
  }
  const double x = (h - v) / h;
  return Wrap(-int64_t{TruncToInt(6000.0 * x * x * x)});
}

}  // namespace

uint32_t SimParamStatus(int32_t index, int32_t slot, int32_t* cls) {
  if (!InTable(index)) return kSimNoEntry;
  const SimParamRecord& e = SimParams().entries[index];
  const uint32_t flags = static_cast<uint32_t>(e.entryFlags);
  uint32_t f = 0;
  if ((SimRead(ConfigRegister(kSimRegPhase)) & e.phaseMask) == 0) f |= kSimNoPhase;
  const int32_t flagWord = SimRead(ConfigRegister(kSimRegFlags));
  const int32_t have = flagWord & e.requiredFlags;
  if ((flags & kSimFlagAnyRequired) ? have == 0 : have != e.requiredFlags) f |= kSimMissingFlags;
  if (flagWord & e.forbiddenFlags) f |= kSimForbiddenFlag;
  if (!(flags & kSimFlagRepeatable) && Done(index)) f |= kSimDone;
  // Uses the caller's class, so it must stay ahead of the update of *cls below. Slot 1 is bit 0,
  // and masking with 31 keeps the shift defined.
  if (*cls > 0 && !((static_cast<uint32_t>(e.slotMask) >> ((static_cast<uint32_t>(slot) - 1u) & 31u)) & 1u))
    f |= kSimSlotRefused;
  int32_t c = *cls >= 0 && *cls <= 7 ? *cls : 0;
  // A class code with a single bit among the low seven replaces the caller's class: code 4 gives
  // class 3. Other codes leave it as it is.
  for (int k = 0; k < 7; ++k)
    if (e.classCode == (1 << k)) c = k + 1;
  *cls = c;
  if (PartnerFailed(e)) f |= kSimPartnerFailed;
  if (!PrerequisitesMet(e)) f |= kSimPrerequisites;
  if (!RequiredBitsMet(e)) f |= kSimRequiredBits;
  const int32_t today = SimCurrentDay();
  if (today < e.firstDay || today >= e.endDay) f |= kSimOutsideDays;
  if (PreviousOutcomeFailed(e)) f |= kSimPreviousOutcome;
  const int32_t actor = ActorBlock(c);
  for (int k = 0; k < 16; ++k) {
    const int32_t v = TestValue(e, k, actor);
    // A limit of 0 means no limit. The sixteen tests fill bits 15 to 30, just below
    // kSimUnavailable.
    const int32_t low = e.minimums[k], high = e.maximums[k];
    if ((low != 0 && v < low) || (high != 0 && v > high)) f |= kSimValueTest0 << k;
  }
  const int32_t* t = e.thresholds;
  if (t[0] != t[2]) {
    const int32_t s = WeightedSum(e, actor);
    if (s < t[0] || s > t[2]) f |= kSimSumOutside;
  }
  // Inverted entries swap the verdict: one that passes all tests is unavailable, and one that
  // fails keeps its reason bits without kSimUnavailable.
  if (flags & kSimFlagInverted) return f == 0 ? kSimUnavailable : f;
  return f == 0 ? 0 : f | kSimUnavailable;
}

void SimParamResult(int32_t row, int32_t index, int32_t cls, uint32_t word, int32_t rollSwitch) {
  if (row < 0 || row >= 8 || !InTable(index)) return;
  const SimParamRecord& e = SimParams().entries[index];
  const uint32_t flags = static_cast<uint32_t>(e.entryFlags);
  const int32_t b = Row(row, 0);
  SimWrite(b, 0, index);
  SimWrite(b, 1, static_cast<int32_t>(word));
  SimWrite(b, 2, (flags & kSimFlagKeepId) ? e.id : Wrap(-int64_t{e.id}));
  SimWrite(b, 3, e.subId);
  SimWrite(b, 4, e.entryFlags);
  SimWrite(b, 5, cls);
  SimWrite(b, 6, e.partner);
  const int32_t* t = e.thresholds;
  // Equal outer thresholds switch the chance off, as they do the sum test in SimParamStatus; the
  // division below would otherwise be by zero.
  if (t[0] == t[2]) {
    for (int k = 7; k <= 9; ++k) SimWrite(b, k, -1);
    return;
  }
  const int32_t actor = ActorBlock(cls);
  const int32_t s = WeightedSum(e, actor);
  SimWrite(b, 7, s);
  // The base is t0, the lower sum threshold.
  int64_t o =
      Wrap(t[0] + static_cast<int64_t>(Wide{int64_t{t[3]} - t[1]} * (int64_t{s} - t[0]) / (int64_t{t[2]} - t[0])));
  if (cls == 1 || cls == 2) o = Wrap(o + StrengthTerm(SimRead(actor, 1), SimRead(actor, 8)));
  if (cls == 2) o = Wrap(o + StrengthTerm(SimRead(actor, 3), SimRead(actor, 9)));
  const int32_t rule = ConfigValue(kSimValRule);
  if (rule > 0 && cls == 2) {
    const uint32_t q = static_cast<uint32_t>(SimRead(rule));
    const bool hasDate = ConfigValue(kSimValDate) > 0;
    const int32_t today = SimCurrentDay();
    // The partner word of this block is already written, so when row is 1 or 2 the comparison sees
    // the new entry's partner.
    const bool partnersDiffer = ReadPrevious(1).partner != ReadPrevious(2).partner;
    const auto bonus = [&](bool applies, int32_t amount) {
      if (applies) o = std::min<int64_t>(Wrap(o + amount), t[3]);
    };
    bonus((q & 0x10000) && (!hasDate || today < 360), 1000);
    bonus((q & 0x20000) && hasDate && today >= 360, 1000);
    bonus((q & 0x40000) && partnersDiffer, 2500);
    bonus((q & 0x80000) && !partnersDiffer, 4000);
  }
  SimWrite(b, 8, Wrap(o));
  if (rollSwitch == 0) return;
  static constexpr uint32_t kScore[] = {0, 1, 4, 5};
  uint32_t successes = 0, score = 0, bits = 0;
  for (int i = 0; i < 10; ++i) {
    uint32_t g;
    if (int64_t{Random(10000)} < o) {
      g = Random(2) + 2;
      ++successes;
    } else {
      g = Random(2);
    }
    score += kScore[g];
    bits |= g << (2 * i);
  }
  // Successes take bits 0 to 3, the score bits 4 to 11, and the ten g values two bits each from
  // bit 12. Ten rolls of 3 give 10, 50 and 0xFFFFF, packed as 0xFFFFF32A.
  SimWrite(b, 9, static_cast<int32_t>(successes | score << 4 | bits << 12));
}

namespace {

struct GainRule {
  int32_t noLossBit;  // rule register bit that stops a loss; 0 for none
  int32_t low;
  int32_t high;
  bool perSuccess;  // g * n, no share for failures
};
constexpr GainRule kGainRules[13] = {
    {0x100, 1, 10000, false}, {0x100, 1, 10000, false}, {0x200, 1, 10000, false}, {0x200, 1, 10000, false},
    {0x400, 1, 10000, false}, {0x800, 1, 10000, false}, {0x200, 1, 10000, false}, {0x800, 1, 10000, false},
    {0, 0, 10000, true},      {0, 0, 10000, false},     {0, 0, 10000, false},     {0, 0, 10000, false},
    {0, 0, 10000, false},
};

struct Apply {
  int64_t n;
  bool half;
};

// Failures still give a share, half or a quarter, rounded up for a positive gain. With g 10 and 6
// successes this is 60 + 3 * 4 = 72, or with half 60 + 5 * 4 = 80.
int64_t Standard(int64_t g, const Apply& a) { return g * a.n + (a.half ? (g + 1) / 2 : (g + 3) / 4) * (10 - a.n); }

int64_t Amount(int64_t g, bool perSuccess, const Apply& a) {
  if (g < 0) return g * 10;
  return perSuccess ? g * a.n : Standard(g, a);
}

// Gains 13 and 14 against the actor's maximum.
int64_t ActorAmount(int64_t g, int64_t max, bool share, const Apply& a, bool halfLoss, int32_t score) {
  if (share) {
    // The gain counts toward the shortfall here, so its sign turns: 500 with a maximum of 1000
    // lowers the value by 500, and -500 raises it by 500. Raises round up, drops round down.
    const Wide scaled = Wide{g} * max * 10;
    return static_cast<int64_t>(g < 0 ? (9999 - scaled) / 10000 : -(scaled / 10000));
  }
  if (g > 0) return Standard(g, a);
  if (halfLoss) {
    // A g of -30 becomes -150 after a high score, -600 after a low one and -300 in between.
    if (score >= 40) return (g / 2) * 10;
    if (score <= 10) return g * 20;
  }
  return g * 10;
}

}  // namespace

void ApplySimOutcome(int32_t row, uint32_t flags) {
  if (row < 0 || row >= 8) return;
  const int32_t block = Row(row, 0);
  const int32_t index = SimRead(block, 0);
  // The entry number comes from a register: anything outside the table is refused.
  if (!InTable(index)) return;
  const SimParamRecord& e = SimParams().entries[index];
  const uint32_t entryFlags = static_cast<uint32_t>(e.entryFlags);
  const int32_t cls = SimRead(block, 5);
  int32_t score = 50;
  // Without kSimApplyUseRolls the result counts as ten successes with the top score.
  Apply a{10, false};
  if (flags & kSimApplyUseRolls) {
    const int32_t rolls = SimRead(block, 9);
    a.n = rolls & 0xF;
    score = (rolls >> 4) & 0xFF;
  }
  const Previous p2 = ReadPrevious(2);
  const bool halfLoss = (e.words[2] & 3) != 0 && p2.id != 0 && p2.sum >= 0;
  a.half = halfLoss && score <= 10;

  const int32_t e0 = Row(2, 1), g2 = Row(2, 2), f2 = Row(2, 3);
  const int32_t rule = ConfigValue(kSimValRule);
  for (int k = 0; k < 13; ++k) {
    const int32_t g = e.gains[k];
    if (!(flags & (1u << k)) || g == 0) continue;
    const GainRule& r = kGainRules[k];
    const int32_t base = k < 8 ? e0 : k == 8 ? g2 : f2;
    const int32_t offset = k < 8 ? k : k == 8 ? 0 : k - 9;
    int64_t amount = Amount(g, r.perSuccess, a);
    if (rule > 0 && (SimRead(rule) & r.noLossBit) && amount < 0) amount = 0;
    const int64_t old = SimRead(base, offset);
    const int64_t raised = old + amount;
    const int64_t now = Limit(raised, r.low, r.high);
    SimWrite(base, offset, static_cast<int32_t>(now));
    // A rise of the maximum carries its current value along; a maximum of 0
    // gives no ratio, so the value stays.
    const bool rescale = (k == 1 && (flags & 0x2000)) || (k == 3 && (flags & 0x4000));
    if (rescale && old != 0) {
      // A maximum raised from 1000 to 1200 takes a current value of 500 to 600.
      const int offsetOfValue = k == 1 ? 8 : 9;
      const int64_t value = SimRead(e0, offsetOfValue);
      SimWrite(e0, offsetOfValue, static_cast<int32_t>(Limit(value * raised / old, 0, now)));
    }
  }

  const int32_t actor = ActorBlock(cls);
  // Must follow the loop above: for class 2 the actor block is the row 2 block just changed, so
  // these gains see the new maximum.
  for (int k = 13; k <= 14; ++k) {
    const int32_t g = e.gains[k];
    if (!(flags & (1u << k)) || g == 0) continue;
    const int offsetOfValue = k == 13 ? 8 : 9;
    const int64_t max = SimRead(actor, k == 13 ? 1 : 3);
    const bool share = entryFlags & (k == 13 ? kSimFlagRatio13 : kSimFlagRatio14);
    const int64_t amount = ActorAmount(g, max, share, a, halfLoss, score);
    const int64_t old = SimRead(actor, offsetOfValue);
    SimWrite(actor, offsetOfValue, Wrap(std::min(std::max(old + amount, int64_t{0}), max)));
  }

  const int32_t money = ConfigValue(kSimValMoney);
  // An entry with the affordability flag leaves the money alone. Otherwise a gain counts once per
  // success, a cost is charged tenfold, and the total stays within 0 to 999999.
  if ((flags & 0x8000) && e.gains[15] != 0 && !(entryFlags & kSimFlagAffordability)) {
    const int64_t amount = Amount(e.gains[15], true, a);
    SimWrite(money, 0, static_cast<int32_t>(Limit(int64_t{SimRead(money)} + amount, 0, 999999)));
  }

  if (flags & kSimApplyDone) SimSetBit(ConfigRegister(kSimRegDone), index);
  if (flags & kSimApplyExclude) SimSetBit(ConfigRegister(kSimRegExclusion), index);
  const int32_t flagRegister = ConfigRegister(kSimRegFlags);
  if (flagRegister > 0) {
    if (flags & kSimApplyMergePhase)
      SimWrite(flagRegister, 0, SimRead(flagRegister) | SimRead(ConfigRegister(kSimRegPhase)));
    if (flags & kSimApplyMergeBits)
      SimWrite(flagRegister, 0, SimRead(flagRegister) | static_cast<int32_t>(flags & 0x7F000000));
  }
}

}  // namespace emaki
