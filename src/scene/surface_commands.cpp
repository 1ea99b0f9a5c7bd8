#include "scene/surface_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/picture_cache.h"
#include "display/picture_loader.h"
#include "display/surface/surface_history.h"
#include "display/surface/surface_table.h"
#include "display/surface_copy.h"
#include "files/path_names.h"
#include "files/resource_resolver.h"
#include "platform/text_encoding.h"
#include "scene/command_support.h"
#include "script/command_table.h"
#include "script/statement_place.h"
#include "text/text_box.h"

namespace emaki {
namespace {

// SInit keeps 994..999: the work copy, the cursor sheet and its save buffer.
constexpr int kFirstKeptSurface = 994;
constexpr int32_t kDefaultCacheHint = 256;
constexpr Rect kScreenPage{0, 0, 800, 600};
constexpr int kPrintfLayoutOperands = 12;
constexpr int kPrintfValueCount = 16;
constexpr uint32_t kGraphSearchFlags = 0x1010100;

struct CellListState {
  int32_t target = -1;
  std::vector<SurfaceCell> cells;
};

struct SurfaceCommandState {
  SurfaceNameTableRecord names{};
  CellListState cellList;
};

SurfaceCommandState& State() {
  static SurfaceCommandState state;
  return state;
}

// A picture the loader has finished for the slot comes in before a
// command reads or draws on it, as if it had come in the moment it was
// done; the page names resolve first. A command of two slots takes both
// in before it reads either.
int TakeInPicture(int surface) {
  HandOverLoadedPicture(ResolvePageSlot(surface));
  return surface;
}

// At most `limit` bytes, never ending between a lead byte and its trail.
size_t CutOnCharacter(std::string_view text, size_t limit) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t width = platform::IsCp932LeadByte(static_cast<uint8_t>(text[n])) && n + 1 < text.size() ? 2 : 1;
    if (n + width > limit) break;
    n += width;
  }
  return n;
}

std::string FetchFileName(OperandCursor* cursor) {
  std::string name = FetchText(cursor, kNameBufferSize);
  FixPathSeparators(name);
  return name;
}

// The slot the next picture placed on the surface names: its history count
// after the placement, minus 1.
int PlacedPictureSlot(int surface) {
  const SurfaceHistoryEntry* entry = FindSurfaceHistoryEntry(surface);
  return entry ? std::max(0, entry->partCount - 1) : 0;
}

// --- commands ---

void SInit(OperandCursor*) {
  if (ReplayGateClosed()) return;
  for (int n = 0; n < kFirstKeptSurface; ++n) {
    DropQueuedPicture(n);
    FreeSurfaceSlot(n);
  }
  State().names = {};
}

// With a file: 1 when the surface's picture and the file resolve to the same
// resource, found in the same place. The surface's name is often the
// resolved path itself, which is found as it stands where the script's
// bare name is found through the kind's folder and extension: how the name
// led to the file does not make it another file. The name is the whole
// one: its 31-byte stamp may name no file.
int SameResource(int surface, std::string_view file) {
  std::string own, asked;
  uint32_t ownWhere = 0, askedWhere = 0;
  const std::string name = SurfaceWholeName(surface);
  if (name.empty() || !ResolveResourcePath(&own, kNameBufferSize, &ownWhere, name, "Graph", kGraphSearchFlags) ||
      !ResolveResourcePath(&asked, kNameBufferSize, &askedWhere, file, "Graph", kGraphSearchFlags))
    return 0;
  return EqualsNoCase(own, asked) && (ownWhere & ~kFoundByKind) == (askedWhere & ~kFoundByKind) ? 1 : 0;
}

void SChk(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t surface = FetchIntOr(cursor, -1);
  const std::string file = FetchFileName(cursor);
  if (reg < 0) return;
  // The state of the newest queued load, not of the record it replaces.
  const QueuedLoad state = QueuedLoadState(surface);
  const bool ready = SurfaceSlot(surface) && state != QueuedLoad::kWaiting;
  if (!ready) return StoreResult(reg, 0);
  StoreResult(reg, file.empty() ? 1 : SameResource(surface, file));
}

uint32_t SurfaceKindFlags(int32_t mode) {
  if (mode == 0) return 0;
  if (mode == 1 || mode == 2) return kSurfaceSystemMemory;
  return static_cast<uint32_t>(mode);
}

