// The exceptions of a restore, field by field: each leaves aside the fields
// its rule names and compares every other, on the page the restore enters
// and on the pages after it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "twin/twin_driver.h"

namespace emaki::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

DigestRecord Record(int page, Fields fields) {
  DigestRecord r;
  r.page = page;
  r.at = "page";
  r.fields = std::move(fields);
  return r;
}

// The page a restore enters: surface 12 and objects 1400 on the snapshot
// lists, the looping sound of register 40 on channel 5, page 7.
Fields Entered() {
  return {{"keep.surfaces", ""},    {"keep.objects", ""}, {"snap.surfaces", "12"}, {"snap.objects", "1400"},
          {"reg.40", "1701998445"}, {"reg.45", "5"},      {"page.current", "7"}};
}

struct Row {
  const char* field;
  const char* straight;  // "(none)": the straight play lacks the field
  const char* twin;
  bool laterPage;  // on the page after the entered one, not the entered one
  bool excused;
  RestoreKind kind = RestoreKind::kNewProcess;
  // What the restoring process held in the field just before the restore.
  const char* before = "(none)";
};

// The fields with `field` set to `value` ("(none)": taken out).
Fields With(Fields fields, const char* field, const char* value) {
  std::erase_if(fields, [&](const auto& f) { return f.first == field; });
  if (std::string(value) != "(none)") fields.emplace_back(field, value);
  return fields;
}

// The straight play and the twin agree on the entered page and the next
// but for the row's field on one of them; the twin played page 7 before.
std::string Difference(const Row& row, const Fields& straightBase, const Fields& twinBase) {
  Digest straight;
  Digest twin;
  const bool later = row.laterPage;
  straight.records.push_back(Record(1, later ? With(straightBase, row.field, row.straight) : straightBase));
  twin.records.push_back(Record(1, later ? With(twinBase, row.field, row.straight) : twinBase));
  if (!later) {
    straight.records[0] = Record(1, With(straightBase, row.field, row.straight));
    twin.records[0] = Record(1, With(twinBase, row.field, row.twin));
  } else {
    straight.records.push_back(Record(2, With(straightBase, row.field, row.straight)));
    twin.records.push_back(Record(2, With(twinBase, row.field, row.twin)));
  }
  // The play before the restore went from page 7 on to page 8.
  const std::vector<DigestRecord> played = {Record(1, {{"page.current", "7"}}), Record(2, {{"page.current", "8"}})};
  const DigestRecord restoringBefore = Record(2, With({}, row.field, row.before));
  std::vector<DigestException> exceptions = RestoreExceptions(row.kind);
  const std::vector<DigestException> kept =
      KeptByRestore(twin.records[0], &straight.records[0], &played, &restoringBefore);
  exceptions.insert(exceptions.end(), kept.begin(), kept.end());
  return CompareDigests(straight, 0, twin, 0, exceptions);
}

