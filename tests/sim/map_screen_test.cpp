// The map screen: icons built from schedule row 2, the state table with
// its fade and rise, the icon animation, the hover levels, the markers and
// the click.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "event_fixture.h"
#include "input/buttons.h"
#include "render/effect_param_slots.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/pcm_channels.h"
#include "support/picture_fixtures.h"

namespace emaki {
namespace {

using namespace test;

constexpr int kState = 200;
constexpr int kControl = 201;
constexpr int kResults = 210;  // kind, event, sprite, x, level
constexpr int kCell = 16;      // the icon sheet's cells are 16 x 16, origin at the foot
constexpr int kFirstIconSprite = 4;

class MapScreenTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ResetPictureLoader();
    ResetPictureCache();
    ResetSurfaceHistory();
    ResetSurfaceTable();
    ResetObjectTable();
    ResetEffectParamSlots();
    ResetButtons();
    ResetPcmChannels();
    ResetGlobalSave();
    SetGlobalValue(25, 1);  // timed states run their time
    ASSERT_TRUE(runner.dir.Write("Sound/SEcmove.wav", std::string("RIFF")));
    MakeSurfaces();
    MakeTables();
  }
  void TearDown() override {
    ResetObjectTable();
    ResetPictureLoader();
    ResetPictureCache();
    ResetSurfaceHistory();
    ResetSurfaceTable();
    ResetEffectParamSlots();
    ResetPcmChannels();
    EventTest::TearDown();
  }

  static void MakeSurfaces() {
    CreateSurfaceSlot(500, 8 * kCell, kCell, 0);
    static SurfaceCell cells[9];
    for (int i = 0; i < 8; ++i) cells[i] = {i * kCell, 0, kCell, kCell, kCell / 2, kCell};
    cells[8] = {};
    SetSurfaceCells(500, cells, 1);
    CreateSurfaceSlot(501, 8 * kCell, kCell, 0);
    FillSurface(501, nullptr, 0xFFFFFFFF);
    CreateSurfaceSlot(502, 800, 600, 0);
    FillSurface(502, nullptr, 0xFF204060);
    // The mask: red 0x40 on the left (place id 1), green 0x80 on the right
    // (place id 2), black below y 500.
    CreateSurfaceSlot(503, 800, 600, 0);
    FillSurface(503, nullptr, 0xFF000000);
    const Rect left{0, 0, 400, 500}, right{400, 0, 800, 500};
    FillSurface(503, &left, 0xFF400000);
    FillSurface(503, &right, 0xFF008000);
  }

  static void MakeTables() {
    EventTables& t = Events();
    t.iconCount = 2;  // record 0 stays the scripts' unused one
    CategoryIconRecord& icon = t.icons[1];
    icon.id = 1;
    const IconFrame normal[] = {{4, 3}, {5, 3}, {-2, 1}};
    for (int i = 0; i < 3; ++i) icon.frames[0][i] = normal[i];
    const IconFrame hovered[] = {{6, 1}, {-1, 1}};
    for (int i = 0; i < 2; ++i) icon.frames[1][i] = hovered[i];
    // Places 1 and 2 with regions, 3 to 14 without.
    for (int p = 0; p < 14; ++p) {
      PlaceRecord& r = t.places[p];
      r.id = p + 1;
      r.iconX = 100 + 50 * p;
      r.iconY = 300;
      r.iconZ = 10 + p;
      r.markerX = 60 + 50 * p;
      r.markerY = 100;
      r.redValue = r.greenValue = r.blueValue = -1;
    }
    t.places[0].redDivisor = 64;
    t.places[0].redValue = 1;
    t.places[1].greenDivisor = 64;
    t.places[1].greenValue = 2;
    t.placeCount = 14;
    AddEvent(0, 0);
  }

  static int32_t Event(int32_t placeId, int32_t iconCap = 99, int32_t category = 1) {
    EventRecord& e = AddEvent(Events().eventCount, 2, category);
    e.placeId = placeId;
    e.iconCap = iconCap;
    return Events().eventCount - 1;
  }

