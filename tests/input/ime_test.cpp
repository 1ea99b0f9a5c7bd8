#include "input/ime.h"

#include <gtest/gtest.h>

#include <string>

#include "input_fixture.h"
#include "platform/text_encoding.h"

namespace emaki::testing {
namespace {

using platform::InputEventKind;

// Shift-JIS of the text used: か 82A9, な 82C8, 漢 8ABF, 字 8E9A, あ 82A0, 日 93FA, 本 967B.
constexpr char kKana[] = "\x82\xA9\x82\xC8";
constexpr char kKanji[] = "\x8A\xBF\x8E\x9A";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Ime : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    AttachIme();
  }
  // A field starting (IMMCtrl 145) wishes the input mode and edits.
  static void Wish(int enabled, int open, int inputMode) {
    EditImeWishes().enabled = enabled;
    EditImeWishes().open = open;
    EditImeWishes().inputMode = inputMode;
    SetFieldEditing(inputMode == 1);
    SyncImeState();
  }
  static const ImeComposition& C() { return GetImeComposition(); }
};

TEST_F(Ime, WishesDecideWhetherTextInputRuns) {
  struct Case {
    int enabled, open, inputMode;
    bool textInput;
    int openStatus;
  };
  const Case cases[] = {
      {1, 1, 1, true, 1},  {1, 2, 1, true, 1},  // open left alone, but turning the input mode on opens it
      {1, 0, 1, false, 0},                      // an open wish of 0 keeps it closed
      {0, 1, 1, false, 1},                      // disabled
      {1, 1, 0, false, 1},                      // the game's input mode off
      {1, 1, 2, false, 1},                      // 2 leaves the input mode off as it was
  };
  for (const Case& c : cases) {
    ResetIme();
    AttachIme();
    Wish(c.enabled, c.open, c.inputMode);
    EXPECT_EQ(platform::IsTextInputActive(), c.textInput) << c.enabled << c.open << c.inputMode;
    EXPECT_EQ(GetImeOpenStatus(), c.openStatus) << c.enabled << c.open << c.inputMode;
  }
}

TEST_F(Ime, InputModeOffStopsTextInput) {
  Wish(1, 1, 1);
  EXPECT_TRUE(ImeInputActive());
  EXPECT_TRUE(platform::IsTextInputActive());
  Wish(1, 1, 0);
  EXPECT_FALSE(ImeInputActive());
  EXPECT_FALSE(platform::IsTextInputActive());
}

TEST_F(Ime, ClosedImeEndsTheInputModeWhenAsked) {
  Wish(1, 1, 1);
  EditImeWishes().open = 0;
  SyncImeState();
  EXPECT_TRUE(ImeInputActive());
  EXPECT_EQ(GetImeOpenStatus(), 0);
  EXPECT_FALSE(ImeInputActive());
  EXPECT_EQ(GetImeOpenStatus(), 0);
  DetachIme();
  EXPECT_EQ(GetImeOpenStatus(), 0);
}

TEST_F(Ime, CompositionSplitsIntoClassesInTheOrderOfItsText) {
  Wish(1, 1, 1);
  struct Case {
    int start, length;
    std::string before, target, input, after;  // classes 0, 1, 3 and 4
    uint32_t mask;
    int cursor, cursorUtf16;
  };
  const std::string all = std::string(kKana) + kKanji;
  const Case cases[] = {
      {2, 2, kKana, kKanji, "", "", 0x03, 4, 2},  // converting: the text before the target is converted
      {4, 0, "", "", all, "", 0x08, 8, 4},        // no selection: all unconverted input
      {0, 4, "", all, "", "", 0x02, 0, 0},
      {0, 2, "", kKana, "", kKanji, 0x12, 0, 0},  // the target first: the rest comes after it
      {1, 1, "\x82\xA9", "\x82\xC8", "", kKanji, 0x13, 2, 1},
  };
  for (const Case& c : cases) {
    Text(InputEventKind::kTextEditing, "かな漢字", c.start, c.length);
    SyncImeState();
    EXPECT_EQ(C().classText[kClassBeforeTarget], c.before) << c.start;
    EXPECT_EQ(C().classText[kClassTargetNotConverted], c.target) << c.start;
    EXPECT_EQ(C().classText[kClassInput], c.input) << c.start;
    EXPECT_EQ(C().classText[kClassAfterTarget], c.after) << c.start;
    EXPECT_EQ(C().classMask, c.mask) << c.start;
    EXPECT_EQ(C().cursorPos, c.cursor) << c.start;
    EXPECT_EQ(C().cursorPosUtf16, c.cursorUtf16) << c.start;
    EXPECT_EQ(C().classTextUtf16[kClassAfterTarget], platform::Cp932ToUtf16(c.after));
    // Read class by class, the parts give the composition back whole.
    std::string joined;
    for (int i = 0; i < 5; ++i) joined += C().classText[static_cast<size_t>(i)];
    EXPECT_EQ(joined, all) << c.start;
  }
  EXPECT_TRUE(ImeInputPending());
}

