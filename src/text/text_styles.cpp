// Sequences that change how the following text looks: fonts and sizes,
// colour words, outlines, the colour tables and the face modes.
#include "script/command_table.h"
#include "script/handler_support.h"
#include "text/font_tables.h"
#include "text/message_hooks.h"
#include "text/message_text.h"
#include "text/text_colours.h"

namespace emaki {
namespace {

// One mode word for each page kind. FaceMode writes it from the script, and FaceModeWord hands out
// references into it, so a caller there can change it too.
std::array<int32_t, kPageKindCount> g_faceModes{};

// The main or the ruby fields of a window, one shape for both.
struct StyleFields {
  // The members are references into a MessageWindow, so assigning through a StyleFields changes
  // the window itself even when the struct is passed by value. It must not outlive that window.
  int32_t& font;
  TextSizes& sizes;
  TextColours& colours;
  int32_t& defaultFont;
  TextSizes& defaultSizes;
  TextColours& defaultColours;
};
StyleFields Main(MessageWindow& w) {
  return {w.font, w.sizes, w.colours, w.defaultFont, w.defaultSizes, w.defaultColours};
}
StyleFields Ruby(MessageWindow& w) {
  return {w.rubyFont, w.rubySizes, w.rubyColours, w.defaultRubyFont, w.defaultRubySizes, w.defaultRubyColours};
}

// Font and colour, and for \ms, \md forms the four sizes, preset to the
// current values.
struct StyleOperands {
  int32_t colour;
  int32_t font;
  TextSizes sizes;
};
// Operands are read in the order colour, font, sizes. With a null w they are still read, starting
// from zeros instead of the window's current words.
StyleOperands FetchStyle(OperandCursor* cursor, MessageWindow* w, bool ruby, bool withSizes) {
  StyleOperands op{0, 0, {}};
  if (w) {
    StyleFields f = ruby ? Ruby(*w) : Main(*w);
    op = {f.colours[kTextColourWord], f.font, f.sizes};
  }
  FetchInt(cursor, &op.colour);
  FetchInt(cursor, &op.font);
  if (withSizes)
    for (int32_t& s : op.sizes) FetchInt(cursor, &s);
  return op;
}

// The current pitch and line height go into MetricsOf as starting values, and whatever it leaves
// in them is written back. The other sizes stay as they were.
void FontAndMetrics(StyleFields f, int32_t font) {
  f.font = ResolveFontIndex(font);
  int32_t pitch = f.sizes[kPitch];
  int32_t lineHeight = f.sizes[kLineHeight];
  MetricsOf(f.font, &pitch, &lineHeight);
  f.sizes[kPitch] = pitch;
  f.sizes[kLineHeight] = lineHeight;
}

// The operands are read before BeginSequence, so the cursor moves past them even when it returns
// null and nothing is applied. Presets come from the running object's window, while the changes go
// to the window BeginSequence returns.
void Style(OperandCursor* cursor, bool ruby, bool withSizes) {
  MessageWindow* running = RunningObjectWindow();
  const StyleOperands op = FetchStyle(cursor, running, ruby, withSizes);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  StyleFields f = ruby ? Ruby(*w) : Main(*w);
  // A negative colour keeps the current one; it does not fall back to the default as in Col.
  if (op.colour >= 0) f.colours[kTextColourWord] = op.colour;
  FontAndMetrics(f, op.font);
  // Comes after FontAndMetrics because it needs the resolved font index. The size operands were
  // preset before that call, so they don't carry the pitch and line height it has just written.
  if (withSizes) SizesFromMetrics(f.font, op.sizes, f.sizes);
}

// Changes the defaults first and then makes them current. The presets are the current words, not
// the old defaults, so an operand left out turns the current value into the default.
void DefaultStyle(OperandCursor* cursor, bool ruby) {
  MessageWindow* running = RunningObjectWindow();
  const StyleOperands op = FetchStyle(cursor, running, ruby, true);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  StyleFields f = ruby ? Ruby(*w) : Main(*w);
  if (op.colour >= 0) f.defaultColours[kTextColourWord] = op.colour;
  // The default keeps the font number as given; only the current font is passed through
  // ResolveFontIndex.
  f.defaultFont = op.font;
  f.defaultSizes = op.sizes;
  // Copied even when the colour operand was negative, so in that case the text returns to the
  // existing default colour.
  f.colours[kTextColourWord] = f.defaultColours[kTextColourWord];
  f.font = ResolveFontIndex(f.defaultFont);
  SizesFromMetrics(f.font, f.defaultSizes, f.sizes);
}

void StyleM(OperandCursor* c) { Style(c, false, false); }
void StyleMr(OperandCursor* c) { Style(c, true, false); }
void StyleMs(OperandCursor* c) { Style(c, false, true); }
void StyleMsr(OperandCursor* c) { Style(c, true, true); }
void StyleMd(OperandCursor* c) { DefaultStyle(c, false); }
void StyleMdr(OperandCursor* c) { DefaultStyle(c, true); }

void Col(OperandCursor* cursor) {
  MessageWindow* running = RunningObjectWindow();
  int32_t colour = running ? running->colours[kTextColourWord] : 0;
  int32_t rubyColour = running ? running->rubyColours[kTextColourWord] : 0;
  FetchInt(cursor, &colour);
  FetchInt(cursor, &rubyColour);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  // Any negative operand selects the default, and the main and ruby colours each fall back to
  // their own.
  w->colours[kTextColourWord] = colour >= 0 ? colour : w->defaultColours[kTextColourWord];
  w->rubyColours[kTextColourWord] = rubyColour >= 0 ? rubyColour : w->defaultRubyColours[kTextColourWord];
}

void ColS(OperandCursor* cursor) {
  MessageWindow* running = RunningObjectWindow();
  int32_t colour = running ? running->colours[kTextColourWord] : 0;
  int32_t outline = running ? running->colours[kOutlineColourWord] : 0;
  FetchInt(cursor, &colour);
  FetchInt(cursor, &outline);
  // The ruby operands are preset to the main values just read, so two operands 5, 2 give both main
  // and ruby text colour 5 and outline 2. A main value of -1 carried over this way still picks the
  // ruby default, not the main one.
  int32_t rubyColour = colour;
  int32_t rubyOutline = outline;
  FetchInt(cursor, &rubyColour);
  FetchInt(cursor, &rubyOutline);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  const auto pick = [](int32_t v, int32_t fallback) { return v >= 0 ? v : fallback; };
  w->colours[kTextColourWord] = pick(colour, w->defaultColours[kTextColourWord]);
  w->colours[kOutlineColourWord] = pick(outline, w->defaultColours[kOutlineColourWord]);
  w->rubyColours[kTextColourWord] = pick(rubyColour, w->defaultRubyColours[kTextColourWord]);
  w->rubyColours[kOutlineColourWord] = pick(rubyOutline, w->defaultRubyColours[kOutlineColourWord]);
}

// Masked colour words: bit i main word i, bit 8 + i ruby word i; bits 7 / 15
// keep the defaults and 6 / 14 the current words untouched.
void ColF(OperandCursor* cursor) {
  const int32_t mask = FetchIntOr(cursor, 0);
  int32_t previous = 0;
  // The last value read is the preset for the next, so an operand left out repeats the one before
  // it, or is 0 when it is the first.
  const auto next = [&] {
    FetchInt(cursor, &previous);
    return previous;
  };
  struct Store {
    bool ruby;
    int word;
    int32_t value;
  };
  // Room for five main and five ruby words. The values are collected first and stored later, so
  // the operands are consumed even when there is no window.
  Store stores[10];
  int count = 0;
  for (int i = 0; i < 5; ++i) {
    // Main and ruby operands alternate by word. Mask 0x103 reads main word 0, ruby word 0, then
    // main word 1.
    if (mask & (1 << i)) stores[count++] = {false, i, next()};
    if (mask & (1 << (8 + i))) stores[count++] = {true, i, next()};
  }
  MessageWindow* w = BeginSequence();
  if (!w) return;
  for (int k = 0; k < count; ++k) {
    const Store& s = stores[k];
    StyleFields f = s.ruby ? Ruby(*w) : Main(*w);
    const int shift = s.ruby ? 8 : 0;
    // Here -1 is a real value, such as a transparent background, so only values below it, from -2
    // down, take the default.
    const int32_t value = s.value >= -1 ? s.value : f.defaultColours[s.word];
    // The shift turns the main bits 0x80 and 0x40 into 0x8000 and 0x4000 for ruby. Mask 0x81 with
    // operand 5 sets the current main text colour to 5 and leaves its default alone.
    if (!(mask & (0x80 << shift))) f.defaultColours[s.word] = value;
    if (!(mask & (0x40 << shift))) f.colours[s.word] = value;
  }
}

// Sets the outline colour and the first and last outline words. Negative values are stored as they
// are, with no fallback to the defaults.
void Outline(OperandCursor* cursor, bool ruby) {
  MessageWindow* running = RunningObjectWindow();
  int32_t values[3] = {0, 0, 0};
  if (running) {
    const TextColours& c = ruby ? running->rubyColours : running->colours;
    values[0] = c[kOutlineColourWord];
    values[1] = c[kOutlineFirstWord];
    values[2] = c[kOutlineLastWord];
  }
  for (int32_t& v : values) FetchInt(cursor, &v);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  // Defaults and current words get the same values, so a later return to the defaults keeps this
  // outline.
  for (TextColours* c : {ruby ? &w->defaultRubyColours : &w->defaultColours, ruby ? &w->rubyColours : &w->colours}) {
    (*c)[kOutlineColourWord] = values[0];
    (*c)[kOutlineFirstWord] = values[1];
    (*c)[kOutlineLastWord] = values[2];
  }
}

void Shadow(OperandCursor* c) { Outline(c, false); }
void ShadowR(OperandCursor* c) { Outline(c, true); }

void FontCol(OperandCursor* cursor) {
  const int32_t index = FetchIntOr(cursor, -1);
  std::array<int32_t, kTextColourTableCount> colours{};
  // One colour is read for each table before the index is checked, so a bad index still consumes
  // its operands. Colours left out become 0.
  for (int32_t& c : colours) c = FetchIntOr(cursor, 0);
  // The returned window is not needed, since the colours go to the shared tables and not to a
  // window.
  BeginSequence();
  if (index < 0 || index >= kTextColourCount) return;
  for (int t = 0; t < kTextColourTableCount; ++t) TextColourTables()[t][index] = static_cast<uint32_t>(colours[t]);
}

// \Efc(, \EfcR(, \DifTbl(, \DifCur(: the prologue only.
void PrologueOnly(OperandCursor*) { BeginSequence(); }

// Unlike the other handlers here it calls SelectCurrentWindow and not BeginSequence. A kind
// outside the page kinds changes nothing.
void FaceMode(OperandCursor* cursor) {
  const int32_t kind = FetchIntOr(cursor, -1);
  const int32_t mode = FetchIntOr(cursor, 0);
  SelectCurrentWindow();
  if (kind >= 0 && kind < kPageKindCount) g_faceModes[kind] = mode;
}

}  // namespace

int32_t& FaceModeWord(int32_t pageKind) {
  // Stands in for page kinds out of range. It is set back to 0 on each such call, so a value
  // written through the reference does not reach the next one.
  static int32_t outside = 0;
  if (pageKind < 0 || pageKind >= kPageKindCount) return outside = 0;
  return g_faceModes[pageKind];
}

void ResetTextStyleState() { g_faceModes.fill(0); }

void BindTextStyleHandlers() {
  BindRunHandler("\\m", StyleM);
  BindRunHandler("\\mr", StyleMr);
  BindRunHandler("\\ms", StyleMs);
  BindRunHandler("\\msr", StyleMsr);
  BindRunHandler("\\md", StyleMd);
  BindRunHandler("\\mdr", StyleMdr);
  BindRunHandler("\\Col(", Col);
  BindRunHandler("\\ColS(", ColS);
  BindRunHandler("\\ColF(", ColF);
  BindRunHandler("\\Shadow(", Shadow);
  BindRunHandler("\\ShadowR(", ShadowR);
  BindRunHandler("\\FontCol(", FontCol);
  BindRunHandler("\\Efc(", PrologueOnly);
  BindRunHandler("\\EfcR(", PrologueOnly);
  BindRunHandler("\\DifTbl(", PrologueOnly);
  BindRunHandler("\\DifCur(", PrologueOnly);
  BindRunHandler("\\FaceMode(", FaceMode);
}

}  // namespace emaki
