/*
 * Lets scripts read and edit the button words, jump on a key, and move, clip or restyle the mouse
 * pointer. BindInputCommands ties each handler to its script name. A handler fetches operands from
 * the cursor in a fixed order, and most then test the replay gate before they change anything;
 * KeyJump and MouseReset act without that test. The key commands share the button mask words
 * through SelectedWord, while the cursor commands write the shared cursor tables and flags and
 * mostly finish by refreshing the pointer.
 */
#include "services/input_commands.h"

#include "display/picture_loader.h"
#include "input/buttons.h"
#include "input/input_hooks.h"
#include "input/key_state.h"
#include "scene/cursor_layer.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "services/cursor.h"

namespace emaki {

template <>
InputCommandHooks& HookStorage<InputCommandHooks>() {
  // Built on the first call and shared from then on; a hook stays null until somebody fills it in.
  static InputCommandHooks hooks;
  return hooks;
}
const InputCommandHooks& InputCommandHooksTable() { return HookStorage<InputCommandHooks>(); }

namespace {

constexpr int32_t kForceCursor = 255;
// MClip puts the pointer this far below the clip's top edge.
constexpr int32_t kClipWarpDrop = 8;

// The word a selector names; the unmasked words from 128 on.
uint32_t& SelectedWord(int32_t selector) {
  // Returns a reference, so KeyStsGet and KeyStsSet share one mapping. An unknown selector gives
  // the masked held word.
  ButtonMasks& m = EditButtonMasks();
  switch (selector) {
    case 1: return m.words.repeat;
    case 2: return m.words.pressed;
    case 3: return m.words.released;
    case 4: return m.words.slowRepeat;
    case 128: return m.unmasked.held;
    case 129: return m.unmasked.repeat;
    case 130: return m.unmasked.pressed;
    case 131: return m.unmasked.released;
    case 132: return m.unmasked.slowRepeat;
    default: return m.words.held;
  }
}

// Replay does not hold it back: a replayed page still follows its keys.
void KeyJump(OperandCursor* cursor) {
  // All three operands are fetched before the test. A mask of 0 matches no button, so it never
  // jumps; kind 0 tests the pressed word and any other kind the held word.
  const uint32_t mask = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  const int32_t kind = FetchIntOr(cursor, 0);
  const std::string label = FetchText(cursor, kLabelBufferSize);
  const ButtonMaskWords& w = GetButtonMasks().words;
  if (((kind != 0 ? w.held : w.pressed) & mask) == 0) return;
  JumpToRunningLabel(label);
}

void KeyStsGet(OperandCursor* cursor) {
  const int32_t selector = FetchIntOr(cursor, 0);
  const int32_t reg = FetchIntOr(cursor, -1);
  if (ReplayGateClosed()) return;
  SetRegister(reg, static_cast<int32_t>(SelectedWord(selector)));
}

void KeyStsSet(OperandCursor* cursor) {
  int32_t selector = FetchIntOr(cursor, 0);
  const uint32_t value = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  const int32_t op = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  // Only the masked words are written.
  if (selector < 1 || selector > 4) selector = 0;
  // After the clamp a selector such as 130 has become 0 and so edits the masked held word, not the
  // unmasked pressed one.
  uint32_t& word = SelectedWord(selector);
  // With the word at 0110 and value 0011, op 1 gives 0111, op 2 gives 0100 and any other op gives
  // 0011.
  if (op == 1) {
    word |= value;
  } else if (op == 2) {
    word &= ~value;
  } else {
    word = value;
  }
}

void KeyMouse(OperandCursor* cursor) {
  const int32_t value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  SetKeyCursorWord(static_cast<uint32_t>(value));
}

void KeyReset(OperandCursor*) {
  if (ReplayGateClosed()) return;
  ResetKeyRepeat();
  ResetInputState(true, true, true, true);
  // Runs last so that the control windows copy the state after the reset; without a hook the step
  // is skipped.
  if (const auto retake = InputCommandHooksTable().retakeControlInput) retake();
}

void Mouse(OperandCursor* cursor) {
  const int32_t kind = FetchIntOr(cursor, 0);
  const std::string file = FetchText(cursor, kNameBufferSize);
  if (ReplayGateClosed()) return;
  // 255 raises the forced flag and -255 lowers it, both leaving the shown flag alone; any other
  // kind goes to the shown flag.
  if (kind == kForceCursor) {
    CursorForcedFlag() = 1;
  } else if (kind == -kForceCursor) {
    CursorForcedFlag() = 0;
  } else {
    CursorShownFlag() = kind;
  }
  if (!file.empty()) LoadCursorFile(file);
  UpdateCursor(0);
}

void MPos(OperandCursor* cursor) {
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  WarpCursor(x, y);
}

void MClip(OperandCursor* cursor) {
  int32_t v[4] = {0, 0, 0, 0};
  for (int32_t& value : v) value = FetchIntOr(cursor, 0);
  if (ReplayGateClosed() || !CurrentWindowInfo().fullScreen) return;
  // Operands 100, 50, 200, 80 clip to that rectangle and put the pointer at 200, 58: the middle
  // across, 8 below the top.
  const MouseClipRect rect{v[0], v[1], v[2], v[3]};
  SetMouseClipRect(&rect, true);
  // In full screen client and screen points are the same.
  WarpCursor(v[0] + v[2] / 2, v[1] + kClipWarpDrop);
}

// Acts during replay too.
void MouseResetCommand(OperandCursor*) { MouseReset(); }

void CurCtrl(OperandCursor* cursor) {
  FetchIntOr(cursor, 0);  // not used
  const int32_t op = FetchIntOr(cursor, 0);
  if (ReplayGateClosed()) return;
  if (op == kCurCtrlSheet) {
    // The remaining operands depend on op, so they are fetched inside the branches, after the
    // gate.
    const std::string file = FetchText(cursor, kNameBufferSize);
    MouseReset();
    DXGLloadSurf(kCursorSheetSlot, file, 0, -1);
    DXGLloadSurf(kCursorSaveSlot, file, 0, -1);
    UpdateCursor(1);
  } else if (op == kCurCtrlFrame) {
    int32_t v[10] = {};
    for (int32_t& value : v) value = FetchIntOr(cursor, 0);
    const int32_t anim = v[0];
    const int32_t frame = v[1];
    // Both indices are checked before the table write; a refused frame leaves the pointer
    // unrefreshed too.
    if (anim < 0 || anim >= kCursorAnimCount || frame < 0 || frame >= kCursorFrameCount) return;
    // The operand order differs from the record's: the last two operands fill its first two
    // fields, and operands 2 to 7 follow.
    CursorAnimTable()[anim][frame] = {v[8], v[9], v[2], v[3], v[4], v[5], v[6], v[7]};
    UpdateCursor(1);
  } else if (op == kCurCtrlSelect) {
    const int32_t index = FetchIntOr(cursor, -1);
    const int32_t anim = FetchIntOr(cursor, 0);
    // A missing index is fetched as -1 and is refused here.
    if (index < 0 || index >= kCursorSelectCount) return;
    CursorAnimSelect()[index] = anim;
  } else {
    ReportUnknownOperation("CurCtrl", op);
  }
}

}  // namespace

void BindInputCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"KeyJump", KeyJump},   {"KeyStsGet", KeyStsGet}, {"KeyStsSet", KeyStsSet},
      {"KeyMouse", KeyMouse}, {"KeyReset", KeyReset},   {"Mouse", Mouse},
      {"MPos", MPos},         {"MClip", MClip},         {"MouseReset", MouseResetCommand},
      {"CurCtrl", CurCtrl},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

}  // namespace emaki
