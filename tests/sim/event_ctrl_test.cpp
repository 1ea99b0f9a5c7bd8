// EvtCtrl's table, row, register and date operations as scripts use them.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "event_fixture.h"
#include "platform/clock.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"

namespace emaki {
namespace {

using namespace test;

// The Random step as its definition gives it: the LCG, then the tempering.
uint32_t NextState(uint32_t s) {
  // The multiplication and the shifts wrap at 32 bits. The seed test feeds the result back in as
  // the next state and rolls with (s >> 16) % 100.
  uint32_t y = s * 1103515245u + 12345u;
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

// The tables, the rows and the sprite list as bytes.
std::vector<uint8_t> SchedulerBytes() {
  // Copies raw object memory, so a change to any member shows when two snapshots are compared,
  // without the test having to name that member.
  std::vector<uint8_t> bytes;
  const auto add = [&bytes](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  };
  add(&Events(), sizeof(EventTables));
  add(&Rows(), sizeof(ScheduleRows));
  add(&MapSprites(), sizeof(MapSpriteList));
  return bytes;
}

// Some of everything: icons, places, events and entries in every row.
void FillScheduler() {
  EventTables& t = Events();
  t.iconCount = 2;
  t.icons[1].id = 4;
  SetRecordName(t.icons[1].name, "icon");
  t.placeCount = 1;
  t.places[0].id = 6;
  t.places[0].iconX = 33;
  t.eventCount = 6;
  for (int i = 0; i < 6; ++i) {
    EventRecord& e = t.events[static_cast<size_t>(i)];
    e.id = 10 + i;
    e.row = i % kScheduleRowCount;
    e.category = i;
    e.categoryLimit = -1;
    e.enableRegister = -1;
    e.days = 3 + i;
  }
  // Appends to what the rows already hold, so a second call needs emptied rows first. Each row
  // ends with events 1 to 5 and one entry in each of the categories 1 to 5. Event 5 lands in slot
  // 4 with 3 + 5 = 8 days. Index 0 is left out because it marks an empty slot.
  for (int row = 0; row < kScheduleRowCount; ++row)
    for (int e = 1; e < 6; ++e) AppendEntry(row, e);
}

TEST_F(EventTest, EvtCtrlIsBoundAndNoLongerAwaited) {
  int row = -1;
  for (int r = 0; r < kCommandCount; ++r)
    if (std::string_view(CommandRow(r).name) == "EvtCtrl") row = r;
  // Stops here when the name is not found, because the two calls below would otherwise take row
  // -1.
  ASSERT_EQ(row, 404);
  EXPECT_FALSE(IsPlaceholderHandler(RunHandlerOf(row)));
  EXPECT_FALSE(IsAwaitingHandler(row));
}

TEST_F(EventTest, IconRecordsAreReplacedByIdAndTheTableHolds16) {
  std::string s;
  for (int id = 1; id <= 16; ++id) s += "EvtCtrl 1, " + std::to_string(id) + ", \"icon" + std::to_string(id) + "\"\n";
  // Id 3 exists, so its record at index 2 gets the new name. Id 99 is new and finds the table
  // full; it must not displace icon16 in the last record.
  s += "EvtCtrl 1, 3, \"third\"\nEvtCtrl 1, 99, \"none\"\n";
  Run(s);
  EXPECT_EQ(Events().iconCount, 16);
  EXPECT_STREQ(Events().icons[2].name, "third");
  EXPECT_EQ(FindIconById(99), -1);
  EXPECT_STREQ(Events().icons[15].name, "icon16");
}

TEST_F(EventTest, FramesGivenReplaceOnlyThemselves) {
  // The arguments are the icon id, the frame set and then pairs of picture and duration. The first
  // call fills set 1 with pictures 100 to 115 and durations 1 to 16.
  std::string full = "EvtCtrl 2, 7, 1";
  for (int f = 0; f < 16; ++f) full += ", " + std::to_string(100 + f) + ", " + std::to_string(f + 1);
  // The second call finds the record by id 7 and gives two pairs, so frames 0 and 1 change while
  // frames 2 to 15 keep the values of the first call.
  Run(full + "\nEvtCtrl 2, 7, 1, 4, 3, 5, 3\n");
  const CategoryIconRecord& icon = Events().icons[0];
  EXPECT_EQ(Events().iconCount, 1);
  EXPECT_EQ(icon.id, 7);
  EXPECT_EQ(icon.frames[1][0].picture, 4);
  EXPECT_EQ(icon.frames[1][0].duration, 3);
  EXPECT_EQ(icon.frames[1][1].picture, 5);
  EXPECT_EQ(icon.frames[1][1].duration, 3);
  for (int f = 2; f < 16; ++f) {
    EXPECT_EQ(icon.frames[1][f].picture, 100 + f) << f;
    EXPECT_EQ(icon.frames[1][f].duration, f + 1) << f;
  }
  EXPECT_EQ(icon.frames[0][0].picture, 0);  // the other set is untouched
}

TEST_F(EventTest, PlacesAndEventsTakeTheirValuesInTableOrder) {
  // The values of each call differ from one another, so two members stored in swapped order would
  // show. The third line repeats id 5 and has to update that event instead of adding another.
  Run("EvtCtrl 3, 12, \"park\", 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120\n"
      "EvtCtrl 4, \"walk\", 5, 300, 2, 9, 12, 3, 4, 6, 77, 50, 8, 1, 2, 3\n"
      "EvtCtrl 4, \"walk2\", 5, 301\n");
  const PlaceRecord& p = Events().places[0];
  EXPECT_STREQ(p.name, "park");
  // Lists the members in argument order, so that position i matches the i-th number of the call.
  // The name is the one exception and is checked separately.
  const int32_t place[] = {p.id,         p.iconX,       p.iconY,      p.iconZ,    p.markerX,
                           p.markerY,    p.reserved,    p.redDivisor, p.redValue, p.greenDivisor,
                           p.greenValue, p.blueDivisor, p.blueValue};
  const int32_t wantPlace[] = {12, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(place[i], wantPlace[i]) << i;
  ASSERT_EQ(Events().eventCount, 1);
  const EventRecord& e = Events().events[0];
  EXPECT_STREQ(e.name, "walk2");
  // The second call gave only the enable register; the rest stayed.
  const int32_t event[] = {e.id,   e.enableRegister, e.row,    e.priority, e.placeId,    e.category,   e.categoryLimit,
                           e.days, e.userValue,      e.chance, e.iconCap,  e.weights[0], e.weights[1], e.weights[2]};
  const int32_t wantEvent[] = {5, 301, 2, 9, 12, 3, 4, 6, 77, 50, 8, 1, 2, 3};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(event[i], wantEvent[i]) << i;
}

TEST_F(EventTest, LongNamesAreCutOnACharacterBoundary) {
  // 30 single bytes and a double-byte character: 32 bytes, one too many.
  const std::string sjis = platform::Utf8ToCp932("火");
  ASSERT_EQ(sjis.size(), 2u);
  // A name keeps at most 31 bytes. Cutting 30 + 2 bytes at 31 would leave half of the double-byte
  // character, so the whole character is dropped; 29 + 2 bytes fit exactly.
  const std::string name = std::string(30, 'a') + sjis;
  Run("EvtCtrl 1, 1, \"" + name + "\"\nEvtCtrl 1, 2, \"" + std::string(29, 'b') + sjis + "\"\n");
  EXPECT_EQ(std::string(Events().icons[0].name), std::string(30, 'a'));
  EXPECT_EQ(std::string(Events().icons[1].name), std::string(29, 'b') + sjis);
}

TEST_F(EventTest, AFullRowTakesNoAppendOrInsert) {
  AddEvent(0, 0);
  for (int i = 1; i <= 20; ++i) AddEvent(i, 0);
  std::string s;
  // The sixteenth append finds 15 entries in the row and is not taken.
  for (int i = 1; i <= 16; ++i) s += "EvtCtrl 24, 1, " + std::to_string(i) + "\n";
  // The other ways in meet the same limit: 28 inserts by event index, 25 appends by id and 29
  // inserts by id. Event 20 is not in the row yet, so fullness is what keeps it out.
  s += "EvtCtrl 28, 1, 0, 20\nEvtCtrl 25, 1, 20\nEvtCtrl 29, 1, 0, 20\n";
  Run(s);
  EXPECT_EQ(Rows().count[1], 15);
  std::vector<int32_t> want;
  for (int i = 1; i <= 15; ++i) want.push_back(i);
  EXPECT_EQ(Row(1), want);
  // The row has a slot 15 in memory, but it stays 0 because a row takes 15 entries.
  EXPECT_EQ(Rows().eventIndex[1][15], 0);
}

TEST_F(EventTest, InsertMovesEntriesUpAndAPositionPastTheCountAppends) {
  for (int i = 0; i <= 5; ++i) AddEvent(10 + i, 0);
  // The row grows to {1, 2}, then {1, 3, 2} by the insert at position 1. Position 9 lies past the
  // count and appends 4. Id 15 is event 5 and goes in at position 0, giving {5, 1, 3, 2, 4}. The
  // line below has to leave that as it is: event indices 0 and 1024, row 5 and position 16 are all
  // out of range.
  Run("EvtCtrl 24, 0, 1\nEvtCtrl 24, 0, 2\nEvtCtrl 28, 0, 1, 3\nEvtCtrl 28, 0, 9, 4\nEvtCtrl 29, 0, 0, 15\n"
      "EvtCtrl 24, 0, 0\nEvtCtrl 24, 0, 1024\nEvtCtrl 24, 5, 1\nEvtCtrl 28, 0, 16, 1\n");
  EXPECT_EQ(Row(0), (std::vector<int32_t>{5, 1, 3, 2, 4}));
}

TEST_F(EventTest, CountingRemovalAgainstDroppingTheFirst) {
  AddEvent(0, 0);
  AddEvent(1, 0, 7);
  AddEvent(2, 0, 7);
  Run("EvtCtrl 24, 3, 1\nEvtCtrl 24, 3, 2\nEvtCtrl 24, 4, 1\nEvtCtrl 24, 4, 2\n");
  EXPECT_EQ(Rows().categoryCount[3][7], 2);
  // Operation 17 removes the entry at a slot and lowers the category counter; slot 5 is past the
  // count and does nothing. Operation 51 drops the first entry but leaves the counter, which is
  // why row 4 still counts 2 with one entry left.
  Run("EvtCtrl 17, 3, 0\nEvtCtrl 17, 3, 5\nEvtCtrl 51, 4\n");
  EXPECT_EQ(Row(3), std::vector<int32_t>{2});
  EXPECT_EQ(Rows().categoryCount[3][7], 1);
  EXPECT_EQ(Row(4), std::vector<int32_t>{2});
  EXPECT_EQ(Rows().categoryCount[4][7], 2);
  EXPECT_EQ(Rows().eventIndex[4][1], 0);
  EXPECT_EQ(Rows().daysLeft[4][1], 0);
  // The first call takes the last entry and the second meets an empty row, where the count must
  // stay 0 instead of going below.
  Run("EvtCtrl 51, 4\nEvtCtrl 51, 4\n");
  EXPECT_EQ(Rows().count[4], 0);
}

TEST_F(EventTest, RemovalByEventAndByIdTakesEveryMatch) {
  AddEvent(0, 0);
  AddEvent(5, 0, 1);
  AddEvent(6, 0, 1);
  AddEvent(5, 0, 1);
  // Operation 18 matches by event index over all rows. Event 1 goes twice from row 0 and once from
  // row 2, while event 3 stays although it has the same id 5. The counter of row 0 falls from 3 to
  // 1.
  Run("EvtCtrl 24, 0, 1\nEvtCtrl 24, 0, 1\nEvtCtrl 24, 0, 2\nEvtCtrl 24, 2, 1\nEvtCtrl 24, 2, 3\n"
      "EvtCtrl 18, 1\n");
  EXPECT_EQ(Row(0), std::vector<int32_t>{2});
  EXPECT_EQ(Row(2), std::vector<int32_t>{3});
  EXPECT_EQ(Rows().categoryCount[0][1], 1);
  // Operation 19 matches by id, so it takes event 1 from row 1 and event 3 from row 2. The calls
  // with 0 remove nothing.
  Run("EvtCtrl 24, 1, 1\nEvtCtrl 19, 5\nEvtCtrl 19, 0\nEvtCtrl 18, 0\n");
  EXPECT_EQ(Row(0), std::vector<int32_t>{2});
  EXPECT_TRUE(Row(1).empty());
  EXPECT_TRUE(Row(2).empty());
}

TEST_F(EventTest, FindNextWalksEveryMatchThenGivesMinusOne) {
  AddEvent(0, 0);
  AddEvent(8, 0);
  AddEvent(9, 0);
  AddEvent(8, 0);
  Run("EvtCtrl 24, 0, 2\nEvtCtrl 24, 0, 1\nEvtCtrl 24, 0, 1\nEvtCtrl 24, 2, 1\nEvtCtrl 24, 4, 3\nEvtCtrl 24, 4, 1\n");
  // Row -1 and slot -1 mean that the search starts at the beginning.
  SetRegister(100, -1);
  SetRegister(101, -1);
  std::vector<std::pair<int32_t, int32_t>> found;
  for (int call = 0; call < 6; ++call) {
    // The search keeps its place in the two registers: each call reads the last row and slot from
    // them and stores the next match. After the last match it stores -1 in both, so the sixth call
    // begins again at row 0, slot 1.
    Run("EvtCtrl 22, 100, 101, 1\n");
    found.push_back({GetRegister(100), GetRegister(101)});
  }
  const std::vector<std::pair<int32_t, int32_t>> want = {{0, 1}, {0, 2}, {2, 0}, {4, 1}, {-1, -1}, {0, 1}};
  EXPECT_EQ(found, want);
  // By id: events 1 and 3 both have id 8.
  SetRegister(100, -1);
  SetRegister(101, -1);
  found.clear();
  for (int call = 0; call < 6; ++call) {
    Run("EvtCtrl 23, 100, 101, 8\n");
    found.push_back({GetRegister(100), GetRegister(101)});
  }
  const std::vector<std::pair<int32_t, int32_t>> wantById = {{0, 1}, {0, 2}, {2, 0}, {4, 0}, {4, 1}, {-1, -1}};
  EXPECT_EQ(found, wantById);
  // A position at the end of the number range starts at the next row.
  SetRegister(100, 0);
  // Adding one to this slot would overflow. Row 1 is empty, so the next match is row 2, slot 0.
  SetRegister(101, 2147483647);
  Run("EvtCtrl 22, 100, 101, 1\n");
  EXPECT_EQ(GetRegister(100), 2);
  EXPECT_EQ(GetRegister(101), 0);
}

TEST_F(EventTest, SlotsAndFirstEntriesIntoRegisters) {
  AddEvent(0, 0);
  AddEvent(1, 0);
  // A slot past the count reads 0, while slot 16 is no slot and leaves the 55 in place. Operation
  // 50 gives the first entry, or -1 for an empty row, and again stores nothing for a row that does
  // not exist.
  Run("EvtCtrl 24, 1, 1\nEvtCtrl 21, 100, 1, 0\nEvtCtrl 21, 101, 1, 1\n@102 = 55\nEvtCtrl 21, 102, 1, 16\n"
      "EvtCtrl 50, 103, 1\nEvtCtrl 50, 104, 2\n@105 = 55\nEvtCtrl 50, 105, 5\n");
  const int32_t want[] = {1, 0, 55, 1, -1, 55};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetRegister(100 + i), want[i]) << i;
}

TEST_F(EventTest, BytesUnpackSignedAndPackIntoPlace) {
  // Read from the low byte up: 0x7F is 127, 0x01 is 1, 0xFF is -1 and 0x80 is -128.
  SetRegister(100, static_cast<int32_t>(0x80FF017Fu));
  Run("EvtCtrl 36, 100, 110, 111, 112, 113\n");
  EXPECT_EQ(GetRegister(110), 127);
  EXPECT_EQ(GetRegister(111), 1);
  EXPECT_EQ(GetRegister(112), -1);
  EXPECT_EQ(GetRegister(113), -128);
  SetRegister(120, 0x11223344);
  SetRegister(121, 0x1AB);
  SetRegister(122, -2);
  // Each source gives its low byte: 0x1AB puts 0xAB into byte 0 and -2 puts 0xFE into byte 2. A
  // source register of -1 keeps the byte, so 0x33 and 0x11 survive.
  Run("EvtCtrl 35, 120, 121, -1, 122, -1\n");
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(120)), 0x11FE33ABu);
}

TEST_F(EventTest, EnableRegistersOfEveryEventWithTheId) {
  AddEvent(0, 0);
  AddEvent(4, 0).enableRegister = 200;
  AddEvent(4, 0).enableRegister = 201;
  AddEvent(4, 0).enableRegister = -1;
  SetRegister(110, 3);
  SetRegister(201, 0x7F00);
  // Writes 3 into the low byte of the enable register of each event with id 4, and -1 leaves the
  // other bytes alone: 0x7F00 becomes 0x7F03. The third event has no enable register and is passed
  // over.
  Run("EvtCtrl 37, 4, 110, -1, -1, -1\n");
  EXPECT_EQ(GetRegister(200), 3);
  EXPECT_EQ(GetRegister(201), 0x7F03);
  // Both enable registers are read into the same targets, so the later one stays. Register 200 has
  // 0 in its second byte and register 201 has 0x7F, hence 127.
  Run("EvtCtrl 38, 4, 120, 121, -1, -1\n");
  EXPECT_EQ(GetRegister(120), 3);
  EXPECT_EQ(GetRegister(121), 127);  // the last event's bytes
}

TEST_F(EventTest, IdAndIndexBothWays) {
  AddEvent(0, 0);
  AddEvent(3, 0);
  AddEvent(7, 0);
  AddEvent(11, 0);
  AddEvent(7, 0);
  SetRegister(100, 7);
  SetRegister(101, -1);
  // A given id is looked up and its index stored. Events 2 and 4 both have id 7, and the lower
  // index is taken.
  Run("EvtCtrl 39, 100, 101\n");
  EXPECT_EQ(GetRegister(100), 7);
  EXPECT_EQ(GetRegister(101), 2);
  SetRegister(100, -1);
  SetRegister(101, 3);
  // With -1 as the id the lookup goes the other way, from index 3 to id 11.
  Run("EvtCtrl 39, 100, 101\n");
  EXPECT_EQ(GetRegister(100), 11);
  EXPECT_EQ(GetRegister(101), 3);
  SetRegister(100, 42);
  SetRegister(101, -5);
  Run("EvtCtrl 39, 100, 101\n");
  EXPECT_EQ(GetRegister(101), -5);  // no event has id 42
}

TEST_F(EventTest, ReadingAnEventPastTheCountStoresOnlyMinusOne) {
  AddEvent(0, 0);
  for (int r = 100; r < 114; ++r) SetRegister(r, 555);
  // Register 112 carries the index. One event exists, so index 1 is the first one past the count.
  SetRegister(112, 1);
  Run("EvtCtrl 33, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113\n");
  EXPECT_EQ(GetRegister(112), -1);
  for (int r = 100; r < 112; ++r) EXPECT_EQ(GetRegister(r), 555) << r;
}

TEST_F(EventTest, ReadingAndWritingAnEventThroughRegisters) {
  AddEvent(0, 0);
  EventRecord& e = AddEvent(21, 3, 5);
  SetRecordName(e.name, "festival");
  e.enableRegister = 400;
  e.priority = 6;
  e.placeId = 12;
  e.userValue = 99;
  // Only the third weight is above 0, so the pick stored in register 122 is 2 whatever number is
  // drawn.
  e.weights[0] = 0;
  e.weights[1] = 0;
  e.weights[2] = 5;
  SetRegister(112, 1);
  SetRegister(113, 12345);
  // The registers after the name and the id stand in the order of the record's members. The last
  // three are the weighted pick, the index to read and the seed register for the pick, which is
  // why register 113 has changed afterwards.
  Run("EvtCtrl 33, 100, 110, 111, 114, 115, 116, 117, 118, 119, 120, 121, 122, 112, 113\n");
  EXPECT_EQ(runner.Text(100), "festival");
  const int32_t want[] = {21, 400, 3, 6, 12, 5, 99, 0, 0, 5};
  const int regs[] = {110, 111, 114, 115, 116, 117, 118, 119, 120, 121};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(GetRegister(regs[i]), want[i]) << i;
  EXPECT_EQ(GetRegister(122), 2);
  EXPECT_EQ(GetRegister(112), 1);
  EXPECT_NE(GetRegister(113), 12345);  // the seed moved on

  SetRegister(130, 8);
  SetRegister(131, -4);
  // A register of -1 leaves its member alone, so this call changes just the priority and the user
  // value, and writes back the name that text 100 still holds. Index 2 is past the two events, so
  // the second line changes nothing.
  Run("EvtCtrl 34, 1, 100, -1, -1, -1, 130, -1, -1, 131, -1, -1, -1\nEvtCtrl 34, 2, -1, 130\n");
  EXPECT_EQ(e.priority, 8);
  EXPECT_EQ(e.userValue, -4);
  EXPECT_EQ(e.id, 21);
  EXPECT_STREQ(e.name, "festival");
}

TEST_F(EventTest, TheSeedRegisterTakesTheRandomState) {
  SetRandomState(0xABCDEF);
  Run("EvtCtrl 32, 100, 0\n");
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(100)), 0xABCDEFu);
  // A register below 0 stores nothing anywhere, and without a reseed the
  // state stays.
  const std::vector<int32_t> before(Registers().begin(), Registers().end());
  Run("EvtCtrl 32, -1, 0\n");
  EXPECT_EQ(std::vector<int32_t>(Registers().begin(), Registers().end()), before);
  EXPECT_EQ(RandomState(), 0xABCDEFu);
}

