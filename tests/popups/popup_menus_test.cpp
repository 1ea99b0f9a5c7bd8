// Popup menus: the request queue's rules, opening and closing with what they
// keep and give back, hover, decisions, cancels and keys, the per-tick
// request limit, the menus above a hiding or modal one, and the voice words.
#include "ui/popup_menus.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "../services/pcm_test_util.h"
#include "input/buttons.h"
#include "movie/movie_slots.h"
#include "render/effect_param_slots.h"
#include "scene/frame_words.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/cursor.h"
#include "services/global_save.h"
#include "services/save_files.h"
#include "services/system_voice.h"
#include "text/message_window.h"

namespace emaki {
namespace {

std::vector<int32_t> Queue() { return {PopupRequestQueue().begin(), PopupRequestQueue().end()}; }

void Push(int32_t word) { PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &word); }

// A frame of 200 x 100 with origin (10, 5) and items of 80 x 20 with
// origin (0, 0), objects 100 + 10 * menu (frame) and the items after it.
struct MenuSpec {
  uint32_t flags = kPopupHandled;
  int items = 2;
  int defaultItem = 0;
  int32_t x = 100;
  int32_t y = 50;
  int32_t frameTone = -1;
  int32_t itemTone = -1;
  int32_t openVoice = 0;
};

constexpr int kFrameW = 200, kFrameH = 100, kFrameOx = 10, kFrameOy = 5;
constexpr int kItemW = 80, kItemH = 20;

int FrameObject(int menu) { return 100 + 10 * menu; }
int ItemObject(int menu, int item) { return FrameObject(menu) + 1 + item; }
int32_t ItemRequest(int menu, int item) { return 0x10000 * (item + 1) + menu; }  // op = menu, rides along

void DefineMenu(int menu, const MenuSpec& spec) {
  PopupMenu m{};
  m[0] = static_cast<int32_t>(spec.flags);
  m[1] = spec.items;
  m[2] = spec.defaultItem;
  m[3] = spec.openVoice;
  m[4] = PopupRequest(menu, kPopupOpClose) | 0x770000;  // cancel
  for (int j = 0; j < kPopupMaxItems; ++j) m[6 + 2 * j] = ItemRequest(menu, j);
  m[32] = 500 + menu;
  m[33] = spec.frameTone;
  m[34] = FrameObject(menu);
  m[35] = 0;
  m[36] = 0;
  m[37] = kFrameW;
  m[38] = kFrameH;
  m[39] = kFrameOx;
  m[40] = kFrameOy;
  m[41] = spec.x;
  m[42] = spec.y;
  m[43] = 3;
  m[44] = 40;
  for (int j = 0; j < kPopupMaxItems; ++j) {
    const int b = 64 + 64 * j;
    m[b + 0] = 600 + menu;  // normal look: row j of the item sheet
    m[b + 1] = spec.itemTone;
    m[b + 2] = ItemObject(menu, j);
    m[b + 3] = 0;
    m[b + 4] = kItemH * j;
    m[b + 5] = kItemW;
    m[b + 6] = kItemH;
    m[b + 7] = -20;  // items stand 20 right of and 30 below the frame's position
    m[b + 8] = -(30 + 25 * j);
    m[b + 11] = 4;
    m[b + 12] = 41 + j;
    m[b + 32] = 700 + menu;  // lit look: the same row of the lit sheet
    m[b + 33] = spec.itemTone < 0 ? -1 : spec.itemTone + 1;
    m[b + 35] = kItemW;
    m[b + 36] = kItemH * j;
    m[b + 37] = kItemW;
    m[b + 38] = kItemH;
    m[b + 39] = -20;
    m[b + 40] = -(30 + 25 * j);
  }
  for (int block = 0; block < kPopupBlockCount; ++block)
    PopupQueueOp(kPopupSetBlock, menu, block, m.data() + kPopupBlockWords * block);
}

bool IsOpen(int menu) { return (PopupMenuView(menu)->at(0) & kPopupOpenBit) != 0; }
uint32_t LitBits(int menu) { return static_cast<uint32_t>(PopupMenuView(menu)->at(0)) & 0xFF; }

// The centre of item j of a menu at (x, y): x + 20 + 40, y + 30 + 25j + 10.
CursorPosition ItemCentre(int32_t x, int32_t y, int item) {
  return {x + 20 + kItemW / 2, y + 30 + 25 * item + kItemH / 2};
}

class PopupMenus : public test::PcmFixture {
 protected:
  void SetUp() override {
    PcmFixture::SetUp();
    ResetPopupMenus();
    ResetSystemVoices();
    ResetCursor();
    ResetButtons();
    ResetObjectTable();
    ResetEffectParamSlots();
    ResetFrameWords();
    ResetGlobalSave();
    HideList() = HideListState{};
    ScriptRun().saveLoadRequest = 0;
    ResetRegisterFile();
    ResetMovieSlots();
    BindPopupCommands();
    for (const char* name : {"SEok", "SEcancel", "SEcmove"}) PutWav(std::string("Sound\\") + name + ".wav", 64);
    LoadPcm("SEcmove", 31);
    LoadPcm("SEok", 30);
    LoadPcm("SEcancel", 29);
  }
  void TearDown() override {
    ResetPopupMenus();
    ResetSystemVoices();
    ResetObjectTable();
    ResetCursor();
    ResetButtons();
    ResetGlobalSave();
    PcmFixture::TearDown();
  }
  static void Mouse(CursorPosition p) { SetCursorPosValue(p); }
  // One tick's button words.
  static void Buttons(uint32_t pressed, uint32_t released, uint32_t repeat) {
    ButtonMaskWords& w = EditButtonMasks().words;
    w.pressed = pressed;
    w.released = released;
    w.held = pressed;
    w.repeat = repeat;
  }
  // Opens the menu through the queue, in one tick.
  static void Open(int menu) {
    Push(PopupRequest(menu, kPopupOpOpen));
    Buttons(0, 0, 0);
    RunPopupMenus();
  }
};

TEST_F(PopupMenus, InsertFollowsTheNthRequestOfTheMenu) {
  struct Case {
    std::vector<int32_t> queue;
    int menu, n;
    std::vector<int32_t> expected;  // after inserting 0xAA01 (menu 0xAA)
  };
  const int32_t a0 = 0x101, a1 = 0x102, b0 = 0x201, b1 = 0x202;
  const int32_t w = 0xAA01;
  const Case cases[] = {
      {{a0, b0, a1, b1}, 1, 0, {w, a0, b0, a1, b1}},    // before its first
      {{a0, b0, a1, b1}, 1, 1, {a0, b0, w, a1, b1}},    // before its second
      {{a0, b0, a1, b1}, 2, -5, {a0, w, b0, a1, b1}},   // below 0: before the first
      {{a0, b0, a1, b1}, 1, 4, {a0, b0, a1, w, b1}},    // fewer, n >= length: after its last
      {{a0, b0, a1, b1}, 1, 3, {a0, b0, a1, b1, w}},    // fewer, n < length: at the end
      {{a0, b0, a1, b1}, 3, 9, {a0, b0, a1, b1, w}},    // none of the menu: at the end
      {{a0, b0, a1, b1}, -1, 2, {a0, b0, w, a1, b1}},   // every menu's requests
      {{a0, b0, a1, b1}, -1, 16, {a0, b0, a1, b1, w}},  // the shell's append
      {{}, 1, -1, {w}},
  };
  for (const Case& c : cases) {
    ResetPopupMenus();
    for (int32_t q : c.queue) Push(q);
    PopupQueueOp(kPopupInsertRequest, c.menu, c.n, &w);
    EXPECT_EQ(Queue(), c.expected) << "menu " << c.menu << " n " << c.n;
  }
  // With 16 queued the last drops out, also for an insert at the front.
  ResetPopupMenus();
  for (int i = 0; i < kPopupQueueSize; ++i) Push(0x100 + i);
  PopupQueueOp(kPopupInsertRequest, 1, 0, &w);
  std::vector<int32_t> expected{w};
  for (int i = 0; i < kPopupQueueSize - 1; ++i) expected.push_back(0x100 + i);
  EXPECT_EQ(Queue(), expected);
  PopupQueueOp(kPopupInsertRequest, -1, kPopupQueueSize, &w);
  expected.back() = w;
  EXPECT_EQ(Queue(), expected);
}

TEST_F(PopupMenus, CountGetReplaceAndRemoveTakeTheSameRules) {
  const int32_t a0 = 0x101, a1 = 0x102, b0 = 0x201;
  for (int32_t q : {a0, b0, a1}) Push(q);
  EXPECT_EQ(PopupQueueOp(kPopupCountRequests, 1, 0, nullptr), 2);
  EXPECT_EQ(PopupQueueOp(kPopupCountRequests, 2, 0, nullptr), 1);
  EXPECT_EQ(PopupQueueOp(kPopupCountRequests, 9, 0, nullptr), 0);
  EXPECT_EQ(PopupQueueOp(kPopupCountRequests, -1, 0, nullptr), 3);
  struct Get {
    int menu, n;
    int32_t expected;
  };
  const Get gets[] = {
      {1, 0, a0}, {1, 1, a1},  {1, -1, a0}, {1, 3, a1},  // n at least the queue length: the last
      {1, 2, 2},                                         // none: the menu's count
      {9, 0, 0},  {-1, 1, b0},
  };
  for (const Get& g : gets) EXPECT_EQ(PopupQueueOp(kPopupGetRequest, g.menu, g.n, nullptr), g.expected) << g.n;

  const int32_t r = 0x1FF;
  PopupQueueOp(kPopupReplaceRequest, 1, 1, &r);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{a0, b0, r}));
  PopupQueueOp(kPopupReplaceRequest, 1, 2, &r);  // none there
  EXPECT_EQ(Queue(), (std::vector<int32_t>{a0, b0, r}));
  PopupQueueOp(kPopupRemoveRequest, 1, 0, nullptr);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{b0, r}));
  PopupQueueOp(kPopupRemoveRequest, 2, 7, nullptr);  // the last of menu 2
  EXPECT_EQ(Queue(), (std::vector<int32_t>{r}));
  for (int32_t q : {a0, b0, a1}) Push(q);
  PopupQueueOp(kPopupRemoveRequests, 1, 0, nullptr);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{b0}));
  PopupQueueOp(kPopupRemoveRequests, -1, 0, nullptr);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(PopupMenus, BlocksAreWrittenAndReadAndOutsideTheTablesRefused) {
  std::array<int32_t, kPopupBlockWords> block{};
  for (int i = 0; i < kPopupBlockWords; ++i) block[i] = 1000 + i;
  EXPECT_EQ(PopupQueueOp(kPopupSetBlock, 4, 2, block.data()), 0);
  const int32_t word = 7;
  EXPECT_EQ(PopupQueueOp(kPopupGetWord, 4, 2, &word), 1007);
  EXPECT_EQ(PopupMenuView(4)->at(64 + 7), 1007);
  EXPECT_EQ(PopupMenuView(4)->at(63), 0);
  // Menu 16, block 16, word 32 and negative ones do nothing.
  PopupQueueOp(kPopupSetBlock, 16, 0, block.data());
  PopupQueueOp(kPopupSetBlock, -1, 0, block.data());
  PopupQueueOp(kPopupSetBlock, 4, 16, block.data());
  const int32_t outside[] = {32, -1};
  for (int32_t w : outside) EXPECT_EQ(PopupQueueOp(kPopupGetWord, 4, 2, &w), 0) << w;
  EXPECT_EQ(PopupQueueOp(kPopupGetWord, 4, 16, &word), 0);
  EXPECT_EQ(PopupQueueOp(kPopupGetWord, 16, 0, &word), 0);
  EXPECT_EQ(PopupMenuView(16), nullptr);
  Push(0x101);
  PopupQueueOp(kPopupClearAll, 0, 0, nullptr);
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(PopupMenuView(4)->at(64 + 7), 0);
}

