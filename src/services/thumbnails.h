// Save thumbnails: 120 x 90 pictures of three bytes a pixel (blue, green,
// red) averaged from samples of a full-screen surface. The page's own one
// is made at every page start and travels in the page snapshot; the
// preview one shows a slot the player looks at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace emaki {

inline constexpr int kThumbnailWidth = 120;
inline constexpr int kThumbnailHeight = 90;
inline constexpr size_t kThumbnailBytes = kThumbnailWidth * kThumbnailHeight * 3;  // 32400
using Thumbnail = std::array<uint8_t, kThumbnailBytes>;

// The current page's thumbnail and the one of the slot looked at.
Thumbnail& ThumbnailWork();
Thumbnail& PreviewThumbnail();
// The surface page-start thumbnails are made from; -1 at start (none).
int32_t& ThumbnailSource();

// Samples the surface as 800 x 600 pixels: w * sx samples a row, h * sy
// rows, each output pixel the mean of sx * sy samples. 0 (nothing written)
// for a missing buffer, w outside 1..799, h or sx not above 0, a missing
// surface or one smaller than 800 x 600; 1 otherwise, also for sy 0 or
// less, which writes nothing.
int MakeThumbnail(uint8_t* out, int surface, int w, int h, int sx, int sy);
// Copies a three-byte picture into the surface at (x, y), clipped to it;
// the fourth byte of each pixel stays. 0 for a missing buffer or surface.
int DrawThumbnail(int surface, int x, int y, const uint8_t* buffer, int width, int height);
// The screen composed again (without presenting) into the current page
// snapshot's thumbnail; 0 before any snapshot was recorded, 1 otherwise.
int RefreshSnapshotThumbnail();

// The thumbnail made at a page start, from ThumbnailSource.
void MakePageThumbnail();

// ScrSnap.
void BindThumbnailCommands();

// Both pictures zero, the source -1 (tests).
void ResetThumbnails();

}  // namespace emaki