TEST_F(EventTest, NothingHappensWhileThePageIsReplayed) {
  FillScheduler();
  SetRandomState(0x5150);
  for (int r = 100; r < 110; ++r) SetRegister(r, 4000 + r);
  const std::vector<uint8_t> before = SchedulerBytes();
  // Mixes operations that change the tables, the rows, the random state, the registers and the
  // calendar, so each kind of effect has something in the checks below that would show it.
  const std::string script =
      "EvtCtrl 0\nEvtCtrl 1, 9, \"new\"\nEvtCtrl 16, -1\nEvtCtrl 24, 0, 7\nEvtCtrl 32, 100, 1\n"
      "EvtCtrl 21, 101, 0, 0\nEvtCtrl 36, 102, 103, 104, 105, 106\nEvtCtrl 48, 107, 1\nEvtCtrl 248, 108, 102, 2, 0\n";
  // The gate closes when the replay bit is set and the object being replayed is the main context
  // object, so both are set before the script runs.
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject;
  Run(script);
  EXPECT_TRUE(ReplayGateClosed());
  EXPECT_FALSE(PlanCalendar().open);
  EXPECT_TRUE(SchedulerBytes() == before);
  EXPECT_EQ(RandomState(), 0x5150u);
  for (int r = 100; r < 110; ++r) EXPECT_EQ(GetRegister(r), 4000 + r) << r;

  // The replay bit for another object leaves the gate open: the same script acts.
  ScriptRun().replayObject = kMainContextObject - 1;
  Run(script);
  EXPECT_TRUE(PlanCalendar().open);
  // One icon and not three: EvtCtrl 0 cleared the two from FillScheduler before the script added
  // its own.
  EXPECT_EQ(Events().iconCount, 1);
  EXPECT_NE(RandomState(), 0x5150u);
  EXPECT_EQ(GetRegister(101), 7);  // the rows cleared, then the append
  // Takes the replay bit off again, so the changed run mode does not outlast the test.
  ScriptRun().runModeFlags &= ~kRunModeReplay;
}