TEST_F(PopupMenus, ExCmdCtrlReachesEveryOperation) {
  RunScript(
      "ExCmdCtrl -1, 1, 3, 0, 0x1234, 2, 1\n"
      "ExCmdCtrl 40, 2, 3, 0, 1\n"
      "ExCmdCtrl -1, 19, 3, 0, 0x301\n"
      "ExCmdCtrl -1, 19, 5, 0, 0x502\n"
      "ExCmdCtrl -1, 19, 3, 9, 0x3F1\n"
      "ExCmdCtrl 41, 17, -1\n"
      "ExCmdCtrl 42, 17, 3\n"
      "ExCmdCtrl 43, 18, 3, 1\n"
      "ExCmdCtrl -1, 20, 3, 1, 0x3FF\n"
      "ExCmdCtrl 44, 18, 3, 1\n"
      "ExCmdCtrl -1, 21, 5, 0\n"
      "ExCmdCtrl 45, 255\n"
      "ExCmdCtrl 46, 17, -1\n");
  EXPECT_EQ(PopupMenuView(3)->at(0), 0x1234);
  EXPECT_EQ(PopupMenuView(3)->at(2), 1);
  EXPECT_EQ(GetRegister(40), 2);
  EXPECT_EQ(GetRegister(41), 3) << "op 17 with -1: the queue length";
  EXPECT_EQ(GetRegister(42), 2);
  EXPECT_EQ(GetRegister(43), 0x3F1);
  EXPECT_EQ(GetRegister(44), 0x3FF);
  EXPECT_EQ(GetRegister(45), 0);
  EXPECT_EQ(GetRegister(46), 2);
  EXPECT_EQ(Queue(), (std::vector<int32_t>{0x301, 0x3FF}));
  RunScript("ExCmdCtrl -1, 16, 3\nExCmdCtrl 47, 17, -1\n");
  EXPECT_EQ(GetRegister(47), 0);
}

