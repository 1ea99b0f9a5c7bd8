/*
 * Takes slots for raster tables and changes their words column by column over a range of lines.
 * ApplyRasterOperations cuts the range to the table but hands on the uncut one as well, so a shape
 * keeps its position when part of it lies outside. Ramps, waves, noise and bumps are added to the
 * words already there and can be layered by repeated calls; shuffle, scale and clear replace them.
 * The columns share one set of parameters.
 */
#include "effects/raster_tables.h"

#include <algorithm>
#include <utility>

#include "effects/wrap_math.h"
#include "script/fixed_math.h"
#include "script/random.h"

namespace emaki {
namespace {

// Random(n) for a count given as a 64-bit difference; counts outside
// 1..2^32-1 draw from Random(0), which gives 0.
uint32_t RandomBelow(int64_t n) { return Random(n > 0 && n <= UINT32_MAX ? static_cast<uint32_t>(n) : 0); }

struct ColumnRun {
  // Refers to the caller's view, so a run must not outlive it; ApplyRasterOperations builds one
  // for each call.
  const RasterTableView& table;
  int column;
  int64_t first;
  int64_t end;
  int64_t from;  // first..end cut to the table
  int64_t to;

  void Add(int64_t line, int64_t amount) const {
    table.SetWord(line, column, Wrap32(table.Word(line, column) + amount));
  }
};

// Phase-driven waves: the phase starts at p6 on the first line and moves by
// p7 a line, so a run cut to the table starts at the phase of its first
// line there.
template <typename Amount>
void Wave(const ColumnRun& run, const int32_t (&p)[6], Amount amount) {
  if (run.from >= run.to) return;
  const auto skipped = static_cast<uint64_t>(run.from - run.first);
  auto phase = static_cast<int32_t>(
      (static_cast<uint64_t>(static_cast<uint32_t>(p[1])) + skipped * static_cast<uint32_t>(p[2])) & 0xFFFF);
  for (int64_t l = run.from; l < run.to; ++l) {
    run.Add(l, amount(phase));
    phase = Add32(phase, p[2]) & 0xFFFF;
  }
}

void Bumps(const ColumnRun& run, const int32_t (&p)[6]) {
  const int64_t span = run.end - run.first;
  for (int32_t n = 0; n < p[4]; ++n) {
    // The centre comes from the uncut range, so a bump can lie partly or wholly outside the table;
    // it is then cut, not moved.
    const int64_t centre = run.first + RandomBelow(span);
    const int64_t amplitude = p[0] + static_cast<int64_t>(Random(static_cast<uint32_t>(Sub32(p[1], p[0]))));
    const int32_t width = Wrap32(p[2] + static_cast<int64_t>(Random(static_cast<uint32_t>(Sub32(p[3], p[2])))));
    if (width == 0) continue;
    // Rounds down to whole lines: a width of 9 covers 8 lines, and a width of 1 or below covers
    // none.
    const int64_t half = width / 2;
    const int64_t start = centre - half;
    const int64_t from = std::max({start, run.first, run.from});
    const int64_t to = std::min({centre + half, run.end, run.to});
    for (int64_t l = from; l < to; ++l) {
      // Spreads a full sine turn of 65536 over the width, so the second half swings the other way.
      // With width 8, line start + 2 has angle 0x4000, a quarter turn.
      const int32_t angle = Div32(Shl32(Wrap32(l - start), 16), width);
      run.Add(l, SinFixed(angle) * amplitude / 65536);
    }
  }
}

void ApplyColumn(const ColumnRun& run, int code, const int32_t (&p)[6]) {
  switch (code) {
    case kRasterRamp: {
      // An empty range would make the span 0 and the division below fail.
      if (run.end <= run.first) return;
      const int64_t span = run.end - run.first;
      for (int64_t l = run.from; l < run.to; ++l) {
        const __int128 sum = static_cast<__int128>(l - run.first) * p[1] + static_cast<__int128>(run.end - l) * p[0];
        run.Add(l, static_cast<int64_t>(sum / span));
      }
      return;
    }
    case kRasterSquare: return Wave(run, p, [&](int32_t phase) { return phase < 0x8000 ? p[0] : -int64_t{p[0]}; });
    case kRasterTriangle:
      // Rises from 0 to 0x4000 at a quarter turn, falls to -0x4000 at three quarters and climbs
      // back to 0. Dividing by 16384 makes the peak p[0].
      return Wave(run, p, [&](int32_t phase) {
        const int64_t t = phase < 0x4000 ? phase : (phase < 0xC000 ? 0x8000 - phase : phase - 0x10000);
        return t * p[0] / 16384;
      });
    case kRasterSine: return Wave(run, p, [&](int32_t phase) { return int64_t{SinFixed(phase)} * p[0] / 65536; });
    case kRasterNoise:
      // Adds a value from -p[0] to p[0]: for 3, a draw among 0 to 6 less 3. A negative p[0] draws
      // 0, so -3 adds 3 on each line.
      for (int64_t l = run.from; l < run.to; ++l)
        run.Add(l, static_cast<int64_t>(RandomBelow(2 * int64_t{p[0]} + 1)) - p[0]);
      return;
    case kRasterShuffle: {
      if (run.end <= run.first) return;
      for (int64_t l = run.from; l < run.to; ++l) {
        const int64_t other = run.first + RandomBelow(run.end - run.first);
        // The partner is drawn from the uncut range; one outside the table has no word to swap, so
        // the line is passed over.
        if (other < run.from || other >= run.to) continue;
        const int16_t a = run.table.Word(l, run.column);
        run.table.SetWord(l, run.column, run.table.Word(other, run.column));
        run.table.SetWord(other, run.column, a);
      }
      return;
    }
    case kRasterBumps: return Bumps(run, p);
    // A factor of 65536 means 1. With 32768 a word of -3 becomes -1, as the division truncates
    // toward zero.
    case kRasterScale:
      for (int64_t l = run.from; l < run.to; ++l)
        run.table.SetWord(l, run.column, Wrap32(int64_t{run.table.Word(l, run.column)} * p[0] / 65536));
      return;
    case kRasterClear:
      for (int64_t l = run.from; l < run.to; ++l) run.table.SetWord(l, run.column, 0);
      return;
    default: return;
  }
}

}  // namespace

uint8_t* AllocRasterTable(int32_t slot, int32_t lines) {
  const uint64_t size = lines > 0 ? uint64_t{kRasterLineBytes} * static_cast<uint64_t>(lines) : 0;
  return TakeEffectSlot(slot, size);
}

// A kept block keeps its words, while a new one is all 0, so callers that pass renew 0 cannot
// count on a cleared table.
uint8_t* AllocRasterTableOrKeep(int32_t slot, int32_t lines, int32_t renew) {
  const EffectSlotBlock b = EffectSlotData(slot);
  // Any block of exactly that size is kept, whichever family filled it.
  if (renew == 0 && b.data && lines > 0 && b.size == uint64_t{kRasterLineBytes} * static_cast<uint64_t>(lines)) {
    return b.data;
  }
  return AllocRasterTable(slot, lines);
}

bool GetRasterLine(int32_t slot, int32_t line, int16_t (&words)[3]) {
  const RasterTableView table = OpenRasterTable(slot);
  if (!table || !table.Holds(line)) return false;
  for (int w = 0; w < kRasterColumns; ++w) words[w] = table.Word(line, w);
  return true;
}

bool SetRasterLine(int32_t slot, int32_t line, const int32_t (&words)[3]) {
  const RasterTableView table = OpenRasterTable(slot);
  if (!table || !table.Holds(line)) return false;
  for (int w = 0; w < kRasterColumns; ++w) table.SetWord(line, w, words[w]);
  return true;
}

void ApplyRasterOperations(int32_t slot, int32_t operations, int32_t first, int32_t end, const int32_t (&p)[6]) {
  const RasterTableView table = OpenRasterTable(slot);
  if (!table) return;
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(end, table.lines);
  for (int column = 0; column < kRasterColumns; ++column) {
    // One code per byte: 0x00020100 runs code 0 on column 0, code 1 on column 1 and code 2 on
    // column 2. The shift is unsigned so that a negative operand brings in no sign bits.
    const int code = static_cast<int>((static_cast<uint32_t>(operations) >> (8 * column)) & 0xFF);
    ApplyColumn({table, column, first, end, from, to}, code, p);
  }
}

}  // namespace emaki
