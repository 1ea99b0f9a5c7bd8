/*
 * Decodes one script command: its second operand picks an operation, and the operands after it
 * become writes to the shared font and glyph tables or a call that builds or frees something from
 * them. Operands come off the cursor strictly left to right, so the order of the fetches is the
 * command's operand layout and must not be rearranged. Table indices are checked before use, and
 * one out of range writes nothing. Editing the font tables leaves created fonts as they are, so
 * slots, sizes and attribute words must be in place before the set-up operation runs.
 */
#include "text/font_ctrl.h"

#include <algorithm>
#include <cstdint>

#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/statement_place.h"
#include "text/font_setup.h"
#include "text/font_tables.h"
#include "text/glyphs.h"
#include "text/message_window.h"

namespace emaki {
namespace {

enum FontCtrlOperation : int32_t {
  kSetup = 0,
  kReset = 256,
  kSlotEnabled = 273,
  kSlotPreferred = 274,
  kSlotExcluded = 275,
  kAttributeWord = 276,
  kSlotFallback = 277,
  kSizeRow = 289,
  kIndexEntry = 305,
  kIndexPairs = 306,
  kIndexProgression = 307,
  kGlyphSheetSet = 512,
  kGlyphCellSet = 528,
  kGlyphEntrySet = 544,
  kGlyphMapSet = 545,
  kGlyphSheetFree = 767,
  kDeleteFonts = 65535,
};

bool InRange(int32_t v, int32_t count) { return v >= 0 && v < count; }

// Up to 16 names; the list ends at the first empty or missing one and the
// entries after it are cleared.
void FetchNameList(OperandCursor* cursor, char (&names)[kFontNameCount][kFontNameBytes]) {
  bool ended = false;
  for (auto& entry : names) {
    // Once the list has ended no further operand is taken, but the loop runs on so that names left
    // from an earlier, longer list are wiped.
    const std::string name = ended ? std::string() : FetchText(cursor, kTextBufferSize);
    if (name.empty()) ended = true;
    StoreFontName(entry, name);
  }
}

// Only the index is checked. Slot and size are stored as given, and FontPairOf answers null for a
// pair outside the tables, so -1 serves as "no font".
void SetIndexEntry(int32_t index, int32_t slot, int32_t size) {
  if (InRange(index, kFontIndexCount)) FontIndexTable()[index] = {slot, size};
}

// A zero divisor leaves the value whole and a zero modulus leaves it
// unreduced, rather than faulting on a script's typo.
int32_t Progression(int32_t value, int32_t divisor, int32_t modulus) {
  // By -1 in 64 bits: the lowest value would trap in 32.
  if (divisor != 0) value = static_cast<int32_t>(int64_t{value} / divisor);
  // The remainder is taken of the quotient: 13 with divisor 2 and modulus 4 gives 6, then 2. A
  // negative value keeps its sign, so -7 with modulus 4 gives -3.
  if (modulus != 0) value = static_cast<int32_t>(int64_t{value} % modulus);
  return value;
}

// The steps j of a run from `index` whose entries index + j lie in the
// table: [first, end), at most the 64 entries a run can touch.
struct EntryRange {
  int64_t first;
  int64_t end;
};
EntryRange EntriesOf(int32_t index, int32_t count) {
  // Widened before negating, since the lowest 32-bit index has no positive counterpart. Index -3
  // with count 10 gives steps 3 to 9, which are entries 0 to 6; index 60 with count 10 gives steps
  // 0 to 3.
  const int64_t first = std::max<int64_t>(0, -int64_t{index});
  const int64_t end = std::min<int64_t>(count, int64_t{kFontIndexCount} - index);
  return {first, std::max(first, end)};
}

// value + j * step in 32-bit wrapping arithmetic.
int32_t Stepped(int32_t value, int32_t step, int64_t j) {
  // Unsigned because signed overflow is undefined. A negative step still works: 5 with step -2 at
  // j = 3 gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step) * static_cast<uint32_t>(j));
}

// The first group of four operands yields the slot, the second the size. With a step of 1 in both,
// divisor 3 for the slot and modulus 3 for the size, six entries from 0 get slots 0,0,0,1,1,1 and
// sizes 0,1,2,0,1,2.
void IndexProgression(OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, 0);
  const int32_t count = FetchIntOr(cursor, 0);
  const int32_t a = FetchIntOr(cursor, 0);
  const int32_t aStep = FetchIntOr(cursor, 0);
  const int32_t aDivisor = FetchIntOr(cursor, 0);
  const int32_t aModulus = FetchIntOr(cursor, 0);
  const int32_t b = FetchIntOr(cursor, 0);
  const int32_t bStep = FetchIntOr(cursor, 0);
  const int32_t bDivisor = FetchIntOr(cursor, 0);
  const int32_t bModulus = FetchIntOr(cursor, 0);
  const EntryRange range = EntriesOf(index, count);
  for (int64_t j = range.first; j < range.end; ++j) {
    SetIndexEntry(static_cast<int32_t>(index + j), Progression(Stepped(a, aStep, j), aDivisor, aModulus),
                  Progression(Stepped(b, bStep, j), bDivisor, bModulus));
  }
}

void SetGlyphSheet(OperandCursor* cursor) {
  const int32_t surface = FetchIntOr(cursor, 0);
  const std::string name = FetchText(cursor, kNameBufferSize);
  // The old sheet is freed while GlyphSheet() still describes it, and the new description is
  // stored before the create call, which is passed nothing. The tables are cleared too, so cells,
  // glyphs and maps have to be declared after their sheet.
  FreeGlyphSheet();
  GlyphSheet() = {surface, name};
  CreateGlyphSheet();
  ClearGlyphTables();
}

void SetGlyphCell(OperandCursor* cursor) {
  const int32_t cell = FetchIntOr(cursor, -1);
  const int32_t doubled = FetchIntOr(cursor, 0);
  const int32_t outline = FetchIntOr(cursor, 0);
  if (!InRange(cell, kGlyphCellCount)) return;
  SurfaceCell& c = GlyphCellTable()[cell][GlyphVariant(doubled != 0, outline != 0)];
  for (int32_t* word : {&c.sourceX, &c.sourceY, &c.width, &c.height, &c.originX, &c.originY}) {
    FetchInt(cursor, word);
  }
}

void SetGlyphEntry(OperandCursor* cursor) {
  const int32_t glyph = FetchIntOr(cursor, -1);
  const std::string character = FetchText(cursor, kTextBufferSize);
  const int32_t flags = FetchIntOr(cursor, 0);
  const int32_t width = FetchIntOr(cursor, 0);
  if (!InRange(glyph, kGlyphCount)) return;
  // Only the first byte of the text is kept. Empty text stores 0, which marks the entry as free.
  GlyphTable()[glyph] = {static_cast<uint8_t>(character.empty() ? 0 : character[0]), static_cast<uint32_t>(flags),
                         width};
}

void SetGlyphMap(OperandCursor* cursor) {
  const int32_t glyph = FetchIntOr(cursor, -1);
  const int32_t size = FetchIntOr(cursor, -1);
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t cell = FetchIntOr(cursor, 0);
  if (!InRange(glyph, kGlyphCount) || !InRange(size, kFontSizeCount)) return;
  auto& slots = GlyphMap()[glyph][size];
  // A slot outside 0 to 15, such as -1, means every slot of this glyph and size.
  if (InRange(slot, kFontSlotCount)) {
    slots[slot] = cell;
  } else {
    slots.fill(cell);
  }
}

void SlotOperation(int32_t operation, OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, -1);
  if (!InRange(slot, kFontSlotCount)) return;
  FontSlot& s = FontSlotTable()[slot];
  switch (operation) {
    case kSlotEnabled: s.enabled = FetchIntOr(cursor, 0); break;
    case kSlotPreferred: FetchNameList(cursor, s.preferred); break;
    case kSlotExcluded: FetchNameList(cursor, s.excluded); break;
    case kSlotFallback:
      // All 16 entries are rewritten. ChooseFace stops at a 0 and skips other values out of range,
      // so 3, 0, 5 tries slot 3 alone, and slot 0 cannot serve as a fallback.
      for (int32_t& entry : s.fallback) entry = FetchIntOr(cursor, -1);
      break;
    default: break;
  }
}