TEST_F(EventTest, ClearingOneRowEmptiesItAndItsCountersOnly) {
  FillScheduler();
  // FillScheduler raises only the counters of the categories it uses. Giving each counter of row 2
  // a value above 0 makes one that is not cleared visible.
  for (int c = 0; c < kCategoryCount; ++c) Rows().categoryCount[2][c] = c + 1;
  ASSERT_EQ(Rows().count[2], 5);
  ASSERT_EQ(Rows().daysLeft[2][4], 8);
  // Copied by value, because Rows() refers to the live rows that the next command changes.
  const ScheduleRows before = Rows();
  Run("EvtCtrl 16, 2\n");
  const ScheduleRows& after = Rows();
  EXPECT_EQ(after.count[2], 0);
  for (int i = 0; i < kRowSlotCount; ++i) {
    EXPECT_EQ(after.eventIndex[2][i], 0) << i;
    EXPECT_EQ(after.daysLeft[2][i], 0) << i;
  }
  for (int c = 0; c < kCategoryCount; ++c) EXPECT_EQ(after.categoryCount[2][c], 0) << c;
  for (int row : {0, 1, 3, 4}) {
    EXPECT_EQ(after.count[row], before.count[row]) << row;
    EXPECT_EQ(after.eventIndex[row], before.eventIndex[row]) << row;
    EXPECT_EQ(after.daysLeft[row], before.daysLeft[row]) << row;
    EXPECT_EQ(after.categoryCount[row], before.categoryCount[row]) << row;
  }
  // Rows past 4 are no rows.
  const std::vector<uint8_t> kept = SchedulerBytes();
  Run("EvtCtrl 16, 5\nEvtCtrl 16, 1000\n");
  EXPECT_TRUE(SchedulerBytes() == kept);
  // Row 0, the first, is cleared alone as well.
  Run("EvtCtrl 16, 0\n");
  EXPECT_EQ(Rows().count[0], 0);
  EXPECT_EQ(Rows().categoryCount[0][1], 0);
  EXPECT_EQ(Rows().count[1], 5);
  EXPECT_EQ(Rows().categoryCount[1][1], 1);
}