TEST_F(PopupMenus, OpeningMakesTheObjectsAndKeepsWhatClosingGivesBack) {
  DefineMenu(2, {.flags = kPopupHandled | kPopupWarpToDefault, .defaultItem = 1, .itemTone = 900});
  CursorForcedFlag() = 0;
  HideList().cursorHideWord = 0x12;
  OverlayOffFlag() = 0;
  Open(2);
  ASSERT_TRUE(IsOpen(2));
  const ObjectRecord* frame = GetObject(FrameObject(2));
  ASSERT_NE(frame, nullptr);
  const ObjectRecord& f = *frame;
  EXPECT_EQ(f[kDrawFlags], 0x7030301);
  EXPECT_EQ(f[kGroupMaskA], -1);
  EXPECT_EQ(f[kGroupMaskB], -1);
  EXPECT_EQ(f[kSourceSurface], 502);
  EXPECT_EQ((std::array<int32_t, 6>{f[kSrcRectX], f[kSrcRectY], f[kSrcRectWidth], f[kSrcRectHeight], f[kOriginX],
                                    f[kOriginY]}),
            (std::array<int32_t, 6>{0, 0, kFrameW, kFrameH, kFrameOx, kFrameOy}));
  EXPECT_EQ((std::array<int32_t, 4>{f[kPosX], f[kPosY], f[kPosZ], f[kDrawPriority]}),
            (std::array<int32_t, 4>{100, 50, 3, 40}));
  EXPECT_EQ(f[kEffectKind], 0);
  EXPECT_EQ(static_cast<uint32_t>(f[kColourKey]), 0xFF00FF00u);
  EXPECT_EQ(f[kVisible], 1);
  EXPECT_EQ(f[kChanged], 1);
  for (int j = 0; j < 2; ++j) {
    const ObjectRecord& item = *GetObject(ItemObject(2, j));
    EXPECT_EQ(item[kPosX], 100);
    EXPECT_EQ(item[kPosY], 50);
    EXPECT_EQ(item[kDrawPriority], 41 + j);
    EXPECT_EQ(item[kEffectKind], 3);
    const EffectParamSlot* slot = EffectParamSlotAt(item[kEffectSlotNumber]);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->owner, ItemObject(2, j));
    // The mouse went to item 1 at once, which the same tick lit.
    const int32_t tone = j == 1 ? 901 : 900;
    EXPECT_EQ(
        (std::array<int32_t, 5>{slot->params[0], slot->params[1], slot->params[2], slot->params[3], slot->params[4]}),
        (std::array<int32_t, 5>{tone, 1, 0, 0, 0}));
    EXPECT_EQ(item[kColourKey], 0xFFFFFF);
  }
  EXPECT_EQ(CursorForcedFlag(), 1);
  EXPECT_EQ(HideList().cursorHideWord, 0x808012);
  EXPECT_EQ(PopupMenuView(2)->at(30), 0x12);
  EXPECT_EQ(OverlayOffFlag(), 1);
  EXPECT_EQ(FullRedrawRequest(), 1);
  // Bit 13: the mouse to the default item's centre.
  EXPECT_EQ(GetCursorPos().x, ItemCentre(100, 50, 1).x);
  EXPECT_EQ(GetCursorPos().y, ItemCentre(100, 50, 1).y);

  FullRedrawRequest() = 0;
  Push(PopupRequest(2, kPopupOpClose));
  RunPopupMenus();
  EXPECT_FALSE(IsOpen(2));
  EXPECT_EQ(GetObject(FrameObject(2)), nullptr);
  EXPECT_EQ(GetObject(ItemObject(2, 1)), nullptr);
  EXPECT_EQ(CursorForcedFlag(), 0);
  EXPECT_EQ(HideList().cursorHideWord, 0x12);
  EXPECT_EQ(OverlayOffFlag(), 0);
  EXPECT_EQ(FullRedrawRequest(), 1);
  // A forced cursor and the overlays off before are given back as they were.
  CursorForcedFlag() = 1;
  OverlayOffFlag() = 1;
  Open(2);
  Push(PopupRequest(2, kPopupOpClose));
  RunPopupMenus();
  EXPECT_EQ(CursorForcedFlag(), 1);
  EXPECT_EQ(OverlayOffFlag(), 1);
}

TEST_F(PopupMenus, AtTheMouseTheFrameIsKeptOnTheScreen) {
  struct Case {
    CursorPosition mouse;
    int32_t x, y;  // the frame's position
  };
  // x = mouse + item origin (-20) - item width / 2 (40) - frame origin (10),
  // then kept within 0..800 and 0..600 by its picture.
  const Case cases[] = {
      {{400, 300}, 400 - 20 - 40 - 10, 300 - 30 - 10 - 5},
      {{790, 300}, 800 - kFrameW + kFrameOx, 255},  // ends at 800
      {{400, 595}, 330, 600 - kFrameH + kFrameOy},  // ends at 600
      {{5, 2}, kFrameOx, kFrameOy},                 // starts at 0
  };
  for (const Case& c : cases) {
    ResetPopupMenus();
    DefineMenu(1, {.flags = kPopupHandled | kPopupAtMouse});
    Mouse(c.mouse);
    Open(1);
    const ObjectRecord& f = *GetObject(FrameObject(1));
    EXPECT_EQ(f[kPosX], c.x) << c.mouse.x << "," << c.mouse.y;
    EXPECT_EQ(f[kPosY], c.y) << c.mouse.x << "," << c.mouse.y;
    EXPECT_LE(f[kPosX] - kFrameOx + kFrameW, 800);
    EXPECT_GE(f[kPosX] - kFrameOx, 0);
    Push(PopupRequest(1, kPopupOpClose));
    RunPopupMenus();
  }
  // The fixed position is kept on the screen too.
  ResetPopupMenus();
  DefineMenu(1, {.x = 900, .y = -40});
  Open(1);
  EXPECT_EQ((*GetObject(FrameObject(1)))[kPosX], 800 - kFrameW + kFrameOx);
  EXPECT_EQ((*GetObject(FrameObject(1)))[kPosY], kFrameOy);
}

