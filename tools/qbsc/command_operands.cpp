// The operands of every command-table row by name, in the order a script
// writes them; qbsc --reference puts them after each name and refuses a row
// whose names do not match the counts the compiler accepts.
//
// Form of an entry (the text appears on the page as written):
//   name               one integer operand
//   "name"             one text operand (a string, or a register holding text)
//   name = default     an optional operand and what it is when left out
//   N name             N operands of that kind; A-B name: A to B of them
//   name...            an open list (only last)
//   <block>            the block number the compiler adds (not shown)
// Rows 0 to 34 (punctuation and operators) have none: their operands are the
// expressions around the symbol.
#include "command_summaries.h"

namespace qbsc {

// The position in the array is the command number, so the trailing numbers are only a guide for
// the eye. Adjacent string literals join into one: row 57 is a single entry of 34 operands spread
// over several lines, and a lost comma elsewhere would merge two rows and shift the later ones
// down without a compile error. Too many rows fail to compile, while too few leave null at the
// end. Null and "" differ: null marks a row without an operand text, "" a command that takes no
// operands. Row 109 shows the form at work: two required, four optional, up to nine more, hence 2
// to 15.
const char* const kCommandOperands[emaki::kCommandCount] = {
    nullptr,                                        // 0
    nullptr,                                        // 1
    nullptr,                                        // 2
    nullptr,                                        // 3
    nullptr,                                        // 4
    nullptr,                                        // 5
    nullptr,                                        // 6
    nullptr,                                        // 7
    nullptr,                                        // 8
    nullptr,                                        // 9
    nullptr,                                        // 10
    nullptr,                                        // 11
    nullptr,                                        // 12
    nullptr,                                        // 13
    nullptr,                                        // 14
    nullptr,                                        // 15
    nullptr,                                        // 16
    nullptr,                                        // 17
    nullptr,                                        // 18
    nullptr,                                        // 19
    nullptr,                                        // 20
    nullptr,                                        // 21
    nullptr,                                        // 22
    nullptr,                                        // 23
    nullptr,                                        // 24
    nullptr,                                        // 25
    nullptr,                                        // 26
    nullptr,                                        // 27
    nullptr,                                        // 28
    nullptr,                                        // 29
    nullptr,                                        // 30
    nullptr,                                        // 31
    nullptr,                                        // 32
    nullptr,                                        // 33
    nullptr,                                        // 34
    "",                                             // 35
    "",                                             // 36
    "",                                             // 37
    "",                                             // 38
    "n",                                            // 39
    "n",                                            // 40
    "x, y, width, height",                          // 41
    "",                                             // 42
    "",                                             // 43
    "a, b",                                         // 44
    "angle, r",                                     // 45
    "angle, r",                                     // 46
    "x, y",                                         // 47
    "x, y",                                         // 48
    "n",                                            // 49
    "a, b",                                         // 50
    "a, b",                                         // 51
    "outline colour, outline first, outline last",  // 52
    "outline colour, outline first, outline last",  // 53
    "index, 7 colours",                             // 54
    "\"base\", \"ruby\"",                           // 55
    "\"mark\"",                                     // 56
    "which, face sheet, face object, cell width, cell height, cells per row, face x, face y, "
    "text x, text y, colour, font, second pitch, second line height, pitch, line height, "
    "ruby colour, ruby font, ruby second pitch, ruby second line height, ruby pitch, "
    "ruby line height, plate flags, plate x, plate y, plate width, plate height, plate colour, "
    "plate font, plate second pitch, plate second line height, plate pitch, plate line height, "
    "plate outline",                                                            // 57
    "record, x offset, y offset, name slot, colour, indent, line advance",      // 58
    "character, face",                                                          // 59
    "name slot, character",                                                     // 60
    "name slot, character",                                                     // 61
    "name slot, character, register, count",                                    // 62
    "channel, character, number, volume",                                       // 63
    "unused",                                                                   // 64
    "unused",                                                                   // 65
    "colour, ruby colour = current",                                            // 66
    "colour, outline = current, ruby colour = colour, ruby outline = outline",  // 67
    "mask, 0-10 values",                                                        // 68
    "10 unused",                                                                // 69
    "5 unused",                                                                 // 70
    "page kind, mode",                                                          // 71
    "kind",                                                                     // 72
    "flags, x = current, y = current",                                          // 73
    "duration, character, part codes...",                                       // 74
    "duration, character, part codes...",                                       // 75
    "",                                                                         // 76
    "",                                                                         // 77
    "milliseconds",                                                             // 78
    "colour = current, font = current, second pitch = current, second line height = current, "
    "pitch = current, line height = current",  // 79
    "colour = current, font = current, second pitch = current, second line height = current, "
    "pitch = current, line height = current",  // 80
    "colour = current, font = current, second pitch = current, second line height = current, "
    "pitch = current, line height = current",  // 81
    "colour = current, font = current, second pitch = current, second line height = current, "
    "pitch = current, line height = current",                                                    // 82
    "colour = current, font = current",                                                          // 83
    "colour = current, font = current",                                                          // 84
    "\"text\"",                                                                                  // 85
    "x, y",                                                                                      // 86
    "characters, x",                                                                             // 87
    "",                                                                                          // 88
    "",                                                                                          // 89
    "",                                                                                          // 90
    "",                                                                                          // 91
    "",                                                                                          // 92
    "",                                                                                          // 93
    "",                                                                                          // 94
    "",                                                                                          // 95
    "object, x, y, priority",                                                                    // 96
    "x, y",                                                                                      // 97
    "x, y",                                                                                      // 98
    "ticks",                                                                                     // 99
    "ticks",                                                                                     // 100
    "1-3 unused",                                                                                // 101
    "5 unused",                                                                                  // 102
    "3 unused",                                                                                  // 103
    "2-18 unused",                                                                               // 104
    "register",                                                                                  // 105
    "\"script\"",                                                                                // 106
    "\"label\"",                                                                                 // 107
    "\"script\", \"label\"",                                                                     // 108
    "mode, entry, object = 0, \"script\" = \"\", \"label\" = \"\", event bits = 0, 0-9 values",  // 109
    "\"label\"",                                                                                 // 110
    "\"script\", \"label\"",                                                                     // 111
    "",                                                                                          // 112
    "",                                                                                          // 113
    "\"label\", name register, offset register",                                                 // 114
    "\"script\", \"label\", offset register",                                                    // 115
    "\"label\", base = 2100, values...",                                                         // 116
    "\"script\", \"label\", base = 2100, values...",                                             // 117
    "count = 1, depth register = -1, name register = -1, offset register = -1",                  // 118
    "\"script\", offset",                                                                        // 119
    "kind, object, \"script\" = \"\", \"label\" = \"\"",                                         // 120
    "ticks",                                                                                     // 121
    "ticks",                                                                                     // 122
    "value, \"label\"",                                                                          // 123
    "n, \"labels\"...",                                                                          // 124
    "<block>, condition",                                                                        // 125
    "<block>",                                                                                   // 126
    "<block>",                                                                                   // 127
    "<block>, value",                                                                            // 128
    "<block>, value",                                                                            // 129
    "<block>",                                                                                   // 130
    "<block>",                                                                                   // 131
    "<block>",                                                                                   // 132
    "count, \"label\"",                                                                          // 133
    "",                                                                                          // 134
    "register, mode, \"kind\", \"file\"",                                                        // 135
    "",                                                                                          // 136
    "register, surface, \"file\" = \"\"",                                                        // 137
    "surface, width, height, mode = 0",                                                          // 138
    "surface, \"file\", flags = 0, cache hint = 256",                                            // 139
    "op, values...",                                                                             // 140
    "surface, width register, height register",                                                  // 141
    "surface, x, y, \"file\", colour key = 0xFFFFFF, flags = 0, cache hint = 256",               // 142
    "surface, mask surface, x, y, \"colour file\", \"mask file\", flags = 0, cache hint = 256",  // 143
    "surface, bits, op",                                                                         // 144
    "surface = -1",                                                                              // 145
    "surface, x, y, width, height, colour",                                                      // 146
    "destination, source",                                                                       // 147
    "destination, dx, dy, source, sx, sy, width, height",                                        // 148
    "destination, destination byte, dx, dy, source, source byte, sx, sy, width, height",         // 149
    "surface, width, height, x, y, font, pitch, line height, colour, outline first, outline last, "
    "outline colour, background, \"format\", values...",  // 150
    "surface, \"label\"",                                 // 151
    "surface",                                            // 152
    "x, y, width, height, origin x, origin y",            // 153
    "result register, op, values...",                     // 154
    "",                                                   // 155
    "2 unused",                                           // 156
    "2 unused",                                           // 157
    "unused",                                             // 158
    "2-3 unused",                                         // 159
    "2 unused, unused...",                                // 160
    "",                                                   // 161
    "register, object",                                   // 162
    "register, object",                                   // 163
    "object, \"label\"",                                  // 164
    "object, \"script\", \"label\"",                      // 165
    "object = -1, flag = -1",                             // 166
    "object, source surface = 0, source x = 0, source y = 0, width = 0, height = 0, x = 0, y = 0, "
    "z = 0, priority = 0",                                                                  // 167
    "object, source surface, source x, source y, width, height, x, y, z",                   // 168
    "object, z",                                                                            // 169
    "object",                                                                               // 170
    "object, value",                                                                        // 171
    "mode, mask, op, push",                                                                 // 172
    "object, value = 0, op = 0",                                                            // 173
    "1-4 unused",                                                                           // 174
    "object, x = current, y = current, z = current, priority = current, num = 0, den = 0",  // 175
    "object, x, y, z",                                                                      // 176
    "object, mask = 0, x = current, y = current, z = current, priority = current, num = 0, "
    "den = 0",                                                         // 177
    "object, surface",                                                 // 178
    "object, group mask A, group mask B",                              // 179
    "object, surface",                                                 // 180
    "object, x, y, width, height",                                     // 181
    "object, num, den = 65536",                                        // 182
    "object, value",                                                   // 183
    "object = -1",                                                     // 184
    "object, alpha",                                                   // 185
    "object, key",                                                     // 186
    "object",                                                          // 187
    "object = -1",                                                     // 188
    "object, x = current, y = current, z = current, den = 65536",      // 189
    "1-8 unused",                                                      // 190
    "1-8 unused",                                                      // 191
    "object, frames, x, y, width, height",                             // 192
    "object, colour, level",                                           // 193
    "object, alpha, mode",                                             // 194
    "object, x, y, width, height, origin x, origin y",                 // 195
    "object, frames, x, y, width, height, origin x, origin y",         // 196
    "object, left, top, right, bottom",                                // 197
    "object, effect",                                                  // 198
    "object, parameter, value, op = 0",                                // 199
    "object, mode, parent",                                            // 200
    "object, cell, surface = -1",                                      // 201
    "object, cell, frames, 0-1 unused",                                // 202
    "destination object, source object",                               // 203
    "register, object",                                                // 204
    "object, index, value, op = 0",                                    // 205
    "object, index, value, op = 0",                                    // 206
    "object, x, y",                                                    // 207
    "surface, object",                                                 // 208
    "",                                                                // 209
    "x, y",                                                            // 210
    "left, top, right, bottom",                                        // 211
    "register, object",                                                // 212
    "",                                                                // 213
    "op, slot, 0-4 parameters",                                        // 214
    "op, slot, 0-4 parameters",                                        // 215
    "slot, count",                                                     // 216
    "slot, \"file\", register",                                        // 217
    "slot",                                                            // 218
    "slot, first index, count, first register",                        // 219
    "slot, index, colour, op, level",                                  // 220
    "slot, mask, set bits, match, colour, op, level",                  // 221
    "slot, rows",                                                      // 222
    "slot, \"file\", register",                                        // 223
    "slot",                                                            // 224
    "slot, row, first register",                                       // 225
    "slot, first row, row count, column, value",                       // 226
    "slot, columns, rows",                                             // 227
    "slot",                                                            // 228
    "slot, column, row, dx register, dy register",                     // 229
    "slot, column, row, mode, dx, dy, angle, radius",                  // 230
    "slot, mode, 0-12 parameters",                                     // 231
    "slot, lines, renew = 1",                                          // 232
    "slot",                                                            // 233
    "slot, line, word 0 register, word 1 register, word 2 register",   // 234
    "slot, line, word 0 register, word 1 register, word 2 register",   // 235
    "slot, operations, first line = 0, end line = 0, 0-6 parameters",  // 236
    "2 unused",                                                        // 237
    "3 unused",                                                        // 238
    "unused",                                                          // 239
    "3-6 unused",                                                      // 240
    "3-6 unused",                                                      // 241
    "5-7 unused",                                                      // 242
    "8 unused",                                                        // 243
    "3 unused",                                                        // 244
    "unused",                                                          // 245
    "5 unused",                                                        // 246
    "8 unused",                                                        // 247
    "2-14 unused",                                                     // 248
    "7 unused",                                                        // 249
    "unused",                                                          // 250
    "4 unused",                                                        // 251
    "4 unused",                                                        // 252
    "value",                                                           // 253
    "",                                                                // 254
    "value",                                                           // 255
    "destination surface, x, y, sheet surface, sheet x, sheet y, part width, part height, "
    "part mask, middle columns, middle rows",                                      // 256
    "mask, kind, \"label\"",                                                       // 257
    "selector, register",                                                          // 258
    "selector, value, op",                                                         // 259
    "value",                                                                       // 260
    "",                                                                            // 261
    "kind, \"cursor file\" = \"\"",                                                // 262
    "x, y",                                                                        // 263
    "x, y, width, height",                                                         // 264
    "",                                                                            // 265
    "unused, op, values...",                                                       // 266
    "result register, op, values...",                                              // 267
    "object, font, value 3, value 4, value 5, colour, unused, flags",              // 268
    "9 masks",                                                                     // 269
    "value, op",                                                                   // 270
    "object, mode = -1",                                                           // 271
    "object",                                                                      // 272
    "register",                                                                    // 273
    "value",                                                                       // 274
    "",                                                                            // 275
    "",                                                                            // 276
    "register",                                                                    // 277
    "value",                                                                       // 278
    "op",                                                                          // 279
    "selector, op, value 1 = -1, value 2 = -1, value 3 = -1, value 4 = -1",        // 280
    "unused, op, value 1 = -1, value 2 = -1",                                      // 281
    "selector, op, value 1 = -1, value 2 = -1, value 3 = -1, value 4 = -1",        // 282
    "unused",                                                                      // 283
    "",                                                                            // 284
    "op, unused, voice register, effect register, music register",                 // 285
    "channel, \"name\", loop start, loop end, left, right",                        // 286
    "channel, \"name\"",                                                           // 287
    "channel, \"name\", loop start, loop end, left, right",                        // 288
    "channel",                                                                     // 289
    "channel, left, right, flags",                                                 // 290
    "channel, register",                                                           // 291
    "channel, \"name\", loop start = -2, loop end = -2",                           // 292
    "channel, \"name\", loop start, loop end, left, right",                        // 293
    "channel, \"name\", loop start, loop end, left, right",                        // 294
    "unused",                                                                      // 295
    "channel, left, right, flags",                                                 // 296
    "channel, register",                                                           // 297
    "left, right",                                                                 // 298
    "left, right",                                                                 // 299
    "left, right",                                                                 // 300
    "op, slot, \"name\" = \"\", 0-7 values",                                       // 301
    "\"text 1\", \"text 2\", object 0, object 1, object 2, object 3",              // 302
    "character, voice flag, flags, 4 colours, 8 \"names\"",                        // 303
    "register, character, what",                                                   // 304
    "op, 0-5 values",                                                              // 305
    "unused",                                                                      // 306
    "7 unused",                                                                    // 307
    "ask",                                                                         // 308
    "style, text register, result register",                                       // 309
    "target, p1, p2, p3, query, 0-4 values",                                       // 310
    "op, values...",                                                               // 311
    "result register, op, values...",                                              // 312
    "",                                                                            // 313
    "register, values...",                                                         // 314
    "register, count, \"text\"",                                                   // 315
    "register, count, mode, width, radix, signed, value",                          // 316
    "register, count, \"file\"",                                                   // 317
    "register, count, \"format\", 0-16 values",                                    // 318
    "destination, source, count",                                                  // 319
    "start, count, value",                                                         // 320
    "destination, source",                                                         // 321
    "destination, count, source, mode, start, length",                             // 322
    "target, source, flags",                                                       // 323
    "kind, \"directory\", \"base name\", \"extension\", \"magic\"",                // 324
    "slot, register",                                                              // 325
    "",                                                                            // 326
    "register, flag",                                                              // 327
    "flag, on = 1",                                                                // 328
    "flag",                                                                        // 329
    "register, first value, count",                                                // 330
    "first value, register, count",                                                // 331
    "",                                                                            // 332
    "slot",                                                                        // 333
    "slot",                                                                        // 334
    "slot, \"script\" = \"\", \"label\" = \"\"",                                   // 335
    "destination register, slot, source register, count",                          // 336
    "",                                                                            // 337
    "register",                                                                    // 338
    "index, page register, flags register",                                        // 339
    "",                                                                            // 340
    "",                                                                            // 341
    "page, window object, target step = -1, page flags = -1",                      // 342
    "id, \"name\", 0-8 values, 0-4 \"texts\"",                                     // 343
    "register, mask, 0-8 values",                                                  // 344
    "register, n, mask, 0-8 values",                                               // 345
    "register, n, text number, mask, 0-8 values",                                  // 346
    "id",                                                                          // 347
    "surface",                                                                     // 348
    "surface",                                                                     // 349
    "surface",                                                                     // 350
    "surface",                                                                     // 351
    "object",                                                                      // 352
    "object",                                                                      // 353
    "object",                                                                      // 354
    "object",                                                                      // 355
    "page",                                                                        // 356
    "register",                                                                    // 357
    "page, flags = 0",                                                             // 358
    "window object, wait = 1",                                                     // 359
    "choice, window object",                                                       // 360
    "",                                                                            // 361
    "2 unused",                                                                    // 362
    "choice",                                                                      // 363
    "page, op, value",                                                             // 364
    "page",                                                                        // 365
    "flags",                                                                       // 366
    "register",                                                                    // 367
    "flags, op",                                                                   // 368
    "channel, \"file\", loop start, loop end, left, right",                        // 369
    "unused",                                                                      // 370
    "op, 0-2 values",                                                              // 371
    "first register, count",                                                       // 372
    "op, register, values...",                                                     // 373
    "",                                                                            // 374
    "item, object, enabled",                                                       // 375
    "item count, result register, flags, hit picture A = -1, hit picture B = -1",  // 376
    "object",                                                                      // 377
    "object",                                                                      // 378
    "item, register",                                                              // 379
    "item, value, op",                                                             // 380
    "x, y, width, height",                                                         // 381
    "",                                                                            // 382
    "item, object, enabled",                                                       // 383
    "item count, result register, flags, hit picture A = -1, hit picture B = -1",  // 384
    "object",                                                                      // 385
    "object",                                                                      // 386
    "item, register",                                                              // 387
    "item, value, op",                                                             // 388
    "op, value, channel 0 = -1, channel 1 = -1, channel 2 = -1, channel 3 = -1",   // 389
    "mode",                                                                        // 390
    "result register, kind = -1, range start = 0, stride = 0, range end = 0, image surface = 0, "
    "image scale = 0",                                                       // 391
    "chip, word, value, op",                                                 // 392
    "chip",                                                                  // 393
    "count",                                                                 // 394
    "button, object, base cell, hit object",                                 // 395
    "count, state 0 mask, state 1 mask, state 2 mask, state 3 mask, flags",  // 396
    "op, value, x = 0, y = 0",                                               // 397
    "destination, source, strength, mode, 0-12 curve values",                // 398
    "op, first surface, second surface, 0-13 parameters",                    // 399
    "register, size, key",                                                   // 400
    "key, register",                                                         // 401
    "result register, window, op, values...",                                // 402
    "result register, op, values...",                                        // 403
    "op, values...",                                                         // 404
    "result register, slot, op, values...",                                  // 405
    "result register, op, values...",                                        // 406
    "op, values...",                                                         // 407
};

// The operations of the control commands, each with its operands by name
// (the form above) and what it does; the reference lists them after the
// table. An operation a command lacks is reported by its handler at run time.
namespace {

// A row holds the operation code, its operands and what it does. The code is text, not a number,
// so one row can stand for a family: 16, 32, 48, 64, 80 and 96 read words 1 to 6, and adding 1
// gives the code that sets the same word, so 48 reads word 3 and 49 sets it. The operand column
// starts after the fixed operands in the command's usage line, so the result register isn't
// repeated here. Rows 146 and 147 name no field: they work on the one that 145 made active, which
// is why 145 has to come first.
constexpr ControlOperation kIMMCtrl[] = {
    {"0", "", "Resets the six IME words (the sixth to 200); result 0."},
    {"16, 32, 48, 64, 80, 96", "register",
     "IME word 1 to 6 (open, editing, enabled, conversion, sentence, sixth) into the register."},
    {"17, 33, 49, 65, 81, 97", "value", "Sets IME word 1 to 6."},
    {"128",
     "field, object, byte limit, columns per line, font, draw mode, smoothing, character width, line height, 5 unused",
     "A field's layout: the object whose surface it draws into, the byte limit of its text, and how it is drawn."},
    {"129", "field, part, colour, outline first, outline last, outline colour, background",
     "A part's looks: 7 the text, 0 to 4 the IME composition's parts."},
    {"144", "field, \"text\"", "The field's text; the caret goes to its end."},
    {"145", "field", "Starts editing the field (it becomes the active one)."},
    {"146", "mode, caret x register = -1, caret y register = -1",
     "One edit step: takes typed text, moves the caret, its x and y into the two caret registers; result 16 (Return, "
     "mode 0x10), 1 (Tab, mode 0x01), 0x10000000 (Escape, mode 0x10000000) or 0."},
    {"147", "", "Ends editing."},
    {"148", "register, source = 0",
     "Copies the field's text (source 1 to 5: an IME composition part) in Shift-JIS into registers from `register` on "
     "(at most 256)."},
    {"255", "field", "Clears a field's layout and looks (-1: all four)."},
};

// Codes 1 to 3 fill a whole page, sixteen entries at a time, and the code 16 higher reads a single
// entry back: 1 pairs with 17, 2 with 18, 3 with 19. With pages 0 to 3 that makes 4 x 16 = 64 A
// values, and as many B values and texts. Reading a text needs room, since it spreads over
// registers from the given one on. The word "below" in the last row holds because
// kControlOperations lists kCfgCtrlSettings straight after this table; moving one of the two
// entries alone would leave the text pointing at the wrong list.
constexpr ControlOperation kCfgCtrl[] = {
    {"1", "page, 16 values", "A configuration page's (0 to 3) A values."},
    {"2", "page, 16 \"texts\"", "A configuration page's texts."},
    {"3", "page, 16 values", "A configuration page's B values."},
    {"17", "register, page, index", "An A value into the register."},
    {"18", "register, page, index", "A text into registers from the register on."},
    {"19", "register, page, index", "A B value into the register."},
    {"0xFE00", "register, 16", "The packed font selection (a byte per font class) into the register."},
    {"0xFF00", "setting, ...", "An engine setting (below)."},
};

// These codes are the second operand, after 0xFF00, and form a numbering of their own: 1, 2 and 17
// also occur in kCfgCtrl with other meanings. The frame-skip cap for n = 0, 1, 2, 3 comes out as
// 1, 4, 8, 16, where 2 is covered by "else 8". The eight values of setting 18 match registers 15
// to 22 in the order given. In the volume example step 50 stands for 90 percent: a channel at 100
// becomes 90, ten down, and one at 60 becomes 54, six down, so quiet channels drop by less.
constexpr ControlOperation kCfgCtrlSettings[] = {
    {"0", "mode", "Full screen (1) or a window (0); register 31 becomes 1 once it has switched."},
    {"1", "n", "Frame-skip cap: 1 for n = 0, 255 or -1; 4 for 1; 16 for 3; else 8."},
    {"2", "kind", "Cursor kind (register 4); the cursor file is loaded again."},
    {"16", "face", "The default font."},
    {"17", "on", "Text smoothing on (1) or off (0)."},
    {"18", "8 values",
     "Registers 15 to 22 and the text, auto and voice waits and skip stops: text wait, auto wait, voice wait, stop at "
     "unread pages (unread pages), then text wait, auto wait, voice wait (read pages), stop at choices."},
    {"32", "step",
     "Music master volume, step 0 to 100 into register 1; the step's percentage multiplies each channel's own (step "
     "50: "
     "90, 10 dB down for a channel at 100, 6 dB at 60)."},
    {"33", "step", "Sound-effect master volume (register 2)."},
    {"34", "step", "Voice master volume (register 3)."},
    {"48", "classes", "Page-start hook classes (register 23)."},
    {"64", "n", "Skip interval: every n-th page end in skip mode ends the frame's ticks early."},
};

// The rows follow the life of the screen: 0 clears, 1 is given once for a part, 15 lays out what
// was described, 16 shows it, 64 runs once a tick, then 32 hides and 48 forgets the layout. "Hides
// them" means the parts of the row above, so those two rows must stay together. Row 1 names six of
// its sixteen words and leaves the rest to the dots. The result of 64 is a set of bits to be
// tested by mask, not by equality: 0x40010000 would mean moved and close in the same tick.
constexpr ControlOperation kHistoryCtrl[] = {
    {"0", "", "Clears the sixteen parts; result 0."},
    {"1", "part, 16 words",
     "Describes a part: flags, object, picture, first cell, hit picture or track surface, hit cell or track cell, ..."},
    {"15", "", "Lays the parts out (pictures, cells, thumbs)."},
    {"16", "", "Shows the parts flagged 0x10."},
    {"32", "", "Hides them."},
    {"48", "", "Forgets the layout."},
    {"64", "",
     "Once a tick: lights the parts, scrolls register 181; result bits 0x40000000 moved, 0x10000 close, 0x20000 "
     "voice."},
    {"128", "x, y, unused", "The text offset a replayed page is typed at."},
};

// From 16 on, most codes come in pairs: the even one reads into a register and the next one sets,
// as with 16 and 17 for the count, 32 and 33 for the cursor, 48 and 49 for the flag, 144 and 145
// for the hook classes. Code 128 stands outside the pattern, since it takes the hook's file and
// label. Out-of-range input differs by operation: with five entries in the ring, 33 with 9 leaves
// the cursor where it was, 33 with -1 moves it to 0, and 17 with -1 cuts the ring to nothing.
constexpr ControlOperation kIQSaveCtrl[] = {
    {"0", "", "Empties the rewind ring."},
    {"1", "", "Reads the rewind ring from its file."},
    {"16", "register", "The ring's count into the register."},
    {"17", "n", "Cuts the ring to n entries (0 for n < 0)."},
    {"32", "register", "The ring's cursor into the register."},
    {"33", "n", "Moves the cursor (0 for n < 0; unchanged past the count)."},
    {"48", "register", "The stored flag into the register."},
    {"49", "value", "Sets the stored flag."},
    {"128", "\"file\", \"label\"", "The page-start hook."},
    {"144", "register", "The hook classes into the register."},
    {"145", "value", "Sets the hook classes."},
};

// The three operations build on one another: 257 brings in the sheet, 259 describes animations
// frame by frame from it, and 515 hands a finished animation to a cursor or a wait mark. The step
// of a frame is relative to the following one: at frame 2, step 0 goes on to frame 3, step -1
// stays on 2, and step -3 gives 2 + 1 - 3 = 0, which closes a loop of three frames. In 515 the
// mouse takes index 0, so the page-wait marks are moved up by one: kind 0 is index 1, kind 1 is
// index 2.
constexpr ControlOperation kCurCtrl[] = {
    {"257", "\"file\"", "Loads a cursor sheet into surfaces 998 and 999."},
    {"259", "animation, frame, x, y, width, height, hot-spot x, hot-spot y, duration, step",
     "One frame of an animation of the cursor sheet (the next frame is frame + 1 + step)."},
    {"515", "index, animation", "Index 0: the mouse cursor's animation; kind + 1: the page-wait mark's."},
};

// The rows are in order of code, not of use. A script clears the tables with 256, fills slots (273
// to 277) and size rows (289), joins them into font indices (305 to 307), and then runs 0, which
// creates the fonts from what the tables hold by then. For example 305 with 5, 2, 7 makes font
// index 5 from slot 2 at size row 7. The glyph sheet has its own chain: 512 loads the picture, 528
// cuts cells, 544 defines glyphs, and 545 ties a glyph, size and slot to a cell. Releasing is
// split too: 767 frees the sheet, 65535 the fonts.
constexpr ControlOperation kFontCtrl[] = {
    {"0", "", "Creates the fonts from the tables."},
    {"256", "", "Clears the tables (names, attributes, fallbacks, sizes, indices)."},
    {"273", "slot, value = 0", "A font slot (0 to 15) on or off."},
    {"274", "slot, 0-16 \"names\"", "The slot's preferred faces."},
    {"275", "slot, 0-16 \"names\"", "The slot's excluded faces."},
    {"276", "n, value", "Attribute word n."},
    {"277", "slot, 16 slots", "The slot's fallback list."},
    {"289", "size, height, width, 16 weights", "A size row (0 to 31)."},
    {"305", "index, slot, size", "A font index (0 to 63): a slot and a size row."},
    {"306", "index, count, pairs...", "Font indices from index on, a slot and size pair each."},
    {"307", "index, count, a, a step, a divisor, a modulus, b, b step, b divisor, b modulus",
     "Font indices from index on, slots and sizes counted by steps."},
    {"512", "surface, \"file\"", "The glyph sheet."},
    {"528", "cell, double, outline, x, y, width, height, origin x, origin y", "A glyph sheet cell."},
    {"544", "glyph, \"character\", flags, width", "A glyph of the sheet."},
    {"545", "glyph, size, slot, cell", "Which cell draws the glyph at a size in a slot."},
    {"767", "", "Frees the glyph sheet."},
    {"65535", "", "Deletes the fonts."},
};

// The usage line of this command has no result register, so operation 2 takes the target register
// as its own first operand. The 1 it stores covers failure as well as success: a script that waits
// on it won't hang on a picture that can't be loaded, but it can't tell from this value whether
// the picture is there. In operation 1 a negative count is settled at the moment of the call: with
// three pictures queued, -1 lets those three load, and a fourth queued later needs another call.
constexpr ControlOperation kSAsyncCtrl[] = {
    {"1", "count", "Lets the background loader load count queued pictures (all queued now when negative)."},
    {"2", "register, surface", "1 into the register when the surface's queued load has finished or failed, else 0."},
};

// Results go to the register named first in the usage line, so the rows list no register of their
// own, unlike those of kSAsyncCtrl. Operation 0 serves for a change of part of the budget, because
// values left out keep what they had, and its result shows the budget as it was set in the end.
// The codes are text that goes out as written, so the same number may be spelled in two ways:
// 0xFFFF here equals the 65535 in kFontCtrl. A search or comparison by text would miss that.
constexpr ControlOperation kSCashCtrl[] = {
    {"0", "5 values", "The picture cache's budget (values left out keep theirs); result as the budget set."},
    {"256", "word", "One of the cache's settings into the result register."},
    {"0xFFFF", "", "Empties the picture cache."},
};

// The slot isn't in the operand column because the usage line already puts it before the
// operation; each row acts on that slot. A table has to be made by 0 or loaded by 1 before the
// copying and filling operations have something to work on. 256 and 257 take the same four
// operands in the same order and differ in direction alone, so a wrong code overwrites the side
// meant as the source. The result of 256 is the number of words copied, which a script can hold
// against the count it asked for. The dimensions form an open list and so must come last.
constexpr ControlOperation kFreeDBCtrl[] = {
    {"0", "value, element bytes, n, dimensions...", "Makes an empty table in the slot."},
    {"1", "\"file\", value, \"format\", n, dimensions...", "Loads a text file of Dat into the slot; result the rows."},
    {"256", "first register, first word, count, row", "Copies words of a row into registers; result the words copied."},
    {"257", "first register, first word, count, row", "Copies registers into a row."},
    {"0x8000", "mode, first pair, count, object, amplitude, p, p2", "Fills the table with a curve of float pairs."},
    {"0xFFFF", "", "Frees the table."},
};

// A motion needs three things in order: a target named by 256, definitions stored by 512, and a
// program started by 768 that applies up to eight of them to the target. Standing characters are
// targets from 50 on, so character 3 is 53. Two readers write past the result register: 272 fills
// two registers, and 528 fills seventeen, so with result register 100 it overwrites 100 to 116.
// The result of 768 has to be 1 before a script counts on the program running. In 1024 a negative
// number of ticks stores the codes without playing them.
constexpr ControlOperation kAutoDBCtrl[] = {
    {"0", "", "Clears the motion tables."},
    {"1", "", "Refreshes the targets."},
    {"256", "target, kind, object", "Names a motion target (50 + n: standing character n)."},
    {"272", "target", "A target's kind into the result register, its index into the register after it."},
    {"512", "definition, kind, flags, values...", "Stores a motion definition."},
    {"528", "definition", "A definition's 17 words into the result register and the 16 after it."},
    {"768", "ticks, target, 8 definitions",
     "Starts a motion program of up to eight steps; result 1 when a slot took it."},
    {"800", "slot", "Stops a program."},
    {"832", "slot, all steps = 0", "Waits until the programs (-1: all) end."},
    {"833", "slot, all steps = 0", "Finishes the programs' steps."},
    {"1024", "ticks, character, 16 codes",
     "Stores a standing character's part codes; with ticks 0 or more plays the parts over them."},
    {"1025", "ticks, character, 16 codes", "The same, playing the pose and its step."},
    {"0xFFFF", "", "Resets the motion system."},
};

// An event can be named in two ways, and many codes come in pairs for that: 18, 22, 24 and 28 take
// an event index, 19, 23, 25 and 29 an id. An index means one record, while an id may be shared,
// so 19 removes entries of several events and 25 takes the first match. Empty is reported
// differently: 21 gives 0 for a free position, 50 gives -1 for an empty row. In 64 and its kin the
// fields are a mask: 0x7 is year, month and day, and 0x80000007 in 64 writes the view day's.
constexpr ControlOperation kEvtCtrl[] = {
    {"0", "", "Empties the icon, place and event tables and opens the calendar on 2005-03-15."},
    {"1", "id, \"name\"", "An icon record (up to 16)."},
    {"2", "id, set, 16 pairs", "An icon's picture list (set 0 or 1): pairs of picture and duration."},
    {"3", "id, \"name\", 12 values",
     "A place: icon x, y and depth, the marker's point, an unused word, three pairs of divisor and value."},
    {"4", "\"name\", id, 13 values",
     "An event: enable register, row, priority, place, category, category limit, days, own value, chance, icon cap, "
     "three weights."},
    {"16", "row", "Empties a row of plans (0 to 4; negative: all five)."},
    {"17", "row, position", "Removes the entry at the position."},
    {"18", "event index", "Removes every entry of the event."},
    {"19", "id", "Removes every entry of the events with that id."},
    {"21", "register, row, position", "The event index of a slot (0: free) into the register."},
    {"22", "row register, position register, event index", "Finds the next entry of the event."},
    {"23", "row register, position register, id", "Finds the next entry of an event with that id."},
    {"24", "row, event index", "Appends the event to the row."},
    {"25", "row, id", "Appends the first event with that id."},
    {"28", "row, position, event index", "Inserts the event at the position (0 to 15)."},
    {"29", "row, position, id", "Inserts the first event with that id."},
    {"31", "", "Closes the calendar."},
    {"32", "register, reseed", "Reseeds the random numbers when reseed is not 0, then stores their state."},
    {"33", "14 registers", "Reads an event into registers, with an optional weighted pick."},
    {"34", "event index, 11 registers", "Writes registers into an event."},
    {"35", "target, 4 registers", "Packs four bytes into the target register."},
    {"36", "source, 4 registers", "Unpacks the source register's bytes."},
    {"37", "id, 4 registers", "Packs into the enable register of every event with that id."},
    {"38", "id, 4 registers", "Unpacks the enable register of every event with that id."},
    {"39", "id register, index register", "Turns an event's id into its index or back."},
    {"48", "seed register, age", "The daily step: rolls the day's plans."},
    {"49", "", "Sorts every row."},
    {"50", "register, row", "The event index of the row's first entry (-1: empty)."},
    {"51", "row", "Drops the row's first entry."},
    {"64", "first register, fields, view days, today days, today minutes",
     "First writes today's fields (the view day's with 0x80000000) from the registers from the first one on (-1: "
     "none), then moves the view day and today, and reads the fields back into those registers (0x1 year, 0x2 month, "
     "0x4 day, 0x8 weekday, 0x400 weekday name, ...)."},
    {"65", "first register, fields", "Sets date fields from registers and reads them back."},
    {"66", "first register, fields", "Reads today's date fields into registers."},
    {"240", "", "Builds the map screen."},
    {"241", "state register, 3 unused, chosen icon", "One tick of the map screen."},
    {"242", "control register, 5 registers", "Where the mouse is and what was clicked on the map."},
    {"248", "first result register, first input register, count, exclusion mask", "Ranks values."},
};

// The item operations mirror the window ones 4096 higher: 0, 1, 2 and 16 to 19 become 4096, 4097,
// 4098 and 4112 to 4115. That is why the item rows can say "As 16" or "As 19", and a change to one
// of the window rows changes what its twin means. 3 and 24 have no such twin. Waiting is done by
// 18, 19 and their item forms, by 8210 and 8226 for scripted moves and playback, and by 8255. The
// window number comes from the usage line, before the operation, so the rows for windows don't
// list it.
constexpr ControlOperation kMenuCtrl[] = {
    {"0", "kind, flags, object, 4 values", "Defines a control window."},
    {"1", "\"name\"", "The window's name."},
    {"2", "\"text\"", "The window's text."},
    {"3", "entry, \"label\"", "A thread label of the window."},
    {"16", "index, value, word op",
     "A window word := the word combined with the value by the shared word operation codes; result the word."},
    {"17", "index, count, 0-10 values", "Sets count (at most ten) window words from the index on."},
    {"18", "index, value, word op, test",
     "Waits while the combined word fails the test (240 zero, 241 not zero, 242 above 0, ...)."},
    {"19", "mode, want",
     "Waits until the window is (want 1) or is not (0) shown and, by mode, takes input (1) or not (0)."},
    {"24", "n, index, value, test", "Suspends (n 1 or more) or resumes every window by a test of its word at index."},
    {"4096", "item, kind, flags, object, 4 values", "Defines an item of the window."},
    {"4097, 4098", "item, \"text\"", "An item's name or text."},
    {"4112", "item, index, value, word op", "As 16, on an item's words."},
    {"4113", "item, index, count, 0-10 values", "As 17, on an item's words."},
    {"4114", "item, index, value, word op, test", "As 18, on an item's words."},
    {"4115", "item, mode, want", "As 19, for the item within its window."},
    {"4128", "item", "Restarts the item's cell animation."},
    {"4352", "item, code, values...", "Runs an item action."},
    {"8192", "move, playback", "Scripted cursor moves and input playback on or off."},
    {"8208", "word, x, y, ticks", "Moves the cursor to a point over ticks."},
    {"8209", "what, index", "Reads the cursor move."},
    {"8210", "", "Waits for the cursor move."},
    {"8211", "", "Puts the cursor where the move left it."},
    {"8224", "word, values...", "Sets up input playback."},
    {"8225", "values...", "Reads the playback."},
    {"8226", "", "Waits for the playback."},
    {"8240 to 8245", "", "No effect."},
    {"8255", "", "Waits until no button is released."},
    {"0xFFFF", "", "Clears every control window."},
};

// A menu's words are written 32 at a time, so a word is found by dividing its number by 32: word
// 70 lies in block 2, which covers 64 to 95, at place 70 - 64 = 6. Operations 16 to 21 handle the
// menu's queue of requests, with 17 giving the count that bounds the n of the others. Clearing
// differs in reach: 0 closes and clears the menus as a whole, closing first and in reverse order
// of opening, while 16 drops just the requests of one menu. Row 1 cites a guide heading by its
// title, so renaming that heading makes the text stale.
constexpr ControlOperation kExCmdCtrl[] = {
    {"0", "", "Closes the open popup menus (last opened first), then clears every one."},
    {"1", "menu, block, 32 words",
     "Block b of a popup menu: its words 32b to 32b + 31 (see The quit menu in the guide)."},
    {"2", "menu, block, word index", "Reads one word of a block of a popup menu into the result register."},
    {"16", "menu", "Removes the menu's queued requests."},
    {"17", "menu", "Counts the menu's queued requests, into the result register."},
    {"18", "menu, n", "Reads queued request n into the result register."},
    {"19", "menu, n, request", "Inserts a request at n."},
    {"20", "menu, n, request", "Replaces request n."},
    {"21", "menu, n", "Removes request n."},
};

// Reading a field uses the code of the setting operation plus 16: 16 to 31 become 32 to 47, and
// 146 becomes 162. The usage line has no result register because operation 1 chooses it among the
// configuration registers, so 1 has to run before the results of 64 and 65 land where a script
// looks. 48 and 50 take an index, 49 and 51 find the entry by id and sub-id. A mask excludes: with
// mask 0x3, statuses 0x1, 0x4 and 0x0 leave the second and third entry, and 65 then reports 2.
constexpr ControlOperation kSLGPrmCtrl[] = {
    {"0", "", "Empties the parameter table."},
    {"1", "values...", "The configuration registers (the result register among them)."},
    {"2", "values...", "The configuration values."},
    {"3", "row, values...", "A row of the table (0 to 7)."},
    {"16 to 31, 146", "values...", "Sets fields of an entry."},
    {"32 to 47, 162", "values...", "Reads fields of an entry."},
    {"48", "row, index, slot, class, roll", "Tests an entry's availability and writes the outcome."},
    {"49", "row, id, sub-id, slot, class, roll", "The same, for the entry of an id."},
    {"50", "index", "Marks an entry done."},
    {"51", "id, sub-id", "Marks the entry of an id done."},
    {"64", "row, slot, class, mask, roll",
     "Writes the result of the n-th entry (n from the pick register) whose status has none of the mask's bits into a "
     "row; 1 when found."},
    {"65", "register, capacity, slot, class, mask",
     "The indices of the entries whose status has none of the mask's bits into registers (-1 after them); result their "
     "count."},
    {"66", "slot A, slot B, id, sub-id", "A planned cost."},
    {"80", "row, flags", "Applies an outcome."},
};

// The filling codes are built from a base and an offset. The base picks the shape: 256 a constant,
// 272 a ramp, 288 a sine wave, 304 a decaying one. The offset 0 to 3 picks the place: 0 and 1 are
// words 0 and 1 of the radius table, 2 and 3 the same words of the angle table. So 290 = 288 + 2
// puts a sine wave into word 0 of the angle table. "The same" and "likewise" lean on the row
// above, so the order of these rows carries meaning. A map must be built by 0, 1 or 16 before it
// can be filled.
constexpr ControlOperation kAxisMapCtrl[] = {
    {"0", "width, height, radius entries, angle entries", "Builds a polar axis map in the slot."},
    {"1", "width, height, radius entries, angle entries", "Builds a rotation axis map."},
    {"16", "width, height, radius entries, angle entries", "Builds a lens axis map."},
    {"256, 257", "value", "Word 0 or 1 of every radius table entry := the value."},
    {"258, 259", "value", "The same in the angle table."},
    {"272, 273, 274, 275", "4 parameters", "A ramp into word 0 or 1 of the radius (272, 273) or angle table."},
    {"288, 289, 290, 291", "4 parameters", "A sine wave, likewise."},
    {"304, 305, 306, 307", "4 parameters", "A decaying sine wave, likewise."},
};

// The size grows as a power of two in the sum of the first three operands: 4, 4 and 2 give 2^10 =
// 1024 entries, and raising one of them by 1 doubles that to 2048. The fourth operand has no part
// in the size. The slot is in the usage line, so neither row lists it, and a slot that was built
// stays in use until 255 releases it. That code has a meaning within this command alone; in
// kIMMCtrl 255 clears a field.
constexpr ControlOperation kPrmMapCtrl[] = {
    {"0", "a, b, c, d", "Builds a parameter map of 2^(a + b + c) entries in the slot (the displacement effect's)."},
    {"255", "", "Releases the slot."},
};

// There are two ways to start: 0 plays at once, while 16 on an empty slot sets the movie up
// without running it, may be repeated to mix in more sources, and needs 32 to run the result. The
// flags join two parts: 0x10001 reads the movie into memory and shows its picture, whereas 0x20000
// alone copies it to a file and leaves the picture unshown, as its low 16 bits are 0. The name
// keeps the second place even where a row has no use for it, so the values after it start at the
// third. 128 to 130 write to a register given as an operand.
constexpr ControlOperation kMovieS[] = {
    {"0", "slot, \"name\", surface, x, y, width, height, flags, loop",
     "Plays a movie of `Movie/` in the slot (0 to 7), placed at x, y (a width or height below 0: the movie's own), "
     "bound to the surface; loop 1 starts it again at its end. Flags 0x10000 read it whole into memory first, 0x20000 "
     "copy a packed movie to a temporary file first; the low 16 bits, when not 0, show its picture."},
    {"1", "slot", "Stops and closes the slot (-1: every slot)."},
    {"2", "slot, \"\", surface, x, y, width, height, flags",
     "Places a slot's movie again (flags: its low 16 bits, when not 0, show the picture)."},
    {"3", "slot, \"\", loop", "Sets whether the slot's movie starts again at its end."},
    {"4", "slot, \"\", pause", "Pauses (1) or resumes (0) the slot's movie (slot -1: every slot)."},
    {"16", "slot, \"name\", surface, x, y, width, height, flags, loop",
     "Adds a source to the slot, mixed into its picture at x, y, width, height; on an empty slot it sets the slot up "
     "without running it."},
    {"32", "slot", "Runs the slot's movie as it is set up (after 16)."},
    {"128", "slot, \"\", register", "1 into the register while the slot's movie runs, else 0."},
    {"129", "slot, \"\", register", "The slot's loop setting into the register."},
    {"130", "slot, \"\", register", "1 into the register while the slot's movie is paused, else 0."},
};

// Two thumbnails are kept apart, the current page's and the preview, and the drawing code is the
// taking code plus 16: 16 and 32 for the page, 17 and 33 for the preview. Order matters in two
// places. A retake by 16 has to come before the `ISave` that is meant to write it, and an
// `ILoadReg` puts a slot's thumbnail in place of a preview taken earlier by 17. Drawing isn't
// scaled by the script: at x 10, y 20 the 120 x 90 picture covers columns 10 to 129 and rows 20 to
// 109.
constexpr ControlOperation kScrSnap[] = {
    {"0", "surface", "The surface the page thumbnails are taken from (1001: the screen as last drawn)."},
    {"16", "surface",
     "Takes the current page's thumbnail again, from the surface, without a new page; the next `ISave` writes it."},
    {"17", "surface", "Takes the preview thumbnail from the surface."},
    {"32", "surface, x, y", "Draws the current page's thumbnail (120 x 90) into the surface at x, y."},
    {"33", "surface, x, y",
     "Draws the preview thumbnail (120 x 90) into the surface at x, y; `ILoadReg` puts a slot's thumbnail there."},
};

// For 0 and 1 the operation code is itself the new value, so the operand column is empty; setting
// 17 in kCfgCtrlSettings does the like with a separate operand. Because 0 and 1 are kept in a
// register and in the global save, a change meant for a few lines of text outlasts them unless it
// is bracketed: 128, then 0, the text, then 129 brings back smoothing if it was on before. 129
// depends on an earlier 128, since that is what fills the value it puts back.
constexpr ControlOperation kMsgSmooth[] = {
    {"0, 1", "", "Text smoothing off (0) or on (1), kept in register 9 and the global save."},
    {"128", "", "Keeps the smoothing in force aside."},
    {"129", "", "Puts the smoothing kept aside by 128 back."},
};

// The sets are filled before use: 0 clears them, and 1 adds one voice for each call. Several calls
// for the same set and entry give that entry several voices, from which 16 plays one. As 1 adds
// and doesn't replace, running the set-up a second time without 0 in front puts the same voices in
// again. The answer of 16 goes to a register that may be left out, with -1 as its default, while
// 17 requires one, followed by an operand that is unused but has no default and so must still be
// written.
constexpr ControlOperation kSysVoice[] = {
    {"0", "", "Clears the system voice sets."},
    {"1", "set, entry, weight, flags, \"name\"", "Adds a voice to a set's entry."},
    {"16", "channel, set, entry, register = -1",
     "Plays a voice of the set's entry on the channel; 1 into the register when one played."},
    {"17", "register, unused", "1 into the register while a system voice plays."},
};

// Ties a table to its command name and usage line. Taking the rows by reference to an array lets
// the compiler work out N, so the stored count follows the table when rows are added or removed:
// kPrmMapCtrl gives 2, kMovieS 10. A plain pointer won't compile here, which rules out passing a
// table whose length is lost. The result refers to the rows and doesn't hold them, so the argument
// must outlive it. The tables above do, being constants at namespace scope that exist for the
// whole run; a local array would not.
template <size_t N>
constexpr ControlOperations Of(const char* command, const char* usage, const ControlOperation (&rows)[N]) {
  // The values are matched to the members of ControlOperations by position, not by name. The
  // command and the usage line are both texts, so swapping them, here or in a call, would still
  // compile and would show up just as a wrong heading on the page. A change to the order of the
  // struct's members has to be repeated in this line.
  return {command, usage, rows, N};
}

}  // namespace

// The order of this list, not that of the tables above, is the order a reader of the array meets
// them in, so kCfgCtrlSettings must stay right behind kCfgCtrl. It has seventeen entries for
// sixteen commands, as CfgCtrl appears twice. The usage line supplies what the rows leave out, and
// its order varies: for MenuCtrl, row 4098 reads as result register, window, 4098, item, "text",
// while for AxisMapCtrl the operation comes first and the slot after it. A new table in the
// unnamed namespace has no effect until it is entered here or in kSilentOperations.
const ControlOperations kControlOperations[] = {
    Of("IMMCtrl", "IMMCtrl result register, op, ...", kIMMCtrl),
    Of("CfgCtrl", "CfgCtrl op, ...", kCfgCtrl),
    Of("CfgCtrl 0xFF00", "CfgCtrl 0xFF00, op, ...", kCfgCtrlSettings),
    Of("HistoryCtrl", "HistoryCtrl op, result register, ...", kHistoryCtrl),
    Of("MenuCtrl", "MenuCtrl result register, window, op, ...", kMenuCtrl),
    Of("FontCtrl", "FontCtrl unused, op, ...", kFontCtrl),
    Of("CurCtrl", "CurCtrl unused, op, ...", kCurCtrl),
    Of("AutoDBCtrl", "AutoDBCtrl result register, op, ...", kAutoDBCtrl),
    Of("EvtCtrl", "EvtCtrl op, ...", kEvtCtrl),
    Of("FreeDBCtrl", "FreeDBCtrl result register, slot, op, ...", kFreeDBCtrl),
    Of("SCashCtrl", "SCashCtrl result register, op, ...", kSCashCtrl),
    Of("SAsyncCtrl", "SAsyncCtrl op, ...", kSAsyncCtrl),
    Of("IQSaveCtrl", "IQSaveCtrl op, ...", kIQSaveCtrl),
    Of("ExCmdCtrl", "ExCmdCtrl result register, op, ...", kExCmdCtrl),
    Of("SLGPrmCtrl", "SLGPrmCtrl op, ...", kSLGPrmCtrl),
    Of("AxisMapCtrl", "AxisMapCtrl op, slot, ...", kAxisMapCtrl),
    Of("PrmMapCtrl", "PrmMapCtrl op, slot, ...", kPrmMapCtrl),
};
// Dividing the size of the whole array by that of one element gives the number of entries, 17 as
// it stands, and it follows the list when an entry is added. The division has to be done in this
// file and after the array, because its length comes from the initializer; code that sees a
// declaration without a length can't use sizeof on it and needs this constant. The value is a
// compile-time constant, so it is already right when other files' static objects are being set up.
const size_t kControlOperationsCount = sizeof kControlOperations / sizeof kControlOperations[0];

// These four commands have the same kind of tables, built by the same function, but sit in a list
// with its own count, so a loop over kControlOperations doesn't reach them and a reader that wants
// the full set has to walk both. A command belongs in one list or the other, as nothing here
// checks for duplicates. None of the four usage lines has a result register: MovieS and SysVoice
// name the register for an answer among a row's operands, and the rows of ScrSnap and MsgSmooth
// give no such register.
const ControlOperations kSilentOperations[] = {
    Of("MovieS", "MovieS op, ...", kMovieS),
    Of("ScrSnap", "ScrSnap op, ...", kScrSnap),
    Of("MsgSmooth", "MsgSmooth op", kMsgSmooth),
    Of("SysVoice", "SysVoice op, ...", kSysVoice),
};
// Gives 4 as the list stands. Both arrays have the same element type, so naming the wrong one in
// this division would compile: with kControlOperations on top it would yield 17, and a loop over
// the four entries here would run thirteen past the end. A further list needs a count of its own,
// made from its own name.
const size_t kSilentOperationsCount = sizeof kSilentOperations / sizeof kSilentOperations[0];

}  // namespace qbsc