  static void Tick(int32_t code, int32_t counter, int32_t chosen = -1) {
    SetRegister(kState, MapStateWord(code, counter));
    MapScreenTick(kState, chosen);
  }
  static void Query(int32_t control, int x, int y) {
    SetRegister(kControl, control);
    SetCursorPosValue({x, y});
    MapScreenQuery(kControl, {kResults, kResults + 1, kResults + 2, kResults + 3, kResults + 4});
  }
  static std::vector<int32_t> Results() {
    std::vector<int32_t> r;
    for (int k = 0; k < 5; ++k) r.push_back(GetRegister(kResults + k));
    return r;
  }
  static int IconCount() {
    int n = 0;
    for (int i = 0; i < MapSprites().count; ++i) n += KindClass(MapSprites().sprites[i].kind) == kSpriteIcon;
    return n;
  }
  static MapSprite& Sprite(int i) { return MapSprites().sprites[i]; }
  // Whether "SEcmove" was started since the last look.
  static bool CursorMoveSounded() {
    const bool played = !PcmChannelRecord(31)->name.empty();
    StopPcm(31);
    return played;
  }
};

TEST_F(MapScreenTest, BuildMakesTheFixedObjectsAndTheIconsOfRowTwo) {
  for (int32_t e : {Event(1), Event(2)}) AppendEntry(2, e);
  BuildMapScreen();
  ASSERT_EQ(MapSprites().count, 6);
  const int32_t kinds[] = {0x1100, 0x1200, 0x1300, 0x1400, 0x2100, 0x2101};
  const int32_t objects[] = {502, 503, 515, 516, 520, 521};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Sprite(i).kind, kinds[i]) << i;
    EXPECT_EQ(Sprite(i).object, objects[i]) << i;
    ASSERT_NE(GetObject(objects[i]), nullptr) << i;
    EXPECT_EQ((*GetObject(objects[i]))[kVisible], 0) << i;
  }
  EXPECT_EQ(Sprite(2).place, -1);
  EXPECT_EQ(Sprite(5).event, 2);
  EXPECT_EQ(Sprite(5).icon, 1);
  EXPECT_EQ(Sprite(5).place, 1);
  const ObjectRecord& map = *GetObject(502);
  EXPECT_EQ(map[kSourceSurface], 502);
  EXPECT_EQ(map[kGroupMaskA], 18);
  EXPECT_EQ(map[kGroupMaskB], 16);
  EXPECT_EQ(map[kSrcRectWidth], 800);
  EXPECT_EQ(map[kSrcRectHeight], 600);
  EXPECT_EQ((*GetObject(503))[kGroupMaskA], 0);
  EXPECT_EQ((*GetObject(515))[kPosZ], 951);
  EXPECT_EQ((*GetObject(516))[kPosZ], 950);
  const ObjectRecord& icon = *GetObject(521);
  EXPECT_EQ(icon[kSourceSurface], 500);
  EXPECT_EQ(icon[kSrcRectX], 4 * kCell);  // frame 0 of set 0: cell 4
  EXPECT_EQ(icon[kPosX], 150);
  EXPECT_EQ(icon[kPosY], 300);
  EXPECT_EQ(icon[kPosZ], 11);
  EXPECT_EQ(icon[kEffectKind], 3);
  const EffectParamSlot* params = EffectParamSlotAt(icon[kEffectSlotNumber]);
  ASSERT_NE(params, nullptr);
  const int32_t want[] = {501, 1, 0, 0, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(params->params[k], want[k]) << k;
}

TEST_F(MapScreenTest, IconsMergeByPlaceAndStopAtTenOrAtTheCap) {
  for (int i = 0; i < 3; ++i) AppendEntry(2, Event(1));
  BuildMapScreen();
  EXPECT_EQ(IconCount(), 1);

  ClearRow(2);
  ClearEventTables();
  MakeTables();
  for (int p = 1; p <= 12; ++p) AppendEntry(2, Event(p));
  BuildMapScreen();
  EXPECT_EQ(IconCount(), 10);
  EXPECT_NE(GetObject(529), nullptr);

  ClearRow(2);
  ClearEventTables();
  MakeTables();
  for (int p = 1; p <= 12; ++p) AppendEntry(2, Event(p, p == 3 ? 1 : 99));
  BuildMapScreen();
  EXPECT_EQ(IconCount(), 3);
  // The earlier build's icon objects went with its list.
  EXPECT_EQ(GetObject(523), nullptr);
  EXPECT_EQ(GetObject(529), nullptr);
}

