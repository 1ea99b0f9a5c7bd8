// The fixed settings of the one game this build carries. Packs and saves
// written with one set of these values are readable only with the same set.
#pragma once

#include <cstdint>

namespace emaki {

// Prefix of the pack and save file names and of the save magics.
inline constexpr char kGamePrefix[] = "KZ7V";

// Built-in application title "ソラミナ２　体験版" in Shift-JIS.
inline constexpr char kBuiltInTitle[] = "\x83\x5C\x83\x89\x83\x7E\x83\x69\x82\x51\x81\x40\x91\xCC\x8C\xB1\x94\xC5";

// Application info: the version line's format, and the maker's lines that
// are only stored (neutral placeholders of this build).
inline constexpr char kVersionFormat[] = "%s Ver.%d.%02d";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 0;
inline constexpr char kCopyrightText[] = "(C) the emaki authors";
inline constexpr char kHomePageAddress[] = "https://example.invalid/";

// The script the main context starts with.
inline constexpr char kStartScript[] = "_system.qbs";

// --- scrambler settings ---
// Packs and saves are mixed with these values; changing any of them makes
// every existing pack entry and save of this game unreadable.

// The start-up key word is not stored: it is derived from this constant by
// kScramblerKeySteps, one step after the other.
inline constexpr uint32_t kScramblerBaseConstant = 0x6B3D91E4u;

// One derivation step: exchange the `fieldWidth`-bit fields at bits `lowField`
// and `highField` (they must not overlap), rotate left by `rotateLeft`, then
// exclusive-or with `xorMask`.
struct ScramblerKeyStep {
  uint8_t lowField;
  uint8_t highField;
  uint8_t fieldWidth;
  uint8_t rotateLeft;
  uint32_t xorMask;
};

inline constexpr ScramblerKeyStep kScramblerKeySteps[] = {
    {2, 17, 9, 13, 0x2C58E17Au},
    {0, 24, 5, 7, 0x93F40B6Du},
    {6, 14, 8, 22, 0x5E0A7C31u},
    {11, 27, 4, 3, 0xC71B2D98u},
};

// Text and clock words: h := (h xor c) * multiplier + addend per character.
inline constexpr uint32_t kScramblerHashStart = 0x3A7C5D19u;
inline constexpr uint32_t kScramblerHashMultiplier = 0x01F3A4B5u;  // odd, so the step is a bijection
inline constexpr uint32_t kScramblerHashAddend = 0x6D2E8F47u;

// Running-key update: ((key + plain) << left) xor ((position - key) >> right).
inline constexpr unsigned kScramblerShiftLeft = 5;
inline constexpr unsigned kScramblerShiftRight = 3;

// How far the position term falls from one word to the next.
inline constexpr uint32_t kScramblerPositionStep = 0x4F1BBCDDu;

}  // namespace emaki
