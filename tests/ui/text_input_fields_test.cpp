// Text-input fields through IMMCtrl as a script runs it: the control words,
// layouts and styles, commits and compositions from the platform's text
// events, caret keys and confirm buttons from the button words, and the
// drawing into the field's surface.
#include "ui/text_input_fields.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "input/buttons.h"
#include "input/ime.h"
#include "input/key_state.h"
#include "platform/backend.h"
#include "platform/input_events.h"
#include "platform/text_encoding.h"
#include "scene/frame_words.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "text/ipa_fonts.h"
#include "text/text_box.h"
#include "text/text_test_util.h"

namespace emaki {
namespace {

using Operand = std::variant<int32_t, const char*>;
using platform::InputEventKind;

constexpr int kSurface = 20;
constexpr int kReference = 21;
constexpr int kObject = 30;
constexpr int kResult = 100;
constexpr int kCaretX = 101;
constexpr int kCaretY = 102;
constexpr int32_t kUntouched = 77;
constexpr int kCharWidth = 24;
constexpr int kLineHeight = 24;
constexpr int kFont = 18;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
// Confirm on Return (mode bit 4, pressed bit 27).
constexpr int32_t kModeReturn = 0x10;
constexpr uint32_t kButtonReturn = 1u << 27;

// Shift-JIS: あ 82A0, い 82A2, う 82A4, え 82A6, お 82A8, か 82A9, な 82C8, 仮 89BC, 名 96BC.
const std::string kSixKana = "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9";
const std::u16string kPair = u"\xD83D\xDE00";  // U+1F600

std::vector<uint8_t> Utf16Bytes(const std::u16string& s) {
  std::vector<uint8_t> out;
  for (char16_t u : s) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

std::u16string FieldUtf16(int field) {
  const InputTextView v = FieldText(field);
  std::u16string out;
  for (size_t i = 0; i + 1 < v.bytes.size(); i += 2) {
    const char16_t u = static_cast<char16_t>(v.bytes[i] | (v.bytes[i + 1] << 8));
    if (u == 0) break;
    out.push_back(u);
  }
  return out;
}

std::string FieldSjis(int field) {
  const InputTextView v = FieldText(field);
  return std::string(reinterpret_cast<const char*>(v.bytes.data()));
}

// The field's text as Shift-JIS in either encoding.
std::string FieldAsSjis(int field) {
  return UnicodeText() ? platform::Utf16ToCp932(FieldUtf16(field)) : FieldSjis(field);
}

// Runs IMMCtrl with these operands (the result register first).
void Imm(const std::vector<Operand>& operands) {
  ValueStack stack;
  for (const Operand& op : operands) {
    if (const auto* n = std::get_if<int32_t>(&op)) {
      stack.Push(Instruction{0, 0, kTagInt, *n, nullptr});
    } else {
      stack.Push(Instruction{kInstrPoolText, 0, kTagString, 0, std::get<const char*>(op)});
    }
  }
  Instruction command{};
  command.index = 403;
  OperandCursor cursor = TakeOperands(stack, command, stack.depth);
  IMMCtrl(&cursor);
}

class TextInputFields : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitPlatform(platform::BackendKind::kNull);
    ResetAll();
    test::UseIpaFontsOnly();
    test::RunFontCtrl({273, 0, 1});
    test::RunFontCtrl({274, 0, "IPAGothic"});
    test::RunFontCtrl({289, 0, 24, 12, 400});
    test::RunFontCtrl({305, kFont, 0, 0});
    test::RunFontCtrl({0});
    TextColourTables()[0][1] = 0xFFFFFFFF;
    TextColourTables()[0][2] = 0xFFFF0000;
    CreateSurfaceSlot(kSurface, 480, 96, 0);
    CreateSurfaceSlot(kReference, 480, 96, 0);
    ObjectRecord* o = AllocObject(kObject);
    (*o)[kSourceSurface] = kSurface;
    AttachIme();
  }
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    ResetTextInputFields();
    ResetIme();
    ResetButtons();
    ResetKeyState();
    platform::ClearInputEvents();
    test::ResetTextModule();
    ResetRegisterFile();
    ResetFrameWords();
    ScriptRun().runModeFlags = 0;
    ScriptRun().replayObject = -1;
  }

