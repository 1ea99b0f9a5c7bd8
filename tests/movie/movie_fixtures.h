// Movie fixtures made by the ffmpeg command line: the testsrc pattern with a
// sine tone as an MPEG-1 system stream, and the pattern's first picture as
// raw B,G,R,A for comparing decoded pixels against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace emaki::test {

inline constexpr int kMovieWidth = 160;
inline constexpr int kMovieHeight = 120;
inline constexpr int kMovieMs = 400;  // 10 pictures at 25 a second

// Made once per test program; empty when ffmpeg failed.
const std::vector<uint8_t>& PatternMovie();
// kMovieWidth * kMovieHeight pixels of the pattern itself.
const std::vector<uint32_t>& PatternPicture();

// Mixes `ms` of the null device, which moves every movie's sound clock.
void PullMixer(int ms);

// Points inside flat areas of the pattern (9 x 9 of one colour), where a
// decoded picture must come close to it despite the lossy coding.
std::vector<std::pair<int, int>> FlatPatternPoints();
// Largest channel difference of two B,G,R,A pixels.
int ChannelDistance(uint32_t a, uint32_t b);

}  // namespace emaki::test