// Object records of 27 words, the last the effect-slot number.
constexpr char kEffectSlotSeven[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,7";
constexpr char kEffectSlotNine[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,9";
constexpr char kEffectSlotNone[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,0";

TEST(TwinExceptions, EachLeavesAsideOnlyTheFieldsItNames) {
  constexpr RestoreKind kSame = RestoreKind::kSameProcess;
  constexpr RestoreKind kNew = RestoreKind::kNewProcess;
  const Row rows[] = {
      // Registers: 2000 to 4999 are not in a page snapshot, 0 to 1999 are;
      // a restore leaves the others as they were (a new process's as its
      // start made them), and nothing else.
      {"reg.2000", "1", "2", false, true, kNew, "2"},
      {"reg.4999", "1", "2", true, true, kNew, "2"},
      {"reg.2000", "1", "2", false, true, kSame, "2"},
      {"reg.2000", "1", "2", false, false, kSame},
      {"reg.4999", "1", "2", true, false, kSame, "1"},
      {"reg.4999", "1", "2", true, false, kNew, "3"},
      {"reg.250", "1", "(none)", false, false},
      {"reg.20", "1", "2", true, false},
      {"reg.2", "1", "2", false, false},
      {"reg.1999", "1", "2", false, false},
      {"reg.200", "1", "2", true, false},
      // PCM channels: the looping sound's channel is started again; the
      // others keep what the restoring process had there, and nothing else.
      {"pcm.3", "se1.ogg,4,3,0,0,100,100", "(none)", false, true},
      {"pcm.3", "se1.ogg,4,3,0,0,100,100", "se2.ogg,4,3,0,0,100,100", false, true, kSame, "se2.ogg,4,3,0,0,100,100"},
      {"pcm.30", "seok.wav,3,30,-1,-1,100,100", "(none)", false, false, kSame, "seok.wav,3,30,-1,-1,100,100"},
      {"pcm.3", "se1.ogg,4,3,0,0,100,100", "se2.ogg,4,3,0,0,100,100", true, false, kNew, "se3.ogg,4,3,0,0,100,100"},
      {"pcm.5", "loop.ogg,4,5,0,0,100,100", "(none)", false, false},
      {"pcm.5", "loop.ogg,4,5,0,0,100,100", "loop.ogg,4,5,0,0,50,50", true, false},
      // A surface on no list: freed on the entered page; later only while
      // the straight play holds it as it held it there.
      {"surf.13.name", "title.png", "(none)", false, true},
      {"surf.13.name", "title.png", "(none)", true, true},
      {"surf.13.name", "title.png", "other.png", false, false},
      {"surf.12.name", "a.png", "(none)", false, false},
      // Read marks: a page whose end was reached before the restore is read.
      {"page.read", "0", "1", false, true},
      {"page.read", "0", "1", true, true},
      {"page.read", "1", "0", false, false},
      // The chip emitter: only the empty one a restore makes.
      {"image.chip", "0,0,0,0", "1,1,0,0", false, true},
      {"image.chip", "0,0,0,0", "1,1,0,3", false, false},
      {"image.chip", "2,2,0,0", "1,1,0,0", false, false},
      // The chips: a restore frees them all and spawns new ones.
      {"chip.5", "1,2", "(none)", true, true},
      {"chip.mode", "1", "0", false, false},
      // Control windows and fields: left as the restoring process had them.
      {"ctlwin.3.item.0", "1,2", "3,4", true, true, kNew, "3,4"},
      {"ctlwin.3.item.0", "1,2", "3,4", false, true, kSame, "3,4"},
      {"ctlwin.3.item.0", "1,2", "3,4", true, false, kNew, "1,2"},
      {"ctlwin.3.header", "1,2", "(none)", false, false, kSame, "1,2"},
      {"ctlwinx", "1", "2", false, false},
      {"field.2.text", "Taro", "(none)", true, true},
      {"field.2.text", "Taro", "(none)", false, false, kSame, "Taro"},
      {"field.active", "2", "-1", false, true, kNew, "-1"},
      {"field.active", "2", "-1", false, false, kNew, "2"},
      // Popup menus: as they were, closed (flags without the open bit and
      // the lit items); the queue as it was.
      {"popup.2", "5,1,2", "256,1,2", false, true, kSame, "1073742085,1,2"},
      {"popup.2", "5,1,2", "1073742085,1,2", false, false, kSame, "1073742085,1,2"},
      {"popup.2", "5,1,2", "256,1,3", false, false, kSame, "1073742085,1,2"},
      {"popup.queue", "257", "(none)", false, true, kSame},
      {"popup.queue", "257", "(none)", false, false, kSame, "257"},
      // The main script's name: spelled one way at the start and after a
      // restore, so compared whole; the current script file only by the
      // script it names.
      {"obj.1500.script", "_system", "_system.qbs", false, false},
      {"obj.1500.script", "chapter1.qbs", "Chapter1", true, false},
      {"obj.1500.script", "_system", "chapter1.qbs", false, false},
      {"obj.1500.script", "_system", "(none)", false, false},
      {"run.script", "_system.qbs", "_system", false, true},
      {"run.script", "chapter1.qbs", "Chapter1", true, true},
      {"run.script", "", "_system.qbs", false, false},
      {"run.script", "_system.qbs", "_load.qbs", true, false},
      {"run.scriptx", "_system.qbs", "_system", false, false},
      // Run modes: a restore clears skip and auto (0x400, 0x800, 0x4000000,
      // 0x8000000) on the page it enters, and nothing else, nor later.
      {"run.modes", "00000400", "00000000", false, true},
      {"run.modes", "08000800", "00000000", false, true, kSame},
      {"run.modes", "00000400", "00000000", true, false},
      {"run.modes", "00000402", "00000000", false, false},
      {"run.modes", "00000000", "00000400", false, false},
      // The key-release bit 0x8, which the skip and auto bits set and a
      // restore leaves: a new process has its own start's, on every page
      // after; a restore in the same process keeps it.
      {"run.modes", "01000108", "01000100", false, true},
      {"run.modes", "01000108", "01000100", true, true},
      {"run.modes", "01000908", "01000100", false, true},
      {"run.modes", "01000108", "01000100", true, false, kSame},
      {"run.modes", "01000108", "01000100", false, false, kSame},
      {"run.modes", "01020108", "01000100", true, false},
      // An object's effect-slot number (word 26) is the restore's own new
      // one; its being 0 is compared, and the block it numbers by its owner.
      {"obj.1400", kEffectSlotSeven, kEffectSlotNine, true, true, kSame},
      {"obj.1400", kEffectSlotSeven, kEffectSlotNine, false, true},
      {"obj.1400", kEffectSlotSeven, kEffectSlotNone, true, false, kSame},
      {"obj.1400", kEffectSlotNone, kEffectSlotNine, false, false},
      {"effparams.obj.1400", "1,2,3", "1,2,4", true, false, kSame},
      // The lists themselves: a new process's on the entered page only; a
      // rewind compares them.
      {"snap.objects", "1400,20", "1400", false, true, kNew},
      {"snap.objects", "1400,20", "1400", true, false, kNew},
      {"snap.objects", "1400,20", "1400", false, false, kSame},
      {"keep.surfaces", "12", "", false, false, kSame},
      // Blocks of the page image compare on every page.
      {"image.cursor.file", "arrow.ani", "(none)", false, false},
      {"image.motion.slot.0", "1,2", "1,3", true, false},
      {"msgwin.0.colours", "1,2", "1,3", false, false},
      {"sound.masters", "100,100", "50,50", true, false},
      {"obj.1400.locals", "1", "2", false, false},
      // The system voices, the voice waits and channels, the configuration
      // pages, the replay state and the cursor's key move: in no page
      // snapshot, so left as the restoring process had them, and nothing else.
      {"sysvoice.1.1", "1,1,0,10,1,v01", "(none)", false, true, kNew},
      {"sysvoice.1.1", "1,1,0,10,1,v01", "(none)", false, false, kSame, "1,1,0,10,1,v01"},
      {"voice.wait", "0000000000000003", "0000000000000000", true, true, kNew, "0000000000000000"},
      {"voice.wait", "0000000000000003", "0000000000000000", true, false, kNew, "0000000000000003"},
      {"voice.channels", "8,-1,-1,-1", "0,0,0,0", false, false, kSame, "8,-1,-1,-1"},
      {"cfgpage.0.a", "1,2", "(none)", false, true, kNew},
      {"cfgpage.0.texts", "on;off", "on;on", false, false, kSame, "on;off"},
      {"replay.pens", "288,50,288,50", "0,0,0,0", false, true, kNew, "0,0,0,0"},
      {"replay.pens", "288,50,288,50", "0,0,0,0", true, false, kSame, "336,14,336,14"},
      {"replay", "-1,-1,0,-1", "1500,7,0,3", false, false, kSame, "-1,-1,0,-1"},
      {"cursor.move", "0000000000000001", "0000000000000000", false, true, kSame, "0000000000000000"},
      {"cursor.move", "0000000000000001", "0000000000000000", false, false, kNew, "0000000000000001"},
      // The cursor animations run on through a restore; their frames and
      // choices compare as they were.
      {"cursor.playback", "0,0;17,0", "0,0;18,0", true, true, kSame},
      {"cursor.playback", "0,0;17,0", "0,0;2,1", false, true, kNew},
      {"cursor.anims", "00000000000000a1", "00000000000000b2", true, false, kSame, "00000000000000a1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " straight " + row.straight + " twin " + row.twin +
                 (row.laterPage ? " on a later page" : " on the entered page") + ", before the restore " + row.before +
                 (row.kind == RestoreKind::kSameProcess ? ", in the same process" : ", in a new process"));
    const std::string difference = Difference(row, Entered(), Entered());
    if (row.excused) {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find(std::string(" ") + row.field), std::string::npos) << difference;
    }
  }
}

// A surface on no list that the straight play remade after the entered
// page must be made by the twin as well.
TEST(TwinExceptions, AFreedSurfaceTheStraightPlayMadeAgainIsCompared) {
  Digest straight;
  Digest twin;
  straight.records.push_back(Record(1, With(Entered(), "surf.13.name", "title.png")));
  twin.records.push_back(Record(1, Entered()));
  straight.records.push_back(Record(2, With(Entered(), "surf.13.name", "menu.png")));
  twin.records.push_back(Record(2, Entered()));
  std::vector<DigestException> exceptions = RestoreExceptions();
  const std::vector<DigestException> kept = KeptByRestore(twin.records[0], &straight.records[0]);
  exceptions.insert(exceptions.end(), kept.begin(), kept.end());
  const std::string difference = CompareDigests(straight, 0, twin, 0, exceptions);
  EXPECT_NE(difference.find("surf.13.name: straight menu.png, twin (none)"), std::string::npos) << difference;
}

// The thread list leaves aside the entries of the objects the restore
// freed (on no list, gone in the twin), and compares the rest, closed up:
// the entries after a freed one stand one position lower.
TEST(TwinExceptions, TheThreadListLeavesAsideOnlyTheFreedObjects) {
  const Fields straightFields = With(With(Entered(), "obj.848", "1,2"), "obj.1400", "3,4");
  const Fields twinFields = With(Entered(), "obj.1400", "3,4");
  for (const auto& [twinThreads, excused] :
       {std::pair{"1400@0", true}, std::pair{"1400@20", false}, std::pair{"1400@1", false}, std::pair{"", false}}) {
    SCOPED_TRACE(twinThreads);
    Digest straight;
    Digest twin;
    straight.records.push_back(Record(1, With(straightFields, "threads", "848@10;1400@20")));
    twin.records.push_back(Record(1, With(twinFields, "threads", twinThreads)));
    std::vector<DigestException> exceptions = RestoreExceptions();
    const std::vector<DigestException> kept = KeptByRestore(twin.records[0], &straight.records[0]);
    exceptions.insert(exceptions.end(), kept.begin(), kept.end());
    const std::string difference = CompareDigests(straight, 0, twin, 0, exceptions);
    if (excused) {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find("threads"), std::string::npos) << difference;
    }
  }
}

// The numbered exceptions of a game: objects 70 to 75 and their fields,
// not 700 to 759 nor 7.
TEST(TwinExceptions, ANumberedRangeNamesItsNumbersOnly) {
  const DigestException e = Numbered("obj.", 70, 75, "*", "a game's snow chips");
  const DigestRecord record;
  const std::string a = "1";
  const std::string b = "2";
  for (const auto& [field, named] :
       {std::pair{"obj.70", true}, std::pair{"obj.75.locals", true}, std::pair{"obj.72", true},
        std::pair{"obj.700", false}, std::pair{"obj.759", false}, std::pair{"obj.7", false}, std::pair{"obj.76", false},
        std::pair{"obj.070", false}, std::pair{"obj.70x", false}}) {
    EXPECT_EQ(LeavesAside(e, field, &a, &b, record, false), named) << field;
  }
}

// The overlay-off flag: the twin's may be what a popup menu the restore
// closed saved when it opened (bit 9 of its flags), only where the
// straight play's menu stands open (the flag 1).
// The overlay-off flag: the twin's may be what a popup menu open on the
// entered page in the straight play saved when it opened (bit 9 of its
// flags), only where that menu stands open (the flag 1).
TEST(TwinExceptions, TheOverlayFlagOnlyAsAClosedMenuGivesItBack) {
  struct Case {
    const char* straight;
    const char* twin;
    const char* menu;  // the straight play's popup menu 3 on the entered page
    bool excused;
  };
  const Case cases[] = {
      {"1", "0", "-1073741824,1,0", true},   // open, saved 0
      {"1", "1", "-1073741312,1,0", true},   // open, saved 1
      {"1", "0", "-1073741312,1,0", false},  // saved 1, twin 0
      {"1", "0", "-2147483648,1,0", false},  // not open
      {"0", "1", "-1073741312,1,0", false},  // the flag says no menu is open
      {"1", "0", "(none)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.straight) + " " + c.twin + " " + c.menu);
    Digest straight;
    Digest twin;
    straight.records.push_back(Record(1, With(With(Entered(), "overlayOff", c.straight), "popup.3", c.menu)));
    twin.records.push_back(Record(1, With(With(Entered(), "overlayOff", c.twin), "popup.3", c.menu)));
    std::vector<DigestException> exceptions = RestoreExceptions(RestoreKind::kNewProcess);
    const std::vector<DigestException> kept = KeptByRestore(twin.records[0], &straight.records[0]);
    exceptions.insert(exceptions.end(), kept.begin(), kept.end());
    const std::string difference = CompareDigests(straight, 0, twin, 0, exceptions);
    if (c.excused) {
      EXPECT_EQ(difference, "");
    } else {
      EXPECT_NE(difference.find("overlayOff"), std::string::npos) << difference;
    }
  }
}

// A read mark: only the pages whose end the play before reached, not the
// page it was on when it restored (or saved).
TEST(TwinExceptions, AReadMarkOnlyForAPageWhoseEndWasReached) {
  for (const auto& [played, excused] :
       {std::pair{std::vector<std::string>{"7", "8"}, true}, std::pair{std::vector<std::string>{"6", "7"}, false},
        std::pair{std::vector<std::string>{"7"}, false}}) {
    std::vector<DigestRecord> before;
    for (const std::string& page : played) before.push_back(Record(1, {{"page.current", page}}));
    const DigestException e = ReadMarksKeptByRestore(before);
    const std::string straight = "0";
    const std::string twin = "1";
    const DigestRecord record = Record(1, {{"page.current", "7"}});
    EXPECT_EQ(LeavesAside(e, "page.read", &straight, &twin, record, true), excused) << played.back();
  }
}

}  // namespace
}  // namespace emaki::test
