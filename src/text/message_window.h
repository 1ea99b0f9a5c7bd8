// Message windows: 32 records, each binding a text object to the fonts,
// colours, pen, face layouts and page-wait state that message text is typed
// with; the key masks every message wait reads, the objects hidden with the
// windows, text smoothing, and the commands that manage them.
#pragma once

#include <array>
#include <cstdint>

#include "input/input_hooks.h"
#include "text/text_line.h"

namespace emaki {

inline constexpr int kMessageWindowCount = 32;
inline constexpr int kMessageWindowWords = 149;
inline constexpr int kFaceLayoutWords = 35;
inline constexpr int kMessageKeyMaskCount = 9;
inline constexpr int kHideListSize = 32;

// Words 0-3 (text size) of the four size runs: second pitch, second line
// height, pitch, line height.
enum TextSizeWord : int { kSecondPitch = 0, kSecondLineHeight = 1, kPitch = 2, kLineHeight = 3 };
using TextSizes = std::array<int32_t, 4>;
using TextColours = std::array<int32_t, kTextColourWordCount>;

// Kept as 32-bit words in the order snapshots store them; scaled fields
// are multiplied by the drawing scale.
struct MessageWindow {
  int32_t textObject;  // 0: free record
  int32_t defaultFont;
  TextSizes defaultSizes;  // 0 or less: from DefaultFontMetrics
  int32_t defaultRubyFont;
  TextSizes defaultRubySizes;
  std::array<int32_t, 3> tsetValues;
  TextColours defaultColours;
  TextColours defaultRubyColours;
  int32_t reserved28;
  int32_t textWait;  // milliseconds per character; 0 or less: at once
  int32_t flags;     // bit 0 outline passes; negative: \p leaves hiding alone
  int32_t font;
  TextSizes sizes;
  TextColours colours;
  std::array<int32_t, 2> reserved43;
  int32_t rubyFont;
  TextSizes rubySizes;
  TextColours rubyColours;
  std::array<int32_t, 2> reserved57;
  int32_t originX;
  int32_t originY;
  int32_t lineStartChars;
  int32_t lineStartX;  // scaled
  int32_t lineChars;   // half-width units
  int32_t lineCount;
  int32_t penX;  // scaled
  int32_t penY;  // scaled
  int32_t reserved67;
  char rubyMark[8];  // one character and its zero
  // Word 70 + 2k: word k of the layout without face; 71 + 2k with face.
  std::array<int32_t, 2 * kFaceLayoutWords> faceLayouts;
  int32_t noWait;
  int32_t waitKeyHeld;
  int32_t waitStarted;
  int32_t waitMarkX;
  int32_t waitMarkY;
  int32_t waitMarkKind;
  int32_t waitPosFlags;  // byte 0 rule for x, byte 1 for y
  int32_t waitPosX;
  int32_t waitPosY;