  // Field 0 in object 30: committed text white (style 7), unconverted input
  // red (style 3).
  static void Layout(int32_t byteLimit, int32_t columnsPerLine) {
    Imm({-1, 128, 0, kObject, byteLimit, columnsPerLine, kFont, 0, 0, kCharWidth, kLineHeight, 0, 0, 0, 0, 0});
    Imm({-1, 129, 0, 7, 1, -1, -1, 0, -1});
    Imm({-1, 129, 0, 3, 2, -1, -1, 0, -1});
  }
  // The IME open and enabled, field 0 started, and the start's key swallow
  // spent.
  static void Begin(int32_t byteLimit = 100, int32_t columnsPerLine = 20) {
    Layout(byteLimit, columnsPerLine);
    Imm({-1, 17, 1});
    Imm({-1, 49, 1});
    Imm({-1, 145, 0});
    SyncImeState();
    Edit(0);
  }
  static int32_t Edit(int32_t mode) {
    SetRegister(kResult, kUntouched);
    Imm({kResult, 146, mode, kCaretX, kCaretY});
    return GetRegister(kResult);
  }
  static void Commit(const std::string& utf8) {
    Type(InputEventKind::kTextEditing, "", 0, 0);
    Type(InputEventKind::kTextInput, utf8);
    SyncImeState();
  }
  static void Compose(const std::string& utf8) {
    Type(InputEventKind::kTextEditing, utf8, static_cast<int>(utf8.size()), 0);
    SyncImeState();
  }
  static void Type(InputEventKind kind, const std::string& utf8, int start = 0, int length = 0) {
    platform::InputEvent e;
    e.kind = kind;
    e.text = utf8;
    e.x = start;
    e.y = length;
    platform::PushInputEvent(e);
  }
  static void Keys(uint32_t repeat, uint32_t pressed = 0) {
    EditButtonMasks().words.repeat = repeat;
    EditButtonMasks().words.pressed = pressed;
  }
  static uint32_t Pixel(int surface, int x, int y) {
    const SurfaceRecord* s = SurfaceSlot(surface);
    return reinterpret_cast<const uint32_t*>(s->pixels + y * s->pitch)[x];
  }
  // Pixels of the surface whose colour (without alpha) is `rgb`.
  static int Count(int surface, uint32_t rgb) {
    int n = 0;
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 480; ++x) n += (Pixel(surface, x, y) & 0xFFFFFF) == rgb;
    return n;
  }
  // The first pixel where the two surfaces differ, or "" when none does.
  static std::string FirstDifference(int a, int b) {
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 480; ++x)
        if (Pixel(a, x, y) != Pixel(b, x, y))
          return std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(Pixel(a, x, y)) + " vs " +
                 std::to_string(Pixel(b, x, y));
    return "";
  }
  // The reference: the text-box printer given an already escaped text in
  // the field's style 7 at the field's origin.
  static void DrawReference(const std::string& escapedSjis) {
    FillSurface(kReference, nullptr, kFieldPaper);
    TextBoxLayout box;
    box.destSurface = kReference;
    box.width = 240;
    box.height = kLineHeight;
    box.font = kFont;
    box.pitch = kCharWidth;
    box.lineHeight = kLineHeight;
    box.textColour = 1;
    box.outlineColour = 0;
    if (UnicodeText()) {
      const std::u16string wide = platform::Cp932ToUtf16(escapedSjis);
      const WideFormatArg arg = WideFormatArg::Text(wide);
      PrintTextBoxW(box, u"%s", std::span(&arg, 1));
    } else {
      const FormatArg arg = FormatArg::Text(escapedSjis);
      PrintTextBox(box, "%s", std::span(&arg, 1));
    }
  }
};

TEST_F(TextInputFields, ControlWordsReadBackAndResetWithTheSixthAt200) {
  for (int word = 1; word <= 6; ++word) Imm({-1, word * 16 + 1, 40 + word});
  for (int word = 1; word <= 6; ++word) {
    Imm({-1, word * 16, 200 + word});
    EXPECT_EQ(GetRegister(200 + word), 40 + word) << word;
  }
  EXPECT_EQ(GetImeWishes().open, 41);
  EXPECT_EQ(GetImeWishes().inputMode, 42);
  EXPECT_EQ(GetImeWishes().enabled, 43);
  EXPECT_EQ(GetImeWishes().compositionLimit, 46);
  SetRegister(kResult, kUntouched);
  Imm({kResult, 0});
  EXPECT_EQ(GetRegister(kResult), 0);
  const int32_t expected[] = {0, 0, 0, 0, 0, 200};
  for (int word = 1; word <= 6; ++word) {
    Imm({-1, word * 16, 200 + word});
    EXPECT_EQ(GetRegister(200 + word), expected[word - 1]) << word;
  }
}

