// What the message-text modules share among themselves: the prologue, the
// modes that make text come at once, font sizes, measuring, the name plates
// and the binding of each file's rows.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "text/message_window.h"

namespace emaki {

struct OperandCursor;

// What has been said on stderr about the game's text, so each is said once.
struct MessageTextNotes {
  bool noRubyFont = false;
  bool readingOutside = false;
  std::set<std::string> pastEdge;  // statements' places
};
MessageTextNotes& MessageNotes();

// Where the running statement stands, for a line on stderr.
std::string PlaceOrScript();

// The part of a window's text object that reaches the screen, in pen
// pixels (a half-size object shows the top-left quarter of its source at
// scale 1 and all of it at scale 2). False without a text object.
struct TextArea {
  int32_t left, top, right, bottom;
};
bool WindowTextArea(const MessageWindow& window, TextArea* area);

// Replaying: the replay bit with the running object the replayed one.
bool MessageReplaying();
// The prologue every message command runs first (skipped while replaying):
// pending swallow requests end auto and skip mode and clear their keys;
// MessageOffsets go to 0.
void MessagePrologue();
// Prologue, then the running object's window as CurrentWindow.
MessageWindow* BeginSequence();

void SetRunMode(uint32_t bits, int operation);
inline constexpr int kRunModeOr = 1;
inline constexpr int kRunModeClear = 2;

// Sums of the x and y words of both MessageOffsets pairs.
int32_t MessageOffsetX();
int32_t MessageOffsetY();

// A key of mask 1 hurries text (with MessageKeyState bit 0).
bool HurryKeyDown();
// Text comes at once: no wait, a hurry key, \w, fast, skip or replay.
bool TextComesAtOnce(const MessageWindow& window);

// Each size wanted above 0 (or, with `zeroCounts`, 0 or more) is kept;
// the others come from the font's DefaultFontMetrics.
void SizesFromMetrics(int32_t font, const TextSizes& wanted, TextSizes& out);
// Pitch and line height of a font index from DefaultFontMetrics; false
// past the rows (the sizes stay).
bool MetricsOf(int32_t font, int32_t* pitch, int32_t* lineHeight);

// Width (scaled) and half-width units of a text at a pitch; `lastUnits`
// takes the units of the last character.
int32_t MeasureText(std::string_view text, int32_t pitch, int32_t scale, int32_t* units, int32_t* lastUnits);

// Ruby layout of a base under a ruby text.
struct RubyPlacement {
  int32_t baseOffset;
  int32_t basePitch;
  int32_t rubyOffset;
  int32_t rubyPitch;
};
// The last units tell one character (units equal to them) from several.
RubyPlacement LayOutRuby(int32_t scale, int32_t baseWidth, int32_t baseUnits, int32_t pitch, int32_t rubyWidth,
                         int32_t rubyUnits, int32_t rubyPitch, int32_t baseLastUnits = 2, int32_t rubyLastUnits = 2);
// A reading drawn with `reading`'s fonts and colours on the background of
// `base`; says once when there is no ruby font to draw it with, and once
// when it falls outside its window's text object.
void DrawReading(MessageWindow& reading, const MessageWindow& base, std::string_view text);
// \R( at the window's pen.
void DrawRuby(MessageWindow& window, std::string_view base, std::string_view ruby);

// A `\` before every `#` and `\`; at most 1023 bytes, whole characters.
std::string EscapeMessageText(std::string_view text);

// FaceModeTable word of a page kind (0 outside the table).
int32_t& FaceModeWord(int32_t pageKind);

// The name plates of a page, at a new line and at an erase.
void NamePlateAtNewLine(MessageWindow& window);
// The two plate records (replaying, otherwise) of six words each: the
// twelve name-plate layout words a page snapshot keeps.
std::array<std::array<int32_t, 6>, 2>& NamePlateRecords();
void NamePlateAtErase(MessageWindow& window);

// The stand-picture program of \StandS( from the character's parts.
using MotionProgram = std::array<int32_t, 8>;
MotionProgram StandShowProgram(int32_t slot, int32_t duration, bool typed, MotionProgram* durations);

// Each file binds its own rows.
void BindMessageOutputHandlers();
void BindTextStyleHandlers();
void BindRubyHandlers();
void BindFaceHandlers();
void BindLayoutHandlers();
void BindStandHandlers();

// The tables of the face, name and voice file and of the styles (tests).
void ResetFaceState();
void ResetTextStyleState();

}  // namespace emaki