void SizeRow(OperandCursor* cursor) {
  const int32_t size = FetchIntOr(cursor, -1);
  if (!InRange(size, kFontSizeCount)) return;
  FontSizeRow& row = FontSizeTable()[size];
  row.height = FetchIntOr(cursor, 0);
  row.width = FetchIntOr(cursor, 0);
  // Weights go by the position of the preferred name that matched, not by slot: a face found
  // through the third name takes weights[2].
  for (int32_t& weight : row.weights) weight = FetchIntOr(cursor, 0);
}

void IndexPairs(OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, 0);
  const int32_t count = FetchIntOr(cursor, 0);
  const EntryRange range = EntriesOf(index, count);
  // The pairs of entries before 0 are taken and skipped.
  for (int64_t j = 0; j < range.first && HasOperand(cursor); ++j) {
    // The operand check in the loop bounds the skipping, as a start near the lowest integer would
    // otherwise spin about two billion times. From index -2 with count 4, two pairs are dropped
    // and the third lands in entry 0.
    FetchIntOr(cursor, -1);
    FetchIntOr(cursor, -1);
  }
  for (int64_t j = range.first; j < range.end; ++j) {
    const int32_t slot = FetchIntOr(cursor, -1);
    const int32_t size = FetchIntOr(cursor, -1);
    SetIndexEntry(static_cast<int32_t>(index + j), slot, size);
  }
}

}  // namespace

