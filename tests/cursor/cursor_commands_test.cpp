// Mouse, MPos, MClip, MouseReset and CurCtrl, the cursor-file search and
// the choice of what the system draws.
#include "cursor_test_fixture.h"
#include "platform/clock.h"
#include "support/picture_fixtures.h"

namespace emaki::test {
namespace {

using CursorCommands = CursorCommandTest;

// The colour of the pointer cursor's first pixel; 0 for none or the arrow.
uint32_t CursorColour(int handle) {
  platform::PointerCursorImage image;
  // The image is looked at only after the call has succeeded, and the test for empty pixels keeps
  // the read of the first one in range.
  if (!platform::PointerCursorOf(handle, &image) || image.pixels.empty()) return 0;
  return image.pixels[0];
}

// The rows run on one state, so a row also checks what the row before left standing. 255 and -255
// change only the forced flag and the other numbers only the shown one: "Mouse 3" still finds
// force at 1, and "Mouse -255" leaves shown at 3.
TEST_F(CursorCommands, MouseKindsAndForcing) {
  const struct {
    const char* command;
    int32_t shown;
    int32_t forced;
  } steps[] = {
      {"Mouse 255", 0, 1}, {"Mouse 3", 3, 1},   {"Mouse -255", 3, 0},
      {"Mouse 0", 0, 0},   {"Mouse -1", -1, 0}, {"Mouse 254", 254, 0},
  };
  for (const auto& s : steps) {
    RunScript(s.command);
    EXPECT_EQ(CursorShownFlag(), s.shown) << s.command;
    EXPECT_EQ(CursorForcedFlag(), s.forced) << s.command;
  }
  // No command in the table gives a name, so nothing may have been loaded.
  EXPECT_EQ(CursorFileHandle(), 0);
  EXPECT_EQ(CursorFileName(), "");
}

// Each case its own stem, so the files of one do not meet another's search.
TEST_F(CursorCommands, CursorFilesAreSearchedByExtensionThenPlace) {
  // With the flag set, ANI is tried before CUR and CUR before OVL, each in the plain place first
  // and then under Cursor; without it only OVL counts. An extension in the name is replaced, so
  // "b.bmp" ends at b.ANI. In row "c", c.CUR wins over c.OVL by extension and over Cursor/c.CUR by
  // place. When nothing is found the name stays at the plain OVL path, as "e.OVL" shows.
  const struct {
    bool aniFlag;
    const char* name;
    std::vector<std::string> files;  // each a readable cursor of its own colour
    const char* path;                // CursorFileName afterwards
    int loadedFile;                  // index into files, -1 none
  } cases[] = {
      {true, "a", {"Cursor/a.OVL"}, "Cursor\\a.OVL", 0},
      {true, "b.bmp", {"b.CUR", "Cursor/b.ANI"}, "Cursor\\b.ANI", 1},
      {true, "c", {"c.OVL", "Cursor/c.CUR", "c.CUR"}, "c.CUR", 2},
      {true, "d", {"Cursor/d.ANI", "d.ANI"}, "d.ANI", 1},
      {true, "e", {}, "e.OVL", -1},
      {true, "sub\\f.x", {"sub/Cursor/f.ANI", "Cursor/sub/f.CUR"}, "Cursor\\sub\\f.CUR", 1},
      {false, "g", {"g.ANI", "g.CUR", "Cursor/g.CUR"}, "g.OVL", -1},
      {false, "h.ani", {"h.ANI", "Cursor/h.OVL"}, "Cursor\\h.OVL", 1},
      {false, "i", {"i.ovl"}, "i.OVL", 0},
  };
  // The colour counts on through the whole table, so the first pixel tells which file was loaded.
  // Its alpha of FF keeps it apart from the 0 that stands for no cursor.
  uint32_t colour = 0xFF000001;
  for (const auto& c : cases) {
    std::vector<uint32_t> colours;
    for (const std::string& file : c.files) {
      colours.push_back(colour);
      ASSERT_TRUE(runner().dir.Write(file, SmallCursor(colour++)));
    }
    c.aniFlag ? SetGlobalFlag(kFlagAniCursors) : ClearGlobalFlag(kFlagAniCursors);
    // The name and handle of the row before are dropped first, so a row in which no file is found
    // must end with handle 0.
    MouseReset();
    RunScript(std::string("Mouse 1, \"") + c.name + "\"");
    EXPECT_EQ(CursorFileName(), c.path) << c.name;
    EXPECT_EQ(CursorColour(CursorFileHandle()), c.loadedFile < 0 ? 0 : colours[c.loadedFile]) << c.name;
    EXPECT_EQ(CursorFileHandle() != 0, c.loadedFile >= 0) << c.name;
  }
}

// A file that is found but cannot be read ends the search there.
// With animated cursors asked for, the system plays the frames at the
// file's rates: 6 jiffies are 100 ms, 12 are 200 ms.
TEST_F(CursorCommands, AnimatedCursorsPlayEveryFrame) {
  // Two frames are played in three steps, 0, 1, 0. The last rate of 3 jiffies is 50 ms, which
  // makes one round 100 + 200 + 50 = 350 ms.
  const Bytes file = WriteAni({SmallCursor(0xFF0000AA), SmallCursor(0xFF0000BB)}, {0, 1, 0}, {6, 12, 3});
  ASSERT_TRUE(runner().dir.Write("Cursor/spin.ANI", file));
  SetGlobalFlag(kFlagAniCursors);
  // The clock is held by hand before the cursor is shown, so the time read into start below is
  // also the time the first step begins.
  platform::UseManualClock(5000, platform::CalendarTime{});
  RunScript("Mouse 1, \"spin\"");
  const int handle = platform::ShownPointerCursor();
  ASSERT_NE(handle, 0) << CursorFileName() << " " << CursorFileHandle();
  EXPECT_EQ(CursorColour(handle), 0xFF0000AAu);
  const uint32_t start = platform::NowMs();
  // Frame 1 lasts from 100 to 299 and the third step from 300 to 349. At 350 the round begins
  // again, but frame 0 is shown on both sides of that point; only 450, which is 100 ms into the
  // second round, proves the restart.
  const struct {
    uint32_t at;
    int frame;
  } steps[] = {{0, 0}, {99, 0}, {100, 1}, {299, 1}, {300, 0}, {349, 0}, {350, 0}, {450, 1}};
  for (const auto& step : steps) {
    platform::AdvancePointerAnimation(start + step.at);
    EXPECT_EQ(platform::ShownPointerFrame(), step.frame) << step.at;
  }
  // Without the flag the same file is one still picture.
  ClearGlobalFlag(kFlagAniCursors);
  // Both extensions hold the animation. With the flag clear only OVL is looked for, so the second
  // copy is the one that loads, and it must stay still although its bytes have several steps.
  ASSERT_TRUE(runner().dir.Write("Cursor/still.ANI", file));
  ASSERT_TRUE(runner().dir.Write("Cursor/still.OVL", file));
  RunScript("Mouse 1, \"still\"");
  ASSERT_NE(platform::ShownPointerCursor(), 0);
  // The same 100 ms moved the animated cursor on to frame 1.
  platform::AdvancePointerAnimation(start + 100);
  EXPECT_EQ(platform::ShownPointerFrame(), 0);
  platform::UseRealClock();
}

// bad.CUR is readable and would be next in the search, so a handle of 0 shows that the search did
// not go on to it. The name kept is the plain "bad.ANI", without the Cursor folder the file lies
// in.
TEST_F(CursorCommands, UnreadableFileLeavesNoCursor) {
  SetGlobalFlag(kFlagAniCursors);
  // The start is that of an animated cursor, but the four dots, read as a size, reach far past the
  // end of the file.
  ASSERT_TRUE(runner().dir.Write("Cursor/bad.ANI", std::string("RIFF....ACONjunk")));
  ASSERT_TRUE(runner().dir.Write("bad.CUR", SmallCursor()));
  RunScript("Mouse 1, \"bad\"");
  EXPECT_EQ(CursorFileName(), "bad.ANI");
  EXPECT_EQ(CursorFileHandle(), 0);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
}

// The name is matched without regard to case and kept in small letters.
TEST_F(CursorCommands, ArrowNameGivesTheSystemArrow) {
  for (const char* name : {"_arrow_", "_ARROW_"}) {
    RunScript(std::string("Mouse 1, \"") + name + "\"");
    EXPECT_EQ(CursorFileName(), "_arrow_") << name;
    EXPECT_EQ(CursorFileHandle(), platform::ArrowPointerCursor()) << name;
    EXPECT_EQ(platform::ShownPointerCursor(), platform::ArrowPointerCursor()) << name;
  }
  // The arrow belongs to the system and is not counted among the loaded cursors, so there is none
  // to let go.
  EXPECT_EQ(platform::LivePointerCursorCount(), 0);
}

TEST_F(CursorCommands, SameFileIsNotLoadedAgain) {
  SetGlobalFlag(kFlagAniCursors);
  ASSERT_TRUE(runner().dir.Write("Cursor/hand.CUR", SmallCursor(0xFF0000AA)));
  ASSERT_TRUE(runner().dir.Write("Cursor/pen.CUR", SmallCursor(0xFF0000BB)));
  RunScript("Mouse 1, \"hand\"");
  const int handle = CursorFileHandle();
  ASSERT_NE(handle, 0);
  // Other letter case and a given extension still lead to the file already loaded. The same handle
  // and a count of 1 show that no second cursor was made.
  RunScript("Mouse 1, \"HAND.cur\"");
  EXPECT_EQ(CursorFileHandle(), handle);
  EXPECT_EQ(platform::LivePointerCursorCount(), 1);
  // Another file replaces it; the old cursor is let go.
  RunScript("Mouse 1, \"pen\"");
  EXPECT_NE(CursorFileHandle(), handle);
  EXPECT_EQ(CursorColour(CursorFileHandle()), 0xFF0000BBu);
  EXPECT_EQ(platform::LivePointerCursorCount(), 1);
  // Passing null asks only whether the handle is still known.
  EXPECT_FALSE(platform::PointerCursorOf(handle, nullptr));
}

// The name has 36 characters and 31 of them are kept. The cut comes before the place of the
// extension, so no ".OVL" is left at the end.
TEST_F(CursorCommands, LongPathsAreCutToTheNameSize) {
  RunScript("Mouse 1, \"abcdefghijklmnopqrstuvwxyz0123456789\"");
  EXPECT_EQ(CursorFileName(), "abcdefghijklmnopqrstuvwxyz01234");
}

TEST_F(CursorCommands, MouseZeroHidesTheFileCursorUnlessForced) {
  ASSERT_TRUE(runner().dir.Write("hand.ANI", SmallCursor()));
  SetGlobalFlag(kFlagAniCursors);
  RunScript("Mouse 1, \"hand\"");
  const int handle = CursorFileHandle();
  ASSERT_NE(handle, 0);
  // The rows build on one another. After "Mouse 255" the shown flag is still 0, and force alone
  // brings the cursor back; the second "Mouse 0" cannot hide it. "Mouse -255" takes the force
  // away, and the 0 left in the shown flag hides it at once.
  const struct {
    const char* command;
    int shown;
  } steps[] = {{"Mouse 0", 0}, {"Mouse 255", handle}, {"Mouse 0", handle}, {"Mouse -255", 0}, {"Mouse 2", handle}};
  for (const auto& s : steps) {
    RunScript(s.command);
    EXPECT_EQ(platform::ShownPointerCursor(), s.shown) << s.command;
  }
}

TEST_F(CursorCommands, WhatTheSystemDraws) {
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  // The file is loaded without a Mouse command, so the flags come from the table alone.
  LoadCursorFile("hand");
  const int handle = CursorFileHandle();
  ASSERT_NE(handle, 0);
  const int arrow = platform::ArrowPointerCursor();
  // The position is counted from the corner of the client area, so x = -4 is the outermost column
  // of the left edge and -5 is already outside. The caption covers y from -24 to -1, and y = 603
  // is the last row of the bottom edge below a client height of 600.
  platform::SetNullWindowFrame({4, 24, 4, 4});
  // The frame decides first: over it the arrow is drawn even with shown at 0. Next comes force,
  // which outweighs the shown flag and both ways of hiding. Without force the file's cursor needs
  // shown set, a low byte of 0 in the hide word and a hidden state of 0.
  const struct {
    const char* what;
    int32_t shown, forced, hideWord, hiddenState;
    CursorPosition at;
    bool fullScreen;
    int drawn;
  } cases[] = {
      {"shown", 1, 0, 0, 0, {400, 300}, false, handle},
      {"not shown", 0, 0, 0, 0, {400, 300}, false, 0},
      {"hidden by the low byte", 1, 0, 0x01, 0, {400, 300}, false, 0},
      {"other bytes do not hide it", 1, 0, 0x0100, 0, {400, 300}, false, handle},
      {"hidden with the messages", 1, 0, 0, 1, {400, 300}, false, 0},
      {"forced through the hiding", 0, 1, 0xFF, 1, {400, 300}, false, handle},
      {"over the caption", 1, 0, 0, 0, {400, -10}, false, arrow},
      {"over the left edge", 0, 0, 0, 0, {-4, 300}, false, arrow},
      {"over the bottom edge", 0, 0, 0, 0, {799, 603}, false, arrow},
      {"outside the window", 1, 0, 0, 0, {-5, 300}, false, handle},
      {"no frame in full screen", 1, 0, 0, 0, {400, -10}, true, handle},
  };
  // A row sets all the values the choice depends on, and the forced update draws even when the
  // result equals that of the row before.
  for (const auto& c : cases) {
    CursorShownFlag() = c.shown;
    CursorForcedFlag() = c.forced;
    HideList().cursorHideWord = c.hideWord;
    HideList().hiddenState = c.hiddenState;
    SetCursorPosValue(c.at);
    g_fullScreen = c.fullScreen;
    UpdateCursor(1);
    EXPECT_EQ(platform::ShownPointerCursor(), c.drawn) << c.what;
  }
}

// Without force nothing is set while neither result changes.
TEST_F(CursorCommands, UpdateWithoutForceActsOnChangesOnly) {
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  LoadCursorFile("hand");
  CursorShownFlag() = 1;
  UpdateCursor(0);
  EXPECT_EQ(platform::ShownPointerCursor(), CursorFileHandle());
  // The system's cursor is taken away without UpdateCursor knowing. Its own results are unchanged,
  // so the unforced call leaves the pointer hidden, and only the forced one puts the cursor back.
  platform::ShowPointerCursor(0);
  UpdateCursor(0);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
  UpdateCursor(1);
  EXPECT_EQ(platform::ShownPointerCursor(), CursorFileHandle());
  // Here a result does change, so the unforced update is enough.
  HideList().hiddenState = 1;
  UpdateCursor(0);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
}

TEST_F(CursorCommands, MPosMovesThePointer) {
  RunScript("MPos 123, 45");
  int x = 0, y = 0;
  // Both sides must move: the system's pointer, seen in the warp, and the stored position, which
  // is already right before the next input update.
  ASSERT_TRUE(platform::LastPointerWarp(&x, &y));
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
  EXPECT_EQ(GetCursorPos().x, 123);
  // Reading the input afterwards must not bring an older position back.
  UpdateInput();
  EXPECT_EQ(GetCursorPos().x, 123);
  EXPECT_EQ(GetCursorPos().y, 45);
}

TEST_F(CursorCommands, MClipInAWindowDoesNothing) {
  SetCursorPosValue({7, 9});
  RunScript("MClip 100, 50, 201, 100");
  // Null asks only whether a clip is set.
  EXPECT_FALSE(platform::PointerClip(nullptr));
  EXPECT_FALSE(platform::LastPointerWarp(nullptr, nullptr));
  EXPECT_EQ(GetCursorPos().x, 7);
  EXPECT_EQ(GetCursorPos().y, 9);
  // Nor does the input's own clip hold once in full screen.
  g_fullScreen = true;
  // Had the rectangle been kept for later, x would be held at 100 or more, so 0 shows that it was
  // not.
  UpdateInput();
  EXPECT_EQ(GetCursorPos().x, 0);
}

TEST_F(CursorCommands, MClipInFullScreenKeepsThePointerIn) {
  g_fullScreen = true;
  // The last two numbers are a width and a height: 100 + 201 gives the right edge 301, and 50 +
  // 100 the bottom edge 150.
  RunScript("MClip 100, 50, 201, 100");
  platform::ScreenRect clip{};
  ASSERT_TRUE(platform::PointerClip(&clip));
  EXPECT_EQ(clip.left, 100);
  EXPECT_EQ(clip.top, 50);
  EXPECT_EQ(clip.right, 301);
  EXPECT_EQ(clip.bottom, 150);
  int x = 0, y = 0;
  ASSERT_TRUE(platform::LastPointerWarp(&x, &y));
  EXPECT_EQ(x, 200);  // 100 + 201 / 2
  EXPECT_EQ(y, 58);
  // The right and bottom edges lie just outside the clip, so the furthest point reached is 300,
  // 149, one less than each edge. A point already inside passes unchanged.
  const struct {
    int x, y, clampedX, clampedY;
  } moves[] = {{0, 0, 100, 50}, {799, 599, 300, 149}, {150, 100, 150, 100}};
  for (const auto& m : moves) {
    platform::InputEvent e;
    e.kind = platform::InputEventKind::kMouseMotion;
    e.x = m.x;
    e.y = m.y;
    platform::PushInputEvent(e);
    UpdateInput();
    EXPECT_EQ(GetCursorPos().x, m.clampedX) << m.x;
    EXPECT_EQ(GetCursorPos().y, m.clampedY) << m.y;
  }
}

TEST_F(CursorCommands, MouseResetForgetsEverything) {
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  ClearGlobalFlag(kFlagAniCursors);
  // The second command leaves force on and sets shown to 2, so the reset has both flags to clear
  // as well as the file.
  RunScript("Mouse 255, \"hand\"\nMouse 2");
  ASSERT_NE(platform::ShownPointerCursor(), 0);
  // The window class holds the same handle. The reset must clear it there too, or the class would
  // go on naming a cursor that has been let go.
  platform::SetWindowClassCursor(CursorFileHandle());
  RunScript("MouseReset");
  EXPECT_EQ(CursorFileHandle(), 0);
  EXPECT_EQ(CursorFileName(), "");
  EXPECT_EQ(CursorShownFlag(), 0);
  EXPECT_EQ(CursorForcedFlag(), 0);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
  EXPECT_EQ(platform::WindowClassCursor(), 0);
  EXPECT_EQ(platform::LivePointerCursorCount(), 0);
}

TEST_F(CursorCommands, CurCtrlWritesFramesAndSelections) {
  // 259 writes one frame: the animation, the frame, then sheet x and y, width, height, hot spot x
  // and y, duration and step. 515 writes one selection, the entry and then its value, whether the
  // first number is 0 or 99.
  RunScript("CurCtrl 0, 259, 2, 5, 10, 20, 16, 24, 3, 4, 7, -1\nCurCtrl 99, 515, 3, 6\nCurCtrl 0, 515, 7, -2");
  const CursorAnimFrame& f = CursorAnimTable()[2][5];
  EXPECT_EQ(f.durationTicks, 7);
  EXPECT_EQ(f.step, -1);
  EXPECT_EQ(f.sheetX, 10);
  EXPECT_EQ(f.sheetY, 20);
  EXPECT_EQ(f.width, 16);
  EXPECT_EQ(f.height, 24);
  EXPECT_EQ(f.hotSpotX, 3);
  EXPECT_EQ(f.hotSpotY, 4);
  EXPECT_EQ(CursorAnimSelect()[3], 6);
  EXPECT_EQ(CursorAnimSelect()[7], -2);
}

// Numbers outside the tables change nothing at all.
TEST_F(CursorCommands, CurCtrlOutsideTheTablesDoesNothing) {
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  ClearGlobalFlag(kFlagAniCursors);
  RunScript("Mouse 1, \"hand\"");
  // The tables take animations 0 to 7, frames 0 to 15 and selections 0 to 7, so 8, 16 and -1 are
  // the nearest numbers outside. The calls with 258 and 256 must leave the tables alone as well.
  RunScript(
      "CurCtrl 0, 259, 8, 0, 1, 1, 1, 1, 0, 0, 5, 0\nCurCtrl 0, 259, -1, 0, 1, 1, 1, 1, 0, 0, 5, 0\n"
      "CurCtrl 0, 259, 0, 16, 1, 1, 1, 1, 0, 0, 5, 0\nCurCtrl 0, 259, 0, -1, 1, 1, 1, 1, 0, 0, 5, 0\n"
      "CurCtrl 0, 515, 8, 1\nCurCtrl 0, 515, -1, 1\nCurCtrl 0, 258, \"cur\"\nCurCtrl 0, 256, 0, 0, 1, 1\n");
  for (const auto& anim : CursorAnimTable())
    for (const CursorAnimFrame& f : anim) EXPECT_EQ(f.durationTicks | f.width | f.height, 0);
  for (int32_t select : CursorAnimSelect()) EXPECT_EQ(select, 0);
  // The loaded file cursor stays too, unlike after a sheet is loaded.
  EXPECT_NE(CursorFileHandle(), 0);
  EXPECT_EQ(CursorShownFlag(), 1);
}

TEST_F(CursorCommands, CurCtrlSheetLoadsBothSurfacesAndDropsTheFileCursor) {
  BmpLayout bmp;
  bmp.width = 24;
  // A negative height means that the rows are stored top row first, the order in which the loop
  // adds them.
  bmp.height = -8;
  for (int y = 0; y < 8; ++y) {
    Bytes row;
    // Blue holds x and green holds y, so a pixel names its own place. Read upside down, the pixel
    // at 5, 3 would have 4 in green instead of 3.
    for (int x = 0; x < 24; ++x) row.insert(row.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200});
    bmp.rows.push_back(row);
  }
  ASSERT_TRUE(runner().dir.Write("Graph/sheet.bmp", WriteBmp(bmp)));
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  ClearGlobalFlag(kFlagAniCursors);
  RunScript("Mouse 255, \"hand\"\nMouse 1");
  ASSERT_NE(platform::ShownPointerCursor(), 0);
  RunScript("CurCtrl 0, 257, \"sheet\"");
  EXPECT_EQ(CursorFileHandle(), 0);
  EXPECT_EQ(CursorFileName(), "");
  EXPECT_EQ(CursorShownFlag(), 0);
  EXPECT_EQ(CursorForcedFlag(), 0);
  EXPECT_EQ(platform::ShownPointerCursor(), 0);
  for (int slot : {kCursorSheetSlot, kCursorSaveSlot}) {
    const SurfaceRecord* s = SurfaceSlot(slot);
    ASSERT_NE(s, nullptr) << slot;
    EXPECT_EQ(s->width, 24);
    EXPECT_EQ(s->height, 8);
    // The top byte is masked off, so only the colour is compared.
    EXPECT_EQ(PixelOf(slot, 5, 3) & 0xFFFFFF, Bgra(5, 3, 200, 0)) << slot;
  }
}

// Frames 0 to 2 step on, frame 3's step of -4 goes back to frame 0; the
// cursor pass shows them in that order, one per tick.
TEST_F(CursorCommands, NegativeStepLoopsTheCursorPass) {
  BmpLayout bmp;
  bmp.width = 16;
  bmp.height = 4;
  for (int y = 0; y < 4; ++y) bmp.rows.push_back(Bytes(16 * 3, 90));
  ASSERT_TRUE(runner().dir.Write("Graph/sheet.bmp", WriteBmp(bmp)));
  std::string script = "CurCtrl 0, 257, \"sheet\"\nCurCtrl 0, 515, 0, 1\nMouse 1\n";
  // Frame n lies at x = 4n on the sheet and lasts one tick. A step of 0 leads to the next frame,
  // and the step is added to that move: 3 + 1 - 4 = 0.
  for (int frame = 0; frame < 4; ++frame) {
    script += "CurCtrl 0, 259, 1, " + std::to_string(frame) + ", " + std::to_string(frame * 4) +
              ", 0, 4, 4, 0, 0, 1, " + (frame == 3 ? "-4" : "0") + "\n";
  }
  RunScript(script);
  FillCursorPassInputs();
  ASSERT_EQ(CursorPassInputs().cursorShown, 1);
  // One tick a pass equals the duration, so a pass ends exactly one frame. That is why the first
  // pass already shows frame 1.
  CursorPassInputs().frameTickCount = 1;
  std::vector<int> frames;
  std::vector<int> sheetLefts;
  for (int pass = 0; pass < 8; ++pass) {
    EXPECT_EQ(DrawCursorLayer(1), 1);
    frames.push_back(CursorAnimState()[1].frame);
    sheetLefts.push_back(CursorSaveRecords()[kMouseCursor].sheetRect.left);
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
  EXPECT_EQ(sheetLefts, (std::vector<int>{4, 8, 12, 0, 4, 8, 12, 0}));
}

// A frame of -3 ticks adds 3 to the timer as it is passed: with one tick a
// pass, frame 1 (4 ticks) is over in the first pass already.
TEST_F(CursorCommands, ANegativeDurationIsTakenOffTheTimer) {
  BmpLayout bmp;
  bmp.width = 12;
  bmp.height = 4;
  for (int y = 0; y < 4; ++y) bmp.rows.push_back(Bytes(12 * 3, 90));
  ASSERT_TRUE(runner().dir.Write("Graph/sheet.bmp", WriteBmp(bmp)));
  // Frame 2 lasts 100 ticks, which stops the walk there for the rest of the test.
  const int durations[] = {-3, 4, 100};
  std::string script = "CurCtrl 0, 257, \"sheet\"\nCurCtrl 0, 515, 0, 1\nMouse 1\n";
  for (int frame = 0; frame < 3; ++frame) {
    script += "CurCtrl 0, 259, 1, " + std::to_string(frame) + ", " + std::to_string(frame * 4) + ", 0, 4, 4, 0, 0, " +
              std::to_string(durations[frame]) + ", 0\n";
  }
  RunScript(script);
  FillCursorPassInputs();
  ASSERT_EQ(CursorPassInputs().cursorShown, 1);
  CursorPassInputs().frameTickCount = 1;
  std::vector<int> frames;
  std::vector<int> timers;
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(DrawCursorLayer(1), 1);
    frames.push_back(CursorAnimState()[1].frame);
    timers.push_back(CursorAnimState()[1].timerTicks);
  }
  // 0 + 1 + 3 - 4 = 0 on reaching frame 2.
  EXPECT_EQ(frames, (std::vector<int>{2, 2, 2}));
  // Later passes only add their tick, far short of the 100 needed to move on.
  EXPECT_EQ(timers, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CursorSaveRecords()[kMouseCursor].sheetRect.left, 8);
}

// The cursor pass leaves the mouse cursor to the system while a cursor
// file's cursor is loaded.
TEST_F(CursorCommands, PassInputsFollowTheCursorState) {
  ASSERT_TRUE(runner().dir.Write("hand.OVL", SmallCursor()));
  ClearGlobalFlag(kFlagAniCursors);
  // "Mouse 255" comes second and leaves shown at 3, so both flags can be told apart in the inputs.
  RunScript("Mouse 3, \"hand\"\nMouse 255");
  // The word must arrive whole, high byte included, though the choice of the system's cursor looks
  // only at the low byte.
  HideList().cursorHideWord = 0x0201;
  HideList().hiddenState = 5;
  FillCursorPassInputs();
  const CursorInputs& in = CursorPassInputs();
  EXPECT_EQ(in.cursorFileHandle, CursorFileHandle());
  EXPECT_NE(in.cursorFileHandle, 0);
  EXPECT_EQ(in.cursorShown, 3);
  EXPECT_EQ(in.cursorForced, 1);
  EXPECT_EQ(in.cursorHideWord, 0x0201u);
  EXPECT_EQ(in.messageHideState, 5u);
}

}  // namespace
}  // namespace emaki::test