TEST_F(PopupMenus, TheItemUnderTheMouseIsLitAndDecidedOnRelease) {
  DefineMenu(3, {.flags = kPopupHandled | kPopupSoundOk | kPopupSoundMove, .itemTone = 900});
  Open(3);
  Mouse(ItemCentre(100, 50, 1));
  Buttons(0, 0, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(3), 0x2u);
  const ObjectRecord& lit = *GetObject(ItemObject(3, 1));
  EXPECT_EQ(lit[kSourceSurface], 703);
  EXPECT_EQ(lit[kSrcRectX], kItemW);
  EXPECT_EQ(EffectParamSlotAt(lit[kEffectSlotNumber])->params[0], 901);
  EXPECT_EQ((*GetObject(ItemObject(3, 0)))[kSourceSurface], 603);
  EXPECT_TRUE(Playing(31)) << "SEcmove: the lit item changed";
  StopPcm(31);
  // A press with bit 16 clear decides nothing; the release does.
  Buttons(kButtonDecide, 0, 0);
  RunPopupMenus();
  EXPECT_TRUE(Queue().empty());
  EXPECT_FALSE(Playing(31)) << "nothing changed";
  Buttons(0, kButtonDecide, 0);
  RunPopupMenus();
  EXPECT_EQ(Queue(), std::vector<int32_t>{ItemRequest(3, 1)});
  EXPECT_EQ(PopupMenuView(3)->at(31), ItemRequest(3, 1));
  EXPECT_TRUE(Playing(30)) << "SEok";
  // Away from the items nothing is lit, and a release queues nothing.
  ResetPopupMenus();
  DefineMenu(3, {});
  Open(3);
  Mouse({5, 5});
  Buttons(0, kButtonDecide, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(3), 0u);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(PopupMenus, WithBitSixteenThePressDecides) {
  DefineMenu(3, {.flags = kPopupHandled | kPopupOnPress});
  Open(3);
  Mouse(ItemCentre(100, 50, 0));
  Buttons(0, kButtonDecide, 0);
  RunPopupMenus();
  EXPECT_TRUE(Queue().empty());
  Buttons(kButtonDecide, 0, 0);
  RunPopupMenus();
  EXPECT_EQ(Queue(), std::vector<int32_t>{ItemRequest(3, 0)});
}

TEST_F(PopupMenus, CancelQueuesTheCancelRequestFirstAmongTheMenus) {
  DefineMenu(3, {.flags = kPopupHandled | kPopupSoundCancel | kPopupOneRequestPerTick});
  Open(3);
  Push(0x3AB);
  Push(0x3AC);
  Mouse({5, 5});
  Buttons(kButtonCancel, kButtonCancel, 0);  // pressed and let go in the tick
  // Bit 24: 0x3AB (no operation) is carried out, then the cancel goes
  // before 0x3AC.
  RunPopupMenus();
  EXPECT_EQ(Queue(), (std::vector<int32_t>{0x770300, 0x3AC}));
  EXPECT_EQ(PopupMenuView(3)->at(31), 0x770300);
  EXPECT_TRUE(Playing(29)) << "SEcancel";
  Buttons(0, 0, 0);
  RunPopupMenus();
  EXPECT_FALSE(IsOpen(3)) << "the cancel closed it";
}

// A button held down when the menu opened (the player's cancel key while the
// close box asked the quit menu) must not answer the menu on its release.
TEST_F(PopupMenus, OnlyAReleaseOfAPressMadeWhileOpenAnswers) {
  struct Case {
    uint32_t button;
    int32_t request;
  };
  for (const Case c : {Case{kButtonDecide, ItemRequest(3, 0)}, Case{kButtonCancel, 0x770300}}) {
    SCOPED_TRACE(c.button);
    ResetPopupMenus();
    DefineMenu(3, {});
    Mouse(ItemCentre(100, 50, 0));
    Buttons(c.button, 0, 0);  // pressed in a tick before the open
    RunPopupMenus();
    Open(3);
    Buttons(0, c.button, 0);
    RunPopupMenus();
    EXPECT_TRUE(Queue().empty()) << "the release of an earlier press";
    EXPECT_TRUE(IsOpen(3));
    Buttons(c.button, 0, 0);
    RunPopupMenus();
    EXPECT_TRUE(Queue().empty());
    Buttons(0, c.button, 0);
    RunPopupMenus();
    EXPECT_EQ(Queue(), std::vector<int32_t>{c.request});
    // Once answered, a second release without a press does nothing.
    PopupQueueOp(kPopupRemoveRequests, 3, 0, nullptr);
    Buttons(0, c.button, 0);
    RunPopupMenus();
    EXPECT_TRUE(Queue().empty());
  }
}

TEST_F(PopupMenus, KeysMoveTheMouseBetweenItems) {
  DefineMenu(3, {.items = 3, .defaultItem = 2});
  Open(3);
  struct Case {
    int litItem;  // -1: the mouse on no item
    uint32_t repeat;
    int target;
  };
  const Case cases[] = {
      {-1, 0x8, 2},                     // none lit: the default item
      {-1, 0x1, 2},       {0, 0x8, 1},  // down: the next
      {2, 0x80000000, 0},               // past the last: the first
      {0, 0x4, 2},                      // up from the first: the last
      {1, 0x40000000, 0}, {1, 0x2, 2},  // right counts as next
  };
  for (const Case& c : cases) {
    Mouse(c.litItem < 0 ? CursorPosition{5, 5} : ItemCentre(100, 50, c.litItem));
    Buttons(0, 0, c.repeat);
    RunPopupMenus();
    EXPECT_EQ(GetCursorPos().x, ItemCentre(100, 50, c.target).x) << c.litItem << " " << c.repeat;
    EXPECT_EQ(GetCursorPos().y, ItemCentre(100, 50, c.target).y) << c.litItem << " " << c.repeat;
  }
  // The next tick lights the item the mouse went to.
  Buttons(0, 0, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(3), 1u << 2);
}

// Without items there is nothing to move to: the keys, a decision and the
// hover leave the mouse, the lit bits and the queue alone.
TEST_F(PopupMenus, KeysInAMenuWithoutItemsDoNothing) {
  DefineMenu(3, {.flags = kPopupHandled | kPopupSoundMove, .items = 0, .defaultItem = 0});
  Open(3);
  ASSERT_TRUE(IsOpen(3));
  EXPECT_NE(GetObject(FrameObject(3)), nullptr);
  EXPECT_EQ(GetObject(ItemObject(3, 0)), nullptr) << "no item objects";
  // Where item 0 would stand, and away from everything.
  const CursorPosition places[] = {ItemCentre(100, 50, 0), {5, 5}};
  const uint32_t keys[] = {0x1, 0x2, 0x4, 0x8, 0x40000000, 0x80000000, 0xC000000F};
  for (const CursorPosition& at : places) {
    for (uint32_t repeat : keys) {
      Mouse(at);
      Buttons(0, kButtonDecide, repeat);
      RunPopupMenus();
      EXPECT_EQ(GetCursorPos().x, at.x) << std::hex << repeat;
      EXPECT_EQ(GetCursorPos().y, at.y) << std::hex << repeat;
      EXPECT_EQ(LitBits(3), 0u) << std::hex << repeat;
      EXPECT_TRUE(Queue().empty()) << std::hex << repeat;
      EXPECT_FALSE(Playing(31)) << std::hex << repeat;
    }
  }
  EXPECT_TRUE(IsOpen(3));
}

// With no item lit the keys go to the default item; a default item past the
// count goes nowhere.
TEST_F(PopupMenus, KeysWithADefaultItemPastTheCountStay) {
  DefineMenu(3, {.items = 2, .defaultItem = 4});
  Open(3);
  Mouse({5, 5});
  Buttons(0, 0, 0x8);
  RunPopupMenus();
  EXPECT_EQ(GetCursorPos().x, 5);
  EXPECT_EQ(GetCursorPos().y, 5);
  EXPECT_EQ(LitBits(3), 0u);
}

TEST_F(PopupMenus, AModalMenuUnderAHidingOneIsHiddenAndHoldsTheTick) {
  DefineMenu(1, {.flags = kPopupHandled | kPopupHideAbove, .x = 400});
  DefineMenu(2, {.flags = kPopupHandled | kPopupModal});
  Open(2);
  Buttons(0, 0, 0);
  EXPECT_EQ(RunPopupMenus() & 1, 1);
  Open(1);
  for (int tick = 0; tick < 3; ++tick) {
    // Hover over menu 2's item is still tested: only bit 26 takes it away.
    EXPECT_EQ(RunPopupMenus() & 1, 1) << tick;
    EXPECT_EQ((*GetObject(FrameObject(2)))[kVisible], 0) << tick;
    EXPECT_EQ((*GetObject(ItemObject(2, 0)))[kVisible], 0) << tick;
    EXPECT_EQ((*GetObject(FrameObject(1)))[kVisible], 1) << tick;
  }
  Push(PopupRequest(1, kPopupOpClose));
  RunPopupMenus();
  EXPECT_EQ((*GetObject(FrameObject(2)))[kVisible], 1);
  // Without bit 31 a menu is not handled: not modal, never lit.
  ResetPopupMenus();
  DefineMenu(2, {.flags = kPopupModal});
  Open(2);
  EXPECT_EQ(RunPopupMenus() & 1, 0);
}

TEST_F(PopupMenus, NoHoverAboveKeepsHigherMenusUnlit) {
  DefineMenu(1, {.flags = kPopupHandled | kPopupNoHoverAbove, .x = 500, .y = 400});
  DefineMenu(2, {});
  Open(1);
  Open(2);
  Mouse(ItemCentre(100, 50, 0));
  Buttons(0, kButtonDecide, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(2), 0u);
  EXPECT_TRUE(Queue().empty());
}

// The question over another menu (the quit menu over the title menu, which
// it denies the hover) has the keys to itself: the menu beneath neither
// carries the mouse to its own default item nor takes the cancel, so the
// question's items light and answer.
TEST_F(PopupMenus, AMenuDeniedTheHoverTakesNoKeys) {
  DefineMenu(1, {.flags = kPopupHandled | kPopupNoHoverAbove | kPopupModal, .x = 500, .y = 400});
  DefineMenu(2, {.defaultItem = 1});
  Open(2);
  Open(1);
  Mouse({5, 5});
  Buttons(0, 0, 0x8);  // down
  RunPopupMenus();
  EXPECT_EQ(GetCursorPos().x, ItemCentre(500, 400, 0).x) << "to the question's default item";
  EXPECT_EQ(GetCursorPos().y, ItemCentre(500, 400, 0).y);
  Buttons(0, 0, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(1), 1u << 0);
  EXPECT_EQ(LitBits(2), 0u);
  Buttons(0, 0, 0x8);
  RunPopupMenus();
  Buttons(0, 0, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(1), 1u << 1) << "down again: the next";
  Buttons(kButtonCancel, 0, 0);
  RunPopupMenus();
  Buttons(0, kButtonCancel, 0);
  RunPopupMenus();
  EXPECT_EQ(Queue(), (std::vector<int32_t>{PopupRequest(1, kPopupOpClose) | 0x770000})) << "only the question's cancel";
}

// A modal menu that denies nothing (no bit 26) opened over another, higher
// or lower in number: the keys, the cancel and the decision are the modal
// menu's. The one beneath still lights under the mouse, as only bit 26
// takes that away, but answers nothing.
TEST_F(PopupMenus, AModalMenuOpenedOverAnotherTakesTheKeysAlone) {
  struct Case {
    int top, beneath;
    uint32_t beneathFlags;
  };
  const Case cases[] = {
      {1, 2, kPopupHandled | kPopupModal},  // the popup game's quit menu over its title menu
      {1, 2, kPopupHandled},
      {5, 1, kPopupHandled},
  };
  const auto clearQueue = [] { PopupQueueOp(kPopupRemoveRequests, -1, 0, nullptr); };
  for (const Case& c : cases) {
    SCOPED_TRACE("menu " + std::to_string(c.top) + " over menu " + std::to_string(c.beneath));
    ResetPopupMenus();
    ResetObjectTable();
    DefineMenu(c.top, {.flags = kPopupHandled | kPopupModal, .x = 500, .y = 400});
    DefineMenu(c.beneath, {.flags = c.beneathFlags, .defaultItem = 1});
    Open(c.beneath);
    Open(c.top);
    Mouse({5, 5});
    const struct {
      uint32_t repeat;
      int lit;
    } moves[] = {{0x8, 0}, {0x8, 1}, {0x4, 0}, {0x8, 1}};  // down to the default, down, up, down
    for (const auto& move : moves) {
      Buttons(0, 0, move.repeat);
      RunPopupMenus();
      Buttons(0, 0, 0);
      RunPopupMenus();
      EXPECT_EQ(LitBits(c.top), 1u << move.lit) << "repeat " << move.repeat;
      EXPECT_EQ(LitBits(c.beneath), 0u);
    }
    Buttons(kButtonCancel, 0, 0);
    RunPopupMenus();
    Buttons(0, kButtonCancel, 0);
    RunPopupMenus();
    EXPECT_EQ(Queue(), (std::vector<int32_t>{PopupRequest(c.top, kPopupOpClose) | 0x770000}))
        << "only the modal menu's cancel";
    clearQueue();
    // The menu beneath lit under the mouse decides nothing.
    Mouse(ItemCentre(100, 50, 0));
    Buttons(kButtonDecide, 0, 0);
    RunPopupMenus();
    Buttons(0, kButtonDecide, 0);
    RunPopupMenus();
    EXPECT_EQ(LitBits(c.beneath), 1u << 0);
    EXPECT_TRUE(Queue().empty());
    clearQueue();
    Mouse(ItemCentre(500, 400, 1));
    Buttons(kButtonDecide, 0, 0);
    RunPopupMenus();
    Buttons(0, kButtonDecide, 0);
    RunPopupMenus();
    EXPECT_EQ(Queue(), (std::vector<int32_t>{ItemRequest(c.top, 1)}));
    clearQueue();
    // Once the modal menu is closed, the one beneath has the keys again.
    Push(PopupRequest(c.top, kPopupOpClose));
    Buttons(0, 0, 0);
    RunPopupMenus();
    ASSERT_FALSE(IsOpen(c.top));
    Mouse({5, 5});
    Buttons(0, 0, 0x8);
    RunPopupMenus();
    Buttons(0, 0, 0);
    RunPopupMenus();
    EXPECT_EQ(LitBits(c.beneath), 1u << 1) << "to its own default item";
  }
}

TEST_F(PopupMenus, AnExitForMenuOneClosesTheMenusAboveFirstThenItself) {
  DefineMenu(1, {.flags = kPopupHandled | kPopupOneRequestPerTick, .x = 400});
  DefineMenu(3, {});
  PopupMenu m15{};
  m15[480 % 32] = 12;  // word 480 of menu 15: the exit voice set
  PopupQueueOp(kPopupSetBlock, 15, 480 / 32, m15.data());
  Open(1);
  Open(3);
  ASSERT_TRUE(IsOpen(1) && IsOpen(3));
  Push(PopupRequest(1, kPopupOpExitWithVoice));
  Buttons(0, 0, 0);
  RunPopupMenus();  // bit 24: only the exit this tick
  EXPECT_EQ(Queue(), (std::vector<int32_t>{0x300, 0x100}));
  EXPECT_EQ(GetRegister(10), 1);
  EXPECT_EQ(ExitVoiceSet(), 12);
  RunPopupMenus();
  EXPECT_FALSE(IsOpen(3));
  EXPECT_FALSE(IsOpen(1));
  EXPECT_TRUE(Queue().empty());
}

TEST_F(PopupMenus, ExitEventAndCloseFromHereCloseEveryOpenMenuFromHereUp) {
  struct Case {
    int32_t op;
    int quit;
    uint32_t loadRequest;
  };
  const Case cases[] = {
      {kPopupOpCloseFromHere, 0, 0},
      {kPopupOpExit, 1, 0},
      {kPopupOpEvent, 0, kEventJumpRequest},
  };
  for (const Case& c : cases) {
    ResetPopupMenus();
    SetRegister(10, 0);
    ScriptRun().saveLoadRequest = 0x10;
    DefineMenu(1, {});
    DefineMenu(2, {});
    DefineMenu(5, {});
    Open(1);
    Open(2);
    Open(5);
    Push(PopupRequest(2, c.op));
    RunPopupMenus();
    EXPECT_TRUE(IsOpen(1)) << c.op;
    EXPECT_FALSE(IsOpen(2)) << c.op;
    EXPECT_FALSE(IsOpen(5)) << c.op;
    EXPECT_EQ(GetRegister(10), c.quit) << c.op;
    EXPECT_EQ(ScriptRun().saveLoadRequest, 0x10 | c.loadRequest) << c.op;
    EXPECT_EQ(ExitVoiceSet(), 0);
  }
}

// The cursor-hide word, OverlayOffFlag and CursorForcedFlag.
struct Words {
  int32_t hide, overlayOff, cursorForced;
  bool operator==(const Words&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Words& w) {
    return out << std::hex << "0x" << w.hide << std::dec << ", overlay off " << w.overlayOff << ", cursor forced "
               << w.cursorForced;
  }
};

// The words the menus keep form a stack in opening order: a menu closed while
// a later-opened one is still open hands its words on to that one, and the
// closes of 240, 241, 242 and 255 go from the last opened down. In any order,
// while a menu is open the live words are the opened ones and a page taken
// then records those from before the first menu opened; once every menu is
// closed the live words are those again.
TEST_F(PopupMenus, MenusClosedInAnyOrderGiveBackTheWordsFromBeforeTheFirst) {
  const auto live = [] { return Words{HideList().cursorHideWord, OverlayOffFlag(), CursorForcedFlag()}; };
  const auto recorded = [&] {
    Words w = live();
    WordsWithoutOpenMenus(&w.hide, &w.overlayOff, &w.cursorForced);
    return w;
  };
  const auto open = [](int menu) { return PopupRequest(menu, kPopupOpOpen); };
  const auto close = [](int menu) { return PopupRequest(menu, kPopupOpClose); };
  using Step = std::vector<int32_t>;  // the requests carried out in one tick
  struct Case {
    const char* why;
    std::vector<Step> steps;
    std::vector<int> openAtTheEnd;
  };
  const Case cases[] = {
      {"1, 2 opened, 1 closed first", {{open(1)}, {open(2)}, {close(1)}, {close(2)}}, {}},
      {"1, 2 opened, 1 closed, 2 left open", {{open(1)}, {open(2)}, {close(1)}}, {2}},
      {"1, 2 opened, 2 closed first", {{open(1)}, {open(2)}, {close(2)}, {close(1)}}, {}},
      {"5, then 0 over it, 240 on 0", {{open(5)}, {open(0)}, {PopupRequest(0, kPopupOpCloseFromHere)}}, {}},
      {"3, then 1 over it, 241 on 1", {{open(3)}, {open(1)}, {PopupRequest(1, kPopupOpExitWithVoice)}}, {}},
      {"4, then 2 over it, 242 on 2", {{open(4)}, {open(2)}, {PopupRequest(2, kPopupOpEvent)}}, {}},
      {"6, then 1 over it, 255 on 1", {{open(6)}, {open(1)}, {PopupRequest(1, kPopupOpExit)}}, {}},
      {"opened and closed in one tick, out of order", {{open(2), open(1), close(2), close(1)}}, {}},
      {"4, 2, 6 opened, 240 on 3 leaves 2 open",
       {{open(4)}, {open(2)}, {open(6)}, {PopupRequest(3, kPopupOpCloseFromHere)}},
       {2}},
      {"4, 2, 6 opened, 240 on 3, then 2 closed",
       {{open(4)}, {open(2)}, {open(6)}, {PopupRequest(3, kPopupOpCloseFromHere)}, {close(2)}},
       {}},
      {"1, 2, 3 opened, closed middle, bottom, top",
       {{open(1)}, {open(2)}, {open(3)}, {close(2)}, {close(1)}, {close(3)}},
       {}},
      {"2 opened, closed, opened again over 1",
       {{open(2)}, {close(2)}, {open(1)}, {open(2)}, {close(1)}, {close(2)}},
       {}},
  };
  const Words befores[] = {{0x1000000, 0, 0}, {0x12, 1, 0}, {0x34, 0, 1}};
  for (const Words before : befores) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.why << ", words before 0x" << std::hex << before.hide << " "
                                      << before.overlayOff << " " << before.cursorForced);
      ResetPopupMenus();
      ResetObjectTable();
      SetRegister(10, 0);
      // Modal and non-modal menus, and menu 0 that the runner never handles.
      for (int menu = 0; menu < 7; ++menu)
        DefineMenu(menu, {.flags = kPopupHandled | (menu % 2 == 0 ? kPopupModal : 0u), .x = 60 * menu});
      HideList().cursorHideWord = before.hide;
      OverlayOffFlag() = before.overlayOff;
      CursorForcedFlag() = before.cursorForced;
      const Words opened{before.hide | 0x808000, 1, 1};
      for (size_t s = 0; s < c.steps.size(); ++s) {
        for (int32_t word : c.steps[s]) Push(word);
        Buttons(0, 0, 0);
        RunPopupMenus();
        bool anyOpen = false;
        for (int menu = 0; menu < kPopupMenuCount; ++menu) anyOpen |= IsOpen(menu);
        EXPECT_EQ(live(), anyOpen ? opened : before) << "live, after step " << s;
        EXPECT_EQ(recorded(), before) << "recorded, after step " << s;
      }
      EXPECT_TRUE(Queue().empty());
      for (int menu = 0; menu < kPopupMenuCount; ++menu) {
        const bool wanted = std::find(c.openAtTheEnd.begin(), c.openAtTheEnd.end(), menu) != c.openAtTheEnd.end();
        EXPECT_EQ(IsOpen(menu), wanted) << "menu " << menu;
      }
    }
  }
}