TEST_F(MapScreenTest, AnIconOfTheFirstIconRecordGetsNoObject) {
  AppendEntry(2, Event(1, 99, 0));   // category 0: icon record 0
  AppendEntry(2, Event(2, 99, 55));  // no such icon: the icon count, record 2
  BuildMapScreen();
  ASSERT_EQ(IconCount(), 2);
  EXPECT_EQ(Sprite(4).icon, 0);
  EXPECT_EQ(GetObject(520), nullptr);
  EXPECT_EQ(Sprite(5).icon, 2);
  EXPECT_NE(GetObject(521), nullptr);
  Tick(513, 0);  // objects missing are passed over
}

TEST_F(MapScreenTest, TheMapFadesInOverStateTwoFiftySix) {
  BuildMapScreen();
  struct Case {
    int32_t counter;
    int32_t alpha;
    int32_t blend;
  };
  const Case cases[] = {{0, 0, 1},    {29, 0, 1},   {30, 0, 1},  {31, 0, 1}, {60, 30 * 30 * 255 / 2025, 1},
                        {74, 243, 1}, {75, 255, 0}, {89, 255, 0}};
  for (const Case& c : cases) {
    Tick(256, c.counter);
    const ObjectRecord& map = *GetObject(502);
    EXPECT_EQ(map[kAlpha], c.alpha) << c.counter;
    EXPECT_EQ(map[kBlendMode], c.blend) << c.counter;
    EXPECT_EQ(map[kPosZ], 999999) << c.counter;
    EXPECT_EQ(map[kVisible], 1) << c.counter;
    EXPECT_EQ(GetRegister(kState), c.counter == 89 ? MapStateWord(257, 0) : MapStateWord(256, c.counter + 1))
        << c.counter;
  }
  Tick(257, 5);
  EXPECT_EQ((*GetObject(502))[kPosZ], 0);
  EXPECT_EQ(GetRegister(kState), MapStateWord(257, 5));
  EditButtonMasks().words.pressed = 0x1;
  Tick(256, 3);
  EXPECT_EQ(GetRegister(kState), MapStateWord(257, 0));
  EditButtonMasks().words.pressed = 0;
  SetGlobalValue(25, 0);
  Tick(512, 3);
  EXPECT_EQ(GetRegister(kState), MapStateWord(513, 0));
}

TEST_F(MapScreenTest, StateTableMovesAndShows) {
  BuildMapScreen();
  struct Case {
    int32_t code;
    int32_t next;
    bool mapShown;
  };
  const Case cases[] = {{0, 1, false},       {1, 1, false},       {2, 3, false},     {4, 3, false},
                        {258, 259, true},    {259, 259, false},   {516, 515, true},  {517, 515, true},
                        {768, 769, true},    {772, 771, true},    {771, 771, false}, {1024, 1025, true},
                        {1026, 1027, false}, {1025, 1025, false}, {99, 99, false}};
  for (const Case& c : cases) {
    Tick(c.code, 7);
    const int32_t counter = c.next == c.code ? 7 : 0;
    EXPECT_EQ(GetRegister(kState), MapStateWord(c.next, counter)) << c.code;
    EXPECT_EQ((*GetObject(502))[kVisible], c.mapShown ? 1 : 0) << c.code;
  }
  // No register: the tick runs as state 0, which hides the map, and stores
  // nothing.
  Tick(258, 7);
  ASSERT_EQ((*GetObject(502))[kVisible], 1);
  const std::vector<int32_t> before(Registers().begin(), Registers().end());
  MapScreenTick(-1, -1);
  EXPECT_EQ((*GetObject(502))[kVisible], 0);
  EXPECT_EQ(std::vector<int32_t>(Registers().begin(), Registers().end()), before);
}

TEST_F(MapScreenTest, IconFramesChangeOnTheirTicksAndJumpBack) {
  AppendEntry(2, Event(1));
  BuildMapScreen();
  const int32_t want[] = {4, 4, 5, 5, 5, 4, 4, 4, 5};
  for (int call = 0; call < 9; ++call) {
    Tick(513, 0);
    EXPECT_EQ((*GetObject(520))[kSrcRectX], want[call] * kCell) << "call " << call + 1;
  }
}

