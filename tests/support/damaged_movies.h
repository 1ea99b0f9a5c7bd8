// Movies for the decoder's damage checks: a short good MPEG-1 system
// stream made by the ffmpeg command line, and two damaged ones.
#pragma once

#include <cstdint>
#include <vector>

namespace emaki::test {

// A testsrc pattern of the given size with a 440 Hz tone, `seconds` long;
// empty when ffmpeg failed.
std::vector<uint8_t> SmallMovie(int width, int height, double seconds = 0.4);
// 27 bytes: a pack header and one video packet holding only a sequence
// header, so the stream has a picture size but no picture and no pixel
// format.
std::vector<uint8_t> SizeWithoutPictureMovie();
// A 160 x 120 movie followed by a 32 x 24 one: the picture size changes
// after the start. Empty when ffmpeg failed.
std::vector<uint8_t> SizeChangingMovie();

}  // namespace emaki::test