// The closes of a 240 (and of 241, 242, 255) are queued just after it, the
// last-opened menu first.
TEST_F(PopupMenus, CloseFromHereQueuesTheClosesLastOpenedFirst) {
  struct Case {
    std::vector<int> opened;
    int from;
    std::vector<int32_t> queue;  // after the 240, carried out alone (bit 24)
  };
  const Case cases[] = {
      {{5, 0}, 0, {0x000, 0x500}},
      {{0, 5}, 0, {0x500, 0x000}},
      {{3, 1, 2}, 1, {0x200, 0x100, 0x300}},
      {{4, 2, 6}, 3, {0x600, 0x400}},
  };
  for (const Case& c : cases) {
    ResetPopupMenus();
    ResetObjectTable();
    DefineMenu(c.from, {.flags = kPopupHandled | kPopupOneRequestPerTick, .x = 60 * c.from});
    for (int menu : c.opened) DefineMenu(menu, {.flags = kPopupHandled | kPopupOneRequestPerTick, .x = 60 * menu});
    for (int menu : c.opened) Open(menu);
    // A later request of the same menu stays behind the closes.
    const int32_t later = PopupRequest(c.from, 0xAB);
    Push(PopupRequest(c.from, kPopupOpCloseFromHere));
    Push(later);
    RunPopupMenus();
    std::vector<int32_t> expected = c.queue;
    expected.push_back(later);
    EXPECT_EQ(Queue(), expected) << "240 on " << c.from;
  }
}

