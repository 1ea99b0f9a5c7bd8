/*
 * Puts the pictures of one movie slot on the screen. DrawMovieSlot restores the game page on the
 * primary surface, then hands each source that has a picture to BlendMoviePicture, which scales
 * and mixes it into those same pixels. The window rectangle is presented once at the end, so the
 * half-built steps in between are not presented from here. Later sources mix with what earlier
 * ones left, so their order matters.
 */
#include "movie/movie_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "display/surface/surface_table.h"
#include "platform/display_window.h"
#include "platform/movie_decoder.h"

namespace emaki {

void BlendMoviePicture(const uint32_t* pixels, int32_t width, int32_t height, uint32_t* target, int32_t targetPitch,
                       int32_t targetWidth, int32_t targetHeight, const MovieWindow& dest, int alpha255) {
  if (width <= 0 || height <= 0 || dest.width <= 0 || dest.height <= 0 || alpha255 <= 0) return;
  // Clipping works on destination coordinates, while source positions are still measured from
  // dest.x and dest.y, so a picture hanging over an edge is cut and not squeezed. The sums are
  // taken in 64 bits so a far-off placement cannot wrap.
  const int32_t left = std::max(dest.x, 0);
  const int32_t top = std::max(dest.y, 0);
  const int32_t right = std::min<int64_t>(int64_t{dest.x} + dest.width, targetWidth);
  const int32_t bottom = std::min<int64_t>(int64_t{dest.y} + dest.height, targetHeight);
  if (left >= right || top >= bottom) return;
  // Source column of each destination column, nearest sample, chosen once.
  std::vector<int32_t> columns(static_cast<size_t>(right - left));
  for (int32_t x = left; x < right; ++x) {
    // A 320 wide picture shown 640 wide gives offset 5 the source column 5 * 320 / 640 = 2.
    columns[x - left] = static_cast<int32_t>(int64_t{x - dest.x} * width / dest.width);
  }
  const uint32_t a = static_cast<uint32_t>(std::min(alpha255, 255));
  for (int32_t y = top; y < bottom; ++y) {
    const uint32_t* src = pixels + static_cast<size_t>(int64_t{y - dest.y} * height / dest.height) * width;
    auto* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(target) + static_cast<size_t>(y) * targetPitch);
    if (a == 255) {
      for (int32_t x = left; x < right; ++x) out[x] = src[columns[x - left]] | 0xFF000000u;
      continue;
    }
    for (int32_t x = left; x < right; ++x) {
      const uint32_t s = src[columns[x - left]];
      const uint32_t d = out[x];
      uint32_t mixed = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        // Adding 127 before the division rounds to nearest. With s 200, d 100 and a 128 the sum is
        // 25600 + 12700 + 127 = 38427, which gives 150.
        const uint32_t c = (((s >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 127) / 255;
        mixed |= c << shift;
      }
      out[x] = mixed;
    }
  }
}

int DrawMovieSlot(const MovieSlot& slot, const MovieWindow& window) {
  SurfaceRecord* primary = SurfaceSlot(kPrimarySurfaceSlot);
  const SurfaceRecord* page = SurfaceSlot(kDrawPageSlot);
  if (!primary || !page || !primary->pixels || !page->pixels) return 0;
  const int32_t left = std::max(window.x, 0);
  const int32_t top = std::max(window.y, 0);
  // A window with a negative size, or one wholly off the surfaces, ends up with no area and is
  // given up before any pixel changes.
  const int32_t right = std::min({int64_t{window.x} + window.width, int64_t{primary->width}, int64_t{page->width}});
  const int32_t bottom = std::min({int64_t{window.y} + window.height, int64_t{primary->height}, int64_t{page->height}});
  if (left >= right || top >= bottom) return 0;
  // The game's last page under the movie every time, so alphas below one
  // never pile up from picture to picture.
  for (int32_t y = top; y < bottom; ++y) {
    std::memcpy(primary->pixels + static_cast<size_t>(y) * primary->pitch + left * 4,
                page->pixels + static_cast<size_t>(y) * page->pitch + left * 4, static_cast<size_t>(right - left) * 4);
  }
  auto* target = reinterpret_cast<uint32_t*>(primary->pixels);
  for (int i = 0; i < slot.sourceCount; ++i) {
    const MovieSource& source = slot.sources[i];
    if (!source.decoder || !source.decoder->Picture()) continue;
    const MovieSourceRect& r = source.rect;
    // Source rectangles are fractions of the window. In a window 640 wide, left 0.25 and right
    // 0.75 give an offset of 160 and a width of 320.
    const MovieWindow part{window.x + static_cast<int32_t>(std::lround(r.left * window.width)),
                           window.y + static_cast<int32_t>(std::lround(r.top * window.height)),
                           static_cast<int32_t>(std::lround((r.right - r.left) * window.width)),
                           static_cast<int32_t>(std::lround((r.bottom - r.top) * window.height))};
    const int alpha = static_cast<int>(std::lround(std::clamp(source.alpha, 0.0f, 1.0f) * 255.0f));
    // The limits are the smaller of both surfaces, as for the page copy above, so no blending
    // lands where the page could not be restored first.
    BlendMoviePicture(source.decoder->Picture(), source.decoder->Width(), source.decoder->Height(), target,
                      primary->pitch, std::min(primary->width, page->width), std::min(primary->height, page->height),
                      part, alpha);
  }
  NoteSurfaceWrite(*primary);
  const platform::ScreenRect area{left, top, right, bottom};
  return platform::PresentScreen(primary->pixels, primary->pitch, &area, false) ? 1 : 0;
}

}  // namespace emaki