// An equal-size copy as the script gives it: positions and sizes unchecked.
struct CopyArea {
  int32_t dx, dy, sx, sy, width, height;
};

// One axis of an equal-length pair, clipped to both limits in 64 bits.
bool ClipAxis(int64_t d, int64_t s, int64_t length, int32_t dLo, int32_t dHi, int32_t sLo, int32_t sHi, int32_t* dFrom,
              int32_t* sFrom, int32_t* clipped) {
  const int64_t skip = std::max({int64_t{0}, dLo - d, sLo - s});
  const int64_t end = std::min({length, dHi - d, sHi - s});
  if (end <= skip) return false;
  *dFrom = static_cast<int32_t>(d + skip);
  *sFrom = static_cast<int32_t>(s + skip);
  *clipped = static_cast<int32_t>(end - skip);
  return true;
}

// Clips the destination and the source together, each to its bounds, so
// that no sum of a position and a size overflows; false when nothing is left.
bool ClipCopy(const CopyArea& a, const Rect& destBounds, const Rect& sourceBounds, Rect* dest, Rect* source) {
  int32_t dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
  if (!ClipAxis(a.dx, a.sx, a.width, destBounds.left, destBounds.right, sourceBounds.left, sourceBounds.right, &dx, &sx,
                &w) ||
      !ClipAxis(a.dy, a.sy, a.height, destBounds.top, destBounds.bottom, sourceBounds.top, sourceBounds.bottom, &dy,
                &sy, &h))
    return false;
  *dest = Rect{dx, dy, dx + w, dy + h};
  *source = Rect{sx, sy, sx + w, sy + h};
  return true;
}

void SMake(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t width = FetchIntOr(cursor, 0);
  const int32_t height = FetchIntOr(cursor, 0);
  const int32_t mode = FetchIntOr(cursor, 0);
  DropQueuedPicture(surface);
  CreateSurfaceSlot(surface, width, height, SurfaceKindFlags(mode));
  ClearSurfaceNames(surface);
}

void LoadPic(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const std::string file = FetchFileName(cursor);
  const int32_t flags = FetchIntOr(cursor, 0);
  const int32_t cacheHint = FetchIntOr(cursor, kDefaultCacheHint);
  DXGLloadSurf(surface, file, static_cast<uint32_t>(flags), cacheHint);
  // The whole picture is new: names of pictures placed on the old one go.
  ClearSurfaceNames(surface);
  RecordSurfaceName(surface, 0, file);
}

enum AsyncOp : int32_t { kGrantBudget = 1, kLoadDone = 2 };

void SAsyncCtrl(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t op = FetchIntOr(cursor, 0);
  if (op == kGrantBudget) return GrantLoadBudget(FetchIntOr(cursor, 0));
  if (op != kLoadDone) return ReportUnknownOperation("SAsyncCtrl", op);
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t surface = FetchIntOr(cursor, -1);
  if (reg < 0 || surface >= kNamedSurfaceCount) return StoreResult(reg, 0);
  // A failed load is done whether or not it left a surface: a wait on it
  // must end. Whether a picture is there is SChk's to say.
  const QueuedLoad state = QueuedLoadState(surface);
  StoreResult(reg, state == QueuedLoad::kLoaded || state == QueuedLoad::kFailed ? 1 : 0);
}

void SSize(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t widthReg = FetchIntOr(cursor, -1);
  const int32_t heightReg = FetchIntOr(cursor, -1);
  const SurfaceRecord* s = SurfaceSlot(TakeInPicture(surface));
  if (widthReg >= 0) StoreResult(widthReg, s ? s->width : 0);
  if (heightReg >= 0) StoreResult(heightReg, s ? s->height : 0);
}

void LoadPicAdd(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  const std::string file = FetchFileName(cursor);
  const int32_t key = FetchIntOr(cursor, static_cast<int32_t>(kNoColourKey));
  const int32_t flags = FetchIntOr(cursor, 0);
  const int32_t cacheHint = FetchIntOr(cursor, kDefaultCacheHint);
  LoadPictureAdd(surface, x, y, file, static_cast<uint32_t>(flags), static_cast<uint32_t>(key), cacheHint);
  RecordSurfaceName(surface, PlacedPictureSlot(surface), file);
}