TEST_F(TextInputFields, FieldAndStyleNumbersOutsideTheirRangesAreRefusedAndAnswerZero) {
  Layout(100, 20);
  Imm({-1, 144, 0, "keep"});
  struct Case {
    const char* why;
    std::vector<Operand> operands;
  };
  const std::vector<Case> cases = {
      {"layout of field 4", {kResult, 128, 4, kObject, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"layout of field -1", {kResult, 128, -1, kObject, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"part style 8", {kResult, 129, 0, 8, 9, 9, 9, 9, 9}},
      {"part style -1", {kResult, 129, 0, -1, 9, 9, 9, 9, 9}},
      {"part style of field 4", {kResult, 129, 4, 7, 9, 9, 9, 9, 9}},
      {"text of field 4", {kResult, 144, 4, "lost"}},
      {"start of field 4", {kResult, 145, 4}},
      {"clear of field 7", {kResult, 255, 7}},
  };
  for (const Case& c : cases) {
    SetRegister(kResult, kUntouched);
    Imm(c.operands);
    EXPECT_EQ(GetRegister(kResult), 0) << c.why << ": no stale value is left";
  }
  const TextInputState& s = GetTextInputState();
  EXPECT_EQ(s.fields[0].layout[kFieldObject], kObject);
  EXPECT_EQ(s.fields[0].styles[7][kStyleTextColour], 1);
  EXPECT_EQ(FieldSjis(0), "keep");
  EXPECT_EQ(s.activeField, 0);
  EXPECT_EQ(GetImeWishes().inputMode, 0) << "a refused start does not start editing";
  // -1 clears all four; a number in range one.
  Imm({-1, 128, 2, kObject, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  Imm({kResult, 255, 0});
  EXPECT_EQ(GetRegister(kResult), 0);
  EXPECT_FALSE(s.fields[0].layoutSet);
  EXPECT_EQ(s.fields[0].styles[7][kStyleTextColour], 0);
  EXPECT_TRUE(s.fields[2].layoutSet);
  Imm({-1, 255, -1});
  EXPECT_FALSE(s.fields[2].layoutSet);
  EXPECT_EQ(FieldSjis(0), "keep") << "clearing the layout keeps the text";
}

// Layout words at the ends of the int range: the caret's pixels stop at the
// range's end, and the drawing neither overflows nor draws a box that does
// not fit.
TEST_F(TextInputFields, ExtremeLayoutWordsStayWithinTheIntRange) {
  const struct {
    int32_t charWidth, lineHeight, smooth;
    int32_t caretX;
  } cases[] = {
      {INT32_MAX, INT32_MAX, 1, INT32_MAX},
      {INT32_MAX, INT32_MAX, 0, INT32_MAX},
      {INT32_MIN, INT32_MIN, 1, INT32_MIN},
      {INT32_MAX, 24, 1, INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.charWidth << " " << c.lineHeight << " " << c.smooth);
    Imm({-1, 128, 0, kObject, 100, 2, kFont, 0, c.smooth, c.charWidth, c.lineHeight, 0, 0, 0, 0, 0});
    Imm({-1, 144, 0, "abc"});
    Imm({-1, 17, 1});
    Imm({-1, 49, 1});
    Imm({-1, 145, 0});
    SyncImeState();
    Edit(0);
    // Three half-width characters on two-column lines: line 1, column 1.
    EXPECT_EQ(GetRegister(kCaretX), c.charWidth / 2);
    EXPECT_EQ(GetRegister(kCaretY), c.lineHeight);
    Imm({-1, 128, 0, kObject, 100, 8, kFont, 0, c.smooth, c.charWidth, c.lineHeight, 0, 0, 0, 0, 0});
    Imm({-1, 144, 0, "abc"});
    Edit(0);
    EXPECT_EQ(GetRegister(kCaretX), c.caretX) << "column 3 is past the range";
    EXPECT_EQ(GetRegister(kCaretY), 0);
    Imm({-1, 147});
  }
}

TEST_F(TextInputFields, OtherOperationsDoNothingAndGiveZero) {
  for (int32_t op : {1, 18, 98, 112, 130, 149, 254, 256}) {
    SetRegister(kResult, kUntouched);
    Imm({kResult, op, 1, 2, 3});
    EXPECT_EQ(GetRegister(kResult), 0) << op;
  }
}

TEST_F(TextInputFields, NothingHappensWhileAPastPageIsReplayed) {
  ScriptRun().runModeFlags = kRunModeReplay;
  ScriptRun().objectIndex = kMainContextObject;
  ScriptRun().replayObject = kMainContextObject;
  SetRegister(kResult, kUntouched);
  Imm({kResult, 144, 0, "replayed"});
  Imm({kResult, 17, 1});
  EXPECT_EQ(GetRegister(kResult), kUntouched);
  EXPECT_EQ(FieldSjis(0), "");
  EXPECT_EQ(GetImeWishes().open, 0);
}

TEST_F(TextInputFields, AByteLimitOfEightKeepsFourOfSixFullWidthCharacters) {
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin(8, 20);
    Commit(platform::Cp932ToUtf8(kSixKana));
    Edit(0);
    if (unicode) {
      EXPECT_EQ(FieldUtf16(0), platform::Cp932ToUtf16(kSixKana.substr(0, 8)));
    } else {
      EXPECT_EQ(FieldSjis(0), kSixKana.substr(0, 8));
    }
    EXPECT_EQ(GetTextInputState().fields[0].caret.byte, 8) << unicode;
    // Four full-width characters: eight columns of 12 pixels.
    EXPECT_EQ(GetRegister(kCaretX), 8 * kCharWidth / 2) << unicode;
    EXPECT_EQ(GetImeComposition().classMask, 0u) << "the result was taken";
    EXPECT_FALSE(ImeInputPending());
  }
}

TEST_F(TextInputFields, ACommitInTheMiddleKeepsTheOldTailWhileItFits) {
  Begin(8, 20);
  Imm({-1, 144, 0, "ABCD"});
  Keys(1u << 0);
  Edit(0);
  Keys(1u << 0);
  Edit(0);
  ASSERT_EQ(GetTextInputState().fields[0].caret.byte, 2);
  Keys(0);
  Commit("WXYZQ");
  Edit(0);
  EXPECT_EQ(FieldSjis(0), "ABWXYZQC");
  EXPECT_EQ(GetTextInputState().fields[0].caret.byte, 7);
}

TEST_F(TextInputFields, ControlCharactersInACommitAreDropped) {
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin();
    Commit(
        "a\tb\r\nc\x7F"
        "d\x01");
    Edit(0);
    EXPECT_EQ(FieldAsSjis(0), "abcd") << unicode;
  }
}

TEST_F(TextInputFields, HalfWidthKatakanaTakesOneColumn) {
  struct Case {
    const char* utf8;
    int32_t columns;
  };
  const Case cases[] = {{"ｱｲｳ", 3}, {"アイウ", 6}, {"aｱ漢", 4}};
  for (int unicode : {0, 1}) {
    for (const Case& c : cases) {
      ResetTextInputFields();
      UnicodeText() = unicode;
      Begin();
      Commit(c.utf8);
      Edit(0);
      EXPECT_EQ(GetRegister(kCaretX), c.columns * kCharWidth / 2) << c.utf8 << " unicode " << unicode;
      EXPECT_EQ(GetTextInputState().fields[0].caret.column, c.columns) << c.utf8;
    }
  }
}

TEST_F(TextInputFields, SurrogatePairsAreNeverSplit) {
  UnicodeText() = 1;
  Begin(100, 3);
  const FieldCaret& caret = GetTextInputState().fields[0].caret;
  ASSERT_TRUE(SetFieldText(0, Utf16Bytes(u"a" + kPair + u"b")));
  ASSERT_EQ(caret.byte, 8);
  // The caret steps over the pair in one step each way.
  const struct {
    uint32_t key;
    int32_t byte;
  } moves[] = {{1u << 0, 6}, {1u << 0, 2}, {1u << 0, 0}, {1u << 1, 2}, {1u << 1, 6}, {1u << 1, 8}, {1u << 1, 8}};
  for (const auto& m : moves) {
    Keys(m.key);
    Edit(0);
    EXPECT_EQ(caret.byte, m.byte);
  }
  // After a + pair the three-column line is full: b stands on the next line.
  Keys(1u << 0);
  Edit(0);
  EXPECT_EQ(caret.byte, 6);
  EXPECT_EQ(caret.line, 1);
  EXPECT_EQ(caret.column, 0);
  // Delete at the caret takes the whole pair; so does the backspace.
  Keys(1u << 0);
  Edit(0);
  Keys(1u << 24);
  Edit(0);
  EXPECT_EQ(FieldUtf16(0), u"ab");
  ASSERT_TRUE(SetFieldText(0, Utf16Bytes(u"a" + kPair)));
  Keys(1u << 25);
  Edit(0);
  EXPECT_EQ(FieldUtf16(0), u"a");
  EXPECT_EQ(caret.byte, 2);
  Keys(0);
  // Inserting stops before a pair that does not fit whole.
  for (int32_t limit : {5, 6, 9, 10}) {
    Layout(limit, 20);
    ASSERT_TRUE(SetFieldText(0, {}));
    InsertAtCaret(Utf16Bytes(u"a" + kPair + kPair));
    const std::u16string expected = limit < 6 ? std::u16string(u"a") : limit < 10 ? u"a" + kPair : u"a" + kPair + kPair;
    EXPECT_EQ(FieldUtf16(0), expected) << limit;
  }
  // And so does the cut to the buffer: 4094 bytes of text at most.
  const std::u16string full = std::u16string(2046, u'a') + kPair;
  ASSERT_TRUE(SetFieldText(0, Utf16Bytes(full)));
  EXPECT_EQ(FieldUtf16(0), std::u16string(2046, u'a'));
  ASSERT_TRUE(SetFieldText(0, Utf16Bytes(std::u16string(2045, u'a') + kPair)));
  EXPECT_EQ(FieldUtf16(0).size(), 2047u);
}

TEST_F(TextInputFields, ATextFromTheScriptIsCutToTheBufferAndTheCaretGoesToTheEnd) {
  const std::string kana5000 = [] {
    std::string s;
    for (int i = 0; i < 2500; ++i) s += "\x82\xA0";
    return s;
  }();
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Layout(100, 20);
    FullRedrawRequest() = 0;
    Imm({-1, 144, 0, kana5000.c_str()});
    const int32_t kept = 4094;  // 2047 characters either way
    EXPECT_EQ(InputTextLength(FieldText(0)), kept) << unicode;
    EXPECT_EQ(GetTextInputState().fields[0].caret.byte, kept);
    EXPECT_EQ(FullRedrawRequest(), 1);
  }
  UnicodeText() = 0;
  Imm({-1, 144, 1, std::string(5000, 'x').c_str()});
  EXPECT_EQ(InputTextLength(FieldText(1)), 4095);
}

TEST_F(TextInputFields, CaretKeysMoveByCharacterAndLine) {
  // Four columns a line: あい / うえ / おか, and the end on a fourth line.
  Begin(100, 4);
  Imm({-1, 144, 0, kSixKana.c_str()});
  const FieldCaret& caret = GetTextInputState().fields[0].caret;
  const struct {
    uint32_t key;
    int32_t byte, line, column;
  } steps[] = {
      {0, 12, 3, 0},       {1u << 2, 8, 2, 0},  {1u << 2, 4, 1, 0},  {1u << 0, 2, 0, 2}, {1u << 3, 6, 1, 2},
      {1u << 3, 10, 2, 2}, {1u << 3, 12, 3, 0}, {1u << 3, 12, 3, 0},  // the last line: nowhere further down
      {1u << 2, 8, 2, 0},  {1u << 1, 10, 2, 2},
  };
  for (const auto& s : steps) {
    Keys(s.key);
    Edit(0);
    EXPECT_EQ(caret.byte, s.byte) << s.key;
    EXPECT_EQ(caret.line, s.line) << s.key;
    EXPECT_EQ(caret.column, s.column) << s.key;
    EXPECT_EQ(GetRegister(kCaretX), s.column * kCharWidth / 2);
    EXPECT_EQ(GetRegister(kCaretY), s.line * kLineHeight);
  }
  Keys(1u << 25);
  Edit(0);
  EXPECT_EQ(FieldSjis(0), kSixKana.substr(0, 8) + kSixKana.substr(10));
  EXPECT_EQ(caret.byte, 8);
}

TEST_F(TextInputFields, ConfirmButtonsEndTheInputByTheMode) {
  Begin();
  struct Case {
    uint32_t pressed;
    int32_t mode;
    int32_t result;
  };
  const Case cases[] = {
      {1u << 26, 0x1, 1},
      {1u << 27, 0x10, 16},
      {1u << 28, 0x10000000, 0x10000000},
      {1u << 27, 0x1, 0},
      {1u << 26, 0x10, 0},
      {1u << 4, 0x10000011, 0},
      {0, 0x10000011, 0},
      {(1u << 26) | (1u << 27), 0x11, 17},
  };
  for (const Case& c : cases) {
    Keys(0, c.pressed);
    FullRedrawRequest() = 0;
    EXPECT_EQ(Edit(c.mode), c.result) << c.pressed << " mode " << c.mode;
    EXPECT_EQ(FullRedrawRequest(), c.result != 0 ? 1 : 0);
  }
}

TEST_F(TextInputFields, WithTheImeClosedNeitherCaretKeysNorConfirmAct) {
  Begin();
  Imm({-1, 144, 0, "abc"});
  Imm({-1, 17, 0});  // the open request off
  SyncImeState();
  ASSERT_EQ(GetImeOpenStatus(), 0);
  Keys((1u << 0) | (1u << 25), kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 0);
  EXPECT_EQ(FieldSjis(0), "abc");
  EXPECT_EQ(GetTextInputState().fields[0].caret.byte, 3);
  // Open again the same keys act.
  Imm({-1, 17, 1});
  SyncImeState();
  Keys((1u << 0) | (1u << 25), kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 16);
  EXPECT_EQ(FieldSjis(0), "ac");
}

TEST_F(TextInputFields, ANegativeModeNeverReadsKeys) {
  Begin();
  Imm({-1, 144, 0, "abc"});
  Keys(1u << 25, kButtonReturn | (1u << 26));
  EXPECT_EQ(Edit(static_cast<int32_t>(0x80000011u)), 0);
  EXPECT_EQ(FieldSjis(0), "abc");
}

TEST_F(TextInputFields, TheStartAndEveryCommitSwallowTheirTicksKeys) {
  Layout(100, 20);
  Imm({-1, 17, 1});
  Imm({-1, 49, 1});
  Imm({-1, 145, 0});
  SyncImeState();
  Keys(1u << 0, kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 0) << "the start's tick";
  EXPECT_EQ(GetButtonMasks().words.pressed, 0u);
  Keys(0, kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 16);
  // The Return that committed the text reaches the game as well.
  Commit("x");
  Keys(0, kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 0);
  EXPECT_EQ(FieldSjis(0), "x");
  EXPECT_EQ(GetButtonMasks().words.pressed, 0u);
  Keys(0, kButtonReturn);
  EXPECT_EQ(Edit(kModeReturn), 16);
}

TEST_F(TextInputFields, ACompositionShowsAfterTheCaretInItsPartStyleAndHoldsTheKeys) {
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin();
    Commit("ab");
    Edit(0);
    EXPECT_EQ(Count(kSurface, kRed), 0);
    const int white = Count(kSurface, kWhite);
    EXPECT_GT(white, 0);
    Compose("かな");
    Keys(1u << 25, kButtonReturn);
    EXPECT_EQ(Edit(kModeReturn), 0) << "the keys are the input method's while it composes";
    EXPECT_EQ(FieldAsSjis(0), "ab");
    // The caret stands after the composition: two half-width and two
    // full-width characters.
    EXPECT_EQ(GetRegister(kCaretX), 6 * kCharWidth / 2);
    const int redKana = Count(kSurface, kRed);
    EXPECT_GT(redKana, 0) << "unconverted input in part style 3";
    EXPECT_EQ(Count(kSurface, kWhite), white) << "the committed text as it was";
    // Register copies: source 4 is the unconverted input.
    Imm({-1, 148, 300, 4});
    EXPECT_STREQ(RegisterText(300), "\x82\xA9\x82\xC8");
    // A composition replaced by one as long is drawn again too.
    Compose("仮名");
    Edit(0);
    EXPECT_EQ(GetRegister(kCaretX), 6 * kCharWidth / 2);
    const int redKanji = Count(kSurface, kRed);
    EXPECT_GT(redKanji, 0);
    EXPECT_NE(redKanji, redKana);
    Commit("仮名");
    Edit(0);
    EXPECT_EQ(Count(kSurface, kRed), 0);
    EXPECT_GT(Count(kSurface, kWhite), white);
    Imm({-1, 148, 300, 0});
    EXPECT_STREQ(RegisterText(300), "ab\x89\xBC\x96\xBC");
  }
}