TEST_F(MapScreenTest, FramesOfNoDurationLastOneTick) {
  IconFrame* frames = Events().icons[1].frames[0];
  frames[0] = {4, 0};
  frames[1] = {5, -2};
  frames[2] = {-2, 0};
  AppendEntry(2, Event(1));
  BuildMapScreen();
  const int32_t want[] = {5, 5, 4, 5};
  for (int call = 0; call < 4; ++call) {
    Tick(513, 0);
    EXPECT_EQ((*GetObject(520))[kSrcRectX], want[call] * kCell) << "call " << call + 1;
  }
}

TEST_F(MapScreenTest, IconsRiseAfterTheirDelayAndTheUnchosenSink) {
  AppendEntry(2, Event(1));
  AppendEntry(2, Event(2));
  BuildMapScreen();
  Tick(512, 0);
  for (int s : {4, 5}) {
    const int32_t delay = MapRiseDelays()[s];
    EXPECT_EQ(delay % 5, 0);
    EXPECT_LE(delay, 25);
    for (int32_t counter = 1; counter < 30; ++counter) {
      Tick(512, counter);
      const int32_t d = counter - MapRiseDelays()[s];
      const int32_t cut = d < 0 ? kCell : d < 15 ? (15 - d) * kCell / 15 : 0;
      const ObjectRecord& icon = *GetObject(Sprite(s).object);
      EXPECT_EQ(icon[kSrcRectHeight], kCell - cut) << s << " at " << counter;
      EXPECT_EQ(icon[kPosY], 300 + cut) << s << " at " << counter;
    }
  }
  for (int32_t counter = 0; counter < 10; ++counter) {
    Tick(514, counter, 5);
    const int32_t cut = counter < 8 ? counter * kCell / 8 : kCell;
    EXPECT_EQ((*GetObject(520))[kSrcRectHeight], kCell - cut) << counter;
    EXPECT_EQ((*GetObject(521))[kSrcRectHeight], kCell) << counter;
  }
  Tick(515, 0, 5);
  EXPECT_EQ((*GetObject(520))[kSrcRectHeight], 0);
  EXPECT_EQ((*GetObject(521))[kSrcRectHeight], kCell);
}

// A place's icon foot line at the end of the range: the sinking icon's
// position stays at that end instead of overflowing.
TEST_F(MapScreenTest, AnIconAtTheEndOfTheRangeSinksWithoutOverflow) {
  Events().places[0].iconY = INT32_MAX - 1;
  AppendEntry(2, Event(1));
  BuildMapScreen();
  for (int32_t counter = 0; counter < 10; ++counter) {
    Tick(514, counter);
    const int32_t cut = counter < 8 ? counter * kCell / 8 : kCell;
    const ObjectRecord& icon = *GetObject(520);
    EXPECT_EQ(icon[kSrcRectHeight], kCell - cut) << counter;
    EXPECT_EQ(icon[kPosY], cut <= 1 ? INT32_MAX - 1 + cut : INT32_MAX) << counter;
  }
}