TEST_F(Ime, EndingTheInputModeDropsTheComposition) {
  Wish(1, 1, 1);
  Text(InputEventKind::kTextEditing, "かな", 2, 0);
  SyncImeState();
  ASSERT_EQ(C().classText[kClassInput], kKana);
  Wish(1, 1, 0);
  EXPECT_EQ(C().classMask, 0u);
  EXPECT_TRUE(C().classText[kClassInput].empty());
  EXPECT_TRUE(C().classTextUtf16[kClassInput].empty());
}

TEST_F(Ime, The201stCompositionByteIsRefused) {
  Wish(1, 1, 1);
  Text(InputEventKind::kTextEditing, Repeat("あ", 100), 100, 0);  // 200 bytes: fits
  SyncImeState();
  EXPECT_EQ(C().classText[kClassInput], Repeat("\x82\xA0", 100));
  Text(InputEventKind::kTextEditing, Repeat("あ", 100) + "a", 101, 0);  // 201 bytes
  SyncImeState();
  EXPECT_EQ(C().classText[kClassInput], Repeat("\x82\xA0", 100));
  EXPECT_EQ(C().cursorPos, 200);
  Text(InputEventKind::kTextEditing, Repeat("あ", 99), 99, 0);  // deleting works again
  SyncImeState();
  EXPECT_EQ(C().classText[kClassInput].size(), 198u);
}

TEST_F(Ime, AnOverlongFirstCompositionIsCutOnACharacterBoundary) {
  Wish(1, 1, 1);
  struct Case {
    int limit;
    std::string utf8;
    size_t kept;
  };
  const Case cases[] = {
      {200, Repeat("あ", 101), 200},
      {200, Repeat("あ", 99) + "aあ", 199},  // あ would end at byte 201
      {10, "abcdefghijkl", 10},
      {10, Repeat("あ", 5), 10},
  };
  for (const Case& c : cases) {
    ResetIme();
    AttachIme();
    EditImeWishes().compositionLimit = c.limit;
    Wish(1, 1, 1);
    Text(InputEventKind::kTextEditing, c.utf8, 0, 0);
    SyncImeState();
    EXPECT_EQ(C().classText[kClassInput].size(), c.kept) << c.utf8;
  }
}

TEST_F(Ime, CommittedResultSetsTheMaskAndPending) {
  static int redraws = 0;
  redraws = 0;
  SetHook(&InputHooks::redrawWindow, [] { ++redraws; });
  Wish(1, 1, 1);
  Text(InputEventKind::kTextEditing, "にほん", 3, 0);
  Text(InputEventKind::kTextInput, "日本");
  PrepareInputFrame();
  EXPECT_EQ(C().result, "\x93\xFA\x96\x7B");
  EXPECT_EQ(C().resultUtf16, u"日本");
  EXPECT_EQ(C().classMask, kImeResultArrived);
  EXPECT_TRUE(C().classText[kClassInput].empty());
  EXPECT_TRUE(ImeInputPending());
  EXPECT_EQ(redraws, 1);  // the field's text changed under the IME's windows
  SyncImeState();
  EXPECT_EQ(redraws, 1);
  ClearImeInputPending();
  EXPECT_FALSE(ImeInputPending());
}

// A frame as the frame step runs it: the text events at its start, then a
// tick that samples the keys.
void Frame() {
  PrepareInputFrame();
  platform::PumpPlatformEvents();
  UpdateInput();
}

