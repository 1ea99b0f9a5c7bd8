// A week of the event scheduler played through the program's own start-up:
// a fixed seed register gives the same schedule in two runs, and the map
// screen shows an icon at the place of every event row 2 holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game_session.h"
#include "script/random.h"
#include "script/register_file.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "support/temp_game_dir.h"

namespace emaki::test {
namespace {

constexpr uint32_t kMapColour = 0x204060;
constexpr uint32_t kIconColour = 0xE01010;

// Five places, eight events in rows 1 and 2, seven daily steps from seed
// 20050315, the rows sorted; then the map in state 513 with its icons
// shown after every tick. Register 1997 says the map is up.
std::string GameScript() {
  std::string s =
      ":start\n"
      "@100 = 1\n"
      "IGblValSet 25, 100, 1\n"
      "EvtCtrl 0\n"
      "EvtCtrl 1, 0, \"none\"\n"
      "EvtCtrl 1, 1, \"star\"\n"
      "EvtCtrl 2, 1, 0, 0, 8, -1, 1\n";
  for (int p = 1; p <= 5; ++p) {
    const std::string x = std::to_string(100 + 120 * p);
    s +=
        "EvtCtrl 3, " + std::to_string(p) + ", \"place\", " + x + ", 300, 10, " + x + ", 200, 0, 0, -1, 0, -1, 0, -1\n";
  }
  s += "EvtCtrl 4, \"none\", 0\n";
  for (int e = 1; e <= 8; ++e) {
    // name, id, enable register, row, priority, place, category, limit,
    // days, user value, chance, icon cap, three weights
    s += "EvtCtrl 4, \"ev\", " + std::to_string(e) + ", 2000, " + std::to_string(1 + e % 2) + ", " +
         std::to_string(e % 3) + ", " + std::to_string(1 + e % 5) + ", 1, -1, " + std::to_string(1 + e % 3) + ", 0, " +
         std::to_string(25 + 8 * e) + ", 10, 1, 1, 1\n";
  }
  s += "@2000 = 1\n@1999 = 20050315\n";
  for (int day = 0; day < 7; ++day) s += "EvtCtrl 48, 1999, 1\n";
  s += "EvtCtrl 49\n"
       "SMake 500, 128, 16\n"
       "SFillR 500, 0, 0, 128, 16, 0xFFE01010\n"
       "CellTSet 500, \"cells\"\n"
       "SMake 501, 128, 16\n"
       "SFillR 501, 0, 0, 128, 16, 0xFFFFFFFF\n"
       "SMake 502, 800, 600\n"
       "SFillR 502, 0, 0, 800, 600, 0xFF204060\n"
       "SMake 503, 800, 600\n"
       "SFillR 503, 0, 0, 800, 600, 0xFF000000\n"
       "EvtCtrl 240\n"
       "@1990 = 0x2010000\n"
       ":tick\n"
       "EvtCtrl 241, 1990, 0, 0, 0, -1\n";
  for (int icon = 520; icon < 530; ++icon) s += "CShow " + std::to_string(icon) + ", 1\n";
  s += "EvtCtrl 242, 1991, 1992, 1993, 1994, 1995, 1996\n"
       "@1997 = 1\n"
       "Wait 1\n"
       "Jump \"tick\"\n"
       ":cells\n";
  for (int c = 0; c < 8; ++c) s += "CellI " + std::to_string(16 * c) + ", 0, 16, 16, 8, 16\n";
  s += "CellI 0, 0, 0, 0, 0, 0\n";
  return s;
}

// Each of R, G, B within 3.
bool Near(uint32_t pixel, uint32_t want) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((pixel >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > 3 || b - a > 3) return false;
  }
  return true;
}

struct Outcome {
  ScheduleRows rows;
  std::vector<int32_t> iconPlaces;
  int32_t seedAfter = 0;
};

Outcome Play(GameSession* session) {
  Outcome out;
  EXPECT_EQ(session->Start(), 0);
  EXPECT_TRUE(session->RunUntil([] { return GetRegister(1997) == 1; }, 400));
  session->RunTicks(3);
  out.rows = Rows();
  out.seedAfter = GetRegister(1999);
  for (int i = 0; i < MapSprites().count; ++i) {
    const MapSprite& s = MapSprites().sprites[i];
    if (KindClass(s.kind) == kSpriteIcon) out.iconPlaces.push_back(s.place);
  }
  return out;
}

TEST(EventMap, AWeekOfDailyStepsRepeatsAndTheMapShowsItsIcons) {
  TempGameDir game;
  ASSERT_TRUE(game.Write("Script/_system.qbs", GameScript()));

  auto first = std::make_unique<GameSession>(game.path());
  const Outcome a = Play(first.get());
  // The icons stand where row 2's events have their places, one per place.
  std::vector<int32_t> places;
  for (int i = 0; i < a.rows.count[2]; ++i) {
    const int found = FindPlaceById(EventAt(a.rows.eventIndex[2][i]).placeId);
    bool seen = false;
    for (int32_t p : places) seen = seen || p == found;
    if (!seen) places.push_back(found);
  }
  ASSERT_FALSE(places.empty()) << "no event of row 2 was rolled in a week";
  EXPECT_EQ(a.iconPlaces, places);
  for (int32_t p : places) {
    const PlaceRecord& place = PlaceAt(p);
    // The icon's cell is 16 x 16 with its origin at the middle of its foot;
    // the mask blend draws it all but opaque.
    EXPECT_TRUE(Near(first->ShownPixel(place.iconX, place.iconY - 8), kIconColour))
        << std::hex << first->ShownPixel(place.iconX, place.iconY - 8) << " at place " << place.id;
    EXPECT_EQ(first->ShownPixel(place.iconX, place.iconY + 40) & 0xFFFFFF, kMapColour) << "place " << place.id;
  }
  EXPECT_EQ(first->ShownPixel(20, 20) & 0xFFFFFF, kMapColour);
  first.reset();

  auto second = std::make_unique<GameSession>(game.path());
  const Outcome b = Play(second.get());
  EXPECT_EQ(b.rows.count, a.rows.count);
  EXPECT_EQ(b.rows.eventIndex, a.rows.eventIndex);
  EXPECT_EQ(b.rows.daysLeft, a.rows.daysLeft);
  EXPECT_EQ(b.rows.categoryCount, a.rows.categoryCount);
  EXPECT_EQ(b.seedAfter, a.seedAfter);
  EXPECT_EQ(b.iconPlaces, a.iconPlaces);
}

}  // namespace
}  // namespace emaki::test
