// Showing a movie slot's pictures: the last presented page under the
// placement, each source's picture scaled into its part of it and blended
// by its alpha (in source order), then that rectangle presented.
#pragma once

#include <cstdint>

#include "movie/movie_slots.h"

namespace emaki {

// `pixels` are `width` x `height` B,G,R,A; `dest` is cut to the target.
// Alpha 255 copies; otherwise (src * a + dst * (255 - a) + 127) / 255 per
// channel, the alpha byte kept opaque.
void BlendMoviePicture(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* target, int32_t targetPitch,
                       int32_t targetWidth, int32_t targetHeight, const MovieWindow& dest, int alpha255);

// 1 when something reached the screen; 0 without a display.
int DrawMovieSlot(const MovieSlot& slot, const MovieWindow& window);

}  // namespace emaki
