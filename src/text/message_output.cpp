// `{`, `MsgOut` and `}`: a message block on a window and the typewriter
// that types one statement's text into it, plus the prologue and the
// helpers every message command shares.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "input/buttons.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_text.h"

namespace emaki {
namespace {

constexpr int32_t kTickMs = 16;  // game time of one logic tick
constexpr size_t kOutputBufferBytes = 1023;
constexpr uint32_t kRunSwallowAutoKeys = 0x10000000;
constexpr uint32_t kRunSwallowSkipKeys = 0x1000;
constexpr uint32_t kRunEndsAuto = 0x10000000 | 0x08000000 | 0x04000000 | 0x8;
constexpr uint32_t kRunEndsSkip = 0x1000 | 0x800 | 0x400 | 0x8;

// The bytes of one message character at pos: `#x`, `\x` and a Shift-JIS
// lead byte take two.
size_t CharLength(std::string_view text, size_t pos) {
  // A pair's first byte at the very end counts as one, so pos plus the length never passes the end
  // of the text.
  const auto b = static_cast<uint8_t>(text[pos]);
  const bool pair = b == '#' || b == '\\' || platform::IsCp932LeadByte(b);
  return pair && pos + 1 < text.size() ? 2 : 1;
}

int32_t NumberFromRegister(int16_t tag, int32_t value) {
  const int32_t bits = GetRegister(value);
  return tag == kTagRegisterFloat ? TruncateFloatBits(bits) : bits;
}

// An index outside the locals, or no locals at all, yields -1 in place of a read out of bounds.
int32_t NumberFromLocal(int16_t tag, int32_t value) {
  const int32_t* locals = LocalVariables(ScriptRun().objectIndex);
  if (!locals || value < 0 || value >= kLocalVariableCount) return -1;
  return tag == kTagLocalFloat ? TruncateFloatBits(locals[value]) : locals[value];
}

// The text a MsgOut operand names, or none for a value of another kind.
std::optional<std::string> OutputText(const Instruction& v) {
  const auto fromRegister = [](int32_t n) -> std::optional<std::string> {
    const char* text = RegisterText(n);
    if (!text) return std::nullopt;
    return std::string(text);
  };
  switch (v.index) {
    case kTagString: return std::string(v.text ? v.text : "");
    // A number is not printed as digits: it selects the register whose text is shown. A register
    // or local operand goes one step further, and its content is that number.
    case kTagInt: return fromRegister(v.value);
    case kTagFloat: return fromRegister(TruncateFloatBits(v.value));
    case kTagRegister:
    case kTagRegisterFloat: return fromRegister(NumberFromRegister(v.index, v.value));
    case kTagLocal:
    case kTagLocalFloat: return fromRegister(NumberFromLocal(v.index, v.value));
    case kTagRegisterText: return fromRegister(v.value);
    case kTagLocalText: {
      const int32_t* locals = LocalVariables(ScriptRun().objectIndex);
      if (!locals || v.value < 0 || v.value >= kLocalVariableCount) return std::nullopt;
      const char* bytes = reinterpret_cast<const char*>(locals + v.value);
      // The text may run to the end of the locals with no terminator; starting in the last
      // variable leaves 4 bytes, and the search stops there.
      const size_t room = static_cast<size_t>(kLocalVariableCount - v.value) * 4;
      return std::string(bytes, std::find(bytes, bytes + room, '\0'));
    }
    default: return std::nullopt;
  }
}

// The remainder is carried over, so waits that are no multiple of a tick average out. With wait 10
// a tick brings the counter to 16, a character leaves 6, the next tick makes 22, and two
// characters follow, leaving 2.
void AdjustWaitCounter(int32_t& counter, int32_t wait) {
  if (wait > 0 && counter >= wait) counter -= wait;
  if (wait <= 0) counter = 0;
}

// A negative entry ends the program early. One definition with flag bit 1 is enough to hold, and a
// missing hook counts as not holding.
bool ProgramHolds(int slot) {
  const MessageHooks& h = MessageHooksTable();
  const MotionProgram* program = h.motionProgram ? h.motionProgram(slot) : nullptr;
  if (!program || !h.motionDefFlags) return false;
  for (int32_t def : *program) {
    if (def < 0) break;
    if (h.motionDefFlags(def) & 1) return true;
  }
  return false;
}

// Text shown at once finishes the step of every motion that does not hold.
void FinishMotionSteps() {
  const MessageHooks& h = MessageHooksTable();
  if (!h.motionStatus) return;
  for (int slot = 0; slot < kMotionSlotCount; ++slot) {
    uint32_t* status = h.motionStatus(slot);
    // Slots without a status word or not active are left alone; a holding program keeps its step
    // running even when the text is finished.
    if (status && (*status & kMotionActive) && !ProgramHolds(slot)) *status |= kMotionStepDone;
  }
}

// The rest of the text in pieces of at most 1023 bytes, never splitting a
// character.
void DrawAtOnce(MessageWindow& w, std::string_view rest) {
  while (!rest.empty()) {
    size_t length = 0;
    while (length < rest.size()) {
      const size_t next = length + CharLength(rest, length);
      // With 1022 bytes taken, a two-byte character would make 1024, so it moves to the next
      // piece. No character exceeds two bytes, so each piece takes at least one and the outer loop
      // ends.
      if (next > kOutputBufferBytes) break;
      length = next;
    }
    DrawWindowText(w, rest.substr(0, length));
    rest.remove_prefix(length);
  }
}

void OpenMessage(OperandCursor* cursor) {
  int32_t object = FetchIntOr(cursor, 0);
  MessagePrologue();
  // The operand has still been read, keeping the cursor right, but a replay draws into its own
  // window.
  if (MessageReplaying()) object = MessagePage().replayWindowObject;
  // Stays 0 when no window has this text object, so the first window is used.
  int index = 0;
  for (int i = 0; i < kMessageWindowCount; ++i) {
    if (MessageWindowTable()[i].textObject == object) {
      index = i;
      break;
    }
  }
  // Kept in the running object, so the choice outlasts this command.
  if (ObjectRecord* self = ScriptRun().object) (*self)[kMessageWindowIndex] = index;
  MessageWindow& w = MessageWindowTable()[index];
  CurrentWindow() = &w;
  CurrentWindowObject() = w.textObject;
  const MessagePageWords& page = MessagePage();
  // Each block starts from the page setting again, dropping a time that \TextWait gave the window
  // earlier.
  w.textWait = page.charWaitSettings[page.pageReadState == 1 ? 1 : 0];
  w.waitKeyHeld = 0;
  w.noWait = 0;
}

void CloseMessage(OperandCursor*) {
  MessagePrologue();
  CurrentWindow() = nullptr;
  CurrentWindowObject() = 0;
}

// Types one statement over many runs: a run waits a tick, draws one character, or finishes the
// rest. Only the text cursor in the running object and the counter in the text object last between
// runs; operand and text are fetched anew each time.
void MsgOut(OperandCursor* cursor) {
  Instruction operand{0, 0, kTagRunTime, 0, nullptr};
  FetchValue(cursor, &operand);
  ObjectRecord* self = ScriptRun().object;
  MessageWindow* w = SelectCurrentWindow();
  const std::optional<std::string> text = OutputText(operand);
  if (!self) return;
  int32_t& textCursor = (*self)[kMessageTextCursor];  // offset + 1; 0 none
  // Resetting the cursor here keeps a stale offset from reaching the next statement.
  if (!text) {
    textCursor = 0;
    return;
  }
  size_t pos = textCursor > 0 ? static_cast<size_t>(textCursor - 1) : 0;
  MessagePrologue();
  ObjectRecord* textObject = w ? GetObject(w->textObject) : nullptr;
  // The text is fetched again each run and may have become shorter than the saved offset; that
  // ends the statement. Without a text object there is no counter to time with, so the rest is
  // drawn in one go.
  if (!w || !textObject || pos >= text->size()) {
    if (w && !text->empty() && pos < text->size()) DrawAtOnce(*w, std::string_view(*text).substr(pos));
    if (w) MarkTextObjectChanged(*w);
    textCursor = 0;
    return;
  }
  const int32_t wait = w->textWait;
  int32_t& counter = (*textObject)[kWaitCounter];
  // Tested on each run, so a hurry key pressed halfway draws everything from pos onward.
  if (TextComesAtOnce(*w)) {
    DrawAtOnce(*w, std::string_view(*text).substr(pos));
    AdjustWaitCounter(counter, wait);
    MarkTextObjectChanged(*w);
    textCursor = 0;
    FinishMotionSteps();
    return;
  }
  // The counter gains one tick per waiting run: wait 40 from 0 goes 16, 32, 48, and the character
  // is drawn on the fourth run.
  if (counter < wait) {
    // A character wait near the counter's limit holds there instead of
    // overflowing; the character then comes.
    counter = static_cast<int32_t>(std::min<int64_t>(int64_t{counter} + kTickMs, INT32_MAX));
    textCursor = static_cast<int32_t>(pos) + 1;
    AddResultFlags(kResultWaitTick);
    return;
  }
  const size_t length = CharLength(*text, pos);
  DrawWindowText(*w, std::string_view(*text).substr(pos, length));
  AdjustWaitCounter(counter, wait);
  MarkTextObjectChanged(*w);
  pos += length;
  if (pos < text->size()) {
    // Saved as offset plus one, so an offset of 0 stays distinct from no text in progress. The
    // rerun then checks whether the remaining count already pays for another character.
    textCursor = static_cast<int32_t>(pos) + 1;
    AddResultFlags(kResultRerun);
  } else {
    textCursor = 0;
  }
}

}  // namespace

bool MessageReplaying() { return ReplayGateClosed(); }

// A set hook takes over completely and the flags are not touched here. Without one, any operation
// other than clear sets the bits.
void SetRunMode(uint32_t bits, int operation) {
  if (MessageHooksTable().setRunModeFlags) {
    MessageHooksTable().setRunModeFlags(bits, operation);
    return;
  }
  uint32_t& flags = ScriptRun().runModeFlags;
  flags = operation == kRunModeClear ? flags & ~bits : flags | bits;
}

void MessagePrologue() {
  // A replay leaves keys, run modes and message offsets as they are.
  if (MessageReplaying()) return;
  const MessageKeys& keys = MessageKeyTable();
  if (ScriptRun().runModeFlags & kRunSwallowAutoKeys) {
    // The keys are removed before the calling command looks at the buttons, so the press that ends
    // auto mode does not also act on the message. The cleared mode bits include the swallow bit
    // itself, so this happens once per request.
    ClearButtonBits(keys.Mask(9));
    SetRunMode(kRunEndsAuto, kRunModeClear);
  }
  if (ScriptRun().runModeFlags & kRunSwallowSkipKeys) {
    ClearButtonBits(keys.Mask(7));
    SetRunMode(kRunEndsSkip, kRunModeClear);
  }
  // Commands read the offsets after this call, so outside a replay they see 0 and only a replay
  // shifts the text.
  MessagePage().messageOffsets.fill(0);
}

// The prologue runs even when no window results, and callers must check for null.
MessageWindow* BeginSequence() {
  MessagePrologue();
  return SelectCurrentWindow();
}

int32_t MessageOffsetX() { return MessagePage().messageOffsets[0] + MessagePage().messageOffsets[2]; }
int32_t MessageOffsetY() { return MessagePage().messageOffsets[1] + MessagePage().messageOffsets[3]; }

// Needs both the state bit and the key; with the bit off, the key has no effect on typing.
bool HurryKeyDown() {
  const MessageKeys& keys = MessageKeyTable();
  return (keys.state & kKeyStateHurryText) && (GetButtonMasks().words.slowRepeat & keys.Mask(1));
}

bool TextComesAtOnce(const MessageWindow& w) {
  return w.textWait <= 0 || HurryKeyDown() || w.noWait != 0 || MessagePage().fastModeFlag != 0 ||
         (ScriptRun().runModeFlags & kRunSkipping) || MessageReplaying();
}

// On failure both outputs keep the caller's values.
bool MetricsOf(int32_t font, int32_t* pitch, int32_t* lineHeight) {
  DefaultMetrics m{};
  if (!DefaultFontMetrics(font, &m)) return false;
  *pitch = m.pitch;
  *lineHeight = m.lineHeight;
  return true;
}

// A positive wanted size wins, else the font's own metric. Wanted 0, 30, 0, 0 with pitch 24 and
// line height 28 gives 24, 30, 24, 28. If the font is unknown too, the entry in out is left alone,
// so callers should fill it beforehand.
void SizesFromMetrics(int32_t font, const TextSizes& wanted, TextSizes& out) {
  int32_t pitch = 0;
  int32_t lineHeight = 0;
  const bool known = MetricsOf(font, &pitch, &lineHeight);
  const TextSizes metrics{pitch, lineHeight, pitch, lineHeight};
  for (int i = 0; i < 4; ++i) {
    if (wanted[i] > 0) {
      out[i] = wanted[i];
    } else if (known) {
      out[i] = metrics[i];
    }
  }
}

void BindMessageOutputHandlers() {
  BindRunHandler(CodeToIndex(kCodeMsgOut), MsgOut);
  BindRunHandler(CodeToIndex(kCodeOpenMessage), OpenMessage);
  BindRunHandler(CodeToIndex(kCodeCloseMessage), CloseMessage);
}

}  // namespace emaki
