// Commands that do nothing while a past page is replayed: each runs once in
// the replay of the running script, where what it would touch stays as it
// was, and once outside it, where the same look shows the change.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "../services/pcm_test_util.h"
#include "movie/movie_slots.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/movie_commands.h"
#include "services/system_voice.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/popup_menus.h"
#include "ui/window_buttons.h"

namespace emaki {
namespace {

std::vector<int32_t> VoiceEntry(int32_t set, int32_t entry) {
  const SystemVoiceEntry* e = SystemVoiceAt(set, entry);
  return {e->weight, static_cast<int32_t>(e->flags), e->name[0], e->lastPlayed};
}

std::vector<int32_t> Registers(std::initializer_list<int> numbers) {
  std::vector<int32_t> values;
  for (int r : numbers) values.push_back(GetRegister(r));
  return values;
}

std::vector<int32_t> PopupQueue() { return {PopupRequestQueue().begin(), PopupRequestQueue().end()}; }

struct Case {
  const char* statements;
  std::function<void()> prepare;               // the state the command meets
  std::function<std::vector<int32_t>()> look;  // what the command would change
};

class ReplayGate : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    BindSystemVoiceCommands();
    BindMovieCommands();
    BindPopupCommands();
    BindWindowButtonCommands();
    PutWav("Sound\\v42.wav", 64);
    Clear();
  }
  void TearDown() override {
    Clear();
    PcmFixture::TearDown();
  }
  static void Clear() {
    ResetSystemVoices();
    ResetMovieSlots();
    ResetPopupMenus();
    ResetWindowButtons();
    ResetRegisterFile();
    MessagePage() = MessagePageWords{};
    ScriptRun().runModeFlags = 0;
    ScriptRun().replayObject = -1;
    StopPcm(7);
  }
  // Sentinels in the registers the commands write.
  static void Sentinels() {
    for (int r : {60, 61, 62, 63, 94, 95}) SetRegister(r, 77);
  }
  // What the look gives before and after the statements, in or out of the
  // replay of the main script.
  std::pair<std::vector<int32_t>, std::vector<int32_t>> Run(const Case& c, bool replay) {
    Clear();
    Sentinels();
    if (c.prepare) c.prepare();
    const std::vector<int32_t> before = c.look();
    if (replay) {
      ScriptRun().runModeFlags |= kRunModeReplay;
      ScriptRun().replayObject = kMainContextObject;
    }
    RunScript(c.statements);
    ScriptRun().runModeFlags &= ~kRunModeReplay;
    return {before, c.look()};
  }
};

TEST_F(ReplayGate, TheVoiceMovieMenuAndButtonCommandsDoNothingInTheReplay) {
  const auto addVoice = [] { AddSystemVoice(4, 2, 5, kSystemVoicePickable, "v42"); };
  const Case cases[] = {
      // SysVoice: add, clear, play into a register, the voice channel's state.
      {"SysVoice 1, 4, 2, 5, 1, \"v42\"\n", nullptr, [] { return VoiceEntry(4, 2); }},
      {"SysVoice 0\n", addVoice, [] { return VoiceEntry(4, 2); }},
      {"SysVoice 16, 7, 4, 2, 60\n", addVoice,
       [] {
         std::vector<int32_t> v = Registers({60});
         v.push_back(SystemVoiceAt(4, 0)->lastPlayed);
         v.push_back(Playing(7) ? 1 : 0);
         return v;
       }},
      {"SysVoice 17, 61, 0\n", nullptr, [] { return Registers({61}); }},
      // SEKWaitSet: the voice-wait word and channels, or the word into a
      // register.
      {"SEKWaitSet 0, 3, 5, 6, 7, 8\n", nullptr,
       [] {
         const MessagePageWords& p = MessagePage();
         return std::vector<int32_t>{p.voiceWaitBits, p.voiceChannels[0], p.voiceChannels[1], p.voiceChannels[2],
                                     p.voiceChannels[3]};
       }},
      {"SEKWaitSet 255, 62\n", [] { MessagePage().voiceWaitBits = 9; }, [] { return Registers({62}); }},
      // MovieS: a flag read into a register.
      {"MovieS 128, 3, \"\", 63\n", nullptr, [] { return Registers({63}); }},
      // ExCmdCtrl: a block, an insert, a count into a register.
      {"ExCmdCtrl -1, 1, 3, 0, 0x1234\n", nullptr, [] { return std::vector<int32_t>{PopupMenuView(3)->at(0)}; }},
      {"ExCmdCtrl -1, 19, 3, 0, 0x301\n", nullptr, PopupQueue},
      {"ExCmdCtrl -1, 0\n",
       [] {
         const int32_t w = 0x201;
         PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &w);
       },
       PopupQueue},
      {"ExCmdCtrl 60, 17, -1\n",
       [] {
         const int32_t w = 0x201;
         PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &w);
       },
       [] { return Registers({60}); }},
      // MWBTSet and MWBTUpdate: a button's entry, the hover registers.
      {"MWBTSet 2, 10, 20, 30\n", nullptr,
       [] {
         const WindowButton& b = WindowButtons()[2];
         return std::vector<int32_t>{b.object, b.baseCell, b.hitObject};
       }},
      {"MWBTUpdate 4, 15, 15, 15, 15, 0\n", [] { SetRegister(kRegButtonsHovered, 5); },
       [] {
         return Registers({kRegButtonsHovered, kRegButtonsHoveredBefore});
       }},
  };
  for (const Case& c : cases) {
    const auto [replayBefore, replayAfter] = Run(c, true);
    EXPECT_EQ(replayAfter, replayBefore) << "in the replay: " << c.statements;
    const auto [before, after] = Run(c, false);
    EXPECT_NE(after, before) << "outside it: " << c.statements;
  }
}

// The gate is for the replayed script only: another object's script runs
// its commands.
TEST_F(ReplayGate, AnotherObjectsReplayLeavesTheMainScriptsCommands) {
  Sentinels();
  ScriptRun().runModeFlags |= kRunModeReplay;
  ScriptRun().replayObject = kMainContextObject + 1;
  RunScript("SysVoice 17, 61, 0\nExCmdCtrl -1, 19, 3, 0, 0x301\nMWBTSet 2, 10, 20, 30\n");
  EXPECT_EQ(GetRegister(61), 0);
  EXPECT_EQ(PopupQueue(), std::vector<int32_t>{0x301});
  EXPECT_EQ(WindowButtons()[2].object, 10);
}

}  // namespace
}  // namespace emaki
