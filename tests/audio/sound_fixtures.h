// Sound fixtures written by the tests: WAV files chunk by chunk, Ogg Vorbis
// files through libvorbisenc, a plain vorbisfile decode to compare with, and
// a game folder to put them in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_game_dir.h"

namespace emaki::test {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& out, uint16_t v);
void PutU32(Bytes& out, uint32_t v);

// A RIFF chunk: id, length, body (no pad byte).
Bytes Chunk(std::string_view id, const Bytes& body, uint32_t declaredLength = UINT32_MAX);
// The 16-byte PCM fmt body, or 18 + extension bytes when `extension` is given.
Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes* extension = nullptr,
              uint16_t declaredExtension = 0);
// "RIFF" size "WAVE" and the chunks.
Bytes RiffWave(const std::vector<Bytes>& chunks);
// A whole PCM WAV of `samples` (already in the file's sample bytes).
Bytes PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples);
// 16-bit little-endian bytes of interleaved samples.
Bytes Pcm16(const std::vector<int16_t>& samples);

// An Ogg Vorbis file of `frames` frames of a deterministic tone per channel;
// `serial` tells the logical streams of a chained file apart.
Bytes EncodeOgg(int channels, int rate, int frames, uint32_t serial = 0x454D414B);
// The byte offset where each Ogg page of `ogg` ends, in order.
std::vector<size_t> OggPageEnds(const Bytes& ogg);
// The end of the Vorbis header pages (those of granule position 0): a file
// cut there reads its headers and holds no audio.
size_t OggHeaderEnd(const Bytes& ogg);
// `ogg` with the sample rate of its Vorbis identification header (alone on
// the first page) made `rate`, which the encoder may not write, and that
// page's checksum made good again.
Bytes WithVorbisRate(Bytes ogg, uint32_t rate);
// Every sample of the file as vorbisfile decodes it straight through.
std::vector<int16_t> DecodeOggPlain(const Bytes& file, int* channels = nullptr);

// A fresh program directory that takes game paths ('\' separators).
class SoundGameDir {
 public:
  void Write(std::string_view gamePath, const Bytes& bytes) const;

 private:
  TempGameDir dir_;
};

}  // namespace emaki::test