void LoadPicAddA(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t maskSurface = FetchIntOr(cursor, -1);
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  const std::string colourFile = FetchFileName(cursor);
  const std::string maskFile = FetchFileName(cursor);
  const int32_t flags = FetchIntOr(cursor, 0);
  const int32_t cacheHint = FetchIntOr(cursor, kDefaultCacheHint);
  LoadPictureAddMask(surface, maskSurface, x, y, colourFile, maskFile, static_cast<uint32_t>(flags), cacheHint);
  RecordSurfaceName(surface, PlacedPictureSlot(surface), colourFile);
  RecordSurfaceName(maskSurface, PlacedPictureSlot(maskSurface), maskFile);
}

// Not gated: the mode word is bookkeeping a replay must keep.
void SMode(OperandCursor* cursor) {
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t bits = FetchIntOr(cursor, 0);
  const int32_t op = FetchIntOr(cursor, 1);
  if (!SurfaceSlot(TakeInPicture(surface))) return;
  const uint32_t mode = SurfaceMode(surface);
  const auto b = static_cast<uint32_t>(bits);
  switch (op) {
    case 0: SetSurfaceMode(surface, mode & ~b); break;
    case 2: SetSurfaceMode(surface, mode ^ b); break;
    case -1: StoreResult(bits, static_cast<int32_t>(mode)); break;
    default: SetSurfaceMode(surface, mode | b); break;
  }
}

void SErase(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  if (surface >= 0) {
    DropQueuedPicture(surface);
    FreeSurfaceSlot(surface);
    ClearSurfaceNames(surface);
    return;
  }
  for (int n = 0; n < kNamedSurfaceCount; ++n) {
    DropQueuedPicture(n);
    FreeSurfaceSlot(n);
  }
  State().names = {};
}

// Negative sizes reach the surface's right and bottom edges.
void SFillR(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  const int32_t x = FetchIntOr(cursor, 0);
  const int32_t y = FetchIntOr(cursor, 0);
  int32_t width = FetchIntOr(cursor, 0);
  int32_t height = FetchIntOr(cursor, 0);
  const int32_t colour = FetchIntOr(cursor, 0);
  const SurfaceRecord* s = SurfaceSlot(ResolvePageSlot(TakeInPicture(surface)));
  if (!s) return;
  // In 64 bits: the script's position and size may reach past int32.
  const int64_t right = width < 0 ? s->width : int64_t{x} + width;
  const int64_t bottom = height < 0 ? s->height : int64_t{y} + height;
  const auto inside = [](int64_t v, int32_t limit) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, limit)); };
  const Rect r{inside(x, s->width), inside(y, s->height), inside(right, s->width), inside(bottom, s->height)};
  FillSurface(surface, &r, static_cast<uint32_t>(colour));
}

void SCopy(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t dest = FetchIntOr(cursor, -1);
  const int32_t source = FetchIntOr(cursor, -1);
  TakeInPicture(dest);
  TakeInPicture(source);
  const SurfaceRecord* d = SurfaceSlot(ResolvePageSlot(dest));
  const SurfaceRecord* s = SurfaceSlot(ResolvePageSlot(source));
  if (!d || !s) return;
  const Rect r{0, 0, std::min(d->width, s->width), std::min(d->height, s->height)};
  CopySurfaceRaw(source, r, dest, r, kNoColourKey);
}

void SCopyR(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t dest = FetchIntOr(cursor, -1);
  const int32_t dx = FetchIntOr(cursor, 0);
  const int32_t dy = FetchIntOr(cursor, 0);
  const int32_t source = FetchIntOr(cursor, -1);
  const int32_t sx = FetchIntOr(cursor, 0);
  const int32_t sy = FetchIntOr(cursor, 0);
  const int32_t width = FetchIntOr(cursor, 0);
  const int32_t height = FetchIntOr(cursor, 0);
  TakeInPicture(dest);
  TakeInPicture(source);
  const SurfaceRecord* d = SurfaceSlot(ResolvePageSlot(dest));
  const SurfaceRecord* s = SurfaceSlot(ResolvePageSlot(source));
  if (!d || !s) return;
  Rect dr, sr;
  if (!ClipCopy({dx, dy, sx, sy, width, height}, Rect{0, 0, d->width, d->height}, Rect{0, 0, s->width, s->height}, &dr,
                &sr))
    return;
  CopySurfaceRect(source, sr, dest, dr, kNoColourKey);
}

