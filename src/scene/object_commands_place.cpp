// Creation, removal, placement, source rectangles, groups and visibility.
#include <bit>

#include "scene/command_support.h"
#include "scene/object_commands.h"
#include "script/command_table.h"

namespace emaki {
namespace {

// A fresh object's alpha is 256, not 255: "opaque" for the renderers, which
// clamp it, and a value scripts can tell from a CAlpha 255.
constexpr int32_t kFreshAlpha = 256;

// The main context must not be freed or remade under the running interpreter.
bool IsDisplayObject(int32_t index) { return index >= 0 && index < kDisplayObjectCount; }

// The fields CMake and CMakeZ give from their operands.
ObjectRecord* MakeObject(OperandCursor* cursor, bool withPriority) {
  // The slot number is read first and checked before AllocObject, so an index outside the display
  // objects allocates nothing and none of the later operands are read.
  int32_t index = 0;
  FetchInt(cursor, &index);
  if (!IsDisplayObject(index)) return nullptr;
  ObjectRecord* object = AllocObject(index);
  if (!object) return nullptr;
  ObjectRecord& o = *object;
  // The list order is the script's operand order: after the index come surface, source x, y,
  // width, height, then position x, y, z. Reordering the list would put operands in the wrong
  // words. A missing operand gives 0.
  for (int w : {kSourceSurface, kSrcRectX, kSrcRectY, kSrcRectWidth, kSrcRectHeight, kPosX, kPosY, kPosZ})
    o[w] = FetchIntOr(cursor, 0);
  // Only CMake reads a tenth operand here. For CMakeZ the priority word stays as AllocObject left
  // it.
  if (withPriority) o[kDrawPriority] = FetchIntOr(cursor, 0);
  o.SetFloat(kPositionScale, 1.0f);
  o[kOriginX] = 0;
  o[kOriginY] = 0;
  o[kAlpha] = kFreshAlpha;
  o[kBlendMode] = 0;
  for (int w : {kScaleX, kScaleY, kScaleZ}) o.SetFloat(w, 1.0f);
  o[kToneLevel] = 255;
  o[kToneColour] = 0;
  o[kColourKey] = static_cast<int32_t>(kNoColourKey);
  // A new object starts hidden and unmarked. A later CShow with 1 differs from this 0, so
  // SetMarking marks the object at that point.
  o[kVisible] = 0;
  o[kChanged] = 0;
  return object;
}

// With the gate closed no operand is read and the slot keeps its present object.
void CMake(OperandCursor* cursor) {
  if (!ReplayGateClosed()) MakeObject(cursor, true);
}

void CMakeZ(OperandCursor* cursor) {
  if (!ReplayGateClosed()) MakeObject(cursor, false);
}

// A thread whose own object is freed by this command ends here.
void CErase(OperandCursor* cursor) {
  // A missing operand reads as -1 and so erases every display object, as any negative index does.
  // An index at or past kDisplayObjectCount frees nothing and ends no thread.
  if (ReplayGateClosed()) return;
  const int32_t index = FetchIntOr(cursor, -1);
  // Taken before any slot is freed, so the comparisons below use the index the thread had when the
  // command began.
  const int running = ScriptRun().objectIndex;
  bool freedRunning = false;
  if (index < 0) {
    for (int n = 0; n < kDisplayObjectCount; ++n) FreeObject(n);
    // The loop stops at kDisplayObjectCount, so a thread running under an index at or above it
    // owns none of the freed slots and goes on.
    freedRunning = running < kDisplayObjectCount;
  } else if (IsDisplayObject(index)) {
    FreeObject(index);
    freedRunning = index == running;
  }
  if (freedRunning) AddResultFlags(kResultThreadEnded);
}

// Writes the depth word alone, without the comparison and marking that CPosZ does. A missing
// operand stores the present value back.
void ChangeZ(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* o = FetchObject(cursor);
  if (o) (*o)[kPosZ] = FetchIntOr(cursor, (*o)[kPosZ]);
}

// num / den as a float when both are given and nonzero, else `current`.
float ScaleFactor(OperandCursor* cursor, float current) {
  // Both operands are read before either is tested, so the cursor moves on by the same two reads
  // in every case. 3 and 2 give 1.5; 3 alone leaves den at 0 and keeps the current factor.
  const int32_t num = FetchIntOr(cursor, 0);
  const int32_t den = FetchIntOr(cursor, 0);
  if (num == 0 || den == 0) return current;
  return static_cast<float>(num) / static_cast<float>(den);
}

// Reads every operand into locals first, with the present word as the default, so an omitted
// operand leaves its field alone and the whole move can be compared before anything is written.
void CPos(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t x = FetchIntOr(cursor, o[kPosX]);
  const int32_t y = FetchIntOr(cursor, o[kPosY]);
  const int32_t z = FetchIntOr(cursor, o[kPosZ]);
  const int32_t priority = FetchIntOr(cursor, o[kDrawPriority]);
  const float scale = ScaleFactor(cursor, o.Float(kPositionScale));
  // A move to the same place returns unmarked and causes no redraw. The exact float comparison
  // works for omitted scale operands because ScaleFactor then hands back the stored value itself.
  if (x == o[kPosX] && y == o[kPosY] && z == o[kPosZ] && priority == o[kDrawPriority] &&
      scale == o.Float(kPositionScale))
    return;
  // Marking comes before the writes, so MarkIfShown sees the record with its old position and
  // priority.
  MarkIfShown(o);
  o[kPosX] = x;
  o[kPosY] = y;
  o[kPosZ] = z;
  o.SetFloat(kPositionScale, scale);
  o[kDrawPriority] = priority;
}

// Moves x, y and z only; priority and position scale are neither read nor changed. It marks
// through MarkIfVisibleWord where CPos uses MarkIfShown.
void CPosZ(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t x = FetchIntOr(cursor, o[kPosX]);
  const int32_t y = FetchIntOr(cursor, o[kPosY]);
  const int32_t z = FetchIntOr(cursor, o[kPosZ]);
  if (x == o[kPosX] && y == o[kPosY] && z == o[kPosZ]) return;
  MarkIfVisibleWord(o);
  o[kPosX] = x;
  o[kPosY] = y;
  o[kPosZ] = z;
}

// Set bits first, then add bits, so a set and an add together double.
void CPosM(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  // Bits 0 to 3 set x, y, z and priority; bits 4 to 7 add to the same four. With mask 0x21 and
  // values 10 and -4, an object at (100, 50) goes to (10, 46): bit 0 sets x and bit 5 adds to y.
  const uint32_t mask = static_cast<uint32_t>(FetchIntOr(cursor, 0));
  constexpr int kWords[4] = {kPosX, kPosY, kPosZ, kDrawPriority};
  int32_t values[4];
  // All four values are taken before any word changes. An omitted one defaults to the present
  // word, so its set bit does nothing while its add bit doubles the word: y 50 becomes 100.
  for (int i = 0; i < 4; ++i) values[i] = FetchIntOr(cursor, o[kWords[i]]);
  MarkIfShown(o);
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) o[kWords[i]] = values[i];
  // The sum is formed unsigned, because signed overflow would be undefined; it wraps instead.
  for (int i = 0; i < 4; ++i)
    if (mask & (0x10u << i)) o[kWords[i]] = static_cast<int32_t>(static_cast<uint32_t>(o[kWords[i]]) + values[i]);
  // The scale operands follow the four values in the script, so they must be read last. No mask
  // bit governs them: given two nonzero numbers, the scale changes even with mask 0.
  o.SetFloat(kPositionScale, ScaleFactor(cursor, o.Float(kPositionScale)));
}

// The table row allows one operand; the offsets default to 0 (no move).
void CMove(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t dx = FetchIntOr(cursor, 0);
  const int32_t dy = FetchIntOr(cursor, 0);
  // A zero move leaves the object unmarked. Depth and priority are not part of this command.
  if (dx == 0 && dy == 0) return;
  MarkIfVisibleWord(o);
  // The position words wrap as 32-bit words, as CPosM's adds do.
  o[kPosX] = static_cast<int32_t>(static_cast<uint32_t>(o[kPosX]) + static_cast<uint32_t>(dx));
  o[kPosY] = static_cast<int32_t>(static_cast<uint32_t>(o[kPosY]) + static_cast<uint32_t>(dy));
}

// A word set from an operand, marking when it changes.
void SetMarking(ObjectRecord& o, int word, int32_t value) {
  // The comparison keeps a script that sets the same value every tick from forcing a redraw every
  // tick.
  if (o[word] == value) return;
  o[word] = value;
  Mark(o);
}

void CDrawSurf(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  // The object operand is consumed in the condition, before the surface operand is fetched; the
  // present surface is the default, so leaving it out changes and marks nothing.
  if (ObjectRecord* o = FetchObject(cursor)) SetMarking(*o, kTargetSurface, FetchIntOr(cursor, (*o)[kTargetSurface]));
}

void CSurf(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  if (ObjectRecord* o = FetchObject(cursor)) SetMarking(*o, kSourceSurface, FetchIntOr(cursor, (*o)[kSourceSurface]));
}

// A width of 0 keeps the size, whatever the height.
void ApplySourceRect(ObjectRecord& o, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The corner is compared before it is overwritten, since afterwards a change could no longer be
  // seen. The size gets its own comparison below for the same reason.
  if (x != o[kSrcRectX] || y != o[kSrcRectY]) Mark(o);
  o[kSrcRectX] = x;
  o[kSrcRectY] = y;
  // The corner is already stored here, so a call with x 32, y 0 and width 0 shifts the window to
  // another cell of the same size. A height given with width 0 is ignored.
  if (width == 0) return;
  if (width != o[kSrcRectWidth] || height != o[kSrcRectHeight]) Mark(o);
  o[kSrcRectWidth] = width;
  o[kSrcRectHeight] = height;
}

// 0x80000000 in any of the six keeps that field.
void ApplySourceRectWithOrigin(ObjectRecord& o, const int32_t values[6]) {
  // The sentinel is also the default CSrcC and CSrcAC use for missing operands, so omitted and
  // explicitly kept fields behave alike. Unlike in ApplySourceRect, a width of 0 is stored here as
  // a real value.
  constexpr int32_t kKeep = INT32_MIN;
  constexpr int kWords[6] = {kSrcRectX, kSrcRectY, kSrcRectWidth, kSrcRectHeight, kOriginX, kOriginY};
  for (int i = 0; i < 6; ++i)
    if (values[i] != kKeep) SetMarking(o, kWords[i], values[i]);
}

void CSrc(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  ObjectRecord& o = *object;
  const int32_t x = FetchIntOr(cursor, o[kSrcRectX]);
  const int32_t y = FetchIntOr(cursor, o[kSrcRectY]);
  // The default is 0 rather than the present width, which ApplySourceRect takes as "keep the
  // size"; a script can therefore give only the corner.
  const int32_t width = FetchIntOr(cursor, 0);
  const int32_t height = FetchIntOr(cursor, o[kSrcRectHeight]);
  ApplySourceRect(o, x, y, width, height);
}

void CSrcC(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  int32_t values[6];
  for (int32_t& v : values) v = FetchIntOr(cursor, INT32_MIN);
  ApplySourceRectWithOrigin(*object, values);
}

// The delayed forms: the change at the first run, then the script waits
// `frames` ticks on the object's own counter. Negative frames cancel a wait.
bool DelayedRunDue(OperandCursor* cursor, ObjectRecord** object, int32_t* frames) {
  *object = FetchObject(cursor);
  // False makes CSrcA and CSrcAC return at once, before they read the rectangle operands or arm a
  // wait.
  if (!*object) return false;
  *frames = FetchIntOr(cursor, 0);
  // Cancelling also skips the change: the counter is cleared and false is returned, so the
  // rectangle in the same command is not applied.
  if (*frames < 0) {
    (**object)[kWaitCounter] = 0;
    return false;
  }
  return DelayedChangeDue(**object);
}

void CSrcA(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = nullptr;
  int32_t frames = 0;
  // The object and frame count are consumed inside DelayedRunDue, so the rectangle operands come
  // third and later in the script.
  if (!DelayedRunDue(cursor, &object, &frames)) return;
  ObjectRecord& o = *object;
  const int32_t x = FetchIntOr(cursor, o[kSrcRectX]);
  const int32_t y = FetchIntOr(cursor, o[kSrcRectY]);
  const int32_t width = FetchIntOr(cursor, 0);
  const int32_t height = FetchIntOr(cursor, o[kSrcRectHeight]);
  ApplySourceRect(o, x, y, width, height);
  // The wait is armed only after the change is applied, so the new rectangle is in place while the
  // script waits.
  ArmDelay(o, frames);
}

void CSrcAC(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = nullptr;
  int32_t frames = 0;
  if (!DelayedRunDue(cursor, &object, &frames)) return;
  int32_t values[6];
  for (int32_t& v : values) v = FetchIntOr(cursor, INT32_MIN);
  ApplySourceRectWithOrigin(*object, values);
  ArmDelay(*object, frames);
}

// Each mask is replaced, not merged: giving 4 to an object that had 1 leaves it in group bit 4
// only. InGroup tests these masks when CShowGroup picks its objects. The object is not marked.
void CGroup(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  ObjectRecord* object = FetchObject(cursor);
  if (!object) return;
  (*object)[kGroupMaskA] = FetchIntOr(cursor, (*object)[kGroupMaskA]);
  (*object)[kGroupMaskB] = FetchIntOr(cursor, (*object)[kGroupMaskB]);
}

// Marks without comparing anything, which lets a script ask for a redraw when no word of the
// object has changed.
void CUpdate(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  if (ObjectRecord* o = FetchObject(cursor)) Mark(*o);
}

// The operand is stored as given, not reduced to 0 or 1, and the visibility stack is left alone.
void CShow(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  if (ObjectRecord* o = FetchObject(cursor)) SetMarking(*o, kVisible, FetchIntOr(cursor, (*o)[kVisible]));
}

void CShowGroup(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  // With no operands, mode and mask are both 0; a zero mask shares no bit with any object, so the
  // command changes nothing.
  const int32_t mode = FetchIntOr(cursor, 0);
  const int32_t mask = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 0);
  const int32_t push = FetchIntOr(cursor, 0);
  SetGroupVisibility(mode, static_cast<uint32_t>(mask), op, push);
}

