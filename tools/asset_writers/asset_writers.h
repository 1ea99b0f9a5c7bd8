// The writers the sample's and the starter's asset tools share: saving a
// file, PNG and packed BMP pictures drawn pixel by pixel, 16-bit WAV sounds,
// a looping Vorbis chord and the cursor sheet. Each game's own drawings stay
// in its own tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace asset_writers {

using Bytes = std::vector<uint8_t>;

struct Rgba {
  uint8_t r, g, b, a = 255;
};

using PixelFunction = std::function<Rgba(int, int)>;

// Makes the folder `dir` when missing; on failure one stderr line, prefixed
// by `tool`.
bool MakeFolder(const std::filesystem::path& dir, const char* tool);

// Writes `bytes` to `path`; on failure one stderr line, prefixed by `tool`.
bool Save(const std::filesystem::path& path, const Bytes& bytes, const char* tool);

// An 8-bit RGB or RGBA PNG, the colour of each pixel from `pixel`.
Bytes Png(uint32_t width, uint32_t height, bool alpha, const PixelFunction& pixel);

// A packed (FBX) top-down BMP of 24 or 32 bits, each pixel from `pixel`.
Bytes PackedBmp(int width, int height, bool alpha, const PixelFunction& pixel);

inline constexpr int kRate = 44100;

// Appends the low `bytes` bytes of `value`, least significant first.
void PutLe(Bytes& out, uint32_t value, int bytes);

// 16-bit mono PCM samples at kRate as a WAV file.
Bytes Wav(const Bytes& samples);

// 0.12 s of a sine at `hz`, amplitude 8000, faded in and out over 5 ms,
// as a 16-bit mono PCM WAV.
Bytes Blip(double hz);

// A stereo chord made to loop from its end back to `loopStart`: each tone
// makes a whole number of cycles in the loop (`cyclesPerLoop`), and only
// the first 0.1 s, played once, fades in, so the loop has no seam.
struct ChordSettings {
  std::span<const int> cyclesPerLoop;
  int frames = 0;     // the length
  int loopStart = 0;  // in frames; the loop holds frames - loopStart
  double level = 0;   // each tone's amplitude, 1 the full scale
  int serial = 0;     // the Ogg stream's serial number, fixed so each run writes the same bytes
};

// The chord as Vorbis quality 0.2 in Ogg; empty when the settings make no
// loop or the encoder refuses them.
Bytes Chord(const ChordSettings& settings);

// The cursor sheet: two 32x32 cells on the cursor key green, a pointer
// arrow on the left and the page-wait mark (a downward triangle) on the
// right, white with a black edge, as 32-bit pixels (all opaque) when
// `alpha`, else 24-bit. The edges are hard: a mark drawn with soft edges
// would keep a fringe of the key colour, which only the exact green hides.
Bytes CursorSheet(bool alpha);

}  // namespace asset_writers
