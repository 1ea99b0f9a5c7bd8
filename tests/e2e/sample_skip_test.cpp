// The sample's skip on a first run: started by a key before a page the
// player has not read, it stops at that page, which is then typed and
// waits for the player as it would without skip.
#include <gtest/gtest.h>

#include <cstdint>

#include "game_session.h"
#include "input/input_codes.h"
#include "platform/input_events.h"
#include "sample_model.h"
#include "script/interpreter.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki::test {
namespace {

constexpr int kKeyE = 0x12;
constexpr uint32_t kSkip = 0x400, kSkipping = 0x800;

bool PageBegun() { return MessagePage().currentPage != -1; }

void Key(int code, bool down) {
  platform::InputEvent event;
  event.kind = down ? platform::InputEventKind::kKeyDown : platform::InputEventKind::kKeyUp;
  event.code = code;
  platform::PushInputEvent(event);
}

// Skip started by Ctrl held or by E (let go), in the moment between the
// naming screen and the first page; the first page stops it.
TEST(SampleSkip, AKeyStartedSkipStopsAtTheFirstUnreadPage) {
  const struct {
    const char* how;
    int key;
    bool held;
  } cases[] = {{"Ctrl held", kKeyLeftCtrl, true}, {"E let go", kKeyE, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    GameSession game(EMAKI_SAMPLE_DIR);
    ASSERT_EQ(game.Start(), 0);
    ASSERT_TRUE(game.RunUntil([] { return Step() == 2 && MenuOpen(2); }, 600));
    ASSERT_TRUE(game.RunTicks(1));
    game.ClickMouse(400, 415);  // the title's start
    ASSERT_TRUE(game.RunUntil([] { return Step() == 7; }, 200));
    ASSERT_TRUE(game.RunTicks(2));
    game.PressKey(kKeyReturn);  // the name as it stands
    if (c.held) {
      Key(c.key, true);
    } else {
      game.PressKey(c.key);
    }
    ASSERT_TRUE(game.RunUntil([] { return (ScriptRun().runModeFlags & kSkip) != 0 || PageBegun(); }, 40));
    ASSERT_FALSE(PageBegun()) << "skip began before the page";
    ASSERT_NE(ScriptRun().runModeFlags & kSkip, 0u);
    // The room's first moment sets step 3; a page passed by skip is left at once.
    ASSERT_TRUE(game.RunUntil([] { return Step() != 7; }, 300));
    // The page is typed and waits for a click; skip is off.
    EXPECT_TRUE(game.RunUntil([] { return MessageWindowTable()[0].waitStarted == 1 || Step() != 3; }, 600));
    EXPECT_EQ(Step(), 3) << "the page was passed";
    EXPECT_EQ(MessagePage().currentPage & 0xFFFFFFF, 1);
    EXPECT_EQ(ScriptRun().runModeFlags & (kSkip | kSkipping), 0u);
    ASSERT_TRUE(game.RunTicks(60));
    EXPECT_EQ(Step(), 3) << "the page waits for the player";
    if (c.held) Key(c.key, false);
  }
}

}  // namespace
}  // namespace emaki::test