// Op 0 with menus open closes them first, the last opened first: their
// objects go, the movies are resumed, the words from before the first menu
// come back; then every record and the queue are zero.
TEST_F(PopupMenus, ClearingEveryMenuClosesTheOpenOnesFirst) {
  const std::vector<int> orders[] = {{1}, {1, 2}, {2, 1}, {0, 5, 3}};
  for (const std::vector<int>& order : orders) {
    SCOPED_TRACE(testing::Message() << order.size() << " open, the first " << order[0]);
    ResetPopupMenus();
    ResetObjectTable();
    ResetMovieSlots();
    HideList().cursorHideWord = 0x34;
    OverlayOffFlag() = 1;
    CursorForcedFlag() = 0;
    for (int menu : order) DefineMenu(menu, {.flags = kPopupHandled | (menu == 5 ? kPopupModal : 0u), .x = 60 * menu});
    for (int menu : order) Open(menu);
    ASSERT_EQ(MovieStackDepth(), static_cast<int>(order.size()));
    Push(PopupRequest(1, kPopupOpOpen));
    EXPECT_EQ(PopupQueueOp(kPopupClearAll, 0, 0, nullptr), 0);
    for (int menu : order) {
      EXPECT_EQ(GetObject(FrameObject(menu)), nullptr) << "menu " << menu;
      EXPECT_EQ(GetObject(ItemObject(menu, 0)), nullptr) << "menu " << menu;
      EXPECT_EQ(GetObject(ItemObject(menu, 1)), nullptr) << "menu " << menu;
    }
    EXPECT_EQ(MovieStackDepth(), 0);
    EXPECT_EQ(HideList().cursorHideWord, 0x34);
    EXPECT_EQ(OverlayOffFlag(), 1);
    EXPECT_EQ(CursorForcedFlag(), 0);
    for (int menu = 0; menu < kPopupMenuCount; ++menu)
      EXPECT_TRUE(
          std::all_of(PopupMenuView(menu)->begin(), PopupMenuView(menu)->end(), [](int32_t w) { return w == 0; }))
          << "menu " << menu;
    EXPECT_TRUE(Queue().empty());
    Buttons(0, 0, 0);
    EXPECT_EQ(RunPopupMenus(), 0);
  }
}

