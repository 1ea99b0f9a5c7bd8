/*
 * Builds sound files in memory as byte vectors and decodes Ogg Vorbis back to samples. A WAV grows
 * from the inside out: FmtBody and Pcm16 give chunk bodies, Chunk puts an id and a length before
 * each, and RiffWave wraps the lot in one outer chunk. EncodeOgg drives libvorbisenc packet by
 * packet and gathers the pages that libogg makes of them; the page helpers then walk or patch
 * those bytes by their header fields. DecodeOggPlain reads through the Mem callbacks, which share
 * one MemoryFile as their cursor.
 */
#include "sound_fixtures.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace emaki::test {

void PutU16(Bytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(Bytes& out, uint32_t v) {
  // Lowest byte first on any host: 0x01020304 goes out as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// UINT32_MAX asks for the body's real size. Any other value is written as given, so Chunk("data",
// Bytes(4), 100) claims 100 bytes and holds 4.
Bytes Chunk(std::string_view id, const Bytes& body, uint32_t declaredLength) {
  Bytes out(id.begin(), id.end());
  PutU32(out, declaredLength == UINT32_MAX ? static_cast<uint32_t>(body.size()) : declaredLength);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes* extension,
              uint16_t declaredExtension) {
  Bytes out;
  // Whole bytes of one frame: 2 channels of 16 bits give 4, and 0 bits give 0.
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  PutU16(out, tag);
  PutU16(out, channels);
  PutU32(out, rate);
  PutU32(out, rate * align);
  PutU16(out, align);
  PutU16(out, bits);
  // Even the extension's size field is left out here. An empty extension still writes it, and the
  // declared size is not compared with the bytes that follow.
  if (extension == nullptr) return out;
  PutU16(out, declaredExtension);
  out.insert(out.end(), extension->begin(), extension->end());
  return out;
}

Bytes RiffWave(const std::vector<Bytes>& chunks) {
  Bytes body{'W', 'A', 'V', 'E'};
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  // The outer length counts "WAVE" and the chunks but not its own 8 bytes: 12 sample bytes in a
  // PcmWav give 4 + 24 + 20 = 48.
  return Chunk("RIFF", body);
}

Bytes PcmWav(uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples) {
  return RiffWave({Chunk("fmt ", FmtBody(1, channels, rate, bits)), Chunk("data", samples)});
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
  Bytes out;
  for (int16_t s : samples) PutU16(out, static_cast<uint16_t>(s));
  return out;
}

namespace {

void Append(Bytes& out, const unsigned char* data, long size) { out.insert(out.end(), data, data + size); }

}  // namespace

Bytes EncodeOgg(int channels, int rate, int frames, uint32_t serial) {
#if defined(__SANITIZE_ADDRESS__)
  // libvorbisenc 1.3.7 loses one setup block for more than two channels.
  __lsan::ScopedDisabler ignoreEncoderLeak;
#endif
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.4f) != 0) throw std::runtime_error("vorbis_encode_init_vbr");
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, static_cast<int>(serial));
  Bytes out;
  ogg_packet header, comments, codebooks;
  // A Vorbis stream must begin with these three packets in this order, or no decoder can open it.
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  // Flushing forces out pages that are not yet full, so the first audio packet starts a new page.
  // OggHeaderEnd needs that border between headers and audio.
  while (ogg_stream_flush(&os, &og) != 0) {
    Append(out, og.header, og.header_len);
    Append(out, og.body, og.body_len);
  }
  const int kChunk = 1024;
  int written = 0;
  bool eos = false;
  while (!eos) {
    // 60000 frames go in as 58 chunks of 1024 and one of 608; the next pass gets 0 and ends the
    // input.
    int n = std::min(kChunk, frames - written);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, n);
      for (int i = 0; i < n; ++i) {
        // Time counts from the start of the file, not of the chunk, so the sine runs on without a
        // jump. Channel 0 sounds at 220 Hz, channel 1 at 330 Hz.
        double t = static_cast<double>(written + i) / rate;
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = static_cast<float>(0.5 * std::sin(2 * M_PI * (220.0 + 110 * c) * t));
      }
      vorbis_analysis_wrote(&vd, n);
      written += n;
    } else {
      // A count of 0 tells the encoder that the input is over, so it gives out the blocks it still
      // holds and marks the last packet as the end.
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          Append(out, og.header, og.header_len);
          Append(out, og.body, og.body_len);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    // Writes what is left on unfinished pages and ends the loop even when no page carried the end
    // mark.
    if (n <= 0 && !eos) {
      while (ogg_stream_flush(&os, &og) != 0) {
        Append(out, og.header, og.header_len);
        Append(out, og.body, og.body_len);
        if (ogg_page_eos(&og)) eos = true;
      }
      eos = true;
    }
  }
  // The block and the analysis state refer to vi, so vi is cleared last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

