// The sample's simulation day played in a small game of its own: a room
// on screen, then `ExtCall "day", "run"`. The calendar names the story's
// next day, the daily step fills the map's row, the map fades in over the
// room, the icons stand at their places, a pointed place gets its marker,
// a click anywhere on the map tells the event of the place it falls in,
// and a second click ends the day and gives the room back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game_session.h"
#include "platform/input_events.h"
#include "platform/text_encoding.h"
#include "sample_model.h"
#include "sample_part_game.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/pcm_channels.h"
#include "sim/event_scheduler.h"
#include "sim/map_screen.h"
#include "sim/plan_calendar.h"

namespace emaki::test {
namespace {

constexpr int kReturned = 50;  // the start script's: 2 once the day returned
constexpr int kStep = 610;
constexpr int kToldEvent = 620;
constexpr int kDateText = 400;
constexpr int kLineText = 407;

// The room as the story leaves it: a wall, and a square on top at the
// priority of the story's highest object.
const char kOverTheScreen[] =
    "SMake 8, 100, 100, 0\n"
    "SFillR 8, 0, 0, 100, 100, 0xFF3060A0\n"
    "CMake 31, 8, 0, 0, 100, 100, 350, 250, 0, 35\n"
    "CShow 31, 1\n"
    "Wait 1\n"
    "RedrawWait\n"
    "@50 = 1\n"
    "ExtCall \"day\", \"run\"\n"
    "@50 = 2\n"
    ":idle\n"
    "Wait 1\n"
    "Jump \"idle\"\n";
const std::string kStartScript = std::string(":start\n") + kSampleFonts + kPlainScreen + kOverTheScreen;

// The screen the start script leaves beneath the day: its wall and square.
Rgb Beneath(int x, int y) {
  if (x >= 350 && x < 450 && y >= 250 && y < 350) return {0x30, 0x60, 0xA0};
  return {0x80, 0x60, 0x40};
}

// The town as the sample's generator draws it, written again here: places
// 1 to 4 with their icons' feet, their squares 28 pixels above, and the
// markers 100 pixels above.
struct Place {
  int id, iconX, iconY;
  Rgb square;
};
constexpr Place kPlaces[4] = {{1, 180, 230, {230, 200, 160}},
                              {2, 600, 210, {110, 170, 80}},
                              {3, 190, 430, {220, 180, 200}},
                              {4, 610, 420, {250, 235, 180}}};
int Distance2(int x, int y, int cx, int cy) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); }

Rgb Map(int x, int y) {
  if (y < 64) return {40, 50, 80};
  for (const Place& p : kPlaces) {
    const int d = Distance2(x, y, p.iconX, p.iconY - 28);
    if (d <= 41 * 41) return p.square;
    if (d <= 44 * 44) return {90, 80, 60};
  }
  for (const Place& p : kPlaces)
    if (x >= p.iconX - 60 && x < p.iconX + 60 && y >= p.iconY + 22 && y < p.iconY + 54) return {30, 30, 50};
  if (x + y >= 1060) return {60, 120, 200};
  if (x + y >= 1000) return {230, 210, 150};
  if ((y >= 300 && y < 316) || (x >= 250 && x < 266)) return {200, 190, 170};
  if (std::abs(x - (380 + y / 4)) < 16) return {70, 130, 210};
  return {120, 180, 90};
}

// The place whose square is nearest: its region in the mask picture.
int PlaceAtPoint(int x, int y) {
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (Distance2(x, y, kPlaces[k].iconX, kPlaces[k].iconY - 28) <
        Distance2(x, y, kPlaces[best].iconX, kPlaces[best].iconY - 28))
      best = k;
  return kPlaces[best].id;
}

// A badge's colour 18 pixels below its top, as the icon and as the icon
// under the cursor; categories 1 to 4.
constexpr Rgb kCategory[4] = {{230, 90, 130}, {240, 150, 40}, {60, 170, 140}, {150, 90, 210}};
Rgb Lighter(Rgb c) { return {(c.r + 255) / 2, (c.g + 255) / 2, (c.b + 255) / 2}; }