// The clock formula: milliseconds + month x day + weekday x hour - minute x
// second + year, in 32 bits; here 16 + 1 - 3481 + 2000 wraps below zero.
TEST_F(EventTest, AReseedStartsTheStreamTheClockGives) {
  // The fields after the year are month, weekday, day, hour, minute, second and millisecond. They
  // are chosen so that minute times second, 3481, outweighs the rest of the sum.
  platform::UseManualClock(0, platform::CalendarTime{2000, 1, 6, 1, 0, 59, 59, 0});
  const uint32_t seed = 16u + 1u * 1u + 6u * 0u - 59u * 59u + 2000u;  // the tick moves the clock 16 ms
  // 16 + 1 + 0 - 3481 + 2000 is -1464, which is 0xFFFFFA48 as an unsigned 32-bit number.
  ASSERT_EQ(seed, 0xFFFFFA48u);
  // Ten events of chance 50 in row 1: the daily step draws once for each.
  AddEvent(0, 0);
  SetRegister(301, 1);
  for (int i = 1; i <= 10; ++i) {
    EventRecord& e = AddEvent(i, 1);
    e.enableRegister = 301;
    e.chance = 50;
  }
  SetRandomState(77);
  SetRegister(100, 5);
  // Register 110 saves the seed before the daily step, since the step's draws move register 100
  // on.
  Run("EvtCtrl 32, 100, 1\n@110 = @100\nEvtCtrl 48, 100, 0\n");
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(110)), seed);
  EXPECT_EQ(RandomState(), seed);  // the draws of the step left it as the reseed set it
  std::vector<int32_t> want;
  uint32_t s = seed;
  for (int i = 1; i <= 10; ++i) {
    s = NextState(s);
    if ((s >> 16) % 100 < 50) want.push_back(i);
  }
  // If the stream let in no event or all ten, the comparison of the rows would say little about
  // the rolls, so the test insists on something in between.
  ASSERT_FALSE(want.empty());
  ASSERT_LT(want.size(), 10u);
  EXPECT_EQ(Row(1), want);
  EXPECT_EQ(static_cast<uint32_t>(GetRegister(100)), s);

  // Without a register the reseed still happens.
  platform::UseManualClock(1000, platform::CalendarTime{2024, 5, 3, 17, 12, 30, 45, 0});
  SetRandomState(77);
  Run("EvtCtrl 32, -1, 1\n");
  // 1016 + 85 + 36 - 1350 + 2024 = 1811. The millisecond count again includes the 16 ms tick.
  EXPECT_EQ(RandomState(), 1016u + 5u * 17u + 3u * 12u - 30u * 45u + 2024u);
}

