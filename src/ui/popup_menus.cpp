#include "ui/popup_menus.h"

#include <algorithm>
#include <bit>
#include <climits>

#include "input/buttons.h"
#include "movie/movie_slots.h"
#include "platform/display_window.h"
#include "render/effect_param_slots.h"
#include "scene/frame_words.h"
#include "script/command_table.h"
#include "script/handler_support.h"
#include "script/interpreter.h"
#include "script/object_table.h"
#include "script/register_file.h"
#include "script/statement_place.h"
#include "services/cursor.h"
#include "services/global_save.h"
#include "services/pcm_channels.h"
#include "services/save_files.h"
#include "services/system_sounds.h"
#include "services/system_voice.h"
#include "services/thumbnails.h"
#include "text/message_window.h"

namespace emaki {

namespace {

constexpr int kVoiceChannel = 7;
constexpr int32_t kQuitRequestRegister = 10;
// While a menu is open: the mouse cursor and the page-wait mark hidden, and
// IPageEnd held.
constexpr int32_t kOpenCursorHideBits = 0x808000;
constexpr int32_t kPartDrawFlags = 0x7030301;
constexpr int32_t kPartColourKey = static_cast<int32_t>(0xFF00FF00u);
constexpr int32_t kMaskEffectKind = 3;  // the mask blend, its mask picked by the look's tone word
constexpr uint32_t kDecideButton = 0x10;
constexpr uint32_t kCancelButton = 0x20;
constexpr uint32_t kPreviousButtons = 0x40000005;
constexpr uint32_t kNextButtons = 0x8000000A;

// Words of a menu record.
constexpr int kFlagsWord = 0;
constexpr int kItemCountWord = 1;
constexpr int kDefaultItemWord = 2;
constexpr int kOpenVoiceWord = 3;
constexpr int kCancelRequestWord = 4;
constexpr int kCancelVoiceWord = 5;
constexpr int kItemRequestWord = 6;  // + 2j, its voice word just after
constexpr int kSavedHideWord = 30;
constexpr int kLastRequestWord = 31;
constexpr int kFramePart = 32;
constexpr int kFixedXWord = 41;
constexpr int kFixedYWord = 42;
constexpr int kFirstItemPart = 64;
constexpr int kItemPartWords = 64;
constexpr int kLitLook = 32;  // from a part's base to its lit look
constexpr int kExitVoiceSetMenu = 15;
constexpr int kExitVoiceSetWord = 480;

// From the base of a part (the frame or an item): its look, object, Z and
// priority.
constexpr int kLookSurface = 0;
constexpr int kLookTone = 1;
constexpr int kPartObject = 2;
constexpr int kLookRect = 3;    // x, y, width, height
constexpr int kLookOrigin = 7;  // x, y
constexpr int kPartZ = 11;
constexpr int kPartPriority = 12;

struct RequestQueue {
  std::array<int32_t, kPopupQueueSize> words{};
  int count = 0;
};

struct PopupState {
  std::array<PopupMenu, kPopupMenuCount> menus{};
  RequestQueue queue;
  // Per menu, the decide and cancel buttons pressed since it opened: a
  // release answers only those, not a button already down at the opening.
  std::array<uint32_t, kPopupMenuCount> pressedWhileOpen{};
  // Per menu, opened by this tick's requests: the tick's presses were made
  // before it was on the screen (a close box just after a cancel).
  std::array<bool, kPopupMenuCount> openedThisTick{};
  // The open menus in the order they opened, the first at the bottom. Each
  // keeps the words as they stood when it opened; a menu that closes under
  // a later one hands its words up to it, so the bottom one always holds the
  // words from before any menu opened.
  std::array<int, kPopupMenuCount> opened{};
  int openCount = 0;
};

PopupState& State() {
  static PopupState state;
  return state;
}

RequestQueue& Queue() { return State().queue; }

bool ValidMenu(int menu) { return menu >= 0 && menu < kPopupMenuCount; }
PopupMenu& Menu(int menu) { return State().menus[static_cast<size_t>(menu)]; }
uint32_t Flags(const PopupMenu& m) { return static_cast<uint32_t>(m[kFlagsWord]); }
void SetFlags(PopupMenu& m, uint32_t flags) { m[kFlagsWord] = static_cast<int32_t>(flags); }
bool IsOpen(const PopupMenu& m) { return (m[kFlagsWord] & kPopupOpenBit) != 0; }
// Counts past six would read beyond the record.
bool ValidItemCount(const PopupMenu& m) { return m[kItemCountWord] >= 0 && m[kItemCountWord] <= kPopupMaxItems; }
int ItemCount(const PopupMenu& m) { return std::clamp(m[kItemCountWord], 0, kPopupMaxItems); }
int ItemPart(int item) { return kFirstItemPart + kItemPartWords * item; }
int RequestMenu(int32_t word) { return (word >> 8) & 0xFF; }

// ---- the order of opening ----

std::span<int> OpenOrder() { return std::span<int>(State().opened.data(), static_cast<size_t>(State().openCount)); }

// Where the menu stands in the opening order; -1 when it is not there.
int OrderPosition(int menu) {
  const std::span<int> order = OpenOrder();
  const auto it = std::find(order.begin(), order.end(), menu);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

void LeaveOrder(int menu) {
  const int at = OrderPosition(menu);
  if (at < 0) return;
  std::copy(State().opened.begin() + at + 1, State().opened.begin() + State().openCount, State().opened.begin() + at);
  --State().openCount;
}

void EnterOrder(int menu) {
  LeaveOrder(menu);
  State().opened[static_cast<size_t>(State().openCount++)] = menu;
}

// The first menu still open that opened after the one at `position` (a
// block write of word 0 can take the open bit away behind the runner's
// back); -1 when there is none.
int OpenMenuAfter(int position) {
  for (int i = position + 1; i < State().openCount; ++i) {
    const int menu = State().opened[static_cast<size_t>(i)];
    if (IsOpen(Menu(menu))) return menu;
  }
  return -1;
}

// The words a menu gives back when it closes: word 30 and flags bits 9 and 11.
void HandSavedWords(const PopupMenu& from, PopupMenu& to) {
  constexpr uint32_t kSaved = kPopupSavedCursorForced | kPopupSavedOverlayOff;
  to[kSavedHideWord] = from[kSavedHideWord];
  SetFlags(to, (Flags(to) & ~kSaved) | (Flags(from) & kSaved));
}

// ---- the request queue ----

struct Matches {
  std::array<int, kPopupQueueSize> at{};
  int count = 0;
};

Matches MatchesOf(int menu) {
  Matches m;
  const RequestQueue& q = Queue();
  for (int i = 0; i < q.count; ++i)
    if (menu < 0 || RequestMenu(q.words[i]) == menu) m.at[m.count++] = i;
  return m;
}

// Where the n-th request of the menu stands (n below 0: its first); with
// fewer requests, after the menu's last one when n reaches the queue
// length, else at the end.
int InsertPosition(int menu, int n) {
  const Matches m = MatchesOf(menu);
  const int t = n < 0 ? 0 : n;
  if (t < m.count) return m.at[t];
  if (n >= Queue().count && m.count > 0) return m.at[m.count - 1] + 1;
  return Queue().count;
}

// The request that the same rules name among those queued; -1 for the end
// of the queue, which holds none.
int RequestIndex(int menu, int n) {
  const Matches m = MatchesOf(menu);
  const int t = n < 0 ? 0 : n;
  if (t < m.count) return m.at[t];
  if (n >= Queue().count && m.count > 0) return m.at[m.count - 1];
  return -1;
}

void InsertAt(int position, int32_t word) {
  RequestQueue& q = Queue();
  if (q.count == kPopupQueueSize) --q.count;  // the last request drops out
  position = std::min(position, q.count);
  std::copy_backward(q.words.begin() + position, q.words.begin() + q.count, q.words.begin() + q.count + 1);
  q.words[static_cast<size_t>(position)] = word;
  ++q.count;
}

void RemoveAt(int index) {
  RequestQueue& q = Queue();
  std::copy(q.words.begin() + index + 1, q.words.begin() + q.count, q.words.begin() + index);
  q.words[static_cast<size_t>(--q.count)] = 0;
}

void RemoveAllOf(int menu) {
  RequestQueue& q = Queue();
  int kept = 0;
  for (int i = 0; i < q.count; ++i)
    if (menu >= 0 && RequestMenu(q.words[i]) != menu) q.words[static_cast<size_t>(kept++)] = q.words[i];
  std::fill(q.words.begin() + kept, q.words.end(), 0);
  q.count = kept;
}

int32_t GetRequest(int menu, int n) {
  const int index = RequestIndex(menu, n);
  return index < 0 ? MatchesOf(menu).count : Queue().words[static_cast<size_t>(index)];
}

void Insert(int menu, int n, int32_t word) { InsertAt(InsertPosition(menu, n), word); }

void Replace(int menu, int n, int32_t word) {
  const int index = RequestIndex(menu, n);
  if (index >= 0) Queue().words[static_cast<size_t>(index)] = word;
}

void Remove(int menu, int n) {
  const int index = RequestIndex(menu, n);
  if (index >= 0) RemoveAt(index);
}

int32_t SetBlock(int menu, int block, const int32_t* data) {
  if (!ValidMenu(menu) || block < 0 || block >= kPopupBlockCount || data == nullptr) return 0;
  std::copy(data, data + kPopupBlockWords, Menu(menu).begin() + kPopupBlockWords * block);
  return 0;
}

int32_t GetWord(int menu, int block, const int32_t* data) {
  if (!ValidMenu(menu) || block < 0 || block >= kPopupBlockCount || data == nullptr) return 0;
  if (data[0] < 0 || data[0] >= kPopupBlockWords) return 0;
  return Menu(menu)[static_cast<size_t>(kPopupBlockWords * block + data[0])];
}

// ---- the parts' objects ----

struct Look {
  int32_t surface;
  int32_t tone;  // below 0: none; else the mask surface of the mask blend
  int32_t rect[4];
  int32_t origin[2];
};

Look LookAt(const PopupMenu& m, int base) {
  Look l{};
  l.surface = m[base + kLookSurface];
  l.tone = m[base + kLookTone];
  for (int i = 0; i < 4; ++i) l.rect[i] = m[base + kLookRect + i];
  l.origin[0] = m[base + kLookOrigin];
  l.origin[1] = m[base + kLookOrigin + 1];
  return l;
}

// Display objects only: 1500 is the main script context.
bool PartObjectIndex(int32_t index) { return index >= 0 && index < kMainContextObject; }

ObjectRecord* PartObject(const PopupMenu& m, int base) {
  const int32_t index = m[base + kPartObject];
  return PartObjectIndex(index) ? GetObject(index) : nullptr;
}

bool SetWord(ObjectRecord& o, int word, int32_t value) {
  if (o[word] == value) return false;
  o[word] = value;
  return true;
}

// True when a word changed.
bool ApplyLook(ObjectRecord& o, const Look& look) {
  bool changed = SetWord(o, kSourceSurface, look.surface);
  for (int i = 0; i < 4; ++i) changed |= SetWord(o, kSrcRectX + i, look.rect[i]);
  changed |= SetWord(o, kOriginX, look.origin[0]);
  changed |= SetWord(o, kOriginY, look.origin[1]);
  return changed;
}

void CreatePart(const PopupMenu& m, int base, int32_t x, int32_t y) {
  const int32_t index = m[base + kPartObject];
  if (!PartObjectIndex(index)) return;
  ObjectRecord* o = AllocObject(index);
  if (!o) return;
  const Look look = LookAt(m, base);
  ObjectRecord& r = *o;
  r[kDrawFlags] = kPartDrawFlags;
  r[kGroupMaskA] = -1;
  r[kGroupMaskB] = -1;
  ApplyLook(r, look);
  r[kPosX] = x;
  r[kPosY] = y;
  r[kPosZ] = m[base + kPartZ];
  r[kDrawPriority] = m[base + kPartPriority];
  if (look.tone < 0) {
    r[kColourKey] = kPartColourKey;
  } else {
    const int slot = AcquireEffectSlot(index);
    r[kEffectKind] = kMaskEffectKind;
    r[kEffectSlotNumber] = slot;
    const int32_t params[5] = {look.tone, 1, 0, 0, 0};
    for (int p = 0; p < 5; ++p) ApplyEffectParamOp(slot, p, params[p], 0);
  }
  r[kVisible] = 1;
  r[kChanged] = 1;
}

void FreePart(const PopupMenu& m, int base) {
  const int32_t index = m[base + kPartObject];
  if (PartObjectIndex(index)) FreeObject(index);
}

// The top-left that keeps the part's picture within [0, limit).
int32_t KeepWithin(int32_t pos, int32_t origin, int32_t size, int32_t limit) {
  if (pos - origin + size > limit) pos = limit - size + origin;
  if (pos - origin < 0) pos = origin;
  return pos;
}

Look DefaultItemLook(const PopupMenu& m) {
  const int item = m[kDefaultItemWord];
  if (item < 0 || item >= kPopupMaxItems) return Look{};
  return LookAt(m, ItemPart(item));
}

void OpenPosition(const PopupMenu& m, int32_t* x, int32_t* y) {
  const Look frame = LookAt(m, kFramePart);
  if (Flags(m) & kPopupAtMouse) {
    const Look item = DefaultItemLook(m);
    const CursorPosition cursor = GetCursorPos();
    *x = cursor.x + item.origin[0] - item.rect[2] / 2 - frame.origin[0];
    *y = cursor.y + item.origin[1] - item.rect[3] / 2 - frame.origin[1];
  } else {
    *x = m[kFixedXWord];
    *y = m[kFixedYWord];
  }
  *x = KeepWithin(*x, frame.origin[0], frame.rect[2], platform::kScreenWidth);
  *y = KeepWithin(*y, frame.origin[1], frame.rect[3], platform::kScreenHeight);
}

void OpenMenu(int menu) {
  PopupMenu& m = Menu(menu);
  if (IsOpen(m) || !ValidItemCount(m)) return;
  int32_t x = 0;
  int32_t y = 0;
  OpenPosition(m, &x, &y);
  CreatePart(m, kFramePart, x, y);
  for (int j = 0; j < ItemCount(m); ++j) CreatePart(m, ItemPart(j), x, y);
  MoviePushState();
  uint32_t flags = Flags(m) & ~(kPopupSavedCursorForced | kPopupSavedOverlayOff);
  if (CursorForcedFlag() != 0) flags |= kPopupSavedCursorForced;
  CursorForcedFlag() = 1;
  UpdateCursor(1);
  HideListState& hide = HideList();
  m[kSavedHideWord] = hide.cursorHideWord;
  hide.cursorHideWord |= kOpenCursorHideBits;
  if (flags & kPopupWarpToDefault) {
    const Look item = DefaultItemLook(m);
    WarpCursor(x - item.origin[0] + item.rect[2] / 2, y - item.origin[1] + item.rect[3] / 2);
  }
  if (OverlayOffFlag() != 0) flags |= kPopupSavedOverlayOff;
  OverlayOffFlag() = 1;
  FullRedrawRequest() = 1;
  PlayPopupVoice(m[kOpenVoiceWord]);
  SetFlags(m, flags | static_cast<uint32_t>(kPopupOpenBit));
  State().pressedWhileOpen[static_cast<size_t>(menu)] = 0;
  State().openedThisTick[static_cast<size_t>(menu)] = true;
  EnterOrder(menu);
}

void CloseMenu(int menu) {
  PopupMenu& m = Menu(menu);
  if (!IsOpen(m)) return;
  FreePart(m, kFramePart);
  for (int j = 0; j < ItemCount(m); ++j) FreePart(m, ItemPart(j));
  MoviePopState();
  const int position = OrderPosition(menu);
  const int later = position < 0 ? -1 : OpenMenuAfter(position);
  if (later >= 0) {
    // The live words are the later menu's to give back.
    HandSavedWords(m, Menu(later));
  } else {
    const uint32_t flags = Flags(m);
    CursorForcedFlag() = (flags & kPopupSavedCursorForced) ? 1 : 0;
    HideList().cursorHideWord = m[kSavedHideWord];
    OverlayOffFlag() = (flags & kPopupSavedOverlayOff) ? 1 : 0;
  }
  UpdateCursor(1);
  FullRedrawRequest() = 1;
  SetFlags(m, Flags(m) & ~static_cast<uint32_t>(kPopupOpenBit));
  LeaveOrder(menu);
}

// Op 0: every menu the runner opened closes, the last opened first,
// so each gives its words back where it found them.
void CloseEveryMenu() {
  while (State().openCount > 0) {
    const int last = State().opened[static_cast<size_t>(State().openCount - 1)];
    if (IsOpen(Menu(last))) {
      CloseMenu(last);
    } else {
      LeaveOrder(last);
    }
  }
}

// A close for every open menu numbered from this one up, queued together
// just after the request being carried out, the last opened first. A menu
// the runner never opened (its open bit written by the script) goes first:
// it holds no words of the others.
void QueueClosesFrom(int menu) {
  std::array<int32_t, kPopupMenuCount> closes{};
  size_t count = 0;
  for (int k = kPopupMenuCount - 1; k >= menu; --k)
    if (IsOpen(Menu(k)) && OrderPosition(k) < 0) closes[count++] = PopupRequest(k, kPopupOpClose);
  const std::span<int> order = OpenOrder();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it >= menu && IsOpen(Menu(*it))) closes[count++] = PopupRequest(*it, kPopupOpClose);
  int at = InsertPosition(menu, 1);
  for (size_t i = 0; i < count; ++i) InsertAt(at++, closes[i]);
}

void CarryOut(int32_t op, int menu) {
  if (!ValidMenu(menu)) return;
  switch (op) {
    case kPopupOpClose: CloseMenu(menu); return;
    case kPopupOpOpen: OpenMenu(menu); return;
    case kPopupOpCloseFromHere: QueueClosesFrom(menu); return;
    case kPopupOpExitWithVoice:
      ExitVoiceSet() = Menu(kExitVoiceSetMenu)[kExitVoiceSetWord];
      SetRegister(kQuitRequestRegister, 1);
      QueueClosesFrom(menu);
      return;
    case kPopupOpEvent:
      RefreshSnapshotThumbnail();
      ScriptRun().saveLoadRequest |= kEventJumpRequest;
      QueueClosesFrom(menu);
      return;
    case kPopupOpExit:
      SetRegister(kQuitRequestRegister, 1);
      QueueClosesFrom(menu);
      return;
    default: return;
  }
}

void RunRequests() {
  while (Queue().count > 0) {
    const int32_t word = Queue().words[0];
    const int menu = RequestMenu(word);
    CarryOut(word & 0xFF, menu);
    Remove(menu, 0);
    if (ValidMenu(menu) && (Flags(Menu(menu)) & kPopupOneRequestPerTick)) return;
  }
}

// ---- the open menus, each tick ----

// What the lower menus ask of the higher ones this tick.
struct Above {
  bool noHover = false;
  bool hidden = false;
};

void ShowPart(const PopupMenu& m, int base, bool shown) {
  ObjectRecord* o = PartObject(m, base);
  if (!o || ((*o)[kVisible] != 0) == shown) return;
  (*o)[kVisible] = shown ? 1 : 0;
  (*o)[kChanged] = 1;
}

bool UnderMouse(const ObjectRecord& o) {
  const CursorPosition c = GetCursorPos();
  const int32_t left = o[kPosX] - o[kOriginX];
  const int32_t top = o[kPosY] - o[kOriginY];
  return c.x >= left && c.x < left + o[kSrcRectWidth] && c.y >= top && c.y < top + o[kSrcRectHeight];
}

// Lights the items under the mouse; their bits into the flags.
uint32_t LightItems(const PopupMenu& m, bool noHover) {
  uint32_t lit = 0;
  for (int j = 0; j < ItemCount(m); ++j) {
    ObjectRecord* o = PartObject(m, ItemPart(j));
    if (!o) continue;
    const bool under = !noHover && UnderMouse(*o);
    const Look look = LookAt(m, ItemPart(j) + (under ? kLitLook : 0));
    if (ApplyLook(*o, look)) (*o)[kChanged] = 1;
    if ((*o)[kEffectKind] == kMaskEffectKind) ApplyEffectParamOp((*o)[kEffectSlotNumber], 0, look.tone, 0);
    if (under) lit |= 1u << j;
  }
  return lit;
}

// A decision or a cancel queues its request first among the menu's own.
void Answer(int menu, int requestWord, int voiceWord) {
  PopupMenu& m = Menu(menu);
  PlayPopupVoice(m[voiceWord]);
  Insert(menu, 0, m[requestWord]);
  m[kLastRequestWord] = m[requestWord];
}

void WarpToItem(const PopupMenu& m, int item) {
  if (item < 0 || item >= ItemCount(m)) return;
  const ObjectRecord* o = PartObject(m, ItemPart(item));
  if (!o) return;
  const ObjectRecord& r = *o;
  WarpCursor(r[kPosX] - r[kOriginX] + r[kSrcRectWidth] / 2, r[kPosY] - r[kOriginY] + r[kSrcRectHeight] / 2);
}

void MoveByKeys(const PopupMenu& m, uint32_t lit, uint32_t repeat) {
  const int count = ItemCount(m);
  if (count == 0 || !(repeat & (kPreviousButtons | kNextButtons))) return;
  if (lit == 0) {
    WarpToItem(m, m[kDefaultItemWord]);
    return;
  }
  const int j = std::countr_zero(lit);
  WarpToItem(m, (repeat & kPreviousButtons) ? (count + j - 1) % count : (j + 1) % count);
}

// Where the last opened modal menu still open stands in the opening order;
// -1 when none is open. The menus opened before it lie beneath it. Menu 0
// is never run, so it holds nothing beneath it.
int TopModalPosition() {
  for (int i = State().openCount - 1; i >= 0; --i) {
    const int menu = State().opened[static_cast<size_t>(i)];
    const PopupMenu& m = Menu(menu);
    if (menu != 0 && (Flags(m) & kPopupHandled) && (Flags(m) & kPopupModal) && IsOpen(m) && ValidItemCount(m)) return i;
  }
  return -1;
}

void RunOpenMenu(int menu, Above* above, bool beneathModal) {
  PopupMenu& m = Menu(menu);
  const uint32_t before = Flags(m) & kPopupLitItems;
  ShowPart(m, kFramePart, !above->hidden);
  for (int j = 0; j < ItemCount(m); ++j) ShowPart(m, ItemPart(j), !above->hidden);
  const uint32_t lit = LightItems(m, above->noHover);
  SetFlags(m, (Flags(m) & ~kPopupLitItems) | lit);
  const uint32_t flags = Flags(m);
  const ButtonMaskWords& buttons = GetButtonMasks().words;
  uint32_t& pressed = State().pressedWhileOpen[static_cast<size_t>(menu)];
  const uint32_t fresh =
      State().openedThisTick[static_cast<size_t>(menu)] ? 0 : buttons.pressed & (kDecideButton | kCancelButton);
  pressed |= fresh;
  const uint32_t answer = (flags & kPopupOnPress) ? fresh : buttons.released & pressed;
  pressed &= ~buttons.released;
  // A menu denied the hover by one before it, or lying beneath a modal
  // menu opened after it (the question standing over it), takes no keys:
  // its moves would carry the mouse off the question's items each tick,
  // and its decision or cancel would answer beneath the question.
  const bool takesKeys = !above->noHover && !beneathModal;
  if (takesKeys && (answer & kDecideButton) && lit != 0) {
    if (flags & kPopupSoundOk) PlayDecideSound();
    const int j = std::countr_zero(lit);
    Answer(menu, kItemRequestWord + 2 * j, kItemRequestWord + 2 * j + 1);
  } else if (takesKeys && (answer & kCancelButton)) {
    if (flags & kPopupSoundCancel) PlayCancelSound();
    Answer(menu, kCancelRequestWord, kCancelVoiceWord);
  } else if (takesKeys) {
    MoveByKeys(m, lit, buttons.repeat);
  }
  if ((flags & kPopupSoundMove) && lit != before && lit != 0) PlayCursorMoveSound();
  if (flags & kPopupNoHoverAbove) above->noHover = true;
  if (flags & kPopupHideAbove) above->hidden = true;
}

// ExCmdCtrl (result register, op, ...): the queue and record operations.
void ExCmdCtrl(OperandCursor* cursor) {
  const int32_t reg = FetchIntOr(cursor, -1);
  const int32_t op = FetchIntOr(cursor, -1);
  std::array<int32_t, kPopupBlockWords> data{};
  int32_t menu = 0;
  int32_t n = 0;
  bool known = true;
  switch (op) {
    case kPopupClearAll: break;
    case kPopupSetBlock:
      menu = FetchIntOr(cursor, 0);
      n = FetchIntOr(cursor, 0);
      for (int32_t& v : data) v = FetchIntOr(cursor, 0);
      break;
    case kPopupGetWord:
      menu = FetchIntOr(cursor, 0);
      n = FetchIntOr(cursor, 0);
      data[0] = FetchIntOr(cursor, 0);
      break;
    case kPopupRemoveRequests:
    case kPopupCountRequests: menu = FetchIntOr(cursor, 0); break;
    case kPopupGetRequest:
    case kPopupRemoveRequest:
      menu = FetchIntOr(cursor, 0);
      n = FetchIntOr(cursor, 0);
      break;
    case kPopupInsertRequest:
    case kPopupReplaceRequest:
      menu = FetchIntOr(cursor, 0);
      n = FetchIntOr(cursor, 0);
      data[0] = FetchIntOr(cursor, 0);
      break;
    default: known = false; break;
  }
  if (ReplayGateClosed()) return;
  if (!known) ReportUnknownOperation("ExCmdCtrl", op);
  const int32_t result = known ? PopupQueueOp(op, menu, n, data.data()) : 0;
  if (IsRegisterNumber(reg)) SetRegister(reg, result);
}

}  // namespace

int RunPopupMenus() {
  RunRequests();
  int result = 0;
  Above above;
  const int topModal = TopModalPosition();
  for (int menu = 1; menu < kPopupMenuCount; ++menu) {
    const PopupMenu& m = Menu(menu);
    if (!(Flags(m) & kPopupHandled) || !IsOpen(m) || !ValidItemCount(m)) continue;
    const int position = OrderPosition(menu);
    RunOpenMenu(menu, &above, position >= 0 && position < topModal);
    if (Flags(m) & kPopupModal) result |= 1;
  }
  State().openedThisTick.fill(false);
  return result;
}

bool PopupMenusIdle() {
  if (Queue().count > 0) return false;
  for (int menu = 1; menu < kPopupMenuCount; ++menu)
    if (IsOpen(Menu(menu))) return false;
  return true;
}

int32_t PopupQueueOp(int operation, int menu, int n, const int32_t* data) {
  const int32_t word = data ? data[0] : 0;
  switch (operation) {
    case kPopupClearAll:
      // Zeroing an open menu would leave its objects drawn and its words
      // holding every page end.
      CloseEveryMenu();
      State() = PopupState{};
      return 0;
    case kPopupSetBlock: return SetBlock(menu, n, data);
    case kPopupGetWord: return GetWord(menu, n, data);
    case kPopupRemoveRequests: RemoveAllOf(menu); return 0;
    case kPopupCountRequests: return MatchesOf(menu).count;
    case kPopupGetRequest: return GetRequest(menu, n);
    case kPopupInsertRequest: Insert(menu, n, word); return 0;
    case kPopupReplaceRequest: Replace(menu, n, word); return 0;
    case kPopupRemoveRequest: Remove(menu, n); return 0;
    default: return 0;
  }
}

bool PopupMenuDefined(int menu) { return ValidMenu(menu) && (Flags(Menu(menu)) & kPopupHandled) != 0; }

const PopupMenu* PopupMenuView(int menu) { return ValidMenu(menu) ? &Menu(menu) : nullptr; }

std::span<const int32_t> PopupRequestQueue() {
  return std::span<const int32_t>(Queue().words.data(), static_cast<size_t>(Queue().count));
}

void PlayPopupVoice(int32_t word) {
  if (word == 0) return;
  const int32_t pick = GetGlobalValue(kValueExitVoiceEntry);
  if (word < 0) {
    if (pick == 1 && word != INT32_MIN) PlaySystemVoice(kVoiceChannel, -word, kSystemVoiceLastOfAny);
    return;
  }
  if (word < 100) {
    PlaySystemVoice(kVoiceChannel, word, pick == 1 ? kSystemVoicePick : pick);
    return;
  }
  PlaySystemVoice(kVoiceChannel, word % 100, word / 100);
}

void WordsWithoutOpenMenus(int32_t* cursorHideWord, int32_t* overlayOff, int32_t* cursorForced) {
  const int bottom = OpenMenuAfter(-1);  // the first opened still open
  if (bottom < 0) return;
  const PopupMenu& first = Menu(bottom);
  *cursorHideWord = first[kSavedHideWord];
  *overlayOff = (Flags(first) & kPopupSavedOverlayOff) ? 1 : 0;
  *cursorForced = (Flags(first) & kPopupSavedCursorForced) ? 1 : 0;
}

void EndMenusForLoad() {
  for (int i = State().openCount - 1; i >= 0; --i) {
    const int menu = State().opened[static_cast<size_t>(i)];
    PopupMenu& m = Menu(menu);
    if (!IsOpen(m)) continue;
    FreePart(m, kFramePart);
    for (int j = 0; j < ItemCount(m); ++j) FreePart(m, ItemPart(j));
    MoviePopState();
  }
  State().openCount = 0;
  for (PopupMenu& m : State().menus) SetFlags(m, Flags(m) & ~(kPopupLitItems | static_cast<uint32_t>(kPopupOpenBit)));
}

void ResetPopupMenus() { State() = PopupState{}; }

void BindPopupCommands() { BindRunHandler("ExCmdCtrl", ExCmdCtrl); }

}  // namespace emaki
