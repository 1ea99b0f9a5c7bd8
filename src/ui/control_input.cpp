// The control windows' cursor move, scripted input channels and input copy.
#include <algorithm>
#include <cmath>
#include <limits>

#include "input/key_state.h"
#include "script/fixed_math.h"
#include "services/cursor.h"
#include "ui/control_window_parts.h"

namespace emaki {
namespace {

// Bit 31 of KeyCursorWord: the platform leaves the cursor to this module.
constexpr uint32_t kKeyCursorHeld = 0x80000000u;
constexpr int64_t kOne = 65536;  // 16.16 fixed point

// One function-local instance holds everything here, so the script operations and the per-tick
// steps work on the same move, playback and input copy. The order within a tick matters: the move
// is stepped, the scripted channels are counted, then the input is taken, so a channel that
// reaches an odd step is injected in that same tick.
struct ControlInputState {
  CursorMove move;
  ScriptedPlayback playback;
  ControlInputCopy input;
};
ControlInputState& State() {
  static ControlInputState state;
  return state;
}

int32_t ClampToInt(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Wide enough for a coordinate times a distance between any two points.
using Wide = __int128;

// The callers pass weights a and b that add up to divisor, so the result stays between from and
// to. From 100 to 200 with a = 1, b = 3 and divisor = 4 gives (200 + 300) / 4 = 125. The division
// drops the fraction toward zero.
int32_t Blended(int32_t from, int32_t to, int64_t a, int64_t b, int64_t divisor) {
  const Wide v = (Wide{to} * a + Wide{from} * b) / divisor;
  return ClampToInt(static_cast<int64_t>(v));
}

// (to x a + from x b) / divisor on each axis.
CursorPosition Blend(CursorPosition from, CursorPosition to, int64_t a, int64_t b, int64_t divisor) {
  return {Blended(from.x, to.x, a, b, divisor), Blended(from.y, to.y, a, b, divisor)};
}

// The distance rounded down.
int64_t IntegerDistance(CursorPosition from, CursorPosition to) {
  // A difference of two 32-bit coordinates can need 33 bits, and the sum of two such squares can
  // pass 64 bits, hence the wide type before the subtraction.
  const Wide dx = Wide{to.x} - from.x, dy = Wide{to.y} - from.y;
  const Wide square = dx * dx + dy * dy;
  // The floating-point root is only an estimate. The two loops move it to the exact integer whose
  // square does not exceed the sum, so rounding cannot shift the arrival tick.
  auto d = static_cast<int64_t>(std::sqrt(static_cast<long double>(square)));
  while (Wide{d} * d > square) --d;
  while (Wide{d + 1} * (d + 1) <= square) ++d;
  return d;
}

// The position of this tick; false once the move has ended (at the target).
bool AdvanceMove(CursorMove& m, uint32_t kind, CursorPosition* p) {
  const CursorPosition s = m.start, t = m.target;
  const int64_t n = m.length;
  if (kind == kMoveConstantSpeed) {
    // A speed of 0 or less would never arrive, or run away from the target.
    const int64_t d = IntegerDistance(s, t);
    // The count stops at its maximum instead of overflowing, and the product below still fits in
    // 64 bits.
    if (m.ticks < std::numeric_limits<int32_t>::max()) ++m.ticks;
    const int64_t e = n * m.ticks;
    // The test e >= d also catches a distance of 0, so Blend never divides by zero. Over a
    // distance of 10 at speed 4 the ticks cover 4 and 8, and the third, at 12, ends the move.
    if (n <= 0 || e >= d) return false;
    *p = Blend(s, t, e, d - e, d);
    return true;
  }
  // A length of 0 or less ends here, before anything is divided by n. With length 3 the third call
  // already gives the target and the fourth reports the end.
  if (m.ticks >= n) return false;
  const int64_t c = ++m.ticks;
  if (kind == kMoveLinear) {
    *p = Blend(s, t, c, n - c, n);
  } else if (kind == kMoveSineOut) {
    // The argument climbs to 16384 at c = n; with n = 4 it goes 4096, 8192, 12288, 16384.
    const int64_t j = SinFixed(static_cast<int32_t>(c * 16384 / n));
    *p = Blend(s, t, j, kOne - j, kOne);
  } else {
    // The two weights add up to twice kOne because the cosine runs from positive to negative;
    // halving through the divisor keeps the blend between the points.
    const int64_t j = CosFixed(static_cast<int32_t>(c * 32768 / n));
    *p = Blend(s, t, kOne - j, kOne + j, 2 * kOne);
  }
  return true;
}

// Channels 0 to 8 treat the value as a mask and merge it into a word, so several channels can
// share one word. Channels 10 to 15 treat it as an input code and mark one byte.
void InjectInto(ControlInputCopy& in, int channel, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  uint32_t* words[] = {&in.words.pressed, &in.words.released, &in.words.held, &in.words.repeat, &in.words.slowRepeat,
                       &in.mousePressed,  &in.mouseReleased,  &in.mouseHeld,  &in.mouseRepeat};
  if (channel < 9) {
    *words[channel] |= v;
    return;
  }
  // Channel 9 injects nothing, and a code outside the arrays is dropped before it can index them.
  if (channel == 9 || value < 0 || value >= kInputCodeCount) return;
  const int array = (channel - 10) % 3;  // 10 and 13 pressed, 11 and 14 released, 12 and 15 current
  auto& bytes = array == 0 ? in.pressed : array == 1 ? in.released : in.current;
  bytes[static_cast<size_t>(value)] = kKeyOn;
}

void CopyRealInput(ControlInputCopy& in) {
  const KeyStateArray& keys = GetKeyStateArray();
  in.current = keys.current;
  in.pressed = keys.pressed;
  in.released = keys.released;
  const ButtonMasks& masks = GetButtonMasks();
  in.words = masks.words;
  in.mousePressed = masks.mousePressed;
  in.mouseReleased = masks.mouseReleased;
  in.mouseHeld = masks.mouseHeld;
  in.mouseRepeat = masks.mouseRepeat;
}

// Steps 0 to 3 have their own lengths; from step 4 on the last two alternate, so step 6 reads
// entry 4 and step 7 entry 5.
int32_t StepLength(const ScriptedInputChannel& c) {
  if (c.step < 4) return c.lengths[static_cast<size_t>(std::max(c.step, 0))];
  return c.lengths[c.step % 2 == 0 ? 4 : 5];
}

}  // namespace

uint32_t CursorMoveFinishedBit(uint32_t kind) {
  switch (kind) {
    case kMoveLinear: return 0x10000;
    case kMoveSineOut: return 0x20000;
    case kMoveCosineInOut: return 0x40000;
    case kMoveConstantSpeed: return 0x100000;
    default: return 0;
  }
}

CursorMove& EditCursorMove() { return State().move; }

// An unknown kind has no finished bit and counts as not running, so waiting for it ends at once.
// The on switch is not looked at.
bool CursorMoveRunning() {
  const CursorMove& m = State().move;
  const uint32_t finished = CursorMoveFinishedBit(m.word & 0xFFFF);
  return finished != 0 && (m.word & finished) == 0;
}

void StepCursorMove() {
  CursorMove& m = State().move;
  if (!m.on) {
    SetKeyCursorWord(GetKeyCursorWord() & ~kKeyCursorHeld);
    m.remembered = GetCursorPos();
    return;
  }
  SetKeyCursorWord(GetKeyCursorWord() | kKeyCursorHeld);
  if (CursorMoveRunning()) {
    const uint32_t kind = m.word & 0xFFFF;
    // Starting from the target makes an ended move land exactly there, as AdvanceMove leaves p
    // alone when it returns false.
    CursorPosition p = m.target;
    if (!AdvanceMove(m, kind, &p)) m.word |= CursorMoveFinishedBit(kind);
    m.position = p;
    const CursorPosition now = GetCursorPos();
    if (p.x != now.x || p.y != now.y) WarpCursor(p.x, p.y);
  }
  m.remembered = GetCursorPos();
}

ScriptedPlayback& EditScriptedPlayback() { return State().playback; }

bool SetUpPlayback(uint32_t channelBits, int32_t channel, int32_t value, int32_t n,
                   const std::array<int32_t, kScriptedStepLengths>& d) {
  ScriptedPlayback& p = State().playback;
  p.word = channelBits;
  // Only window and item numbers refuse the command: a channel outside
  // -1 to 15 leaves the word set and records no channel.
  if (channel < -1 || channel >= kScriptedChannelCount) return false;
  if (channel >= 0) {
    p.values[static_cast<size_t>(channel)] = value;
    p.channels[static_cast<size_t>(channel)] = {0, 0, n, d};
    return true;
  }
  // A click: pressed, released and held on channels 0 to 2, with the
  // repeats on 3 and 4; L is how long the button stays down.
  const int64_t l = (n > 3 ? int64_t{d[2]} + d[3] : 0) + (n >= 6 ? (n - 4) / 2 * (int64_t{d[4]} + d[5]) : 0) + d[1];
  const int32_t down = ClampToInt(l);
  for (int c = 0; c <= 4; ++c) p.values[static_cast<size_t>(c)] = value;
  p.channels[0] = {0, 0, std::min(n, 2), {d[0], 1, 0, 0, 0, 0}};
  // The release waits for the lead-in plus the whole time down, so its one-tick pulse starts on
  // the tick after the hold ends. With fewer than two steps there is no release.
  p.channels[1] = {0, 0, n < 2 ? 0 : 2, {ClampToInt(int64_t{down} + d[0]), 1, 0, 0, 0, 0}};
  p.channels[2] = {0, 0, std::min(n, 2), {d[0], down, 0, 0, 0, 0}};
  p.channels[3] = {0, 0, n, d};
  p.channels[4] = {0, 0, n, d};
  return true;
}

void CountScriptedChannels() {
  ScriptedPlayback& p = State().playback;
  if (!p.on) return;
  for (int i = 0; i < kScriptedChannelCount; ++i) {
    const uint32_t bit = 1u << i;
    if (!(p.word & bit) || (p.word & (bit << 16))) continue;
    ScriptedInputChannel& c = p.channels[static_cast<size_t>(i)];
    // The counter rises before the comparison, so a length of 0 or less takes one tick, just like
    // a length of 1.
    if (c.step < c.stepCount && ++c.counter >= StepLength(c)) {
      c.counter = 0;
      ++c.step;
    }
    if (c.step >= c.stepCount) p.word |= bit << 16;
  }
}

bool ControlInputIdle() { return !State().move.on && !State().playback.on; }

const ControlInputCopy& ControlInput() { return State().input; }

void TakeControlInput() {
  ControlInputState& s = State();
  if (!s.playback.on) {
    CopyRealInput(s.input);
    return;
  }
  s.input = ControlInputCopy{};
  for (int i = 0; i < kScriptedChannelCount; ++i) {
    const ScriptedInputChannel& c = s.playback.channels[static_cast<size_t>(i)];
    // Even steps are pauses and odd steps inject. The finished bit is not consulted: a channel
    // with an odd step count comes to rest on an odd step and keeps injecting while playback is
    // on.
    if ((s.playback.word & (1u << i)) && c.step % 2 != 0)
      InjectInto(s.input, i, s.playback.values[static_cast<size_t>(i)]);
  }
}

void ResetControlWindows() {
  ResetControlWindowRecords();
  State() = ControlInputState{};
}

}  // namespace emaki