// Z, X, E, D and Space type text and are also decide, cancel, the skip and
// auto keys; while a field is edited the script sees neither their press
// nor, later, their release, also when they type nothing (with Ctrl held).
// Return, Backspace and the arrows are the field's own keys and stay.
TEST_F(Ime, KeysThatTypeAreTheFieldsNotTheButtons) {
  struct Case {
    int code;
    const char* text;
    uint32_t buttons;  // what the key presses outside a field
  };
  const Case cases[] = {
      {44, "z", Bit(4) | Bit(8)},   {45, "x", Bit(5) | Bit(9)}, {18, "e", Bit(15)}, {32, "d", Bit(13)},
      {17, "w", Bit(14) | Bit(22)}, {57, " ", Bit(4) | Bit(8)}, {16, "q", Bit(23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Wish(1, 1, 1);
    KeyDown(c.code);
    Text(InputEventKind::kTextInput, c.text);
    Frame();
    EXPECT_EQ(Words().pressed & c.buttons, 0u);
    EXPECT_EQ(Words().held & c.buttons, 0u);
    EXPECT_EQ(GetButtonMasks().unmasked.pressed & c.buttons, 0u);
    EXPECT_EQ(GetKeyStateArray().pressed[static_cast<size_t>(c.code)], 0);
    // The field takes the text; the key is let go some ticks later.
    ClearImeInputPending();
    ClearImeResult();
    Frame();
    Frame();
    EXPECT_EQ(Words().pressed & c.buttons, 0u);
    KeyUp(c.code);
    Frame();
    EXPECT_EQ(Words().released & c.buttons, 0u) << "the release is held back too";
    EXPECT_EQ(GetKeyStateArray().released[static_cast<size_t>(c.code)], 0);
    // With Ctrl held it types nothing, and it is still the field's.
    // (Ctrl is button 22 itself, as W is.)
    const uint32_t letters = c.buttons & ~Bit(22);
    KeyDown(0x1D);  // left Ctrl
    KeyDown(c.code);
    Frame();
    EXPECT_EQ(GetButtonMasks().unmasked.pressed & letters, 0u) << "with Ctrl";
    KeyUp(c.code);
    KeyUp(0x1D);
    Frame();
    EXPECT_EQ(GetButtonMasks().unmasked.released & letters, 0u) << "with Ctrl";
    // Outside a field it is a button again.
    Wish(1, 1, 0);
    KeyDown(c.code);
    Frame();
    EXPECT_EQ(GetButtonMasks().unmasked.pressed & c.buttons, c.buttons);
    KeyUp(c.code);
    Frame();
    EXPECT_EQ(GetButtonMasks().unmasked.released & c.buttons, c.buttons);
  }
  // The field's own keys arrive with text and still reach it.
  Wish(1, 1, 1);
  for (int code : {28, 14, 203, 211}) {
    SCOPED_TRACE(code);
    KeyDown(code);
    Text(InputEventKind::kTextInput, "a");
    Frame();
    EXPECT_NE(GetKeyStateArray().pressed[static_cast<size_t>(code)], 0);
    ClearImeInputPending();
    ClearImeResult();
    KeyUp(code);
    Frame();
    EXPECT_NE(GetKeyStateArray().released[static_cast<size_t>(code)], 0);
  }
}

// In a field, pressed in a tick that also brings typed text: the keys that
// type nothing keep their meaning, and the keypad's digits type (the
// field's) with NumLock on and move the caret (the buttons) without it.
TEST_F(Ime, InAFieldKeysThatTypeNothingKeepTheirMeaning) {
  struct Case {
    const char* what;
    int code;
    bool numLock;
    bool kept;
  };
  const Case cases[] = {
      {"F1", 0x3B, false, true},
      {"F4", 0x3E, false, true},
      {"Alt", 0x38, false, true},
      {"Home", 0xC7, false, true},
      {"Esc", 0x01, false, true},
      {"keypad 4", 0x4B, false, true},
      {"keypad 4, NumLock", 0x4B, true, false},
      {"keypad 0, NumLock", 0x52, true, false},
      {"keypad +", 0x4E, false, false},
  };
  Wish(1, 1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDown(30);  // A, typing
    Push(InputEventKind::kKeyDown, c.code, 0, 0, c.numLock ? 1 : 0);
    Text(InputEventKind::kTextInput, "a");
    Frame();
    EXPECT_EQ(GetKeyStateArray().pressed[static_cast<size_t>(c.code)] != 0, c.kept);
    EXPECT_EQ(GetKeyStateArray().current[static_cast<size_t>(c.code)] != 0, c.kept);
    EXPECT_EQ(GetKeyStateArray().pressed[30], 0);
    ClearImeInputPending();
    ClearImeResult();
    KeyUp(30);
    Push(InputEventKind::kKeyUp, c.code, 0, 0, c.numLock ? 1 : 0);
    Frame();
    EXPECT_EQ(GetKeyStateArray().released[static_cast<size_t>(c.code)] != 0, c.kept);
  }
}

TEST_F(Ime, OutsideAFieldTypedKeysStayButtons) {
  Wish(1, 1, 0);
  KeyDown(45);
  Text(InputEventKind::kTextInput, "x");
  Frame();
  EXPECT_EQ(Words().pressed & Bit(9), Bit(9));
  KeyUp(45);
  Frame();
  EXPECT_EQ(Words().released & Bit(9), Bit(9));
}

// A key pressed while the field edits stays held back until it is let go,
// even when the editing ends first.
TEST_F(Ime, ATypedKeysReleaseAfterTheFieldEndsIsHeldBack) {
  Wish(1, 1, 1);
  KeyDown(45);
  Text(InputEventKind::kTextInput, "x");
  Frame();
  ClearImeInputPending();
  Wish(1, 1, 0);
  KeyUp(45);
  Frame();
  EXPECT_EQ(Words().released & Bit(9), 0u);
  KeyDown(45);
  Frame();
  EXPECT_EQ(Words().pressed & Bit(9), Bit(9));
}

// A modal menu over the field: text input stops, text typed meanwhile is
// dropped, and X is a button for the menu; once it closes the field types
// and holds X back again.
TEST_F(Ime, AModalMenuOverTheFieldTakesItsKeys) {
  Wish(1, 1, 1);
  SetModalMenuOpen(true);
  EXPECT_FALSE(FieldEditing());
  KeyDown(45);
  Text(InputEventKind::kTextInput, "x");
  Frame();
  EXPECT_FALSE(platform::IsTextInputActive());
  EXPECT_EQ(C().classMask, 0u) << "the text typed at the menu is not the field's";
  EXPECT_EQ(Words().pressed & Bit(9), Bit(9));
  KeyUp(45);
  Frame();
  EXPECT_EQ(Words().released & Bit(9), Bit(9));
  SetModalMenuOpen(false);
  EXPECT_TRUE(FieldEditing());
  KeyDown(45);
  Text(InputEventKind::kTextInput, "x");
  Frame();
  EXPECT_TRUE(platform::IsTextInputActive());
  EXPECT_EQ(C().result, "x");
  EXPECT_EQ(Words().pressed & Bit(9), 0u);
  KeyUp(45);
  Frame();
  EXPECT_EQ(Words().released & Bit(9), 0u);
}

TEST_F(Ime, ResultsAddUpUntilTheFieldTakesThem) {
  Wish(1, 1, 1);
  Text(InputEventKind::kTextInput, "a");
  Text(InputEventKind::kTextInput, "b");
  SyncImeState();
  EXPECT_EQ(C().result, "ab");
  Text(InputEventKind::kTextEditing, "", 0, 0);  // the composition ends: the result stays
  SyncImeState();
  EXPECT_EQ(C().result, "ab");
  EXPECT_EQ(C().classMask, kImeResultArrived);
  ClearImeResult();
  EXPECT_EQ(C().classMask, 0u);
  Text(InputEventKind::kTextInput, "c");
  SyncImeState();
  EXPECT_EQ(C().result, "c");
}

TEST_F(Ime, CompositionOffIgnoresComposition) {
  Wish(1, 1, 1);
  SetImeCompositionOff(true);
  Text(InputEventKind::kTextEditing, "かな", 2, 0);
  SyncImeState();
  EXPECT_EQ(C().classMask, 0u);
  EXPECT_FALSE(ImeInputPending());
}

TEST_F(Ime, ConversionAndSentenceWishesAreKept) {
  EditImeWishes().conversion = 0x2;
  EditImeWishes().sentence = 0x10;
  Wish(1, 1, 1);
  EXPECT_EQ(GetImeWishes().conversion, 0x2u);
  EXPECT_EQ(GetImeWishes().sentence, 0x10u);
  EXPECT_EQ(GetImeWishes().compositionLimit, 200);
}

TEST_F(Ime, InputRectangleGoesToThePlatform) {
  SetImeInputRect(100, 500, 300, 24);
  platform::TextInputRect r = platform::GetTextInputRect();
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 500);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 24);
}

TEST_F(Ime, WithoutAContextTextIsDropped) {
  DetachIme();
  Text(InputEventKind::kTextInput, "a");
  SyncImeState();
  EXPECT_TRUE(C().result.empty());
  EXPECT_FALSE(ImeInputPending());
}

}  // namespace
}  // namespace emaki::testing
