/*
 * Makes the movies in memory: SmallMovie runs ffmpeg into a private temporary folder and reads the
 * result back, SizeChangingMovie joins two such movies end to end, and SizeWithoutPictureMovie
 * needs no tool, since its bytes are fixed.
 */
#include "support/damaged_movies.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace emaki::test {

std::vector<uint8_t> SmallMovie(int width, int height, double seconds) {
  // mkdtemp overwrites the six X's in place, so `dir` holds the real folder name afterwards.
  std::string dir = (std::filesystem::temp_directory_path() / "emaki-damaged-movie-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  const std::string out = dir + "/out.mpg";
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  char duration[32];
  std::snprintf(duration, sizeof duration, "%g", seconds);
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=" + size +
                              ":rate=25:duration=" + duration +
                              " -f lavfi -i sine=frequency=440:sample_rate=44100:duration=" + duration +
                              " -c:v mpeg1video -q:v 4 -c:a mp2 -b:a 64k -f mpeg " + out;
  std::vector<uint8_t> bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(out, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::error_code ec;
  // The bytes are already in memory by now; taking `ec` keeps a failed clean-up from throwing.
  std::filesystem::remove_all(dir, ec);
  return bytes;
}

std::vector<uint8_t> SizeWithoutPictureMovie() {
  // The packet length 9 covers the 0x0F byte and the 8-byte sequence header. Its size fields are
  // 12 bits each: 0x0A0 is 160 and 0x078 is 120.
  return {
      0x00, 0x00, 0x01, 0xBA, 0x21, 0x00, 0x01, 0x00, 0x01, 0x80, 0x00, 0x01,  // MPEG-1 pack header
      0x00, 0x00, 0x01, 0xE0, 0x00, 0x09, 0x0F,                                // video packet, no time stamps
      0x00, 0x00, 0x01, 0xB3, 0x0A, 0x00, 0x78, 0x13,                          // sequence header: 160 x 120
  };
}

std::vector<uint8_t> SizeChangingMovie() {
  std::vector<uint8_t> first = SmallMovie(160, 120);
  const std::vector<uint8_t> second = SmallMovie(32, 24);
  if (first.empty() || second.empty()) return {};
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

}  // namespace emaki::test