TEST_F(EventTest, OperationsNotListedDoNothing) {
  FillScheduler();
  Run("EvtCtrl 0\n");  // the calendar open, so that date operations could act
  ASSERT_TRUE(PlanCalendar().open);
  // EvtCtrl 0 emptied the tables and rows, so they are filled again; an operation that clears them
  // then has something to clear.
  FillScheduler();
  SetRandomState(0x2468);
  for (int r = 100; r < 120; ++r) SetRegister(r, 7000 + r);
  const std::vector<uint8_t> before = SchedulerBytes();
  const Date today = PlanCalendar().today.date;
  const Date view = ViewDay().date;
  // Numbers between the listed ones, past the last, negative, and ones whose
  // low byte is a listed operation (256: 0, 272: 16, 304: 48, 496: 240).
  const int32_t unlisted[] = {5,   6,   15,  20,  26,  27,  30,  40,  47,  52,   63, 67,  100,
                              239, 243, 247, 249, 255, 256, 272, 304, 496, 1000, -1, -16, -48};
  for (int32_t op : unlisted) {
    // The arguments name registers inside the watched range 100 to 119, so an operation that
    // stored a result through them would be noticed.
    Run("EvtCtrl " + std::to_string(op) + ", 100, 1, 2, 101, 102, 103, 104, 105, 106, 107, 108\n");
    EXPECT_TRUE(SchedulerBytes() == before) << op;
    EXPECT_EQ(RandomState(), 0x2468u) << op;
    EXPECT_TRUE(PlanCalendar().open) << op;
    EXPECT_EQ(std::memcmp(&PlanCalendar().today.date, &today, sizeof(Date)), 0) << op;
    EXPECT_EQ(std::memcmp(&ViewDay().date, &view, sizeof(Date)), 0) << op;
    for (int r = 100; r < 120; ++r) EXPECT_EQ(GetRegister(r), 7000 + r) << op << " register " << r;
  }
  // An unlisted operation must be silent too: each line in the runner's log counts as a failure.
  for (const std::string& line : runner.log()) ADD_FAILURE() << line;
}

