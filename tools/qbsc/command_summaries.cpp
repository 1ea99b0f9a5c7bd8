// One line per command-table row: what it does, for the command reference
// (qbsc --reference writes docs/commands.md from these and the table).
#include "command_summaries.h"

namespace qbsc {

// Holds constant texts found by position alone: the index is the command's number, so a command
// added or moved in the table needs its text added or moved at the same place here. The trailing
// numbers are only comments to count by. Long texts are split into adjacent literals, which the
// compiler joins, so the comma alone ends an entry. Without the comma after entry 0, entries 0 and
// 1 would merge, "Ends the message block." would land at 1 instead of 2, and the last pointer
// would be null, all without a compile error. Only too many entries fail to compile.
const char* const kCommandSummaries[emaki::kCommandCount] = {
    "Types its text into the current message window (the text between `{n` and `}`).",                  // 0
    "Opens a message block for the text object n: the following text and sequences go to its window.",  // 1
    "Ends the message block.",                                                                          // 2
    "Ends a statement.",                                                                                // 3
    "Groups an expression; as a function call, opens its operand list.",                                // 4
    "Indexes: a[b] is the value a + b (a register number plus an offset).",                             // 5
    "Closes a group or an operand list.",                                                               // 6
    "Closes an index.",                                                                                 // 7
    "Separates the operands inside a control sequence's list.",                                         // 8
    "Separates operands.",                                                                              // 9
    "Unary plus: the operand as an integer.",                                                           // 10
    "Bitwise complement.",                                                                              // 11
    "Logical not: 1 when the operand is 0, else 0.",                                                    // 12
    "Negation.",                                                                                        // 13
    "The local variable n of the running object (0 to 63).",                                            // 14
    "The register n (0 to 4999); `@n = value` stores into it.",                                         // 15
    "Multiplication.",                                                                                  // 16
    "Integer division (by 0: no change).",                                                              // 17
    "Remainder.",                                                                                       // 18
    "Addition.",                                                                                        // 19
    "Subtraction.",                                                                                     // 20
    "Shift left.",                                                                                      // 21
    "Shift right (arithmetic).",                                                                        // 22
    "1 when the left is at most the right.",                                                            // 23
    "1 when the left is below the right.",                                                              // 24
    "1 when the left is at least the right.",                                                           // 25
    "1 when the left is above the right.",                                                              // 26
    "1 when both are equal.",                                                                           // 27
    "1 when they differ.",                                                                              // 28
    "Bitwise and.",                                                                                     // 29
    "Bitwise exclusive or.",                                                                            // 30
    "Bitwise or.",                                                                                      // 31
    "1 when both are nonzero.",                                                                         // 32
    "1 when either is nonzero.",                                                                        // 33
    "Assignment into a register or a local variable.",                                                  // 34
    "The cursor's x in the 800 x 600 screen.",                                                          // 35
    "The cursor's y.",                                                                                  // 36
    "1 while the left mouse button is held.",                                                           // 37
    "1 while the right mouse button is held.",                                                          // 38
    "A random number from 0 to n - 1 (the game's stream, saved with the game).",                        // 39
    "A random number from 0 to n - 1 from a second, independent stream.",                               // 40
    "1 when the cursor is inside the rectangle x, y, width, height.",                                   // 41
    "The file flag word (always 0 in this system).",                                                    // 42
    "The mask of the buttons and keys held now.",                                                       // 43
    "a and not b.",                                                                                     // 44
    "r x sin(angle), truncated (angles: 65536 to a full turn).",                                        // 45
    "r x cos(angle), truncated.",                                                                       // 46
    "The angle of the vector (x, y): -32767 to 32767 for minus to plus a half turn.",                   // 47
    "The length of the vector (x, y), truncated.",                                                      // 48
    "The square root, truncated.",                                                                      // 49
    "a shifted left by b (0 to 31).",                                                                   // 50
    "a shifted right by b, zeros entering.",                                                            // 51
    "Sets the shadow: colour index, x and y offsets.",                                                  // 52
    "The same for the ruby text.",                                                                      // 53
    "Sets one of the seven text colour tables: index, then seven colours.",                             // 54
    "Ruby: draws the base text with its reading above it.",                                             // 55
    "Ruby mark: its first character is drawn over every following character (an empty text ends it).",  // 56
    "Defines a face layout: sheet, cells, positions and offsets of the face and the text.",             // 57
    "Sets a name-plate record.",                                                                        // 58
    "Shows the face picture: character, face number.",                                                  // 59
    "Draws a character's name from its name slot.",                                                     // 60
    "Draws a name with its reading as ruby.",                                                           // 61
    "Copies a character's name into registers.",                                                        // 62
    "Plays a character's voice line, the sound Sound/CC_NNNNN (character and number in 2 and 5 digits, as "
    "01_00001.wav), on a voice channel (0 to 3) at a volume, only while the character's voice flag (a global flag, "
    "VoiceChrSet) is on.",                                                                           // 63
    "No effect beyond the message prologue (kept for older games).",                                 // 64
    "No effect beyond the message prologue.",                                                        // 65
    "Sets the current text and ruby colour indices (below 0: the window's defaults).",               // 66
    "Sets the colours of the ruby and of the current text at once.",                                 // 67
    "Sets the default and current colours by a mask.",                                               // 68
    "No effect beyond the message prologue.",                                                        // 69
    "No effect beyond the message prologue.",                                                        // 70
    "Sets the face mode word of a page kind (faces off, name plates at erase or new line).",         // 71
    "Sets the current page kind.",                                                                   // 72
    "Sets where the page-wait mark goes: flags, x, y.",                                              // 73
    "Changes the standing character's parts (pose) and shows them.",                                 // 74
    "Starts a motion of a standing character.",                                                      // 75
    "Waits until the standing characters' motions end.",                                             // 76
    "Ends a standing character's motion at once.",                                                   // 77
    "Sets the typing speed in milliseconds per character (0: all at once).",                         // 78
    "Sets the ruby colour, font and the four ruby sizes.",                                           // 79
    "Sets colour, font and the four sizes of the text, also for the following lines.",               // 80
    "Sets the window's default ruby colour, font and sizes.",                                        // 81
    "Sets the window's default text colour, font and sizes.",                                        // 82
    "Sets the ruby colour and font.",                                                                // 83
    "Sets the text colour and font.",                                                                // 84
    "Draws the text of a string expression (a register's text).",                                    // 85
    "Moves the text origin to x, y.",                                                                // 86
    "Indents the following lines: characters and x offset.",                                         // 87
    "A half-width space; the following lines start here.",                                           // 88
    "New line.",                                                                                     // 89
    "Page wait inside a message: shows the page-wait mark and waits for a click or key.",            // 90
    "Erases the window's text (same handler as `\\e`).",                                             // 91
    "Erases the window's text and starts again at the top.",                                         // 92
    "Erases the whole picture of the text object.",                                                  // 93
    "The rest of the message appears at once.",                                                      // 94
    "Typing waits again after `\\w`.",                                                               // 95
    "Moves an object and the text object with it: object, x, y, priority.",                          // 96
    "Moves the pen to x, y in the layout without face.",                                             // 97
    "Moves the pen to x, y relative to the text origin.",                                            // 98
    "Waits n ticks; the skip keys hurry it.",                                                        // 99
    "Waits n ticks.",                                                                                // 100
    "Debug output of a string (no effect in this system).",                                          // 101
    "Debug output of registers (no effect).",                                                        // 102
    "Debug output of a value (no effect).",                                                          // 103
    "Formatted debug output (no effect).",                                                           // 104
    "Stores the milliseconds since the previous `DebugT` into `register`.",                          // 105
    "Continues in another script at its first label.",                                               // 106
    "Jumps to a label of the running script.",                                                       // 107
    "Jumps to a label of another script.",                                                           // 108
    "Event jumps 0 to 7 (main script): mode 1 sets one up, 0 fires it next tick, others clear it.",  // 109
    "Calls a label of the running script; `Return` comes back.",                                     // 110
    "Calls a label of another script.",                                                              // 111
    "Returns from a call.",                                                                          // 112
    "Empties every call stack.",                                                                     // 113
    "Looks a label up: its script's path as text from `name register` on, its offset into `offset register` (only -1 "
    "there when missing).",                                                                                  // 114
    "Looks a label of another script up: its offset into `offset register` (-1 when missing).",              // 115
    "Calls a label with the values stored into registers base, base + 1, ... (2100 by default), one each.",  // 116
    "The same for a label of another script (the values into base, base + 1, ...).",                         // 117
    "Pops call frames; the depth into `depth register`, the top frame's script name as text from `name register` on, "
    "its offset into `offset register`.",                                                             // 118
    "Pushes a call frame for a script and offset (the next `Return` goes there).",                    // 119
    "Reserves a jump or call for an object, taken at its next `WaitR`.",                              // 120
    "Waits n ticks (16 ms each).",                                                                    // 121
    "Waits n ticks, or takes a reserved jump for the running object.",                                // 122
    "Jumps to the label when the value is not 0.",                                                    // 123
    "Jumps to label n of the list.",                                                                  // 124
    "Block if: runs the block when the value is not 0; `Continue` makes it a loop.",                  // 125
    "Else branch of `If2`.",                                                                          // 126
    "Ends an `If2` block.",                                                                           // 127
    "Switch on a value; `Case` branches follow.",                                                     // 128
    "A case of a `Switch` (ends the previous case).",                                                 // 129
    "Ends a `Switch` block.",                                                                         // 130
    "Goes back to the start of the enclosing `If2` or `Switch`.",                                     // 131
    "Leaves the enclosing `If2` or `Switch`.",                                                        // 132
    "Closes a body begun at the label: runs it count times in all; a negative count ends the loop.",  // 133
    "Resets the frame pacer's catch-up so a long load does not run ticks at once.",                   // 134
    "Looks a file up in the packs and folders of a resource kind; into `register` 1 or 0, or with mode 1 where it was "
    "found (0: not).",                                                                                         // 135
    "Frees every surface 0 to 993 and forgets their file names.",                                              // 136
    "Stores into `register` whether a surface exists and is loaded (or holds the named file).",                // 137
    "Creates a 32-bit surface of the given width and height (mode 1 or 2: the kind text prints into).",        // 138
    "Loads a picture file into a surface (by the background loader when the flags ask).",                      // 139
    "Controls the background picture loader: its budget, and whether a queued load is done.",                  // 140
    "Stores a surface's width into `width register` and its height into `height register` (0 for none).",      // 141
    "Composites a picture file onto a surface at a position.",                                                 // 142
    "Composites a picture onto a surface through a mask picture.",                                             // 143
    "Sets, clears, toggles or reads bits of a surface's mode word.",                                           // 144
    "Frees one surface, or every surface with -1.",                                                            // 145
    "Fills a rectangle of a surface with a colour.",                                                           // 146
    "Copies one surface to another.",                                                                          // 147
    "Copies a rectangle from one surface to a place in another.",                                              // 148
    "Copies one byte lane (blue, green, red or alpha) of a rectangle into a lane of another surface.",         // 149
    "Prints formatted text into a surface with the text box renderer.",                                        // 150
    "Builds a surface's cell table: calls the label, whose `CellI` lines add the cells.",                      // 151
    "Frees a surface's cell table.",                                                                           // 152
    "Adds a cell (rectangle and origin) to the table being built; zero size ends it.",                         // 153
    "Sets or reads the picture cache's memory budget; the answer into `result register`.",                     // 154
    "Model command: no effect in this system.",                                                                // 155
    "Model command: no effect in this system.",                                                                // 156
    "Model command: no effect in this system.",                                                                // 157
    "Model command: no effect in this system.",                                                                // 158
    "Model command: no effect in this system.",                                                                // 159
    "Tween command: no effect in this system.",                                                                // 160
    "Frees every object 0 to 1499 and stops their threads.",                                                   // 161
    "Stores into `register` whether an object exists.",                                                        // 162
    "Stores into `register` whether an object runs an animation thread.",                                      // 163
    "Attaches an animation thread (a label of the running script) to an object.",                              // 164
    "Attaches an animation thread from a label of another script.",                                            // 165
    "Stops the animation threads of one object or all.",                                                       // 166
    "Creates a hidden object showing a rectangle of a surface at a position, depth and priority.",             // 167
    "The same with all nine values and default priority and scales.",                                          // 168
    "Sets an object's depth.",                                                                                 // 169
    "Marks an object as changed so it is drawn again.",                                                        // 170
    "Shows (nonzero) or hides (0) an object.",                                                                 // 171
    "Shows or hides the objects whose group masks match.",                                                     // 172
    "Sets, adds or clears an object's draw flags (value, op 0/1/2); value 2, op 2: the picture's alpha.",      // 173
    "No effect in this system.",                                                                               // 174
    "Sets an object's position, depth, priority and position scale.",                                          // 175
    "Sets an object's x, y and depth.",                                                                        // 176
    "Sets the position fields chosen by a mask.",                                                              // 177
    "Draws an object into a surface instead of the screen page.",                                              // 178
    "Sets an object's two group masks.",                                                                       // 179
    "Changes an object's source surface.",                                                                     // 180
    "Changes the rectangle of the source surface an object shows.",                                            // 181
    "Scales an object (num / den; 16.16 fixed point with the default den).",                                   // 182
    "Tones an object toward black (below 255) or white (above 256).",                                          // 183
    "Moves nothing: it takes at most the object operand (move objects with `CPos`, `CPosZ` or `CPosM`).",      // 184
    "Sets an object's opacity (0 to 256) with normal blending.",                                               // 185
    "Sets an object's colour key (0xFFFFFF: none).",                                                           // 186
    "Marks nothing; kept for older games.",                                                                    // 187
    "Frees an object, or all objects 0 to 1499 with -1.",                                                      // 188
    "Scales an object separately in x, y and depth.",                                                          // 189
    "No effect in this system.",                                                                               // 190
    "No effect in this system.",                                                                               // 191
    "After a number of frames, changes the object's source rectangle (animation frames).",                     // 192
    "Tones an object toward any colour by a level.",                                                           // 193
    "Sets opacity and blend mode (1 normal, 2 additive, 3 subtractive).",                                      // 194
    "Changes the source rectangle and origin, keeping fields given as 0x80000000.",                            // 195
    "Delayed `CSrcC`, after a number of frames.",                                                              // 196
    "Adds a clip rectangle to an object.",                                                                     // 197
    "Gives an object an extended-draw effect (-1 removes it).",                                                // 198
    "Sets or combines one parameter (0 to 18) of an object's effect; op 255 reads it into register `value`.",  // 199
    "Makes an object a normal, overlay or save-under layer.",                                                  // 200
    "Shows a cell of a surface's cell table in an object.",                                                    // 201
    "Shows a cell after a number of frames.",                                                                  // 202
    "Copies an object's drawing fields to another.",                                                           // 203
    "Copies an object's fields into the 34 registers `register` to `register` + 33.",                          // 204
    "Sets or combines a work word of an object; an op that is no operation code reads it into register `value`.",  // 205
    "The same on the object's local variables (a read goes into register `value`).",                // 206
    "Places a text object at x, y allowing for its double-size surface.",                           // 207
    "Draws an object into a surface now, outside the frame.",                                       // 208
    "Hides every object and blacks the screen page.",                                               // 209
    "Shifts the whole picture by x, y when presented.",                                             // 210
    "Stores a screen clip rectangle (no effect on drawing).",                                       // 211
    "Stores into `register` the hit-map value of an object's pixel under the cursor.",              // 212
    "Waits until the next frame has been presented.",                                               // 213
    "Builds or edits an axis map (an effect data slot).",                                           // 214
    "Builds or edits a parameter map (an effect data slot).",                                       // 215
    "Allocates a palette slot of a number of colours.",                                             // 216
    "Loads a palette from a file; its number of colours into `register`.",                          // 217
    "Frees a palette slot.",                                                                        // 218
    "Copies palette colours into the registers `first register` to `first register` + count - 1.",  // 219
    "Sets one palette colour, or blends it toward a colour.",                                       // 220
    "Sets the palette colours whose bits match.",                                                   // 221
    "Allocates a lookup table of a number of rows.",                                                // 222
    "Loads a lookup table from a text file; its number of rows into `register`.",                   // 223
    "Frees a lookup table.",                                                                        // 224
    "Sets a row of a lookup table from eight registers.",                                           // 225
    "Sets one column of a run of rows.",                                                            // 226
    "Allocates a displacement grid.",                                                               // 227
    "Frees a displacement grid.",                                                                   // 228
    "Reads an entry of a displacement grid into `dx register` and `dy register`.",                  // 229
    "Sets an entry of a displacement grid.",                                                        // 230
    "Fills a displacement grid with a generator (waves, ripples, swirls ...).",                     // 231
    "Allocates a raster table of a number of lines.",                                               // 232
    "Frees a raster table.",                                                                        // 233
    "Reads a line of a raster table into the three word registers.",                                // 234
    "Sets a line of a raster table from registers.",                                                // 235
    "Fills lines of a raster table by up to three column operations.",                              // 236
    "Line grid: no effect in this system.",                                                         // 237
    "Line grid: no effect in this system.",                                                         // 238
    "Line grid: no effect in this system.",                                                         // 239
    "Line grid: no effect in this system.",                                                         // 240
    "Line grid: no effect in this system.",                                                         // 241
    "Line grid: no effect in this system.",                                                         // 242
    "Line grid: no effect in this system.",                                                         // 243
    "Division grid: no effect in this system.",                                                     // 244
    "Division grid: no effect in this system.",                                                     // 245
    "Division grid: no effect in this system.",                                                     // 246
    "Division grid: no effect in this system.",                                                     // 247
    "Division grid: no effect in this system.",                                                     // 248
    "Fill grid: no effect in this system.",                                                         // 249
    "Fill grid: no effect in this system.",                                                         // 250
    "Fill grid: no effect in this system.",                                                         // 251
    "Fill grid: no effect in this system.",                                                         // 252
    "Turns the overlay layers off (0) or on, and redraws the whole screen.",                        // 253
    "Redraws the whole screen at the next frame.",                                                  // 254
    "Stops (nonzero) or resumes composing and presenting frames.",                                  // 255
    "Builds a framed box of any size from a sheet of nine parts.",                                  // 256
    "Jumps to a label when a key or button of the mask is pressed (kind 0) or held.",               // 257
    "Reads an input word (pressed, held, repeated ...) into `register`.",                           // 258
    "Sets, adds or clears bits of an input word.",                                                  // 259
    "Sets the word that lets keys move the cursor.",                                                // 260
    "Resets key repeat and every input word.",                                                      // 261
    "Shows or hides the cursor, or forces it; optionally loads a cursor file.",                     // 262
    "Moves the cursor to x, y.",                                                                    // 263
    "Confines the cursor to a rectangle in full screen.",                                           // 264
    "Back to the system cursor, shown by default.",                                                 // 265
    "Chooses cursor kinds, files and the software cursor's animation.",                             // 266
    "Sets up fonts: faces, sizes, weights, outlines and the font tables (the first operand is read, never written).",  // 267
    "Creates or resets the message window of a text object: font, colour and flags.",                  // 268
    "Sets the nine key masks of message windows; a key of masks 3 to 6 also sets the skip stops.",     // 269
    "Sets or reads the message key state; op 3 stores it into register `value`.",                      // 270
    "Adds an object to the list hidden with the message window.",                                      // 271
    "Removes an object from that list (-1: all).",                                                     // 272
    "Stores into `register` whether the message window is hidden.",                                    // 273
    "Asks to hide or show the message window.",                                                        // 274
    "Carries out a pending hide or show now.",                                                         // 275
    "Empties the hide list and its requests.",                                                         // 276
    "Stores the cursor-hide word into `register`.",                                                    // 277
    "Sets the cursor-hide word (low byte: the mouse cursor hides; second byte: the page-wait mark).",  // 278
    "Turns text smoothing off (0) or on (also into register 9), or saves and restores the setting.",   // 279
    "Sets the rectangles of the message window (text, face, name); an op that is no operation code reads them into the "
    "value operands' registers.",                                                                   // 280
    "Sets the face selection words; a read op stores them into the value operands' registers.",     // 281
    "Sets the voice words of messages; a read op stores them into the value operands' registers.",  // 282
    "No effect in this system.",                                                                    // 283
    "Re-creates the sound system.",                                                                 // 284
    "Sets the sound configuration's voice, effect and music levels from the three registers; op 0 writes the levels "
    "into them.",                                                                                // 285
    "Plays a sound file on a channel (0 to 31) with loop points and left/right volume.",         // 286
    "Loads a sound into a channel without playing it.",                                          // 287
    "Plays the loaded sound of a channel.",                                                      // 288
    "Stops a channel (-1: all; -(k + 2): all but k).",                                           // 289
    "Sets a channel's left and right volume.",                                                   // 290
    "Stores a channel's play position into `register`.",                                         // 291
    "Loads a music stream (with loop points for Ogg Vorbis).",                                   // 292
    "Plays the loaded music.",                                                                   // 293
    "Plays a music file with loop points and volume.",                                           // 294
    "Stops the music.",                                                                          // 295
    "Sets the music volume.",                                                                    // 296
    "Stores the music's play position into `register`.",                                         // 297
    "Sets the master volume of sound effects (percent v: v x 100 - 10000 hundredths of a dB).",  // 298
    "Sets the master volume of voices (percent v: v x 100 - 10000 hundredths of a dB).",         // 299
    "Sets the master volume of music (percent v: v x 100 - 10000 hundredths of a dB).",          // 300
    "Plays, places, loops, pauses and stops movies in the eight movie slots.",                   // 301
    "Names the objects linked to the four voice channels.",                                      // 302
    "Sets a character's entry: voice flag, flags, colours and names.",                           // 303
    "Reads a field of a character's entry into `register` (what 16 to 23: a name as text into `register` to `register` "
    "+ 7).",                                                                   // 304
    "Registers, plays and queries system voices (weighted picks from sets).",  // 305
    "No effect in this system (opening outside programs is not offered).",     // 306
    "No effect in this system.",                                               // 307
    "Ends the game, asking first when the operand is nonzero: a yes, or no question, sets register 10 (the exit "
    "request).",                                                                             // 308
    "Shows a message box with a text and buttons; the answer goes into `result register`.",  // 309
    "Carries out an item of the window's system menu.",                                      // 310
    ("Engine settings (screen mode, frame-skip cap, cursor kind, fonts, text and auto speeds, volumes) and the "
     "configuration pages' values and texts; the settings keep registers 1 to 4, 15 to 23 and 31 (below)."),     // 311
    "Queues popup menu requests and reads or edits the queue; each operation's answer into `result register`.",  // 312
    "No effect in this system.",                                                                                 // 313
    "Sets registers n, n + 1, ... to the values, one each.",                                                     // 314
    "Stores the text into `register` to `register` + count - 1 (at most 4 x count - 1 bytes).",                  // 315
    "Formats a number as text into `register` to `register` + count - 1.",                                       // 316
    "Copies the bytes of a data file into `register` to `register` + count - 1.",                                // 317
    "Formats text with up to 16 values into `register` to `register` + count - 1.",                              // 318
    "Copies a run of registers: `destination` to `destination` + count - 1.",                                    // 319
    "Fills a run of registers, `start` to `start` + count - 1, with a value.",                                   // 320
    "Stores the byte length of a register's text into `destination`.",                                           // 321
    "Stores a part of a register's text into `destination` to `destination` + count - 1.",                       // 322
    "Combines a source with a target by an operation, the result into the target: register `target` (by the flags, a "
    "work word or local variable).",                                                  // 323
    "Sets the file names and magic of global saves, slot saves or the rewind file.",  // 324
    "Stores the time stamp of a save slot into `register` to `register` + 5 (year, month, day, hour, minute, second); "
    "an empty slot sets only `register` + 1, to 0.",                                                // 325
    "Writes the global save file.",                                                                 // 326
    "Reads a global flag into `register`.",                                                         // 327
    "Sets or clears a global flag.",                                                                // 328
    "Clears a global flag.",                                                                        // 329
    "Reads global values into `register` to `register` + count - 1.",                               // 330
    "Sets global values from registers.",                                                           // 331
    "Reads the global save file.",                                                                  // 332
    "Saves the game into a slot (or the rewind ring).",                                             // 333
    "Loads a saved game from a slot at the next tick: registers 0 to 1999 become the saved ones.",  // 334
    "Loads a slot (registers 0 to 1999 with it), then calls a label.",                              // 335
    "Copies a slot's saved registers into `destination register` to `destination register` + count - 1, and takes its "
    "thumbnail, without loading it.",                         // 336
    "Empties the page history.",                              // 337
    "Stores the number of history entries into `register`.",  // 338
    "Reads a history entry: its page number into `page register`, its flags into `flags register`; the backlog's "
    "display cursor.",                                                                                // 339
    "Builds the page table from the registered script files.",                                        // 340
    "Resets the page state.",                                                                         // 341
    "Replays a past page's text into a window (the backlog).",                                        // 342
    "Registers a file: id, name (extension optional), up to eight values and four texts.",            // 343
    "Counts the registered files that match a mask, into `register`.",                                // 344
    "Reads the eight values of the n-th matching file into `register` to `register` + 7.",            // 345
    "Reads a text of the n-th matching file into registers from `register` on.",                      // 346
    "Unregisters the files of an id (-1: all).",                                                      // 347
    "Adds a surface to what page snapshots record.",                                                  // 348
    "Adds a surface to what snapshots keep.",                                                         // 349
    "Removes a surface from the snapshot list (-1: all).",                                            // 350
    "Removes a surface from the keep list.",                                                          // 351
    "Adds an object to what page snapshots record.",                                                  // 352
    "Adds an object to what snapshots keep.",                                                         // 353
    "Removes an object from the snapshot list.",                                                      // 354
    "Removes an object from the keep list.",                                                          // 355
    "Moves the history's end back to a page.",                                                        // 356
    "Stores into `register` whether a replay is running.",                                            // 357
    "Starts a page: history entry, read mark, snapshot, skip and auto handling.",                     // 358
    "Ends a page: waits for a click (auto and skip modes pass), shows the page-wait mark.",           // 359
    "Starts the text of choice n in the colour of a choice taken or not.",                            // 360
    "Ends a choice's text.",                                                                          // 361
    "At a choice: carries out key-swallow requests; with run-mode bit 0x200000 ends skip and auto.",  // 362
    "Records that choice n was taken on this page.",                                                  // 363
    "Sets or combines the recorded choice bits of a page; an op that is no choice operation reads them into register "
    "`value`.",                                                             // 364
    "Deletes a page's recorded choices.",                                   // 365
    "Sets the global page mode.",                                           // 366
    "Stores the run-mode flags (skip, auto, replay ...) into `register`.",  // 367
    "Sets or clears run-mode flags.",                                       // 368
    "Records a music as the current one for saves, without playing it.",    // 369
    "Forgets the recorded music.",                                          // 370
    "Controls the quick saves: count, cursor, save and load.",              // 371
    "Writes current registers into the page snapshot.",                     // 372
    "Shows, scrolls and reports the backlog screen; each operation's answer into `register` (op 64 also moves register "
    "181).",                                                                      // 373
    "Clears the selection menu's items and companions.",                          // 374
    "Sets an item of the selection menu: its object and whether it is enabled.",  // 375
    "Waits for a choice in the selection menu; stores the item into `result register`, -1 for cancel or -2 while "
    "polling.",                                                                                 // 376
    "Adds a companion (up to 16): redrawn as a wait starts, hidden with the message windows.",  // 377
    "Removes a companion (-1: all).",                                                           // 378
    "Reads an item's state into `register`.",                                                   // 379
    "Sets, adds or clears bits of an item's state.",                                            // 380
    "Sets the menu's rectangle.",                                                               // 381
    "Clears the second selection menu.",                                                        // 382
    "Sets an item of the second selection menu.",                                               // 383
    "Waits for a choice in the second selection menu; the item into `result register`.",        // 384
    "Adds a companion of the second menu.",                                                     // 385
    "Removes a companion of the second menu.",                                                  // 386
    "Reads an item's state of the second menu into `register`.",                                // 387
    "Sets an item's state of the second menu.",                                                 // 388
    "Sets the voice channels a page waits for; an op that is no operation code reads the wait word into register "
    "`value`.",                                                                                      // 389
    "Sets the chip particles' mode word.",                                                           // 390
    "Creates a chip emitter of a kind over a range of objects; its number into `result register`.",  // 391
    "Sets or combines a word of a chip particle or emitter; an op that is no operation code reads it into register "
    "`value`.",                                                                                       // 392
    "Deletes a chip, an emitter with its particles, or all (0).",                                     // 393
    "Steps the chip particles a number of times now.",                                                // 394
    "Sets a message-window button: object, base cell and hit object.",                                // 395
    "Updates buttons: cells by state and hover; hover mask into register 94, the previous into 95.",  // 396
    "Makes and draws save thumbnails: the source surface, the page's thumbnail, a preview.",          // 397
    "Filters a surface's colours through tone curves.",                                               // 398
    "Blurs a surface.",                                                                               // 399
    "Reads an application info entry (title, versions ...): a text into `register` to `register` + size - 1, a number "
    "into `register`.",                                                        // 400
    "Sets an application info entry from registers (0: the window caption).",  // 401
    "Builds and drives control windows (configuration screens, sliders, buttons); answers into `result register`.",  // 402
    "Drives the text-input fields (name entry through the input method); answers into `result register`.",  // 403
    "The event scheduler: calendar, places, events, the daily step and the map screen.",                    // 404
    "Data tables: create, load from text files, read and write; answers into `result register`.",           // 405
    "Stand characters and motion programs: targets, definitions, start, wait and finish; answers into `result "
    "register`.",                                                                     // 406
    "The simulation parameter table: set and read entries and their configuration.",  // 407
};

}  // namespace qbsc
