// Ruby: a reading set above its base text, the narrower of the two spread
// to the other's width; and the mark drawn above every character.
#include <algorithm>

#include "platform/log.h"
#include "platform/text_encoding.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "text/font_tables.h"
#include "text/message_text.h"

namespace emaki {
namespace {

// One text over the other's width: a single character is centred, longer
// texts get the pitch that makes their last character end with the other.
// A single character is one character (one byte or one double-byte pair):
// "10" is two, each at a place of its own.
void Spread(int32_t scale, int32_t wider, int32_t units, int32_t lastUnits, int32_t pitch, int32_t* offset,
            int32_t* spreadPitch) {
  if (units == lastUnits) {
    *offset = (wider - scale * pitch) / 2;
    *spreadPitch = 0;
  } else if (units < 3) {
    // Two half-width characters: the first advances so that the second
    // ends where the other text does.
    *offset = 0;
    *spreadPitch = 2 * (wider / scale - (pitch + 1) / 2);
  } else {
    *offset = 0;
    *spreadPitch = ((wider / scale - pitch) * 2) / (units - 2);
  }
}

void Ruby(OperandCursor* cursor) {
  const std::string base = FetchText(cursor, kTextBufferSize);
  const std::string ruby = FetchText(cursor, kTextBufferSize);
  if (MessageWindow* w = BeginSequence()) DrawRuby(*w, base, ruby);
}

void RubyMark(OperandCursor* cursor) {
  const std::string text = FetchText(cursor, kTextBufferSize);
  MessageWindow* w = BeginSequence();
  if (!w) return;
  std::fill(std::begin(w->rubyMark), std::end(w->rubyMark), '\0');
  if (text.empty()) return;
  const bool wide = platform::IsCp932LeadByte(static_cast<uint8_t>(text[0])) && text.size() > 1;
  w->rubyMark[0] = text[0];
  if (wide) w->rubyMark[1] = text[1];
}

}  // namespace

int32_t MeasureText(std::string_view text, int32_t pitch, int32_t scale, int32_t* units, int32_t* lastUnits) {
  int32_t width = 0;
  *units = 0;
  *lastUnits = 0;
  for (size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<uint8_t>(text[pos]);
    // Every byte that is not a lead byte is a half-width unit, '#' and '\\'
    // included: names are measured before they are escaped.
    const bool wide = platform::IsCp932LeadByte(b) && pos + 1 < text.size();
    pos += wide ? 2 : 1;
    *lastUnits = wide ? 2 : 1;
    *units += *lastUnits;
    width += wide ? scale * pitch : scale * ((pitch + 1) / 2);
  }
  return width;
}

RubyPlacement LayOutRuby(int32_t scale, int32_t baseWidth, int32_t baseUnits, int32_t pitch, int32_t rubyWidth,
                         int32_t rubyUnits, int32_t rubyPitch, int32_t baseLastUnits, int32_t rubyLastUnits) {
  RubyPlacement p{0, pitch, 0, rubyPitch};
  if (baseWidth < rubyWidth) {
    Spread(scale, rubyWidth, baseUnits, baseLastUnits, pitch, &p.baseOffset, &p.basePitch);
  } else {
    Spread(scale, baseWidth, rubyUnits, rubyLastUnits, rubyPitch, &p.rubyOffset, &p.rubyPitch);
  }
  return p;
}

void DrawReading(MessageWindow& reading, const MessageWindow& base, std::string_view text) {
  // On the base text's background: the reading's own word is never set by
  // TSet, and its 0 would be an opaque box of colour 0 around every reading.
  reading.colours[kBackgroundColourWord] = base.colours[kBackgroundColourWord];
  const int32_t scale = WindowScale(reading);
  const FontPair* pair = FontPairOf(reading.font);
  const bool hasFont = pair && (scale == 2 ? pair->doubled : pair->normal);
  if (!hasFont && !text.empty() && !MessageNotes().noRubyFont) {
    MessageNotes().noRubyFont = true;
    platform::LogError(
        "%s: the reading \"%s\" is not drawn: the window has no ruby font (font index %d names none); set one in "
        "the window's defaults with \\mdr, e.g. \\mdr 1 9 12 12 12 12;",
        PlaceOrScript().c_str(), platform::Cp932ToUtf8(text).c_str(), reading.font);
  }
  TextArea area;
  if (hasFont && !MessageReplaying() && !MessageNotes().readingOutside && WindowTextArea(reading, &area)) {
    const int32_t top = reading.penY;
    const int32_t bottom = reading.penY + scale * reading.sizes[kLineHeight];
    if (top < area.top || bottom > area.bottom) {
      MessageNotes().readingOutside = true;
      const bool above = top < area.top;
      const char* where = above ? "above" : "below";
      const int32_t by = above ? area.top - top : bottom - area.bottom;
      platform::LogError(
          "%s: the reading \"%s\" lies %d pixels %s its window's text area and is cut off there; leave it room "
          "(for a reading on the first line, a text origin that far down: \\xp, or the face layout's origin)",
          PlaceOrScript().c_str(), platform::Cp932ToUtf8(text).c_str(), by / scale, where);
    }
  }
  DrawWindowText(reading, text, false);
}

void DrawRuby(MessageWindow& w, std::string_view base, std::string_view ruby) {
  const int32_t scale = WindowScale(w);
  int32_t n = 0, m = 0, baseLast = 0, rubyLast = 0;
  const int32_t baseWidth = MeasureText(base, w.sizes[kPitch], scale, &n, &baseLast);
  const int32_t rubyWidth = MeasureText(ruby, w.rubySizes[kPitch], scale, &m, &rubyLast);
  const RubyPlacement p =
      LayOutRuby(scale, baseWidth, n, w.sizes[kPitch], rubyWidth, m, w.rubySizes[kPitch], baseLast, rubyLast);
  const MessageWindow kept = w;
  int32_t rubyRaise = 0;
  int32_t pitch = 0;
  MetricsOf(w.rubyFont, &pitch, &rubyRaise);
  w.penX = kept.penX + p.rubyOffset;
  w.penY = kept.penY - scale * rubyRaise;
  w.font = w.rubyFont;
  w.sizes = {w.rubySizes[kSecondPitch], w.rubySizes[kSecondLineHeight], p.rubyPitch, w.rubySizes[kLineHeight]};
  w.colours = w.rubyColours;
  DrawReading(w, kept, ruby);
  w.penX = kept.penX + p.baseOffset;
  w.penY = kept.penY;
  w.font = kept.font;
  w.sizes = kept.sizes;
  w.sizes[kPitch] = p.basePitch;
  w.colours = kept.colours;
  DrawWindowText(w, base, false);
  w.penX = kept.penX + std::max(baseWidth, rubyWidth);
  w.sizes[kPitch] = kept.sizes[kPitch];
  NoteLinePastEdge(w);
  MarkTextObjectChanged(w);
}

std::string EscapeMessageText(std::string_view text) {
  std::string out;
  for (size_t pos = 0; pos < text.size();) {
    const auto b = static_cast<uint8_t>(text[pos]);
    const size_t length = platform::IsCp932LeadByte(b) && pos + 1 < text.size() ? 2 : 1;
    const bool escape = b == '#' || b == '\\';
    if (out.size() + length + (escape ? 1 : 0) > 1023) break;
    if (escape) out.push_back('\\');
    out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

void BindRubyHandlers() {
  BindRunHandler("\\R(", Ruby);
  BindRunHandler("\\RA(", RubyMark);
}

}  // namespace emaki