// A composition part whose five style words the game left 0 would be black
// text with a black outline on black: it is drawn as the field's text is.
// A part with a look of its own keeps it.
TEST_F(TextInputFields, CompositionPartsWithoutALookAreDrawnInTheFieldsTextLook) {
  for (int unicode : {0, 1}) {
    SCOPED_TRACE(unicode);
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin();
    Commit("ab");
    Edit(0);
    // Converting: 仮 converted before the target (part 0), 名 the target (part 1).
    Type(InputEventKind::kTextEditing, "仮名", 1, 1);
    SyncImeState();
    Edit(0);
    EXPECT_EQ(Count(kSurface, 0x000000), 0) << "no black blocks";
    DrawReference("ab\x89\xBC\x96\xBC");
    EXPECT_EQ(FirstDifference(kSurface, kReference), "");
    // Part 1 in red of its own, and the target moved to 仮 (then 名 is
    // converted text after it, part 4): 仮 turns red.
    Imm({-1, 129, 0, 1, 2, -1, -1, 0, -1});
    Type(InputEventKind::kTextEditing, "仮名", 0, 1);
    SyncImeState();
    Edit(0);
    EXPECT_GT(Count(kSurface, kRed), 0);
    EXPECT_NE(FirstDifference(kSurface, kReference), "");
  }
}