std::vector<size_t> OggPageEnds(const Bytes& ogg) {
  std::vector<size_t> ends;
  size_t at = 0;
  // A page: 27 header bytes, the segment table, then the segments.
  while (at + 27 <= ogg.size() && std::memcmp(ogg.data() + at, "OggS", 4) == 0) {
    const size_t segments = ogg[at + 26];
    size_t end = at + 27 + segments;
    // The whole segment table must be there before its bytes are added up. The check after the sum
    // leaves out a last page whose body is cut short.
    if (end > ogg.size()) break;
    for (size_t i = 0; i < segments; ++i) end += ogg[at + 27 + i];
    if (end > ogg.size()) break;
    ends.push_back(end);
    at = end;
  }
  return ends;
}

size_t OggHeaderEnd(const Bytes& ogg) {
  size_t at = 0;
  // Pages lie back to back, so at is both the end of the last header page and the start of the
  // page being looked at. Bytes 6 to 13 are its granule position.
  for (size_t end : OggPageEnds(ogg)) {
    bool zero = true;
    for (size_t i = 6; i < 14; ++i) zero = zero && ogg[at + i] == 0;
    if (!zero) break;
    at = end;
  }
  return at;
}

Bytes WithVorbisRate(Bytes ogg, uint32_t rate) {
  const size_t segments = ogg.at(26);
  // The page only points into the vector, so the new rate and checksum land in ogg itself, which
  // must not be resized meanwhile.
  ogg_page page{};
  page.header = ogg.data();
  page.header_len = static_cast<long>(27 + segments);
  page.body = ogg.data() + page.header_len;
  for (size_t i = 0; i < segments; ++i) page.body_len += ogg.at(27 + i);
  // "\x01vorbis", version (4 bytes), channels (1), then the rate.
  if (page.body_len < 16) throw std::runtime_error("WithVorbisRate");
  for (int i = 0; i < 4; ++i) page.body[12 + i] = static_cast<uint8_t>(rate >> (8 * i));
  // The checksum covers the body too, so it comes after the new rate bytes.
  ogg_page_checksum_set(&page);
  return ogg;
}

namespace {

// Borrows the bytes. The position never passes their size, which keeps the subtraction in MemRead
// from wrapping.
struct MemoryFile {
  const Bytes* bytes;
  size_t position;
};

size_t MemRead(void* out, size_t size, size_t count, void* source) {
  auto* f = static_cast<MemoryFile*>(source);
  size_t n = std::min(size * count, f->bytes->size() - f->position);
  std::memcpy(out, f->bytes->data() + f->position, n);
  f->position += n;
  return n / size;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->position)
                                          : static_cast<ogg_int64_t>(f->bytes->size());
  ogg_int64_t target = base + offset;
  // The end itself is a valid target, since vorbisfile seeks there to learn the length. A refused
  // seek leaves the position as it was.
  if (target < 0 || target > static_cast<ogg_int64_t>(f->bytes->size())) return -1;
  f->position = static_cast<size_t>(target);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->position); }

}  // namespace

std::vector<int16_t> DecodeOggPlain(const Bytes& file, int* channels) {
  MemoryFile mf{&file, 0};
  OggVorbis_File vf;
  // With no close callback, ov_clear leaves the caller's bytes alone.
  ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  if (ov_open_callbacks(&mf, &vf, nullptr, 0, cb) != 0) throw std::runtime_error("ov_open_callbacks");
  if (channels != nullptr) *channels = ov_info(&vf, -1)->channels;
  std::vector<int16_t> out;
  char buffer[4096];
  int bitstream = 0;
  long got;
  // Asks for little-endian signed 16-bit samples. The result is in bytes; 0 is the end and a
  // negative value an error, and both stop the loop.
  while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &bitstream)) > 0) {
    const auto* s = reinterpret_cast<const int16_t*>(buffer);
    out.insert(out.end(), s, s + got / 2);
  }
  ov_clear(&vf);
  return out;
}

void SoundGameDir::Write(std::string_view gamePath, const Bytes& bytes) const {
  std::string relative;
  for (char c : gamePath) relative += c == '\\' ? '/' : c;
  dir_.Write(relative, bytes);
}

}  // namespace emaki::test
