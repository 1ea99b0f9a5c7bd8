#include "day_art.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "../asset_writers/asset_writers.h"

namespace sample_assets {
namespace {

namespace fs = std::filesystem;
using asset_writers::Bytes;

struct Rgb {
  int r, g, b;
};

// The four places of the town: where their icons stand (the middle of the
// icon's foot) and the colour of their square. day.qbs gives the same
// positions to the scheduler.
struct Place {
  int iconX, iconY;
  Rgb square;
};
constexpr Place kPlaces[4] = {
    {180, 230, {230, 200, 160}},  // 1 school
    {600, 210, {110, 170, 80}},   // 2 park
    {190, 430, {220, 180, 200}},  // 3 shopping street
    {610, 420, {250, 235, 180}},  // 4 seaside
};
constexpr int kSquareRadius = 44;
constexpr int kSquareEdge = 41;  // the ring beyond it is the square's kerb
constexpr int kSquareRise = 28;  // the square's centre above the icon's foot

int SquareY(const Place& p) { return p.iconY - kSquareRise; }
int Distance2(int x, int y, int cx, int cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); }

Rgb Map(int x, int y) {
  if (y < 64) return {40, 50, 80};  // the band the date is written on
  for (const Place& p : kPlaces) {
    const int d = Distance2(x, y, p.iconX, SquareY(p));
    if (d <= kSquareEdge * kSquareEdge) return p.square;
    if (d <= kSquareRadius * kSquareRadius) return {90, 80, 60};
  }
  for (const Place& p : kPlaces) {
    // The plate the place's name is written on.
    if (x >= p.iconX - 60 && x < p.iconX + 60 && y >= p.iconY + 22 && y < p.iconY + 54) return {30, 30, 50};
  }
  if (x + y >= 1060) return {60, 120, 200};   // the sea
  if (x + y >= 1000) return {230, 210, 150};  // the beach
  if ((y >= 300 && y < 316) || (x >= 250 && x < 266)) return {200, 190, 170};
  if (std::abs(x - (380 + y / 4)) < 16) return {70, 130, 210};  // the river
  return {120, 180, 90};
}

// Each point belongs to the nearest square: red 40 x the place's id, so
// every click on the map names a place.
Rgb Regions(int x, int y) {
  int best = 0;
  for (int k = 1; k < 4; ++k) {
    if (Distance2(x, y, kPlaces[k].iconX, SquareY(kPlaces[k])) <
        Distance2(x, y, kPlaces[best].iconX, SquareY(kPlaces[best])))
      best = k;
  }
  return {40 * (best + 1), 0, 0};
}

// The icon sheet: eight 56 x 56 cells in a row, for categories 1 to 4 the
// icon (cell 2k - 2) and the icon under the cursor (cell 2k - 1): a round
// badge on a pin whose point is the middle of the cell's foot.
constexpr int kCell = 56;
constexpr Rgb kCategoryColours[4] = {{230, 90, 130}, {240, 150, 40}, {60, 170, 140}, {150, 90, 210}};

bool InBadge(int u, int v) { return Distance2(u, v, 28, 26) <= 24 * 24; }
bool InPin(int u, int v) { return v >= 40 && v < kCell && std::abs(2 * u - 55) <= kCell - v; }

// The white sign of each category: a speech balloon (talk), a bag
// (shopping), a tree (a walk), a sparkle (something special).
bool InSign(int category, int u, int v) {
  switch (category) {
    case 1:
      return 4 * (u - 28) * (u - 28) + 9 * (v - 24) * (v - 24) <= 576 || (v >= 30 && v < 36 && u >= 20 && u < 56 - v);
    case 2: {
      const int d = Distance2(u, v, 28, 22);
      return (u >= 18 && u < 38 && v >= 22 && v < 36) || (v < 22 && d >= 36 && d <= 64);
    }
    case 3: return Distance2(u, v, 28, 22) <= 81 || (u >= 26 && u < 30 && v >= 30 && v < 36);
    default:
      return std::abs(u - 28) + std::abs(v - 26) <= 11 || (std::abs(u - 28) <= 2 && std::abs(v - 26) <= 14) ||
             (std::abs(v - 26) <= 2 && std::abs(u - 28) <= 14);
  }
}

Rgb Icon(int x, int y) {
  const int cell = x / kCell, u = x % kCell, v = y;
  const int category = cell / 2 + 1;
  const bool hovered = cell % 2 == 1;
  const Rgb c = kCategoryColours[category - 1];
  if (InBadge(u, v)) {
    if (InSign(category, u, v)) return {255, 255, 255};
    if (!hovered) return c;
    if (Distance2(u, v, 28, 26) > 20 * 20) return {255, 230, 80};
    return {(c.r + 255) / 2, (c.g + 255) / 2, (c.b + 255) / 2};
  }
  if (InPin(u, v)) return {c.r / 2, c.g / 2, c.b / 2};
  return {0, 0, 0};
}

// The icons' mask: white where the badge and the pin are.
Rgb IconMask(int x, int y) {
  const int u = x % kCell;
  return InBadge(u, y) || InPin(u, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
}

// A place's marker, 40 x 40, its middle where the screen puts it: an arrow
// of the square's colour edged in white, pointing down at the square; the
// ground is the key colour, which day.qbs keys out.
constexpr int kMarkerSize = 40;
// Within the arrow inset by `inset` pixels: a shaft 16 wide from the top to
// row 22, a head from row 14 narrowing to its point at the foot.
bool InArrow(int x, int y, int inset) {
  const int across = std::abs(2 * x - (kMarkerSize - 1));
  const bool shaft = y >= inset && y < 22 && across <= 16 - 2 * inset;
  const bool head = y >= 14 + inset && y < kMarkerSize - inset && across * 26 <= (kMarkerSize - y) * 38 - 52 * inset;
  return shaft || head;
}
std::function<Rgb(int, int)> Marker(const Place& p) {
  return [p](int x, int y) {
    if (InArrow(x, y, 3)) return p.square;
    if (InArrow(x, y, 0)) return Rgb{255, 255, 255};
    return Rgb{0, 255, 0};
  };
}

Bytes Picture(uint32_t width, uint32_t height, const std::function<Rgb(int, int)>& pixel) {
  return asset_writers::Png(width, height, false, [&pixel](int x, int y) {
    const Rgb c = pixel(x, y);
    return asset_writers::Rgba{static_cast<uint8_t>(c.r), static_cast<uint8_t>(c.g), static_cast<uint8_t>(c.b)};
  });
}

bool Save(const fs::path& path, const Bytes& bytes) { return asset_writers::Save(path, bytes, "sample_assets"); }

}  // namespace

bool WriteDayArt(const fs::path& dir) {
  bool ok = Save(dir / "daymap.png", Picture(800, 600, Map));
  ok = Save(dir / "daymask.png", Picture(800, 600, Regions)) && ok;
  ok = Save(dir / "dayicon.png", Picture(8 * kCell, kCell, Icon)) && ok;
  ok = Save(dir / "dayiconm.png", Picture(8 * kCell, kCell, IconMask)) && ok;
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "mppos%03d.png", k + 1);
    ok = Save(dir / name, Picture(kMarkerSize, kMarkerSize, Marker(kPlaces[k]))) && ok;
  }
  // The marker the screen loads before any place is pointed at; never shown.
  ok = Save(dir / "mppos999.png", Picture(4, 4, [](int, int) { return Rgb{0, 0, 0}; })) && ok;
  return ok;
}

}  // namespace sample_assets
