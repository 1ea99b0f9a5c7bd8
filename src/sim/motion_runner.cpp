#include "sim/motion_runner.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "display/picture_loader.h"
#include "display/surface/surface_table.h"
#include "display/surface_copy.h"
#include "input/buttons.h"
#include "scene/frame_words.h"
#include "scene/image_filters.h"
#include "script/fixed_math.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "services/file_registry.h"
#include "services/global_save.h"
#include "services/run_modes.h"
#include "services/thumbnails.h"
#include "sim/free_db.h"
#include "sim/motion_tables.h"

namespace emaki {
namespace {

constexpr int32_t kHalfWidth = kMotionScreenWidth / 2;
constexpr int32_t kHalfHeight = kMotionScreenHeight / 2;
// Words 0 to 34 are what the steps address; a register block must hold them.
constexpr int32_t kTargetWords = 35;
constexpr int32_t kLastRegisterBlock = kRegisterCount - kTargetWords;  // 4965
constexpr int kProjectionCentreX = kWorkWords;
constexpr int kProjectionCentreY = kWorkWords + 1;
constexpr uint32_t kPartPictureKey = 0xFF00FF00;
constexpr char kPlacementTable[] = "ch_pos";
constexpr char kPlacementFormat[] = "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d";
constexpr uint32_t kPlacementRowBytes = 16 * 4;
constexpr int kRegistryKindValue = 0;
constexpr int kRegistryNumberValue = 2;
constexpr int kRegistryXValue = 6;
constexpr int kRegistryYValue = 7;

bool InRange(int32_t n, int32_t count) { return n >= 0 && n < count; }

// Counters and sums wrap as the 32-bit words they are.
int32_t Wrapped(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// Products and quotients of script values wrap instead of overflowing.
int64_t Mul(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
int64_t Add(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t Quot(int64_t a, int64_t b) { return b == -1 ? Mul(a, -1) : a / b; }

int32_t Truncated(double v) {
  if (!(v > -2147483649.0)) return v > 0 ? INT32_MAX : INT32_MIN;  // NaN and below the range
  if (v >= 2147483648.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// The words of a target: an object's record, registers from the index on,
// or an object's local variables; null when there is none.
int32_t* TargetBlock(const MotionTarget& target) {
  switch (target.kind) {
    case kMotionTargetRegisters:
      return InRange(target.index, kLastRegisterBlock + 1) ? Registers().data() + target.index : nullptr;
    case kMotionTargetObject: {
      ObjectRecord* object = InRange(target.index, kMainContextObject) ? GetObject(target.index) : nullptr;
      return object ? object->words.data() : nullptr;
    }
    case kMotionTargetLocals:
      return InRange(target.index, kMainContextObject) && GetObject(target.index) ? LocalVariables(target.index)
                                                                                  : nullptr;
    default: return nullptr;
  }
}

// The fade starts from what the page-start thumbnails show: the surface
// ThumbnailSource names (1001 is the current back page), or the back page
// while it names no surface.
int CrossFadeSource() {
  const int32_t source = ThumbnailSource();
  return source >= 0 && source < kSurfaceSlotCount && SurfaceSlot(source) ? source : kDrawPageSlot;
}

// One run of a slot's current step.
struct StepRun {
  int slot;
  int lastSlot;  // of this call's range
  MotionSlot& m;
  int32_t* words;
  const MotionDef& def;
  uint32_t flags;
  int32_t duration;  // R
  int32_t t;

  int32_t P(int n) const { return def[static_cast<size_t>(n)]; }
  int32_t& W(int n) const { return words[n]; }
  float F(int n) const { return std::bit_cast<float>(words[n]); }
  void SetF(int n, float v) const { words[n] = std::bit_cast<int32_t>(v); }
  void MarkChanged() const { words[kChanged] = 1; }
};

// --- instant kinds -------------------------------------------------------

void ApplyToneCurves(const StepRun& r) {
  ToneCurves curves{};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 4; ++k) curves[static_cast<size_t>(c * 4 + k)] = (r.P(4 + k) >> (16 - 8 * c)) & 0xFF;
  const int surface = r.W(kSourceSurface);
  // The strength is a byte of the tone word and of the surface-history
  // record: beyond 0..255 the blend leaves the byte range.
  ApplyToneFilter(surface, surface, std::clamp(r.P(2), 0, 255), r.P(3), curves);
  r.MarkChanged();
}

std::string PictureName(int32_t n) {
  char name[16];
  std::snprintf(name, sizeof name, "ch%05d", n);
  return name;
}

// Row n / 1000 of the placement table, loaded once from "ch_pos" when the
// slot holds no such row; null when there is none. A table whose rows are
// shorter than a placement row is no placement table.
const uint8_t* PlacementRow(int32_t tableSlot, int32_t row) {
  const int32_t index[1] = {row};
  const auto lookUp = [&]() -> const uint8_t* {
    return FreeDBElementBytes(tableSlot) >= kPlacementRowBytes ? FreeDBElement(tableSlot, index) : nullptr;
  };
  if (const uint8_t* found = lookUp()) return found;
  int32_t dimensions[1] = {0};
  FreeDBLoadText(tableSlot, kPlacementTable, 0, kPlacementFormat, dimensions);
  return lookUp();
}

int32_t RowValue(const uint8_t* row, int n) {
  const uint8_t* p = row + 4 * n;
  return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

void BodyPicture(const StepRun& r) {
  const int32_t n = r.P(4);
  r.MarkChanged();
  if (n / 1000 < 1) {
    r.W(kVisible) = 0;
    return;
  }
  const int surface = r.W(kSourceSurface);
  const SurfaceRecord* s = DXGLloadSurf(surface, PictureName(n), 1, r.P(5)) ? SurfaceSlot(surface) : nullptr;
  if (!s) {
    r.W(kVisible) = 0;
    return;
  }
  r.W(kSrcRectX) = 0;
  r.W(kSrcRectY) = 0;
  r.W(kSrcRectWidth) = s->width;
  r.W(kSrcRectHeight) = s->height;
  // P2 is both the table's slot and the depth that picks the near record.
  if (const uint8_t* row = PlacementRow(r.P(2), n / 1000)) {
    const int record = (r.W(kPosZ) < r.P(2) ? 1 : 0) + (n % 100 >= 50 ? 2 : 0);
    r.W(kOriginX) = RowValue(row, record * 4);
    r.W(kOriginY) = RowValue(row, record * 4 + 1);
    r.W(kProjectionCentreX) = RowValue(row, record * 4 + 2);
    r.W(kProjectionCentreY) = RowValue(row, record * 4 + 3);
  } else {
    r.W(kOriginX) = s->width / 2;
    r.W(kOriginY) = s->height / 2;
    r.W(kProjectionCentreX) = kHalfWidth;
    r.W(kProjectionCentreY) = kHalfHeight;
  }
  r.W(kVisible) = 1;
}

void PartPicture(const StepRun& r) {
  const int32_t n = r.P(2);
  if (n / 1000 <= 0) return;
  RegistryValues match{};
  match[kRegistryKindValue] = 5;
  match[kRegistryNumberValue] = n;
  int32_t x = 0;
  int32_t y = 0;
  const uint32_t mask = (1u << kRegistryKindValue) | (1u << kRegistryNumberValue);
  if (const FileRegistryEntry* e = RegistryEntry(FindMatchingFile(mask, match, 0))) {
    x = e->values[kRegistryXValue];
    y = e->values[kRegistryYValue];
  }
  LoadPictureAdd(r.W(kSourceSurface), x, y, PictureName(n), 1, kPartPictureKey, r.P(3));
  r.MarkChanged();
}

void SetCurrent(const StepRun& r) {
  for (int k = 0; k < 5; ++k) r.m.current[static_cast<size_t>(k)] = r.P(2 + k);
}

void Act(const StepRun& r) {
  switch (r.def[0]) {
    case kMotionToneCurves: ApplyToneCurves(r); break;
    case kMotionBodyPicture: BodyPicture(r); break;
    case kMotionPartPicture: PartPicture(r); break;
    case kMotionSetCurrent: SetCurrent(r); break;
    default: break;
  }
}

bool IsInstantKindListed(int32_t kind) {
  return kind == kMotionToneCurves || kind == kMotionBodyPicture || kind == kMotionPartPicture ||
         kind == kMotionSetCurrent;
}

// --- timed kinds ---------------------------------------------------------

// Start values of a move seen through focal length f around a centre; a
// zero focal length leaves them (the step then never touches the target).
void CaptureStart(const StepRun& r, int32_t focal, int32_t centreX, int32_t centreY) {
  if (focal == 0) return;
  const int64_t z = r.W(kPosZ);
  r.m.start[0] = Wrapped(Quot(Mul(r.W(kPosX) - static_cast<int64_t>(centreX), z), focal));
  r.m.start[1] = Wrapped(Quot(Mul(r.W(kPosY) - static_cast<int64_t>(centreY), z), focal));
  r.m.start[2] = r.W(kPosZ);
  r.m.start[3] = r.W(kDrawPriority);
  r.m.startZoom[0] = static_cast<float>(r.W(kPosZ)) * r.F(kScaleX) / static_cast<float>(focal);
  r.m.startZoom[1] = static_cast<float>(r.W(kPosZ)) * r.F(kScaleY) / static_cast<float>(focal);
}

// Position, depth, priority and scale from projected values.
void Project(const StepRun& r, int32_t focal, const int32_t v[4], int32_t centreX, int32_t centreY) {
  const int64_t z = v[2];
  r.W(kPosX) = Wrapped(Quot(Mul(v[0], focal), z) + centreX);
  r.W(kPosY) = Wrapped(Quot(Mul(v[1], focal), z) + centreY);
  r.W(kPosZ) = v[2];
  r.W(kDrawPriority) = v[3];
  r.SetF(kScaleX, static_cast<float>(focal) * r.m.startZoom[0] / static_cast<float>(v[2]));
  r.SetF(kScaleY, static_cast<float>(focal) * r.m.startZoom[1] / static_cast<float>(v[2]));
}

void Move3D(const StepRun& r) {
  const int32_t focal = r.P(2);
  int32_t v[4];
  for (int k = 0; k < 4; ++k) {
    const int64_t start = r.m.start[static_cast<size_t>(k)];
    const int64_t end = r.P(4 + k);
    const int64_t R = r.duration;
    v[k] = R != 0 ? Wrapped(Quot(Add(Mul(R - r.t, start), Mul(r.t, end)), R)) : static_cast<int32_t>(end);
    r.m.current[static_cast<size_t>(k)] = v[k];
  }
  // A zero focal length or depth would divide by 0: the target stays.
  if (focal == 0 || v[2] == 0) return;
  Project(r, focal, v, kHalfWidth, kHalfHeight);
  r.MarkChanged();
}

int32_t CosineEase(int64_t start, int64_t end, int32_t t, int32_t R) {
  const int64_t c = CosFixed(Wrapped(static_cast<int64_t>(t) * 32768 / R));
  const int64_t w = (65537 - c) >> 1;
  const int64_t u = 65536 - w;
  return Wrapped((end * w + start * u + 32768) >> 16);
}

// X and Y on the arc from the start to the end; false when P4 is 0.
bool ArcPoint(const StepRun& r, int32_t out[2]) {
  const double x0 = r.m.start[0];
  const double y0 = r.m.start[1];
  const double x1 = r.m.current[1];
  const double y1 = r.m.current[2];
  const double midX = (x0 + x1) * 0.5;
  const double midY = (y0 + y1) * 0.5;
  const double radius = std::sqrt((x0 - x1) * (x0 - x1) + (y0 - y1) * (y0 - y1)) * 0.5;
  const double pi = std::numbers::pi;
  const double a = r.t * pi / r.duration;
  if (radius > 0) {
    if (r.P(4) == 0) return false;
    // P3 / P4 is a quotient of whole numbers (1 / 2 is 0); P5 / r is not.
    const double k = std::sin(a) * (static_cast<double>(Quot(r.P(3), r.P(4))) + r.P(5) / radius);
    const double dx = x0 - midX;
    const double dy = y0 - midY;
    out[0] = Truncated(midX + std::cos(a) * dx - k * dy + 0.5);
    out[1] = Truncated(midY + std::cos(a) * dy + k * dx + 0.5);
    return true;
  }
  // Start and end coincide: a bump of height P5 toward direction P6.
  const double d = std::sin(a) * r.P(5);
  const double b = r.P(6) * pi / 32768;
  out[0] = Truncated(midX - d * std::sin(b) + 0.5);
  out[1] = Truncated(midY + d * std::cos(b) + 0.5);
  return true;
}

void MoveToCurrent(const StepRun& r) {
  const int32_t focal = r.m.current[0];
  if (focal == 0) return;  // as at the capture: nothing to project through
  const int32_t R = r.duration;
  int32_t v[4] = {};  // the arc fills x and y itself
  for (int k = 0; k < 4; ++k) {
    const int64_t start = r.m.start[static_cast<size_t>(k)];
    const int64_t end = r.m.current[static_cast<size_t>(k) + 1];
    if (R == 0) {
      v[k] = static_cast<int32_t>(end);
    } else if (r.P(2) == 1 || (r.P(2) == 16 && k >= 2)) {
      v[k] = CosineEase(start, end, r.t, R);
    } else if (r.P(2) != 16) {
      v[k] = Wrapped(Quot(Add(Add(Mul(start, R - static_cast<int64_t>(r.t)), Mul(end, r.t)), R / 2), R));
    }
  }
  if (R != 0 && r.P(2) == 16 && !ArcPoint(r, v)) return;
  if (v[2] < 1) {
    r.SetF(kScaleX, 0.0f);
    r.SetF(kScaleY, 0.0f);
  } else {
    Project(r, focal, v, r.W(kProjectionCentreX), r.W(kProjectionCentreY));
  }
  r.MarkChanged();
}

// Of several slots that start a cross-fade, the last one captures.
bool LaterSlotFades(int slot, int lastSlot) {
  for (int s = slot + 1; s <= lastSlot; ++s) {
    const MotionSlot& m = MotionSlots()[static_cast<size_t>(s)];
    if (!(m.status & kMotionActive)) continue;
    for (int32_t def : m.program) {
      if (def < 0) break;
      if (def < kMotionDefCount && MotionDefs()[static_cast<size_t>(def)][0] == kMotionCrossFade) return true;
    }
  }
  return false;
}

// The slot whose fade holds object 1493 and surface 993; -1 when none
// does (also after a restore, which keeps neither).
int g_fadeOwner = -1;
// What the capture made, so that its end frees no object or surface the
// script has made again at the fixed numbers meanwhile.
uint32_t g_fadeObjectSerial = 0;
uint64_t g_fadeSurfaceGeneration = 0;

bool FadeObjectIsOurs() { return g_fadeOwner < 0 || ObjectRecordSerial(kCrossFadeObject) == g_fadeObjectSerial; }
// A display re-creation makes the surface's record anew: the capture's own
// object still standing tells that the surface is the capture's too.
bool FadeSurfaceIsOurs() {
  const SurfaceRecord* surface = SurfaceSlot(kCrossFadeSurface);
  return g_fadeOwner < 0 || (surface && surface->writeGeneration == g_fadeSurfaceGeneration) ||
         (GetObject(kCrossFadeObject) && ObjectRecordSerial(kCrossFadeObject) == g_fadeObjectSerial);
}

void StartCrossFade(const StepRun& r) {
  if (LaterSlotFades(r.slot, r.lastSlot)) return;
  // An earlier fade still running gives its capture up to this one and
  // must not free it at its end.
  if (g_fadeOwner >= 0 && g_fadeOwner != r.slot)
    MotionSlots()[static_cast<size_t>(g_fadeOwner)].status &= ~kMotionStepStarted;
  g_fadeOwner = r.slot;
  g_fadeObjectSerial = 0;
  g_fadeSurfaceGeneration = 0;
  const Rect screen{0, 0, kMotionScreenWidth, kMotionScreenHeight};
  CreateSurfaceSlot(kCrossFadeSurface, kMotionScreenWidth, kMotionScreenHeight, 1);
  CopySurfaceRaw(CrossFadeSource(), screen, kCrossFadeSurface, screen, kNoColourKey);
  if (ObjectRecord* o = AllocObject(kCrossFadeObject)) {
    ObjectRecord& f = *o;
    f[kSourceSurface] = kCrossFadeSurface;
    f[kPosX] = 0;
    f[kPosY] = 0;
    f[kPosZ] = 0;
    f[kDrawPriority] = kCrossFadePriority;
    f.SetFloat(kPositionScale, 1.0f);
    f[kSrcRectX] = 0;
    f[kSrcRectY] = 0;
    f[kSrcRectWidth] = kMotionScreenWidth;
    f[kSrcRectHeight] = kMotionScreenHeight;
    f[kOriginX] = 0;
    f[kOriginY] = 0;
    f[kAlpha] = 256;
    f[kBlendMode] = 1;
    f.SetFloat(kScaleX, 1.0f);
    f.SetFloat(kScaleY, 1.0f);
    f.SetFloat(kScaleZ, 1.0f);
    f[kToneLevel] = 255;
    f[kToneColour] = 0;
    f[kColourKey] = static_cast<int32_t>(kNoColourKey);
    f[kVisible] = 1;
    f[kChanged] = 1;
    OverlayOffFlag() = 1;
    FullRedrawRequest() = 1;
  }
  if (const SurfaceRecord* surface = SurfaceSlot(kCrossFadeSurface)) g_fadeSurfaceGeneration = surface->writeGeneration;
  g_fadeObjectSerial = ObjectRecordSerial(kCrossFadeObject);
  r.m.status |= kMotionStepStarted;
}

void CrossFade(const StepRun& r) {
  if (g_fadeOwner >= 0 && g_fadeOwner != r.slot) return;
  ObjectRecord* fade = GetObject(kCrossFadeObject);
  if (!fade || !FadeObjectIsOurs()) return;
  const int64_t R = r.duration;
  (*fade)[kAlpha] = R < 1 ? 0 : Wrapped((R - r.t) * 255 / R);
  (*fade)[kChanged] = 1;
}

void EndCrossFade() {
  const bool objectOurs = FadeObjectIsOurs();
  const bool surfaceOurs = FadeSurfaceIsOurs();
  if (objectOurs) FreeObject(kCrossFadeObject);
  if (surfaceOurs) FreeSurfaceSlot(kCrossFadeSurface);
  g_fadeOwner = -1;
  OverlayOffFlag() = 0;
  FullRedrawRequest() = 1;
}

bool IsCrossFadeDef(int32_t def) {
  return InRange(def, kMotionDefCount) && MotionDefs()[static_cast<size_t>(def)][0] == kMotionCrossFade;
}

void Compute(const StepRun& r) {
  switch (r.def[0]) {
    case kMotionMove3D: Move3D(r); break;
    case kMotionCrossFade: CrossFade(r); break;
    case kMotionMoveToCurrent: MoveToCurrent(r); break;
    default: break;
  }
}

bool IsTimedKind(int32_t kind) {
  return kind == kMotionMove3D || kind == kMotionCrossFade || kind == kMotionMoveToCurrent;
}

bool FinishesAtOnce(uint32_t flags) {
  if ((flags & kMotionDefEndOnButton) && GetButtonMasks().words.pressed != 0) return true;
  if ((flags & kMotionDefEndOnSkip) && (ScriptRun().runModeFlags & kRunModeSkipRequested)) return true;
  return (flags & kMotionDefEndOnNoAnimation) && GetGlobalValue(kValueAnimationLevel) < 1;
}

void RunTimed(StepRun& r) {
  uint32_t& status = r.m.status;
  const int32_t kind = r.def[0];
  if (status & kMotionCapture) {
    if (kind == kMotionMove3D) CaptureStart(r, r.P(2), kHalfWidth, kHalfHeight);
    if (kind == kMotionMoveToCurrent) CaptureStart(r, r.m.current[0], r.W(kProjectionCentreX), r.W(kProjectionCentreY));
    status &= ~kMotionCapture;
  }
  if (FinishesAtOnce(r.flags)) status |= kMotionStepDone;
  if (status & (kMotionStepFinishRequest | kMotionFinishRequest)) {
    r.t = Wrapped(static_cast<int64_t>(r.duration) - 1);
    status &= ~kMotionStepFinishRequest;
  }
  if (status & kMotionRestartRequest) {
    r.t = 0;
    status &= ~kMotionRestartRequest;
  }
  if (r.t == 0) {
    if (kind == kMotionCrossFade) {
      StartCrossFade(r);
    } else {
      status |= kMotionStepStarted;
    }
  }
  if (!(status & kMotionStepDone)) r.t = Wrapped(static_cast<int64_t>(r.t) + 1);
  if ((r.flags & kMotionDefEndJumpsToEnd) && (status & kMotionStepDone)) r.t = r.duration;
  Compute(r);
  if (!(r.flags & kMotionDefHold) && r.t >= r.duration && (status & kMotionStepStarted)) {
    if (kind == kMotionCrossFade && (g_fadeOwner < 0 || g_fadeOwner == r.slot)) EndCrossFade();
    status &= ~kMotionStepStarted;
  }
}

void RunInstant(StepRun& r) {
  uint32_t& status = r.m.status;
  status &= ~(kMotionCapture | kMotionStepFinishRequest | kMotionRestartRequest);
  if (r.t == 0) {
    Act(r);
    status |= kMotionStepStarted | kMotionStepDone;
  }
  if ((r.flags & kMotionDefEndJumpsToEnd) && (status & kMotionStepDone)) r.t = r.duration;
  // A kind nobody knows ends in the tick it runs.
  if (!IsInstantKindListed(r.def[0])) status |= kMotionStepDone;
  if (!(r.flags & kMotionDefHold) && r.t >= r.duration) status &= ~kMotionStepStarted;
}

// Looks the slot's references up again. A slot whose target or step lies
// outside the tables (only a damaged snapshot can bring one) is freed.
bool Resolve(int slot) {
  MotionSlot& m = MotionSlots()[static_cast<size_t>(slot)];
  MotionRefs& refs = MotionSlotRefs()[static_cast<size_t>(slot)];
  refs = MotionRefs{};
  const int32_t def = InRange(m.step, kMotionProgramLength) ? m.program[static_cast<size_t>(m.step)] : -1;
  if (!InRange(m.target, kMotionTargetCount) || !InRange(def, kMotionDefCount)) {
    AutoDBStopSlot(slot);
    return false;
  }
  refs.target = MotionTargets()[static_cast<size_t>(m.target)];
  refs.def = def;
  refs.resolved = TargetBlock(refs.target) != nullptr;
  m.status &= ~kMotionResolve;
  return true;
}

// The step done moves the slot on; true when a next step runs at once.
bool NextStep(int slot) {
  MotionSlot& m = MotionSlots()[static_cast<size_t>(slot)];
  // A fade left before its end (the done bit from outside, a finish flag)
  // lets go of its picture as its end does.
  ReleaseCrossFade(slot);
  ++m.step;
  if (m.step >= kMotionProgramLength || m.program[static_cast<size_t>(m.step)] < 0) {
    AutoDBStopSlot(slot);
    return false;
  }
  m.status &= ~kMotionStepDone;
  m.status |= kMotionResolve | kMotionCapture;
  m.counter = 0;
  return true;
}

// A slot with nothing to write to still ends its step when asked (the done
// bit, a finish request or flag), writing nothing, so no wait or finish
// stays on it for good.
bool EndHeldStep(int slot) {
  MotionSlot& m = MotionSlots()[static_cast<size_t>(slot)];
  const int32_t def = InRange(m.step, kMotionProgramLength) ? m.program[static_cast<size_t>(m.step)] : -1;
  const uint32_t flags = MotionDefFlags(def);
  if (FinishesAtOnce(flags)) m.status |= kMotionStepDone;
  if ((m.status & (kMotionStepFinishRequest | kMotionFinishRequest)) && !(flags & kMotionDefHold))
    m.status |= kMotionStepDone;
  m.status &= ~kMotionStepFinishRequest;
  if (!(m.status & kMotionStepDone)) return false;
  return NextStep(slot);
}

// One step run; true when the slot moved on to a next step that runs at once.
bool RunStep(int slot, int lastSlot) {
  MotionSlot& m = MotionSlots()[static_cast<size_t>(slot)];
  if (!(m.status & kMotionActive)) return false;
  if (MotionSlotAwaitsTarget(slot)) return EndHeldStep(slot);
  if ((m.status & kMotionResolve) && !Resolve(slot)) return false;
  const MotionRefs& refs = MotionSlotRefs()[static_cast<size_t>(slot)];
  // An unresolved target, or an object freed since it resolved, holds the slot.
  int32_t* words = refs.resolved ? TargetBlock(refs.target) : nullptr;
  if (!words) return EndHeldStep(slot);
  const MotionDef& def = MotionDefs()[static_cast<size_t>(refs.def)];
  StepRun r{slot,     lastSlot, m, words, def, static_cast<uint32_t>(def[1]), m.durations[static_cast<size_t>(m.step)],
            m.counter};
  if (IsTimedKind(def[0])) {
    RunTimed(r);
  } else {
    RunInstant(r);
  }

  uint32_t& status = m.status;
  if (!(status & kMotionStepDone) && r.t >= r.duration) {
    if (!(r.flags & kMotionDefHold)) {
      status |= kMotionStepDone;
    } else if (r.flags & kMotionDefWrap) {
      r.t = r.duration < 1 ? 0 : r.t % r.duration;
    }
  }
  m.counter = r.t;
  if (!(status & kMotionStepDone)) return false;
  return NextStep(slot);
}

}  // namespace

bool HoldsCapturedCrossFade(int slot) {
  if (!InRange(slot, kMotionSlotCount)) return false;
  const MotionSlot& m = MotionSlots()[static_cast<size_t>(slot)];
  if (!(m.status & kMotionActive) || !(m.status & kMotionStepStarted) || !InRange(m.step, kMotionProgramLength))
    return false;
  return IsCrossFadeDef(m.program[static_cast<size_t>(m.step)]);
}

void ReleaseCrossFade(int slot) {
  if (!HoldsCapturedCrossFade(slot)) return;
  // A capture a later fade has taken over is that fade's to free.
  if (g_fadeOwner < 0 || g_fadeOwner == slot) EndCrossFade();
  MotionSlots()[static_cast<size_t>(slot)].status &= ~kMotionStepStarted;
}

void ForgetCrossFadeOwner() { g_fadeOwner = -1; }

bool MotionRunnerIdle() {
  for (const MotionSlot& m : MotionSlots())
    if (m.status & kMotionActive) return false;
  return true;
}

int AutoDBRunFrame(int /*ignored*/, int slot) {
  const int first = slot < 0 ? 0 : slot;
  const int last = slot < 0 ? kMotionSlotCount - 1 : slot;
  if (first >= kMotionSlotCount) return 1;
  for (int s = first; s <= last; ++s)
    while (RunStep(s, last)) {
    }
  return 1;
}

}  // namespace emaki
