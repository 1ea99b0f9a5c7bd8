// Clip rectangles, effect bindings, layer kinds, cells, copies between
// objects and registers, work words and the message-object adjustment.
#include "display/surface/surface_table.h"
#include "render/effect_param_slots.h"
#include "scene/clip_table.h"
#include "scene/command_support.h"
#include "scene/draw_list.h"
#include "scene/object_commands.h"
#include "script/command_table.h"
#include "script/word_operations.h"
#include "text/text_line.h"

namespace emaki {
namespace {

// Also the default for a missing operand, so leaving the effect out of CExtDraw removes it.
constexpr int32_t kNoEffect = -1;
constexpr int32_t kReadParamOp = 255;

// Missing edges count as 0. The rectangle enters the table even when no such object exists, and
// the returned index is dropped.
void CClip(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t index = FetchIntOr(cursor, -1);
  Rect r{};
  for (int32_t* edge : {&r.left, &r.top, &r.right, &r.bottom}) *edge = FetchIntOr(cursor, 0);
  AddClipRect(index, r);
}

void CExtDraw(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  int32_t index = 0;
  ObjectRecord* object = FetchObject(cursor, &index);
  const int32_t effect = FetchIntOr(cursor, kNoEffect);
  if (effect == kNoEffect && !object) {
    // With neither an object nor an effect given, the command tends the whole slot pool: the sweep
    // receives a test that tells whether object n exists.
    SweepEffectSlots([](int n) { return GetObject(n) != nullptr; });
    return;
  }
  if (!object) return;
  ObjectRecord& o = *object;
  if (effect == kNoEffect) {
    // The object takes over whatever number the release returns, so it does not go on naming the
    // slot it gave up.
    o[kEffectSlotNumber] = ReleaseEffectSlot(o[kEffectSlotNumber]);
    o[kEffectKind] = 0;
  } else {
    // An effect without a renderer entry is stored as given; the draw drops it.
    o[kEffectSlotNumber] = AcquireEffectSlot(index);
    // Stored one higher than the script's number, so that 0 can mean no effect: effect 0 is kept
    // as kind 1.
    o[kEffectKind] = effect + 1;
  }
  Mark(o);
}

void CExtPrm(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  const int32_t parameter = FetchIntOr(cursor, 0);
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  const int32_t slot = (*object)[kEffectSlotNumber];
  // For a read, `value` is the register that receives the result, and a negative one discards it.
  // This comes before the block check and leaves the object unmarked, since nothing it draws has
  // changed.
  if (op == kReadParamOp) {
    if (value >= 0) StoreResult(value, ApplyEffectParamOp(slot, parameter, 0, kReadParamOp));
    return;
  }
  // No block, or a parameter outside P0..P18: nothing to change or redraw.
  if (!EffectParamSlotAt(slot) || parameter < 0 || parameter >= kEffectParamCount) return;
  ApplyEffectParamOp(slot, parameter, value, op);
  Mark(*object);
}

// The script's modes are not the layer kinds: 0, 1 and 2 become kinds 0, 2 and 3. The parent is
// stored only for mode 2 and keeps its old value when the operand is missing; an unknown mode
// changes nothing.
void COvl(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  const int32_t mode = FetchIntOr(cursor, -1);
  const int32_t parent = FetchIntOr(cursor, (*object)[kLayerParent]);
  switch (mode) {
    case 0: (*object)[kLayerKind] = kNormalLayer; break;
    case 1: (*object)[kLayerKind] = kOverlayLayer; break;
    case 2:
      (*object)[kLayerKind] = kSaveUnderLayer;
      (*object)[kLayerParent] = parent;
      break;
    default: break;
  }
}

void CCell(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t index = FetchIntOr(cursor, -1);
  const int32_t cell = FetchIntOr(cursor, 0);
  const int32_t surface = FetchIntOr(cursor, -1);
  ApplySurfaceCell(index, cell, surface);
}

void CCellA(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  int32_t index = 0;
  ObjectRecord* object = FetchObject(cursor, &index);
  if (!object) return;
  const int32_t cell = FetchIntOr(cursor, 0);
  const int32_t frames = FetchIntOr(cursor, 0);
  // Until the change is due the command leaves both the cell and the wait counter as they are, so
  // a script can repeat it on each pass.
  if (!DelayedChangeDue(*object)) return;
  (*object)[kWaitCounter] = DelayMilliseconds(frames);
  // A surface of -1 takes the cell from the object's own source surface.
  ApplySurfaceCell(index, cell, -1);
  if ((*object)[kWaitCounter] > 0) AddResultFlags(kResultWaitTick);
}

// The record words CCopy copies and CCopyReg lists, in register order: the
// drawing words up to the reserved ones, then tone to the last reserved.
constexpr int kCopiedWordCount = 34;
// The first range gives entries 0 to 22 and the second 23 to 33. The order is what scripts see
// through CCopyReg, so a word added to either range shifts the registers after it.
constexpr std::array<int, kCopiedWordCount> CopiedWords() {
  std::array<int, kCopiedWordCount> words{};
  int n = 0;
  for (int w = kTargetSurface; w <= kReservedWord22; ++w) words[n++] = w;
  for (int w = kToneLevel; w <= kReservedWord38; ++w) words[n++] = w;
  return words;
}
constexpr std::array<int, kCopiedWordCount> kCopiedWords = CopiedWords();
// Pins the points where the two ranges start and end, so a change to the record layout stops the
// build instead of silently moving registers.
static_assert(kCopiedWords[23] == kToneLevel && kCopiedWords[28] == kWorkWords && kCopiedWords[33] == kReservedWord38);

// Not gated: a replayed page rebuilds objects from one another.
void CCopy(OperandCursor* cursor) {
  // Both operands are fetched before either is tested. Words outside the list, such as any link or
  // counter not in it, keep the destination's values.
  ObjectRecord* dest = FetchObject(cursor);
  ObjectRecord* source = FetchObject(cursor);
  if (!dest || !source) return;
  for (int w : kCopiedWords) (*dest)[w] = (*source)[w];
}

void CCopyReg(OperandCursor* cursor) {
  const int32_t first = FetchIntOr(cursor, -1);
  const ObjectRecord* source = FetchObject(cursor);
  if (!source || first < 0) return;
  // Fills 34 registers in a row: with first = 100, the tone level lands in 123 and the work words
  // start at 128.
  for (int i = 0; i < kCopiedWordCount; ++i) StoreResult(first + i, (*source)[kCopiedWords[i]]);
}

// Any op that is not an operation reads the word into the register `value`.
void WordCommand(int32_t* words, int wordCount, OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, -1);
  const int32_t value = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  // Tested only after all three operands have been taken. A null `words` stands for a missing
  // object, so callers need no check of their own.
  if (!words || index < 0 || index >= wordCount) return;
  // For a read, `value` names the target register, and a negative one drops the result.
  if (!ApplyWordOperation(op, &words[index], value) && value >= 0) StoreResult(value, words[index]);
}

// A missing or negative index means the object of the running script.
int32_t WordObjectIndex(OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, -1);
  return index < 0 ? ScriptRun().objectIndex : index;
}

