// The WAV reader: a pure function over the bytes of a RIFF WAVE file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace emaki {

inline constexpr uint16_t kWaveFormatPcm = 1;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
inline constexpr uint16_t kMaxWaveExtension = 22;

// The format block as the sound entries keep it: the 18 bytes of the fmt
// chunk's fixed part and up to 22 extension bytes.
struct WaveFormat {
  uint16_t formatTag;
  uint16_t channels;
  uint32_t samplesPerSecond;
  uint32_t averageBytesPerSecond;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extensionSize;
  uint8_t extension[kMaxWaveExtension];
};
static_assert(sizeof(WaveFormat) == 40);

struct WaveFileInfo {
  WaveFormat format;
  uint32_t dataOffset;  // of the data chunk's body in the file
  uint32_t dataSize;
};

// "RIFF" at 0, "WAVE" at 8, chunks from 12 (id, 32-bit length, body, and
// after an odd length a pad byte, unless the next byte can begin a chunk
// id: some writers leave the pad out). The first "fmt " chunk is taken and "data" is
// looked for after it. nullopt when a chunk runs past the end, the fmt body
// is shorter than 16 bytes, or no data chunk follows the fmt chunk; `why`
// then says which, as a person reads it ("its data chunk passes the end of
// the file (4000 bytes said, 100 there)").
std::optional<WaveFileInfo> ParseWaveFile(std::span<const uint8_t> file, std::string* why = nullptr);

// The format as a person reads it: "PCM, 32 bits, 2 channels, 44100 Hz",
// "IEEE float, ...", "extensible PCM, ...", "format 0x55, ...".
std::string DescribeWaveFormat(const WaveFormat& format);

// The format block of an extensible PCM stream of 4, 6 or 8 channels, or of
// plain PCM for 1 and 2 (the stream sink and the whole-file decode use it).
WaveFormat MakePcmWaveFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

}  // namespace emaki