// One byte lane of every pixel into another lane. Beyond the screen page's
// bounds the rectangles are also kept inside both surfaces, and a lane that
// is not a byte of the pixel copies nothing.
void SCopyRL(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  int32_t v[10];
  for (int32_t& value : v) value = FetchIntOr(cursor, 0);
  const auto [dest, destByte, dx, dy, source, sourceByte, sx, sy, width, height] = v;
  TakeInPicture(dest);
  TakeInPicture(source);
  SurfaceRecord* d = SurfaceSlot(ResolvePageSlot(dest));
  SurfaceRecord* s = SurfaceSlot(ResolvePageSlot(source));
  if (!d || !s || destByte < 0 || destByte >= d->bytesPerPixel || sourceByte < 0 || sourceByte >= s->bytesPerPixel)
    return;
  const Rect destBounds{0, 0, std::min(d->width, kScreenPage.right), std::min(d->height, kScreenPage.bottom)};
  Rect dr, sr;
  if (!ClipCopy({dx, dy, sx, sy, width, height}, destBounds, Rect{0, 0, s->width, s->height}, &dr, &sr)) return;
  const uint8_t* sp = LockSurfaceRecord(s, 1);
  uint8_t* dp = LockSurfaceRecord(d, 1);
  if (!sp || !dp) return;
  NoteSurfaceWrite(*d);
  for (int32_t row = 0; row < dr.bottom - dr.top; ++row) {
    const uint8_t* from = sp + static_cast<ptrdiff_t>(sr.top + row) * s->pitch +
                          static_cast<ptrdiff_t>(sr.left) * s->bytesPerPixel + sourceByte;
    uint8_t* to = dp + static_cast<ptrdiff_t>(dr.top + row) * d->pitch +
                  static_cast<ptrdiff_t>(dr.left) * d->bytesPerPixel + destByte;
    for (int32_t col = 0; col < dr.right - dr.left; ++col, from += s->bytesPerPixel, to += d->bytesPerPixel)
      *to = *from;
  }
  LockSurfaceRecord(s, 0);
  LockSurfaceRecord(d, 0);
}

// The twelve layout operands take their places among the text box's
// sixteen; the format is formatted by the text box's own typed formatter.
void SPrintf(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  const int32_t surface = FetchIntOr(cursor, -1);
  int32_t l[kPrintfLayoutOperands + 1] = {};
  for (int i = 1; i <= kPrintfLayoutOperands; ++i) l[i] = FetchIntOr(cursor, 0);
  const std::string format = FetchText(cursor, kTextBufferSize);
  std::array<Instruction, kPrintfValueCount> values{};
  size_t count = 0;
  while (count < values.size() && HasOperand(cursor)) FetchValue(cursor, &values[count++]);
  TakeInPicture(surface);
  const TextBoxLayout box{surface, 0,    0, l[3], l[4], l[1],  l[2],  1,    l[5],
                          l[6],    l[7], 1, l[8], l[9], l[10], l[11], l[12]};
  PrintTextBoxArgs(box, format, std::span<const Instruction>(values.data(), count));
}

int RowOf(std::string_view name) {
  for (int row = 0; row < kCommandCount; ++row)
    if (name == CommandRow(row).name) return row;
  return -1;
}

// The cell table is built by a called block of CellI commands; the call and
// the return are the script's own, with their stack checks and messages.
void CellTSet(OperandCursor* cursor) {
  CellListState& list = State().cellList;
  list.target = FetchIntOr(cursor, -1);
  list.cells.clear();
  static const int callRow = RowOf("Call");
  RunHandlerOf(callRow)(cursor);
}

void CellTReset(OperandCursor* cursor) {
  if (ReplayGateClosed()) return;
  FreeSurfaceCells(TakeInPicture(FetchIntOr(cursor, -1)));
}

// A table of only the end cell: the surface layer copies no empty table, so
// it is attached unowned from here.
SurfaceCell g_endOnlyTable[1] = {};