TEST_F(MapScreenTest, MarkersFollowTheCursorFromPlaceToPlace) {
  AppendEntry(2, Event(1));
  AppendEntry(2, Event(2));
  BuildMapScreen();
  // Over place 1's red region: icon sprite 4 is hovered, the marker starts.
  Query(0, 50, 50);
  EXPECT_EQ(GetRegister(kResults + 4), 3);
  EXPECT_EQ(Sprite(4).frameSet, 1);
  EXPECT_EQ(Sprite(5).frameSet, 0);
  EXPECT_EQ(Sprite(2).state, 0x100);
  EXPECT_EQ(Sprite(2).place, 0);
  EXPECT_EQ(Sprite(2).step, 0);
  EXPECT_TRUE(CursorMoveSounded());
  Query(0, 60, 60);
  EXPECT_FALSE(CursorMoveSounded());
  for (int s = 1; s <= 3; ++s) {
    Tick(513, 0);
    const ObjectRecord& marker = *GetObject(515);
    EXPECT_EQ(marker[kVisible], 1);
    EXPECT_EQ(marker[kPosX], (100 * (8 - s) + 60 * s) / 8) << s;
    EXPECT_EQ(marker[kPosY], (300 * (8 - s) + 100 * s) / 8) << s;
    EXPECT_FLOAT_EQ(marker.Float(kScaleX), s * 0.125f);
  }
  // To place 2's green region: the leaving marker shrinks from step 3.
  Query(0, 600, 50);
  EXPECT_EQ(GetRegister(kResults + 4), 2);
  EXPECT_TRUE(CursorMoveSounded());
  EXPECT_EQ(Sprite(3).state, 0x300);
  EXPECT_EQ(Sprite(3).place, 0);
  EXPECT_EQ(Sprite(3).step, 3);
  EXPECT_EQ(Sprite(2).state, 0x100);
  EXPECT_EQ(Sprite(2).place, 1);
  EXPECT_EQ(Sprite(2).step, 0);
  Tick(513, 0);
  EXPECT_EQ(Sprite(3).step, 1);
  EXPECT_EQ((*GetObject(516))[kVisible], 1);
  EXPECT_FLOAT_EQ(GetObject(516)->Float(kScaleX), 0.125f);
  Tick(513, 0);
  EXPECT_EQ(Sprite(3).state, 0);
  EXPECT_EQ((*GetObject(516))[kVisible], 0);
  // Off every region: the marker leaves and nothing sounds.
  Query(0, 50, 550);
  EXPECT_FALSE(CursorMoveSounded());
  EXPECT_EQ(Sprite(2).state, 0);
  EXPECT_EQ(Sprite(2).place, -1);
  EXPECT_EQ(Sprite(3).state, 0x300);
  EXPECT_EQ(Sprite(3).place, 1);
  EXPECT_EQ(Results(), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
}

TEST_F(MapScreenTest, ArrivingMarkerReachesItsPlaceAndHandsOverWhenChosen) {
  AppendEntry(2, Event(1));
  BuildMapScreen();
  Query(0, 50, 50);
  for (int s = 1; s <= 8; ++s) Tick(513, 0);
  EXPECT_EQ(Sprite(2).state, 0x200);
  EXPECT_EQ((*GetObject(515))[kPosX], 60);
  EXPECT_EQ((*GetObject(515))[kPosY], 100);
  Tick(514, 0, 4);
  EXPECT_EQ(Sprite(3).state, 0x300);
  EXPECT_EQ(Sprite(3).step, 8);
  EXPECT_EQ(Sprite(2).state, 0);
  EXPECT_EQ(Sprite(2).place, -1);
}

// A one-colour picture of its own size under Graph.
void WritePicture(const TempGameDir& dir, const std::string& name, int width, int height, uint8_t blue) {
  BmpLayout bmp;
  bmp.width = width;
  bmp.height = -height;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int x = 0; x < width; ++x) row.insert(row.end(), {blue, 0x20, 0x40});
    bmp.rows.push_back(row);
  }
  ASSERT_TRUE(dir.Write("Graph/" + name + ".bmp", WriteBmp(bmp)));
}

// Which picture the surface holds: its name, its size and its colour.
std::string Holds(int slot) {
  const SurfaceRecord* s = SurfaceSlot(slot);
  if (!s || !s->pixels) return "none";
  uint32_t pixel;
  std::memcpy(&pixel, s->pixels, sizeof pixel);
  // The stamped name is the file's path: its stem.
  std::string name(s->name, strnlen(s->name, sizeof s->name));
  name = name.substr(name.find_last_of("\\/") + 1);
  name = name.substr(0, name.find('.'));
  return name + " " + std::to_string(s->width) + "x" + std::to_string(s->height) + " " + std::to_string(pixel & 0xFF);
}

