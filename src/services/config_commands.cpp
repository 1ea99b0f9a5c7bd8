/*
 * Connects four script commands to the engine's settings, message boxes and quit request. Each
 * handler takes its operands from the cursor in order, then writes registers, one of the shared
 * pages, or an engine word. CfgCtrl is the hub: it stores and reads back page entries itself and
 * hands the 0xFF00 family to EngineSetting, which can pass eight registers on to
 * CopySettingRegisters. The state holds the pages, the shell's hooks and the hook classes, and
 * hooks are tested before use because they may be empty.
 */
#include "services/config_commands.h"

#include <algorithm>
#include <cmath>

#include "files/file_access.h"
#include "files/game_settings.h"
#include "platform/message_box.h"
#include "platform/text_encoding.h"
#include "render/fx_half_size.h"
#include "script/command_table.h"
#include "script/compiled_script.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "services/cursor.h"
#include "services/music_channel.h"
#include "services/page_cycle.h"
#include "services/run_modes.h"
#include "text/font_setup.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_window.h"

namespace emaki {
namespace {

constexpr int32_t kRegBgmStep = 1;
constexpr int32_t kRegSeStep = 2;
constexpr int32_t kRegVoiceStep = 3;
constexpr int32_t kRegCursorKind = 4;
constexpr int32_t kRegQuitRequest = 10;
// First of eight registers in a row, 15 to 22, that EngineSetting fills in one go; changing it
// moves the whole block, and 23 just after it is already taken.
constexpr int32_t kRegFirstSetting = 15;
constexpr int32_t kRegHookClasses = 23;
constexpr int kFontClassCount = 3;
constexpr size_t kBoxTextSize = 1024;

// "ゲームを終了します\nよろしいですか？\n" in Shift-JIS.
constexpr char kQuitQuestion[] =
    "\x83Q\x81[\x83\x80\x82\xf0\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb7\n"
    "\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81H\n";

// Held in one object so that a reset can replace pages, hooks and hook classes together.
struct ConfigState {
  std::array<CfgPageRecord, kCfgPageCount> pages;
  ConfigHooks hooks;
  int32_t pageHookClasses = 0;
};
ConfigState& State() {
  static ConfigState state;
  return state;
}

// Hundredths of a decibel per step: 0 is silence, i is 1000 * log2(i / 100).
const std::array<int32_t, 101>& VolumeStepTable() {
  static const std::array<int32_t, 101> table = [] {
    std::array<int32_t, 101> t{};
    t[0] = -10000;
    for (int i = 1; i <= 100; ++i) t[i] = static_cast<int32_t>(std::lround(1000.0 * std::log2(i / 100.0)));
    return t;
  }();
  return table;
}

bool IsPage(int32_t page) { return page >= 0 && page < kCfgPageCount; }
bool IsEntry(int32_t index) { return index >= 0 && index < kCfgPageEntries; }

// Takes all sixteen operands whether or not the page number read before them is valid; a missing
// one counts as 0.
void FetchValues(OperandCursor* cursor, std::array<int32_t, kCfgPageEntries>& out) {
  for (int32_t& v : out) v = FetchIntOr(cursor, 0);
}

void RestartFrameClock() {
  if (State().hooks.restartFrameClock) State().hooks.restartFrameClock();
}

// The setting is a code, not a count: 0, 255 and -1 give 1, code 1 gives 4, code 3 gives 16, and
// any other value, 2 included, gives 8.
int32_t FrameSkipCapFor(int32_t n) {
  switch (n) {
    case 0:
    case 255:
    case -1: return 1;
    case 1: return 4;
    case 3: return 16;
    default: return 8;
  }
}

// The flag is read before switching, so asking for the mode already in force switches nothing.
// Without a flag hook the screen counts as windowed: mode 1 then calls its switch and mode 0 does
// not. The flag is written last, with the mode as given, even when it is neither 0 nor 1.
void SetScreenMode(int32_t mode) {
  const ConfigHooks& h = State().hooks;
  const int fullScreen = h.fullScreenFlag ? h.fullScreenFlag() : 0;
  if (mode == 1 && fullScreen == 0 && h.switchToFullScreen) h.switchToFullScreen();
  if (mode == 0 && fullScreen != 0 && h.switchToWindowed) h.switchToWindowed();
  if (h.setFullScreenFlag) h.setFullScreenFlag(mode);
}

void EngineSetting(OperandCursor* cursor) {
  const int32_t subOp = FetchIntOr(cursor, -1);
  // Handled ahead of the others because it takes eight operands where they take one; fetching the
  // common value first would swallow the first of the eight. The registers must be written before
  // the copy, which reads the settings from them.
  if (subOp == 18) {
    std::array<int32_t, 8> regs{};
    for (int i = 0; i < 8; ++i) {
      regs[i] = kRegFirstSetting + i;
      SetRegister(regs[i], FetchIntOr(cursor, 0));
    }
    CopySettingRegisters(1, regs);
    return;
  }
  const int32_t value = FetchIntOr(cursor, 0);
  switch (subOp) {
    case 0: SetScreenMode(value); break;
    case 1:
      if (State().hooks.setFrameSkipCap) State().hooks.setFrameSkipCap(FrameSkipCapFor(value));
      break;
    case 2: {
      SetRegister(kRegCursorKind, value);
      const std::string name = CursorFileName();  // copied: the load rewrites it
      LoadCursorFile(name);
      break;
    }
    case 16: ConfiguredFontIndex() = value; break;
    // The operand says whether to smooth while both stored words say whether smoothing is off, so
    // 0 is stored as 1 and any other value as 0.
    case 17:
      // The setting too: the next erase or page plate takes smoothing from it.
      SmoothTextOffSetting() = value == 0 ? 1 : 0;
      TextSmoothingOff() = SmoothTextOffSetting();
      break;
    case 32:
      // The register keeps the step as the script gave it, and only the volume is limited: a step
      // of 150 stays 150 in the register but plays at 100 percent. The two cases below do the
      // same.
      SetRegister(kRegBgmStep, value);
      SetBgmMasterVolume(VolumeStepPercent(value), VolumeStepPercent(value));
      break;
    case 33:
      SetRegister(kRegSeStep, value);
      SetSeMasterVolume(VolumeStepPercent(value), VolumeStepPercent(value));
      break;
    case 34:
      SetRegister(kRegVoiceStep, value);
      SetVoiceMasterVolume(VolumeStepPercent(value), VolumeStepPercent(value));
      break;
    case 48:
      // Kept twice: the register for scripts, the state's word for callers of PageHookClasses.
      // Both must change together.
      SetRegister(kRegHookClasses, value);
      State().pageHookClasses = value;
      break;
    case 64: PageCycle().skipInterval = value; break;
    default: ReportUnknownOperation("CfgCtrl 0xFF00", subOp); break;
  }
}

void CfgCtrl(OperandCursor* cursor) {
  const int32_t op = FetchIntOr(cursor, -1);
  // Tested after the operation is read but before its other operands, so with the gate closed no
  // page, register or setting changes.
  if (ReplayGateClosed()) return;
  auto& pages = State().pages;
  switch (op) {
    case 1:
    case 3: {
      const int32_t page = FetchIntOr(cursor, -1);
      // Read into a local array first, so an invalid page still uses up its operands, and a valid
      // one is replaced as a whole.
      std::array<int32_t, kCfgPageEntries> values{};
      FetchValues(cursor, values);
      if (IsPage(page)) (op == 1 ? pages[page].a : pages[page].b) = values;
      break;
    }
    case 2: {
      const int32_t page = FetchIntOr(cursor, -1);
      std::array<std::string, kCfgPageEntries> texts;
      for (std::string& t : texts) t = FetchText(cursor, kCfgTextSize);
      if (IsPage(page)) pages[page].texts = std::move(texts);
      break;
    }
    case 17:
    case 18:
    case 19: {
      const int32_t reg = FetchIntOr(cursor, -1);
      const int32_t page = FetchIntOr(cursor, -1);
      const int32_t index = FetchIntOr(cursor, -1);
      // The three numbers are checked only once all are fetched; if one is out of range the target
      // register keeps its old value.
      if (!IsRegisterNumber(reg) || !IsPage(page) || !IsEntry(index)) break;
      if (op == 17) SetRegister(reg, pages[page].a[index]);
      if (op == 19) SetRegister(reg, pages[page].b[index]);
      // The length goes in as 256 / 4 = 64, not as a byte count.
      if (op == 18) StoreRegisterText(reg, static_cast<int32_t>(kCfgTextSize / 4), pages[page].texts[index]);
      break;
    }
    case 0xFE00: {
      const int32_t reg = FetchIntOr(cursor, -1);
      const int32_t check = FetchIntOr(cursor, 0);
      // The register is written only when the second operand is 16; with any other value both
      // operands are used up and nothing happens.
      if (IsRegisterNumber(reg) && check == 16) SetRegister(reg, static_cast<int32_t>(PackedFontSelection()));
      break;
    }
    case 0xFF00: EngineSetting(cursor); break;
    default: ReportUnknownOperation("CfgCtrl", op); break;
  }
}

// Never gated: the question is asked again on a replayed page.
void GameEnd(OperandCursor* cursor) {
  // Without an operand the question is asked; only an explicit 0 quits without it.
  const int32_t ask = FetchIntOr(cursor, 1);
  // Once a quit is requested, a repeated command does not ask again and merely waits for the next
  // tick.
  if (GetRegister(kRegQuitRequest) == 0) {
    if (ask != 0) {
      const int answer =
          platform::ShowMessageBox(kQuitQuestion, GameBoxCaption(), platform::kBoxOkCancel | platform::kBoxIconWarning);
      if (answer != platform::kButtonOk) {
        // The time spent in the box must not count as one long frame when the script goes on. A
        // refusal also returns without the wait flag, so the script continues in the same tick.
        RestartFrameClock();
        return;
      }
    }
    SetRegister(kRegQuitRequest, 1);
  }
  // The next tick's quit check closes the program.
  AddResultFlags(kResultWaitTick);
}

// Each of the low three bytes of the style picks one part: icon, buttons, default button. For
// example 0x010303 gives the warning icon, Yes and No, and the second button as default, so Enter
// answers No. Unknown values give no icon, a lone OK button and the first button.
unsigned BoxType(uint32_t style) {
  unsigned type = 0;
  switch (style & 0xFF) {
    case 1:
    case 2: type |= platform::kBoxIconInformation; break;
    case 3: type |= platform::kBoxIconWarning; break;
    default: break;
  }
  switch ((style >> 8) & 0xFF) {
    case 2: type |= platform::kBoxOkCancel; break;
    case 3: type |= platform::kBoxYesNo; break;
    case 4: type |= platform::kBoxYesNoCancel; break;
    default: type |= platform::kBoxOk; break;
  }
  switch ((style >> 16) & 0xFF) {
    case 1: type |= platform::kBoxDefaultSecond; break;
    case 2: type |= platform::kBoxDefaultThird; break;
    default: break;
  }
  return type;
}

// The answer's number sits in the top byte, so Yes is 3 << 24; a script comparing with plain 3
// would not match. Anything else, such as a box that failed to open, gives 0.
int32_t BoxAnswerWord(int answer) {
  switch (answer) {
    case platform::kButtonOk: return 0x1000000;
    case platform::kButtonCancel: return 0x2000000;
    case platform::kButtonYes: return 0x3000000;
    case platform::kButtonNo: return 0x4000000;
    default: return 0;
  }
}

void MsgBox(OperandCursor* cursor) {
  const uint32_t style = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  const int32_t textReg = FetchIntOr(cursor, -1);
  const int32_t resultReg = FetchIntOr(cursor, -1);
  // The operand names the register where the text starts rather than carrying the text; a null
  // text becomes an empty box.
  const std::string text = UnescapeBoxText(RegisterText(textReg));
  const int answer = platform::ShowMessageBox(text, GameBoxCaption(), BoxType(style));
  SetRegister(resultReg, BoxAnswerWord(answer));
  RestartFrameClock();
}

// The window has no system menu here, so there is no item to post.
void WinMenu(OperandCursor* cursor) {
  // The nine operands are still taken from the cursor, though none of them is used.
  for (int i = 0; i < 9; ++i) FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
}

}  // namespace

std::array<CfgPageRecord, kCfgPageCount>& CfgPages() { return State().pages; }
template <>
ConfigHooks& HookStorage<ConfigHooks>() {
  return State().hooks;
}
const ConfigHooks& ConfigHooksTable() { return State().hooks; }
int32_t& PageHookClasses() { return State().pageHookClasses; }

// The index alone decides what a register stands for: i / 4 picks unread or read pages, i % 4 the
// setting. With registers 15 to 22, index 6 is register 21: read pages, voice wait, bit 1 of
// voiceWaitBits. The order of the array must therefore never change.
void CopySettingRegisters(int32_t direction, const std::array<int32_t, 8>& registers) {
  if (direction != 0 && direction != 1) return;
  MessagePageWords& page = MessagePage();
  const uint32_t runMode = ScriptRun().runModeFlags;
  for (int i = 0; i < 8; ++i) {
    const int32_t reg = registers[i];
    if (!IsRegisterNumber(reg)) continue;
    const int readPages = i / 4;  // the first four are for unread pages
    int32_t* word = nullptr;
    uint32_t bit = 0;
    switch (i % 4) {
      case 0: word = &page.charWaitSettings[readPages]; break;
      case 1: word = &page.autoWaitSettings[readPages]; break;
      case 2: bit = 1u << readPages; break;
      // Here the two halves are not one setting for two kinds of page but two separate run-mode
      // flags.
      default: bit = readPages == 0 ? kRunModeStopAtUnread : kRunModeStopAtChoice; break;
    }
    if (direction == 0) {
      // Two of the four settings are whole words and two are single bits; a null word pointer
      // marks the bits, which come from different flag words.
      const uint32_t flags = i % 4 == 2 ? static_cast<uint32_t>(page.voiceWaitBits) : runMode;
      SetRegister(reg, word ? *word : ((flags & bit) != 0 ? 1 : 0));
      continue;
    }
    const bool on = GetRegister(reg) != 0;
    if (word) {
      *word = GetRegister(reg);
    } else if (i % 4 == 2) {
      page.voiceWaitBits =
          on ? (page.voiceWaitBits | static_cast<int32_t>(bit)) : (page.voiceWaitBits & ~static_cast<int32_t>(bit));
    } else {
      // The second argument is an operation, 1 to turn the bit on and 2 to turn it off, not the
      // new value.
      SetRunModeFlags(bit, on ? 1 : 2);
    }
  }
}

// The table has 101 entries, so the clamp must come before the lookup. Step 50 is -1000 in the
// table, hence 9000 / 100 = 90 percent; step 1 is -6644, hence 33, and step 0 gives 0. The fall is
// slow until the last step.
int32_t VolumeStepPercent(int32_t step) { return (VolumeStepTable()[std::clamp(step, 0, 100)] + 10000) / 100; }

// Byte k for class (font slot) k: its first size row in use (height 0 or
// more) names the face through the slot's list of preferred names, and the
// byte is that face's place in the list: the game's own face numbering,
// not the order in which the system happened to enumerate its fonts.
uint32_t PackedFontSelection() {
  // With places 2 and 0 for the first two classes, no face for the third and a font base of 1, the
  // result is 0x01020002: a class without a face reports its own number, here 2. 0xFF remains only
  // when no size row is in use.
  uint32_t packed = 0;
  for (int k = 0; k < kFontClassCount; ++k) {
    uint32_t byte = 0xFF;
    for (int size = 0; size < kFontSizeCount; ++size) {
      if (FontSizeTable()[size].height < 0) continue;
      const FaceChoice choice = ChooseFace(k, size);
      byte = choice.face < 0 ? static_cast<uint32_t>(k) : static_cast<uint32_t>(choice.namePosition) & 0xFF;
      break;
    }
    packed |= byte << (8 * k);
  }
  // The shift binds tighter than the or, so only the font base's byte moves to the top.
  return packed | (static_cast<uint32_t>(DefaultFontIndex()) & 0xFF) << 24;
}

std::string UnescapeBoxText(const char* text) {
  std::string out;
  if (!text) return out;
  const size_t limit = kBoxTextSize - 1;
  // The limit is tested before each character, so a longer text is cut off rather than refused.
  for (const char* p = text; *p && out.size() < limit;) {
    if (*p == '\\') {
      ++p;
      if (*p == 'n' || *p == 'N') {
        out += '\n';
        ++p;
        continue;
      }
      if (*p == '\\') {
        out += '\\';
        ++p;
        continue;
      }
      // A backslash at the very end is dropped. Before any other character only the backslash
      // goes, so \q becomes q, and a two-byte character after it is still copied whole below.
      if (!*p) break;
    }
    // The second byte of a Shift-JIS character can be 0x5C, the backslash's own code, as in 0x83
    // 0x5C. Copying byte by byte would take it for an escape and break the character. A lead byte
    // with nothing after it is copied alone.
    if (platform::IsCp932LeadByte(static_cast<uint8_t>(*p)) && p[1]) {
      if (out.size() + 2 > limit) break;  // never half a character
      out.append(p, 2);
      p += 2;
      continue;
    }
    out += *p++;
  }
  return out;
}

void BindConfigCommands() {
  BindRunHandler("GameEnd", GameEnd);
  BindRunHandler("MsgBox", MsgBox);
  BindRunHandler("WinMenu", WinMenu);
  BindRunHandler("CfgCtrl", CfgCtrl);
}

// Assigned in place, so references handed out by CfgPages and PageHookClasses stay valid. The
// hooks are gone until they are set again, and the registers keep their values.
void ResetConfigCommands() { State() = ConfigState{}; }

}  // namespace emaki
