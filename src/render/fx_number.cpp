/*
 * Turns a number into a row of glyph cells and draws them one by one from a horizontal strip. The
 * layout step collects glyphs from the right end and reverses what fits the field, so an overlong
 * number loses its left part. The drawing step places the cells by alignment and advance, works
 * out the source and destination columns for plain, scaled or mirrored drawing, and hands each
 * cell to a core blitter.
 */
#include "render/fx_number.h"

#include <algorithm>

#include "render/blit_scaled.h"
#include "render/blit_unscaled.h"
#include "render/effect_loops.h"

namespace emaki {
namespace {

// Built from the right end; one more than the field, for the leftmost
// glyph that the cut drops again.
struct GlyphList {
  int32_t glyphs[kNumberMaxField + 2] = {};
  int32_t count = 0;
  void Push(int32_t glyph) {
    if (count < kNumberMaxField + 2) glyphs[count++] = glyph;
  }
};

enum SignMode : int32_t { kNeverSign = -1, kPlusAboveZero = 1, kPlusFromZero = 2 };
enum SignPlace : int32_t { kSignByDigits = 0, kSignAtFieldEnd = 1 };
enum Alignment : int32_t { kAlignLeft = -1, kAlignCentre = 1 };

struct NumberParams {
  int32_t field, signMode, signPlace, alignment, pad, advance, value, leftmost, beforeDigits, afterDigits, rightmost;
};

NumberParams ReadParams(const int32_t* p) {
  return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10]};
}

}  // namespace

// Value -42 with field 6 and pad glyph 0 builds the list 2, 4, 10, 0, 0, 0 and reads 000-42 when
// the sign stands by the digits. With the sign at the field end, padding stops one cell short and
// the result is -00042.
NumberGlyphs LayOutNumber(const int32_t* params) {
  const NumberParams p = ReadParams(params);
  // The glyph list has room for 20 cells; a wider field is that wide.
  const int32_t field = std::min(p.field, kNumberMaxField);
  int sign = 0;
  // The magnitude in 64 bits, so the most negative value has one too.
  int64_t magnitude = p.value;
  if (p.value < 0) {
    sign = p.signMode == kNeverSign ? 0 : -1;
    magnitude = -magnitude;
  } else if ((p.signMode == kPlusAboveZero && p.value != 0) || p.signMode == kPlusFromZero) {
    sign = 1;
  }
  const int32_t signGlyph = sign > 0 ? kPlusGlyph : kMinusGlyph;

  GlyphList list;
  if (p.rightmost >= 0) list.Push(p.rightmost);
  if (p.afterDigits >= 0) list.Push(p.afterDigits);
  // Runs at least once, so a value of 0 still gives one digit.
  do {
    list.Push(static_cast<int32_t>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (p.beforeDigits >= 0) list.Push(p.beforeDigits);
  if (sign != 0 && p.signPlace == kSignByDigits) list.Push(signGlyph);
  if (sign != 0 && p.signPlace == kSignAtFieldEnd) {
    while (p.pad >= 0 && list.count < field - 1) list.Push(p.pad);
    list.Push(signGlyph);
  } else {
    while (p.pad >= 0 && list.count < field) list.Push(p.pad);
  }
  if (p.leftmost >= 0) list.Push(p.leftmost);

  NumberGlyphs out{};
  // Field 3 and value 12345 keep the entries 5, 4, 3 and read 345. A field of 0 or less gives no
  // cells.
  out.count = std::max(0, std::min(list.count, field));
  for (int32_t i = 0; i < out.count; ++i) out.glyphs[i] = list.glyphs[out.count - 1 - i];
  return out;
}

int FxNumber(const BlitArgs& args) {
  const DrawObject* object = CurrentDrawObject();
  if (!object) return 0;
  if (!args.params || !args.sourceRect || !args.destRect) return 1;
  const NumberParams p = ReadParams(args.params);
  const NumberGlyphs layout = LayOutNumber(args.params);
  const int32_t cells = layout.count;
  if (cells <= 0) return 1;

  // For three cells with advance 10 the first offset is 0 for left, -10 for centre and -20 for any
  // other alignment, which puts the last cell at 0.
  float offset = 0.0f;
  if (p.alignment == kAlignCentre) {
    offset = -(static_cast<float>(int64_t{cells - 1} * p.advance) * 0.5f);
  } else if (p.alignment != kAlignLeft) {
    offset = static_cast<float>(int64_t{1 - cells} * p.advance);
  }
  const bool unscaled = object->scaleX == 1.0f && object->scaleY == 1.0f;
  const int64_t width = object->srcWidth;
  const int64_t x = object->posX;
  auto scaledBy = [](int64_t v, float scale) { return int64_t{TruncToInt32(static_cast<float>(v) * scale)}; };

  for (int32_t i = 0; i < cells; ++i) {
    const int64_t cellOrigin = int64_t{object->originX} - TruncToInt32(offset);
    offset += static_cast<float>(p.advance);
    const int64_t glyphLeft = object->srcX + layout.glyphs[i] * width;
    int64_t sourceFrom = glyphLeft, sourceTo = glyphLeft + width, destFrom, destTo;
    if (unscaled) {
      destFrom = x - cellOrigin;
      destTo = destFrom + width;
    } else if (object->scaleX >= 0.0f) {
      destFrom = x - scaledBy(cellOrigin, object->scaleX);
      destTo = destFrom + scaledBy(width, object->scaleX);
    } else {
      // Mirrored: the cell is read from its last column back past its first.
      sourceFrom = glyphLeft + width - 1;
      sourceTo = glyphLeft - 1;
      // The offset is scaled by the negative factor too, so with a positive advance later cells
      // lie further left. Width 8, scale -1, cell origin 0 and x 100 give the columns 91 to 99.
      destFrom = scaledBy(width - cellOrigin, object->scaleX) + x - 1;
      destTo = destFrom - scaledBy(width, object->scaleX);
    }
    const Rect source{ClampToInt32(sourceFrom), args.sourceRect->top, ClampToInt32(sourceTo), args.sourceRect->bottom};
    const Rect dest{ClampToInt32(destFrom), args.destRect->top, ClampToInt32(destTo), args.destRect->bottom};
    // The copy carries the caller's other arguments along; only the columns change from cell to
    // cell.
    BlitArgs cell = args;
    cell.sourceRect = &source;
    cell.destRect = &dest;
    if (unscaled) {
      BlitUnscaled(cell);
    } else {
      BlitScaled(cell);
    }
  }
  return 1;
}

}  // namespace emaki