// Opens the calendar through the script before each test, because the date operations do nothing
// while it is closed.
class EventDateTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    Run("EvtCtrl 0\n");
    ASSERT_TRUE(PlanCalendar().open);
  }
};

TEST_F(EventDateTest, InitOpensOnTheFifteenthOfMarch2005AndEmptiesTheTables) {
  EXPECT_EQ(Events().eventCount, 0);
  const Date& today = PlanCalendar().today.date;
  EXPECT_EQ(today.year, 2005);
  EXPECT_EQ(today.month, 3);
  EXPECT_EQ(today.day, 15);
  // The view day starts at the end of the month and apart from today. 31 March 2005 is 16 days
  // after Tuesday the 15th, which makes it a Thursday, 4.
  EXPECT_EQ(ViewDay().date.day, 31);
  EXPECT_EQ(ViewDay().date.weekday, 4);
}

// Flags 3087 = 0xC0F: year, month, day, weekday and both names.
TEST_F(EventDateTest, TodaysFieldsAndNames) {
  // Filling the registers first shows where storing stops: six fields take registers 100 to 105,
  // and register 107 has to keep its 777.
  for (int r = 100; r < 110; ++r) SetRegister(r, 777);
  Run("EvtCtrl 66, 100, 3087\n");
  EXPECT_EQ(GetRegister(100), 2005);
  EXPECT_EQ(GetRegister(101), 3);
  EXPECT_EQ(GetRegister(102), 15);
  EXPECT_EQ(GetRegister(103), 2);
  EXPECT_EQ(runner.Text(104), platform::Utf8ToCp932("火"));
  // Lunar 2/6: the new moon of 2005-03-10 began the second month.
  EXPECT_EQ(runner.Text(105), platform::Utf8ToCp932("先勝"));
  EXPECT_EQ(GetRegister(107), 777);
}