// The input method is told where the field's insertion point is on the
// screen (the object's place less its origin, plus the caret), each time the
// caret or the field moves; while a composition is typed it stays at the
// composition's start.
TEST_F(TextInputFields, TheInputMethodIsToldWhereTheCaretIs) {
  ObjectRecord& o = *GetObject(kObject);
  o[kPosX] = 180;
  o[kPosY] = 356;
  o[kOriginX] = 20;
  o[kOriginY] = 10;
  const auto rect = [] {
    const platform::TextInputRect r = platform::GetTextInputRect();
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
  };
  Begin(100, 4);
  EXPECT_EQ(rect(), "160,346 24x24") << "at the start, the empty field's first column";
  Commit("ab");
  Edit(0);
  EXPECT_EQ(rect(), "184,346 24x24") << "two half-width letters on";
  Compose("かな");
  Edit(0);
  EXPECT_EQ(rect(), "184,346 24x24") << "composing: at the composition's start";
  Commit("かな");
  Edit(0);
  EXPECT_EQ(rect(), "184,370 24x24") << "な went to the second line: four columns a line";
  Keys(1u << 0);
  Edit(0);
  EXPECT_EQ(rect(), "160,370 24x24") << "back one: before な, the second line's start";
  Keys(0);
  o[kPosX] = 220;
  Edit(0);
  EXPECT_EQ(rect(), "200,370 24x24") << "the field's object moved";
  EXPECT_EQ(platform::GetTextInputWindowRect().x, 200) << "in a window, window pixels are client pixels";
}

