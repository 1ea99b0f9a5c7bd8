/*
 * Runs a map of event icons: builds the sprites and their draw objects, animates them and reports
 * which icon the cursor is on. BuildMapScreen fills the sprite list, whose index then identifies
 * an icon in the other calls. MapScreenTick reads a state word from a register, code in the upper
 * 16 bits and counter in the lower, updates the sprites by kind and writes the next word back.
 * MapScreenQuery finds the hovered icon and, through MoveMarkers, sets the frame sets and marker
 * states that the next tick draws. Counts, steps and frame numbers in the list can come from a
 * save, so they are clamped where they are used.
 */
#include "sim/map_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "display/picture_loader.h"
#include "display/surface/surface_table.h"
#include "input/buttons.h"
#include "render/effect_param_slots.h"
#include "render/render_table.h"
#include "scene/object_commands.h"
#include "scene/object_queries.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/random.h"
#include "script/register_file.h"
#include "services/global_save.h"
#include "services/pcm_channels.h"
#include "services/run_modes.h"
#include "services/system_sounds.h"
#include "sim/event_scheduler.h"

namespace emaki {
namespace {

constexpr int kMapSurface = 502;
constexpr int kMaskSurface = 503;
constexpr int kArrivingSurface = 510;
constexpr int kLeavingSurface = 511;
constexpr int32_t kScreenWidth = 800;
constexpr int32_t kScreenHeight = 600;
constexpr int32_t kGroupA = 18;
constexpr int32_t kGroupB = 16;
constexpr int32_t kArrivingZ = 951;
constexpr int32_t kLeavingZ = 950;
constexpr int32_t kMaskBlendEffectKind = 3;  // extended-draw effect 2
constexpr int32_t kPictureCacheHint = 256;
constexpr int kIconRow = 2;
constexpr int32_t kTopZ = 999999;
constexpr int32_t kFadeStart = 30;
constexpr int32_t kFadeTicks = 45;
constexpr int32_t kMarkerSteps = 8;
// Clamping to this before adding 1 keeps a saved tick count from overflowing.
constexpr int32_t kMaxFrameTicks = 1 << 30;
constexpr int32_t kLeavingStepsPerTick = 2;
constexpr int32_t kRiseTicks = 15;
constexpr int32_t kSinkTicks = 8;
constexpr int32_t kIconHitBase = 100;
constexpr uint32_t kClickButton = 0x10;  // logical button 4
constexpr int32_t kClickControl = 256;
constexpr int kSkipValue = 25;  // global value: below 1 skips the map's timed states

constexpr int32_t kShowMap = 0x1;
constexpr int kMapBit = 0;
constexpr int kIconBit = 12;
constexpr int kMarkerBit = 14;

constexpr int32_t kMarkerIdle = 0;
constexpr int32_t kMarkerArriving = 0x100;
constexpr int32_t kMarkerShown = 0x200;
constexpr int32_t kMarkerLeaving = 0x300;
// Only the second byte tells the state; the low byte is ignored.
int32_t MarkerState(int32_t state) { return state & 0xFF00; }

// Indexed by place in the sprite list, not by icon number, and drawn anew as state 512 starts.
std::array<int32_t, kMapSpriteCapacity> g_riseDelay{};

// ---- the state table ----

constexpr int32_t kStays = -1;
struct StateRule {
  int32_t show;
  int32_t ticks;  // 0: not timed
  int32_t next;
};

// With 0 ticks and a next code, a state lasts a single tick; with kStays it rests until something
// else writes another code to the register. 0x4001 is the map bit 0 together with the marker bit
// 14.
StateRule RuleOf(int32_t code) {
  switch (code) {
    case 0: return {0, 0, 1};
    case 2:
    case 4: return {0, 0, 3};
    case 256: return {kShowMap, 90, 257};
    case 257: return {kShowMap, 0, kStays};
    case 258:
    case 260: return {kShowMap, 0, 259};
    case 512: return {kShowMap, 30, 513};
    case 513: return {0x4001, 0, kStays};
    case 514: return {0x4001, 10, 515};
    case 515: return {kShowMap, 0, kStays};
    case 516:
    case 517: return {kShowMap, 0, 515};
    case 768: return {kShowMap, 0, 769};
    case 769: return {kShowMap, 0, kStays};
    case 770:
    case 772: return {kShowMap, 0, 771};
    case 1024: return {kShowMap, 0, 1025};
    case 1026:
    case 1028: return {0, 0, 1027};
    default: return {0, 0, kStays};  // 1, 3, 259, 771, 1025, 1027 and the rest
  }
}

bool IsSkipMode() {
  return (ScriptRun().runModeFlags & kRunModeSkipActive) || GetGlobalValue(kSkipValue) < 1 ||
         GetButtonMasks().words.pressed != 0;
}

// ---- objects ----

void Show(ObjectRecord* o, bool shown) {
  // Writes only on a real change, so kChanged is not raised tick after tick. A null object is
  // accepted, which spares the callers a check.
  if (!o || ((*o)[kVisible] != 0) == shown) return;
  (*o)[kVisible] = shown ? 1 : 0;
  (*o)[kChanged] = 1;
}
void ShowBy(ObjectRecord* o, int32_t flags, int bit) { Show(o, (flags >> bit) & 1); }
void Hide(ObjectRecord* o) { Show(o, false); }

// Null for a number outside 0 to kMainContextObject - 1, so callers have to test the result.
ObjectRecord* SpriteObject(const MapSprite& s) {
  return s.object >= 0 && s.object < kMainContextObject ? GetObject(s.object) : nullptr;
}

void SetUpObject(ObjectRecord& o, int32_t surface, int32_t groupA, int32_t groupB, int32_t width, int32_t height) {
  o[kSourceSurface] = surface;
  o[kGroupMaskA] = groupA;
  o[kGroupMaskB] = groupB;
  o[kSrcRectX] = o[kSrcRectY] = 0;
  o[kSrcRectWidth] = width;
  o[kSrcRectHeight] = height;
  o[kOriginX] = o[kOriginY] = 0;
  o[kPosX] = o[kPosY] = o[kPosZ] = 0;
}

// The marker shows its whole picture, its origin in the middle.
void FitToSurface(ObjectRecord& o) {
  // An empty slot gives a size of 0 by 0.
  const SurfaceRecord* s = SurfaceSlot(o[kSourceSurface]);
  const int32_t w = s ? s->width : 0, h = s ? s->height : 0;
  o[kSrcRectX] = o[kSrcRectY] = 0;
  o[kSrcRectWidth] = w;
  o[kSrcRectHeight] = h;
  o[kOriginX] = w / 2;
  o[kOriginY] = h / 2;
}

void SetScales(ObjectRecord& o, float scale) {
  o.SetFloat(kScaleX, scale);
  o.SetFloat(kScaleY, scale);
}

// Step s of 8 on the way from the place's icon to its marker position.
void PlaceMarker(ObjectRecord& o, const PlaceRecord& p, int32_t s) {
  // Step 0 is the icon's spot and 8 the marker's; step 4 lies halfway between at scale 0.5. The
  // products are 64-bit so that large coordinates do not overflow.
  o[kPosX] = static_cast<int32_t>((int64_t{p.iconX} * (kMarkerSteps - s) + int64_t{p.markerX} * s) / kMarkerSteps);
  o[kPosY] = static_cast<int32_t>((int64_t{p.iconY} * (kMarkerSteps - s) + int64_t{p.markerY} * s) / kMarkerSteps);
  SetScales(o, static_cast<float>(s) * 0.125f);
  o[kChanged] = 1;
}

// Compares by KindClass because icons are stored as kSpriteIcon plus a running number.
MapSprite* FirstOfKind(int32_t kind) {
  MapSpriteList& list = MapSprites();
  const int32_t count = std::clamp(list.count, 0, kMapSpriteCapacity);
  for (int32_t i = 0; i < count; ++i)
    if (KindClass(list.sprites[i].kind) == kind) return &list.sprites[i];
  return nullptr;
}

// The leaving marker takes the arriving one's place and shrinks from the
// step it had reached.
void LeavingTakesOver(const MapSprite& arriving) {
  // Reads `arriving` as it stands, so callers may reset that sprite only afterwards. A marker
  // caught growing at step 5 shrinks from 5, a fully shown one from 8.
  MapSprite* leaving = FirstOfKind(kSpriteLeaving);
  if (!leaving) return;
  leaving->state = kMarkerLeaving;
  leaving->event = arriving.event;
  leaving->place = arriving.place;
  leaving->step = MarkerState(arriving.state) == kMarkerArriving ? arriving.step : kMarkerSteps;
}

// ---- tick ----

void TickMap(ObjectRecord* o, int32_t flags, int32_t code, int32_t counter) {
  if (!o) return;
  ShowBy(o, flags, kMapBit);
  ObjectRecord& r = *o;
  SetScales(r, 1.0f);
  // State 256 fades the map in at kTopZ: 30 ticks at alpha 0, then 45 in which alpha grows with
  // the square of the time. Counter 52 gives d = 22 and alpha 22 * 22 * 255 / 2025 = 60; from
  // counter 75 on the map is opaque.
  if (code == 256) {
    const int32_t d = counter - kFadeStart;
    r[kPosZ] = kTopZ;
    if (d < 0) {
      r[kBlendMode] = 1;
      r[kAlpha] = 0;
    } else if (d < kFadeTicks) {
      r[kBlendMode] = 1;
      r[kAlpha] = d * d * 255 / (kFadeTicks * kFadeTicks);
      // Origin and position move to the centre together, so at scale 1 the picture's corner stays
      // at 400 - 400 = 0.
      r[kOriginX] = r[kPosX] = kScreenWidth / 2;
      r[kOriginY] = r[kPosY] = kScreenHeight / 2;
    } else {
      r[kBlendMode] = 0;
      r[kAlpha] = 255;
    }
  } else {
    // Set again on each tick, so a fade that was skipped halfway leaves no trace.
    r[kBlendMode] = 0;
    r[kAlpha] = 255;
    r[kPosZ] = 0;
  }
  r[kChanged] = 1;
}

// Grows by a step a tick: the first tick loads the picture and draws step 1, the eighth draws full
// size and switches to kMarkerShown. The load comes before FitToSurface, which takes the size from
// the surface.
void TickArriving(MapSprite& s, ObjectRecord* o, int32_t flags) {
  switch (MarkerState(s.state)) {
    case kMarkerArriving: {
      ShowBy(o, flags, kMarkerBit);
      const PlaceRecord& p = PlaceAt(s.place);
      if (s.step == 0) {
        LoadMarkerPicture(kArrivingSurface, p.id);
        if (o) FitToSurface(*o);
      }
      // Steps come from the script's saves too: kept in the marker's range.
      const int32_t step = s.step = std::clamp(s.step, 0, kMarkerSteps) + 1;
      if (step >= kMarkerSteps) s.state = kMarkerShown;
      if (!o) break;
      PlaceMarker(*o, p, std::min(step, kMarkerSteps));
      break;
    }
    // Once grown, the marker stays visible while the state shows anything at all, even without the
    // marker bit.
    case kMarkerShown: Show(o, flags != 0); break;
    default: Hide(o); break;
  }
}

// Shrinks by two steps a tick: from 8 it is drawn at 6, 4 and 2, and the fourth tick hides it and
// makes it idle.
void TickLeaving(MapSprite& s, ObjectRecord* o, int32_t flags) {
  if (MarkerState(s.state) != kMarkerLeaving) {
    Hide(o);
    return;
  }
  ShowBy(o, flags, kMarkerBit);
  // A saved page may bring any step; below zero it is as good as done.
  s.step = std::clamp(s.step, 0, kMarkerSteps) - kLeavingStepsPerTick;
  if (s.step <= 0) {
    Hide(o);
    s.state = kMarkerIdle;
    return;
  }
  if (!o) return;
  FitToSurface(*o);
  PlaceMarker(*o, PlaceAt(s.place), std::min(s.step, kMarkerSteps));
}

// A frame index outside the list (a list without its jump, a jump too far)
// starts the list again.
int32_t FrameIndex(int32_t frame) { return frame >= 0 && frame < kIconFrameCount ? frame : 0; }

void AnimateIcon(MapSprite& s) {
  // MoveMarkers changes frameSet on hover; the other list then starts from its first frame.
  if (s.frameSet != s.shownSet) {
    s.frame = 0;
    s.frameTicks = 0;
    s.shownSet = s.frameSet;
  }
  const IconFrame* frames = IconAt(s.icon).frames[s.shownSet == 1 ? 1 : 0];
  s.frame = FrameIndex(s.frame);
  s.frameTicks = std::clamp(s.frameTicks, 0, kMaxFrameTicks) + 1;
  // A frame of no duration lasts one tick, so the walk always ends.
  const int64_t d = std::max<int64_t>(std::llabs(int64_t{frames[s.frame].duration}), 1);
  // A negative picture is a jump relative to its own index: -3 at index 3 leads back to 0. The
  // pass limit bounds the work when a save brings a huge tick count, and what is left over is
  // dropped below.
  for (int guard = 0; s.frameTicks >= d && guard < kIconFrameCount; ++guard) {
    s.frameTicks = static_cast<int32_t>(s.frameTicks - d);
    s.frame = FrameIndex(s.frame + 1);
    if (frames[s.frame].picture < 0) s.frame = FrameIndex(s.frame + frames[s.frame].picture);
  }
  if (s.frameTicks >= d) s.frameTicks = 0;
}

// Returns how many pixel rows of h are missing: 0 is a whole icon, h none of it. In state 512 with
// h = 60 and d = 5 that is (15 - 5) * 60 / 15 = 40. `chosen` is a sprite list index like `index`,
// or -1 for none.
int32_t IconCut(int index, int32_t code, int32_t counter, int32_t chosen, int32_t h) {
  const bool isChosen = chosen != -1 && chosen == index;
  if (code == 512) {
    const int32_t d = counter - g_riseDelay[static_cast<size_t>(index)];
    if (d < 0) return h;
    return d < kRiseTicks ? static_cast<int32_t>(int64_t{kRiseTicks - d} * h / kRiseTicks) : 0;
  }
  // The others sink in 8 of the state's 10 ticks while the chosen icon stands.
  if (code == 514) {
    if (isChosen || counter < 0) return 0;
    return counter < kSinkTicks ? static_cast<int32_t>(int64_t{counter} * h / kSinkTicks) : h;
  }
  // In these states only the chosen icon is left; with `chosen` at -1 none is.
  const bool chosenOnly = code == 515 || code == 516 || (code >= 768 && code <= 772) || (code >= 1024 && code <= 1028);
  if (chosenOnly) return isChosen ? 0 : h;
  return 0;
}

void TickIcon(MapSprite& s, int index, ObjectRecord* o, int32_t flags, int32_t code, int32_t counter, int32_t chosen) {
  ShowBy(o, flags, kIconBit);
  AnimateIcon(s);
  // Comes before the null check, so the number of Random calls depends on the icons in the list
  // and not on which of them have objects.
  if (code == 512 && counter == 0) g_riseDelay[static_cast<size_t>(index)] = 5 * static_cast<int32_t>(Random(6));
  if (!o) return;
  ApplySurfaceCell(s.object, IconAt(s.icon).frames[s.shownSet == 1 ? 1 : 0][s.frame].picture, -1);
  // Taken after the cell is applied, as the cut is a share of this height. Shortening the source
  // from below and moving the icon down by the same amount keeps its foot in place at scale 1:
  // with 40 of 60 rows cut, the top 20 are drawn 40 lower.
  const int32_t h = (*o)[kSrcRectHeight];
  const int32_t cut = IconCut(index, code, counter, chosen, h);
  (*o)[kSrcRectHeight] = h - cut;
  // A place's foot line near the end of the range stays at that end.
  (*o)[kPosY] = static_cast<int32_t>(std::clamp<int64_t>(int64_t{PlaceAt(s.place).iconY} + cut, INT32_MIN, INT32_MAX));
}

// Clearing the place to -1 lets a later hover over the same icon start its marker afresh, as
// MoveMarkers skips an icon whose place the marker already has.
void HandOverMarkers() {
  MapSpriteList& list = MapSprites();
  const int32_t count = std::clamp(list.count, 0, kMapSpriteCapacity);
  for (int32_t i = 0; i < count; ++i) {
    MapSprite& s = list.sprites[i];
    if (KindClass(s.kind) != kSpriteArriving) continue;
    if (s.place >= 0) LeavingTakesOver(s);
    s.state = kMarkerIdle;
    s.step = 0;
    s.place = -1;
  }
}

// A state of 30 ticks is drawn with counters 0 to 29, then the next code starts at 0. A resting
// state keeps its counter as it is.
int32_t NextStateWord(int32_t code, int32_t counter) {
  const StateRule rule = RuleOf(code);
  if (rule.next == kStays) return MapStateWord(code, counter);
  if (rule.ticks == 0 || counter + 1 >= rule.ticks || IsSkipMode()) return MapStateWord(rule.next, 0);
  return MapStateWord(code, counter + 1);
}

// ---- query ----

// The mask pixel under the cursor as the picture holds it: the hit test
// gives it less the colour key when one is set, which is added back.
uint32_t MaskPixelAtMouse() {
  const uint32_t p = ObjectPixelAtMouse(kMaskObject);
  const ObjectRecord* mask = GetObject(kMaskObject);
  if (p == 0 || !mask) return p;
  const auto key = static_cast<uint32_t>((*mask)[kColourKey]);
  const bool keyed = (static_cast<uint32_t>((*mask)[kDrawFlags]) & kConstantAlphaFlag) && key != kNoColourKey;
  return keyed ? p + key : p;
}

// A place whose divisor is 0 has no region in that channel.
bool ChannelHits(uint32_t byte, int32_t divisor, int32_t value) {
  // A value covers a band of bytes: divisor 10 and value 3 match 30 to 39. A negative value
  // matches nothing.
  return value >= 0 && divisor != 0 && static_cast<int32_t>(byte) / divisor == value;
}

bool CursorOn(const ObjectRecord& o) {
  const CursorPosition c = GetCursorPos();
  const float sx = o.Float(kScaleX), sy = o.Float(kScaleY);
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  const float px = static_cast<float>(o[kPosX]), py = static_cast<float>(o[kPosY]);
  const float ox = static_cast<float>(o[kOriginX]), oy = static_cast<float>(o[kOriginY]);
  // Left and top edges count, right and bottom do not: position 100, origin 20, width 40 and scale
  // 1 cover x from 80 to 119. The size is the source rectangle's, so an icon partly cut by
  // TickIcon is hit only on the rows it still has.
  return x >= px - ox * sx && x < px + (static_cast<float>(o[kSrcRectWidth]) - ox) * sx && y >= py - oy * sy &&
         y < py + (static_cast<float>(o[kSrcRectHeight]) - oy) * sy;
}

// 100 + PosZ on the icon itself; 3, 2, 1 on its place's region by red,
// green, blue; 0 no hit.
int64_t HitLevel(const MapSprite& s, uint32_t maskPixel) {
  if (const ObjectRecord* o = SpriteObject(s); o && CursorOn(*o)) return kIconHitBase + int64_t{(*o)[kPosZ]};
  const PlaceRecord& p = PlaceAt(s.place);
  if (ChannelHits((maskPixel >> 16) & 0xFF, p.redDivisor, p.redValue)) return 3;
  if (ChannelHits((maskPixel >> 8) & 0xFF, p.greenDivisor, p.greenValue)) return 2;
  if (ChannelHits(maskPixel & 0xFF, p.blueDivisor, p.blueValue)) return 1;
  return 0;
}

// Hands the arriving marker over at most once, whichever icon comes first in the list. If the old
// icon does, it passes the marker on and sets the place to -1, so the hovered one finds nothing to
// hand over. If the hovered one does, it passes the marker on and puts in its own place, which the
// old icon then no longer matches. With `hovered` at -1 the marker just leaves.
void MoveMarkers(int32_t hovered) {
  MapSpriteList& list = MapSprites();
  const int32_t count = std::clamp(list.count, 0, kMapSpriteCapacity);
  for (int32_t i = 0; i < count; ++i) {
    MapSprite& icon = list.sprites[i];
    if (KindClass(icon.kind) != kSpriteIcon) continue;
    MapSprite* arriving = FirstOfKind(kSpriteArriving);
    if (i == hovered) {
      icon.frameSet = 1;
      if (!arriving || arriving->place == icon.place) continue;
      if (arriving->place >= 0) {
        // Has to run while arriving->place still names the old place.
        LoadMarkerPicture(kLeavingSurface, PlaceAt(arriving->place).id);
        LeavingTakesOver(*arriving);
      }
      arriving->state = kMarkerArriving;
      // Step 0 makes the next TickArriving load the new place's picture.
      arriving->step = 0;
      arriving->event = icon.event;
      arriving->place = icon.place;
      PlayCursorMoveSound();
      continue;
    }
    icon.frameSet = 0;
    if (!arriving || arriving->place != icon.place) continue;
    LoadMarkerPicture(kLeavingSurface, PlaceAt(icon.place).id);
    LeavingTakesOver(*arriving);
    arriving->state = kMarkerIdle;
    arriving->event = icon.event;
    arriving->place = -1;
  }
}

}  // namespace

int32_t MapShowFlags(int32_t code) { return RuleOf(code).show; }

void LoadMarkerPicture(int surface, int32_t placeId) {
  // Place 7 gives mppos007; the buffer has room for the longest int32_t.
  char name[32];
  std::snprintf(name, sizeof name, "mppos%03d", placeId);
  DXGLloadSurf(surface, name, 0, kPictureCacheHint);
}

void BuildMapScreen() {
  // The old list holds the numbers of the objects to free, so they go before it is cleared. Four
  // fixed sprites come first, then at most kMapIconLimit icons; together they must fit
  // kMapSpriteCapacity, as `add` simply appends.
  MapSpriteList& list = MapSprites();
  for (int32_t i = 0; i < std::clamp(list.count, 0, kMapSpriteCapacity); ++i)
    if (list.sprites[i].object >= 0 && list.sprites[i].object < kMainContextObject) FreeObject(list.sprites[i].object);
  list = MapSpriteList{};
  const auto add = [&list](int32_t kind, int32_t object) -> MapSprite& {
    MapSprite& s = list.sprites[static_cast<size_t>(list.count++)];
    s = MapSprite{};
    s.kind = kind;
    s.object = object;
    return s;
  };

  add(kSpriteMap, kMapObject);
  if (ObjectRecord* o = AllocObject(kMapObject))
    SetUpObject(*o, kMapSurface, kGroupA, kGroupB, kScreenWidth, kScreenHeight);
  add(kSpriteMask, kMaskObject);
  if (ObjectRecord* o = AllocObject(kMaskObject)) SetUpObject(*o, kMaskSurface, 0, 0, kScreenWidth, kScreenHeight);
  const struct {
    int32_t kind, object, surface, z;
  } markers[] = {{kSpriteArriving, kArrivingObject, kArrivingSurface, kArrivingZ},
                 {kSpriteLeaving, kLeavingObject, kLeavingSurface, kLeavingZ}};
  for (const auto& m : markers) {
    // A place of -1 means the marker belongs to no icon yet.
    add(m.kind, m.object).place = -1;
    LoadMarkerPicture(m.surface, kMarkerPictureAtBuild);
    ObjectRecord* o = AllocObject(m.object);
    if (!o) continue;
    SetUpObject(*o, m.surface, kGroupA, kGroupB, 0, 0);
    FitToSurface(*o);
    (*o)[kPosZ] = m.z;
  }

  const ScheduleRows& rows = Rows();
  const EventTables& tables = Events();
  int64_t limit = kMapIconLimit;
  int32_t made = 0;
  const int first = list.count;
  for (int32_t i = 0; i < rows.count[kIconRow] && i < kRowSlotCount && limit > 0; ++i) {
    const int32_t eventIndex = rows.eventIndex[kIconRow][i];
    const EventRecord& e = EventAt(eventIndex);
    const int found = FindPlaceById(e.placeId);
    // An unknown place id gets the index placeCount, so events with unknown places share a single
    // icon.
    const int32_t place = found >= 0 ? found : tables.placeCount;
    bool taken = false;
    for (int k = first; k < list.count; ++k) taken = taken || list.sprites[k].place == place;
    // One icon a place, and the first event in the row wins. A skipped event neither uses up the
    // limit nor applies its cap.
    if (taken) continue;
    const int icon = FindIconById(e.category);
    const int32_t object = kFirstIconObject + made;
    MapSprite& s = add(kSpriteIcon + made, object);
    s.event = eventIndex;
    s.icon = icon >= 0 ? icon : tables.iconCount;
    s.place = place;
    ++made;
    // The cap counts this icon: with 10 left and an iconCap of 3, two more may follow. A cap of 1
    // or less ends the loop.
    limit = std::min<int64_t>(limit, e.iconCap) - 1;
    // Such a sprite gets no object here but still holds its place and counts towards the limit.
    if (s.icon <= 0) continue;
    ObjectRecord* o = AllocObject(object);
    if (!o) continue;
    const PlaceRecord& p = PlaceAt(place);
    (*o)[kSourceSurface] = kIconSheetSurface;
    (*o)[kGroupMaskA] = kGroupA;
    (*o)[kGroupMaskB] = kGroupB;
    ApplySurfaceCell(object, IconAt(s.icon).frames[0][0].picture, -1);
    (*o)[kPosX] = p.iconX;
    (*o)[kPosY] = p.iconY;
    (*o)[kPosZ] = p.iconZ;
    // The slot number is needed first: it links the object to the parameters written below.
    const int slot = AcquireEffectSlot(object);
    (*o)[kEffectSlotNumber] = slot;
    (*o)[kEffectKind] = kMaskBlendEffectKind;
    const int32_t params[5] = {kIconMaskSurface, 1, 0, 0, 0};
    for (int k = 0; k < 5; ++k) ApplyEffectParamOp(slot, k, params[k], 0);
  }
}

void MapScreenTick(int32_t stateRegister, int32_t chosenIcon) {
  // Unsigned, so a register with its top bit set still gives a code from 0 to 65535. A number that
  // is no register reads as state 0.
  const auto word = static_cast<uint32_t>(IsRegisterNumber(stateRegister) ? GetRegister(stateRegister) : 0);
  const auto code = static_cast<int32_t>(word >> 16);
  const auto counter = static_cast<int32_t>(word & 0xFFFF);
  const int32_t flags = MapShowFlags(code);
  MapSpriteList& list = MapSprites();
  const int32_t count = std::clamp(list.count, 0, kMapSpriteCapacity);
  for (int32_t i = 0; i < count; ++i) {
    MapSprite& s = list.sprites[i];
    ObjectRecord* o = SpriteObject(s);
    switch (KindClass(s.kind)) {
      case kSpriteMap: TickMap(o, flags, code, counter); break;
      case kSpriteArriving: TickArriving(s, o, flags); break;
      case kSpriteLeaving: TickLeaving(s, o, flags); break;
      case kSpriteIcon: TickIcon(s, i, o, flags, code, counter, chosenIcon); break;
      default: break;
    }
  }
  // Runs after the loop, so this tick still draws the arriving marker and the leaving one starts
  // to shrink in the next.
  if (code == 514 && counter == 0) HandOverMarkers();
  SetRegister(stateRegister, NextStateWord(code, counter));
}

void MapScreenQuery(int32_t controlRegister, const std::array<int32_t, 5>& resultRegisters) {
  const int32_t control = IsRegisterNumber(controlRegister) ? GetRegister(controlRegister) : -1;
  int32_t results[5] = {-1, -1, -1, -1, -1};  // kind, event, sprite, x, level
  MapSpriteList& list = MapSprites();
  const int32_t count = std::clamp(list.count, 0, kMapSpriteCapacity);
  int32_t hovered = -1;
  // Any other control value switches hovering off: `hovered` stays -1 and MoveMarkers sends the
  // marker away.
  if (control >= 0 && control <= 0xFFFFFF) {
    const uint32_t mask = MaskPixelAtMouse();
    int64_t best = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (KindClass(list.sprites[i].kind) != kSpriteIcon) continue;
      const int64_t level = HitLevel(list.sprites[i], mask);
      if (level <= 0) continue;
      results[4] = static_cast<int32_t>(level);
      // Strictly greater, so the first of two equal hits wins. An icon hit directly at kPosZ 0 has
      // level 100 and beats a region hit of 1 to 3.
      if (level > best) {
        best = level;
        hovered = i;
      }
    }
  }
  MoveMarkers(hovered);
  if (control == kClickControl && (GetButtonMasks().words.released & kClickButton)) {
    // Relies on the MoveMarkers call above, which leaves frameSet at 1 on the hovered icon alone.
    // A click on an icon with an object puts its y where the level was.
    for (int32_t i = 0; i < count; ++i) {
      const MapSprite& s = list.sprites[i];
      if (KindClass(s.kind) != kSpriteIcon || s.frameSet != 1) continue;
      results[0] = s.kind;
      results[1] = s.event;
      if (const ObjectRecord* o = SpriteObject(s)) {
        results[2] = i;
        results[3] = (*o)[kPosX];
        results[4] = (*o)[kPosY];
      }
      break;
    }
  }
  for (size_t k = 0; k < 5; ++k) SetRegister(resultRegisters[k], results[k]);
}

// The return type ties the size down: this compiles only while kMapSpriteCapacity is 64.
std::array<int32_t, 64>& MapRiseDelays() { return g_riseDelay; }

// Clears the delays alone; the sprite list and its objects stay as they are.
void ResetMapScreen() { g_riseDelay.fill(0); }

}  // namespace emaki