  int32_t& Layout(bool withFace, int word) { return faceLayouts[2 * word + (withFace ? 1 : 0)]; }
};
static_assert(sizeof(MessageWindow) == kMessageWindowWords * 4);

// Face layout words.
enum FaceLayoutWord : int {
  kLayoutOriginX = 0,
  kLayoutOriginY = 1,
  kLayoutCellWidth = 2,
  kLayoutCellHeight = 3,
  kLayoutCellsPerRow = 4,
  kLayoutFaceOriginX = 5,
  kLayoutFaceOriginY = 6,
  kLayoutTextColour = 7,
  kLayoutFont = 8,
  kLayoutSizes = 9,  // 9-12
  kLayoutRubyColour = 13,
  kLayoutRubyFont = 14,
  kLayoutRubySizes = 15,  // 15-18
  kLayoutPlateFlags = 19,
  kLayoutPlateX = 20,
  kLayoutPlateY = 21,
  kLayoutPlateWidth = 22,
  kLayoutPlateHeight = 23,
  kLayoutPlateColour = 24,
  kLayoutPlateFont = 25,
  kLayoutPlateSizes = 26,  // 26-29
  kLayoutPlateOutline = 30,
  kLayoutFaceSheet = 31,
  kLayoutFaceObject = 32,
  kLayoutLoadedCharacter = 33,
  kLayoutShownFace = 34,
};

std::array<MessageWindow, kMessageWindowCount>& MessageWindowTable();
// The window of the running object (set by every message command) and its
// text object; null / 0 outside a message block.
MessageWindow*& CurrentWindow();
int32_t& CurrentWindowObject();
// The running object's window (its message window index), or null.
MessageWindow* RunningObjectWindow();
// The running object's window becomes CurrentWindow; null without one.
MessageWindow* SelectCurrentWindow();

// The line drawing's view of a window, and the pen it moved taken back.
TextWindow LineView(const MessageWindow& window);
void TakeLinePen(MessageWindow& window, const TextWindow& view);
// DrawTextLine on a window; with `edgeCheck` a line that runs past the
// window's text area is named once for its statement.
void DrawWindowText(MessageWindow& window, std::string_view text, bool edgeCheck = true);
void NoteLinePastEdge(const MessageWindow& window);
int32_t WindowScale(const MessageWindow& window);
// The text object's changed mark.
void MarkTextObjectChanged(const MessageWindow& window);

// MessageKeyMasks 1..9 at [0..8], followed by the mode words of masks 3 to 6.
struct MessageKeys {
  std::array<uint32_t, kMessageKeyMaskCount> masks;
  std::array<uint32_t, 4> modeWords;
  uint32_t state;  // MessageKeyState
  uint32_t Mask(int n) const { return masks[static_cast<size_t>(n - 1)]; }
};
MessageKeys& MessageKeyTable();
inline constexpr uint32_t kKeyStateHurryText = 0x1;
inline constexpr uint32_t kKeyStateEndPageWait = 0x2;

struct HideEntry {
  int32_t object;
  int32_t mode;  // 0 shown again invisible, 1 visible, other: from the stack
};
struct HideListState {
  std::array<HideEntry, kHideListSize> entries;
  int32_t count;
  int32_t hideRequest;  // 1 push visibility, 2 without
  int32_t showRequest;  // 1 pop, 2 without
  int32_t hiddenState;  // the request that hid the objects; 0 shown
  int32_t cursorHideWord;
  int32_t reserved;
};
HideListState& HideList();
// Applies a pending hide or show (MsgHideUpd, \p).
void ApplyMessageHide();

// The key masks and hide words as the mode keys read them (InputHooks).
MessageKeyView MessageKeysForInput();

// SmoothTextOff lives with the line drawing; these two keep the setting.
int32_t& SmoothTextOffSetting();
int32_t& SmoothTextOffSaved();

// FaceSelection and LastVoice.
struct FaceSelectionWords {
  int32_t character;
  int32_t face;
};
FaceSelectionWords& FaceSelection();
struct LastVoiceRecord {
  std::array<int32_t, 4> words;  // channel, character, number, volume
  int32_t recorded;              // on this page; the page commands clear it
};
LastVoiceRecord& LastVoice();

// Script commands of the windows.
struct OperandCursor;
void TSet(OperandCursor* cursor);
void MsgKeySet(OperandCursor* cursor);
void MsgKeySts(OperandCursor* cursor);
void MsgCSet(OperandCursor* cursor);
void MsgCReset(OperandCursor* cursor);
void MsgHideGet(OperandCursor* cursor);
void MsgHideSet(OperandCursor* cursor);
void MsgHideUpd(OperandCursor* cursor);
void MsgHideReset(OperandCursor* cursor);
void CurHideGet(OperandCursor* cursor);
void CurHideSet(OperandCursor* cursor);
void MsgSmooth(OperandCursor* cursor);
void MsgRect(OperandCursor* cursor);
void MsgFace(OperandCursor* cursor);
void MsgVoice(OperandCursor* cursor);
void MsgReinit(OperandCursor* cursor);

// The shared value operations on a run of words: 0 set, 1 or, 2 and-not,
// 3 and, 4 xor, 16 add, 17 subtract, 18/34 multiply, 19 divide, 20
// remainder, 35 unsigned divide; any other code reads each word into the
// register its value operand names.
void ApplyWordOperation(int32_t operation, int32_t* words, const int32_t* values, int count);

// 1 and the mark of the first window waiting at a page end, else 0.
int FirstWaitingMark(int32_t* x, int32_t* y, int32_t* kind);

// Binds every message row into the command table and fills the input
// layer's message-key hook.
void BindMessageHandlers();
void BindMessageWindowHandlers();

// Windows, masks, lists and every message word back to the start (tests).
void ResetMessageWindows();

}  // namespace emaki