TEST_F(PopupMenus, WithBitTwentyFourThreeRequestsTakeThreeTicks) {
  DefineMenu(4, {.flags = kPopupHandled | kPopupOneRequestPerTick});
  for (int32_t op : {kPopupOpOpen, kPopupOpClose, kPopupOpOpen}) Push(PopupRequest(4, op));
  Buttons(0, 0, 0);
  const bool openAfter[] = {true, false, true};
  for (int tick = 0; tick < 3; ++tick) {
    RunPopupMenus();
    EXPECT_EQ(IsOpen(4), openAfter[tick]) << tick;
    EXPECT_EQ(Queue().size(), static_cast<size_t>(2 - tick)) << tick;
  }
  // Without the bit the same burst is done in one.
  ResetPopupMenus();
  DefineMenu(4, {});
  for (int32_t op : {kPopupOpOpen, kPopupOpClose, kPopupOpOpen}) Push(PopupRequest(4, op));
  RunPopupMenus();
  EXPECT_TRUE(IsOpen(4));
  EXPECT_TRUE(Queue().empty());
}

TEST_F(PopupMenus, MenusAndObjectsOutsideTheTablesAreRefused) {
  // Seven items would read past the record: the open does nothing.
  DefineMenu(2, {.items = 7});
  Open(2);
  EXPECT_FALSE(IsOpen(2));
  EXPECT_EQ(GetObject(FrameObject(2)), nullptr);
  // Object 1500 is the main script context, never a menu part.
  ResetPopupMenus();
  ASSERT_NE(AllocObject(kMainContextObject), nullptr);
  PopupMenu m{};
  m[0] = static_cast<int32_t>(kPopupHandled);
  m[34] = kMainContextObject;
  PopupQueueOp(kPopupSetBlock, 6, 1, m.data() + 32);
  PopupQueueOp(kPopupSetBlock, 6, 0, m.data());
  const int32_t before = (*GetObject(kMainContextObject))[kDrawFlags];
  Open(6);
  EXPECT_TRUE(IsOpen(6));
  EXPECT_EQ((*GetObject(kMainContextObject))[kDrawFlags], before);
  Push(PopupRequest(6, kPopupOpClose));
  RunPopupMenus();
  EXPECT_NE(GetObject(kMainContextObject), nullptr);
  // A request for menu 16 is dropped and the queue moves on.
  Push(0x1001);
  Push(PopupRequest(6, kPopupOpOpen));
  RunPopupMenus();
  EXPECT_TRUE(Queue().empty());
  EXPECT_TRUE(IsOpen(6));
}