// 8452 = 0x2104: day, six-day index, distance; -2147483643 = 0x80000005:
// the view day's year and day.
TEST_F(EventDateTest, FieldsSkipClearBitsAndTheDistanceOfTheDays) {
  // Each set bit takes the next register, so clear bits leave no gaps. The top bit of the second
  // flags word selects the view day instead of today. The distance is 15 - 31 = -16.
  Run("EvtCtrl 66, 100, 8452\nEvtCtrl 66, 110, -2147483643\n");
  EXPECT_EQ(GetRegister(100), 15);   // day
  EXPECT_EQ(GetRegister(101), 0);    // six-day index
  EXPECT_EQ(GetRegister(102), -16);  // today minus the view day
  EXPECT_EQ(GetRegister(110), 2005);
  EXPECT_EQ(GetRegister(111), 31);
}

// -2147483633 = 0x8000000F: the view day's year, month, day and weekday,
// set from the registers first.
TEST_F(EventDateTest, MovingTheViewDayNormalises) {
  const int32_t view[] = {2005, 3, 31, 0};
  for (int i = 0; i < 4; ++i) SetRegister(100 + i, view[i]);
  // The fields are loaded from the registers first, then the view day moves by 1, and the result
  // is stored back. 31 March becomes 1 April. The weekday goes in as 0 and comes back as 5,
  // Friday, so it is worked out anew from the date.
  Run("EvtCtrl 64, 100, -2147483633, 1, 0, 0\n");
  EXPECT_EQ(GetRegister(100), 2005);
  EXPECT_EQ(GetRegister(101), 4);
  EXPECT_EQ(GetRegister(102), 1);
  EXPECT_EQ(GetRegister(103), 5);
  // Today by a day and 90 minutes, through the month's end.
  Run("EvtCtrl 64, -1, 0, 0, 17, 90\nEvtCtrl 66, 110, 63\n");
  const int32_t want[] = {2005, 4, 1, 5, 1, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetRegister(110 + i), want[i]) << i;
}

