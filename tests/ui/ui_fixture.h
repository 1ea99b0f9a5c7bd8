// The selection menus, window buttons and the backlog screen run from
// scripts: a headless runner with their commands bound, the null display,
// the sound layer on the null backend with the three system sounds loaded,
// and button masks and the cursor set by the test before each tick.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_fixtures.h"
#include "audio/sound_table.h"
#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "scene/scene_fixture.h"
#include "script/headless_runner.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "services/pcm_channels.h"
#include "services/sound_config.h"
#include "text/character_table.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "ui/backlog_screen.h"
#include "ui/selection_menus.h"
#include "ui/window_buttons.h"

namespace emaki::test {

inline constexpr uint32_t kLeft = 0x10;
inline constexpr uint32_t kCancel = 0x20;
inline constexpr int kMoveChannel = 31;
inline constexpr int kDecideChannel = 30;
inline constexpr int kCancelChannel = 29;

class UiTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    SetSoundPositionThreadEnabled(false);
    ASSERT_TRUE(DSLcreate(&window_, kPrimary44100Stereo16));
    ResetAll();
    runner_.emplace();
    BindSelectionMenuCommands();
    BindWindowButtonCommands();
    BindBacklogCommands();
    const std::vector<int16_t> samples(2000, 100);
    for (const char* name : {"SEcmove", "SEok", "SEcancel"})
      ASSERT_TRUE(runner_->dir.Write(std::string("Sound/") + name + ".wav", PcmWav(2, 44100, 16, Pcm16(samples))));
    ASSERT_NE(LoadPcm("SEcmove", kMoveChannel), 0);
    ASSERT_NE(LoadPcm("SEok", kDecideChannel), 0);
    ASSERT_NE(LoadPcm("SEcancel", kCancelChannel), 0);
  }
  void TearDown() override {
    runner_.reset();
    ResetAll();
    ResetSoundLayer();
    SceneTest::TearDown();
  }
  static void ResetAll() {
    ResetSelectionMenus();
    ResetWindowButtons();
    ResetBacklogScreen();
    ResetPcmChannels();
    ResetSoundConfig();
    ResetButtons();
    ResetCursor();
    ResetRegisterFile();
    ResetCharacterTable();
    HideList() = HideListState{};
    MessagePage() = MessagePageWords{};
    ScriptRun().runModeFlags = 0;
  }

  HeadlessRunner& runner() { return *runner_; }
  // `body` as the main script, followed by a marker in register 4999 and a
  // long wait; nothing runs until the first Tick.
  void Start(const std::string& body) {
    SetRegister(4999, 0);
    // A name of its own each time: a loaded script stays cached by name.
    const std::string name = "main" + std::to_string(scripts_++);
    runner().AddScript(name, ":s\n" + body + "\n@4999 = 1\nWait 10000\n");
    ASSERT_TRUE(runner().Start(name));
  }
  bool Finished() const { return GetRegister(4999) == 1; }
  // One tick with these button words and the mouse at (x, y).
  void Tick(int x, int y, uint32_t pressed = 0, uint32_t released = 0, uint32_t held = 0, uint32_t repeat = 0) {
    SetCursorPosValue({x, y});
    ButtonMaskWords& w = EditButtonMasks().words;
    w = ButtonMaskWords{};
    w.pressed = pressed;
    w.released = released;
    w.held = held | pressed;
    w.repeat = repeat;
    runner().Tick();
  }
  // A click: the press on one tick, the release on the next.
  void Click(int x, int y) {
    Tick(x, y, kLeft);
    Tick(x, y, 0, kLeft);
  }

  static bool Sounding(int channel) {
    uint32_t flags = 0;
    return DSLgetStatus(channel, &flags) && (flags & kSoundPlaying) != 0;
  }
  static void Hush() {
    for (int c : {kMoveChannel, kDecideChannel, kCancelChannel}) DSLstop(c);
  }

  // A surface of width x height whose pixel (x, y) is pixel(x, y).
  static void MakeSurface(int slot, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
    ASSERT_EQ(CreateSurfaceSlot(slot, width, height, 0), 1);
    SurfaceRecord* s = SurfaceSlot(slot);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(s->pixels + static_cast<ptrdiff_t>(y) * s->pitch);
      for (int x = 0; x < width; ++x) row[x] = pixel(x, y);
    }
  }
  // An object showing (sx, sy, w, h) of `surface` at (x, y).
  static ObjectRecord& MakeObject(int index, int surface, int x, int y, int sx, int sy, int w, int h, int visible = 0) {
    ObjectRecord& o = *AllocObject(index);
    o[kSourceSurface] = surface;
    o[kPosX] = x;
    o[kPosY] = y;
    o[kSrcRectX] = sx;
    o[kSrcRectY] = sy;
    o[kSrcRectWidth] = w;
    o[kSrcRectHeight] = h;
    o[kVisible] = visible;
    o[kChanged] = 0;
    return o;
  }

 private:
  int window_ = 0;
  int scripts_ = 0;
  std::optional<HeadlessRunner> runner_;
};

}  // namespace emaki::test
