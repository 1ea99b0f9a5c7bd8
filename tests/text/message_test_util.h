// Message-text tests: a headless runner with IPA Gothic fonts, a text
// object 5 on surface 10 (400 x 200), window 0 bound to it by TSet in the
// script, and the button words a test presses.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "input/buttons.h"
#include "ipa_fonts.h"
#include "script/headless_runner.h"
#include "text/character_table.h"
#include "text/message_hooks.h"
#include "text/message_window.h"
#include "text_test_util.h"

namespace emaki::test {

inline constexpr int kTextObject = 5;
inline constexpr int kTextSurface = 10;
inline constexpr uint32_t kKey = 0xFF00FF00;
inline constexpr uint32_t kWhite = 0xFFFFFFFF;
inline constexpr uint32_t kRed = 0xFFFF0000;

// TSet on object 5 with font 18 (24 x 24), then a default style of pitch
// and line height 24 and a ruby font 6 of pitch 12 and line height 12,
// drawn without a background.
inline const std::string kWindowSetUp =
    "TSet 5, 18, 0, 0, 0, 1, 0, 0\n"
    "{5 \\md 1 18 24 24 24 24;\\mdr 3 6 12 12 12 12;\\ColF(0x200, -1)\\e}\n";

class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    holder.reset();
    holder.emplace();
    UseIpaFontsOnly();
    ResetTextModule();
    ResetMessageWindows();
    ResetButtonBindings();
    EditButtonMasks() = ButtonMasks{};
    RunFontCtrl({273, 0, 1});
    RunFontCtrl({274, 0, kIpaGothicName.c_str()});
    RunFontCtrl({289, 0, 24, 12, 400});
    RunFontCtrl({289, 1, 12, 6, 400});
    RunFontCtrl({305, 18, 0, 0});
    RunFontCtrl({305, 6, 0, 1});
    RunFontCtrl({0});
    TextColourTables()[0][1] = kWhite;
    TextColourTables()[0][2] = kRed;
    TextColourTables()[0][3] = kWhite;
    BindTextHandlers();
    ObjectRecord* o = AllocObject(kTextObject);
    (*o)[kSourceSurface] = kTextSurface;
    (*o)[kColourKey] = static_cast<int32_t>(kKey);
    (*o)[kSrcRectWidth] = 400;
    (*o)[kSrcRectHeight] = 200;
    CreateSurfaceSlot(kTextSurface, 400, 200, 0);
    FillSurface(kTextSurface, nullptr, kKey);
  }
  void TearDown() override {
    ResetMessageWindows();
    EditButtonMasks() = ButtonMasks{};
    ResetTextModule();
  }

  // The script: the window set-up, then `body`, then a long wait.
  bool Start(const std::string& body) {
    const bool started = runner.StartWith(":s\n" + kWindowSetUp + body + "\nRegSet 100, 1\nWait 100000\n");
    // A compile error in the test's own script fails the test.
    for (const std::string& line : runner.log()) ADD_FAILURE() << line;
    return started;
  }
  MessageWindow& Window() { return MessageWindowTable()[0]; }
  bool Finished() { return runner.Reg(100) == 1; }

  // A key of the advance and hurry masks (0x10) in the slowly repeated word.
  void Press(uint32_t buttons) { EditButtonMasks().words.slowRepeat = buttons; }
  void Hold(uint32_t buttons) { EditButtonMasks().words.held = buttons; }

  uint32_t Pixel(int x, int y) const {
    const SurfaceRecord* s = SurfaceSlot(kTextSurface);
    return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Pixels of a colour (red, green and blue) inside a box.
  int InkIn(uint32_t colour, int left, int top, int right, int bottom) const {
    int count = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) count += ((Pixel(x, y) ^ colour) & 0xFFFFFF) == 0 ? 1 : 0;
    return count;
  }

  // A fresh runner for every SetUp, so a table of cases can start over.
  std::optional<HeadlessRunner> holder;
  HeadlessRunner& runner = holder.emplace();
};

}  // namespace emaki::test