// The arriving marker's surface takes the picture of the place it goes to,
// the leaving one's the picture of the place it leaves; by the place's id,
// in three digits.
TEST_F(MapScreenTest, MarkerPicturesAreThoseOfThePlacesIds) {
  Events().places[0].id = 7;
  Events().places[1].id = 42;
  WritePicture(runner.dir, "mppos999", 2, 2, 9);
  WritePicture(runner.dir, "mppos007", 3, 2, 7);
  WritePicture(runner.dir, "mppos042", 5, 4, 42);
  // By table index the pictures would be these.
  WritePicture(runner.dir, "mppos000", 1, 1, 100);
  WritePicture(runner.dir, "mppos001", 1, 1, 101);
  AppendEntry(2, Event(7));
  AppendEntry(2, Event(42));
  BuildMapScreen();
  EXPECT_EQ(Holds(510), "mppos999 2x2 9");
  EXPECT_EQ(Holds(511), "mppos999 2x2 9");
  // Over the first place's region: the arriving marker loads on its first step.
  Query(0, 50, 50);
  ASSERT_EQ(Sprite(2).place, 0);
  Tick(513, 0);
  EXPECT_EQ(Holds(510), "mppos007 3x2 7");
  EXPECT_EQ(Holds(511), "mppos999 2x2 9");
  const ObjectRecord& arriving = *GetObject(515);
  EXPECT_EQ(arriving[kSourceSurface], 510);
  EXPECT_EQ(arriving[kSrcRectWidth], 3);
  EXPECT_EQ(arriving[kSrcRectHeight], 2);
  EXPECT_EQ(arriving[kOriginX], 1);
  EXPECT_EQ(arriving[kOriginY], 1);
  // The file changes: the later steps load nothing.
  WritePicture(runner.dir, "mppos007", 3, 2, 70);
  Tick(513, 0);
  Tick(513, 0);
  EXPECT_EQ(Holds(510), "mppos007 3x2 7");
  // To the second place at step 3: the leaving marker takes over with the
  // first place's picture, loaded anew, and shrinks from there.
  Query(0, 600, 50);
  EXPECT_EQ(Holds(511), "mppos007 3x2 70");
  Tick(513, 0);
  EXPECT_EQ(Holds(510), "mppos042 5x4 42");
  EXPECT_EQ((*GetObject(515))[kSrcRectWidth], 5);
  EXPECT_EQ((*GetObject(515))[kOriginY], 2);
  const ObjectRecord& leaving = *GetObject(516);
  EXPECT_EQ(leaving[kVisible], 1);
  EXPECT_EQ(leaving[kSourceSurface], 511);
  EXPECT_EQ(leaving[kSrcRectWidth], 3);
  EXPECT_EQ(leaving[kOriginX], 1);
  // Off every region: the marker at the second place leaves with its picture.
  Query(0, 50, 550);
  EXPECT_EQ(Holds(511), "mppos042 5x4 42");
  EXPECT_EQ(Holds(510), "mppos042 5x4 42");
}

TEST_F(MapScreenTest, ClickReportsOnlyWithControl256) {
  AppendEntry(2, Event(1));
  AppendEntry(2, Event(2));
  BuildMapScreen();
  EditButtonMasks().words.released = 0x10;
  Query(0, 50, 50);
  EXPECT_EQ(Results(), (std::vector<int32_t>{-1, -1, -1, -1, 3}));
  Query(256, 50, 550);
  EXPECT_EQ(Results(), (std::vector<int32_t>{-1, -1, -1, -1, -1}));
  Query(256, 600, 50);
  const ObjectRecord& icon = *GetObject(521);
  EXPECT_EQ(Results(), (std::vector<int32_t>{0x2101, 2, 5, icon[kPosX], icon[kPosY]}));
  EditButtonMasks().words.released = 0x1;
  Query(256, 600, 50);
  EXPECT_EQ(Results(), (std::vector<int32_t>{-1, -1, -1, -1, 2}));
}

TEST_F(MapScreenTest, HitLevelsOnTheIconAndThePlaceTests) {
  AppendEntry(2, Event(1));
  AppendEntry(2, Event(2));
  BuildMapScreen();
  // Icon 1 at (150, 300), origin (8, 16): its rectangle is x 142..157, y 284..299.
  Query(0, 142, 284);
  EXPECT_EQ(GetRegister(kResults + 4), 100 + 11);
  EXPECT_EQ(Sprite(5).frameSet, 1);
  Query(0, 158, 284);
  EXPECT_EQ(GetRegister(kResults + 4), 3);  // left half: place 1's region, icon 0
  EXPECT_EQ(Sprite(4).frameSet, 1);
  // A divisor of 0 fails the test instead of dividing by zero.
  Events().places[0].redDivisor = 0;
  Query(0, 50, 50);
  EXPECT_EQ(GetRegister(kResults + 4), -1);
  // A control value with its top byte set, or none: no hover.
  Events().places[0].redDivisor = 64;
  Query(0x1000000, 50, 50);
  EXPECT_EQ(Sprite(4).frameSet, 0);
  EXPECT_EQ(GetRegister(kResults + 4), -1);
  // No control register ends the hover as well, and no result register
  // stores anything.
  Query(0, 142, 284);
  ASSERT_EQ(Sprite(5).frameSet, 1);
  const std::vector<int32_t> before(Registers().begin(), Registers().end());
  MapScreenQuery(-1, {-1, -1, -1, -1, -1});
  EXPECT_EQ(Sprite(5).frameSet, 0);
  EXPECT_EQ(std::vector<int32_t>(Registers().begin(), Registers().end()), before);
}