TEST_F(EventDateTest, SettingFieldsOutsideTheCalendarKeepsTheRecord) {
  SetRegister(100, 2006);
  SetRegister(101, 13);
  SetRegister(102, 1);
  // Flags 7 select year, month and day. Setting does not carry as NormalizeDate does: month 13
  // refuses the date as a whole, so the year stays 2005 as well.
  Run("EvtCtrl 65, 100, 7\n");
  EXPECT_EQ(PlanCalendar().today.date.year, 2005);
  EXPECT_EQ(GetRegister(101), 3);  // the fields as kept are stored back
  SetRegister(100, 2005);
  SetRegister(101, 2);
  // 29 February is refused for 2005 but taken below for 2004, so the day is checked against the
  // length of the month in that year.
  SetRegister(102, 29);
  Run("EvtCtrl 65, 100, 7\n");
  EXPECT_EQ(PlanCalendar().today.date.month, 3);
  SetRegister(100, 2004);
  SetRegister(101, 2);
  SetRegister(102, 29);
  Run("EvtCtrl 65, 100, 7\n");
  EXPECT_EQ(PlanCalendar().today.date.year, 2004);
  EXPECT_EQ(PlanCalendar().today.date.month, 2);
  EXPECT_EQ(PlanCalendar().today.date.day, 29);
  // 29 February 2004 was a Sunday, 0; the 2 is still the weekday of 15 March 2005, since flags 7
  // do not include it.
  EXPECT_EQ(PlanCalendar().today.date.weekday, 2);  // not normalised: kept
}

// A time of day outside the clock is refused with the whole date, as a
// month or day outside the calendar is: the record keeps its day and hour.
TEST_F(EventDateTest, SettingATimeOutsideTheClockKeepsTheRecord) {
  const Date kept = PlanCalendar().today.date;
  const struct {
    uint32_t flags;
    int32_t value;
    bool taken;
  } cases[] = {
      {0x10, 24, false}, {0x10, -1, false}, {0x10, 23, true},    {0x20, 60, false}, {0x20, 59, true},
      {0x40, 60, false}, {0x40, 0, true},   {0x80, 1000, false}, {0x80, 999, true},
  };
  for (const auto& c : cases) {
    // A case that was taken changes today, so each case starts again from the kept date.
    PlanCalendar().today.date = kept;
    SetRegister(100, 2005);
    SetRegister(101, 3);
    SetRegister(102, 10);
    // Fields fill the registers in bit order without gaps. With one time bit set, its value is
    // therefore the fourth, in register 103, whichever unit it is.
    SetRegister(103, c.value);
    Run("EvtCtrl 65, 100, " + std::to_string(0x7 | c.flags) + "\n");
    const Date& d = PlanCalendar().today.date;
    // The day shows whether the date was taken as a whole. The time field alone may not, as a
    // taken value of 0 can equal what was there before.
    EXPECT_EQ(d.day, c.taken ? 10 : kept.day) << c.flags << " " << c.value;
    const int32_t field = c.flags == 0x10   ? d.hour
                          : c.flags == 0x20 ? d.minute
                          : c.flags == 0x40 ? d.second
                                            : d.millisecond;
    const int32_t keptField = c.flags == 0x10   ? kept.hour
                              : c.flags == 0x20 ? kept.minute
                              : c.flags == 0x40 ? kept.second
                                                : kept.millisecond;
    EXPECT_EQ(field, c.taken ? c.value : keptField) << c.flags << " " << c.value;
  }
}

TEST_F(EventDateTest, DateOperationsNeedAnOpenCalendar) {
  // Operation 31 closes the calendar. The read that follows must leave the 9 in place and not
  // store a year.
  Run("EvtCtrl 31\n@100 = 9\nEvtCtrl 66, 100, 1\n");
  EXPECT_FALSE(PlanCalendar().open);
  EXPECT_EQ(GetRegister(100), 9);
}

}  // namespace
}  // namespace emaki