// The icons' mask blend, opaque where the mask is white: coverage 254 of
// the icon, 1 of what lies beneath, each weighed as (c * ((w + 1) / 2)) >> 7.
Rgb MaskBlended(Rgb icon, Rgb under) {
  const auto lane = [](int c, int d) { return ((c * 127) >> 7) + (d >> 7); };
  return {lane(icon.r, under.r), lane(icon.g, under.g), lane(icon.b, under.b)};
}

// The line told for each event id.
const std::map<int32_t, std::string> kLines = {
    {11, "学校の図書室で、静かに本を読んだ。"},     {12, "美咲と一緒に、部活の練習を見学した。"},
    {21, "公園の桜並木を、ゆっくり散歩した。"},     {22, "公園のベンチで、白い猫が昼寝をしていた。"},
    {31, "商店街で、夕飯の買い物をした。"},         {32, "商店街の福引きで、小さな花束が当たった。"},
    {41, "海辺で、波の音を聞きながら空を眺めた。"}, {42, "海辺で美咲と会い、一緒に夕日を見た。"},
};
int Characters(const std::string& utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Cells of the line's text surface (typed at twice the size: 48-pixel
// cells from y 16) with ink, from the left.
int LineCells(const GameSession& game) { return TypedCellsAt(game, kLineText, 16); }

// What the row of the map holds: its events in row order, and for each
// place the first of them there, which its icon stands for.
struct Day {
  std::vector<int32_t> rowEvents;
  std::map<int32_t, int32_t> eventOfPlace;  // place id -> event index
};
Day ReadDay() {
  Day day;
  const ScheduleRows& rows = Rows();
  for (int i = 0; i < rows.count[2]; ++i) {
    const int32_t e = rows.eventIndex[2][i];
    day.rowEvents.push_back(e);
    day.eventOfPlace.emplace(EventAt(e).placeId, e);
  }
  return day;
}

// The day's own step register.
int32_t DayStep() { return GetRegister(kStep); }

// Plays up to the icons waiting for a click.
Day PlayToThePlaces(GameSession* game) {
  EXPECT_EQ(game->Start(), 0);
  EXPECT_TRUE(game->RunUntil([] { return DayStep() == 4; }, 600));
  game->RunTicks(2);
  return ReadDay();
}

class SampleDay : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeSamplePartGame(dir_, kStartScript)); }
  TempGameDir dir_;
};