void CellI(OperandCursor* cursor) {
  SurfaceCell c{};
  for (int32_t* field : {&c.sourceX, &c.sourceY, &c.width, &c.height, &c.originX, &c.originY})
    *field = FetchIntOr(cursor, 0);
  CellListState& list = State().cellList;
  if (c.width != 0 && c.height != 0) {
    list.cells.push_back(c);
    return;
  }
  TakeInPicture(list.target);
  if (list.cells.empty()) {
    SetSurfaceCells(list.target, g_endOnlyTable, 0);
  } else {
    list.cells.push_back(SurfaceCell{});
    SetSurfaceCells(list.target, list.cells.data(), 1);
  }
  list.cells = {};
  static const int returnRow = RowOf("Return");
  RunHandlerOf(returnRow)(cursor);
}

enum CacheOp : int32_t { kSetBudget = 0, kReadSetting = 256, kClearCache = 0xFFFF };

int32_t CacheWord(int32_t reg, int32_t selector) {
  const std::array<uint32_t, 5> settings = PictureCacheSettings();
  if (selector >= 0 && selector < 5) return static_cast<int32_t>(settings[static_cast<size_t>(selector)]);
  if (selector == 256) return static_cast<int32_t>(PictureCacheBudget());
  if (selector == 257) return static_cast<int32_t>(PictureCacheBytesUsed());
  return reg;
}

// Not gated: the cache is the machine's, not the page's.
void SCashCtrl(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t op = FetchIntOr(cursor, -1);
  if (op == kSetBudget) {
    std::array<uint32_t, 5> v = PictureCacheSettings();
    for (uint32_t& value : v) value = static_cast<uint32_t>(FetchIntOr(cursor, static_cast<int32_t>(value)));
    StoreResult(reg, SetPictureCacheBudget(v[0], v[1], v[2], v[3], v[4]));
  } else if (op == kReadSetting) {
    StoreResult(reg, CacheWord(reg, FetchIntOr(cursor, -1)));
  } else if (op == kClearCache) {
    StoreResult(reg, ClearPictureCache());
  } else {
    ReportUnknownOperation("SCashCtrl", op);
  }
}

}  // namespace

SurfaceNameTableRecord& SurfaceNameTable() { return State().names; }

bool RecordSurfaceName(int surface, int slot, std::string_view file) {
  if (surface < 0 || surface >= kNamedSurfaceCount || slot < 0 || slot >= kSurfaceNameSlots) return false;
  const std::string_view name = file.substr(FindFileName(file));
  char* at = State().names[static_cast<size_t>(surface)].data() + slot * kSurfaceNameBytes;
  std::memset(at, 0, kSurfaceNameBytes);
  std::memcpy(at, name.data(), CutOnCharacter(name, kSurfaceNameBytes - 1));
  return true;
}

std::string_view SurfaceNameAt(int surface, int slot) {
  if (surface < 0 || surface >= kNamedSurfaceCount || slot < 0 || slot >= kSurfaceNameSlots) return {};
  const char* at = State().names[static_cast<size_t>(surface)].data() + slot * kSurfaceNameBytes;
  return {at, strnlen(at, kSurfaceNameBytes)};
}

void ClearSurfaceNames(int surface) {
  if (surface >= 0 && surface < kNamedSurfaceCount) State().names[static_cast<size_t>(surface)].fill(0);
}

void BindSurfaceCommands() {
  static constexpr struct {
    const char* name;
    RunHandler handler;
  } kRows[] = {
      {"SInit", SInit},           {"SChk", SChk},       {"SMake", SMake},           {"LoadPic", LoadPic},
      {"SAsyncCtrl", SAsyncCtrl}, {"SSize", SSize},     {"LoadPicAdd", LoadPicAdd}, {"LoadPicAddA", LoadPicAddA},
      {"SMode", SMode},           {"SErase", SErase},   {"SFillR", SFillR},         {"SCopy", SCopy},
      {"SCopyR", SCopyR},         {"SCopyRL", SCopyRL}, {"SPrintf", SPrintf},       {"CellTSet", CellTSet},
      {"CellTReset", CellTReset}, {"CellI", CellI},     {"SCashCtrl", SCashCtrl},
  };
  for (const auto& row : kRows) BindRunHandler(row.name, row.handler);
}

void ResetSurfaceCommands() { State() = SurfaceCommandState{}; }

}  // namespace emaki