// One shared bit is enough: mask 6 takes objects holding 2 or 4. A mode other than 0 or 1,
// negative ones included, ignores the mask and takes every object.
bool InGroup(const ObjectRecord& o, int32_t mode, uint32_t mask) {
  if (mode == 0) return (static_cast<uint32_t>(o[kGroupMaskA]) & mask) != 0;
  if (mode == 1) return (static_cast<uint32_t>(o[kGroupMaskB]) & mask) != 0;
  return true;
}

// The word at kVisibilityStack holds the count and the three words after it hold the saved values,
// oldest first.
constexpr int kVisibilityStackDepth = 3;

void SetVisibilityOf(ObjectRecord& o, int32_t op, int32_t push) {
  int32_t& depth = o[kVisibilityStack];
  int32_t value = op > 0 ? 1 : 0;
  // A pop lowers the count first and then reads that entry: at depth 2 it reads the second saved
  // value and leaves depth 1. With nothing saved the present visibility is kept.
  if (op < 0) value = depth > 0 ? o[kVisibilityStack + 1 + --depth] : o[kVisible];
  // The push saves the old visibility, so it must precede the SetMarking below. After a pop it
  // reuses the freed entry, so popping and pushing together swaps the present and saved values. On
  // a full stack the push is dropped, but the visibility still changes.
  if (push != 0 && depth >= 0 && depth < kVisibilityStackDepth) o[kVisibilityStack + 1 + depth++] = o[kVisible];
  SetMarking(o, kVisible, value);
}

}  // namespace

// Does not test the replay gate itself; CShowGroup does so before calling. Empty slots are
// skipped, and the result is 1 even when no object matched.
int SetGroupVisibility(int32_t mode, uint32_t mask, int32_t op, int32_t push) {
  for (int n = 0; n < kDisplayObjectCount; ++n) {
    ObjectRecord* o = GetObject(n);
    if (o && InGroup(*o, mode, mask)) SetVisibilityOf(*o, op, push);
  }
  return 1;
}

// A handler in this group is reachable from scripts only through its row here, so a new command
// needs both a function and a row.
void BindObjectPlacementCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"CMake", CMake},         {"CMakeZ", CMakeZ},   {"CErase", CErase}, {"ChangeZ", ChangeZ},
      {"CPos", CPos},           {"CPosZ", CPosZ},     {"CPosM", CPosM},   {"CMove", CMove},
      {"CDrawSurf", CDrawSurf}, {"CSurf", CSurf},     {"CSrc", CSrc},     {"CSrcC", CSrcC},
      {"CGroup", CGroup},       {"CUpdate", CUpdate}, {"CShow", CShow},   {"CShowGroup", CShowGroup},
      {"CSrcA", CSrcA},         {"CSrcAC", CSrcAC},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

}  // namespace emaki
