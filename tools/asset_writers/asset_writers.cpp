/*
 * Builds small asset files in memory as byte vectors and puts them on disk. Pictures come from a
 * callback asked for each pixel, row by row from the top, and the finished rows go to the PNG or
 * BMP encoder. Sounds are computed frame by frame from sines and leave as WAV bytes or, through
 * libvorbis, as Ogg pages. The builders keep no state between calls and touch no file: the caller
 * passes their result to Save, which makes no folder, so MakeFolder has to come first where one
 * may be missing.
 */
#include "asset_writers.h"

#include <png.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string_view>

#include "support/fbx_encoder.h"
#include "support/picture_fixtures.h"

namespace asset_writers {

bool MakeFolder(const std::filesystem::path& dir, const char* tool) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Success is judged by the error code, since create_directories also returns false for a folder
  // that already exists.
  if (ec) std::fprintf(stderr, "%s: cannot make %s\n", tool, dir.c_str());
  return !ec;
}

bool Save(const std::filesystem::path& path, const Bytes& bytes, const char* tool) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a full disk may show only here; the stream is tested
  // afterwards for that reason.
  out.close();
  if (!out) std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
  return static_cast<bool>(out);
}

Bytes Png(uint32_t width, uint32_t height, bool alpha, const PixelFunction& pixel) {
  emaki::test::PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colourType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
  for (uint32_t y = 0; y < height; ++y) {
    Bytes row;
    for (uint32_t x = 0; x < width; ++x) {
      const Rgba c = pixel(static_cast<int>(x), static_cast<int>(y));
      row.insert(row.end(), {c.r, c.g, c.b});
      if (alpha) row.push_back(c.a);
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::test::WritePng(layout);
}

Bytes PackedBmp(int width, int height, bool alpha, const PixelFunction& pixel) {
  emaki::test::BmpLayout layout;
  layout.width = width;
  layout.height = -height;  // top-down rows
  layout.bitsPerPixel = alpha ? 32 : 24;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) {
      const Rgba c = pixel(x, y);
      row.insert(row.end(), {c.b, c.g, c.r});
      if (alpha) row.push_back(c.a);
    }
    layout.rows.push_back(std::move(row));
  }
  return emaki::EncodeFbx(emaki::test::WriteBmp(layout), "BMP");
}

// `bytes` is at most 4, as a shift by 32 or more is undefined; 0x1234 in 2 bytes gives 34 12.
void PutLe(Bytes& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Byte by byte: GCC 12 at -O2 warns falsely of an overflow for an
// initializer list inserted into a growing vector.
void PutTag(Bytes& out, std::string_view tag) {
  for (const char c : tag) out.push_back(static_cast<uint8_t>(c));
}

Bytes Wav(const Bytes& samples) {
  Bytes wav;
  PutTag(wav, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36.
  PutLe(wav, static_cast<uint32_t>(36 + samples.size()), 4);
  PutTag(wav, "WAVEfmt ");
  PutLe(wav, 16, 4);         // fmt body size
  PutLe(wav, 1, 2);          // PCM
  PutLe(wav, 1, 2);          // channels
  PutLe(wav, kRate, 4);      // frames per second
  PutLe(wav, kRate * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);          // bytes per frame
  PutLe(wav, 16, 2);         // bits per sample
  PutTag(wav, "data");
  PutLe(wav, static_cast<uint32_t>(samples.size()), 4);
  wav.insert(wav.end(), samples.begin(), samples.end());
  return wav;
}

Bytes Blip(double hz) {
  const int frames = kRate * 12 / 100;
  const int fade = kRate * 5 / 1000;
  Bytes samples;
  for (int i = 0; i < frames; ++i) {
    // The smallest of the three wins: with a fade of 220 frames, frame 110 gets 0.5, and the first
    // and last frames get 0, so neither end clicks.
    const double ramp = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(frames - 1 - i) / fade});
    const double value = 8000.0 * ramp * std::sin(2.0 * std::numbers::pi * hz * i / kRate);
    PutLe(samples, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
  return Wav(samples);
}

namespace {

void AppendPage(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Bytes Chord(const ChordSettings& settings) {
  constexpr int kFade = kRate / 10;
  const int loopFrames = settings.frames - settings.loopStart;
  // An empty result is the only sign of failure, and Save would write it as an empty file.
  if (settings.frames <= 0 || loopFrames <= 0 || settings.loopStart < 0) return {};
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, kRate, 0.2f) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, settings.serial);

  Bytes out;
  ogg_packet id, comments, books;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &books);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &books);
  ogg_page page;
  // The audio starts on a page of its own.
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);

  int done = 0;
  bool ended = false;
  while (!ended) {
    // Falls to 0 once all frames are handed over; the zero-length write below then tells the
    // encoder that the stream ends.
    const int count = std::min(1024, settings.frames - done);
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, count);
      for (int i = 0; i < count; ++i) {
        const int n = done + i;
        const double ramp = std::min(1.0, static_cast<double>(n) / kFade);
        double value = 0;
        // Frame loopStart + loopFrames has the same phase as loopStart, so the jump back is
        // smooth. The fade ends at frame 4410; an earlier loopStart would take part of it into the
        // loop.
        for (int cycles : settings.cyclesPerLoop)
          value += std::sin(2.0 * std::numbers::pi * cycles * (n % loopFrames) / loopFrames);
        buffer[0][i] = buffer[1][i] = static_cast<float>(settings.level * ramp * value);
      }
      vorbis_analysis_wrote(&dsp, count);
      done += count;
    } else {
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          // The outer loop ends only on the page marked as last, because the encoder holds back
          // blocks after the final samples go in.
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

namespace {

bool InCursorShape(int x, int y) {
  if (x < 0 || y < 0 || x >= 64 || y >= 32) return false;
  // The arrow's tip is at (2, 2); its left side runs down to y = 22, and it is widest, 14 pixels,
  // at y = 15 and 16.
  if (x < 32) return x >= 2 && y >= 2 && x - 2 <= y - 2 && (y - 2) + (x - 2) / 2 <= 20;
  const int u = x - 32;
  // Symmetric about u = 15.5: 30 pixels wide at y = 8, one less on each side per row, 2 wide at y
  // = 22.
  return y >= 8 && y <= 22 && std::abs(2 * u - 31) <= (22 - y) * 2 + 1;
}

}  // namespace

Bytes CursorSheet(bool alpha) {
  return PackedBmp(64, 32, alpha, [](int x, int y) -> Rgba {
    // Neighbours outside the sheet count as outside the shape, so the edge test needs no bounds
    // check.
    if (!InCursorShape(x, y)) return {0, 255, 0};
    const bool edge =
        !InCursorShape(x - 1, y) || !InCursorShape(x + 1, y) || !InCursorShape(x, y - 1) || !InCursorShape(x, y + 1);
    return edge ? Rgba{0, 0, 0} : Rgba{255, 255, 255};
  });
}

}  // namespace asset_writers