TEST_F(SampleDay, TheMapShowsTheDaysEventsAndTellsTheOneClicked) {
  GameSession game(dir_.path());
  ASSERT_EQ(game.Start(), 0);

  // The story's next day, 2005-03-16, a Wednesday; 友引 by the old calendar
  // (the second month's seventh day).
  ASSERT_TRUE(game.RunUntil([] { return DayStep() == 2; }, 200));
  EXPECT_EQ(GetRegister(630), 2005);
  EXPECT_EQ(GetRegister(631), 3);
  EXPECT_EQ(GetRegister(632), 16);
  EXPECT_EQ(GetRegister(633), 3);
  EXPECT_STREQ(RegisterText(634), platform::Utf8ToCp932("水").c_str());
  EXPECT_STREQ(RegisterText(635), platform::Utf8ToCp932("友引").c_str());
  EXPECT_STREQ(RegisterText(640), platform::Utf8ToCp932("2005年3月16日（水）友引").c_str());

  // The room is still there as the map starts to fade in over it.
  ASSERT_TRUE(game.RunTicks(1));
  for (auto [x, y] : {std::pair{20, 100}, {400, 300}}) EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), Beneath(x, y));
  bool between = false;
  ASSERT_TRUE(game.RunUntil(
      [&] {
        const Rgb seen = ToRgb(game.ShownPixel(20, 100));
        between = between || (seen != Beneath(20, 100) && seen != Map(20, 100) && seen.g > Beneath(20, 100).g &&
                              seen.g < Map(20, 100).g);
        return DayStep() == 3;
      },
      300));
  EXPECT_TRUE(between) << "the map was never seen part way in";

  // The map, whole, over every object of the room, the date written on
  // its band and the places' names on their plates.
  ASSERT_TRUE(game.RunTicks(1));
  for (auto [x, y] :
       {std::pair{20, 100}, {400, 300}, {420, 350}, {700, 500}, {780, 40}, {258, 150}, {410, 120}, {520, 500}})
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), Map(x, y)) << x << ", " << y;
  for (const Place& p : kPlaces) EXPECT_EQ(ToRgb(game.ShownPixel(p.iconX, p.iconY + 10)), p.square) << "place " << p.id;
  EXPECT_GT(Ink(game, kDateText, 0, 16, 560, 64), 200);
  EXPECT_EQ(Ink(game, kDateText, 580, 0, 800, 80), 0);
  for (int label = 402; label <= 405; ++label) EXPECT_GT(Ink(game, label, 0, 8, 240, 56), 50) << label;

  // The cursor rests in the shopping street's region, far from its icon.
  MoveMouse(20, 590);

  // The day's step put every place's everyday event into the map's row,
  // and the chance ones before them.
  ASSERT_TRUE(game.RunUntil([] { return DayStep() == 4; }, 200));
  ASSERT_TRUE(game.RunTicks(2));
  const Day day = ReadDay();
  std::vector<int32_t> ids;
  for (int32_t e : day.rowEvents) ids.push_back(EventAt(e).id);
  for (int32_t everyday : {11, 21, 31, 41})
    EXPECT_NE(std::find(ids.begin(), ids.end(), everyday), ids.end()) << everyday;
  for (size_t i = 1; i < day.rowEvents.size(); ++i)
    EXPECT_GE(EventAt(day.rowEvents[i - 1]).priority, EventAt(day.rowEvents[i]).priority);
  ASSERT_EQ(day.eventOfPlace.size(), 4u);

  // One icon per place, in row order, each of its event's category,
  // standing on its square; the shopping street's lit, the cursor being in
  // its region.
  std::vector<int32_t> iconPlaces;
  for (int i = 0; i < MapSprites().count; ++i) {
    const MapSprite& s = MapSprites().sprites[i];
    if (KindClass(s.kind) == kSpriteIcon) iconPlaces.push_back(PlaceAt(s.place).id);
  }
  std::vector<int32_t> firstPlaces;
  for (int32_t e : day.rowEvents) {
    const int32_t place = EventAt(e).placeId;
    if (std::find(firstPlaces.begin(), firstPlaces.end(), place) == firstPlaces.end()) firstPlaces.push_back(place);
  }
  EXPECT_EQ(iconPlaces, firstPlaces);
  for (const Place& p : kPlaces) {
    const PlaceRecord& record = PlaceAt(FindPlaceById(p.id));
    EXPECT_EQ(record.iconX, p.iconX);
    EXPECT_EQ(record.iconY, p.iconY);
    const int32_t category = EventAt(day.eventOfPlace.at(p.id)).category;
    ASSERT_TRUE(category >= 1 && category <= 4);
    const Rgb badge = p.id == 3 ? Lighter(kCategory[category - 1]) : kCategory[category - 1];
    EXPECT_EQ(ToRgb(game.ShownPixel(p.iconX, p.iconY - 48)), MaskBlended(badge, p.square)) << "place " << p.id;
    EXPECT_EQ(ToRgb(game.ShownPixel(p.iconX, p.iconY + 10)), p.square) << "place " << p.id;
  }

  // The shopping street's marker, a sign of its square's colour, has come
  // up above it.
  ASSERT_TRUE(game.RunTicks(10));
  EXPECT_EQ(ToRgb(game.ShownPixel(kPlaces[2].iconX, kPlaces[2].iconY - 100)), kPlaces[2].square);

  // Pointing at the park's icon lights it instead, sounds the cursor's move
  // and brings the park's marker.
  const Place& park = kPlaces[1];
  MoveMouse(park.iconX, park.iconY - 30);
  ASSERT_TRUE(game.RunTicks(12));
  const int32_t parkCategory = EventAt(day.eventOfPlace.at(2)).category;
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX, park.iconY - 46)),
            MaskBlended(Lighter(kCategory[parkCategory - 1]), park.square));
  // The marker is an arrow of the square's colour edged in white whose
  // point, 19 pixels below its middle, is at the square; beside it the
  // map shows, not the box of a label.
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX, park.iconY - 100)), park.square);
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX - 1, park.iconY - 81)), (Rgb{255, 255, 255}));
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX - 58, park.iconY - 100)), Map(park.iconX - 58, park.iconY - 100));
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX - 15, park.iconY - 115)), Map(park.iconX - 15, park.iconY - 115));
  ASSERT_NE(PcmChannelRecord(31), nullptr);
  EXPECT_EQ(PcmChannelRecord(31)->name, "Sound\\SEcmove.WAV");
  EXPECT_EQ(ToRgb(game.ShownPixel(kPlaces[2].iconX, kPlaces[2].iconY - 48)),
            MaskBlended(kCategory[EventAt(day.eventOfPlace.at(3)).category - 1], kPlaces[2].square));

  // A click tells the park's event in one line; the other icons go down.
  game.ClickMouse(park.iconX, park.iconY - 30);
  ASSERT_TRUE(game.RunUntil([] { return DayStep() == 5; }, 300));
  const int32_t told = GetRegister(kToldEvent);
  EXPECT_EQ(told, EventAt(day.eventOfPlace.at(2)).id);
  ASSERT_EQ(kLines.count(told), 1u);
  EXPECT_EQ(LineCells(game), Characters(kLines.at(told)));
  EXPECT_EQ(Ink(game, kLineText, LineCells(game) * 48, 0, 1440, 80), 0);
  ASSERT_TRUE(game.RunTicks(2));
  EXPECT_EQ(ToRgb(game.ShownPixel(park.iconX, park.iconY - 48)),
            MaskBlended(Lighter(kCategory[parkCategory - 1]), park.square));
  for (const Place& p : {kPlaces[0], kPlaces[2], kPlaces[3]})
    EXPECT_EQ(ToRgb(game.ShownPixel(p.iconX, p.iconY - 48)), p.square) << "place " << p.id;
  // The line's panel: its frame and its dark inside.
  EXPECT_EQ(ToRgb(game.ShownPixel(21, 511)), (Rgb{0xE6, 0xE6, 0xFF}));
  EXPECT_EQ(ToRgb(game.ShownPixel(30, 570)), (Rgb{0x14, 0x1E, 0x3C}));

  // The line waits for a click; then the day is over and the room is back.
  ASSERT_TRUE(game.RunTicks(60));
  EXPECT_EQ(DayStep(), 5);
  EXPECT_EQ(GetRegister(kReturned), 1);
  game.ClickMouse(400, 300);
  ASSERT_TRUE(game.RunUntil([] { return GetRegister(kReturned) == 2; }, 20));
  EXPECT_EQ(DayStep(), 6);
  for (int object : {400, 402, 405, 406, 407, kMapObject, kMaskObject, kArrivingObject, kLeavingObject, 520, 523})
    EXPECT_EQ(GetObject(object), nullptr) << object;
  EXPECT_EQ(Rows().count[2], 0);
  EXPECT_FALSE(PlanCalendar().open);
  ASSERT_TRUE(game.RunTicks(2));
  for (auto [x, y] : {std::pair{20, 100}, {400, 300}, {park.iconX, park.iconY - 48}, {30, 570}, {100, 30}})
    EXPECT_EQ(ToRgb(game.ShownPixel(x, y)), Beneath(x, y)) << x << ", " << y;
}