// The hit test hands back the mask pixel less a colour key set on the
// mask object; the key is added back, so the place tests read the picture's
// own bytes with a key and without one.
TEST_F(MapScreenTest, PlaceTestsReadTheMaskPicturesOwnBytes) {
  AppendEntry(2, Event(1));
  BuildMapScreen();
  for (uint32_t key : {0xFFFFFFu, 0x000010u, 0x400000u}) {
    (*GetObject(503))[kColourKey] = static_cast<int32_t>(key);
    Query(0, 50, 50);
    EXPECT_EQ(GetRegister(kResults + 4), 3) << std::hex << key;
  }
}

// Indices the tables cannot hold read as empty records: a full icon table
// gives an unknown category the index 16, and a frame list without a jump
// starts again after its sixteenth frame.
TEST_F(MapScreenTest, IndicesPastTheTablesReadEmptyRecords) {
  EventTables& t = Events();
  for (int i = 2; i < kIconRecordCount; ++i) t.icons[i].id = 100 + i;
  t.iconCount = kIconRecordCount;
  for (int f = 0; f < kIconFrameCount; ++f) t.icons[1].frames[0][f] = {f % 8, 1};
  AppendEntry(2, Event(1));
  AppendEntry(2, Event(2, 99, 55));
  BuildMapScreen();
  EXPECT_EQ(Sprite(5).icon, 16);
  for (int call = 1; call <= 20; ++call) {
    Tick(513, 0);
    EXPECT_EQ((*GetObject(520))[kSrcRectX], (call % 16) % 8 * kCell) << call;
  }
  MapSprites().sprites[5].place = 500;
  MapSprites().sprites[5].object = kMainContextObject;
  Tick(513, 0);
  Query(0, 50, 50);
  const bool mainContext = GetObject(kMainContextObject) != nullptr;
  BuildMapScreen();  // frees display objects only
  EXPECT_EQ(GetObject(kMainContextObject) != nullptr, mainContext);
}

TEST_F(MapScreenTest, ScheduleAndSpritesSurviveASnapshotRoundTrip) {
  AppendEntry(2, Event(1));
  AppendEntry(1, Event(2));
  Rows().daysLeft[1][0] = 6;
  BuildMapScreen();
  Query(0, 50, 50);
  std::vector<uint8_t> image(kScheduleSnapshotSize);
  SaveScheduleSnapshot(image.data());
  const ScheduleRows rows = Rows();
  const MapSpriteList sprites = MapSprites();
  ResetEventScheduler();
  ASSERT_TRUE(CheckScheduleSnapshot(image.data()));
  RestoreScheduleSnapshot(image.data());
  EXPECT_EQ(Rows().eventIndex, rows.eventIndex);
  EXPECT_EQ(Rows().daysLeft, rows.daysLeft);
  EXPECT_EQ(Rows().count, rows.count);
  EXPECT_EQ(Rows().categoryCount, rows.categoryCount);
  ASSERT_EQ(MapSprites().count, sprites.count);
  for (int i = 0; i < sprites.count; ++i) {
    EXPECT_EQ(MapSprites().sprites[i].kind, sprites.sprites[i].kind) << i;
    EXPECT_EQ(MapSprites().sprites[i].state, sprites.sprites[i].state) << i;
    EXPECT_EQ(MapSprites().sprites[i].frameSet, sprites.sprites[i].frameSet) << i;
  }
  // Laid out word by word: row 1's first event index at word 16.
  EXPECT_EQ(image[64], 2);
  // Counts and event indices out of range are refused.
  image[320] = 16;
  EXPECT_FALSE(CheckScheduleSnapshot(image.data()));
  image[320] = 0;
  image[0] = 0;
  image[1] = 4;  // row 0 is empty: its slots are not looked at
  EXPECT_TRUE(CheckScheduleSnapshot(image.data()));
  image[64 + 1] = 4;  // row 1, event 1026
  EXPECT_FALSE(CheckScheduleSnapshot(image.data()));
}

}  // namespace
}  // namespace emaki
