/*
 * Shrinks a full-screen surface to a small three-byte picture by averaging samples, and draws such
 * pictures back onto surfaces. One shared state holds the page's picture, the preview picture and
 * the surface number that page-start pictures are taken from. Scripts reach it through ScrSnap,
 * which sets that number, makes either picture or draws it. The snapshot refresh composes the
 * frame first, samples the drawing page and copies the result into the page snapshot, so a
 * snapshot must exist before it does anything.
 */
#include "services/thumbnails.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "display/surface/surface_table.h"
#include "scene/compose_frame.h"
#include "scene/cursor_layer.h"
#include "scene/draw_list.h"
#include "scene/frame_words.h"
#include "scene/object_commands.h"
#include "scene/scene_hooks.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/page_snapshot.h"

namespace emaki {

namespace {

// The sampling grid always spans the 800 x 600 screen.
constexpr int kSampleWidth = 800;
constexpr int kSampleHeight = 600;
constexpr int kRegisterThumbnailOn = 160;
constexpr int kRegisterKeepGroups = 1502;
// A mask, not a count: bits 0 and 1, so membership in either group is enough.
constexpr uint32_t kThumbnailGroups = 3;
constexpr int32_t kThumbnailScreen = 309;
constexpr int32_t kBackPage = kDrawPageSlot;
constexpr int kDisplayObjects = kMainContextObject;  // 1500 is the main script context

struct ThumbnailState {
  Thumbnail work{};
  Thumbnail preview{};
  // -1 fails the slot range check in MakeThumbnail, so until a source is set a page start leaves
  // the work picture as it was.
  int32_t source = -1;
};
ThumbnailState g_thumbs;

// Sample positions along one axis: steps of extent / count with the
// remainder spread by a counter that starts half way.
std::vector<int32_t> SamplePositions(int extent, int count) {
  std::vector<int32_t> positions(static_cast<size_t>(count));
  const int step = extent / count;
  const int rest = extent % count;
  int at = 0;
  int counter = count / 2;
  for (int k = 0; k < count; ++k) {
    positions[static_cast<size_t>(k)] = at;
    at += step;
    counter += rest;
    if (counter >= count) {
      counter -= count;
      ++at;
    }
  }
  return positions;
}

void ComposeWithoutPresent() {
  PageIndex() = 0;
  DrawFrameLayers();
}

bool InThumbnailGroups(const ObjectRecord& o) {
  return (static_cast<uint32_t>(o[kGroupMaskB]) & kThumbnailGroups) != 0;
}

// Objects that the refresh is about to make visible; has to be taken before the groups are shown,
// as afterwards they look like those that were visible all along.
std::bitset<kDisplayObjects> HiddenInThumbnailGroups() {
  std::bitset<kDisplayObjects> hidden;
  for (int n = 0; n < kDisplayObjects; ++n) {
    const ObjectRecord* o = GetObject(n);
    if (o && InThumbnailGroups(*o) && (*o)[kVisible] == 0) hidden.set(static_cast<size_t>(n));
  }
  return hidden;
}

void HideAgain(const std::bitset<kDisplayObjects>& objects) {
  for (int n = 0; n < kDisplayObjects; ++n) {
    ObjectRecord* o = objects.test(static_cast<size_t>(n)) ? GetObject(n) : nullptr;
    // The object is looked up afresh, and one that is gone or already hidden is left alone, so its
    // changed mark is not set for nothing.
    if (!o || (*o)[kVisible] == 0) continue;
    (*o)[kVisible] = 0;
    (*o)[kChanged] = 1;
  }
}

void CopyWorkIntoSnapshot() {
  std::memcpy(PageSnapshot().data() + kSnapshotPageThumbnail, g_thumbs.work.data(), kThumbnailBytes);
}

void ScrSnap(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  // The operands are read before the gate is tested, so the cursor moves past them even when the
  // command does nothing.
  if (ReplayGateClosed()) return;
  switch (op) {
    case 0: g_thumbs.source = value; break;
    case 16:
      MakeThumbnail(g_thumbs.work.data(), value, kThumbnailWidth, kThumbnailHeight, 2, 2);
      // Runs whatever MakeThumbnail returned: with an unusable surface the snapshot gets the
      // previous work picture.
      CopyWorkIntoSnapshot();
      break;
    case 17: MakeThumbnail(g_thumbs.preview.data(), value, kThumbnailWidth, kThumbnailHeight, 2, 2); break;
    case 32: DrawThumbnail(value, x, y, g_thumbs.work.data(), kThumbnailWidth, kThumbnailHeight); break;
    case 33: DrawThumbnail(value, x, y, g_thumbs.preview.data(), kThumbnailWidth, kThumbnailHeight); break;
    default: break;
  }
}

}  // namespace

Thumbnail& ThumbnailWork() { return g_thumbs.work; }
Thumbnail& PreviewThumbnail() { return g_thumbs.preview; }
int32_t& ThumbnailSource() { return g_thumbs.source; }

int MakeThumbnail(uint8_t* out, int surface, int w, int h, int sx, int sy) {
  if (!out || w < 1 || w > 799 || h <= 0 || sx <= 0) return 0;
  if (surface < 0 || surface >= kSurfaceSlotCount) return 0;
  SurfaceRecord* record = SurfaceSlot(surface);
  // A smaller surface would be read past its end.
  if (!record || record->width < kSampleWidth || record->height < kSampleHeight || record->bytesPerPixel < 3) return 0;
  // Must come before the sampling: a zero `sy` would make both the position count and the divisor
  // of the mean zero.
  if (sy <= 0) return 1;
  const uint8_t* pixels = LockSurfaceSlot(surface, 1);
  if (!pixels) return 0;
  const std::vector<int32_t> xs = SamplePositions(kSampleWidth, w * sx);
  const std::vector<int32_t> ys = SamplePositions(kSampleHeight, h * sy);
  // Running totals for one output row, three per pixel, cleared before the next row.
  std::vector<uint32_t> sums(static_cast<size_t>(w) * 3);
  const uint32_t samples = static_cast<uint32_t>(sx * sy);
  const size_t bpp = static_cast<size_t>(record->bytesPerPixel);
  for (int row = 0; row < h; ++row) {
    std::fill(sums.begin(), sums.end(), 0u);
    for (int r = 0; r < sy; ++r) {
      const uint8_t* line = pixels + static_cast<ptrdiff_t>(ys[static_cast<size_t>(row * sy + r)]) * record->pitch;
      for (int j = 0; j < w; ++j) {
        uint32_t* sum = &sums[static_cast<size_t>(j) * 3];
        for (int k = 0; k < sx; ++k) {
          const uint8_t* p = line + static_cast<size_t>(xs[static_cast<size_t>(j * sx + k)]) * bpp;
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
    }
    uint8_t* dest = out + static_cast<size_t>(row) * static_cast<size_t>(w) * 3;
    // The mean is truncated: samples 10, 11, 11, 11 add up to 43 and give 10.
    for (size_t i = 0; i < sums.size(); ++i) dest[i] = static_cast<uint8_t>(sums[i] / samples);
  }
  return 1;
}

int DrawThumbnail(int surface, int x, int y, const uint8_t* buffer, int width, int height) {
  if (!buffer) return 0;
  if (surface < 0 || surface >= kSurfaceSlotCount) return 0;
  SurfaceRecord* record = SurfaceSlot(surface);
  if (!record || record->bytesPerPixel < 3) return 0;
  uint8_t* pixels = LockSurfaceSlot(surface, 1);
  if (!pixels) return 0;
  NoteSurfaceWrite(*record);
  const size_t bpp = static_cast<size_t>(record->bytesPerPixel);
  // The sum is made in 64 bits so that a huge `y` from a script cannot overflow; rows above the
  // surface are skipped, and the first one below it ends the loop.
  for (int i = 0; i < height && static_cast<int64_t>(y) + i < record->height; ++i) {
    if (static_cast<int64_t>(y) + i < 0) continue;
    uint8_t* line = pixels + static_cast<ptrdiff_t>(y + i) * record->pitch;
    const uint8_t* from = buffer + static_cast<size_t>(i) * static_cast<size_t>(width) * 3;
    for (int j = 0; j < width && static_cast<int64_t>(x) + j < record->width; ++j) {
      // At `x` -5 the first five picture columns are skipped and column 5 lands on surface column
      // 0.
      if (static_cast<int64_t>(x) + j < 0) continue;
      std::memcpy(line + static_cast<size_t>(x + j) * bpp, from + static_cast<size_t>(j) * 3, 3);
    }
  }
  return 1;
}

int RefreshSnapshotThumbnail() {
  if (!SnapshotExists()) return 0;
  // With register 160 at zero the snapshot keeps the picture it has, and the call still counts as
  // done.
  if (GetRegister(kRegisterThumbnailOn) == 0) return 1;
  const bool showGroups = GetRegister(kRegisterKeepGroups) == 0;
  // Only what is shown for the picture is hidden after it: hiding the whole
  // group would take every object of the game off the screen.
  std::bitset<kDisplayObjects> shown;
  if (showGroups) {
    // Order matters: note the hidden objects, show the groups, compose, sample, and only then hide
    // the noted ones again.
    shown = HiddenInThumbnailGroups();
    SetGroupVisibility(1, kThumbnailGroups, 1, 0);
    g_thumbs.source = kThumbnailScreen;
    OverlayOffFlag() = 0;
  }
  ComposeWithoutPresent();
  // The picture is the frame just composed, on the drawing page.
  MakeThumbnail(g_thumbs.work.data(), kDrawPageSlot, kThumbnailWidth, kThumbnailHeight, 2, 2);
  CopyWorkIntoSnapshot();
  if (showGroups) {
    HideAgain(shown);
    // The source is left on the drawing page, not put back to what it was before the call.
    g_thumbs.source = kBackPage;
  }
  return 1;
}

void MakePageThumbnail() {
  // Only the work picture changes here; unlike the refresh, nothing is copied into the snapshot.
  MakeThumbnail(g_thumbs.work.data(), g_thumbs.source, kThumbnailWidth, kThumbnailHeight, 2, 2);
}

void BindThumbnailCommands() { BindRunHandler("ScrSnap", ScrSnap); }

void ResetThumbnails() { g_thumbs = ThumbnailState{}; }

}  // namespace emaki
