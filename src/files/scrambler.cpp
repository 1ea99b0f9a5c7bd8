/*
 * Scrambles a block in place by running a key backwards through its 32-bit words, each step
 * depending on the plain words already passed. ScrambleBuffer pads the data and adds the trailer,
 * MixWords does the work in both directions, and UnscrambleBuffer accepts the result when the
 * length in the trailer fits the stored size. The key word, the salt word and their modes are
 * process-wide state. Undoing needs the key word that was in force when scrambling; the salt need
 * not match, as it is merely carried in the trailer.
 */
#include "files/scrambler.h"

#include <bit>

#include "files/game_settings.h"
#include "platform/clock.h"

namespace emaki {

namespace {

// The low field must end before the high one begins, and the high one must end within 32 bits.
// Width 8 at bits 4 and 12 passes; at bits 4 and 11 it fails. This also limits the width to 16.
constexpr bool StepIsValid(const ScramblerKeyStep& step) {
  return step.fieldWidth > 0 && step.lowField + step.fieldWidth <= step.highField &&
         step.highField + step.fieldWidth <= 32 && step.rotateLeft < 32;
}

constexpr bool AllStepsValid() {
  for (const ScramblerKeyStep& step : kScramblerKeySteps) {
    if (!StepIsValid(step)) return false;
  }
  return true;
}

static_assert(AllStepsValid(), "key derivation fields must lie inside the word and not overlap");
static_assert(kScramblerShiftLeft < 32 && kScramblerShiftRight < 32);
// Multiplying by an odd number can be undone modulo 2^32, so HashStep maps different inputs to
// different results.
static_assert(kScramblerHashMultiplier % 2 == 1);

// Texts that agree in their first 12 bytes give the same word.
constexpr size_t kHashedTextChars = 12;
constexpr uint32_t kTrailerBytes = 8;
// Largest plain length whose stored size still fits a 32-bit length.
constexpr uint32_t kMaxPlainLength = 0xFFFFFFFFu - 3 - kTrailerBytes;

struct ScramblerState {
  uint32_t keyWord = 0;
  uint32_t saltWord = 0;
  int keyMode = kScrambleFromValue;
  int saltMode = kScrambleFromValue;
};

ScramblerState g_scrambler;

bool IsDerivation(int mode) { return mode >= kScrambleFromValue && mode <= kScrambleFromClock; }

uint32_t HashStep(uint32_t h, uint32_t c) { return (h ^ c) * kScramblerHashMultiplier + kScramblerHashAddend; }

// An empty text gives the bare start value.
uint32_t HashText(std::string_view text) {
  uint32_t h = kScramblerHashStart;
  for (size_t i = 0; i < text.size() && i < kHashedTextChars; ++i) {
    // A script text is zero-terminated; nothing after the terminator counts.
    if (text[i] == '\0') break;
    h = HashStep(h, static_cast<uint8_t>(text[i]));
  }
  return h;
}

// Calendar time folded into a wrapping millisecond count, crossed with the
// tick count so two words drawn within one calendar millisecond still differ
// once the tick has moved.
uint32_t ClockWord() {
  platform::CalendarTime t = platform::SystemTimeUtc();
  // Not a true day count: 13 months of 32 days leave a slot for each valid date, so later dates
  // give larger numbers before wrapping. 31 January and 1 February end up 2 apart.
  uint32_t days = (uint32_t{t.year} * 13u + t.month) * 32u + t.day;
  uint32_t seconds = ((days * 24u + t.hour) * 60u + t.minute) * 60u + t.second;
  uint32_t combined = (seconds * 1000u + t.millisecond) ^ platform::NowMs();
  return combined * kScramblerHashMultiplier + kScramblerHashAddend;
}

uint32_t DeriveWord(int mode, uint32_t value, std::string_view text) {
  if (mode == kScrambleFromText) return HashText(text);
  if (mode == kScrambleFromClock) return ClockWord();
  return value;
}

// Swaps two equally wide bit fields. With width 8 and fields at bits 0 and 16, 0x12345678 becomes
// 0x12785634.
uint32_t ExchangeFields(uint32_t word, const ScramblerKeyStep& step) {
  uint32_t mask = (1u << step.fieldWidth) - 1u;  // fieldWidth <= 16: the fields do not overlap
  uint32_t low = (word >> step.lowField) & mask;
  uint32_t high = (word >> step.highField) & mask;
  word &= ~((mask << step.lowField) | (mask << step.highField));
  return word | (low << step.highField) | (high << step.lowField);
}

// Lowest byte first, whatever the alignment of the address or the byte order of the machine.
uint32_t ReadWord(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WriteWord(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
  p[3] = static_cast<uint8_t>(w >> 24);
}

// Takes the plain word in both directions; that is why undoing meets the same sequence of keys as
// scrambling did.
uint32_t NextRunningKey(uint32_t running, uint32_t position, uint32_t plain) {
  return ((running + plain) << kScramblerShiftLeft) ^ ((position - running) >> kScramblerShiftRight);
}

// `stored` is a multiple of 4 and at least 8; the words are mixed last to
// first so the trailer is the first thing the key reaches.
void MixWords(uint8_t* data, uint32_t stored, bool undo) {
  uint32_t running = g_scrambler.keyWord;
  // The last word's offset plus the key. It depends on the stored size, so a block cut short or
  // extended starts from another position.
  uint32_t position = (stored - kTrailerBytes) + g_scrambler.keyWord + 4u;
  for (uint32_t offset = stored; offset > 0;) {
    offset -= 4;
    uint8_t* p = data + offset;
    uint32_t word = ReadWord(p);
    // The exact inverse of the line below: with running 5, position 10 and plain 3, 5 ^ 3 is 6 and
    // 16 is stored; back, 16 - 10 is 6 and 6 ^ 5 is 3.
    uint32_t plain = undo ? running ^ (word - position) : word;
    WriteWord(p, undo ? plain : position + (running ^ plain));
    running = NextRunningKey(running, position, plain);
    position -= kScramblerPositionStep;
  }
}

uint64_t RoundUp4(uint64_t n) { return (n + 3u) & ~uint64_t{3}; }

}  // namespace

int SetScrambleKeyMode(int mode) {
  // Changes just the mode. The key word stays as it was until the next SetScrambleKey.
  if (IsDerivation(mode)) g_scrambler.keyMode = mode;
  return g_scrambler.keyMode;
}

int SetScrambleSaltMode(int mode) {
  if (IsDerivation(mode)) g_scrambler.saltMode = mode;
  return g_scrambler.saltMode;
}

void SetScrambleKey(uint32_t value, std::string_view text) {
  g_scrambler.keyWord = DeriveWord(g_scrambler.keyMode, value, text);
}

void SetScrambleSalt(uint32_t value, std::string_view text) {
  g_scrambler.saltWord = DeriveWord(g_scrambler.saltMode, value, text);
}

uint32_t ScrambleKey() { return g_scrambler.keyWord; }
uint32_t ScrambleSalt() { return g_scrambler.saltWord; }

uint32_t DeriveStartupScrambleKey() {
  uint32_t word = kScramblerBaseConstant;
  for (const ScramblerKeyStep& step : kScramblerKeySteps) {
    word = std::rotl(ExchangeFields(word, step), step.rotateLeft) ^ step.xorMask;
  }
  return word;
}

void InitScrambleKeys() {
  // The mode comes first, because SetScrambleKey derives by the mode in force. No salt is drawn
  // here; that waits for SetScrambleSalt.
  SetScrambleKeyMode(kScrambleFromValue);
  SetScrambleKey(DeriveStartupScrambleKey());
  SetScrambleSaltMode(kScrambleFromClock);
}

void ResetScrambler() { g_scrambler = ScramblerState{}; }

bool ScrambleBuffer(std::span<uint8_t> block, uint32_t& length) {
  // Checked first, so that neither the rounding nor the added trailer can wrap below.
  if (length > kMaxPlainLength) return false;
  // Five bytes are padded to 8 and stored as 16: zeros at 5 to 7, the length at 8 and the salt at
  // 12.
  uint32_t padded = static_cast<uint32_t>(RoundUp4(length));
  uint32_t stored = padded + kTrailerBytes;
  if (block.size() < stored) return false;
  for (uint32_t i = length; i < padded; ++i) block[i] = 0;
  // The trailer is written before mixing, so it is scrambled along with the data.
  WriteWord(block.data() + padded, length);
  WriteWord(block.data() + padded + 4, g_scrambler.saltWord);
  MixWords(block.data(), stored, false);
  length = stored;
  return true;
}

bool ScrambleBuffer(std::vector<uint8_t>& block) {
  if (block.size() > kMaxPlainLength) return false;
  uint32_t length = static_cast<uint32_t>(block.size());
  block.resize(ScrambledSize(length), 0);
  return ScrambleBuffer(std::span<uint8_t>(block), length);
}

bool UnscrambleBuffer(std::span<uint8_t> block, uint32_t& length) {
  uint32_t stored = length;
  if (stored < kTrailerBytes || stored % 4 != 0 || stored > block.size()) return false;
  // The whole block is changed before the length can be judged, so after a mismatch a second
  // attempt on the same bytes would start from altered data.
  MixWords(block.data(), stored, true);
  // A stored size of 16 accepts lengths 5 to 8 and refuses others.
  uint32_t plain = ReadWord(block.data() + stored - kTrailerBytes);
  // 64-bit so a damaged length near 2^32 cannot round past zero and pass.
  if (RoundUp4(plain) + kTrailerBytes != stored) return false;
  length = plain;
  return true;
}

bool UnscrambleBuffer(std::vector<uint8_t>& block) {
  std::string ignored;
  return UnscrambleBuffer(block, &ignored);
}

bool UnscrambleBuffer(std::vector<uint8_t>& block, std::string* why) {
  const size_t stored = block.size();
  // The upper limit is tested here because the size is narrowed to 32 bits below. `why` must point
  // to a string; it is written only on failure.
  if (stored > 0xFFFFFFFFu || stored < kTrailerBytes || stored % 4 != 0) {
    *why = "its scrambled contents are " + std::to_string(stored) +
           " bytes, not a scrambled block (a multiple of 4, at least 8)";
    return false;
  }
  uint32_t length = static_cast<uint32_t>(stored);
  if (!UnscrambleBuffer(std::span<uint8_t>(block), length)) {
    *why = "its scrambled contents do not unscramble (the length in their trailer does not fit their " +
           std::to_string(stored) + " bytes: another key, or damaged data)";
    return false;
  }
  // Drops the padding and the trailer.
  block.resize(length);
  return true;
}

}  // namespace emaki
