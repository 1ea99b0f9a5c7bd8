// Twin rows for the sample played by a player's actions (EMAKI_INPUT): the
// movie skipped, the title's start, the name taken, both pages turned, an
// answer chosen and the day's map clicked to its end, the same actions at
// the same ticks after each page start in the straight play and the twin.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "script/object_table.h"
#include "twin/twin_driver.h"

namespace emaki::test {
namespace {

constexpr int kKeyReturn = 0x1C;

void Click(std::ostringstream& out, int page, int tick, int x, int y) {
  // The pointer rests on the spot a few ticks first: a hover mask is a tick old.
  out << page << ' ' << tick << " move " << x << ' ' << y << '\n'
      << page << ' ' << tick + 3 << " button-down 0 " << x << ' ' << y << '\n'
      << page << ' ' << tick + 5 << " button-up 0 " << x << ' ' << y << '\n';
}

// Before the first page start the player clicks the title's start and
// presses Return at the name again and again until the story begins, as
// the movie, the title's fade and the font loads take their own time.
// Page 1: the page turned, then the first answer taken; page 2: the page
// turned, then clicks on the map until the day is over.
PlayerActions SampleActions() {
  std::ostringstream out;
  for (int tick = 5; tick < 1200; tick += 40) {
    Click(out, 0, tick, 400, 415);
    out << "0 " << tick + 20 << " key-down " << kKeyReturn << "\n0 " << tick + 23 << " key-up " << kKeyReturn << '\n';
  }
  for (int tick : {250, 650}) {
    Click(out, 1, tick, 400, 500);
    Click(out, 1, tick + 200, 200, 500);
  }
  Click(out, 2, 250, 400, 500);
  for (int tick = 450; tick < 2400; tick += 150) Click(out, 2, tick, 400, 300);
  // Its load screen makes the windows' text objects again at "reload".
  return PlayerActions{out.str(), "_system:reload"};
}

// What the sample shows otherwise from one play to the next: nothing, by
// the frame clock (its waits for a shown frame come at the same ticks).
const std::vector<DigestException>& SampleExceptions() {
  static const std::vector<DigestException> kExceptions = {};
  return kExceptions;
}

std::string Sample() { return EMAKI_SAMPLE_DIR; }

TEST(PlayedTwins, SampleStraight) {
  EXPECT_EQ(StraightTwinOfPlayed(Sample(), SampleActions(), SampleExceptions()), "");
}

// What a restore of the sample brings back otherwise by design.
std::vector<DigestException> SampleRestoreExceptions() {
  std::vector<DigestException> exceptions = SampleExceptions();
  // The load screen's "reload" label types the plate's and the button
  // row's texts before the loaded page starts again, so there the main
  // script's last message window (word 51) is another.
  DigestException window = Exact("obj.1500", "the reload label writes in other windows before the page", true);
  window.item = 51;
  exceptions.push_back(window);
  // The snow's chips are not in a page snapshot: a restore frees them and
  // its emitter spawns new ones from the random numbers as they stand then.
  exceptions.push_back(Numbered("obj.", 700, 759, "*", "a restore's snow emitter spawns new chips"));
  // The emitter a restore makes runs its warm-up steps: its step phase
  // (word 4) and its next chip's object (word 10) stand ahead.
  for (const int word : {4, 10}) {
    DigestException e = Exact("image.chip", "a restored emitter runs its warm-up steps");
    e.item = word;
    exceptions.push_back(e);
  }
  // Its load screen's reload label makes the window's and the plate's text
  // surfaces (10, 11) again, on no list, so a restore frees them: they are
  // blank when the page starts again, where the straight play still holds
  // the last page's lines (the page erases them as it begins).
  for (const char* field : {"surf.10.pixels", "surf.11.pixels"}) {
    exceptions.push_back(Exact(field, "the reload label makes the text surfaces again, blank", true));
  }
  // It also initialises windows 0 and 1 again (their settings, face layout
  // with no face loaded, pen and wait mark) before the page starts again.
  for (const char* prefix : {"msgwin.", "image.msgwin."}) {
    DigestException e = Numbered(prefix, 0, 1, "*", "the reload label initialises the windows again");
    e.firstRecordOnly = true;
    exceptions.push_back(e);
  }
  // The new snow is on the screen, and so in the page's thumbnail.
  exceptions.push_back(Numbered("surf.", 1001, 1002, ".pixels", "the screen shows the new snow"));
  exceptions.push_back(Exact("image.thumbnail", "the page's thumbnail is the screen, with the new snow"));
  return exceptions;
}

bool Restores(const std::string& beside) { return beside.rfind("save:", 0) == 0 || beside.rfind("ring", 0) == 0; }

// Every twin of a list beside one straight play; the differences found.
std::string Differences(const std::vector<std::string>& differences) {
  std::string out;
  for (const std::string& d : differences) {
    if (!d.empty()) out += d + "\n";
  }
  return out;
}

std::vector<DigestException> SampleExceptionsFor(const std::string& beside) {
  return Restores(beside) ? SampleRestoreExceptions() : SampleExceptions();
}

// A save at each of the sample's pages, loaded in a new process.
TEST(PlayedTwins, SampleSavedAtEveryPage) {
  EXPECT_EQ(
      Differences(TwinsOfPlayed(Sample(), SampleActions(), {"save:1@page:1", "save:1@page:2"}, SampleExceptionsFor)),
      "");
}

TEST(PlayedTwins, SampleRewoundAtEveryPage) {
  EXPECT_EQ(Differences(TwinsOfPlayed(Sample(), SampleActions(), {"ring@page:1", "ring@page:2"}, SampleExceptionsFor)),
            "");
}

TEST(PlayedTwins, SampleBesideItsDisplayAndSound) {
  EXPECT_EQ(Differences(TwinsOfPlayed(
                Sample(), SampleActions(),
                {"alt-enter@page:1", "display-lost@page:2", "sound-lost@page:2", "sound-gone@page:1", "slow-reads:30"},
                SampleExceptionsFor)),
            "");
}

// The starter game: New game on the title, every page passed by a click,
// the name offered with Return, the bakery chosen on the map, and at the
// title again Quit and its yes.
constexpr int kStarterPages = 11;
constexpr int kStarterMapPage = 8;
constexpr int kStarterNamePage = 2;

PlayerActions StarterActions() {
  std::ostringstream out;
  for (int tick = 5; tick < 1200; tick += 40) Click(out, 0, tick, 400, 272);
  for (int page = 1; page < kStarterPages; ++page) {
    if (page == kStarterMapPage) {
      for (int tick = 100; tick < 1200; tick += 60) Click(out, page, tick, 280, 80);
      continue;
    }
    for (int tick = 60; tick < 1200; tick += 60) Click(out, page, tick, 400, 300);
    if (page == kStarterNamePage) {
      for (int tick = 90; tick < 1200; tick += 60)
        out << page << ' ' << tick << " key-down " << kKeyReturn << '\n'
            << page << ' ' << tick + 3 << " key-up " << kKeyReturn << '\n';
    }
  }
  // The last page, then the title's Quit and the question's yes.
  for (int tick : {60, 120}) Click(out, kStarterPages, tick, 400, 300);
  for (int tick = 300; tick < 1500; tick += 80) {
    Click(out, kStarterPages, tick, 400, 440);
    Click(out, kStarterPages, tick + 40, 335, 330);
  }
  // Its load screen gives the shell's reload label to ILoadCall.
  return PlayerActions{out.str(), "_system:shell_reload"};
}

std::string Starter() { return EMAKI_STARTER_DIR; }

// What a restore of the starter brings back otherwise by design: its load
// screen's reload label starts the in-game menu's thread (object 690) with
// CAnime, where a chapter starts it with CExtAnime once its story has begun.
std::vector<DigestException> StarterExceptionsFor(const std::string& beside) {
  if (!Restores(beside)) return {};
  std::vector<DigestException> exceptions;
  // Before the story began (its first two pages) the straight play has no
  // menu thread yet; a load there has one.
  for (const char* field : {"obj.690", "obj.690.script"}) {
    DigestException e = Exact(field, "the reload label starts the menu's thread before the story does");
    e.values = [](const std::string& straight, const std::string&, const DigestRecord&) {
      return straight == "(none)";
    };
    exceptions.push_back(e);
  }
  DigestException threads = Exact("threads", "the reload label starts the menu's thread before the story does");
  threads.values = [](const std::string& straight, const std::string& twin, const DigestRecord&) {
    return (straight.empty() || straight == "(none)") && twin.rfind("690@", 0) == 0 &&
           twin.find(';') == std::string::npos;
  };
  exceptions.push_back(threads);
  // CExtAnime names the script "_system", CAnime by the running script's
  // file, "_system.qbs": one script, two spellings.
  DigestException script = Exact("obj.690.script", "the two commands spell the shell's script apart");
  script.values = [](const std::string& straight, const std::string& twin, const DigestRecord&) {
    return (straight == "_system" && twin == "_system.qbs") || (straight == "_system.qbs" && twin == "_system");
  };
  exceptions.push_back(script);
  // The thread started again stands at its label when the page starts; it
  // reaches its wait a statement later.
  DigestException position = Exact("obj.690", "the menu's thread started again stands at its label", true);
  position.item = static_cast<int>(kInstructionPosition);
  exceptions.push_back(position);
  // Object 30 is the message window's text object, on the keep list: its
  // wait counter is the typewriter's, what is left of a character's wait
  // after the last character came. A restore leaves a kept object as the
  // play before left it, mid-page, so the page typed again starts from that
  // remainder and ends a tick's worth apart (24 against 40 ms) on the pages
  // after.
  DigestException wait = Exact("obj.30", "a kept text object's typewriter counter goes on from the play before");
  wait.item = static_cast<int>(kWaitCounter);
  exceptions.push_back(wait);
  // The reload label runs on the main script before the page starts again
  // and leaves its window word (51) at the window it last chose.
  DigestException window = Exact("obj.1500", "the reload label runs on the main script before the page", true);
  window.item = 51;
  exceptions.push_back(window);
  return exceptions;
}

std::vector<std::string> AtPages(const std::string& action, int first, int last) {
  std::vector<std::string> besides;
  for (int page = first; page <= last; ++page) besides.push_back(action + "@page:" + std::to_string(page));
  return besides;
}

TEST(PlayedTwins, StarterStraight) { EXPECT_EQ(StraightTwinOfPlayed(Starter(), StarterActions()), ""); }

TEST(PlayedTwins, StarterSavedAtTheFirstPages) {
  EXPECT_EQ(Differences(TwinsOfPlayed(Starter(), StarterActions(), AtPages("save:1", 1, 6), StarterExceptionsFor)), "");
}

TEST(PlayedTwins, StarterSavedAtTheLastPages) {
  EXPECT_EQ(Differences(
                TwinsOfPlayed(Starter(), StarterActions(), AtPages("save:1", 7, kStarterPages), StarterExceptionsFor)),
            "");
}

TEST(PlayedTwins, StarterRewoundAtEveryPage) {
  EXPECT_EQ(
      Differences(TwinsOfPlayed(Starter(), StarterActions(), AtPages("ring", 1, kStarterPages), StarterExceptionsFor)),
      "");
}

// The Japanese starter: the same game and layout, its own texts and fonts.
std::string JaStarter() { return EMAKI_STARTER_JA_DIR; }

TEST(PlayedTwins, JaStarterStraight) { EXPECT_EQ(StraightTwinOfPlayed(JaStarter(), StarterActions()), ""); }

TEST(PlayedTwins, JaStarterSavedAndRewound) {
  std::vector<std::string> besides = AtPages("ring", 1, kStarterPages);
  for (const int page : {2, kStarterMapPage, kStarterPages}) besides.push_back("save:1@page:" + std::to_string(page));
  EXPECT_EQ(Differences(TwinsOfPlayed(JaStarter(), StarterActions(), besides, StarterExceptionsFor)), "");
}

TEST(PlayedTwins, StarterBesideItsDisplayAndSound) {
  EXPECT_EQ(Differences(TwinsOfPlayed(
                Starter(), StarterActions(),
                {"alt-enter@page:3", "display-lost@page:8", "sound-lost@page:4", "sound-gone@page:2", "slow-reads:30"},
                StarterExceptionsFor)),
            "");
}

}  // namespace
}  // namespace emaki::test
