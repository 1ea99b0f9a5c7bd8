/*
 * Builds the movie tests' reference data by running ffmpeg in a scratch directory and reading back
 * its output. The movie and the raw picture come from the same pattern source, so decoded pixels
 * can be held against exact ones. Each is made at its first use and then kept for the whole
 * process, even when the result is empty. The remaining helpers choose points that survive lossy
 * coding, measure colour error and advance the mixer.
 */
#include "movie_fixtures.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sound_device.h"

namespace emaki::test {
namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs ffmpeg into a scratch directory and returns the output file's bytes.
std::vector<uint8_t> RunFfmpeg(const std::string& arguments) {
  // mkdtemp writes the final name over the six X's, so the string must be writable.
  std::string dir = (std::filesystem::temp_directory_path() / "emaki-movie-fixture-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  const std::string out = dir + "/out";
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " " + out;
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0) bytes = ReadAll(out);
  // With an error code given, a failed clean-up is ignored and does not throw.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return bytes;
}

const std::string kPattern = "testsrc=size=160x120:rate=25";

}  // namespace

const std::vector<uint8_t>& PatternMovie() {
  static const std::vector<uint8_t> movie = RunFfmpeg(
      "-f lavfi -i " + kPattern + ":duration=0.4 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.4 " +
      "-c:v mpeg1video -q:v 2 -c:a mp2 -b:a 128k -f mpeg");
  return movie;
}

const std::vector<uint32_t>& PatternPicture() {
  static const std::vector<uint32_t> picture = [] {
    std::vector<uint8_t> raw = RunFfmpeg("-f lavfi -i " + kPattern + " -frames:v 1 -pix_fmt bgra -f rawvideo");
    std::vector<uint32_t> pixels(raw.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Bytes B,G,R,A become 0xAARRGGBB. Alpha is widened first because 0xFF << 24 does not fit a
      // signed int.
      pixels[i] = raw[i * 4] | raw[i * 4 + 1] << 8 | raw[i * 4 + 2] << 16 | uint32_t{raw[i * 4 + 3]} << 24;
    }
    return pixels;
  }();
  return picture;
}

void PullMixer(int ms) {
  // Two samples make a frame: at a rate of 44100, 20 ms is 882 frames or 1764 values.
  std::vector<int16_t> frames(static_cast<size_t>(platform::kDeviceRate) * ms / 1000 * 2);
  platform::MixSoundFrames(frames);
}

std::vector<std::pair<int, int>> FlatPatternPoints() {
  const std::vector<uint32_t>& p = PatternPicture();
  std::vector<std::pair<int, int>> points;
  if (p.size() != static_cast<size_t>(kMovieWidth) * kMovieHeight) return points;
  // The margin of 8 exceeds the reach of 4 below, so no neighbour falls outside the picture.
  for (int y = 8; y < kMovieHeight - 8; y += 12) {
    for (int x = 8; x < kMovieWidth - 8; x += 12) {
      bool flat = true;
      for (int dy = -4; dy <= 4 && flat; ++dy) {
        for (int dx = -4; dx <= 4 && flat; ++dx) {
          flat = (p[(y + dy) * kMovieWidth + x + dx] & 0xFFFFFF) == (p[y * kMovieWidth + x] & 0xFFFFFF);
        }
      }
      if (flat) points.emplace_back(x, y);
    }
  }
  return points;
}

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return worst;
}

}  // namespace emaki::test
