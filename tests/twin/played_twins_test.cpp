// Twin rows for the sample played by a player's actions (EMAKI_INPUT): the
// movie skipped, the title's start, the name taken, both pages turned, an
// answer chosen and the day's map clicked to its end, the same actions at
// the same ticks after each page start in the straight play and the twin.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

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

// What the sample shows otherwise from one play to the next by design: its
// waits for a shown frame (RedrawWait) count frames, not ticks, so the ticks
// a frame holds on a busy machine move what runs by ticks meanwhile.
const std::vector<DigestException>& SampleExceptions() {
  static const std::vector<DigestException> kExceptions = {
      // The snow chips move each tick, from their start in the room's
      // fade-in, which waits for frames.
      Numbered("obj.", 70, 75, "*", "the snow chips move by ticks through waits for frames"),
      // The load screen's "reload" label types the plate's and the button
      // row's texts before the loaded page starts again, so there the main
      // script's last message window (word 51) is another.
      {"obj.1500", "the load's reload label writes in other windows before the page starts again", true, true},
      // The sample's pages wait for frames (RedrawWait), which come as the
      // machine draws them, so a wait counter stands elsewhere when a page
      // starts; what the waits lead to is compared all the same.
      [] {
        DigestException e =
            Numbered("obj.", 0, kObjectCount - 1, "", "a wait counter counts ticks of pages that wait for frames");
        e.item = static_cast<int>(kWaitCounter);
        return e;
      }(),
      // The name field's caret blinks by ticks while its screen waits for frames.
      {"reg.64", "the caret's blink counts ticks of a screen that waits for frames", false, true},
  };
  return kExceptions;
}

std::string Sample() { return EMAKI_SAMPLE_DIR; }

TEST(PlayedTwins, SampleStraight) {
  EXPECT_EQ(StraightTwinOfPlayed(Sample(), SampleActions(), SampleExceptions()), "");
}

class PlayedSampleTwin : public testing::TestWithParam<const char*> {};

TEST_P(PlayedSampleTwin, AgreesWithTheStraightPlay) {
  EXPECT_EQ(TwinOfPlayed(Sample(), SampleActions(), GetParam(), SampleExceptions()), "");
}

INSTANTIATE_TEST_SUITE_P(PlayedTwins, PlayedSampleTwin,
                         testing::Values("save:1@page:1", "save:1@page:2", "ring@page:1", "ring@page:2",
                                         "alt-enter@page:1", "sound-lost@page:2"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                           return name;
                         });

}  // namespace
}  // namespace emaki::test
