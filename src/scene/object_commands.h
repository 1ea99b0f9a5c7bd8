// The object commands: scripts create display objects and set the drawing
// fields the next composition reads. They write fields and changed marks
// only; nothing is drawn here.
#pragma once

#include <cstdint>

#include "display/surface/surface_table.h"

namespace emaki {

// Shows, hides or restores objects by group mask; `push` saves the old
// value first (three deep). Also used by the message hiding and thumbnails.
int SetGroupVisibility(int32_t mode, uint32_t mask, int32_t op, int32_t push);

// The clip table index for the rectangle (appended when new), stored as the
// object's ClipIndex when it exists; -1 when the table is full.
int AddClipRect(int objectIndex, const Rect& rect);

// Cell `cell` of the surface's cell table (-1: the object's own source)
// becomes the object's source rectangle and origin. 0 when the object, the
// surface or its table is missing, or the cell lies past the table's end.
int ApplySurfaceCell(int objectIndex, int32_t cell, int32_t surface);

void BindObjectPlacementCommands();
void BindObjectAppearanceCommands();
void BindObjectLinkCommands();

}  // namespace emaki
