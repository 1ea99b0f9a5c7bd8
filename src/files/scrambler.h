// The data scrambler: a reversible mixing of 32-bit words keyed by a key word
// and a per-write word, with an 8-byte trailer {unscrambled length, per-write
// word}. Obfuscation of game data and saves, not protection.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emaki {

// How SetScrambleKey / SetScrambleSalt derive their word: 0 the value given,
// 1 a hash of at most the first 12 characters of the text, 2 the clock.
enum ScrambleDerivation : int { kScrambleFromValue = 0, kScrambleFromText = 1, kScrambleFromClock = 2 };

// Stores mode 0, 1 or 2 (other values keep the current one); returns the mode
// in force.
int SetScrambleKeyMode(int mode);
int SetScrambleSaltMode(int mode);
// Derive the word by the mode in force: `value` is used by mode 0, `text` by
// mode 1 (bytes up to the first zero), neither by mode 2. The slot save draws
// a fresh per-write word with SetScrambleSalt() before each write.
void SetScrambleKey(uint32_t value, std::string_view text = {});
void SetScrambleSalt(uint32_t value = 0, std::string_view text = {});
uint32_t ScrambleKey();
uint32_t ScrambleSalt();

// Start-up: key mode 0 with the key derived from the built-in constant, salt
// mode 2.
void InitScrambleKeys();
// The start-up key word (derived at run time from the built-in constant).
uint32_t DeriveStartupScrambleKey();
// Back to the state before InitScrambleKeys (tests).
void ResetScrambler();

// Stored size of `length` plain bytes: length rounded up to 4, plus 8. Plain
// lengths above 0xFFFFFFF4 have no stored size and do not scramble.
constexpr uint32_t ScrambledSize(uint32_t length) { return ((length + 3u) & ~3u) + 8u; }

// Scrambles the first `length` bytes of `block` in place with the current key
// and per-write words, zero padding and trailer included; `length` becomes the
// stored size. False (nothing changed) when the block cannot hold
// ScrambledSize(length) bytes.
bool ScrambleBuffer(std::span<uint8_t> block, uint32_t& length);
// The same on a vector that grows to the stored size.
bool ScrambleBuffer(std::vector<uint8_t>& block);

// Unscrambles `length` stored bytes in place; on success `length` becomes the
// unscrambled length. False when the stored size is below 8, not a multiple
// of 4 or beyond the block (nothing touched), or does not match the trailer
// (wrong key, damaged data: the bytes are mixed back but unusable).
bool UnscrambleBuffer(std::span<uint8_t> block, uint32_t& length);
// The same on a vector that shrinks to the unscrambled length; on failure its
// size stays.
bool UnscrambleBuffer(std::vector<uint8_t>& block);
// The same with the cause of a failure in words for the game's maker.
bool UnscrambleBuffer(std::vector<uint8_t>& block, std::string* why);

}  // namespace emaki