TEST_F(TextInputFields, TheEndTakesAPendingCommitAndDropsTheComposition) {
  Begin();
  Commit("ok");
  Compose("かな");
  Imm({-1, 147});
  EXPECT_EQ(FieldAsSjis(0), "ok");
  EXPECT_EQ(GetImeWishes().inputMode, 0);
  EXPECT_EQ(Count(kSurface, kRed), 0) << "no composition left in the field";
  EXPECT_GT(Count(kSurface, kWhite), 0);
  SyncImeState();
  EXPECT_FALSE(platform::IsTextInputActive());
}

// Every end of the editing clears the flag and word 2 both: word 2 set on
// again afterwards (or the field's edit step) does not edit on, a new 145
// does.
TEST_F(TextInputFields, EveryEndOfTheEditingEndsIt) {
  const struct {
    const char* why;
    std::vector<Operand> end;
  } cases[] = {
      {"147", {-1, 147}},
      {"op 0", {-1, 0}},
      {"word 2 set to 0", {-1, 33, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Begin();
    ASSERT_TRUE(FieldEditing());
    Imm(c.end);
    EXPECT_FALSE(FieldEditing());
    EXPECT_EQ(GetImeWishes().inputMode, 0);
    Imm({-1, 33, 1});
    Edit(kModeReturn);
    EXPECT_FALSE(FieldEditing()) << "word 2 alone is not a field editing";
    Imm({-1, 33, 0});
  }
  Begin();
  ResetTextInputFields();
  EXPECT_FALSE(FieldEditing()) << "the reset";
  EXPECT_EQ(GetImeWishes().inputMode, 0);
}

// The printer takes "#" and "\" as its own marks and its format's "%" as
// conversions: the field's text is escaped and given as an argument.
TEST_F(TextInputFields, HashBackslashAndPercentAreShown) {
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin();
    FillSurface(kSurface, nullptr, 0);
    Imm({-1, 144, 0, "#\\#%d%s"});
    Edit(0);
    EXPECT_EQ(Pixel(kSurface, 479, 95), kFieldPaper) << "the surface is cleared first";
    DrawReference("\\#\\\\\\#%d%s");
    EXPECT_EQ(FirstDifference(kSurface, kReference), "") << unicode;
    // Unescaped, fewer characters would come out.
    const int shown = Count(kReference, kWhite);
    DrawReference("#\\#%d%s");
    EXPECT_LT(Count(kReference, kWhite), shown);
    EXPECT_NE(FirstDifference(kSurface, kReference), "");
  }
}

TEST_F(TextInputFields, AByteLimitPastTheBufferStopsAtTheBuffer) {
  for (int unicode : {0, 1}) {
    ResetTextInputFields();
    UnicodeText() = unicode;
    Begin(100000, 20);
    Imm({-1, 97, 100000});  // and no composition limit to speak of
    Imm({-1, 144, 0, std::string(unicode ? 2040 : 4090, 'a').c_str()});
    Commit(std::string(20, 'b'));
    Edit(0);
    EXPECT_EQ(InputTextLength(FieldText(0)), unicode ? 4094 : 4095) << unicode;
    const InputTextView text = FieldText(0);
    EXPECT_EQ(text.bytes[text.bytes.size() - 1], 0) << "the terminator stays";
  }
}

TEST_F(TextInputFields, EachLineIsDrawnWhereTheLayoutPutsIt) {
  // Two columns a line: "ab" / "cd" / "e"; the field's picture is the
  // printer's lines placed at line x line height.
  Begin(100, 2);
  Imm({-1, 144, 0, "abcde"});
  Edit(0);
  const char* lines[] = {"ab", "cd", "e"};
  FillSurface(kReference, nullptr, kFieldPaper);
  for (int line = 0; line < 3; ++line) {
    TextBoxLayout box;
    box.destSurface = kReference;
    box.destY = line * kLineHeight;
    box.width = 240;
    box.height = kLineHeight;
    box.font = kFont;
    box.pitch = kCharWidth;
    box.lineHeight = kLineHeight;
    box.textColour = 1;
    box.outlineColour = 0;
    PrintTextBox(box, lines[line], {});
  }
  EXPECT_EQ(FirstDifference(kSurface, kReference), "");
  EXPECT_EQ((*GetObject(kObject))[kChanged], 1);
}

TEST_F(TextInputFields, CopyOutConvertsToShiftJisAndCutsAt1023Bytes) {
  UnicodeText() = 1;
  Begin();
  std::string kana;
  for (int i = 0; i < 600; ++i) kana += "\x82\xA0";
  Imm({-1, 144, 0, kana.c_str()});
  Imm({-1, 148, 1000, 0});
  EXPECT_EQ(std::string(RegisterText(1000)), kana.substr(0, 1022)) << "1023 would split a character";
  Imm({-1, 144, 0, std::string(1500, 'z').c_str()});
  Imm({-1, 148, 1000, 9});
  EXPECT_EQ(std::string(RegisterText(1000)), std::string(1023, 'z'));
}

}  // namespace
}  // namespace emaki