void CWrk(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = GetObject(WordObjectIndex(cursor));
  WordCommand(object ? &(*object)[kWorkWords] : nullptr, kWorkWordCount, cursor);
}

void CLWrk(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  // The object operand is consumed while the arguments are evaluated, before WordCommand fetches
  // the index, value and op that follow it.
  WordCommand(LocalVariables(WordObjectIndex(cursor)), kLocalVariableCount, cursor);
}

// The message text is laid out at double size unless smoothing is off; the
// source rectangle follows, scaled about the given point.
void CAdjMsg(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  const int32_t k = SmoothTextOff() != 0 ? 1 : 2;
  o[kSrcRectX] = x + (o[kSrcRectX] - x) * k;
  o[kSrcRectY] = y + (o[kSrcRectY] - y) * k;
  o[kSrcRectWidth] *= 2;
  o[kSrcRectHeight] *= 2;
}

}  // namespace

// Equal rectangles share one entry, so an entry must not be edited on behalf of a single object.
int AddClipRect(int objectIndex, const Rect& rect) {
  ClipTableRecord& table = ClipTable();
  int found = 0;
  while (found < table.count && !(table.rects[found] == rect)) ++found;
  if (found == table.count) {
    // Returns before the object is touched, so with a full table it keeps its former clip index. A
    // rectangle already in the table is still found.
    if (table.count >= kClipTableSize) return -1;
    table.rects[table.count++] = rect;
  }
  if (ObjectRecord* o = GetObject(objectIndex)) (*o)[kClipIndex] = found;
  return found;
}

// Copies the cell's geometry only; when another surface is named, the object's own source surface
// stays as it was.
int ApplySurfaceCell(int objectIndex, int32_t cell, int32_t surface) {
  ObjectRecord* object = GetObject(objectIndex);
  if (!object) return 0;
  ObjectRecord& o = *object;
  const SurfaceRecord* s = SurfaceSlot(surface == -1 ? o[kSourceSurface] : surface);
  if (!s || !s->cells) return 0;
  // Past the end marker lies memory the table does not own.
  if (cell < 0 || cell >= CountSurfaceCells(s->cells)) return 0;
  const SurfaceCell& c = s->cells[cell];
  const int32_t values[6] = {c.sourceX, c.sourceY, c.width, c.height, c.originX, c.originY};
  constexpr int kWords[6] = {kSrcRectX, kSrcRectY, kSrcRectWidth, kSrcRectHeight, kOriginX, kOriginY};
  bool changed = false;
  for (int i = 0; i < 6; ++i) {
    // The comparison has to come before the store, or no difference would ever be seen. Setting
    // the same cell again therefore raises no mark, though the call still returns 1.
    changed = changed || o[kWords[i]] != values[i];
    o[kWords[i]] = values[i];
  }
  if (changed) MarkIfVisibleWord(o);
  return 1;
}

void BindObjectLinkCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"CClip", CClip}, {"CExtDraw", CExtDraw}, {"CExtPrm", CExtPrm}, {"COvl", COvl},
      {"CCell", CCell}, {"CCellA", CCellA},     {"CCopy", CCopy},     {"CCopyReg", CCopyReg},
      {"CWrk", CWrk},   {"CLWrk", CLWrk},       {"CAdjMsg", CAdjMsg},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

}  // namespace emaki
