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

}  // namespace qbsc