TEST_F(PopupMenus, MenuZeroOpensButNeverLights) {
  DefineMenu(0, {});
  Open(0);
  ASSERT_TRUE(IsOpen(0));
  Mouse(ItemCentre(100, 50, 0));
  Buttons(0, kButtonDecide, 0);
  RunPopupMenus();
  EXPECT_EQ(LitBits(0), 0u);
  EXPECT_TRUE(Queue().empty());
}

TEST_F(PopupMenus, VoiceWordsChooseSetAndEntry) {
  for (const char* n : {"v52", "v53", "v24"}) PutWav(std::string("Sound\\") + n + ".wav", 64);
  AddSystemVoice(5, 2, 1, kSystemVoicePickable, "v52");
  AddSystemVoice(5, 3, 0, 0, "v53");
  AddSystemVoice(2, 4, 0, 0, "v24");
  struct Case {
    int32_t word;
    int32_t value27;
    const char* played;  // nullptr: nothing
  };
  const Case cases[] = {
      {0, 1, nullptr},  {5, 1, "v52"},    // the weighted pick of set 5
      {5, 3, "v53"},                      // entry from global value 27
      {305, 1, "v53"},                    // entry 3 of set 5
      {402, 1, "v24"},  {5, 0, nullptr},  // entry 0
      {-5, 3, nullptr},                   // negative words only with the pick
  };
  for (const Case& c : cases) {
    StopPcm(7);
    SetGlobalValue(kValueExitVoiceEntry, c.value27);
    PlayPopupVoice(c.word);
    if (c.played == nullptr) {
      EXPECT_FALSE(Playing(7)) << c.word << " " << c.value27;
    } else {
      EXPECT_NE(Record(7).name.find(c.played), std::string::npos) << c.word << " " << c.value27;
    }
  }
  // A negative word: the last played of any set (4, from v24), from set 5.
  AddSystemVoice(5, 4, 0, 0, "v53");
  SetGlobalValue(kValueExitVoiceEntry, 1);
  StopPcm(7);
  PlayPopupVoice(-5);
  EXPECT_EQ(SystemVoiceAt(5, 4)->lastPlayed, 4);
  // The open voice of a menu plays when it opens: entry 2 of set 5.
  DefineMenu(2, {.openVoice = 205});
  StopPcm(7);
  Open(2);
  EXPECT_NE(Record(7).name.find("v52"), std::string::npos);
}

}  // namespace
}  // namespace emaki
