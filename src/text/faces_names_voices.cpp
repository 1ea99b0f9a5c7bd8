// Faces beside the text, names on plates and at the pen, and voice lines.
#include <algorithm>
#include <cstdio>

#include "display/picture_loader.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/script_threads.h"
#include "text/character_table.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_text.h"

namespace emaki {
namespace {

constexpr int kPlateRecordWords = 6;
// Name slot 0 is even, so a starting plate shows a name without a reading. Indent 28 and advance
// 40 are unscaled; the drawing code multiplies them by the window scale.
constexpr std::array<int32_t, kPlateRecordWords> kPlateStart{0, 0, 0, 11, 28, 40};
constexpr int32_t kFaceCacheHint = 16;
constexpr int32_t kPlateMode = 0x10;
constexpr int32_t kPlateCentre = 0x1000000;
constexpr int32_t kPlateFit = 0x2000000;
// Face pictures off. Its replay twin (0x200) is never read: a replayed
// \Face( shows no face anyway.
constexpr int32_t kFaceModeNoFace = 0x80;
constexpr int32_t kFaceModePlateAtErase = 0x10000;
constexpr int32_t kFaceModePlateAtNewLine = 0x20000;
constexpr int32_t kFaceModeNoPlate = 0x800000;
constexpr int32_t kFaceModePlateAtEraseReplay = 0x1000000;
constexpr int32_t kFaceModePlateAtNewLineReplay = 0x2000000;
constexpr int32_t kFaceModeNoPlateReplay = INT32_MIN;

// Plate records: 0 while replaying, 1 otherwise. x, y, name slot, colour,
// indent, line advance.
std::array<std::array<int32_t, kPlateRecordWords>, 2> g_plates{kPlateStart, kPlateStart};

// Selects which face mode word applies, so a replayed page follows its own kind and not that of
// the live page.
int32_t PageKind() { return MessageReplaying() ? MessagePage().replayPageKind : MessagePage().currentPageKind; }

// Gives -1 both for a character outside the table and for an unset colour, so callers need only
// one test to fall back. The colour number i is not checked and must be 0 to 3.
int32_t CharacterColour(int32_t character, int i) {
  const CharacterRecord* c = Character(character);
  return c ? c->colours[i] : -1;
}

// With kPlateMode set, position, font and colours come from the window layout and the fields here
// for them are ignored. Bit 0 of keepPen leaves the pen at the end of the name.
struct NameDraw {
  int32_t target;
  int32_t slot;
  int32_t character;
  int32_t mode;
  int32_t x, y;
  int32_t font;
  int32_t colour;
  int32_t outline;
  int32_t keepPen;
  int32_t dx, dy;
};

// Plate sizes come from the layout's words 26-29; the ruby keeps its own.
void PlateSizes(MessageWindow& w, bool withFace) {
  for (int i = 0; i < 4; ++i) w.sizes[i] = w.Layout(withFace, kLayoutPlateSizes + i);
}

// A character's name with its reading above when the slot is odd; the
// window is left as it was but for the pen.
void DrawRubyText(MessageWindow& w, const NameDraw& d) {
  const MessageWindow kept = w;
  // Names come in pairs, so slots 4 and 5 both take the name from slot 4 and the reading from slot
  // 5. An empty name returns before the window is touched.
  const std::string_view name = CharacterName(d.character, (d.slot / 2) * 2);
  const std::string_view reading = CharacterName(d.character, (d.slot / 2) * 2 + 1);
  if (name.empty()) return;
  const int32_t scale = WindowScale(w);
  const bool withFace = (d.mode & 1) != 0;
  if (d.mode & kPlateMode) {
    w.penX = scale * w.Layout(withFace, kLayoutPlateX);
    w.penY = scale * w.Layout(withFace, kLayoutPlateY);
    const int32_t outline = w.Layout(withFace, kLayoutPlateOutline);
    int32_t colour = w.Layout(withFace, kLayoutPlateColour);
    if (colour < 0) colour = CharacterColour(d.character, 0);
    // The outline word packs three bytes: colour, first and last. Bit 7 of the colour byte prefers
    // the character's own outline: 0x020180 with own colour 5 gives colour 5, first 1, last 2;
    // without an own colour it gives 128.
    int32_t outlineColour = outline & 0xFF;
    if ((outline & 0x80) && CharacterColour(d.character, 1) >= 0) outlineColour = CharacterColour(d.character, 1);
    w.font = ResolveFontIndex(w.Layout(withFace, kLayoutPlateFont));
    for (TextColours* c : {&w.colours, &w.rubyColours}) {
      (*c)[kTextColourWord] = colour;
      (*c)[kOutlineColourWord] = outlineColour;
      (*c)[kOutlineFirstWord] = (outline >> 8) & 0xFF;
      (*c)[kOutlineLastWord] = (outline >> 16) & 0xFF;
    }
    PlateSizes(w, withFace);
  } else {
    // Here the position is relative to the pen, while plate mode sets it outright. The first and
    // last outline words stay as the window has them.
    w.penX += scale * d.x;
    w.penY += scale * d.y;
    w.font = ResolveFontIndex(d.font);
    for (TextColours* c : {&w.colours, &w.rubyColours}) {
      (*c)[kTextColourWord] = d.colour;
      (*c)[kOutlineColourWord] = d.outline;
    }
    PlateSizes(w, false);
  }
  const std::string escapedName = EscapeMessageText(name);
  const std::string escapedReading = EscapeMessageText(reading);
  int32_t n = 0, m = 0, t = 0, q = 0;
  // Widths are measured on the plain text; the escaped copies serve only for drawing.
  int32_t nameWidth = MeasureText(name, w.sizes[kPitch], scale, &n, &t);
  int32_t readingWidth = MeasureText(reading, w.rubySizes[kPitch], scale, &m, &q);
  const int32_t plateWidth = w.Layout(withFace, kLayoutPlateWidth);
  if (d.mode & kPlateFit) {
    const int32_t p = w.sizes[kPitch];
    const int32_t rp = w.rubySizes[kPitch];
    // Fitting only widens: the wider of the two texts is stretched to the plate if the pitch that
    // would fill the plate exceeds its present pitch. With pitch 24, plate width 200, n 8 and t 0,
    // 2 * (248 / 12) is 40, so the name is stretched; with n 20 it is 20 and the name keeps its
    // width. The tests against 0 guard the divisions.
    if (nameWidth >= readingWidth && n - t + 4 != 0 && p < 2 * ((plateWidth + ((4 - t) * p) / 2) / (n - t + 4))) {
      nameWidth = scale * plateWidth;
    } else if (nameWidth < readingWidth && m - q + 2 != 0 &&
               rp < 2 * ((plateWidth + ((4 - q) * rp) / 2) / (m - q + 2))) {
      readingWidth = scale * plateWidth;
    }
  }
  RubyPlacement p = LayOutRuby(scale, nameWidth, n, w.sizes[kPitch], readingWidth, m, w.rubySizes[kPitch], t, q);
  if (d.mode & kPlateCentre) {
    // Half the spare width shifts name and reading together: scale 2, plate 200 and name width 240
    // give 80. A name already fitted to the plate gets 0, and one wider than the plate moves left.
    const int32_t grow = (scale * plateWidth - nameWidth) / 2;
    p.baseOffset += grow;
    p.rubyOffset += grow;
  }
  const int32_t penX = w.penX;
  const int32_t penY = w.penY;
  if (d.slot & 1) {
    int32_t pitch = 0, raise = 0;
    MetricsOf(w.rubyFont, &pitch, &raise);
    // The reading is drawn through a copy, so its font, sizes and pen do not disturb the name that
    // follows.
    MessageWindow r = w;
    r.penX = penX + p.rubyOffset;
    // Lifts the reading above the name's line by the ruby font's own raise.
    r.penY = penY - scale * raise;
    r.font = w.rubyFont;
    r.sizes = {w.rubySizes[kSecondPitch], w.rubySizes[kSecondLineHeight], p.rubyPitch, w.rubySizes[kLineHeight]};
    r.colours = w.rubyColours;
    DrawReading(r, w, escapedReading);
  }
  w.penX = penX + p.baseOffset;
  w.sizes[kPitch] = p.basePitch;
  DrawWindowText(w, escapedName);
  MarkTextObjectChanged(w);
  // The end position must be saved before the window is put back, because that also restores the
  // pen.
  const int32_t endX = w.penX;
  const int32_t endY = w.penY;
  w = kept;
  if (d.keepPen & 1) {
    w.penX = endX;
    w.penY = endY;
  }
  // These offsets are added as they are, without the window scale.
  w.penX += d.dx;
  w.penY += d.dy;
}

// Face sets the pending flag and the NamePlateAt functions set the drawn flag, so a page gets one
// plate attempt. If the mode allows both moments, the first to come takes it. Replay has its own
// permission bits and its own bit to forbid the plate.
bool PlateAllowed(bool atNewLine) {
  const int32_t flags = MessagePage().pageStartFlags;
  if (!(flags & kPagePlatePending) || (flags & kPagePlateDrawn)) return false;
  const int32_t mode = FaceModeWord(PageKind());
  if (MessageReplaying()) {
    const int32_t allow = atNewLine ? kFaceModePlateAtNewLineReplay : kFaceModePlateAtEraseReplay;
    return (mode & allow) && !(mode & kFaceModeNoPlateReplay);
  }
  const int32_t allow = atNewLine ? kFaceModePlateAtNewLine : kFaceModePlateAtErase;
  return (mode & allow) && !(mode & kFaceModeNoPlate);
}

// Draws the pending page plate; true when a name was drawn.
bool DrawPagePlate(MessageWindow& w, bool atNewLine) {
  const auto& record = g_plates[MessageReplaying() ? 0 : 1];
  const int32_t scale = WindowScale(w);
  const FaceSelectionWords face = FaceSelection();
  const int32_t character = face.character != 0 ? face.character : face.face;
  // The pair tested is the one the plate draws, that of the record's name
  // slot; with face character 0 (the face number standing for the
  // character) it is pair 0.
  const int32_t pair = face.character != 0 ? record[2] / 2 : 0;
  // False covers an empty name as well as a slot outside the four pairs. The pen and the message
  // offsets are then untouched, but the callers still apply the indent.
  if (pair < 0 || pair > 3 || CharacterName(character, pair * 2).empty()) return false;
  // At a new line the plate starts from the left edge of the message; at an erase it starts where
  // the pen stands.
  if (atNewLine) w.penX = scale * (w.originX + MessagePage().messageOffsets[0]);
  // A colour of 0 or more in the record wins over the character's plate text colour. The plate
  // outline comes from the character alone.
  const int32_t colour = record[3] >= 0 ? record[3] : CharacterColour(character, 2);
  // The pen stays where the plate started: the record's y moves the plate
  // only, and the caller indents from the line start.
  NameDraw d{MessageReplaying() ? 1003 : 1002, record[2], character, 0, record[0], record[1], w.font, colour,
             CharacterColour(character, 3),    0,         0,         0};
  DrawRubyText(w, d);
  MessagePage().messageOffsets[3] = record[5];
  // The offset is kept unscaled while the pen moves by the scaled value: advance 40 at scale 2
  // puts the message 80 lower.
  w.penY += scale * record[5];
  return true;
}

// \Face( steps 2 to 4: clear the plate, show the face cell. False when the
// cell falls outside a sheet with c != 0 (the caller retries without face).
bool ShowFace(MessageWindow& w, int32_t c, int32_t n, bool* shown) {
  const int32_t scale = WindowScale(w);
  const bool withFace = c != 0;
  *shown = false;
  if (MessagePage().pageStartFlags != 0) {
    // Filling the plate area with the object's colour key removes the former name before FacePlate
    // draws the new one.
    if (ObjectRecord* t = GetObject(w.textObject)) {
      const int32_t x = scale * w.Layout(withFace, kLayoutPlateX);
      const int32_t y = scale * w.Layout(withFace, kLayoutPlateY);
      const Rect plate{x, y, x + scale * w.Layout(withFace, kLayoutPlateWidth),
                       y + scale * w.Layout(withFace, kLayoutPlateHeight)};
      FillSurface((*t)[kSourceSurface], &plate, static_cast<uint32_t>((*t)[kColourKey]));
      (*t)[kChanged] = 1;
    }
  }
  const int32_t sheet = w.Layout(withFace, kLayoutFaceSheet);
  const int32_t objectIndex = w.Layout(withFace, kLayoutFaceObject);
  const int32_t perRow = w.Layout(withFace, kLayoutCellsPerRow);
  ObjectRecord* face = objectIndex >= 0 ? GetObject(objectIndex) : nullptr;
  // True with shown still false: without a sheet, a face object or a usable row length, or with
  // faces switched off, Face draws no plate but still applies the layout.
  if (sheet < 0 || !face || perRow < 1 || (FaceModeWord(PageKind()) & kFaceModeNoFace)) return true;
  // The sheet is loaded only when the character differs from the one this layout holds. FaceInit
  // sets that word to -1 so that the next face loads again.
  if (c != w.Layout(withFace, kLayoutLoadedCharacter)) {
    char name[32];
    std::snprintf(name, sizeof name, "face%02d.FBX", c);
    // A sheet that does not load (the loader names it) leaves no picture
    // behind: the last character's face must not stand for this one.
    if (DXGLloadSurf(sheet, name, 0, kFaceCacheHint) == 0) FreeSurfaceSlot(sheet);
    // Set after a failed load too, so the same character does not try the file again until another
    // one or FaceInit changes this word.
    w.Layout(withFace, kLayoutLoadedCharacter) = c;
  }
  const int32_t cw = w.Layout(withFace, kLayoutCellWidth);
  const int32_t ch = w.Layout(withFace, kLayoutCellHeight);
  // Cells are numbered along the rows: with 4 per row, cell 7 is column 3 of row 1, so 96 by 96
  // cells put it at 288, 96.
  const int32_t sx = (n % perRow) * cw;
  const int32_t sy = (n / perRow) * ch;
  (*face)[kSrcRectX] = sx;
  (*face)[kSrcRectY] = sy;
  (*face)[kSrcRectWidth] = cw;
  (*face)[kSrcRectHeight] = ch;
  (*face)[kOriginX] = w.Layout(withFace, kLayoutFaceOriginX);
  (*face)[kOriginY] = w.Layout(withFace, kLayoutFaceOriginY);
  (*face)[kChanged] = 1;
  w.Layout(withFace, kLayoutShownFace) = n;
  const SurfaceRecord* s = SurfaceSlot(sheet);
  if (!IsSurfaceValid(sheet)) {
    // No sheet to show: no face, the layout and the plate as with one.
    *shown = true;
    return true;
  }
  // The whole cell must lie on the sheet; one that ends exactly at the sheet's edge still counts
  // as inside.
  const bool inside = s && sx >= 0 && sy >= 0 && sx + cw <= s->width && sy + ch <= s->height;
  if (inside) {
    *shown = true;
    return true;
  }
  // Only a face with a character can be retried as character 0. For character 0 itself there is
  // nothing left to try, so the object's change mark is taken back.
  if (c != 0) return false;
  (*face)[kChanged] = 0;
  *shown = true;  // the plate still follows
  return true;
}

// With c 0 the face number n stands for the character. A plate needs bit 7 both in the layout's
// plate flags and in the character's flags.
void FacePlate(MessageWindow& w, int32_t c, int32_t n) {
  const bool withFace = c != 0;
  const int32_t character = c != 0 ? c : n;
  const CharacterRecord* record = Character(character);
  const int32_t plateFlags = w.Layout(withFace, kLayoutPlateFlags);
  if (!record || !(plateFlags & 0x80) || !(record->flags & kCharacterHasPlate)) return;
  // Puts text smoothing back to its setting before the name is drawn, unless no page is current or
  // bit 0 of its flags is set.
  if (MessagePage().currentPage != -1 && !(MessagePage().currentPageFlags & 1)) {
    SmoothTextOff() = SmoothTextOffSetting();
  }
  int32_t mode = kPlateMode + (withFace ? 1 : 0);
  if (plateFlags & 0x40) mode |= kPlateCentre;
  if (plateFlags & 0x20) mode |= kPlateFit;
  // The low four bits are the name slot: flags 0x83 draw the name of slot 2 with the reading of
  // slot 3. Slots 8 to 15 find no name and draw nothing. The zeros are not read, since plate mode
  // takes those values from the layout.
  DrawRubyText(w, {1002, record->flags & 0xF, character, mode, 0, 0, w.font, 0, 0, 0, 0, 0});
}

// Mostly changes the window's defaults, not the values in use. For text colours a layout value of
// 0 or more wins, then the character's own, and with neither the default stays.
void ApplyLayout(MessageWindow& w, int32_t c, int32_t n) {
  const bool withFace = c != 0;
  const int32_t character = c != 0 ? c : n;
  const int32_t colour0 = CharacterColour(character, 0);
  const int32_t colour1 = CharacterColour(character, 1);
  w.originX = w.Layout(withFace, kLayoutOriginX);
  w.originY = w.Layout(withFace, kLayoutOriginY);
  const int32_t text = w.Layout(withFace, kLayoutTextColour);
  if (text >= 0) {
    w.defaultColours[kTextColourWord] = text;
  } else if (colour0 >= 0) {
    w.defaultColours[kTextColourWord] = colour0;
  }
  // Unlike the text colour, the outline goes into the current colours as well, so it holds at
  // once.
  if (colour1 >= 0) w.defaultColours[kOutlineColourWord] = w.colours[kOutlineColourWord] = colour1;
  // Negative font numbers down to -99 are accepted, so a layout keeps the window's font with -100
  // or less. For sizes any negative value does that.
  if (w.Layout(withFace, kLayoutFont) >= -99) w.defaultFont = w.Layout(withFace, kLayoutFont);
  for (int i = 0; i < 4; ++i)
    if (w.Layout(withFace, kLayoutSizes + i) >= 0) w.defaultSizes[i] = w.Layout(withFace, kLayoutSizes + i);
  const int32_t ruby = w.Layout(withFace, kLayoutRubyColour);
  if (ruby >= 0) {
    w.defaultRubyColours[kTextColourWord] = ruby;
  } else if (colour0 >= 0) {
    w.defaultRubyColours[kTextColourWord] = colour0;
  }
  if (w.Layout(withFace, kLayoutRubyFont) >= -99) w.defaultRubyFont = w.Layout(withFace, kLayoutRubyFont);
  for (int i = 0; i < 4; ++i) {
    const int32_t v = w.Layout(withFace, kLayoutRubySizes + i);
    if (v >= 0) w.defaultRubySizes[i] = v;
  }
  if (colour1 >= 0) w.defaultRubyColours[kOutlineColourWord] = w.rubyColours[kOutlineColourWord] = colour1;
}

void Face(OperandCursor* cursor) {
  int32_t c = FetchIntOr(cursor, 0);
  int32_t n = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  // A replayed page redraws the plate and takes the layout; the face, and
  // the page's face selection, stay as the live page left them.
  if (MessageReplaying()) {
    FacePlate(*w, c, n);
    ApplyLayout(*w, c, n);
    return;
  }
  bool plate = false;
  // A cell outside the sheet turns the character into the face number: 5, 40 is tried again as 0,
  // 5 with the other layout. The plate, layout and selection below then use the changed pair,
  // which still names character 5.
  if (!ShowFace(*w, c, n, &plate)) {
    n = c;
    c = 0;
    ShowFace(*w, c, n, &plate);
  }
  if (plate) FacePlate(*w, c, n);
  ApplyLayout(*w, c, n);
  // The selection is stored for the page plate, which DrawPagePlate draws later. With the start
  // flags at 0 the face changes but no page plate becomes pending.
  if (MessagePage().pageStartFlags != 0) {
    FaceSelection() = {c, n};
    MessagePage().pageStartFlags |= kPagePlatePending | kPageFaceAtStart;
  }
}

// Operands after the first go to these layout words, in order.
constexpr int kFaceInitOrder[] = {31, 32, 2,  3,  4,  5,  6,  0,  1,  7,  8,  9,  10, 11, 12, 13, 14,
                                  15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};

// The first operand picks the layout, 0 for the one without a character. All operands are fetched
// before BeginSequence, so they are consumed even when there is no window.
void FaceInit(OperandCursor* cursor) {
  const int32_t which = FetchIntOr(cursor, 0);
  int32_t values[std::size(kFaceInitOrder)];
  for (int32_t& v : values) v = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  // The first value goes to word 31, the second to 32 and the third to 2.
  for (size_t i = 0; i < std::size(kFaceInitOrder); ++i) w->Layout(which != 0, kFaceInitOrder[i]) = values[i];
  w->Layout(which != 0, kLayoutLoadedCharacter) = -1;
  w->Layout(which != 0, kLayoutShownFace) = -1;
}

// Record 0 serves replay and 1 the live page; other numbers change nothing. The records belong to
// no window, so the result of BeginSequence is not needed.
void FaceConv(OperandCursor* cursor) {
  const int32_t record = FetchIntOr(cursor, -1);
  std::array<int32_t, kPlateRecordWords> values{};
  for (int32_t& v : values) v = FetchIntOr(cursor, 0);
  BeginSequence();
  if (record == 0 || record == 1) g_plates[record] = values;
}

void Name(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t character = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const std::string_view name = CharacterName(character, slot);
  int32_t units = 0, last = 0;
  const int32_t width = MeasureText(name, w->sizes[kPitch], WindowScale(*w), &units, &last);
  const int32_t penX = w->penX;
  DrawWindowText(*w, EscapeMessageText(name));
  // The pen's x advances by the measured width, whatever x the drawing left it at.
  w->penX = penX + width;
  MarkTextObjectChanged(*w);
}

// Takes the given slot and the next one without rounding to a pair, unlike DrawRubyText. Slot 7
// gets an empty reading because slot 8 is outside the table.
void NameRuby(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t character = FetchIntOr(cursor, 0);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  DrawRuby(*w, EscapeMessageText(CharacterName(character, slot)),
           EscapeMessageText(CharacterName(character, slot + 1)));
}

// Needs no window, so the name is stored even when BeginSequence gives none. A slot or character
// outside the table stores an empty text.
void NameGet(OperandCursor* cursor) {
  const int32_t slot = FetchIntOr(cursor, 0);
  const int32_t character = FetchIntOr(cursor, 0);
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t count = FetchIntOr(cursor, 0);
  BeginSequence();
  StoreRegisterText(reg, count, CharacterName(character, slot));
}

// Holds a single voice, so each call replaces the one before.
void RecordVoice(int32_t v, int32_t c, int32_t number, int32_t volume) {
  LastVoice().words = {v, c, number, volume};
  LastVoice().recorded = 1;
}

// Auto mode plays no voice when the read state waits for nothing.
bool AutoWithoutWaits() {
  const MessagePageWords& page = MessagePage();
  // Read state 1 selects the second wait setting and bit 1 of the voice waits; other states select
  // the first and bit 0.
  const int state = page.pageReadState == 1 ? 1 : 0;
  return (ScriptRun().runModeFlags & kRunAutoRunning) && page.charWaitSettings[state] == 0 &&
         page.autoWaitSettings[state] == 0 && !(page.voiceWaitBits & (1 << state));
}

// The channel number must already be checked by the caller, as it indexes the channel table
// directly.
void StopVoice(int32_t v) {
  if (MessageHooksTable().stopPcm) MessageHooksTable().stopPcm(MessagePage().voiceChannels[v]);
}

void Voice(OperandCursor* cursor) {
  const int32_t v = FetchIntOr(cursor, 0);
  const int32_t c = FetchIntOr(cursor, 0);
  const int32_t number = FetchIntOr(cursor, 0);
  const int32_t volume = FetchIntOr(cursor, 100);
  BeginSequence();
  if (MessageReplaying()) {
    // Replay plays nothing; it notes a voice only while none is recorded, so the first one met is
    // kept.
    if (!LastVoice().recorded) RecordVoice(v, c, number, volume);
    return;
  }
  const CharacterRecord* character = Character(c);
  if (v < 0 || v >= kVoiceChannelCount || !character) return;
  const int32_t linked = VoiceLinkedObjects().objects[v];
  // Comes before the skip test, so an object thread linked to this channel is released and its
  // sound stopped even when the new voice will not play.
  if (linked != 0 && ThreadPosition(linked) >= 0) {
    DetachObjectThread(linked);
    StopVoice(v);
  }
  if ((ScriptRun().runModeFlags & kRunSkipping) || AutoWithoutWaits()) return;
  const MessageHooks& h = MessageHooksTable();
  // A missing hook counts as the voice being switched off. This stops the channel, whereas
  // skipping above leaves it alone, and neither records the voice.
  if (!h.testGlobalFlag || h.testGlobalFlag(character->voiceFlag) == 0) {
    StopVoice(v);
    return;
  }
  char name[32];
  // Character 3 with number 42 gives 03_00042.
  std::snprintf(name, sizeof name, "%02d_%05d", c, number);
  if (h.playPcm) h.playPcm(name, MessagePage().voiceChannels[v], -1, -1, volume, volume);
  RecordVoice(v, c, number, volume);
}

}  // namespace

void NamePlateAtNewLine(MessageWindow& w) {
  if (!PlateAllowed(true)) return;
  const int32_t scale = WindowScale(w);
  // Kept for a page without a name: DrawPagePlate then leaves the pen alone and the indent counts
  // from here. With a plate it counts from the line start set there, so a start of 10 at scale 2
  // and indent 28 gives 66.
  const int32_t lineX = w.penX;
  const bool drawn = DrawPagePlate(w, true);
  const auto& record = g_plates[MessageReplaying() ? 0 : 1];
  MessagePage().messageOffsets[2] = record[4];
  w.penX = (drawn ? w.penX : lineX) + scale * record[4];
  // Set even when no name was drawn, so the page does not try again at its next line.
  MessagePage().pageStartFlags |= kPagePlateDrawn;
}

void NamePlateAtErase(MessageWindow& w) {
  if (!PlateAllowed(false)) return;
  const int32_t scale = WindowScale(w);
  DrawPagePlate(w, false);
  const auto& record = g_plates[MessageReplaying() ? 0 : 1];
  MessagePage().messageOffsets[2] = record[4];
  // The line start itself moves here, not just the pen as at a new line. It is rebuilt from the
  // origin and offsets, so where the plate was drawn does not matter.
  w.lineStartX = scale * (record[4] + w.originX + MessagePage().messageOffsets[0]);
  w.penX = w.lineStartX;
  MessagePage().pageStartFlags |= kPagePlateDrawn;
}

// Gives the live records for reading or changing, with replay at index 0.
std::array<std::array<int32_t, kPlateRecordWords>, 2>& NamePlateRecords() { return g_plates; }

// Clears the character table too, so names, colours and voice links must be set again by the
// script afterwards.
void ResetFaceState() {
  g_plates = {kPlateStart, kPlateStart};
  ResetCharacterTable();
}

// Also binds the character commands, so one call covers both groups.
void BindFaceHandlers() {
  BindRunHandler("\\FaceInit(", FaceInit);
  BindRunHandler("\\FaceConv(", FaceConv);
  BindRunHandler("\\Face(", Face);
  BindRunHandler("\\Name(", Name);
  BindRunHandler("\\NameR(", NameRuby);
  BindRunHandler("\\NameGet(", NameGet);
  BindRunHandler("\\Voice(", Voice);
  BindCharacterHandlers();
}

}  // namespace emaki