void FontCtrl(OperandCursor* cursor) {
  FetchIntOr(cursor, 0);  // the result register: read, never written
  const int32_t operation = FetchIntOr(cursor, -1);
  // Placed ahead of the switch, so a closed gate leaves every table and font untouched.
  if (ReplayGateClosed()) return;
  switch (operation) {
    case kSetup: SetupFonts(); break;
    // Created fonts survive this, but the index entries return to -1, so FontPairOf finds none of
    // them until entries are set again.
    case kReset: ClearFontTables(); break;
    case kSlotEnabled:
    case kSlotPreferred:
    case kSlotExcluded:
    case kSlotFallback: SlotOperation(operation, cursor); break;
    case kAttributeWord: {
      const int32_t n = FetchIntOr(cursor, -1);
      const int32_t value = FetchIntOr(cursor, 0);
      // SetupFonts looks these words up by the matched name's position, as it does the weights.
      if (InRange(n, kFontSlotCount)) FontAttributeWords()[n] = value;
      break;
    }
    case kSizeRow: SizeRow(cursor); break;
    case kIndexEntry: {
      const int32_t index = FetchIntOr(cursor, -1);
      const int32_t slot = FetchIntOr(cursor, -1);
      const int32_t size = FetchIntOr(cursor, -1);
      SetIndexEntry(index, slot, size);
      break;
    }
    case kIndexPairs: IndexPairs(cursor); break;
    case kIndexProgression: IndexProgression(cursor); break;
    case kGlyphSheetSet: SetGlyphSheet(cursor); break;
    case kGlyphCellSet: SetGlyphCell(cursor); break;
    case kGlyphEntrySet: SetGlyphEntry(cursor); break;
    case kGlyphMapSet: SetGlyphMap(cursor); break;
    case kGlyphSheetFree: FreeGlyphSheet(); break;
    case kDeleteFonts: DeleteFonts(); break;
    default: ReportUnknownOperation("FontCtrl", operation); break;
  }
}

void BindTextHandlers() {
  BindRunHandler("FontCtrl", FontCtrl);
  BindMessageHandlers();
}

}  // namespace emaki
