/*
 * Sets up the display, carries its surfaces across a mode switch and presents the drawing pages.
 * CreateDisplay releases what exists, lists the modes, enters one, then makes the primary and the
 * pages, each step using state the one before left. A mode switch runs SaveSurfaces,
 * RebuildDisplay and RestoreSurfaces in that order, guarded by surfacesSaved. PresentFrame turns a
 * page, the shake offset and an optional list of rectangles into one image placement plus black
 * bands, and notes a failure in the lost word.
 */
#include "display/display.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "display/display_hooks.h"
#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "platform/display_window.h"

namespace emaki {
namespace {

// The records a mode switch keeps with their pixel backups: 1001 and 1004
// to 1007 (1004 and 1005 only name the pages, so they are empty here).
constexpr std::array<int, 5> kKeptSlots{1001, 1004, 1005, 1006, 1007};
constexpr int kGdiSurfaceSlot = 1003;
// Depths tried after the asked one.
constexpr std::array<int, 4> kFallbackDepths{32, 24, 16, 15};

// Owns one surface's backup while its slot may be freed and made again. The pointer is raw, so a
// plain copy would give it two owners.
struct KeptRecord {
  bool held = false;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* backup = nullptr;  // packed rows, width * 4 bytes each
};

// The words, modes and backups that outlive a call; the hooks stay outside and survive
// ResetDisplayState. kept[i] belongs to kKeptSlots[i], so both arrays are walked with one index.
struct DisplayState {
  uint32_t flags = 0;
  DisplayModeRecord mode{};
  std::vector<DisplayModeRecord> modes;
  ScreenShake offset{};
  int noDraw = 0;
  int lost = 0;
  int waitVerticalBlank = 1;
  int recreating = 0;
  int surfacesSaved = 0;
  std::array<KeptRecord, kKeptSlots.size()> kept{};
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

DisplayHooks g_hooks;

void ListDisplayModes() {
  State().modes.clear();
  for (const platform::ScreenMode& m : platform::ListScreenModes()) {
    if (State().modes.size() >= 4096) break;
    State().modes.push_back({m.width, m.height, m.refreshRate, m.bitsPerPixel});
  }
}

void ReleaseDisplayObjects() {
  // The cache entries name surfaces that are freed below, so they are forgotten first, even when
  // recreating keeps the pictures.
  ClearPictureCache();
  // While recreating, pictures stay: they live in plain memory with their
  // backups, and RestoreSurfaces brings them back.
  if (!State().recreating) {
    for (int slot = 0; slot < kPrimarySurfaceSlot; ++slot) FreeSurfaceSlot(slot);
  }
  FreeSurfaceSlot(kGdiSurfaceSlot);
  FreeSurfaceSlot(kSecondPageSlot);
  FreeSurfaceSlot(kDrawPageSlot);
  FreeSurfaceSlot(kPrimarySurfaceSlot);
  platform::CloseScreen();
}

void FreeKept(KeptRecord& kept) {
  delete[] kept.backup;
  kept = KeptRecord{};
}

// Needs a count of at least 1, since rects[0] is read before the loop.
Rect UnionOf(const Rect* rects, int count) {
  Rect area = rects[0];
  for (int i = 1; i < count; ++i) {
    area.left = std::min(area.left, rects[i].left);
    area.top = std::min(area.top, rects[i].top);
    area.right = std::max(area.right, rects[i].right);
    area.bottom = std::max(area.bottom, rects[i].bottom);
  }
  return area;
}

bool Empty(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The uncovered strips the shake leaves, in the order they are filled: the
// columns, the rows, the corner where they meet.
int ShakeBands(int32_t w, int32_t h, ScreenShake o, std::array<Rect, 3>& bands) {
  // coveredRows carries top and bottom, coveredColumns left and right; their zeros are not read.
  // An 800 x 600 page with a shake of (10, -5) gives the column band (0, 0, 10, 595), the row band
  // (10, 595, 800, 600) and the corner (0, 595, 10, 600), which meet without overlapping.
  const Rect coveredRows{0, o.y > 0 ? o.y : 0, 0, o.y < 0 ? h + o.y : h};
  const Rect coveredColumns{o.x > 0 ? o.x : 0, 0, o.x < 0 ? w + o.x : w, 0};
  const int32_t bandLeft = o.x > 0 ? 0 : w + o.x;
  const int32_t bandRight = o.x > 0 ? o.x : w;
  const int32_t bandTop = o.y > 0 ? 0 : h + o.y;
  const int32_t bandBottom = o.y > 0 ? o.y : h;
  int n = 0;
  if (o.x != 0) bands[n++] = {bandLeft, coveredRows.top, bandRight, coveredRows.bottom};
  if (o.y != 0) bands[n++] = {coveredColumns.left, bandTop, coveredColumns.right, bandBottom};
  if (o.x != 0 && o.y != 0) bands[n++] = {bandLeft, bandTop, bandRight, bandBottom};
  return n;
}

platform::ScreenRect ToScreen(const Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The page goes straight to the screen: the primary is the platform's.
int Upload(const platform::ScreenImage& image, const std::array<platform::ScreenRect, 3>& bands, int bandCount,
           const Rect* area) {
  platform::ScreenRect screen{0, 0, platform::kScreenWidth, platform::kScreenHeight};
  if (area) screen = ToScreen(*area);
  if (!platform::PresentScreenImage(image, bands.data(), bandCount, &screen, State().waitVerticalBlank != 0)) {
    State().lost = 1;
    return 0;
  }
  return 1;
}

}  // namespace

template <>
DisplayHooks& HookStorage<DisplayHooks>() {
  return g_hooks;
}
const DisplayHooks& DisplayHooksTable() { return g_hooks; }

ScreenShake& ScreenOffset() { return State().offset; }
int& NoDrawFlag() { return State().noDraw; }
int& DisplayLost() { return State().lost; }
int& WaitVerticalBlank() { return State().waitVerticalBlank; }
int& DisplayRecreating() { return State().recreating; }
int SurfacesSaved() { return State().surfacesSaved; }
uint32_t DisplayFlags() { return State().flags; }
DisplayModeRecord CurrentDisplayMode() { return State().mode; }
const std::vector<DisplayModeRecord>& DisplayModeList() { return State().modes; }

// CreateDirectDraw must come before EnterDisplayMode: it stores the flags and the mode list that
// the search reads. A failed step returns at once and the next call begins with a release.
int CreateDisplay(int width, int height, int depth, uint32_t flags) {
  ReleaseDisplay();
  if (!CreateDirectDraw(flags)) return 0;
  if (!EnterDisplayMode(width, height, depth)) return 0;
  return CreatePrimarySurface(width, height);
}

int ReleaseDisplay() {
  ReleaseDisplayObjects();
  return 1;
}

int CreateDirectDraw(uint32_t flags) {
  ReleaseDisplayObjects();
  State().flags = flags;
  State().mode = {};
  if (!platform::GameWindowExists()) return 0;
  ListDisplayModes();
  // Handing the cache its own settings back makes it measure memory again and derive a fresh
  // budget from the same percentages and limits.
  const std::array<uint32_t, 5> cache = PictureCacheSettings();
  SetPictureCacheBudget(cache[0], cache[1], cache[2], cache[3], cache[4]);
  return 1;
}

int FindDisplayMode(int width, int height, int depth) {
  const std::vector<DisplayModeRecord>& modes = State().modes;
  for (size_t i = 0; i < modes.size(); ++i) {
    if (modes[i].width == width && modes[i].height == height && modes[i].bitsPerPixel == depth) {
      return static_cast<int>(i);
    }
  }
  return -2;
}

int EnterDisplayMode(int width, int height, int depth) {
  const bool fullScreen = State().flags & kDisplayFullScreen;
  // The asked depth goes first. With 16 asked and the size listed in 32 bits alone, 16 is passed
  // over and 32 is chosen.
  std::array<int, 5> depths{depth, kFallbackDepths[0], kFallbackDepths[1], kFallbackDepths[2], kFallbackDepths[3]};
  int chosen = -1;
  for (int d : depths) {
    if (FindDisplayMode(width, height, d) < 0) continue;
    // Full screen is the window scaled to the desktop; the mode's depth is
    // only kept, the pages stay 32-bit either way.
    if (!platform::SetGameWindowFullScreen(fullScreen)) continue;
    chosen = d;
    break;
  }
  if (chosen < 0) {
    if (fullScreen) platform::SetGameWindowFullScreen(false);
    return 0;
  }
  State().mode = {width, height, State().modes[static_cast<size_t>(FindDisplayMode(width, height, chosen))].refreshRate,
                  chosen};
  return 1;
}

// The primary is made first, then the screen, then the pages. If the screen or the pages fail, the
// primary is freed and the screen closed before returning 0.
int CreatePrimarySurface(int width, int height) {
  // The screen texture is the 800 x 600 client area.
  if (width != platform::kScreenWidth || height != platform::kScreenHeight) return 0;
  // Created black: new surfaces come zeroed, and a fill would only touch
  // every page of the fresh block before anything is drawn.
  if (!CreateSurfaceSlot(kPrimarySurfaceSlot, width, height, kSurfaceHeap)) return 0;
  if (!platform::OpenScreen() || !CreatePages(width, height)) {
    FreeSurfaceSlot(kPrimarySurfaceSlot);
    platform::CloseScreen();
    return 0;
  }
  return 1;
}

int CreatePages(int width, int height) {
  FreeSurfaceSlot(kGdiSurfaceSlot);
  FreeSurfaceSlot(kSecondPageSlot);
  FreeSurfaceSlot(kDrawPageSlot);
  if (!CreateSurfaceSlot(kDrawPageSlot, width, height, kSurfaceDib)) return 0;
  if (!CreateSurfaceSlot(kSecondPageSlot, width, height, kSurfaceDib)) return 0;
  // A DIB section starts black, as every new surface does.
  return 1;
}

// A second save before the restore is refused, so backups already taken are not replaced by
// whatever the slots hold by then.
int SaveSurfaces() {
  DisplayState& s = State();
  if (s.surfacesSaved) return 0;
  PauseLoaderThread(1);
  for (int slot = 0; slot < kPrimarySurfaceSlot; ++slot) BackupSurface(slot);
  for (size_t i = 0; i < kKeptSlots.size(); ++i) {
    const int slot = kKeptSlots[i];
    SurfaceRecord* record = SurfaceSlot(slot);
    if (!record) continue;
    BackupSurface(slot);
    KeptRecord& kept = s.kept[i];
    FreeKept(kept);
    kept.held = true;
    kept.width = record->width;
    kept.height = record->height;
    // The backup moves from the surface record to the kept record, because the drawing page's slot
    // is freed during the rebuild and its picture has to outlive it. Clearing the record's pointer
    // leaves one owner.
    kept.backup = static_cast<uint8_t*>(record->systemHandle);
    record->systemHandle = nullptr;
  }
  s.surfacesSaved = 1;
  return 1;
}

int RebuildDisplay(int width, int height, int depth, uint32_t flags) {
  if (!State().surfacesSaved) return 0;
  // Set around CreateDisplay so its release step spares the picture slots; the camera hook also
  // runs while it is still set.
  State().recreating = 1;
  CreateDisplay(width, height, depth, flags);
  if (g_hooks.reapplyCamera) g_hooks.reapplyCamera();
  State().recreating = 0;
  return 1;
}

int RestoreSurfaces() {
  DisplayState& s = State();
  if (!s.surfacesSaved) return 0;
  for (int slot = 0; slot < kPrimarySurfaceSlot; ++slot) RestoreSurface(slot);
  for (size_t i = 0; i < kKeptSlots.size(); ++i) {
    KeptRecord& kept = s.kept[i];
    if (!kept.held || !kept.backup) {
      FreeKept(kept);
      continue;
    }
    SurfaceRecord* live = SurfaceSlot(kKeptSlots[i]);
    // The backup's rows are the kept size; a page of another size is not fed.
    if (live && live->width == kept.width && live->height == kept.height) {
      // What the new page holds is released before both pointers are overwritten, or the blocks
      // would leak. RestoreSurface then works from the backup handed over.
      delete[] static_cast<uint8_t*>(live->systemHandle);
      std::free(live->pixels);  // the surface table's calloc
      live->pixels = nullptr;
      live->systemHandle = kept.backup;
      // The live record owns the block now; without this, the FreeKept below would delete it a
      // second time.
      kept.backup = nullptr;
      RestoreSurface(kKeptSlots[i]);
    }
    FreeKept(kept);
  }
  PauseLoaderThread(0);
  s.surfacesSaved = 0;
  return 1;
}

int ResetDisplay(int width, int height, int depth, uint32_t flags) {
  SaveSurfaces();
  RebuildDisplay(width, height, depth, flags);
  RestoreSurfaces();
  return 1;
}

int PresentFrame(int page, const Rect* rects, int count) {
  if (State().noDraw) return 0;
  const SurfaceRecord* primary = SurfaceSlot(kPrimarySurfaceSlot);
  const SurfaceRecord* shown = SurfaceSlot(kDrawPageSlot + page);
  if (!IsSurfaceValid(kPrimarySurfaceSlot) || !IsSurfaceValid(kDrawPageSlot + page)) {
    State().lost = 1;
    return 0;
  }
  const int32_t w = shown->width;
  const int32_t h = shown->height;
  const ScreenShake o = State().offset;
  const bool listed = rects && count > 0;
  const Rect area = listed ? UnionOf(rects, count) : Rect{0, 0, w, h};
  const Rect primaryBounds{0, 0, primary->width, primary->height};

  platform::ScreenImage image{shown->pixels, shown->pitch, {}, 0, 0};
  // The part of the page still visible after the shift. With w 800 and o.x 10, columns 0 to 790
  // land at 10 to 800; with o.x -10, columns 10 to 800 land at 0 to 790. A shift as large as the
  // page leaves this empty, and no picture part is set.
  Rect source{o.x < 0 ? -o.x : 0, o.y < 0 ? -o.y : 0, o.x >= 0 ? w - o.x : w, o.y >= 0 ? h - o.y : h};
  if (!Empty(source)) {
    Rect dest{o.x < 0 ? 0 : o.x, o.y < 0 ? 0 : o.y, 0, 0};
    dest.right = dest.left + (source.right - source.left);
    dest.bottom = dest.top + (source.bottom - source.top);
    // The area limits both what is read from the page and where it lands. With o.x 10 and an area
    // 100 to 200 across, the source ends as 100 to 190 and the destination as 110 to 200. Nothing
    // left to show returns 1 without an upload.
    if (listed && (!ClipRectPair(dest, source, &area) || !ClipRectPair(source, dest, &area))) return 1;
    // The primary is the client area: nothing may land outside it.
    if (!ClipRectPair(source, dest, &primaryBounds)) return 1;
    image.source = ToScreen(source);
    image.destX = dest.left;
    image.destY = dest.top;
  }

  std::array<Rect, 3> bands{};
  std::array<platform::ScreenRect, 3> black{};
  int blackCount = 0;
  const int bandCount = ShakeBands(w, h, o, bands);
  for (int i = 0; i < bandCount; ++i) {
    Rect band = bands[i];
    if (listed) {
      Rect unused = band;
      if (!ClipRectPair(unused, band, &area)) break;
    }
    if (!Empty(band)) black[static_cast<size_t>(blackCount++)] = ToScreen(band);
  }
  return Upload(image, black, blackCount, listed ? &area : nullptr);
}

int ModeSwitchHook() { return 1; }

void ResetDisplayState() {
  DisplayState& s = State();
  // Backups go first: assigning a fresh state would drop the raw pointers without freeing them.
  for (KeptRecord& kept : s.kept) FreeKept(kept);
  ReleaseDisplay();
  s = DisplayState{};
}

}  // namespace emaki