// Wherever the player clicks on the map, the place whose region holds the
// point is chosen; the same seed rolls the same day every time.
TEST_F(SampleDay, AClickAnywhereOnTheMapChoosesThePlaceOfItsRegion) {
  std::vector<int32_t> firstRow;
  for (auto [x, y] : {std::pair{790, 590}, {5, 590}, {700, 70}, {20, 80}}) {
    SCOPED_TRACE(testing::Message() << "click at " << x << ", " << y);
    GameSession game(dir_.path());
    const Day day = PlayToThePlaces(&game);
    if (firstRow.empty()) firstRow = day.rowEvents;
    EXPECT_EQ(day.rowEvents, firstRow);
    game.ClickMouse(x, y);
    ASSERT_TRUE(game.RunUntil([] { return DayStep() == 5; }, 300));
    const int place = PlaceAtPoint(x, y);
    EXPECT_EQ(GetRegister(kToldEvent), EventAt(day.eventOfPlace.at(place)).id) << "place " << place;
    EXPECT_EQ(LineCells(game), Characters(kLines.at(GetRegister(kToldEvent))));
    game.ClickMouse(x, y);
    ASSERT_TRUE(game.RunUntil([] { return GetRegister(kReturned) == 2; }, 20));
  }
}

}  // namespace
}  // namespace emaki::test
